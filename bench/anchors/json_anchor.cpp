// The JSON layer's side of the comparison with Node's JSON.parse (and with
// simdjson as a reference figure, when its package is installed): one
// process times the 10 MB history page read three ways and prints one JSON
// line; run_json_pair.py alternates it with json_parse.mjs.
//
//   document       json::parse into a document (the document freed after
//                  the clock stops, as JSON.parse leaves its garbage to a
//                  later collection)
//   document_free  the same with the document freed inside the clock
//   spans          tavrin::read_page: the page record with every event kept
//                  as its checked raw span
//   simdjson       simdjson's DOM parser on the same bytes (reference only)
//
// Each figure is the median of 5 timed runs after one warm-up run.
//   json_anchor [--write FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "history_page.hpp"
#include "json/json.hpp"
#include "tavrin/wire.hpp"

#if defined(TAVRIN_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

template <class F>
double median_ms(F&& run) {
  run();  // warm-up
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) times.push_back(run());
  std::sort(times.begin(), times.end());
  return times[2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string& body = bench_json::page_body();
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(body.data(), 1, body.size(), f) != body.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "json_anchor: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  bool ok = true;
  const double document = median_ms([&] {
    const auto t = Clock::now();
    auto doc = json::parse(body);
    const double ms = ms_since(t);
    ok = ok && doc.has_value();
    return ms;
  });
  const double document_free = median_ms([&] {
    const auto t = Clock::now();
    {
      auto doc = json::parse(body);
      ok = ok && doc.has_value();
    }
    return ms_since(t);
  });
  std::size_t events = 0;
  const double spans = median_ms([&] {
    const auto t = Clock::now();
    auto page = tavrin::read_page(body);
    const double ms = ms_since(t);
    ok = ok && page.has_value();
    if (page) events = page->events.size();
    return ms;
  });
  std::string out = "{\"bytes\":" + std::to_string(body.size()) + ",\"events\":" + std::to_string(events) +
                    ",\"document_ms\":" + std::to_string(document) + ",\"document_free_ms\":" +
                    std::to_string(document_free) + ",\"spans_ms\":" + std::to_string(spans) +
                    ",\"spans_gb_per_s\":" + std::to_string(static_cast<double>(body.size()) / spans / 1e6);
#if defined(TAVRIN_HAVE_SIMDJSON)
  {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(body);
    const double simd = median_ms([&] {
      const auto t = Clock::now();
      simdjson::dom::element root;
      const auto error = parser.parse(padded).get(root);
      const double ms = ms_since(t);
      ok = ok && !error;
      return ms;
    });
    out += ",\"simdjson_ms\":" + std::to_string(simd);
  }
#endif
  out += ok ? "}" : ",\"failed\":true}";
  std::puts(out.c_str());
  return ok ? 0 : 1;
}
