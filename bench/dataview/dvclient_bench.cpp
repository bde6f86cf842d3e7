// The data view service client: decoding large data replies on one worker,
// spec texts, capture throughput and replay latency.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "json/json.hpp"
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/machine.hpp"
#include "tavrin-dataview/replay.hpp"
#include "tavrin-dataview/rows.hpp"
#include "tavrin-dataview/tools.hpp"

namespace {

using namespace tavrin_dataview;

long max_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One line of /proc/self/status ("VmRSS", "VmHWM") in KiB; 0 when absent.
long status_kib(std::string_view name) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long v = 0;
  while (std::fgets(line, sizeof line, f)) {
    const std::string_view l(line);
    if (l.starts_with(name) && l.size() > name.size() && l[name.size()] == ':') {
      v = std::strtol(line + name.size() + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

// Starts the kernel's high-water mark of resident memory again from now, so
// a later VmHWM is the peak of what ran since (the lifetime peak that
// getrusage reports also holds whatever the set-up built and freed).
// The process's lifetime peak of resident memory, which getrusage stops
// reporting once the high-water mark is started again: kept here across
// every reset.
long lifetime_peak_kib() {
  static long peak = 0;
  peak = std::max({peak, status_kib("VmHWM"), max_rss_kib()});
  return peak;
}

void reset_peak_rss() {
  lifetime_peak_kib();
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The 1-minute load average, printed beside every figure.
double load_1m() {
  double l[1] = {0};
  return getloadavg(l, 1) == 1 ? l[0] : -1;
}

std::string envelope_of(const std::string& text) {
  json::Object response;
  response.insert("text", json::Value(text));
  json::Object envelope;
  envelope.insert("response", json::Value(std::move(response)));
  return json::to_text(json::Value(std::move(envelope)));
}

// 500,000 leaves of 10 columns under 1,000 groups: about 50 MB of document.
const std::string& big_tree_envelope() {
  static const std::string text = [] {
    std::string doc = R"({"tree":{"columns":[)";
    for (int c = 0; c < 10; ++c) doc += fmt::format(R"({}{{"id":"c{}"}})", c ? "," : "", c);
    doc += R"(],"root":{"aggregates":[null,1,2,3,4,5,6,7,8,9],"children":{)";
    std::mt19937 rng(7);
    for (int g = 0; g < 1000; ++g) {
      doc += fmt::format(R"({}"group {}":{{"aggregates":["g{}",1,2,3,4,5,6,7,8,9],"leaves":[)", g ? "," : "", g, g);
      for (int l = 0; l < 500; ++l) {
        doc += fmt::format(R"({}{{"values":["leaf-{}-{}",{},{}.25,"text value {}",{},{},{}.5,{},"x{}",{}]}})",
                           l ? "," : "", g, l, rng() % 100000, rng() % 1000, rng() % 97, rng() % 10000,
                           rng() % 1000000, rng() % 100, rng() % 3, rng() % 50, rng() % 123456);
      }
      doc += "]}";
    }
    doc += "}}}}";
    return envelope_of(doc);
  }();
  return text;
}

// 10,000 rows (100 x 100) under 200 column keys with 3 measures each.
const std::string& big_pivot_envelope() {
  static const std::string text = [] {
    std::string doc = R"({"pivot":{"columns":[{"id":"n"}],"pivotColumns":[{"id":"m1"},{"id":"m2"},{"id":"m3"}],)";
    doc += R"("columnTree":{"children":{)";
    for (int k = 0; k < 200; ++k) doc += fmt::format(R"({}"k{}":{{}})", k ? "," : "", k);
    doc += R"(}},"rowTree":{"children":{)";
    auto aggregates = [](int seed) {
      std::string a = fmt::format("[{}", seed);
      for (int i = 0; i < 600; ++i) a += fmt::format(",{}.{}", (seed * 31 + i) % 1000, i % 10);
      return a + "]";
    };
    for (int g = 0; g < 100; ++g) {
      doc += fmt::format(R"({}"g{}":{{"aggregates":{},"children":{{)", g ? "," : "", g, aggregates(g));
      for (int r = 0; r < 100; ++r) {
        doc += fmt::format(R"({}"r{}":{{"aggregates":{}}})", r ? "," : "", r, aggregates(g * 100 + r));
      }
      doc += "}}";
    }
    doc += "}}}}";
    return envelope_of(doc);
  }();
  return text;
}

// 20 leaves of 20,000 columns whose ids come in falling byte order, and a
// pivot of 20 rows under 20,000 column keys in falling order: every row's
// cells arrive in the reverse of their map's order.
const std::string& reversed_tree_envelope() {
  static const std::string text = [] {
    constexpr int kColumns = 20000;
    std::string doc = R"({"tree":{"columns":[)";
    for (int c = kColumns - 1; c >= 0; --c) doc += fmt::format(R"({}{{"id":"c{:05}"}})", c + 1 < kColumns ? "," : "", c);
    std::string values = "[";
    for (int c = 0; c < kColumns; ++c) values += fmt::format("{}{}", c ? "," : "", c);
    values += "]";
    doc += fmt::format(R"(],"root":{{"aggregates":{},"leaves":[)", values);
    for (int l = 0; l < 20; ++l) doc += fmt::format(R"({}{{"values":{}}})", l ? "," : "", values);
    doc += "]}}}";
    return envelope_of(doc);
  }();
  return text;
}

const std::string& reversed_pivot_envelope() {
  static const std::string text = [] {
    constexpr int kKeys = 20000;
    std::string doc = R"({"pivot":{"columns":[{"id":"n"}],"pivotColumns":[{"id":"m"}],"columnTree":{"children":{)";
    for (int k = kKeys - 1; k >= 0; --k) doc += fmt::format(R"({}"k{:05}":{{}})", k + 1 < kKeys ? "," : "", k);
    std::string values = "[0";
    for (int k = 0; k < kKeys; ++k) values += fmt::format(",{}", k);
    values += "]";
    doc += R"(}},"rowTree":{"children":{)";
    for (int r = 0; r < 20; ++r) doc += fmt::format(R"({}"r{}":{{"aggregates":{}}})", r ? "," : "", r, values);
    doc += "}}}}";
    return envelope_of(doc);
  }();
  return text;
}

// The timer covers the decode and the result's release (a worker does both);
// decode_ms and release_ms split them. peak_rss_growth_MB is the growth of
// the process's lifetime peak (what the set-up's own peak hides is not
// counted); decode_peak_MB is the largest rise of resident memory over its
// level at the start of one decode, the reply and the result included.
void decode_on_worker(benchmark::State& state, const std::string& envelope) {
  const auth::RestOutcome outcome = auth::outcome::Reply{200, envelope};
  const long rss_before = lifetime_peak_kib();
  double decode_s = 0;
  double release_s = 0;
  long decode_peak_kib = 0;
  for (auto _ : state) {
    const long start_kib = status_kib("VmRSS");
    reset_peak_rss();
    const auto t0 = std::chrono::steady_clock::now();
    auto r = std::make_unique<DataResult>(decode_data_outcome(outcome, 1, nullptr, nullptr));
    const auto t1 = std::chrono::steady_clock::now();
    decode_peak_kib = std::max(decode_peak_kib, status_kib("VmHWM") - start_kib);
    if (r->failure()) state.SkipWithError(r->failure()->errors.at(0).c_str());
    benchmark::DoNotOptimize(*r);
    r.reset();
    const auto t2 = std::chrono::steady_clock::now();
    decode_s += std::chrono::duration<double>(t1 - t0).count();
    release_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  // The envelope's part of the decode (its text member read out as the
  // document), timed apart once.
  {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(wire::decode_tool_reply(200, envelope));
    state.counters["envelope_ms"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope.size()));
  state.counters["reply_MB"] = static_cast<double>(envelope.size()) / 1e6;
  state.counters["decode_ms"] = decode_s * 1e3 / n;
  state.counters["release_ms"] = release_s * 1e3 / n;
  state.counters["decode_MB_per_s"] = static_cast<double>(envelope.size()) / 1e6 / (decode_s / n);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(lifetime_peak_kib() - rss_before) / 1024.0;
  state.counters["decode_peak_MB"] = static_cast<double>(decode_peak_kib) / 1024.0;
  state.counters["load_1m"] = load_1m();
}

// The record road (reply -> records -> rows) on the same document, kept as
// the measure the direct road is compared with. Runs after the direct road's
// benchmarks, so its peak RSS growth counts only what exceeds theirs.
void decode_by_records(benchmark::State& state, const std::string& envelope) {
  const auto tool = wire::decode_tool_reply(200, envelope);
  const std::string& document = std::get<tool_reply::Text>(tool).text;
  for (auto _ : state) {
    DataResult r = wire::decode_records_response(document, 1);
    if (r.failure()) state.SkipWithError(r.failure()->errors.at(0).c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope.size()));
  state.counters["load_1m"] = load_1m();
}

void BM_DecodeTreeReply500kLeaves(benchmark::State& state) { decode_on_worker(state, big_tree_envelope()); }
BENCHMARK(BM_DecodeTreeReply500kLeaves)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodePivot10kRows200Keys3Measures(benchmark::State& state) {
  decode_on_worker(state, big_pivot_envelope());
}
BENCHMARK(BM_DecodePivot10kRows200Keys3Measures)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeTreeReplyByRecords(benchmark::State& state) { decode_by_records(state, big_tree_envelope()); }
BENCHMARK(BM_DecodeTreeReplyByRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodePivotReplyByRecords(benchmark::State& state) { decode_by_records(state, big_pivot_envelope()); }
BENCHMARK(BM_DecodePivotReplyByRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeTreeReversedColumns(benchmark::State& state) { decode_on_worker(state, reversed_tree_envelope()); }
BENCHMARK(BM_DecodeTreeReversedColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodePivotReversedKeys(benchmark::State& state) { decode_on_worker(state, reversed_pivot_envelope()); }
BENCHMARK(BM_DecodePivotReversedKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeTreeReversedColumnsByRecords(benchmark::State& state) {
  decode_by_records(state, reversed_tree_envelope());
}
BENCHMARK(BM_DecodeTreeReversedColumnsByRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodePivotReversedKeysByRecords(benchmark::State& state) { decode_by_records(state, reversed_pivot_envelope()); }
BENCHMARK(BM_DecodePivotReversedKeysByRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpecText200Fields(benchmark::State& state) {
  dataview::DataViewSpec spec;
  spec.name = "wide view";
  spec.data_spec.type = "Trade";
  for (int i = 0; i < 200; ++i) {
    dataview::FieldSpec f(fmt::format("field_{}", i));
    f.name = fmt::format("Field number {}", i);
    f.aggregation_type = dataview::AggregationType::Sum;
    f.format = "#,##0.00";
    (i % 4 == 0 ? spec.row_groupings : spec.columns).push_back(std::move(f));
  }
  for (auto _ : state) benchmark::DoNotOptimize(spec_text(spec));
}
BENCHMARK(BM_SpecText200Fields)->Unit(benchmark::kMicrosecond);

std::filesystem::path bench_dir(std::string_view what) {
  auto p = std::filesystem::temp_directory_path() / fmt::format("dvclient-bench-{}-{}", what, ::getpid());
  std::filesystem::remove_all(p);
  return p;
}

// Queue and write 64 samples of the given size; the store is closed (its
// writer drained) inside the timing.
void BM_CaptureThroughput(benchmark::State& state) {
  const auto dir = bench_dir("capture");
  const std::string doc(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    auto store = *CaptureStore::open(dir);
    for (int i = 0; i < 64; ++i) store->capture_data(fmt::format("spec {}", i), doc);
    store->close();
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.SetBytesProcessed(state.iterations() * 64 * state.range(0));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CaptureThroughput)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replay of one captured tree of 20,000 leaves: the first request reads and
// decodes the document, later ones copy the cached result.
struct ReplayCorpus {
  std::filesystem::path dir = bench_dir("replay");
  dataview::DataViewSpec spec;
  ReplayCorpus() {
    spec.name = "v";
    spec.data_spec.type = "Trade";
    std::string doc = R"({"tree":{"columns":[{"id":"a"},{"id":"b"}],"root":{"leaves":[)";
    for (int i = 0; i < 20000; ++i) doc += fmt::format(R"({}{{"values":["k{}",{}]}})", i ? "," : "", i, i);
    doc += "]}}}";
    auto store = *CaptureStore::open(dir);
    store->capture_data(spec_text(spec), doc);
    store->close();
  }
  ~ReplayCorpus() { std::filesystem::remove_all(dir); }
};

DataResult await_one(ReplayMachine& m) {
  for (;;) {
    m.poll();
    auto got = m.take_data_results();
    if (!got.empty()) return std::move(got.front());
    std::this_thread::yield();
  }
}

void BM_ReplayFirstRequest(benchmark::State& state) {
  ReplayCorpus corpus;
  for (auto _ : state) {
    auto m = std::move(*ReplayMachine::open(corpus.dir));
    m->request_data("k", corpus.spec);
    benchmark::DoNotOptimize(await_one(*m));
  }
}
BENCHMARK(BM_ReplayFirstRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplayCachedRequest(benchmark::State& state) {
  ReplayCorpus corpus;
  auto m = std::move(*ReplayMachine::open(corpus.dir));
  m->request_data("k", corpus.spec);
  await_one(*m);
  for (auto _ : state) {
    m->request_data("k", corpus.spec);
    benchmark::DoNotOptimize(await_one(*m));
  }
}
BENCHMARK(BM_ReplayCachedRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
