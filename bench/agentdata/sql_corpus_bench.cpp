// The read corpus of the SQLite agreement test on the seed scaled to
// 100,000 rows per table: per statement, the mock dialect beside SQLite in
// the same run (report the median aggregate), and "pair/" runs that
// alternate the two engines and report the median ratio. Also the hot spots the store
// leans on: a pathological LIKE, a three-key ORDER BY and classification of
// a large script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "agentdata/mock_store.hpp"
#include "agentdata/statement.hpp"
#include "sql_corpus.hpp"

namespace {

using namespace agentdata;

struct Fixture {
  SeedSchema seed;
  corpus::Sqlite lite;
  KeyIndexes keys;
  explicit Fixture(std::size_t rows) : seed(corpus::scaled_seed(rows)) { lite.load(seed.description, seed.tables); }
  MockSchema schema() { return MockSchema{&seed.description, &seed.tables, &seed::report_month_rows, &keys}; }
};

Fixture& fixture() {
  static Fixture f([] {
    const char* env = std::getenv("AGENTDATA_BENCH_ROWS");
    return env ? static_cast<std::size_t>(std::strtoull(env, nullptr, 10)) : std::size_t{100000};
  }());
  return f;
}

// Seconds per run of `run`, over `reps` runs.
template <class F>
double seconds_per_run(F&& run, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One statement on both engines in alternating rounds (each engine first in
// every other round), so that a change in the machine's load between the
// two sides' measurements shows in one round only. Each timing repeats the
// statement until it spans about 2 ms; the counters are the medians of 5
// rounds: milliseconds per run on each side and the ratio mock / SQLite.
void run_pair(benchmark::State& state, const std::string& sql) {
  auto& f = fixture();
  const std::string text = corpus::for_sqlite(sql);
  auto mock = [&] {
    auto r = sqlish::query(f.schema(), sql);
    benchmark::DoNotOptimize(r);
    return std::holds_alternative<QueryResult>(r);
  };
  auto lite = [&] { benchmark::DoNotOptimize(f.lite.query(text).rows.size()); };
  for (auto _ : state) {
    if (!mock()) {
      state.SkipWithError("the statement fails on the mock");
      return;
    }
    const double once = std::max(seconds_per_run(mock, 1), seconds_per_run(lite, 1));
    const int reps = std::clamp(static_cast<int>(0.002 / std::max(once, 1e-9)), 1, 10000);
    std::vector<double> m, l, ratio;
    for (int round = 0; round < 5; ++round) {
      double tm = 0, tl = 0;
      if (round % 2 == 0) {
        tm = seconds_per_run(mock, reps);
        tl = seconds_per_run(lite, reps);
      } else {
        tl = seconds_per_run(lite, reps);
        tm = seconds_per_run(mock, reps);
      }
      m.push_back(tm * 1e3);
      l.push_back(tl * 1e3);
      ratio.push_back(tm / tl);
    }
    state.counters["mock_ms"] = median(m);
    state.counters["sqlite_ms"] = median(l);
    state.counters["ratio"] = median(ratio);
  }
  state.SetLabel(sql);
}

void register_corpus() {
  const auto reads = corpus::read_statements();
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string sql = reads[i];
    benchmark::RegisterBenchmark(fmt::format("pair/{:03}", i).c_str(),
                                 [sql](benchmark::State& state) { run_pair(state, sql); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string sql = reads[i];
    const std::string name = fmt::format("{:03}", i);
    benchmark::RegisterBenchmark(("mock/" + name).c_str(), [sql](benchmark::State& state) {
      auto& f = fixture();
      std::size_t rows = 0;
      for (auto _ : state) {
        auto r = sqlish::query(f.schema(), sql);
        if (auto* e = std::get_if<SqlError>(&r)) {
          state.SkipWithError(e->message.c_str());
          return;
        }
        rows = std::get<QueryResult>(r).rows.size();
        benchmark::DoNotOptimize(rows);
      }
      state.counters["rows"] = static_cast<double>(rows);
      state.SetLabel(sql);
    })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("sqlite/" + name).c_str(), [sql](benchmark::State& state) {
      auto& f = fixture();
      const std::string text = corpus::for_sqlite(sql);
      std::size_t rows = 0;
      for (auto _ : state) {
        rows = f.lite.query(text).rows.size();
        benchmark::DoNotOptimize(rows);
      }
      state.counters["rows"] = static_cast<double>(rows);
    })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
  }
}

void BM_PathologicalLike(benchmark::State& state) {
  const std::string text(2000, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(sqlish::like_match(text, "%a%a%a%a%a%a%a%a%a%a%a%a%b"));
}
BENCHMARK(BM_PathologicalLike)->Unit(benchmark::kMicrosecond);

void BM_OrderByThreeKeys10k(benchmark::State& state) {
  MockDataStore store(seed::build());
  store.set_confirm_threshold(UINT64_MAX);
  std::string insert = "INSERT INTO entry (person_id, task_id, day, hours, note) VALUES ";
  for (int i = 0; i < 10000; ++i) {
    if (i) insert += ", ";
    insert += fmt::format("({}, {}, '2026-07-{:02}', {}.5, {})", i % 12 + 1, i % 30 + 1, i % 28 + 1, i % 8,
                          i % 3 ? "'n'" : "NULL");
  }
  store.execute(ExecutePayload{"timelog", insert, {}, std::nullopt});
  store.poll(0);
  store.take_replies();
  for (auto _ : state) {
    auto r = sqlish::query(store.mock_schema(), "SELECT * FROM entry ORDER BY note DESC, hours, day DESC");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_OrderByThreeKeys10k)->Unit(benchmark::kMillisecond);

void BM_Classify200KB(benchmark::State& state) {
  std::string script;
  while (script.size() < 200 * 1024) {
    script += "SELECT p.name, e.hours /* note */ FROM entry e -- join\nWHERE e.note LIKE 'it''s %' AND $1 = 2;\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(statement::classify(script));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_Classify200KB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  register_corpus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
