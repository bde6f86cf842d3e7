// The Table tab: items and face texts, layout, painting, input.
#include "dataview-config/table_tab.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "ui-core/layout.hpp"

namespace dataview_config {

namespace {

// Keeps the dialog's table settings as check boxes and two drop-down lists, and turns pointer
// input into edit records. The setters store new values and raise dirty flags; prepare then
// rebuilds the flagged lists and texts and recomputes the rectangles that painting and hit testing
// read, so it has to run after a setter or a change of bounds. A press or release changes neither
// the stored column count nor the expand setting: it returns a TableEdit, and the new value comes
// back through the setters. List items are plain positions, mapped to counts and levels in prepare
// and pointer_down alike.
ui_core::ComboBox<std::size_t> combo_with(const std::vector<std::string>& names, std::optional<std::size_t> selected,
                                          Rect face) {
  ui_core::ComboBox<std::size_t> c;
  for (std::size_t i = 0; i < names.size(); ++i) c.items.push_back(i);
  // The names are captured by value because prepare passes a local vector that is gone by the time
  // the list asks for its texts.
  c.text_of = [names](const std::size_t& i) { return i < names.size() ? names[i] : std::string(); };
  c.measure = [](FontSystem&) { return 18.0f; };
  c.style.searchable = false;
  c.style.max_height = 220;
  c.selected = selected;
  c.field = face;
  return c;
}

}  // namespace

std::string TablePanel::level_name(std::uint32_t level) { return ui_core::depth_label(level); }

// These one-item lists are placeholders: the dirty flags start out true, so the first prepare
// replaces both and fills in the labels.
TablePanel TablePanel::make(FontSystem&) {
  TablePanel t;
  t.freeze_combo = combo_with({"None"}, std::nullopt, {});
  t.expand_combo = combo_with({"As delivered"}, std::nullopt, {});
  return t;
}

// The check states are overwritten on each call, while the freeze list is marked for rebuilding
// only when the count differs, since that costs text layout and replaces the combo.
void TablePanel::sync(const TableLook& look) {
  checks[0].toggled = look.zebra;
  checks[1].toggled = look.row_lines;
  checks[2].toggled = look.col_lines;
  checks[3].toggled = look.fit_tree_column;
  if (look.pinned_columns != pinned_columns) {
    pinned_columns = look.pinned_columns;
    freeze_dirty = true;
  }
}

void TablePanel::set_expand(ExpandSetting s) {
  // The level counts only for kind 1, so going from {0, 0} to {0, 3} is no change and keeps the
  // current list.
  const bool same = s.kind == expand.kind && (s.kind != 1 || s.level == expand.level);
  if (same) return;
  expand = s;
  expand_dirty = true;
}

void TablePanel::set_columns(std::vector<std::string> names) {
  if (names == column_names) return;
  column_names = std::move(names);
  freeze_dirty = true;
}

// Text work is done per dirty flag, but the rectangles at the end are recomputed on each call
// because bounds and metrics are public and can change without raising a flag.
void TablePanel::prepare(FontSystem& fonts) {
  const float bts = metrics.text_size(), bl = metrics.line_height();
  const float sts = metrics.small_text_size(), sl = metrics.small_line_height();
  if (texts_dirty) {
    check_labels = label_list(std::vector<std::string>{"Alternate row shading", "Row lines", "Column lines",
                                                       "Fit the grouping column to its rows"},
                              bts, bl, std::numeric_limits<float>::infinity(), fonts);
    heading_label.emplace(single_label("TABLE", sts, sl, 300, fonts, 600));
    freeze_label.emplace(single_label("Freeze columns through", sts, sl, 400, fonts));
    expand_label.emplace(single_label("Expand to", sts, sl, 400, fonts));
    caret_label.emplace(single_label("\u25be", sts, sl, 20, fonts));
    texts_dirty = false;
  }
  if (expand_dirty) {
    std::vector<std::string> items{"As delivered"};
    for (std::uint32_t l = 0; l <= 4; ++l) items.push_back(level_name(l));
    // Levels 0 to 4 have fixed items; a deeper current level gets one extra item at position 6 so
    // that the list can still show it as selected.
    if (expand.kind == 1 && expand.level > 4) items.push_back(level_name(expand.level));
    const std::size_t sel =
        expand.kind == 1 ? std::min<std::size_t>(expand.level, 5) + 1 : std::size_t(0);
    // The whole combo is replaced, which also drops a list that was open; only its field rectangle
    // is carried over.
    expand_combo = combo_with(items, sel, expand_combo.field);
    expand_value_label.emplace(single_label(items[std::min(sel, items.size() - 1)], bts, bl, 260, fonts));
    expand_item_labels = label_list(items, bts, bl, 220, fonts);
    expand_dirty = false;
  }
  if (freeze_dirty) {
    freeze_items_ = {"None"};
    for (const auto& n : column_names) freeze_items_.push_back(n);
    // A count beyond the known columns gets its own last item. With three names and a count of 5
    // the items are None, the three names and "5 columns", and the selection below is min(4, 5) =
    // 4.
    if (pinned_columns > column_names.size()) freeze_items_.push_back(fmt::format("{} columns", pinned_columns));
    const std::size_t sel =
        pinned_columns == 0 ? 0 : std::size_t(std::min<std::uint64_t>(column_names.size() + 1, pinned_columns));
    std::string face = pinned_columns == 0 ? std::string("None")
                       : pinned_columns <= column_names.size()
                           ? fmt::format("through {}", column_names[pinned_columns - 1])
                           : fmt::format("{} columns", pinned_columns);
    freeze_combo = combo_with(freeze_items_, sel, freeze_combo.field);
    freeze_value_label.emplace(single_label(face, bts, bl, 260, fonts));
    freeze_item_labels = label_list(freeze_items_, bts, bl, 220, fonts);
    freeze_dirty = false;
  }
  const float x = bounds.x, y = bounds.y, w = bounds.width;
  const float s1 = metrics.at(2), s2 = metrics.at(3), top = metrics.band_height();
  // A row is as tall as its largest part and never below 18, so small text cannot squeeze it.
  const float rh = std::max({std::round(bts), bl, 18.0f});
  const float pitch = rh + s1 + s2;
  const float ch = metrics.control_height();
  for (std::size_t k = 0; k < 4; ++k) {
    const float lw = k < check_labels.size() ? check_labels[k].shown_width + 24 + 8 : 192;
    checks[k].rect = {x, y + top + s1 + sl + s2 + float(k) * pitch, lw, rh};
  }
  // Below the four rows come a gap, the small caption and another s1; paint finds the caption
  // again by going back sl + s1 from the field, so the two must change together.
  const float fy = y + top + s1 + sl + s2 + 4 * pitch + (s1 + s2) + sl + s1;
  freeze_combo.field = {x, fy, std::min(std::max(w, 0.0f), 260.0f), ch};
  // With kind 2 the field is an empty rectangle, and paint and pointer_down test the kind as well.
  expand_combo.field =
      expand.kind != 2 ? Rect{x, fy + ch + s1 + s2 + sl + s1, std::min(std::max(w, 0.0f), 260.0f), ch} : Rect{};
}

void TablePanel::paint(Paint& painter, const Palette& p, float opacity) const {
  const float x = bounds.x, y = bounds.y, w = bounds.width;
  const float s1 = metrics.at(2), s2 = metrics.at(3), top = metrics.band_height(), sl = metrics.small_line_height();
  const Rgba muted = packed_colour(p.text_muted, opacity), text = packed_colour(p.text, opacity);
  if (heading_label) painter.text(heading_label->buffer, x + 2, y + top + s1, bounds, muted);
  painter.fill_rect({x, y + top + s1 + sl + s2 / 2, w, 1}, faded(rule_colour(on_window, p), opacity));
  for (std::size_t k = 0; k < 4; ++k) {
    // The painted box is returned so that the label can start 8 to its right, centred on the row's
    // height.
    const Rect box = paint_check_box(painter, checks[k], p, opacity);
    if (k < check_labels.size()) {
      painter.text(check_labels[k].buffer, box.x + box.width + 8,
                   checks[k].rect.y + (checks[k].rect.height - metrics.line_height()) / 2, bounds, text);
    }
  }
  const Rect ff = freeze_combo.field;
  if (freeze_label) painter.text(freeze_label->buffer, ff.x, ff.y - sl - s1, bounds, muted);
  paint_field_button(painter, ff, freeze_combo.is_open(), freeze_value_label ? &*freeze_value_label : nullptr,
                     pinned_columns == 0 ? muted : text, caret_label ? &*caret_label : nullptr, metrics.line_height(),
                     sl, p, opacity);
  if (expand.kind != 2) {
    const Rect ef = expand_combo.field;
    if (expand_label) painter.text(expand_label->buffer, ef.x, ef.y - sl - s1, bounds, muted);
    paint_field_button(painter, ef, expand_combo.is_open(), expand_value_label ? &*expand_value_label : nullptr,
                       expand.kind == 0 ? muted : text, caret_label ? &*caret_label : nullptr, metrics.line_height(),
                       sl, p, opacity);
  }
}

// Separate from paint so that the caller can draw the lists after other content they may overlap.
void TablePanel::paint_overlay(Paint& painter, const Palette& p) const {
  paint_combo_list(painter, freeze_combo, freeze_item_labels, freeze_item_labels.size(), metrics.line_height(), p);
  paint_combo_list(painter, expand_combo, expand_item_labels, expand_item_labels.size(), metrics.line_height(), p);
}

// An open list takes the press whether or not an item was chosen, so that press cannot also reach
// a field or check box underneath. The flag in the result tells that the press was used; the edit
// may still be empty.
std::pair<bool, TableEdit> TablePanel::pointer_down(float x, float y, FontSystem& fonts) {
  if (freeze_combo.is_open()) {
    const auto [chosen, item] = freeze_combo.pointer_down(x, y, fonts);
    if (chosen && item) {
      // An item's position is its column count: item 2 freezes two columns. The extra item past
      // the names stands for the current count and returns it unchanged.
      const std::uint64_t count = *item <= column_names.size() ? std::uint64_t(*item) : pinned_columns;
      TableEdit e;
      e.kind = 3;
      e.count = count;
      return {true, e};
    }
    return {true, {}};
  }
  if (expand_combo.is_open()) {
    const auto [chosen, item] = expand_combo.pointer_down(x, y, fonts);
    if (chosen && item) {
      TableEdit e;
      e.kind = 5;
      // Reverses the mapping in prepare: item 3 gives level 2, and item 6, the extra deep level,
      // returns the current setting.
      if (*item == 0) {
        e.expand = {0, 0};
      } else if (*item <= 5) {
        e.expand = {1, std::uint32_t(*item - 1)};
      } else {
        e.expand = expand;
      }
      return {true, e};
    }
    return {true, {}};
  }
  if (contains_point(freeze_combo.field, x, y)) {
    freeze_combo.open(fonts, viewport);
    return {true, {}};
  }
  if (expand.kind != 2 && contains_point(expand_combo.field, x, y)) {
    expand_combo.open(fonts, viewport);
    return {true, {}};
  }
  for (ui_core::ToggleButton& c : checks) {
    if (c.on_press(x, y)) return {true, {}};
  }
  return {false, {}};
}

TableEdit TablePanel::pointer_up(float x, float y) {
  TableEdit out;
  for (std::size_t k = 0; k < 4; ++k) {
    // All four boxes get the release even after one has answered, so none is left pressed; only
    // the first answer is reported.
    const std::optional<bool> now = release_check(checks[k], x, y);
    if (!now) continue;
    if (out.kind == TableEdit::kNothing) {
      // The first three edit kinds equal the box index, but 3 is taken by the frozen count, so the
      // fourth box reports 4.
      out.kind = k == 3 ? 4 : std::uint8_t(k);
      out.checked = *now;
    }
  }
  return out;
}

bool TablePanel::pointer_move(float x, float y, FontSystem& fonts) {
  if (freeze_combo.is_open()) {
    freeze_combo.pointer_move(x, y, false, fonts);
    track_combo_pointer(freeze_combo, x, y);
    return true;
  }
  if (expand_combo.is_open()) {
    expand_combo.pointer_move(x, y, false, fonts);
    track_combo_pointer(expand_combo, x, y);
    return true;
  }
  bool changed = false;
  // on_move stands before the || so that it runs for each box; the other way round, boxes after
  // the first change would keep a stale hover.
  for (ui_core::ToggleButton& c : checks) changed = c.on_move(x, y).first || changed;
  return changed;
}

void TablePanel::wheel(float delta) {
  if (freeze_combo.popup) freeze_combo.popup->dropdown.list.scroll_by(delta);
  if (expand_combo.popup) expand_combo.popup->dropdown.list.scroll_by(delta);
}

bool TablePanel::animate(float dt) {
  // Stepped into a local first, so that a running freeze animation does not short-circuit the
  // expand list's step.
  const bool freeze = step_combo(freeze_combo, dt);
  return step_combo(expand_combo, dt) || freeze;
}

// Closes at most one list per call and tells whether it did, so a caller can tell a used request
// from one to pass on.
bool TablePanel::close_popups() {
  if (freeze_combo.is_open()) {
    freeze_combo.close();
    return true;
  }
  if (expand_combo.is_open()) {
    expand_combo.close();
    return true;
  }
  return false;
}

}  // namespace dataview_config
