// The cost of a log record: one that passes (formatted, written to the file
// unbuffered, rotating every MiB) and one the level specification filters
// out, which hot paths pay on every debug line.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "base/log.hpp"
#include "tavrin-client/logging.hpp"

namespace {

namespace fs = std::filesystem;

struct TempLog {
  fs::path dir;
  std::optional<tavrin_client::LogGuard> guard;
  explicit TempLog(std::uint64_t max_bytes) {
    std::string pattern = (fs::temp_directory_path() / "tavrin-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    tavrin_client::LogOptions o;
    o.folder = dir;
    o.spec = *tavrin_client::parse_level_spec("warn");
    o.copy_to_stderr = false;
    o.install_failure_handlers = false;
    o.max_file_bytes = max_bytes;
    guard.emplace(std::move(*tavrin_client::start_logging(std::move(o))));
  }
  ~TempLog() {
    guard.reset();
    fs::remove_all(dir);
  }
};

void BM_RecordWrittenAcrossRotations(benchmark::State& state) {
  TempLog log(1 << 20);
  std::int64_t n = 0;
  for (auto _ : state) base::log::warn("tavrin_client::bench", "record {} of a steady stream, {} ms", n++, 16.7);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordWrittenAcrossRotations);

void BM_RecordFilteredOut(benchmark::State& state) {
  TempLog log(1 << 20);
  std::int64_t n = 0;
  for (auto _ : state) base::log::debug("tavrin_client::bench", "never formatted {}", n++);
  benchmark::DoNotOptimize(n);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordFilteredOut);

}  // namespace

BENCHMARK_MAIN();
