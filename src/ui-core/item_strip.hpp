#pragma once
// The item strip: a collapsible section docked below (or above) a pane's
// main content, such as the "Messages", "Issues" and "Versions" sections.
//
// A stacked `Splitter` divides the pane into the content and the section;
// the section has a header band with an optional title, small icon buttons
// on the left and right and an optional caret that collapses and expands
// it. The divider and the header band can be dragged to resize the
// section; dragging below its minimum collapses it to its header. The strip
// holds geometry and interaction state only; its owner paints. Plain value
// on the frame thread; times come in from the caller.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui-core/label.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"

namespace ui_core {

struct ItemStripConfig {
  float (*target_fn)(float extent, float thickness) = split::first_takes_all;
  float thickness = 1;
  float hit_thickness = 11;
  float min_first = 80;
  float min_second = 60;
  float collapse_duration = 0.28f;
  std::uint32_t locked = 0;
  float size = 132;
  bool at_end = true;
  bool click_toggles = false;
  bool double_click_toggles = false;
  bool has_caret = false;
  bool owner_header = true;

  // The three uses.
  static ItemStripConfig messages();
  static ItemStripConfig issues();
  static ItemStripConfig versions();
};

struct ItemStripMetrics {
  float header_height = 28;
  float title_font_size = 12;
  float title_line_height = 16;
  float inset = 10;
  float icon_size = 12;
  float button_size = 20;
  float button_gap = 5;
  std::uint32_t title_weight = 600;
};

using StripKey = std::array<std::uint64_t, 2>;

struct StripEntry {
  StripKey key{};
  ui_paint::IconButton button;
};

struct StripSettle {
  float progress = 0;
  float duration = 0;
  float from = 0;
};

struct StripRelease {
  bool clicked = false;
  std::optional<StripKey> key;
  friend bool operator==(const StripRelease&, const StripRelease&) = default;
};

struct ItemStrip {
  static constexpr std::uint32_t kPressed = 0, kDragging = 1, kIdle = 2;

  std::optional<std::int64_t> last_press;
  std::optional<Label> title_label;
  std::string title;
  std::vector<StripEntry> left;
  std::vector<StripEntry> right;
  Splitter splitter;
  std::optional<StripSettle> settle;
  std::uint32_t drag = kIdle;
  float drag_size = 0;
  std::pair<double, double> press_point{0, 0};
  float grab_offset = 0;
  float size_at_press = 0;
  bool moved = false;
  bool collapsed_at_press = false;
  ui_paint::IconButton caret;  // enabled 1 when present, 2 when absent
  ItemStripMetrics metrics;
  float size = 0;
  bool at_end = true;
  bool click_toggles = false;
  bool double_click_toggles = false;
  bool owner_header = true;
  bool title_dirty = true;

  static ItemStrip make(const ItemStripConfig& config, std::string title);

  bool collapsed() const { return splitter.collapsed; }
  void set_collapsed(bool collapsed);
  float set_size(float height);
  void layout(Rect bounds, float pixel_scale, const ItemStripMetrics& metrics);
  bool tick(float dt);
  bool on_press(float x, float y, std::int64_t now_ms);
  void on_drag(float x, float y);
  StripRelease on_release(float x, float y);
  void end_drag();
  bool on_hover(float x, float y);
  bool clear_hover();
  void prepare_title(FontSystem& fonts);

  Rect section_rect() const;
  Rect content_rect() const;
  Rect header_rect() const;
  Rect body_rect() const;
  // (x, y, width limit)
  std::array<float, 3> title_rect() const;
  Rect divider_rect() const { return splitter.divider_rect(); }
  bool divider_hit(float x, float y) const { return splitter.hit(x, y); }

 private:
  float available() const { return splitter.available(); }
  void recompute_sizes();
  void apply_caret_rule();
  void flip_animated();
  bool caret_present() const { return caret.enabled == 1; }
  float header_band() const;
  float content_height() const { return splitter.position(); }
  void end_pending(bool allow_click_toggle, float x, float y, StripRelease& result);
};

}  // namespace ui_core
