// The Data panel model's hot paths: `PrepItem::prepare` of a first page of
// 500 rows by 20 columns and of the 20th appended page (incremental: the
// shown rows are reused, not rebuilt), a sort and a filter over 50,000 rows,
// `classify` of a 200 KB script asked every frame of one editor version,
// and the data slot's idle pump.
#include <benchmark/benchmark.h>

#include <string>

#include "agentdata-pane/contract.hpp"
#include "data-slot/slot.hpp"

namespace {

using namespace agentdata_pane;
using agentdata::ColumnType;

// Twenty columns: an integer id, then c1 to c19 with every third one numeric. Ids run from `first`
// to first + rows - 1, so pages whose starts are 500 apart join without gaps or repeated keys.
QueryPage wide_page(std::int64_t first, std::int64_t rows, bool more) {
  QueryPage p;
  p.columns.emplace_back("id", ColumnType::of(ColumnType::Kind::Int));
  for (int c = 1; c < 20; ++c) {
    p.columns.emplace_back("c" + std::to_string(c),
                           ColumnType::of(c % 3 == 0 ? ColumnType::Kind::Numeric : ColumnType::Kind::Text));
  }
  for (std::int64_t r = first; r < first + rows; ++r) {
    std::vector<Value> row{Value::integer(r)};
    // This must choose by the same c % 3 test as the column list, or values would not match their
    // column types. Row 500 holds "cell 500/1" in c1 and 1500.25 in c3.
    for (int c = 1; c < 20; ++c) {
      row.push_back(c % 3 == 0 ? Value::numeric(std::to_string(r * c) + ".25")
                               : Value::text("cell " + std::to_string(r) + "/" + std::to_string(c)));
    }
    p.rows.push_back(std::move(row));
  }
  p.truncated = more;
  return p;
}

const std::vector<std::string> kKeys{"id"};

void BM_PrepareFirstPage(benchmark::State& state) {
  auto page = std::make_shared<const QueryPage>(wide_page(0, 500, true));
  for (auto _ : state) {
    // A first page brings its keys and no base; the twentieth page below does the reverse. The
    // page itself is shared by pointer, so its cells are not copied to set up the item.
    PrepItem item{prep::Rows{page, kKeys, 1, 1, nullptr}};
    benchmark::DoNotOptimize(item.prepare());
  }
}
BENCHMARK(BM_PrepareFirstPage)->Unit(benchmark::kMillisecond);

void BM_PrepareTwentiethPage(benchmark::State& state) {
  SharedRows base = rows::first_page(wide_page(0, 500, true), kKeys);
  // Eighteen appends after the first page leave 19 pages, or 9,500 rows, in the base. Each result
  // is dereferenced at once, so every append has to succeed.
  for (int p = 1; p < 19; ++p) base = *rows::next_page(*base, wide_page(p * 500, 500, true));
  auto page = std::make_shared<const QueryPage>(wide_page(19 * 500, 500, false));
  for (auto _ : state) {
    // Every iteration appends to the same 9,500-row base rather than to the previous result, so
    // the cost does not climb as the loop runs.
    PrepItem item{prep::Rows{page, std::nullopt, 20, 1, base}};
    benchmark::DoNotOptimize(item.prepare());
  }
  state.counters["rows"] = static_cast<double>(base->row_count() + 500);
}
BENCHMARK(BM_PrepareTwentiethPage)->Unit(benchmark::kMillisecond);

// The reference the incremental append must beat: the join rebuilt whole.
void BM_TwentiethPageRebuilt(benchmark::State& state) {
  // The same 19 pages as in BM_PrepareTwentiethPage, so the two figures differ by how the last
  // page is joined and not by the data.
  SharedRows base = rows::first_page(wide_page(0, 500, true), kKeys);
  for (int p = 1; p < 19; ++p) base = *rows::next_page(*base, wide_page(p * 500, 500, true));
  const QueryPage page = wide_page(19 * 500, 500, false);
  for (auto _ : state) benchmark::DoNotOptimize(rows::next_page_rebuilt(*base, page));
}
BENCHMARK(BM_TwentiethPageRebuilt)->Unit(benchmark::kMillisecond);

void BM_ProjectSortFilter50k(benchmark::State& state) {
  QueryPage page;
  page.columns.emplace_back("id", ColumnType::of(ColumnType::Kind::Int));
  page.columns.emplace_back("v", ColumnType::of(ColumnType::Kind::Int));
  page.columns.emplace_back("t", ColumnType::of(ColumnType::Kind::Text));
  // `v` is null in every 17th row, 2,942 in all, and otherwise scattered over 0 to 999: row 1
  // holds 919 and row 2 holds 838. With 50,000 rows each value recurs many times, so the sort
  // meets both nulls and long runs of ties.
  for (std::int64_t r = 0; r < 50'000; ++r) {
    page.rows.push_back({Value::integer(r), r % 17 == 0 ? Value::null() : Value::integer((r * 7919) % 1000),
                         Value::text(r % 3 == 0 ? "alpha" : "beta")});
  }
  SharedRows rows = rows::first_page(page, kKeys);
  table::FilterSet filter;
  // Argument 0 leaves the filter text empty and argument 1 sets it; the descending sort on `v` is
  // requested in both.
  filter.text = state.range(0) ? "1|2" : "";
  for (auto _ : state) {
    benchmark::DoNotOptimize(rows::project(*rows, ResultSort{"v", ResultSort::Direction::Descending}, filter));
  }
}
BENCHMARK(BM_ProjectSortFilter50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each statement holds a semicolon inside a quoted text and a line comment besides its real end,
// so cutting at every semicolon would split it wrongly. The size is tested before each append, so
// the script ends at or just past 200,000 bytes.
std::string script_200k() {
  std::string s;
  for (int i = 0; s.size() < 200'000; ++i) {
    s += "SELECT e.id, e.hours, 'text; with a semicolon' AS note -- comment\nFROM entry e WHERE e.id > " +
         std::to_string(i) + ";\n";
  }
  return s;
}

void BM_ClassifyScript(benchmark::State& state) {
  const std::string script = script_200k();
  for (auto _ : state) benchmark::DoNotOptimize(agentdata::statement::classify(script));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ClassifyScript)->Unit(benchmark::kMillisecond);

// The pane asks every frame; the editor's version moves only on edits.
void BM_ClassifyCachedPerVersion(benchmark::State& state) {
  const std::string script = script_200k();
  ClassifyCache cache;
  // The version stays at 7 and the text does not change, so only the first call of a run meets an
  // empty cache.
  for (auto _ : state) benchmark::DoNotOptimize(cache.classify(7, script));
}
BENCHMARK(BM_ClassifyCachedPerVersion);

void BM_IdlePump(benchmark::State& state) {
  data_slot::DataSlot slot(data_slot::DataSlot::new_mock(), [](std::string_view) {});
  std::int64_t now = 1'800'000'000'000;
  // These pumps let the start-up loads finish before timing.
  for (int i = 0; i < 50; ++i) slot.pump(now++);  // catalogue, first table, its page
  // Time stands still in the loop, so nothing that waits on the clock can come due and be counted
  // as idle cost.
  for (auto _ : state) benchmark::DoNotOptimize(slot.pump(now));
}
BENCHMARK(BM_IdlePump);

}  // namespace

BENCHMARK_MAIN();
