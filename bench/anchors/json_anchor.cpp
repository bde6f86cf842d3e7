// The JSON layer's side of the comparison with Node's JSON.parse and with
// simdjson (when its package is installed): one process times the 10 MB
// history page read several ways and prints one JSON line;
// run_json_pair.py alternates it with json_parse.mjs.
//
//   document       json::parse into a document (the document freed after
//                  the clock stops, as JSON.parse leaves its garbage to a
//                  later collection)
//   document_free  the same with the document freed inside the clock
//   spans          tavrin::read_page: the page record with every event kept
//                  as its checked raw span
//   simdjson       simdjson's DOM parser on the same bytes (its parser kept
//                  from run to run, as simdjson is meant to be used)
//   ondemand       simdjson's On-Demand API doing the spans' work: every
//                  event's span kept and every value visited and validated
//                  (json_ondemand.cpp); where the processor has AVX2
//
// The machine is shared, so each figure's neighbours in time matter more
// than its own spread: the runs go in rounds, one run of every way per
// round (the order reversed every other round), and each ratio is the
// median of its rounds' ratios, taken from runs made next to each other.
// Each figure is the median of its rounds, after one warm-up run of each.
// Before any figure, the answers are checked: our document's event count,
// the page's, simdjson's DOM and On-Demand counts, and every On-Demand
// event span against ours, byte for byte ("checked" in the line; the
// process exits 1 when any differs).
//   json_anchor [--write FILE] [--rounds N]
#include <cpuid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "history_page.hpp"
#include "json_ondemand.hpp"
#include "json/json.hpp"
#include "tavrin/wire.hpp"

#if defined(TAVRIN_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string num(double v) { return std::to_string(v); }

// One way of reading the page: a timed run, and its times.
struct Way {
  const char* name;
  std::function<double()> run;
  std::vector<double> times;
};

#if defined(TAVRIN_HAVE_SIMDJSON)
// simdjson's AVX2 kernel also counts leading zeros (LZCNT), which only
// cpuid names: clang's __builtin_cpu_supports has no word for it.
bool has_lzcnt() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_LZCNT) != 0;
}

bool has_ondemand_kernel() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("pclmul") &&
         has_lzcnt();
}
#endif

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
  int rounds = 11;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));

  // ---- the answers, checked once before anything is timed
  std::string failed;
  const auto fail = [&](const std::string& what) {
    if (failed.empty()) failed = what;
  };
  std::size_t events = 0;
  std::vector<std::string_view> spans_seen;
  {
    auto doc = json::parse(body);
    const json::Value* list = doc ? doc->get("events") : nullptr;
    if (!list || !list->is_array()) fail("json::parse gave no events array");
    auto page = tavrin::read_page(body);
    if (!page) fail("tavrin::read_page failed");
    if (page) spans_seen = page->events;
    events = spans_seen.size();
    if (list && list->is_array() && list->as_array().size() != events) fail("the document and the page count different events");
  }
  std::vector<Way> ways;
  ways.push_back({"document", [&] {
                    const auto t = Clock::now();
                    auto doc = json::parse(body);
                    const double ms = ms_since(t);
                    if (!doc) fail("json::parse failed");
                    return ms;  // the document is freed here, off the clock
                  }, {}});
  ways.push_back({"document_free", [&] {
                    const auto t = Clock::now();
                    {
                      auto doc = json::parse(body);
                      if (!doc) fail("json::parse failed");
                    }
                    return ms_since(t);
                  }, {}});
  ways.push_back({"spans", [&] {
                    const auto t = Clock::now();
                    auto page = tavrin::read_page(body);
                    const double ms = ms_since(t);
                    if (!page || page->events.size() != events) fail("tavrin::read_page failed");
                    return ms;
                  }, {}});
  std::string checked = "\"events\":" + std::to_string(events);
#if defined(TAVRIN_HAVE_SIMDJSON)
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(body);
  {
    simdjson::dom::element root;
    simdjson::dom::array list;
    if (parser.parse(padded).get(root) || root["events"].get_array().get(list)) {
      fail("simdjson's DOM parse failed");
    } else if (list.size() != events) {
      fail("simdjson's DOM counts " + std::to_string(list.size()) + " events");
    }
    checked += ",\"simdjson_events\":" + std::to_string(list.size());
  }
  ways.push_back({"simdjson", [&] {
                    const auto t = Clock::now();
                    simdjson::dom::element root;
                    const auto error = parser.parse(padded).get(root);
                    const double ms = ms_since(t);
                    if (error) fail("simdjson's DOM parse failed");
                    return ms;
                  }, {}});
  bench_json::OnDemandWalk walk;
  bench_json::OnDemandPage walked;
  const bool ondemand = has_ondemand_kernel();
  if (ondemand) {
    if (!walk.run(padded, walked)) fail("the On-Demand walk failed");
    // Its spans view the padded copy: compared as text, event by event.
    bool same = walked.events.size() == events;
    for (std::size_t i = 0; same && i < events; ++i) same = walked.events[i] == spans_seen[i];
    if (!same) fail("On-Demand's event spans differ from tavrin::read_page's");
    checked += ",\"ondemand_events\":" + std::to_string(walked.events.size()) +
               ",\"ondemand_values\":" + std::to_string(walked.values) + ",\"spans_equal\":" + (same ? "true" : "false");
    ways.push_back({"ondemand", [&] {
                      const auto t = Clock::now();
                      const bool ok = walk.run(padded, walked);
                      const double ms = ms_since(t);
                      if (!ok || walked.events.size() != events) fail("the On-Demand walk failed");
                      return ms;
                    }, {}});
  }
#endif
  if (!failed.empty()) {
    std::fprintf(stderr, "json_anchor: %s; no figure printed\n", failed.c_str());
    std::printf("{\"bytes\":%zu,\"failed\":\"%s\"}\n", body.size(), failed.c_str());
    return 1;
  }

  // ---- the rounds
  for (Way& w : ways) (void)w.run();  // warm-up
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < ways.size(); ++k) {
      Way& w = ways[r % 2 == 0 ? k : ways.size() - 1 - k];
      w.times.push_back(w.run());
    }
  }
  const auto find = [&](const char* name) -> const Way* {
    for (const Way& w : ways) {
      if (std::strcmp(w.name, name) == 0) return &w;
    }
    return nullptr;
  };
  const auto ratio = [&](const char* a, const char* b) {
    const Way* x = find(a);
    const Way* y = find(b);
    std::vector<double> r;
    for (std::size_t i = 0; x && y && i < x->times.size(); ++i) r.push_back(x->times[i] / y->times[i]);
    return median(r);
  };
  std::string out = "{\"bytes\":" + std::to_string(body.size()) + ",\"events\":" + std::to_string(events) +
                    ",\"rounds\":" + std::to_string(rounds) + ",\"checked\":{" + checked + "}";
  for (const Way& w : ways) out += ",\"" + std::string(w.name) + "_ms\":" + num(median(w.times));
  out += ",\"spans_gb_per_s\":" + num(static_cast<double>(body.size()) / median(find("spans")->times) / 1e6);
  if (find("simdjson")) {
    out += ",\"ratio_document_to_simdjson\":" + num(ratio("document", "simdjson"));
    out += ",\"ratio_document_free_to_simdjson\":" + num(ratio("document_free", "simdjson"));
    out += ",\"ratio_spans_to_simdjson\":" + num(ratio("spans", "simdjson"));
  }
  if (find("ondemand")) out += ",\"ratio_spans_to_ondemand\":" + num(ratio("spans", "ondemand"));
  if (!failed.empty()) out += ",\"failed\":\"" + failed + "\"";
  out += "}";
  std::puts(out.c_str());
  return failed.empty() ? 0 : 1;
}
