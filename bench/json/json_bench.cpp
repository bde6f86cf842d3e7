// Reader throughput on a 10 MB history page.
//
// The page holds events of the kinds a busy channel carries (inputs with
// files, model completions with tool calls and nested parameters, agent
// session records, scheduled results), with escapes, non-ASCII text and
// numbers of every form. Measured: reading the page record (events kept as
// raw spans, each checked), parsing the whole body into a document, and
// replaying every event as a notification decoded down to its payload.

#include <benchmark/benchmark.h>

#include <string>

#include "history_page.hpp"
#include "json/json.hpp"
#include "tavrin/wire.hpp"

namespace {

using bench_json::page_body;

void BM_ReadPage(benchmark::State& state) {
  const std::string& body = page_body();
  std::size_t events = 0;
  for (auto _ : state) {
    auto page = tavrin::read_page(body);
    if (!page) {
      state.SkipWithError(page.error().display().c_str());
      return;
    }
    events = page->events.size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);

void BM_ParsePageDocument(benchmark::State& state) {
  const std::string& body = page_body();
  for (auto _ : state) {
    auto doc = json::parse(body);
    if (!doc) {
      state.SkipWithError(doc.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParsePageDocument)->Unit(benchmark::kMillisecond);

void BM_ReplayPageEvents(benchmark::State& state) {
  const std::string& body = page_body();
  for (auto _ : state) {
    auto page = tavrin::read_page(body);
    std::string frame;
    for (std::string_view event : page->events) {
      frame.assign(R"({"subscriptionId":"history-replay","channelId":"general","event":)");
      frame.append(event);
      frame.push_back('}');
      auto n = tavrin::read_notification(frame);
      const json::Value* type = n->event.get("eventTypeId");
      auto payload = tavrin::read_event_payload(*tavrin::event_type_from_id(type->as_string()), std::move(n->event));
      if (!payload) state.SkipWithError(payload.error().message.c_str());
      benchmark::DoNotOptimize(payload);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReplayPageEvents)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
  const json::Value doc = *json::parse(page_body());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::to_text(doc);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
