/*
 * Builds in-memory trees and pivots from hard-coded rows, so the totals a test expects can be
 * added up by hand. Each builder follows the same order: it declares level, pivot and value
 * columns through one column helper, inserts the rows, refreshes the aggregates and returns the
 * container by value. Nothing is shared between calls, so a test may alter its copy freely.
 */
#pragma once
// Small built trees and pivots for the chart tests and benchmarks, and the
// value that marks a missing point.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace chart_fixture {

// NaN never compares equal, not even to itself, so tests must check for it with std::isnan rather
// than EXPECT_EQ.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows are filled by position in brace lists here, so reordering the fields changes what those
// lists mean.
struct Sale {
  std::string region, city, quarter;
  double revenue = 0;
  std::int64_t units = 0;
  double margin = 0;
  std::string note;
};

// R must be named by the caller, since no argument reveals it, while F is deduced from the lambda.
// The sum columns pass 1 as aggregate and the text columns 0; format 1 marks a percentage.
template <class R, class F>
table::TreeColumn<R> column(std::string title, F f, std::uint8_t aggregate = 0, bool hidden = false,
                            std::uint8_t format = 0) {
  table::TreeColumn<R> c;
  c.title = std::move(title);
  c.value_of = f;
  c.aggregate = aggregate;
  c.hidden = hidden;
  c.number_format.kind = format;
  return c;
}

// East has no Q2 row, which leaves a missing cell in the pivot, and Rome's -40 tests negative
// sums. Changing a row shifts the expected totals, such as North's 120 + 80 + 60 = 260.
inline std::vector<Sale> sales() {
  return {
      {"North", "Oslo", "Q1", 120, 3, 0.25, "a"},  {"North", "Oslo", "Q2", 80, 2, 0.5, "b"},
      {"North", "Bergen", "Q1", 60, 1, 0.1, "c"},  {"South", "Rome", "Q1", 200, 5, 0.2, "d"},
      {"South", "Rome", "Q2", -40, 1, 0.3, "e"},   {"South", "Nice", "Q2", 90, 4, 0.15, "f"},
      {"East", "Kyiv", "Q1", 30, 2, 0.05, "g"},
  };
}

// Rows grouped by region then city; columns revenue (sum), units (sum),
// margin (percent, sum), note (text), hidden revenue copy.
inline table::Tree<Sale> sales_tree(bool with_levels = true) {
  table::Tree<Sale> t;
  using table::CellValue;
  // Without level columns there is nothing to group by, which is the case where the adapter must
  // return an empty model.
  if (with_levels) {
    t.level_columns.push_back(column<Sale>("Region", [](const Sale& s) { return CellValue::text(s.region); }));
    t.level_columns.push_back(column<Sale>("City", [](const Sale& s) { return CellValue::text(s.city); }));
  }
  t.value_columns.push_back(column<Sale>("Revenue", [](const Sale& s) { return CellValue::floating(s.revenue); }, 1));
  t.value_columns.push_back(column<Sale>("Units", [](const Sale& s) { return CellValue::integer(s.units); }, 1));
  t.value_columns.push_back(column<Sale>("Note", [](const Sale& s) { return CellValue::text(s.note); }, 0));
  t.value_columns.push_back(
      column<Sale>("Hidden", [](const Sale& s) { return CellValue::floating(s.revenue); }, 1, true, 1));
  for (Sale s : sales()) t.insert_row(std::move(s));
  // Runs after the last insert so that the group totals cover all rows.
  t.refresh_aggregates();
  return t;
}

// The same rows pivoted by quarter: value fields revenue and margin
// (percent), plain columns units and (hidden) note.
inline table::PivotTree<Sale> sales_pivot(bool plain_visible = true) {
  table::PivotTree<Sale> p;
  using table::CellValue;
  p.tree.level_columns.push_back(column<Sale>("Region", [](const Sale& s) { return CellValue::text(s.region); }));
  p.tree.value_columns.push_back(
      column<Sale>("Units", [](const Sale& s) { return CellValue::integer(s.units); }, 1, !plain_visible));
  // Hidden whatever plain_visible says, so passing false leaves no visible plain column at all.
  p.tree.value_columns.push_back(column<Sale>("Note", [](const Sale& s) { return CellValue::text(s.note); }, 0, true));
  p.pivot_fields.push_back(column<Sale>("Quarter", [](const Sale& s) { return CellValue::text(s.quarter); }));
  p.value_fields.push_back(column<Sale>("Revenue", [](const Sale& s) { return CellValue::floating(s.revenue); }, 1));
  p.value_fields.push_back(
      column<Sale>("Margin", [](const Sale& s) { return CellValue::floating(s.margin); }, 1, false, 1));
  for (Sale s : sales()) p.insert_row(std::move(s));
  p.refresh_aggregates();
  return p;
}

}  // namespace chart_fixture

namespace chart_fixture {

// The golden picture's pivot: four regions by eight months, revenue summed
// (one region dips below zero in two months).
inline table::PivotTree<Sale> monthly_pivot() {
  table::PivotTree<Sale> p;
  using table::CellValue;
  p.tree.level_columns.push_back(column<Sale>("Region", [](const Sale& s) { return CellValue::text(s.region); }));
  // The month label travels in the quarter field of Sale.
  p.pivot_fields.push_back(column<Sale>("Month", [](const Sale& s) { return CellValue::text(s.quarter); }));
  p.value_fields.push_back(column<Sale>("Revenue", [](const Sale& s) { return CellValue::floating(s.revenue); }, 1));
  const char* regions[] = {"North", "South", "East", "West"};
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"};
  for (int r = 0; r < 4; ++r) {
    for (int m = 0; m < 8; ++m) {
      // The sine takes away at most 700 from a base of at least 1200, so only the cells overridden
      // below are negative.
      double v = 1200 + 900 * r + 450 * m + 700 * std::sin(m * 0.9 + r * 1.7);
      // East gets -950 in Apr and -1050 in May.
      if (r == 2 && (m == 3 || m == 4)) v = -650 - 100 * m;
      // Two half rows per cell make the picture depend on summing: a cell of 1200 arrives as 600 +
      // 600.
      for (int k = 0; k < 2; ++k) p.insert_row(Sale{regions[r], "", months[m], v / 2, 1, 0, ""});
    }
  }
  p.refresh_aggregates();
  return p;
}

}  // namespace chart_fixture
