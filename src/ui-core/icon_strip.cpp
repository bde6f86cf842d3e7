// The icon strip: row layout, pointer handling and painting.
#include "ui-core/icon_strip.hpp"

#include <algorithm>
#include <cmath>

#include "ui-core/layout.hpp"
#include "ui-icons/icon_set.hpp"

namespace ui_core {
namespace {

render_core::Rect mesh_rect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// The toolkit's linear row layout: fixed items inside the side insets,
// `gap` apart, the row at the end of the main axis, each item centred
// across it with its height capped at `item_height`.
std::vector<Rect> IconStrip::layout(Rect bounds) const {
  LinearLayout style;
  style.pad_left = side_inset;
  style.pad_right = side_inset;
  style.gap = gap;
  style.scale = scale;
  style.align = 1;    // centre
  style.justify = 2;  // end
  // One entry per item in item order, so an index into the rects is also an index into `items`;
  // item_at and paint rely on this.
  std::vector<LinearItem> fixed(items.size(), LinearItem{.kind = 0, .size = item_width, .has_max_cross = true,
                                                         .max_cross = item_height});
  return LinearLayout::layout(style, bounds, fixed);
}

std::optional<std::size_t> IconStrip::item_at(Rect bounds, float x, float y) const {
  // Lays the row out afresh and ignores the rects stored by paint, so hits follow the bounds
  // passed in, even before the first paint.
  const auto rects = layout(bounds);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(x, y)) return i;
  }
  return std::nullopt;
}

bool IconStrip::on_press(Rect bounds, float x, float y) {
  // A press that misses the items also clears the remembered index.
  pressed_item = item_at(bounds, x, y);
  if (pressed_item) items[*pressed_item].pressed = true;
  return pressed_item.has_value();
}

bool IconStrip::on_move(Rect bounds, float x, float y) {
  if (items.empty()) return false;
  const auto under = item_at(bounds, x, y);
  bool changed = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An empty `under` equals no index, so a pointer outside the row clears every hover flag.
    const bool hover = under == i;
    changed |= items[i].hover != hover;
    items[i].hover = hover;
  }
  return changed;
}

std::pair<bool, std::size_t> IconStrip::on_release(Rect bounds, float x, float y) {
  // The press is forgotten before the test, so a second release reports no click. The index must
  // still be valid here: `items` may not shrink between press and release.
  const auto pressed = std::exchange(pressed_item, std::nullopt);
  if (!pressed) return {false, 0};
  items[*pressed].pressed = false;
  return {item_at(bounds, x, y) == pressed, *pressed};
}

std::uint8_t IconStrip::style_of(const IconStripItem& item) {
  // A press alone does not set `hover`; that comes from on_move, which is also how dragging off
  // the item drops the active look.
  if (item.pressed) return item.hover || item.active ? 2 : 0;
  if (item.active) return 2;
  return item.hover ? 1 : 0;
}

const std::string& IconStrip::shown_icon(std::size_t i) const {
  const IconStripItem& item = items[i];
  return item.alt_icon && use_alt ? *item.alt_icon : item.icon;
}

void IconStrip::paint(render_core::Mesh& mesh, const ui_icons::IconSet& icons, Rect bounds, const IconStripColours& colours) {
  const auto rects = layout(bounds);
  for (std::size_t i = 0; i < items.size(); ++i) {
    IconStripItem& item = items[i];
    item.rect = rects[i];
    const std::uint8_t style = style_of(item);
    const Rgba fill = style == 2 ? colours.fill_active : style == 1 ? colours.fill_hover : colours.fill_normal;
    const Rgba ink = style == 2 ? colours.icon_active : style == 1 ? colours.icon_hover : colours.icon_normal;
    // A fully transparent fill adds no quad to the mesh.
    if (fill.a > 0) mesh.push_quad(mesh_rect(item.rect), {item.radius, item.radius, item.radius, item.radius}, fill.linear());
    const Rect r = item.rect;
    // Centres the icon: at the default sizes, 16 in a 34 x 26 item leaves 9 at the sides and 5
    // above and below.
    const render_core::Rect square{r.x + (r.width - icon_size) / 2, r.y + (r.height - icon_size) / 2, icon_size, icon_size};
    icons.draw(mesh, shown_icon(i), square, square, ink.linear());
  }
}

}  // namespace ui_core
