#pragma once
// `HostedPane`: a window body, the content that fills a root window while
// the window's deck shows it as a slide above the dashboards (the Hub body,
// the Studio). The deck is its only caller; every operation runs on the
// frame thread. Coordinates are relative to the body's top-left corner,
// header band included.
//
// The operations keep their slot order; a body that has nothing to do for
// one keeps the default.
#include <cstdint>
#include <optional>
#include <string>

#include "ui-paint/paint.hpp"
#include "ui-paint/rect.hpp"

namespace text_engine {
class FontSystem;
}

namespace document_host {

using Fonts = text_engine::FontSystem;

// The header band the viewer hands every slide: its height (bodies place
// their content below it), the title's left edge, size and line height, the
// width kept free for the window buttons (and the clocks), and the width at
// the right that the band's own content must leave clear however narrow the
// window: the window buttons, the connection indicator and the clocks (0:
// nothing to keep clear).
struct HeaderMetrics {
  float height = 0;
  float title_x = 0;
  float font_size = 16;
  float line_height = 22;
  float right_gap = 0;
  float keep_clear = 0;
  friend bool operator==(const HeaderMetrics&, const HeaderMetrics&) = default;
};

// 0 column-resize, 1 row-resize, 2 no preference.
using CursorHint = std::uint8_t;
inline constexpr CursorHint kNoCursorPreference = 2;

// The key event a body receives.
struct EditKey {
  enum class Kind : std::uint8_t { Text, Enter, Escape, Backspace, Delete, Move, SelectAll, Copy, Cut, CtrlEnter, Tab };
  Kind kind = Kind::Text;
  std::string text;          // Text
  bool shift = false;        // Enter; Move: extend the selection; Tab: back
  std::uint8_t direction = 0;  // Move: 0 left, 1 right, 2 up, 3 down, 4 home, 5 end
};

class HostedPane {
 public:
  virtual ~HostedPane() = default;
  virtual void set_bounds(float width, float height, const HeaderMetrics& header, Fonts& fonts) = 0;
  virtual bool hits_tab_strip(double /*x*/, double /*y*/) { return false; }
  // Paints into the painter (a fresh list), the body at `rect`.
  virtual void paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float scale, Fonts& fonts) = 0;
  virtual void paint_overlay(ui_paint::UiPainter& /*painter*/, ui_paint::Rect /*rect*/, Fonts& /*fonts*/) {}
  // `shift`: Shift was held with the press (a text field extends its
  // selection to the point).
  virtual void pointer_down(double /*x*/, double /*y*/, bool /*shift*/, Fonts& /*fonts*/) {}
  virtual void context_click(double /*x*/, double /*y*/, Fonts& /*fonts*/) {}
  virtual bool pointer_move(double /*x*/, double /*y*/, Fonts& /*fonts*/) { return false; }
  virtual void pointer_up(double /*x*/, double /*y*/, Fonts& /*fonts*/) {}
  // The press was abandoned (capture lost, or the deck moved away).
  virtual void pointer_cancel(Fonts& /*fonts*/) {}
  virtual bool pointer_leave() { return false; }
  virtual bool wheel(double /*x*/, double /*y*/, float /*delta*/, std::uint32_t /*modifiers*/, Fonts& /*fonts*/) {
    return false;
  }
  virtual bool key(const EditKey& /*key*/, Fonts& /*fonts*/) { return false; }
  virtual bool tick(float /*dt*/) { return false; }
  virtual bool needs_paint() { return false; }
  virtual bool wants_frames() { return false; }
  virtual CursorHint cursor_at(double /*x*/, double /*y*/) { return kNoCursorPreference; }
  virtual std::optional<std::uint64_t> focused_text() { return std::nullopt; }
  virtual void set_caret_visible(bool /*visible*/) {}
  virtual void apply_look(Fonts& /*fonts*/) {}
  virtual std::uint64_t pending_job() { return 0; }
};

}  // namespace document_host
