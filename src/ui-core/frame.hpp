#pragma once
// The floating frame: window-like chrome that dialogs, drawers and secondary
// panels live in.
//
// A `FloatingFrame` computes its rectangles inside the window it is given,
// hit-tests presses (close button, title bar, resize zones), applies moves
// and resizes and keeps an open/close fade. It holds no content: its owner
// asks for the rectangles, forwards pointer events, advances the fade and
// paints chrome and content itself. A plain value owned by its owner on the
// frame thread; no tree, no callbacks, no clock.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui-paint/rect.hpp"

namespace ui_core {

using ui_paint::Rect;

enum class FrameMode : std::uint32_t { Drawer = 0, Floating = 1, Whole = 2 };

// 255 none, 0 moving, 1 close press, 2 resizing.
enum class FrameDrag : std::uint8_t { Move = 0, Close = 1, Resize = 2, None = 255 };

// 0 none, 1 left edge only, 2 all edges and corners.
enum class ResizeMode : std::uint8_t { None = 0, LeftEdge = 1, All = 2 };

struct FrameRects {
  Rect frame;
  Rect close;
  Rect content;
};

struct FrameHit {
  // 0 close button, 1 title bar, 2 resize zone, 3 inside, 4 outside.
  enum Kind : std::uint8_t { kClose = 0, kTitle = 1, kResize = 2, kInside = 3, kOutside = 4 };
  std::uint8_t kind = kOutside;
  std::int8_t hx = 0;  // kind 2: -1 left, 0 none, 1 right
  std::int8_t vy = 0;  // kind 2: -1 top, 0 none, 1 bottom
  friend bool operator==(const FrameHit&, const FrameHit&) = default;
};

// Answers of `on_press`.
inline constexpr std::uint8_t kPressClose = 0, kPressDrag = 1, kPressInside = 2, kPressOutside = 3;
// Answers of `resize_cursor`.
inline constexpr std::uint8_t kCursorHorizontal = 0, kCursorVertical = 1, kCursorDiagonalDown = 2,
                              kCursorDiagonalUp = 3, kCursorNone = 255;

// Depth of the resize zones along each edge: a point strictly closer counts.
inline constexpr float kResizeZone = 7;
// Margin a floating frame keeps from the window edges when there is room.
inline constexpr float kFrameMargin = 16;

struct FloatingFrame {
  std::string title;
  bool close_hot = false;
  bool close_armed = false;
  float fade = 0;
  float fade_duration = 0.15f;
  float fade_target = 0;
  std::optional<std::pair<float, float>> position;
  std::optional<std::pair<float, float>> custom_size;
  FrameMode mode = FrameMode::Floating;
  std::pair<float, float> default_size{0, 0};
  std::uint32_t placement = 0;  // popup placement kind; 0 centred
  FrameDrag drag = FrameDrag::None;
  std::array<std::int8_t, 2> drag_edge{0, 0};
  std::array<float, 4> drag_data{0, 0, 0, 0};
  std::pair<float, float> min_size{320, 160};
  float title_height = 34;
  float content_inset = 10;
  float title_font_size = 15;
  float title_line_height = 20;
  bool has_close = true;
  bool title_drag = true;
  bool animate = true;
  ResizeMode resize = ResizeMode::All;
  // Set by the owner while the pointer rests on the close button; painted as
  // the button's active look.
  bool close_hover = false;

  static FloatingFrame make(FrameMode mode, float default_w, float default_h, std::string title);
  static FloatingFrame new_sized(std::string title, float w, float h);
  static FloatingFrame new_whole(std::string title);
  static FloatingFrame new_whole_with_chrome(std::string title);

  void open();
  void close();
  void copy_fade(const FloatingFrame& other);
  // Moves `fade` towards `fade_target` by dt / `fade_duration`; true while
  // they still differ and on the step that makes them meet (that frame is
  // painted too), false once the fade is at rest.
  bool tick(float dt);
  // The eased opacity x²(3 − 2x) of the fade.
  float opacity() const;
  // Invisible and taking no input: closed and faded out.
  bool hidden() const { return fade_target == 0 && fade == 0; }

  FrameRects rect(Rect window) const;
  Rect placed_rect(Rect window, float default_w, float default_h) const;
  FrameHit hit_test(Rect frame, float px, float py) const;
  std::uint8_t on_press(Rect frame, float px, float py);
  std::uint8_t resize_cursor(Rect frame, float px, float py) const;
  // Applies a drag in progress; false (and nothing changes) without one.
  bool drag_to(float window_x, float window_y, float px, float py);
  // Ends a move, resize or close press (the owner calls it on release).
  void end_drag();

 private:
  Rect floating_rect(Rect window, std::pair<float, float> preferred) const;
};

}  // namespace ui_core
