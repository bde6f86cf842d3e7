// The floating frame: rectangles, hit zones, moves, resizes and the fade.
#include "ui-core/frame.hpp"

#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "ui-core/popup.hpp"

namespace ui_core {

// The mode fixes which chrome a frame has: only Floating gets the title drag and all resize edges,
// Drawer gets the left edge and a close button, and Whole gets none of them.
FloatingFrame FloatingFrame::make(FrameMode mode, float default_w, float default_h, std::string title) {
  FloatingFrame f;
  f.title = std::move(title);
  f.mode = mode;
  f.default_size = {default_w, default_h};
  f.has_close = mode != FrameMode::Whole;
  f.title_drag = mode == FrameMode::Floating;
  f.resize = mode == FrameMode::Drawer ? ResizeMode::LeftEdge
             : mode == FrameMode::Floating ? ResizeMode::All
                                           : ResizeMode::None;
  return f;
}

FloatingFrame FloatingFrame::new_sized(std::string title, float w, float h) {
  return make(FrameMode::Floating, w, h, std::move(title));
}

// The zero size has no effect, since rect and placed_rect both give back the window itself in
// Whole mode.
FloatingFrame FloatingFrame::new_whole(std::string title) { return make(FrameMode::Whole, 0, 0, std::move(title)); }

FloatingFrame FloatingFrame::new_whole_with_chrome(std::string title) {
  FloatingFrame f = new_whole(std::move(title));
  f.has_close = true;
  f.title_drag = true;
  f.resize = ResizeMode::All;
  return f;
}

void FloatingFrame::open() {
  fade_target = 1;
  // An animated fade starts from where it stands, so reopening halfway through a close does not
  // flash. Without animation it jumps straight to its target.
  fade = animate ? base::clamp01(fade) : 1.0f;
  fade_duration = 0.15f;
}

void FloatingFrame::close() {
  // Ending the drag here means pointer moves that arrive during the fade-out change nothing.
  drag = FrameDrag::None;
  close_hot = close_armed = false;
  fade_target = 0;
  fade = animate ? base::clamp01(fade) : 0.0f;
  fade_duration = 0.1f;
}

// Takes over the other frame's progress and target but always the opening duration, even when that
// frame is closing.
void FloatingFrame::copy_fade(const FloatingFrame& other) {
  fade = base::clamp01(other.fade);
  fade_duration = 0.15f;
  fade_target = other.fade_target;
}

bool FloatingFrame::tick(float dt) {
  // A full fade takes fade_duration: with 0.15 and a dt of 0.03 each step is 0.2. A zero duration
  // finishes in one step, and the min and max below stop the fade from overshooting its target.
  const float step = fade_duration > 0 ? dt / fade_duration : 1.0f;
  const float before = fade;
  if (fade < fade_target) {
    fade = std::min(fade + step, fade_target);
  } else if (fade > fade_target) {
    fade = std::max(fade - step, fade_target);
  }
  // The step that brings the fade to rest moved it too: its owner paints
  // that frame, or the window would stay at the last step's opacity.
  return fade != before || fade != fade_target;
}

float FloatingFrame::opacity() const { return base::smoothstep(base::clamp01(fade)); }

Rect FloatingFrame::floating_rect(Rect window, std::pair<float, float> preferred) const {
  // The window's limit is applied last and so beats the minimum size: in a window 300 wide, a
  // minimum of 320 still gives 268. The floor of 1 keeps the size positive in a tiny window.
  const float w = std::min(std::max(preferred.first, min_size.first), std::max(window.width - 32, 1.0f));
  const float h = std::min(std::max(preferred.second, min_size.second), std::max(window.height - 32, 1.0f));
  if (position) return popup::clamp_into({position->first, position->second, w, h}, window, kFrameMargin);
  return popup::place(window, w, h, Placement::of_kind(placement), kFrameMargin);
}

FrameRects FloatingFrame::rect(Rect window) const {
  const auto preferred = custom_size.value_or(default_size);
  Rect f;
  switch (mode) {
    case FrameMode::Drawer: {
      // As in floating_rect the cap beats the minimum: a window 300 wide gives a drawer of at most
      // 255. Only the width of the preferred size matters, as a drawer fills the window's height.
      const float w = std::min(std::max(preferred.first, min_size.first), 0.85f * window.width);
      f = {window.x + window.width - w, window.y, w, window.height};
      break;
    }
    case FrameMode::Floating:
      f = floating_rect(window, preferred);
      break;
    case FrameMode::Whole:
      f = window;
      break;
  }
  const float t = title_height;
  const float i = content_inset;
  FrameRects r;
  r.frame = f;
  r.close = has_close ? Rect{f.x + f.width - t, f.y, t, t} : Rect{f.x, f.y, 0, 0};
  // The title bar takes the place of a top inset. With a title of 34 and an inset of 10, a 400 x
  // 300 frame leaves 380 x 256 for content; a frame too small for both gives 0 and not a negative
  // size.
  r.content = {f.x + i, f.y + t, std::max(f.width - 2 * i, 0.0f), std::max(f.height - t - i, 0.0f)};
  return r;
}

Rect FloatingFrame::placed_rect(Rect window, float default_w, float default_h) const {
  if (mode == FrameMode::Whole) return window;
  return floating_rect(window, custom_size.value_or(std::pair{default_w, default_h}));
}

FrameHit FloatingFrame::hit_test(Rect r, float px, float py) const {
  const float t = title_height;
  // Tested before the resize zones, because the close square covers the top right corner and would
  // otherwise lose its outer strip to them.
  if (has_close && px >= r.x + r.width - t && px <= r.x + r.width && py >= r.y && py <= r.y + t) {
    return {FrameHit::kClose, 0, 0};
  }
  const bool inside = r.contains(px, py);
  if (resize != ResizeMode::None && inside) {
    const float dl = px - r.x, dr = r.x + r.width - px, dt = py - r.y, db = r.y + r.height - py;
    // A point 5 from the left and 3 from the top gives (-1, -1), the top left corner. Left and top
    // win when a frame is so small that opposite zones overlap.
    const std::int8_t hx = dl < kResizeZone ? -1 : (dr < kResizeZone ? 1 : 0);
    const std::int8_t vy = dt < kResizeZone ? -1 : (db < kResizeZone ? 1 : 0);
    if (resize == ResizeMode::All && (hx != 0 || vy != 0)) return {FrameHit::kResize, hx, vy};
    if (resize == ResizeMode::LeftEdge && dl < kResizeZone) return {FrameHit::kResize, -1, 0};
  }
  if (!inside) return {FrameHit::kOutside, 0, 0};
  // Reached after the resize zones, so with all edges resizable the topmost strip of the title bar
  // resizes and only the rest moves the frame.
  if (title_drag && py < r.y + t) return {FrameHit::kTitle, 0, 0};
  return {FrameHit::kInside, 0, 0};
}

// What drag_data holds depends on the drag: the close square, the pointer's offset inside the
// frame, or the frame's rectangle at the press. drag_to reads it by the same rule, so the two must
// change together.
std::uint8_t FloatingFrame::on_press(Rect r, float px, float py) {
  drag = FrameDrag::None;
  const FrameHit hit = hit_test(r, px, py);
  switch (hit.kind) {
    case FrameHit::kClose: {
      close_hot = close_armed = true;
      drag = FrameDrag::Close;
      const float t = title_height;
      drag_data = has_close ? std::array{r.x + r.width - t, r.y, t, t} : std::array{r.x, r.y, 0.0f, 0.0f};
      return kPressClose;
    }
    case FrameHit::kTitle:
      drag = FrameDrag::Move;
      drag_data = {px - r.x, py - r.y, 0, 0};
      return kPressDrag;
    case FrameHit::kResize:
      drag = FrameDrag::Resize;
      drag_edge = {hit.hx, hit.vy};
      drag_data = {r.x, r.y, r.width, r.height};
      return kPressDrag;
    case FrameHit::kInside:
      return kPressInside;
    default:
      return kPressOutside;
  }
}

std::uint8_t FloatingFrame::resize_cursor(Rect r, float px, float py) const {
  if (drag == FrameDrag::Move || drag == FrameDrag::Close) return kCursorNone;
  std::int8_t hx = 0, vy = 0;
  // A running resize keeps the cursor of its grabbed edge, even when the pointer leaves the zone
  // after the frame reaches a size limit.
  if (drag == FrameDrag::Resize) {
    hx = drag_edge[0];
    vy = drag_edge[1];
  } else {
    const FrameHit hit = hit_test(r, px, py);
    if (hit.kind != FrameHit::kResize) return kCursorNone;
    hx = hit.hx;
    vy = hit.vy;
  }
  if (vy == 0) return kCursorHorizontal;
  if (hx == 0) return kCursorVertical;
  // Equal signs mean the top left (-1, -1) or bottom right (1, 1) corner, which share one
  // diagonal.
  if (hx == vy) return kCursorDiagonalDown;
  return kCursorDiagonalUp;
}

bool FloatingFrame::drag_to(float window_x, float window_y, float px, float py) {
  switch (drag) {
    case FrameDrag::None:
      return false;
    case FrameDrag::Move:
      // Stored without clamping; floating_rect pulls the frame back into the window whenever its
      // rectangle is asked for.
      position = std::pair{px - drag_data[0], py - drag_data[1]};
      return true;
    case FrameDrag::Close: {
      const Rect c{drag_data[0], drag_data[1], drag_data[2], drag_data[3]};
      close_hot = c.contains(px, py);
      return true;
    }
    case FrameDrag::Resize: {
      // Each step starts from the rectangle at the press, not from the last step, so moving the
      // pointer back restores the size and no error builds up.
      float x = drag_data[0], y = drag_data[1], w = drag_data[2], h = drag_data[3];
      if (drag_edge[0] == 1) {
        w = std::max(px - x, min_size.first);
      } else if (drag_edge[0] == -1) {
        const float right = x + w;
        // The right edge stays fixed. With x 100, width 400 and minimum 320, a pointer at 250 asks
        // for 250, gets 320, and x becomes 180. The window's left edge limits the width last, even
        // below the minimum.
        w = std::min(std::max(right - px, min_size.first), right - window_x);
        x = right - w;
      }
      if (drag_edge[1] == 1) {
        h = std::max(py - y, min_size.second);
      } else if (drag_edge[1] == -1) {
        const float bottom = y + h;
        h = std::min(std::max(bottom - py, min_size.second), bottom - window_y);
        y = bottom - h;
      }
      custom_size = std::pair{w, h};
      // A drawer's corner follows from the window and its width, so only a floating frame stores
      // one.
      if (mode == FrameMode::Floating) position = std::pair{x, y};
      return true;
    }
  }
  return false;
}

void FloatingFrame::end_drag() {
  drag = FrameDrag::None;
}

}  // namespace ui_core
