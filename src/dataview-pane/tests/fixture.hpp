/*
 * Builds specs and row data small enough to check by hand. The field and node helpers make the
 * parts, the spec functions describe the groupings, and the row functions supply matching values.
 * One figure in each data set is a parameter, so a test can make two sets that differ and still
 * add up.
 */
#pragma once
// Small trees and pivots for the pane's tests: regions with desks under
// them, a quantity and a price, and their pivot over two products.
#include <memory>
#include <string>
#include <vector>

#include "dataview-pane/build.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview_pane::testing {

inline dataview::FieldSpec field(std::string id, std::optional<std::string> name = std::nullopt,
                                 std::optional<std::string> agg = std::nullopt) {
  dataview::FieldSpec f;
  f.id = std::move(id);
  f.name = std::move(name);
  if (agg) f.aggregation_type = dataview::AggregationType::from_wire(*agg);
  return f;
}

inline dataview::RowDraft node(std::string key, dataview::CellMap cells, std::vector<dataview::RowDraft> kids = {}) {
  dataview::RowDraft n;
  n.key = std::move(key);
  n.cells = std::move(cells);
  n.children = std::move(kids);
  return n;
}

// The draft as a row of `rows` (its cells in their store), to add to them.
inline dataview::RowNode add(dataview::RowsStore& rows, dataview::RowDraft draft) {
  // add_drafts takes a list, so the single draft travels in a vector and comes back as the front
  // element. Its cells land in rows.store, so the returned node belongs with that same rows
  // object.
  std::vector<dataview::RowDraft> one;
  one.push_back(std::move(draft));
  return std::move(dataview::add_drafts(rows.store, std::move(one)).front());
}

inline DataViewSpec tree_spec() {
  DataViewSpec s;
  s.name = "Desks";
  s.row_groupings = {field("region", "Region"), field("desk", "Desk")};
  s.columns = {field("qty", "Qty", "SUM"), field("px", "Price", "MAX")};
  return s;
}

// EU (Paris 10 @1.5, Rome 20 @2.5), US (NY 5 @3.0); totals 35.
inline dataview::TreeRows tree_rows(double paris = 10) {
  // The parameter feeds the desk, its region and the grand total: with 1 instead of 10, EU becomes
  // 21 and the total 26. Prices are maxima and stay put.
  return dataview::TreeRows::from(
      {node("EU", {{"qty", paris + 20}, {"px", 2.5}},
            {node("Paris", {{"qty", paris}, {"px", 1.5}}), node("Rome", {{"qty", 20.0}, {"px", 2.5}})}),
       node("US", {{"qty", 5.0}, {"px", 3.0}}, {node("NY", {{"qty", 5.0}, {"px", 3.0}})})},
      dataview::CellMap{{"qty", paris + 25}, {"px", 3.0}});
}

inline DataViewSpec pivot_spec() {
  DataViewSpec s;
  s.name = "Pivot";
  s.row_groupings = {field("region", "Region")};
  s.column_groupings = {field("product", "Product")};
  s.pivot_columns = {field("qty", "Qty", "SUM")};
  return s;
}

inline dataview::PivotRows pivot_rows(double eu_a = 1) {
  auto row = [](std::string key, double a, double b) {
    dataview::RowDraft n;
    n.key = std::move(key);
    n.fan["A"] = dataview::ValueMap{{"qty", a}};
    n.fan["B"] = dataview::ValueMap{{"qty", b}};
    return n;
  };
  // The fan keys match the column list. By default the total row holds 1 + 3 = 4 under A and 2 + 4
  // = 6 under B.
  return dataview::PivotRows::from({"A", "B"}, {row("EU", eu_a, 2), row("US", 3, 4)}, row("Total", eu_a + 3, 6));
}

inline SharedData shared(dataview::Rows rows) { return std::make_shared<const dataview::Rows>(std::move(rows)); }

}  // namespace dataview_pane::testing
