#pragma once
// A right-aligned row of square icon buttons (a toolbar such as the dashboard
// viewer's). The owner creates it once with its items, forwards presses,
// moves and releases with the strip's bounds each frame, and paints it into a
// `render_core::Mesh` with colours it supplies. The strip holds no callbacks:
// a release answers which item was clicked. Plain value, frame thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace ui_icons {
class IconSet;
}

namespace ui_core {

using ui_paint::Rect;
using ui_paint::Rgba;

struct IconStripItem {
  std::string icon;
  std::optional<std::string> alt_icon;  // shown instead of `icon` while the strip's `use_alt` is set
  Rect rect;                            // written by `paint`
  float radius = 0;                     // corner radius of the background, all four corners
  bool hover = false;
  bool pressed = false;  // a press started on the item and is not released yet
  bool active = false;   // a latched "on" look set by the owner
};

// Fill and icon colours for the normal, hover and active looks.
struct IconStripColours {
  Rgba fill_normal, fill_hover, fill_active;
  Rgba icon_normal, icon_hover, icon_active;
};

struct IconStrip {
  std::optional<std::size_t> pressed_item;
  std::vector<IconStripItem> items;
  float scale = 1.0f;  // device pixels per logical pixel, for snapping the layout
  float item_width = 34;
  float item_height = 26;
  float gap = 4;
  float icon_size = 16;
  float side_inset = 8;
  bool use_alt = false;

  explicit IconStrip(std::vector<IconStripItem> items_) : items(std::move(items_)) {}

  // The items' rects in `bounds`: a row hugging the right edge inside the
  // side insets, `gap` apart, each item_width x min(item_height, bounds
  // height), vertically centred.
  std::vector<Rect> layout(Rect bounds) const;
  // The first item whose rect contains the point, edges inclusive.
  std::optional<std::size_t> item_at(Rect bounds, float x, float y) const;

  // Answers whether an item was hit.
  bool on_press(Rect bounds, float x, float y);
  // Answers whether any hover flag changed.
  bool on_move(Rect bounds, float x, float y);
  // (clicked, index): clicked when the press started on an item and ends on
  // it; the index is that item's, and meaningless when no press was pending.
  std::pair<bool, std::size_t> on_release(Rect bounds, float x, float y);

  // The look an item is painted in: 0 normal, 1 hover, 2 active. A press
  // dragged off the item looks normal, unless the item is latched on.
  static std::uint8_t style_of(const IconStripItem& item);
  // The icon item i shows now: its alternate while `use_alt` is set.
  const std::string& shown_icon(std::size_t i) const;

  void paint(render_core::Mesh& mesh, const ui_icons::IconSet& icons, Rect bounds,
             const IconStripColours& colours);
};

}  // namespace ui_core
