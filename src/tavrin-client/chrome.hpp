#pragma once
// The root window's chrome as the application draws it: the title bar
// with the window's title, the market clock line and the title-bar buttons
// (the windows have no system decorations). The viewer draws its own chrome
// once it records frames; until then the frame hooks paint this one over
// the stage. Frame thread only; painting keeps only shaped labels.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tavrin-client/clocks.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "window-loop/window_helpers.hpp"

namespace tavrin_client {

inline constexpr float kTitleBarHeight = 40;

// The buttons' rectangles in `bar`, in the buttons' order: the present ones
// laid out as the toolkit's icon strip (34 x 26 buttons 4 apart, 8 from the
// bar's right end, vertically centred), the row the viewer's caption strip
// shows; an absent button takes no place (an empty rect).
std::vector<ui_paint::Rect> titlebar_button_rects(ui_paint::Rect bar,
                                                  std::span<const window_loop::TitlebarButton> buttons);

// Draws the row: the hovered (or pressed) button's backdrop, the close
// button's in the danger colour, and each icon (the alternate icon while
// maximised).
void paint_titlebar_buttons(ui_paint::Paint& painter, ui_paint::Rect bar,
                            std::span<const window_loop::TitlebarButton> buttons, std::optional<std::size_t> hovered,
                            bool pressed, bool maximised, const ui_paint::Palette& palette);

struct ChromeState {
  std::optional<std::size_t> hovered;
  bool pressed = false;
  bool maximised = false;
};

// The title bar: background, title, clock line, buttons.
class WindowChrome {
 public:
  void paint(ui_paint::Paint& painter, float window_width, std::string_view title,
             std::span<const ClockLabel> clocks, std::span<const window_loop::TitlebarButton> buttons,
             const ChromeState& state, const ui_paint::Palette& palette, text_engine::FontSystem& fonts);
  // Drops the shaped labels (after a font change).
  void restyle() { labels_.clear(); }

 private:
  ui_core::Label& label(std::size_t slot, std::string_view text, float size, text_engine::FontSystem& fonts);
  std::vector<ui_core::Label> labels_;
};

}  // namespace tavrin_client
