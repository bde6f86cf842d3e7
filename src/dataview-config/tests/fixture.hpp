/*
 * Builds the data that panel tests start from, in layers: small helpers make and decorate single
 * fields, the draft and the field list are assembled from them, and the picker is wired from both.
 * The helpers take fields by value and return the changed copy, so calls nest. The draft and the
 * list share field ids such as pnl and qty. The picker keeps a reference to the caller's clock,
 * and the palette is one shared constant.
 */
#pragma once
// Shared fixtures of the panel tests: a draft with fields in every
// placement, an available field list, a picker laid out in the dialog's
// Fields tab, and a fake clock.
#include <memory>
#include <string>
#include <vector>

#include "dataview-config/picker.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace dvc_testing {

using dataview::Draft;
using dataview::FieldSpec;

inline FieldSpec field(std::string id, std::string name = {}, std::string category = {}) {
  FieldSpec f(std::move(id));
  // An empty argument leaves the member as the constructor set it, so venue below is a field
  // without a name of its own.
  if (!name.empty()) f.name = std::move(name);
  if (!category.empty()) f.category = std::move(category);
  return f;
}

inline FieldSpec with_filter(FieldSpec f, std::string wildcard) {
  dataview::WireFilter w;
  w.wildcards = dataview::WireFilter::parse_wildcards(wildcard);
  f.filter_spec = std::move(w);
  return f;
}

// Adds to a filter already present, while with_filter replaces the whole filter. To have both,
// apply with_filter first; the other order loses the limit.
inline FieldSpec with_limit(FieldSpec f, std::int64_t limit) {
  dataview::WireFilter w = f.filter_spec.value_or(dataview::WireFilter{});
  w.limit = limit;
  f.filter_spec = std::move(w);
  return f;
}

// Rows: desk, book; columns: pnl (filter), qty (limit), px (hidden).
inline Draft draft(bool pivot = false) {
  Draft d;
  d.name = "View";
  d.row_groupings = {field("desk", "Desk"), field("book", "Book")};
  FieldSpec pnl = with_filter(field("pnl", "PnL"), "abc*");
  pnl.aggregation_type = dataview::AggregationType::Sum;
  pnl.format = "DP2";
  pnl.sort_order = dataview::SortOrder::Descending;
  pnl.sort_idx = 2;
  FieldSpec qty = with_limit(field("qty", "Quantity"), 10);
  FieldSpec px = field("px", "Price");
  px.hidden = true;
  d.columns = {pnl, qty, px};
  if (pivot) d.column_groupings = {field("ccy", "Currency")};
  d.pivot = pivot;
  return d;
}

inline std::vector<FieldSpec> available(std::size_t extra = 0) {
  std::vector<FieldSpec> out = {field("desk", "Desk", "Trading"),  field("book", "Book", "Trading"),
                                field("pnl", "PnL", "Risk"),       field("qty", "Quantity", "Risk"),
                                field("px", "Price", "Market"),    field("ccy", "Currency", "Market"),
                                field("venue", "", "Market"),      field("notional", "Notional")};
  for (std::size_t i = 0; i < extra; ++i) {
    // Groups repeat after seven: f0 and f7 both land in Group 0.
    out.push_back(field("f" + std::to_string(i), "Field " + std::to_string(i), "Group " + std::to_string(i % 7)));
  }
  return out;
}

struct FakeClock {
  double t = 100.0;
};

inline const ui_paint::Palette& light() {
  static const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  return p;
}

// A picker in the Fields tab of a 1060 x 680 dialog, synced and prepared.
inline dataview_config::FieldPicker picker(const Draft& d, FakeClock& clock, std::size_t extra = 0) {
  auto& fonts = test_fonts();
  dataview_config::FieldPicker p = dataview_config::FieldPicker::make(fonts);
  // Captured by reference, so raising t moves the picker's time, and the clock must outlive the
  // picker.
  p.clock = [&clock] { return clock.t; };
  p.bounds = {20, 64, 720, 560};
  p.sync(d, fonts);
  p.set_available(available(extra));
  p.prepare(fonts, dataview_config::panel_grid_style(light()), 1);
  return p;
}

inline void prepare(dataview_config::FieldPicker& p) {
  p.prepare(test_fonts(), dataview_config::panel_grid_style(light()), 1);
}

}  // namespace dvc_testing
