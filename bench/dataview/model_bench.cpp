// Data view model on the frame thread and in inspector jobs.
//
// Measured: the change classification of two 200-field views that differ in
// one field's display name (both whole comparisons run), the chips of a
// 200-field draft (target under 0.5 ms each, frame-thread calls); the
// distinct values of one field over the 1,000,000 rows of the grid engine's
// benchmark tree (10 regions x 20 desks x 50 books, same generator); the
// change inspector's document of a 100,000-change set.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "dataview/draft.hpp"
#include "dataview/inspection.hpp"
#include "dataview/spec_change.hpp"

namespace {

using namespace dataview;

DataViewSpec wide_view() {
  DataViewSpec s;
  s.name = "Positions";
  s.data_spec.type = "Position";
  s.data_spec.properties["fundIds"] = PropertyValue{PropertyValue::List{{"F1", "F2"}}};
  for (int i = 0; i < 200; ++i) {
    FieldSpec f("Position.field" + std::to_string(i));
    f.name = "Field " + std::to_string(i);
    f.format = "DP2";
    f.aggregation_type = AggregationType::Sum;
    if (i % 3 == 0) {
      WireFilter w;
      w.wildcards = WireFilter::parse_wildcards("^abc|def$|!x");
      w.values = {"one", "two", "three"};
      w.limit = 100;
      f.filter_spec = w;
    }
    if (i % 7 == 0) f.hidden = true;
    (i < 3 ? s.row_groupings : s.columns).push_back(std::move(f));
  }
  return s;
}

void BM_Classify200Fields(benchmark::State& state) {
  const DataViewSpec a = wide_view();
  DataViewSpec b = wide_view();
  b.columns.back().name = "Renamed";
  for (auto _ : state) benchmark::DoNotOptimize(SpecChange::classify(a, b));
}
BENCHMARK(BM_Classify200Fields)->Unit(benchmark::kMicrosecond);

void BM_ShapingChips200Fields(benchmark::State& state) {
  const Draft d = Draft::from_spec(wide_view());
  for (auto _ : state) {
    auto chips = d.shaping_chips();
    benchmark::DoNotOptimize(chips.data());
  }
}
BENCHMARK(BM_ShapingChips200Fields)->Unit(benchmark::kMicrosecond);

void BM_SelectedFieldGroups200Fields(benchmark::State& state) {
  const Draft d = Draft::from_spec(wide_view());
  const std::vector<std::string> deviations{"Position.field10"};
  for (auto _ : state) {
    auto groups = d.selected_field_groups(deviations);
    benchmark::DoNotOptimize(groups.data());
  }
}
BENCHMARK(BM_SelectedFieldGroups200Fields)->Unit(benchmark::kMicrosecond);

// The grid benchmark's 1,000,000 trades as tree rows: region, desk and book
// groups with the trades as leaves.
const TreeRows& million_rows() {
  static const TreeRows rows = [] {
    std::mt19937_64 rng(7);
    std::map<int, std::map<int, std::map<int, std::vector<RowDraft>>>> groups;
    for (std::size_t i = 0; i < 1'000'000; ++i) {
      const int region = static_cast<int>(rng() % 10);
      const int desk = static_cast<int>(rng() % 20);
      const int book = static_cast<int>(rng() % 50);
      const double qty = static_cast<double>(static_cast<std::int64_t>(rng() % 1000) - 500);
      const double price = static_cast<double>(rng() % 100000) / 100.0;
      RowDraft leaf;
      leaf.key = "trade-" + std::to_string(i);
      leaf.cells = {{"name", leaf.key}, {"qty", qty}, {"price", price}};
      groups[region][desk][book].push_back(std::move(leaf));
    }
    std::vector<RowDraft> t;
    for (auto& [region, desks] : groups) {
      RowDraft r{"region-" + std::to_string(region), {}, {}, {}};
      for (auto& [desk, books] : desks) {
        RowDraft d{std::to_string(desk), {}, {}, {}};
        for (auto& [book, leaves] : books) d.children.push_back(RowDraft{"book-" + std::to_string(book), std::move(leaves), {}, {}});
        r.children.push_back(std::move(d));
      }
      t.push_back(std::move(r));
    }
    return TreeRows::from(std::move(t));
  }();
  return rows;
}

void BM_FieldValuesMillionRows(benchmark::State& state) {
  const TreeRows& rows = million_rows();
  DataViewSpec spec;
  spec.row_groupings = {FieldSpec("region"), FieldSpec("desk"), FieldSpec("book")};
  for (auto _ : state) {
    FieldValues v = FieldValues::from_tree(spec, rows, "price");
    benchmark::DoNotOptimize(v.values.data());
  }
}
BENCHMARK(BM_FieldValuesMillionRows)->Unit(benchmark::kMillisecond);

void BM_InspectionDocument100k(benchmark::State& state) {
  ChangeSet set;
  for (int i = 0; i < 100'000; ++i) {
    RowChange row;
    row.kind = ChangeKind::Changed;
    row.cells[CellKey{"pnl", std::nullopt}] = CellChange{0.25, 1.0 * i, 1.0 * i + 0.25};
    set.rows[{"group " + std::to_string(i / 100), "row " + std::to_string(i % 100)}] = std::move(row);
  }
  DataViewSpec view;
  view.name = "P&L";
  FieldSpec pnl("pnl");
  pnl.format = "DP2";
  view.columns = {pnl};
  for (auto _ : state) {
    auto doc = inspection::changes(set, view);
    benchmark::DoNotOptimize(doc.rows.data());
  }
}
BENCHMARK(BM_InspectionDocument100k)->Unit(benchmark::kMillisecond);

}  // namespace
