/*
 * Holds the pane's settings side: switching between table, split and chart, zooming, scrolling,
 * taking in metrics and table options, and turning view state into a storable record and back.
 * Setters such as set_filter and set_table_options compare with the current value first, so the
 * shared marks dirty and paint_serial move only on a real change. Capture runs in two steps:
 * capture_input picks out what differs from the defaults, and capture builds a DataViewViewState
 * from it. The free functions at the end convert one table's state in each direction and rename
 * the columns in its keys.
 */
#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "ui-core/scroll.hpp"

// Sections: view mode, zoom and scrolling; look and options; clock and
// names; view-state capture and conversion.

namespace dataview_pane {

// ------------------------------------------------ view mode, zoom, scrolling

void DataViewPane::set_view_mode(ViewMode mode) {
  // Set even when the call changes nothing else, because capture_input records the mode only once
  // this flag is on.
  view_mode_set_by_user = true;
  if (mode == view_mode && split_progress >= 1.0f) return;
  // Read before the split fields are overwritten, so a switch made halfway through an earlier one
  // starts from the current fraction instead of jumping.
  const float from = current_fraction();
  view_mode = mode;
  view_toggle.set_selected(true, static_cast<std::size_t>(mode));
  ++state_bumps;
  split_from = from;
  // The target is the table's share: 1 for table, the divider's fraction for split, 0 for chart. A
  // repeat call for the same mode is ignored only after progress has reached 1.
  split_to = mode == ViewMode::Table ? 1.0f : mode == ViewMode::Split ? divider.fraction : 0.0f;
  split_progress = 0.0f;
  ++paint_serial;
}

void DataViewPane::set_zoom(float factor) {
  if (!ui_core::zoom::set_clamped(zoom, factor).changed) return;
  ++paint_serial;
  dirty = true;
}

// An open menu takes vertical scrolling and refuses horizontal; an open zoom popover blocks both.
// For the grid the offset is compared before and after, so a scroll that leaves it in place
// reports false.
bool DataViewPane::scroll_y(float delta, bool horizontal) {
  if (menu.open) {
    if (horizontal) return false;
    const bool moved = menu.scroll_by(delta, menu_metrics(), menu_window());
    if (moved) dirty = true;
    return moved;
  }
  if (zoom_open) return false;
  table::Table* grid = shown_grid();
  if (!grid) return false;
  ui_core::Scroll& s = horizontal ? grid->scroll_x : grid->scroll_y;
  if (horizontal && !grid->horizontal_scroll) return false;
  const float before = s.offset;
  s.scroll_by(delta);
  return std::fabs(s.offset - before) > 1.1920929e-7f;
}

// ---------------------------------------------------------- look and options

void DataViewPane::apply_look_if_changed(const pane_metrics::DataViewPaneMetrics& m) {
  if (m == metrics) return;
  metrics = m;
  const float rows[3] = {m.toggle_row_height, m.toggle_row_height, m.toggle_row_height};
  view_toggle.set_widths(rows);
  divider.thickness = m.body_inset();
  // The grab zone is at least 11 wide, even when the visible inset is thinner.
  divider.hit_thickness = std::max(m.body_inset(), 11.0f);
  divider.min_first = divider.min_second = kDividerMin;
  divider.collapse_duration = 0.28f;
  menu_button.size = {m.menu_icon_size, m.menu_icon_gap};
  for (PaneButton* b : {&info_badge, &warning_badge, &error_badge}) b->size[0] = m.menu_icon_gap;
  drawer_close.size[0] = m.drawer_close_size;
  dirty = true;
}

void DataViewPane::set_table_options(const TableOptions& options) {
  // Both grids carry the same options. capture_input reads only tree_options, so the two copies
  // have to stay equal.
  if (options == tree_options && options == pivot_options) return;
  tree_options = pivot_options = options;
  tree_grid.frozen_columns = pivot_grid.frozen_columns = options.pinned;
  for (table::Table* t : {&tree_grid, &pivot_grid}) {
    // A flag is on only when it equals 1; other values turn the feature off.
    t->zebra = options.flags[0] == 1;
    t->row_lines = options.flags[1] == 1;
    t->column_lines = options.flags[2] == 1;
    t->fit_tree_column = options.flags[3] == 1;
  }
  ++paint_serial;
}

void DataViewPane::apply_look(text_engine::FontSystem& fonts) {
  if (chart) chart->restyle_labels(fonts);
  menu_labels.clear();
  for (table::Table* t : {&tree_grid, &pivot_grid}) {
    t->label_cache.clear();
    t->header_labels.clear();
  }
  // The filter chips and their placeholder are shaped in the font set of
  // the look: typed filters are shaped again in the new one.
  filter_strip.relayout(fonts);
  dirty = true;
}

ui_paint::Linear DataViewPane::accent_for(const ui_paint::Palette& p) {
  const ui_paint::Linear bg = p.canvas;
  // Uses the accent when it is brighter than the canvas, and accent_high otherwise.
  return ui_paint::luminance(p.accent) > ui_paint::luminance(bg) ? p.accent : p.accent_high;
}

// ------------------------------------------------------- grid coordinates

std::pair<double, double> DataViewPane::to_content(double x, double y) const {
  // Undoes the body's offset first and the zoom second. With the body at x 100 and zoom 2, pointer
  // x 300 becomes grid x 100. A zoom of zero or less counts as 1.
  const Rect body = table_body_rect();
  const double z = zoom > 0 ? zoom : 1.0;
  return {(x - body.x) / z, (y - body.y) / z};
}

bool DataViewPane::apply_fit(bool pivot, const table::fit::Result& result) {
  table::Table& g = pivot ? pivot_grid : tree_grid;
  if (!g.apply_fit(result)) return false;
  state_dirty = true;
  return true;
}

BandArea DataViewPane::area_below_band(Rect area, bool for_table) const {
  const bool chart_mode = view_mode == ViewMode::Chart;
  const float h = band_height();
  const SplitRects r = split_rects();
  const Rect shown = chart_mode ? r.chart : r.table;
  if (h < 1 || shown.width <= 2) return {area, chart_mode};
  // Only the area that carries the band is cut: the chart's in chart mode, the table's in table
  // and split mode. The other one comes back unchanged.
  if (for_table == chart_mode) return {area, chart_mode};
  const float s = scale > 0 ? scale : 1.0f;
  // Both edges are rounded to device pixels before subtracting. At scale 2, y 10.3 and height 20.4
  // give edges 10.5 and 30.5, so a band of 24 cuts only 20.
  const float shown_h = std::round((shown.y + shown.height) * s) / s - std::round(shown.y * s) / s;
  const float cut = std::min(h, shown_h);
  area.y += cut;
  area.height = std::max(area.height - cut, 0.0f);
  return {area, chart_mode};
}

// ------------------------------------------------------------ clock, names

double DataViewPane::now_seconds() const {
  // An injected clock replaces the steady one completely, which makes timing repeatable; its
  // milliseconds become seconds here.
  if (clock_injected) return static_cast<double>(now_ms) / 1000.0;
  const auto d = std::chrono::steady_clock::now() - epoch;
  return std::chrono::duration<double>(d).count();
}

std::vector<std::string> DataViewPane::leading_column_names() const {
  const table::Table* grid = shown_grid();
  if (!grid) return {};
  std::vector<table::NodeId> leaves;
  grid->leaves_into(leaves);
  std::vector<std::string> out;
  for (table::NodeId leaf : leaves) {
    const auto& node = grid->header.at(leaf);
    // Stops at the first leaf that is not a plain column, so later columns are left out even if
    // they are plain.
    if (node.value.kind != table::HeaderValue::Kind::Column) break;
    out.push_back(node.key);
  }
  return out;
}

void DataViewPane::set_filter(PaneFilter f) {
  if (f == filter) return;
  filter = std::move(f);
  ++filter_generation;
  dirty = true;
}

// ------------------------------------------------ view-state capture, tables

CaptureInput DataViewPane::capture_input() const {
  CaptureInput in{tree_grid.view, pivot_grid.view, {}, {}, {}, {}, {}, {}};
  // The cast goes by number, so both ViewMode enums must keep the same values in the same order.
  if (view_mode_set_by_user) in.mode = static_cast<dataview::ViewMode>(static_cast<std::uint8_t>(view_mode));
  const float ratio = divider.fraction;
  // Values equal to their default stay empty, so the record holds only what was changed. A
  // fraction of 0.5, or one at or beyond 0 or 1, is not recorded.
  if (ratio != 0.5f && ratio > 0 && ratio < 1) in.split_fraction = ratio;
  if (drawer.size != kDrawerDefault) in.messages_px = drawer.size;
  if (zoom != 1.0f) in.scale = zoom;
  if (tree_options.pinned != 0) in.pinned_columns = tree_options.pinned;
  for (std::size_t i = 0; i < 4; ++i)
    if (tree_options.flags[i] == 1) in.flags[i] = true;
  return in;
}

// Works from its argument alone and reads no pane state, so a captured input can be converted
// later.
dataview::DataViewViewState DataViewPane::capture(const CaptureInput& in) {
  dataview::DataViewViewState s;
  s.tree = table_state_from_view(in.tree_view);
  s.pivot = table_state_from_view(in.pivot_view);
  s.mode = in.mode;
  s.split_fraction = in.split_fraction;
  s.messages_px = in.messages_px;
  s.scale = in.scale;
  s.pinned_columns = in.pinned_columns;
  s.zebra = in.flags[0];
  s.row_lines = in.flags[1];
  s.col_lines = in.flags[2];
  s.fit_tree_column = in.flags[3];
  return s;
}

dataview::DataViewViewState DataViewPane::capture_state() const { return capture(capture_input()); }

dataview::TableState table_state_from_view(const table::ViewState& view) {
  dataview::TableState s;
  s.collapsed.assign(view.collapsed_keys().begin(), view.collapsed_keys().end());
  // Sorted so that equal sets of collapsed keys give equal lists, whatever order the set is walked
  // in.
  std::stable_sort(s.collapsed.begin(), s.collapsed.end());
  s.selected = view.selected();
  for (const auto& [k, w] : view.widths()) s.widths.emplace(k, w);
  for (const auto& [k, o] : view.orders()) s.order.emplace(k, o);
  s.pivot_order = view.pivot_order();
  for (const auto& [k, w] : view.pivot_widths()) s.pivot_widths.emplace(k, w);
  return s;
}

table::ViewState view_state_from_table(const dataview::TableState& s, const table::ViewState& current) {
  table::KeySet collapsed(s.collapsed.begin(), s.collapsed.end());
  table::KeyMap<float> widths(s.widths.begin(), s.widths.end());
  table::KeyMap<std::vector<std::string>> order(s.order.begin(), s.order.end());
  table::KeyMap<float> pivot_widths(s.pivot_widths.begin(), s.pivot_widths.end());
  (void)current;  // the grid keeps no per-column filters in its view state
  // The reverse of table_state_from_view. Pivot widths are added in a second step because restore
  // does not take them.
  return table::ViewState::with_pivot_widths(
      table::ViewState::restore(std::move(collapsed), s.selected, std::move(widths), std::move(order), s.pivot_order),
      std::move(pivot_widths));
}

dataview::TableState table_state_remap(const dataview::TableState& state,
                                       const std::vector<std::pair<std::string, std::string>>& renames) {
  auto rename = [&](std::string_view name) -> std::string {
    // The first matching pair wins and its result is not looked up again, so swapping two names
    // with a to b and b to a works in one pass.
    for (const auto& [from, to] : renames)
      if (from == name) return to;
    return std::string(name);
  };
  auto rename_path = [&](const std::string& key) {
    std::string out;
    std::size_t start = 0;
    while (true) {
      // Renames each part of a compound key separately and keeps the separators: with A renamed to
      // X, the parts A, B become X, B. Stepping by one relies on a single-character separator.
      const std::size_t end = key.find(table::kKeySeparator, start);
      out += rename(std::string_view(key).substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      out += table::kKeySeparator;
      start = end + 1;
    }
    return out;
  };
  dataview::TableState s = state;
  s.widths.clear();
  // If two old keys end up with the same new key, the one visited later replaces the earlier.
  for (const auto& [k, w] : state.widths) s.widths.insert_or_assign(rename_path(k), w);
  s.order.clear();
  for (const auto& [k, o] : state.order) s.order.insert_or_assign(rename_path(k), o);
  if (state.pivot_order) {
    s.pivot_order->clear();
    for (const auto& k : *state.pivot_order) s.pivot_order->push_back(rename(k));
  }
  s.pivot_widths.clear();
  for (const auto& [k, w] : state.pivot_widths) s.pivot_widths.insert_or_assign(rename(k), w);
  return s;
}

}  // namespace dataview_pane
