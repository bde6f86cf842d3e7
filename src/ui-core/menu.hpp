#pragma once
// The pop-up menu of the whole system: context menus of rows, cards and
// panes, toolbar layout menus and "new" menus.
//
// A `Menu` is a plain value its pane keeps: opened at a point, fed pointer
// moves, presses, releases and wheel steps while open, painted in the
// pane's overlay layer. Choosing an item yields its key text; the owner
// decides what it means. No callbacks, no keyboard. The geometry is never
// stored: every call gets the same `MenuMetrics` and the window rectangle,
// so a menu follows a window resize untold. Frame thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace ui_core {

using ui_paint::Rect;

struct MenuItem {
  std::string id;
  std::string label;
  std::string_view icon;  // static icon name; empty for none
  bool enabled = true;
};

struct MenuMetrics {
  float row_height = 28;
  float pad_x = 6;
  float pad_y = 6;
  float content_width = 200;
};

// Wraps a name quoted into a label or message in a first-strong isolate
// (U+2068 … U+2069), so a name from outside cannot reorder the text around it.
std::string isolate(std::string_view name);

struct Menu {
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> pressed;
  std::vector<MenuItem> items;
  std::vector<std::size_t> separators;  // index of the first item after each line
  std::pair<float, float> anchor{0, 0};
  float scroll = 0;
  bool open = false;
  bool swallow_release = false;

  static Menu make(float x, float y, std::vector<std::vector<MenuItem>> sections);
  static Menu single(float x, float y, std::vector<MenuItem> items);

  Rect rect(const MenuMetrics& m, Rect window) const;
  Rect item_rect(std::size_t index, const MenuMetrics& m, Rect window) const;
  std::vector<Rect> separator_rects(const MenuMetrics& m, Rect window) const;
  // (hit, index): a disabled row never counts as a hit; the inset and the
  // separators give (false, n); outside the box (false, 0).
  std::pair<bool, std::size_t> item_at(float x, float y, const MenuMetrics& m, Rect window) const;
  bool on_hover(float x, float y, const MenuMetrics& m, Rect window);
  std::pair<bool, std::size_t> on_press(float x, float y, const MenuMetrics& m, Rect window);
  std::optional<std::string> on_release(float x, float y, const MenuMetrics& m, Rect window);
  bool scroll_by(float delta, const MenuMetrics& m, Rect window);

  // How far the rows overflow the tallest box the window allows.
  float overflow(const MenuMetrics& m, Rect window) const;

  // `labels` holds the owner's label per item in item order; it may be
  // shorter than `items`.
  static void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, const Menu& menu,
                    const MenuMetrics& m, Rect window, std::span<const Label> labels, float icon_size, float gap,
                    float pixel_scale);

 private:
  float natural_height(const MenuMetrics& m) const;
};

}  // namespace ui_core
