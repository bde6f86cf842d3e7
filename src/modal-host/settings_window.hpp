#pragma once
// The settings dialog, the third of a modal host's layers.
//
// `SettingsWindow` is a floating frame titled "Settings" with four choice
// rows (Theme, Size, Font, Motion), a "People" row with its "Teams &
// people…" button and a "Done" button. Picking a choice only records it as
// the row's pending choice; the application's input handling takes the
// pending choices and applies them, after which the current choices follow.
//
// A plain value owned by its modal host on the frame thread; painting
// changes nothing but remembered rectangles and shaped labels.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text-engine/font_system.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace modal_host {

inline constexpr float kSettingsWidth = 380;
inline constexpr float kSettingsHeight = 290;

// The rows, in order.
inline constexpr std::size_t kThemeRow = 0, kSizeRow = 1, kFontRow = 2, kMotionRow = 3;

struct ChoiceRow {
  std::string_view title;
  std::vector<std::string_view> choices;
  ui_core::SegmentStrip strip;  // `selected` is the current choice
  std::optional<std::size_t> pending;
  // Shaped by the painter.
  std::optional<ui_core::Label> title_label;
  std::vector<ui_core::Label> choice_labels;

  std::optional<std::size_t> current() const { return strip.selected; }
  void set_current(std::size_t choice);
};

// The geometry of one frame of the settings window.
struct SettingsLayout {
  ui_core::FrameRects frame;
  std::array<ui_paint::Rect, 4> titles{};
  std::array<ui_paint::Rect, 4> strips{};
  ui_paint::Rect people_title;
  ui_paint::Rect teams;
  ui_paint::Rect done;
};

struct SettingsWindow {
  ui_core::FloatingFrame frame;
  std::array<ChoiceRow, 4> rows;
  ui_paint::IconButton teams_button;
  ui_paint::IconButton done_button;
  bool open = false;
  bool teams_requested = false;
  bool restyle = true;  // set at creation and after a font or size change: labels are shaped again
  std::optional<ui_core::Label> title_label, people_label, teams_label, done_label;
  float teams_width = 76;  // the people button: max(76, its label + 28)
  // The size setting's factor on every measure (1 at M).
  float scale = 1;

  // A closed window with no current or pending choices.
  static SettingsWindow make();

  SettingsLayout layout(ui_paint::Rect window) const;
  // The size setting's factor: the window's measures and text follow it,
  // shaped again at the next paint.
  void set_scale(float s);
  // When the labels must be shaped again: the labels, each item's width
  // (max(64, label + 28)) and the frame's size, max(380, 88 + the widest
  // row or the people button + 16) by 290, which is also its minimum; at
  // M, each measure scaled by `scale` at the other sizes.
  void prepare(text_engine::FontSystem& fonts);
  // Closes the window (the frame fades out).
  void close();

  // Pointer handling in window coordinates; true when something changed
  // that must be drawn again.
  bool pointer_move(ui_paint::Rect window, float x, float y);
  bool pointer_down(ui_paint::Rect window, float x, float y);
  bool pointer_up(ui_paint::Rect window, float x, float y);
  // Advances the frame's fade; true while it runs.
  bool tick(float dt) { return frame.tick(dt); }

  // The pending choice of a row, taken (the row keeps none).
  std::optional<std::size_t> take_pending(std::size_t row);

  void paint(ui_paint::Paint& painter, ui_paint::Rect window, const ui_paint::Palette& palette,
             text_engine::FontSystem& fonts);
};

}  // namespace modal_host
