// The event inspector window's input: pointer, wheel, Escape and cursors.
// Everything is ignored while the frame is not open.
#include <algorithm>

#include "inspector-window/inspector_window.hpp"
#include "ui-core/frame_drag.hpp"

namespace inspector_window {

namespace {

bool inside(const Rect& r, float x, float y) { return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height; }

}  // namespace

bool InspectorWindow::pointer_move(float x, float y) {
  if (!open_) return false;
  const ui_core::FrameRects rects = frame_.rect(window_);
  bool changed = false;
  switch (frame_.drag) {
    case ui_core::FrameDrag::Move:
    case ui_core::FrameDrag::Resize:
      if (ui_core::dragbox::drag_to(frame_, window_.x, window_.y, x, y)) {
        title_label_.reset();
        layout(window_);
        changed = true;
      }
      break;
    case ui_core::FrameDrag::Close: {
      const bool before = frame_.close_hot;
      ui_core::dragbox::drag_to(frame_, window_.x, window_.y, x, y);
      changed = before != frame_.close_hot;
      break;
    }
    case ui_core::FrameDrag::None: {
      const bool hover = frame_.has_close && inside(rects.close, x, y);
      changed = hover != frame_.close_hover;
      frame_.close_hover = hover;
      if (pressing_body_) {
        inspect_.pointer_drag(x, y);
      } else {
        changed |= inspect_.pointer_move(x, y);
      }
      if (on_data_tab()) changed |= pane_->pointer_move(x - pane_rect_.x, y - pane_rect_.y);
      break;
    }
  }
  if (changed) dirty_ = true;
  return changed;
}

void InspectorWindow::pointer_enter() {
  frame_.close_hover = frame_.close_hot = frame_.close_armed = false;
  frame_.end_drag();
  if (!pressing_body_) inspect_.pointer_move(-10000, -10000);
  if (pane_) pane_->pointer_leave();
  dirty_ = true;
}

void InspectorWindow::pointer_leave() {
  if (pressing_body_) {
    inspect_.pointer_up();
    pressing_body_ = false;
  }
  pointer_enter();
}

bool InspectorWindow::pointer_down(float x, float y) {
  if (!open_) return false;
  const Rect f = frame_rect();
  if (os_drag_) {
    const ui_core::FrameHit hit = frame_.hit_test(f, x, y);
    if (hit.kind == ui_core::FrameHit::kTitle) {
      os_drag_request_ = {OsDrag::Kind::Move, 0, 0};
      dirty_ = true;
      return true;
    }
    if (hit.kind == ui_core::FrameHit::kResize) {
      os_drag_request_ = {OsDrag::Kind::Resize, hit.hx, hit.vy};
      dirty_ = true;
      return true;
    }
  }
  const std::uint8_t press = frame_.on_press(f, x, y);
  if (press == ui_core::kPressOutside) return false;
  dirty_ = true;
  if (press == ui_core::kPressInside && inside(body_, x, y)) {
    pressing_body_ = true;
    inspect_.pointer_down(x, y);
    if (on_data_tab() && inside(pane_rect_, x, y)) {
      pressing_pane_ = true;
      pane_->pointer_down_at(x - pane_rect_.x, y - pane_rect_.y);
    }
    // A tab change relays out (the pane shows only on "Data").
    layout(window_);
  }
  return true;
}

bool InspectorWindow::pointer_up(float x, float y) {
  if (!open_) return false;
  const ui_core::FrameRects rects = frame_.rect(window_);
  if (frame_.drag == ui_core::FrameDrag::Close) {
    const bool close = frame_.close_armed && inside(rects.close, x, y);
    frame_.end_drag();
    frame_.close_hot = frame_.close_armed = false;
    if (close) close_window();
    dirty_ = true;
    return true;
  }
  const bool dragging = frame_.drag == ui_core::FrameDrag::Move || frame_.drag == ui_core::FrameDrag::Resize;
  frame_.end_drag();
  if (pressing_body_) {
    inspect_.pointer_up();
    pressing_body_ = false;
  }
  if (!dragging && pressing_pane_ && pane_) pane_->pointer_up(x - pane_rect_.x, y - pane_rect_.y);
  pressing_pane_ = false;
  dirty_ = true;
  return true;
}

bool InspectorWindow::wheel(float x, float y, float delta, bool zoom, bool shift) {
  if (!open_ || !inside(body_, x, y)) return false;
  if (inspect_.tab() == hub::inspect::kData) {
    if (!pane_) return false;
    if (zoom) {
      pane_->zoom_by(delta);
    } else {
      const bool pivot = pane_->grid_kind == dataview_pane::GridKind::Pivot;
      const float row = pivot ? pane_->pivot_grid.row_height : pane_->tree_grid.row_height;
      pane_->scroll_y(delta * -3 * row, shift);
    }
  } else {
    inspect_.wheel(delta * -40);
  }
  dirty_ = true;
  return true;
}

bool InspectorWindow::key_escape() {
  if (!open_) return false;
  if (on_data_tab()) {
    if (pane_->zoom_open) {
      pane_->zoom_open = false;
      pane_->dirty = true;
      dirty_ = true;
      return true;
    }
    if (pane_->menu.open) {
      pane_->close_popups();
      dirty_ = true;
      return true;
    }
  }
  close_window();
  return true;
}

void InspectorWindow::close_window() {
  if (!open_) return;
  ++close_count_;
  closed_ = true;
  open_ = false;
  if (pressing_body_) {
    inspect_.pointer_up();
    pressing_body_ = false;
  }
  pressing_pane_ = false;
  os_drag_request_ = {};
  frame_.close();
  dirty_ = true;
}

std::optional<std::uint8_t> InspectorWindow::cursor_at(float x, float y) const {
  if (!open_) return std::nullopt;
  std::uint8_t code = ui_core::kCursorNone;
  if (frame_.drag == ui_core::FrameDrag::Resize) {
    const std::int8_t hx = frame_.drag_edge[0], vy = frame_.drag_edge[1];
    if (vy == 0) code = ui_core::kCursorHorizontal;
    else if (hx == 0) code = ui_core::kCursorVertical;
    else code = (hx == vy) ? ui_core::kCursorDiagonalDown : ui_core::kCursorDiagonalUp;
  } else {
    code = frame_.resize_cursor(frame_rect(), x, y);
  }
  switch (code) {
    case ui_core::kCursorHorizontal: return cursor::kHorizontal;
    case ui_core::kCursorVertical: return cursor::kVertical;
    case ui_core::kCursorDiagonalDown: return cursor::kDiagonalDown;
    case ui_core::kCursorDiagonalUp: return cursor::kDiagonalUp;
    default: break;
  }
  if (on_data_tab()) {
    if (pane_->cursor_at(x - pane_rect_.x, y - pane_rect_.y)) return cursor::kColumn;
    if (pane_->drawer_cursor(x - pane_rect_.x, y - pane_rect_.y)) return cursor::kRowResize;
  }
  return std::nullopt;
}

}  // namespace inspector_window
