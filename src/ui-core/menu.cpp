// The pop-up menu: placement, rows and separators, pointer rules, wheel and
// painting.
#include "ui-core/menu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui-core/popup.hpp"

namespace ui_core {

std::string isolate(std::string_view name) {
  std::string s = "\u2068";
  s += name;
  s += "\u2069";
  return s;
}

// Flattens the sections into one item list and stores in `separators` the index at which a later
// section starts. An empty section is skipped before either list is touched, so it cannot produce
// a doubled or trailing line: sections of 2, 0 and 3 items give 5 items and separators {2}.
Menu Menu::make(float x, float y, std::vector<std::vector<MenuItem>> sections) {
  Menu m;
  m.anchor = {x, y};
  m.open = true;
  for (auto& section : sections) {
    if (section.empty()) continue;
    if (!m.items.empty()) m.separators.push_back(m.items.size());
    for (auto& item : section) m.items.push_back(std::move(item));
  }
  return m;
}

Menu Menu::single(float x, float y, std::vector<MenuItem> items) {
  std::vector<std::vector<MenuItem>> sections;
  sections.push_back(std::move(items));
  return make(x, y, std::move(sections));
}

float Menu::natural_height(const MenuMetrics& m) const {
  // A separator takes a band of 2 * pad_y + 1. With the default metrics, 5 rows and 1 separator
  // come to 5 * 28 + 12 + 13 = 165. The same band is used in `item_rect`, `item_at` and `paint`,
  // so they must change together.
  return float(items.size()) * m.row_height + 2 * m.pad_y + float(separators.size()) * (2 * m.pad_y + 1);
}

float Menu::overflow(const MenuMetrics& m, Rect window) const {
  // The 32 is twice the 16 px margin that `rect` passes to `popup::place`. The lower limit of 1
  // keeps the box height positive in a tiny window.
  const float max_h = std::max(window.height - 32, 1.0f);
  return std::max(natural_height(m) - max_h, 0.0f);
}

Rect Menu::rect(const MenuMetrics& m, Rect window) const {
  const float max_h = std::max(window.height - 32, 1.0f);
  const float h = std::min(natural_height(m), max_h);
  const float w = 2 * m.pad_x + m.content_width;
  return popup::place(window, w, h, Placement::at_point(anchor.first, anchor.second), 16);
}

Rect Menu::item_rect(std::size_t i, const MenuMetrics& m, Rect window) const {
  const Rect box = rect(m, window);
  // Counts the separators at or before row i, so the first row after a line is already pushed down
  // by it: with separators {2}, row 1 gives 0 and row 2 gives 1. The binary search needs ascending
  // indices, which `make` produces.
  const auto k = std::size_t(std::upper_bound(separators.begin(), separators.end(), i) - separators.begin());
  // The stored scroll may exceed the limit after the window has grown, so it is limited again
  // wherever it is read.
  const float shift = std::min(scroll, overflow(m, window));
  return {box.x + m.pad_x, box.y + m.pad_y + float(i) * m.row_height + float(k) * (2 * m.pad_y + 1) - shift,
          m.content_width, m.row_height};
}

std::vector<Rect> Menu::separator_rects(const MenuMetrics& m, Rect window) const {
  std::vector<Rect> out;
  out.reserve(separators.size());
  for (std::size_t j : separators) {
    const Rect r = item_rect(j, m, window);
    // The band lies directly above the first row of the next section, and moves with that row when
    // the menu scrolls.
    out.push_back({r.x, r.y - (2 * m.pad_y + 1), m.content_width, 2 * m.pad_y + 1});
  }
  return out;
}

// Walks the rows with the same position formula as `item_rect`, but keeps the separator count
// running instead of searching for it per row. A disabled row still reports its index, with false
// as the first value.
std::pair<bool, std::size_t> Menu::item_at(float x, float y, const MenuMetrics& m, Rect window) const {
  const Rect box = rect(m, window);
  if (!box.contains(x, y)) return {false, 0};
  const float shift = std::min(scroll, overflow(m, window));
  const float band = 2 * m.pad_y + 1;
  std::size_t k = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    while (k < separators.size() && separators[k] <= i) ++k;
    const float top = box.y + m.pad_y + float(i) * m.row_height + float(k) * band - shift;
    if (top > y) break;  // rows only go down from here
    const Rect r{box.x + m.pad_x, top, m.content_width, m.row_height};
    if (r.contains(x, y)) return {items[i].enabled, i};
  }
  return {false, items.size()};
}

// Returns whether the highlight changed, so the caller can tell if a repaint is needed. A disabled
// row, a separator or a point outside the box clears the highlight.
bool Menu::on_hover(float x, float y, const MenuMetrics& m, Rect window) {
  if (!open) return false;
  const auto [hit, i] = item_at(x, y, m, window);
  if (hit) {
    const bool changed = hovered != i;
    hovered = i;
    return changed;
  }
  const bool was = hovered.has_value();
  hovered.reset();
  return was;
}

// A press inside the box arms the enabled row under it and leaves the menu open. A press outside
// closes the menu, returns true and sets `swallow_release`, so that the release belonging to this
// press is used up by `on_release` without choosing anything.
std::pair<bool, std::size_t> Menu::on_press(float x, float y, const MenuMetrics& m, Rect window) {
  if (rect(m, window).contains(x, y)) {
    const auto [hit, i] = item_at(x, y, m, window);
    pressed = hit ? std::optional(i) : std::nullopt;
    return {false, i};
  }
  open = false;
  swallow_release = true;
  hovered.reset();
  pressed.reset();
  return {true, 0};
}

std::optional<std::string> Menu::on_release(float x, float y, const MenuMetrics& m, Rect window) {
  if (swallow_release) {
    swallow_release = false;
    return std::nullopt;
  }
  // The armed row is cleared whatever follows, so a release elsewhere cannot leave it behind for a
  // later one. An item is chosen when press and release fall on the same enabled row.
  const auto p = std::exchange(pressed, std::nullopt);
  if (!p) return std::nullopt;
  const auto [hit, i] = item_at(x, y, m, window);
  if (!hit || i != *p) return std::nullopt;
  open = false;
  hovered.reset();
  return items[i].id;
}

bool Menu::scroll_by(float delta, const MenuMetrics& m, Rect window) {
  if (!open) return false;
  const float before = scroll;
  // Keeps the offset between 0 and the overflow; when everything fits, the overflow is 0 and the
  // offset returns to 0.
  scroll = std::min(overflow(m, window), std::max(0.0f, scroll + delta));
  return std::abs(scroll - before) > std::numeric_limits<float>::epsilon();
}

namespace {

// Takes red, green and blue from the low 24 bits and ignores the top byte, because the caller
// supplies the alpha.
ui_paint::Rgba rgb_at_alpha(std::uint32_t c, float alpha) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::max(alpha, 0.0f)};
}

}  // namespace

void Menu::paint(ui_paint::Paint& p, const ui_paint::Palette& palette, const Menu& menu, const MenuMetrics& m,
                 Rect window, std::span<const Label> labels, float icon_size, float gap, float pixel_scale) {
  if (!menu.open) return;
  using ui_paint::Rgba;
  const Rect box = menu.rect(m, window);
  const float r = palette.radius;
  p.bordered_rounded_rect(box, 1, {r, r, r, r}, Rgba::from_linear(palette.border), Rgba::from_linear(palette.raised));
  const Rgba divider = Rgba::from_linear(palette.divider);
  for (const Rect& c : geom::clip_rects(menu.separator_rects(m, window), box)) {
    // A one pixel line in the middle of the band: for a whole band of 13 it starts 6 below the
    // band's top, before rounding.
    p.fill_rect({c.x, std::round(c.y + (c.height - 1) * 0.5f), c.width, 1}, divider);
  }
  // One item with an icon is enough to indent the labels of all rows, which keeps them in one
  // column.
  const bool any_icon = std::any_of(menu.items.begin(), menu.items.end(), [](const MenuItem& i) { return !i.icon.empty(); });
  const float hr = std::max(r - 3, 0.0f);
  const Rgba hover = Rgba::from_linear(palette.accent_low);
  const float text_alpha = ui_paint::argb_alpha(palette.text);
  const float shift = std::min(menu.scroll, menu.overflow(m, window));
  const float band = 2 * m.pad_y + 1;
  std::size_t k = 0;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    while (k < menu.separators.size() && menu.separators[k] <= i) ++k;
    // Repeats the formula of `item_rect` and `item_at`. If they drift apart, the pointer picks a
    // different row from the one painted under it.
    const Rect row{box.x + m.pad_x, box.y + m.pad_y + float(i) * m.row_height + float(k) * band - shift,
                   m.content_width, m.row_height};
    if (row.y > box.y + box.height) break;
    // The visible part of the row also serves as the clip for its icon and text, so a
    // half-scrolled row does not paint over the box's edge.
    const Rect c = ui_paint::intersect(row, box);
    if (!ui_paint::non_empty(c)) continue;
    const MenuItem& item = menu.items[i];
    if (menu.hovered == i) p.fill_rounded_rect(c, {hr, hr, hr, hr}, hover);
    const Rgba colour = rgb_at_alpha(palette.text, item.enabled ? text_alpha : text_alpha * 0.4f);
    if (!item.icon.empty()) {
      p.icon(item.icon, {row.x + gap, row.y + (m.row_height - icon_size) * 0.5f, icon_size, icon_size}, c, colour);
    }
    if (i < labels.size()) {
      const Label& l = labels[i];
      const float x = row.x + gap + (any_icon ? icon_size + gap : 0.0f);
      float y = row.y + (m.row_height - l.line_height) * 0.5f;
      if (pixel_scale > 0) {
        // Rounds to a whole device pixel, then moves a quarter pixel away from zero. At scale 2, y
        // = 10.3 becomes 20.6, then 21, then 21.25, and ends as 10.625.
        const float yp = std::round(y * pixel_scale);
        y = (yp < 0 ? yp - 0.25f : yp + 0.25f) / pixel_scale;
      }
      p.text(l.buffer, x, y, c, colour);
    }
  }
  if (menu.overflow(m, window) > 0) {
    const float ov = menu.overflow(m, window);
    const Rgba muted = rgb_at_alpha(palette.text_muted, ui_paint::argb_alpha(palette.text_muted));
    const float cx = box.x + (box.width - m.pad_y) * 0.5f;
    // The arrows sit in the top and bottom padding and show in which directions rows are hidden.
    // The half pixel of slack below hides the down arrow once the end is practically reached.
    if (shift > 0) p.icon("caret-up", {cx, box.y + 1, m.pad_y, m.pad_y}, box, muted);
    if (shift < ov - 0.5f) p.icon("caret-down", {cx, box.y + box.height - m.pad_y - 1, m.pad_y, m.pad_y}, box, muted);
  }
}

}  // namespace ui_core
