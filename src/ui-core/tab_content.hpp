#pragma once
// The interface of every tab's content in a dashboard panel, and the look
// record tab boxes and their contents are styled with.
//
// A tab box (tabpane) owns one `TabContent` per tab and forwards input,
// life-cycle calls and painting to the selected one; the data view tab, the
// hub tab, placeholders and dialog bodies implement it. Hosts reach a
// concrete content through `as_any`. Contents live on the frame thread and
// must never block it.
#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text-engine/font_system.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "window-loop/window_loop.hpp"

namespace ui_icons {
class IconSet;
}

namespace ui_core {

using ui_paint::Rect;

// A colour as an alpha followed by three sRGB bytes.
struct ColourEntry {
  float a = 0;
  std::uint8_t r = 0, g = 0, b = 0;
  ui_paint::Rgba rgba(float alpha_factor = 1) const { return {r, g, b, a * alpha_factor}; }
  friend bool operator==(const ColourEntry&, const ColourEntry&) = default;
};

// The tab box's metrics record, made by the host's metrics provider from
// its style; the tab header, its painters and every tab content read it.
// Lengths are logical pixels.
struct TabMetrics {
  ui_paint::Linear strip_colour{0, 0, 0, 0};   // the rounded bar under the tabs
  ui_paint::Linear active_colour{0, 0, 0, 1};  // the active tab's shape
  ui_paint::Linear background{0, 0, 0, 1};     // the content's background
  std::array<ColourEntry, 3> button_background{};  // normal, hover, on
  std::array<ColourEntry, 3> icon_colour{};        // normal, hover, on
  float header_height = 30;
  float header_right_padding = 6;
  float tab_flare = 6;           // also the header's left padding
  float tab_corner_radius = 6;
  float tab_left_padding = 10;
  float tab_right_padding = 6;
  float close_size = 14;
  float close_gap = 4;
  float max_tab_width = 220;
  float min_tab_width = 48;
  float button_size = 22;
  float button_gap = 4;
  float button_padding = 4;      // at each end of the extra-button box
  float button_corner_radius = 5;
  float extra_icon_inset = 4;
  float menu_icon_inset = 5;
  float close_icon_inset = 3;
  float caption_text_size = 13;
  float caption_line_height = 18;
  std::uint16_t caption_weight = 400;
  float content_inset = 0;
  float content_corner_radius = 6;
  float slide_time = 0.18f;      // seconds; 0 turns the switch and grow animations off
  std::array<std::uint8_t, 3> caption_colour{216, 220, 226};
  std::array<std::uint8_t, 3> muted_colour{140, 144, 150};
  std::pair<float, float> button_style{0.08f, 0.75f};  // hover alpha, icon alpha factor (header painter)
  // The query tab strip's extras.
  float query_switch_time = 0.18f;
  float underline_height = 2;
  float row_height = 30;
  float underline_slide_time = 0.2f;
  float hover_switch = 1;        // above 0: header hover follows the pointer

  // A preset's lengths with the colours of a theme: background, text and
  // muted text, and the dark or light button styles.
  static TabMetrics derive(const TabMetrics& preset, const ui_paint::Theme& theme);

  std::uint32_t caption_argb() const {
    return 0xFF000000u | std::uint32_t(caption_colour[0]) << 16 | std::uint32_t(caption_colour[1]) << 8 |
           caption_colour[2];
  }
};
// The tab box's name for the same record.
using TabLook = TabMetrics;

// What a content paints with.
struct PaintContext {
  ui_paint::Paint& painter;
  text_engine::FontSystem& fonts;
  const ui_paint::Palette& palette;
  const ui_icons::IconSet* icons = nullptr;
  float opacity = 1;
};

// The application's environment handed to factories; hosts derive from it.
class TabEnv {
 public:
  virtual ~TabEnv() = default;
};

// Default cursor code of contents and panels.
inline constexpr std::uint8_t kDefaultCursor = 2;

using SharedText = std::shared_ptr<const std::string>;

class TabContent {
 public:
  virtual ~TabContent() = default;
  virtual void set_bounds(Rect rect) = 0;
  virtual void paint(PaintContext& ctx, Rect rect) = 0;
  virtual void paint_overlay(PaintContext& ctx, Rect rect) = 0;
  virtual void set_scale(float scale) = 0;
  virtual void set_hidden(bool hidden) = 0;
  // The panel's clip rectangle; the content keeps it relative to its own
  // origin with a present flag.
  virtual void set_clip(std::optional<Rect> clip) = 0;
  virtual bool has_popup() = 0;
  virtual bool dismiss_popups() = 0;
  // `zoom`: the wheel turned with the zoom modifier (Ctrl without Alt); a
  // content that zooms zooms, any other ignores the flag.
  virtual bool wheel(float x, float y, float delta, bool zoom) = 0;
  virtual bool pointer_down(float x, float y) = 0;
  virtual bool pointer_down_mods(float x, float y, std::uint32_t mods) = 0;
  virtual void pointer_up(float x, float y) = 0;
  virtual bool pointer_move(float x, float y) = 0;
  virtual bool key(const window_loop::KeyEvent& event) = 0;
  virtual void set_fronted(bool fronted) = 0;
  virtual bool wants_frames() = 0;
  virtual bool double_click(float x, float y) = 0;
  virtual std::uint8_t cursor_at(float x, float y) = 0;
  virtual bool tick(float dt) = 0;
  virtual bool needs_paint() = 0;
  virtual bool has_pending() = 0;
  // The process-clock time (ms) at which the content wants to be ticked
  // and drawn again with no input (a delay running out, the next step of
  // a motion); none when it waits for nothing.
  virtual std::optional<double> next_frame_at() = 0;
  virtual void apply_look(const TabMetrics& look) = 0;
  // (type id, instance id), or none for a content without ids.
  virtual std::optional<std::pair<std::string, std::string>> ids() = 0;
  virtual SharedText config_json() = 0;
  virtual SharedText personal_json() = 0;
  virtual std::optional<std::uint64_t> revision() = 0;
  virtual bool restore_personal(std::string_view data) = 0;
  virtual bool import_foreign_state(std::string_view data) = 0;
  // A pointer to the concrete content (empty for none), for hosts that
  // downcast by type identity.
  virtual std::any as_any() = 0;
};

// A content that does nothing: every operation answers false, 0, none or
// the default cursor. Concrete contents override what they serve.
class QuietContent : public TabContent {
 public:
  void set_bounds(Rect) override {}
  void paint(PaintContext&, Rect) override {}
  void paint_overlay(PaintContext&, Rect) override {}
  void set_scale(float) override {}
  void set_hidden(bool) override {}
  void set_clip(std::optional<Rect>) override {}
  bool has_popup() override { return false; }
  bool dismiss_popups() override { return false; }
  bool wheel(float, float, float, bool) override { return false; }
  bool pointer_down(float, float) override { return false; }
  bool pointer_down_mods(float, float, std::uint32_t) override { return false; }
  void pointer_up(float, float) override {}
  bool pointer_move(float, float) override { return false; }
  bool key(const window_loop::KeyEvent&) override { return false; }
  void set_fronted(bool) override {}
  bool wants_frames() override { return false; }
  bool double_click(float, float) override { return false; }
  std::uint8_t cursor_at(float, float) override { return kDefaultCursor; }
  bool tick(float) override { return false; }
  bool needs_paint() override { return false; }
  bool has_pending() override { return false; }
  std::optional<double> next_frame_at() override { return std::nullopt; }
  void apply_look(const TabMetrics&) override {}
  std::optional<std::pair<std::string, std::string>> ids() override { return std::nullopt; }
  SharedText config_json() override { return nullptr; }
  SharedText personal_json() override { return nullptr; }
  std::optional<std::uint64_t> revision() override { return std::nullopt; }
  bool restore_personal(std::string_view) override { return false; }
  bool import_foreign_state(std::string_view) override { return false; }
  std::any as_any() override { return {}; }
};

}  // namespace ui_core
