// The icon strip: row layout, pointer handling and painting.
#include "ui-icons/icon_strip.hpp"

#include <algorithm>
#include <cmath>

#include "ui-icons/icon_set.hpp"

namespace ui_icons {
namespace {

using render_core::Rect;

// Snapped edges of a span at `scale` (halves away from zero), as the
// toolkit's linear layout places every item; a scale of 0 or less leaves
// them alone.
std::pair<float, float> snapped(float start, float length, float scale) {
  if (!(scale > 0)) return {start, length};
  const float a = std::round(start * scale) / scale, b = std::round((start + length) * scale) / scale;
  return {a, std::max(b - a, 0.0f)};
}

render_core::Mesh::Colour linear(Rgba c) {
  // The UI's colours are sRGB bytes taken to linear light with the plain
  // power 2.2; alpha passes unchanged.
  auto ch = [](std::uint8_t v) { return std::pow(v / 255.0f, 2.2f); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

}  // namespace

// The toolkit's linear row layout, reduced to what the strip uses: fixed
// items with no margins, insets on the two sides only, the row at the end of
// the main axis and each item centred across it with its height capped.
std::vector<Rect> IconStrip::layout(Rect bounds) const {
  std::vector<Rect> out;
  const std::size_t n = items.size();
  if (n == 0) return out;
  out.reserve(n);
  const float available = std::max(bounds.w - 2 * side_inset, 0.0f);
  const float cross = std::max(bounds.h, 0.0f);
  const float fixed = item_width * static_cast<float>(n);
  const float free = std::max(available - static_cast<float>(n - 1) * gap - fixed, 0.0f);
  const float height = std::min(item_height, cross);
  const float y = bounds.y + (cross - height) / 2;
  float cursor = bounds.x + side_inset + free;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [sx, sw] = snapped(cursor, item_width, scale);
    const auto [sy, sh] = snapped(y, height, scale);
    out.push_back({sx, sy, sw, sh});
    cursor += item_width + (i + 1 < n ? gap : 0.0f);
  }
  return out;
}

std::optional<std::size_t> IconStrip::item_at(Rect bounds, float x, float y) const {
  const auto rects = layout(bounds);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) return i;
  }
  return std::nullopt;
}

bool IconStrip::on_press(Rect bounds, float x, float y) {
  pressed_item = item_at(bounds, x, y);
  if (pressed_item) items[*pressed_item].pressed = true;
  return pressed_item.has_value();
}

bool IconStrip::on_move(Rect bounds, float x, float y) {
  if (items.empty()) return false;
  const auto under = item_at(bounds, x, y);
  bool changed = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool hover = under == i;
    changed |= items[i].hover != hover;
    items[i].hover = hover;
  }
  return changed;
}

std::pair<bool, std::size_t> IconStrip::on_release(Rect bounds, float x, float y) {
  const auto pressed = std::exchange(pressed_item, std::nullopt);
  if (!pressed) return {false, 0};
  items[*pressed].pressed = false;
  return {item_at(bounds, x, y) == pressed, *pressed};
}

void IconStrip::paint(render_core::Mesh& mesh, const IconSet& icons, Rect bounds, const IconStripColours& colours) {
  const auto rects = layout(bounds);
  for (std::size_t i = 0; i < items.size(); ++i) {
    IconStripItem& item = items[i];
    item.rect = rects[i];
    // A press dragged off the item looks normal, unless the item is latched on.
    enum Style { Normal, Hover, Active };
    Style style = Normal;
    if (item.pressed) {
      style = item.hover || item.active ? Active : Normal;
    } else if (item.active) {
      style = Active;
    } else if (item.hover) {
      style = Hover;
    }
    const Rgba fill = style == Active ? colours.fill_active : style == Hover ? colours.fill_hover : colours.fill_normal;
    const Rgba ink = style == Active ? colours.icon_active : style == Hover ? colours.icon_hover : colours.icon_normal;
    if (fill.a > 0) mesh.push_quad(item.rect, {item.radius, item.radius, item.radius, item.radius}, linear(fill));
    const std::string& name = item.alt_icon && use_alt ? *item.alt_icon : item.icon;
    const Rect r = item.rect;
    const Rect square{r.x + (r.w - icon_size) / 2, r.y + (r.h - icon_size) / 2, icon_size, icon_size};
    icons.draw(mesh, name, square, square, linear(ink));
  }
}

}  // namespace ui_icons
