#pragma once
// The viewer's footer: the strip of view toggles along the bottom of the
// dashboard area (the cylinder/grid pair, auto-rotate, curve, name labels),
// small icon buttons with a delayed tooltip. A click is handed back as the
// item's index; the application acts on it and sets the flags again.
//
// Owned by the viewer, frame thread only. Items never change after
// construction, only their flags and measured widths; painting changes
// nothing but each item's remembered rectangle.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace dashboard {

class IconVertexCache;

struct FooterItem {
  std::string_view label;  // the tooltip, or the text of an item without icon
  std::string_view icon;   // empty: a text item
  ui_paint::Rect rect;     // where it was last painted
  bool hovered = false;
  bool pressed = false;
  bool active = false;
  bool enabled = true;
  float text_width = 0;  // at the footer's text size; 0 until measured
  float tip_width = 0;   // at the tooltip's text size; 0 until measured
  bool grouped = false;
  std::uint8_t group = 0;
  // Shaped by `Footer::measure`: the label at the footer's and the tooltip's size.
  std::optional<ui_core::Label> text_label;
  std::optional<ui_core::Label> tip_label;
};

struct FooterStyle {
  float tip_delay = 0.5f;
  float tip_gap = 8;
  float scale = 1;
  float button_height = 28;
  float text_margin = 12;
  float gap = 8;
  float group_gap = 2;
  float text_size = 13;
  float line_height = 17;
  float pad_v = 10;
  float icon_size = 16;
  float pad_h = 12;
  std::uint8_t align = 1;  // 0 start, 1 centre, 2 end
};

class Footer {
 public:
  static constexpr std::uint8_t kTipWaiting = 0, kTipShown = 1, kTipNone = 2;
  static constexpr float kTipHeight = 27;
  static constexpr float kTipTextSize = 12;
  static constexpr float kTipLineHeight = 17;

  explicit Footer(std::vector<FooterItem> items);
  // The five view toggles in the application's order: "Cylinder" and
  // "Grid" (one group), "Auto-rotate", "Curve", "Name labels".
  static std::vector<FooterItem> view_toggles();

  std::vector<ui_paint::Rect> layout(ui_paint::Rect bounds) const;
  // The same into the caller's arrays (their capacity kept).
  void layout_into(ui_paint::Rect bounds, std::vector<ui_paint::Rect>& out, std::vector<float>& widths,
                   std::vector<float>& after) const;
  // The first item containing the point (edges included) and its enabled
  // flag; (item count, false) when none.
  std::pair<std::size_t, bool> hit_test(ui_paint::Rect bounds, float x, float y) const;
  void press(ui_paint::Rect bounds, float x, float y);
  std::optional<std::size_t> release(ui_paint::Rect bounds, float x, float y);
  // True when an item's hovered flag changed.
  bool hover(ui_paint::Rect bounds, float x, float y);
  // True while the tooltip is waiting (more frames are needed).
  bool tick(float dt);
  void reset();
  void set_enabled(std::size_t index, bool enabled);
  // Measures and shapes every label at the footer's and the tooltip's sizes.
  void measure(text_engine::FontSystem& fonts);
  void paint(ui_paint::Paint& painter, ui_paint::Rect bounds, const ui_paint::Palette& palette, float opacity);
  // The same, with the toggles' icons appended through the chrome's kept
  // icon vertices: the vertices are those `painter.icon` would append, so
  // the pixels are the same; only the placing is skipped on a hit.
  void paint(ui_paint::UiPainter& painter, ui_paint::Rect bounds, const ui_paint::Palette& palette, float opacity,
             IconVertexCache& kept);

  std::optional<std::size_t> press_index;
  std::vector<FooterItem> items;
  std::string_view tip_text;
  ui_paint::Rect tip_anchor;
  float tip_timer = 0;
  std::uint8_t tip_state = kTipNone;
  FooterStyle style;

 private:
  template <typename DrawIcon>
  void paint_with(ui_paint::Paint& painter, ui_paint::Rect bounds, const ui_paint::Palette& palette, float opacity,
                  DrawIcon&& draw_icon);

  std::vector<ui_paint::Rect> paint_rects_;
  std::vector<float> paint_widths_, paint_after_;
  std::vector<std::uint8_t> paint_group_;
};

}  // namespace dashboard
