// AssistantWindow: pointer, wheel and key input, and closing.
//
// Everything but a leave or a cancel is ignored while the window is closed.
// After every input that reached the pane, the pane's intents go to the hub
// (`HubSlot::drain_intents`) and the conversation sync runs, so a message
// sent or a session started shows at once.
#include <cmath>

#include "assistant-window/assistant_window.hpp"
#include "ui-core/frame_drag.hpp"

namespace assistant_window {

namespace {

// The pane's hover when the pointer is not over it.
constexpr double kGoneHover = -10000;

}  // namespace

PointerAnswer AssistantWindow::pointer_down(float x, float y, FontSystem& fonts) {
  if (!open_) return {};
  // Tested before the frame, so a press on this button can't also start a move or resize where the
  // two overlap. The press just arms it; the session starts on release.
  if (new_shown_ && new_rect_.contains(x, y)) {
    new_hover_ = new_pressed_ = true;
    needs_paint_ = true;
    return {true, ui_core::kCursorNone};
  }
  const Rect f = frame_rect();
  // A title or resize press on a movable window is recorded in window_drag_ and returns before
  // frame_.on_press, so the frame doesn't begin a drag of its own for it.
  if (movable_) {
    const ui_core::FrameHit hit = frame_.hit_test(f, x, y);
    if (hit.kind == ui_core::FrameHit::kTitle) {
      window_drag_ = {WindowDrag::Mode::Move, 0, 0};
      needs_paint_ = true;
      return {true, ui_core::kCursorNone};
    }
    if (hit.kind == ui_core::FrameHit::kResize) {
      window_drag_ = {WindowDrag::Mode::Resize, hit.hx, hit.vy};
      needs_paint_ = true;
      return {true, frame_.resize_cursor(f, x, y)};
    }
  }
  const std::uint8_t press = frame_.on_press(f, x, y);
  if (press == ui_core::kPressOutside) return {};
  needs_paint_ = true;
  // Closing waits for the release in pointer_up, so sliding off the button first calls it off.
  if (press == ui_core::kPressClose) return {true, ui_core::kCursorNone};
  if (press == ui_core::kPressDrag) return {true, frame_.resize_cursor(f, x, y)};
  if (retry_shown_ && retry_rect_.contains(x, y)) {
    retry_hover_ = retry_pressed_ = true;
    return {true, ui_core::kCursorNone};
  }
  // Inside the frame: the body below the header belongs to the pane; before
  // a conversation exists it has only its composer to take a press.
  if (y >= f.y + header_height_) {
    slot_->pane().pointer_down(x, y, fonts);
    // From here until release or cancel the moves go to the pane as a drag, wherever the pointer
    // is.
    pane_pressed_ = true;
    slot_->drain_intents();
    sync_conversation();
  }
  return {true, ui_core::kCursorNone};
}

PointerAnswer AssistantWindow::pointer_move(float x, float y, FontSystem& fonts) {
  if (!open_) return {};
  // A running frame drag takes the whole move. The layout has to follow drag_to, since the cursor
  // is worked out from the frame's new place.
  if (frame_.drag == ui_core::FrameDrag::Move || frame_.drag == ui_core::FrameDrag::Resize) {
    ui_core::dragbox::drag_to(frame_, bounds_.x, bounds_.y, x, y);
    layout(bounds_);
    needs_paint_ = true;
    return {true, frame_.resize_cursor(frame_rect(), x, y)};
  }
  // There is no bounds check, so a drag begun in the pane goes on when the pointer leaves it.
  if (pane_pressed_) {
    slot_->pane().pointer_drag(x, y, fonts);
    slot_->dirty = true;
    needs_paint_ = true;
    return {true, ui_core::kCursorNone};
  }
  const ui_core::FrameRects rects = frame_.rect(bounds_);
  const bool over_close = frame_.has_close && rects.close.contains(x, y);
  bool changed = false;
  if (frame_.drag == ui_core::FrameDrag::Close) {
    // Each flag is compared with its old value before being overwritten, so a move that changes
    // nothing causes no repaint.
    changed |= frame_.close_hot != over_close;
    frame_.close_hot = over_close;
  }
  changed |= frame_.close_hover != over_close;
  frame_.close_hover = over_close;
  const bool over_new = new_shown_ && new_rect_.contains(x, y);
  changed |= new_hover_ != over_new;
  new_hover_ = over_new;
  const bool over_retry = retry_shown_ && retry_rect_.contains(x, y);
  changed |= retry_hover_ != over_retry;
  retry_hover_ = over_retry;
  {
    const Rect pane = pane_rect();
    // The two buttons can lie over the pane, so the pane counts as hovered only where neither
    // covers it. Otherwise it is sent the far-off position, which clears its hover.
    const bool inside = pane.contains(x, y) && !over_new && !over_retry;
    changed |= slot_->pane().pointer_move(inside ? x : kGoneHover, inside ? y : kGoneHover);
  }
  if (changed) needs_paint_ = true;
  return {changed, frame_.resize_cursor(rects.frame, x, y)};
}

bool AssistantWindow::pointer_up(float x, float y, std::uint64_t now_ms) {
  if (!open_) return false;
  const ui_core::FrameRects rects = frame_.rect(bounds_);
  // Must be read before end_drag below, which ends the drag being tested. The close needs both an
  // armed button and a release over it.
  if (frame_.drag == ui_core::FrameDrag::Close && frame_.close_armed && rects.close.contains(x, y)) {
    frame_.end_drag();
    close_window();
    needs_paint_ = true;
    return true;
  }
  frame_.end_drag();
  frame_.close_hot = frame_.close_armed = false;
  if (new_pressed_) {
    new_pressed_ = false;
    // A release away from the button just disarms it.
    if (new_rect_.contains(x, y)) start_session(now_ms, true, false);
  }
  if (retry_pressed_) {
    retry_pressed_ = false;
    // The button may have been hidden since the press, so it must still be shown to act.
    if (retry_shown_ && retry_rect_.contains(x, y)) retry(now_ms);
  }
  if (pane_pressed_) {
    pane_pressed_ = false;
    slot_->pane().pointer_up();
    slot_->drain_intents();
    sync_conversation();
  }
  needs_paint_ = true;
  return true;
}

// Ends all presses without running a button's action, and works on a closed window too. A pressed
// pane still gets its pointer_up, or it would go on believing the drag is running.
void AssistantWindow::pointer_cancel() {
  frame_.end_drag();
  frame_.close_hot = frame_.close_armed = frame_.close_hover = false;
  new_hover_ = new_pressed_ = false;
  retry_hover_ = retry_pressed_ = false;
  if (pane_pressed_) {
    pane_pressed_ = false;
    slot_->pane().pointer_up();
    slot_->drain_intents();
  } else {
    slot_->pane().pointer_move(kGoneHover, kGoneHover);
  }
  needs_paint_ = true;
}

void AssistantWindow::pointer_leave() {
  frame_.close_hover = false;
  new_hover_ = false;
  retry_hover_ = false;
  if (frame_.drag == ui_core::FrameDrag::Close) frame_.end_drag();
  frame_.close_hot = frame_.close_armed = false;
  // A pane drag survives the pointer leaving the window, so the pane's hover is left alone until
  // the release.
  if (!pane_pressed_) slot_->pane().pointer_move(kGoneHover, kGoneHover);
  needs_paint_ = true;
}

bool AssistantWindow::wheel(float x, float y, float delta) {
  if (!open_ || !pane_rect().contains(x, y)) return false;
  hub::HubPane& pane = slot_->pane();
  // The sign is flipped and each unit scrolls three steps: a delta of 1 moves the pane by minus
  // three wheel steps.
  pane.wheel(x, y, delta * -3 * pane.look().wheel_step());
  slot_->dirty = true;
  needs_paint_ = true;
  return true;
}

bool AssistantWindow::key(const document_host::EditKey& key) {
  if (!open_) return false;
  // The slot gets the key first. Escape closes the window when the slot had no use for it, so an
  // Escape that the slot uses leaves the window open. Other keys count as handled either way while
  // the window is open.
  const bool used = slot_->key(key);
  sync_conversation();
  needs_paint_ = true;
  if (key.kind == document_host::EditKey::Kind::Escape && !used) close_window();
  return true;
}

std::optional<std::uint8_t> AssistantWindow::cursor_at(float x, float y) const {
  if (!open_) return std::nullopt;
  return frame_.resize_cursor(frame_rect(), x, y);
}

// Drops the window drag and the armed button along with the open flag, so a release that arrives
// later can't act on a closed window.
void AssistantWindow::close_window() {
  closing_ = true;
  open_ = false;
  window_drag_ = {};
  new_pressed_ = false;
  frame_.close();
}

}  // namespace assistant_window
