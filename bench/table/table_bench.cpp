// Grid engine at scale: 1,000,000 rows in three grouping levels (10 x 20 x 50
// groups), built, aggregated, ranked and filtered; a reply-shaped load of
// 1,010,100 groups (100 x 100 x 100, no rows) one group at a time and as one
// load, and its path index; the group-by a, b, c of the side-by-side
// comparison's million rows (harness_rows.hpp), built and aggregated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness_rows.hpp"
#include "table/filter.hpp"
#include "table/filter_apply.hpp"
#include "table/header.hpp"
#include "table/pivot.hpp"
#include "table/rank.hpp"
#include "table/tree.hpp"

namespace {

using table::Aggregate;
using table::CellValue;
using table::NodeId;

struct Trade {
  std::uint16_t region;
  std::uint16_t desk;
  std::uint16_t book;
  std::string name;
  std::int64_t qty;
  double price;
};

constexpr std::size_t kRows = 1'000'000;

const std::vector<Trade>& trades() {
  static const std::vector<Trade> rows = [] {
    std::mt19937_64 rng(7);
    std::vector<Trade> v;
    v.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
      v.push_back(Trade{static_cast<std::uint16_t>(rng() % 10), static_cast<std::uint16_t>(rng() % 20),
                        static_cast<std::uint16_t>(rng() % 50), "trade-" + std::to_string(i),
                        static_cast<std::int64_t>(rng() % 1000) - 500, static_cast<double>(rng() % 100000) / 100.0});
    }
    return v;
  }();
  return rows;
}

table::TreeColumn<Trade> column(std::string title, Aggregate agg, std::function<CellValue(const Trade&)> f) {
  table::TreeColumn<Trade> c;
  c.title = std::move(title);
  c.aggregate = static_cast<std::uint8_t>(agg);
  c.value_of = std::move(f);
  return c;
}

table::Tree<Trade> build_tree() {
  table::Tree<Trade> t;
  t.level_columns = {
      column("Region", Aggregate::None, [](const Trade& r) { return CellValue::text("region-" + std::to_string(r.region)); }),
      column("Desk", Aggregate::None, [](const Trade& r) { return CellValue::integer(r.desk); }),
      column("Book", Aggregate::None, [](const Trade& r) { return CellValue::text("book-" + std::to_string(r.book)); }),
  };
  t.value_columns = {
      column("Name", Aggregate::Count, [](const Trade& r) { return CellValue::text(r.name); }),
      column("Qty", Aggregate::Sum, [](const Trade& r) { return CellValue::integer(r.qty); }),
      column("Price", Aggregate::Mean, [](const Trade& r) { return CellValue::floating(r.price); }),
  };
  for (const Trade& r : trades()) t.insert_row(r);
  t.refresh_aggregates();
  return t;
}

const table::Tree<Trade>& shared_tree() {
  static const table::Tree<Trade> t = build_tree();
  return t;
}

void BM_BuildTree(benchmark::State& state) {
  trades();
  for (auto _ : state) {
    auto t = build_tree();
    benchmark::DoNotOptimize(t.node_count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// Collapses every third-level group whose book number is even (5,000 keys).
table::KeySet collapsed_books(const table::TreeBase& t) {
  table::KeySet keys;
  for (const auto& [key, node] : t.path_index()) {
    if (t.depth(node) == 3 && (node % 2) == 0) keys.insert(key);
  }
  return keys;
}

void BM_RankBuild(benchmark::State& state) {
  const auto& t = shared_tree();
  t.sibling_cache();
  auto keys = collapsed_books(t);
  for (auto _ : state) {
    auto r = table::Rank::build(t, keys, std::nullopt);
    benchmark::DoNotOptimize(r.total());
  }
  state.counters["collapsed"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_RankBuild)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RankLookups(benchmark::State& state) {
  const auto& t = shared_tree();
  auto r = table::Rank::build(t, collapsed_books(t), std::nullopt);
  std::mt19937_64 rng(3);
  for (auto _ : state) {
    std::uint64_t i = rng() % r.total();
    auto row = r.node_at(t, i);
    benchmark::DoNotOptimize(r.index_of(t, row->node));
    auto window = r.rows_from(t, i, 60);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_RankLookups)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FilterMatchRows(benchmark::State& state) {
  const auto& t = shared_tree();
  auto groups = table::filter::compile_groups(table::filter::parse("trade-99&!^x|BOOK-7$"));
  std::vector<NodeId> rows;
  t.rows_under(0, rows);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (NodeId n : rows) hits += table::filter::matches(groups, t.row(n).name) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_FilterMatchRows)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The whole filter pass: keep mask, compaction and re-aggregation of the
// groups that lost rows (about one row in ten survives).
void BM_FilterApply(benchmark::State& state) {
  table::FilterSet f;
  f.text = "7$";
  for (auto _ : state) {
    state.PauseTiming();
    table::Tree<Trade> t = shared_tree();
    auto compiled = table::filter::compile(f, table::flat_header(t));
    state.ResumeTiming();
    auto outcome = table::filter::apply(t, compiled);
    benchmark::DoNotOptimize(outcome.dropped);
  }
}
BENCHMARK(BM_FilterApply)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// A pivot of the million rows: 3 row levels by 2 column levels (year x
// quarter, 5 x 4 keys), quantity summed and counted.
void BM_BuildPivot(benchmark::State& state) {
  trades();
  for (auto _ : state) {
    table::PivotTree<Trade> p;
    p.tree.level_columns = {
        column("Region", Aggregate::None, [](const Trade& r) { return CellValue::integer(r.region); }),
        column("Desk", Aggregate::None, [](const Trade& r) { return CellValue::integer(r.desk); }),
        column("Book", Aggregate::None, [](const Trade& r) { return CellValue::integer(r.book); }),
    };
    p.pivot_fields = {
        column("Year", Aggregate::None, [](const Trade& r) { return CellValue::integer(2020 + r.qty % 5); }),
        column("Quarter", Aggregate::None, [](const Trade& r) { return CellValue::integer(1 + (r.region + r.book) % 4); }),
    };
    p.value_fields = {
        column("Qty", Aggregate::Sum, [](const Trade& r) { return CellValue::integer(r.qty); }),
        column("N", Aggregate::Count, [](const Trade& r) { return CellValue::integer(r.qty); }),
    };
    for (const Trade& r : trades()) p.insert_row(r);
    p.refresh_aggregates();
    benchmark::DoNotOptimize(p.group_matrix.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_BuildPivot)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// A data service's reply shape: 100 regions x 100 desks x 100 leaves, all
// groups, each leaf key distinct (as tree_from_reply meets them, pre-order).
void load_reply_groups(table::TreeBase& t, bool as_load) {
  std::optional<table::TreeBase::GroupLoad> load;
  if (as_load) load.emplace(t);
  const auto child = [&](NodeId parent, std::string key) {
    return as_load ? load->child(parent, CellValue::text(std::move(key))) : t.try_group_child(parent, CellValue::text(std::move(key)));
  };
  for (int a = 0; a < 100; ++a) {
    const NodeId region = *child(0, "R" + std::to_string(a));
    for (int b = 0; b < 100; ++b) {
      const NodeId desk = *child(region, "D" + std::to_string(b));
      for (int c = 0; c < 100; ++c) (void)child(desk, "T" + std::to_string((a * 100 + b) * 100 + c));
    }
  }
}

struct NoRow {};

// range(0): 0 try_group_child one group at a time, 1 one GroupLoad.
void BM_LoadReplyGroups(benchmark::State& state) {
  for (auto _ : state) {
    table::Tree<NoRow> t;
    load_reply_groups(t, state.range(0) != 0);
    benchmark::DoNotOptimize(t.node_count());
    state.PauseTiming();
    { table::Tree<NoRow> gone = std::move(t); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadReplyGroups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PathIndexOfReplyGroups(benchmark::State& state) {
  table::Tree<NoRow> t;
  load_reply_groups(t, true);
  for (auto _ : state) {
    state.PauseTiming();
    table::Tree<NoRow> copy = t;  // an unbuilt index
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy.path_index().size());
    state.PauseTiming();
    { table::Tree<NoRow> gone = std::move(copy); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PathIndexOfReplyGroups)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// ---------------------------------------------- the comparison's group-by

using bench_table::HarnessRow;

const std::vector<HarnessRow>& harness_rows() {
  static const std::vector<HarnessRow> rows = bench_table::make_harness_rows(kRows);
  return rows;
}

table::TreeColumn<HarnessRow> harness_column(std::string title, Aggregate agg,
                                             std::function<CellValue(const HarnessRow&)> f) {
  table::TreeColumn<HarnessRow> c;
  c.title = std::move(title);
  c.aggregate = static_cast<std::uint8_t>(agg);
  c.value_of = std::move(f);
  return c;
}

// Levels a, b, c; x summed, y counted; every column with a key getter when
// `keyed`.
void harness_columns(table::Tree<HarnessRow>& t, bool keyed = false) {
  t.level_columns = {
      harness_column("a", Aggregate::None, [](const HarnessRow& r) { return CellValue::text(r.a); }),
      harness_column("b", Aggregate::None, [](const HarnessRow& r) { return CellValue::text(r.b); }),
      harness_column("c", Aggregate::None, [](const HarnessRow& r) { return CellValue::text(r.c); }),
  };
  t.value_columns = {
      harness_column("x", Aggregate::Sum, [](const HarnessRow& r) { return CellValue::floating(r.x); }),
      harness_column("y", Aggregate::Count, [](const HarnessRow& r) { return CellValue::integer(r.y); }),
  };
  if (keyed) bench_table::harness_key_getters(t);
}

// The whole group-by: rows in, tree built, aggregates computed (the tree's
// destruction outside the clock). range(0): bit 0 clear, the rows copied in
// from the caller's vector; set, handed in by value (the copy made outside
// the clock); bit 1: the columns read through key getters.
void BM_GroupByHarness(benchmark::State& state) {
  const auto& rows = harness_rows();
  const bool by_value = (state.range(0) & 1) != 0;
  const bool keyed = (state.range(0) & 2) != 0;
  for (auto _ : state) {
    std::vector<HarnessRow> moved;
    if (by_value) {
      state.PauseTiming();
      moved = rows;
      state.ResumeTiming();
    }
    auto t = std::make_unique<table::Tree<HarnessRow>>();
    harness_columns(*t, keyed);
    if (by_value) {
      t->insert_rows(std::move(moved));
    } else {
      t->insert_rows(std::span<const HarnessRow>(rows));
    }
    t->refresh_aggregates();
    benchmark::DoNotOptimize(t->aggregates(0).data());
    state.PauseTiming();
    t.reset();
    moved = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
// The shared machine's load moves single runs a lot: the minimum is given
// beside the median.
double min_of(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_GroupByHarness)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", min_of)->ReportAggregatesOnly(true);

// The aggregation alone, on a built tree; range(0) 1: the value columns
// read through key getters.
void BM_RefreshHarness(benchmark::State& state) {
  table::Tree<HarnessRow> t;
  harness_columns(t, state.range(0) != 0);
  t.insert_rows(std::span<const HarnessRow>(harness_rows()));
  for (auto _ : state) {
    t.refresh_aggregates();
    benchmark::DoNotOptimize(t.aggregates(0).data());
  }
}
BENCHMARK(BM_RefreshHarness)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ComputeStatistics("min", min_of)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
