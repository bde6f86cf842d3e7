// The "Teams & people" window: its per-frame steps, its input, opening and
// closing, and the fallback move and resize of its OS window.
//
// Sections: the fallback mover · construction · per frame · input · opening
#include "teams-window/teams_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "base/debug.hpp"
#include "ui-core/caption.hpp"
#include "ui-shell/frame_tick.hpp"
#include "wire-pane/common.hpp"

namespace teams_window {

namespace wc = wire_pane::common;

// ---- the fallback mover -------------------------------------------------------------------------

void WindowMover::begin(const WindowDrag& drag, int pointer_x, int pointer_y, ScreenRect window) {
  // Keeps the press as a fixed reference. follow() measures each pointer position from it, never
  // from the previous one, so nothing accumulates over a drag.
  drag_ = drag;
  px_ = pointer_x;
  py_ = pointer_y;
  start_ = window;
}

std::optional<WindowMover::ScreenRect> WindowMover::follow(int pointer_x, int pointer_y) const {
  if (!active()) return std::nullopt;
  const int dx = pointer_x - px_, dy = pointer_y - py_;
  ScreenRect r = start_;
  if (drag_.kind == WindowDrag::Kind::Move) {
    r.x += dx;
    r.y += dy;
    return r;
  }
  const int min_w = static_cast<int>(kMinWidth), min_h = static_cast<int>(kMinHeight);
  if (drag_.hx == 1) r.width = std::max(min_w, start_.width + dx);
  // Dragging a start edge must keep the opposite edge still, so the origin is worked back from the
  // clamped width. With x 100, width 900 and dx 400, the width is max(560, 500) = 560 and x
  // becomes 100 + 900 - 560 = 440; the right edge stays at 1000.
  if (drag_.hx == -1) {
    r.width = std::max(min_w, start_.width - dx);
    r.x = start_.x + start_.width - r.width;
  }
  // Tested apart from hx, so a corner drag changes both axes in one call, while a plain side edge
  // leaves the height as it was at the press.
  if (drag_.vy == 1) r.height = std::max(min_h, start_.height + dy);
  if (drag_.vy == -1) {
    r.height = std::max(min_h, start_.height - dy);
    r.y = start_.y + start_.height - r.height;
  }
  return r;
}

// Clears the drag while reading it, so a second call for the same drag answers false.
bool WindowMover::end() { return std::exchange(drag_, {}).kind != WindowDrag::Kind::None; }

// ---- construction -------------------------------------------------------------------------------

TeamsWindow::TeamsWindow(std::shared_ptr<team_slot::TeamFeed> feed, const identity_core::Directory* directory,
                         FontSystem& fonts)
    : pane_(fonts),
      frame_(ui_core::FloatingFrame::new_sized(std::string(kTitle), kWidth, kHeight)),
      feed_(std::move(feed)),
      directory_(directory) {
  frame_.min_size = {kMinWidth, kMinHeight};
  frame_.position = std::pair{0.f, 0.f};
  frame_.custom_size = std::pair{kWidth, kHeight};
}

// Builds a fresh frame for the new mode and carries over only the fade and its target. An open
// window therefore stays open at the same opacity, while a drag or hover held in the old frame is
// dropped.
void TeamsWindow::set_native(bool native) {
  native_ = native;
  // Its own OS window: the frame is the whole client area, and the OS
  // moves and sizes the window.
  const bool open = frame_.fade_target > 0;
  const float fade = frame_.fade;
  ui_core::FloatingFrame f = native ? ui_core::FloatingFrame::new_whole_with_chrome(std::string(kTitle))
                                    : ui_core::FloatingFrame::new_sized(std::string(kTitle), kWidth, kHeight);
  f.min_size = {kMinWidth, kMinHeight};
  if (!native) {
    f.position = std::pair{0.f, 0.f};
    f.custom_size = std::pair{kWidth, kHeight};
  }
  f.fade = fade;
  f.fade_target = open ? 1.f : 0.f;
  frame_ = std::move(f);
  dirty_ = true;
}

Rect TeamsWindow::frame_rect() const { return frame_.rect(window_).frame; }

// ---- per frame ----------------------------------------------------------------------------------

void TeamsWindow::sync(FontSystem& fonts) {
  // ShowTeam is a matter of selection and stays in the pane; the other intents change the shared
  // model. Both are applied before the revisions are compared below, so their effect is rebuilt in
  // this same call.
  std::vector<access_pane::AccessIntent> intents = pane_.take_outbox();
  auto feed = feed_->borrow();
  for (const access_pane::AccessIntent& i : intents) {
    if (const auto* show = std::get_if<access_pane::intent::ShowTeam>(&i)) {
      pane_.select(show->team);
      pane_.show_people(false);
    } else {
      feed->model.apply_intent(i);
    }
  }
  if (!intents.empty()) dirty_ = true;
  // Without a directory the revision counts as 0, and the pane is built against an empty one.
  const std::uint64_t directory = directory_ ? directory_->revision() : 0;
  const bool moved = !memo_.built || memo_.directory != directory || memo_.revision != feed->model.revision ||
                     memo_.pane != pane_.input_revision();
  if (!moved) return;
  static const identity_core::Directory kNobody;
  pane_.rebuild(feed->model, directory_ ? *directory_ : kNobody, fonts);
  // The pane's revision is read again after the rebuild, so a change made to it by the rebuild
  // itself counts as seen and does not cause another on the next frame.
  memo_ = {true, directory, feed->model.revision, pane_.input_revision()};
  ++rebuilds_;
  dirty_ = true;
}

void TeamsWindow::relayout(FontSystem& fonts) {
  const Rect f = frame_rect();
  const float t = frame_.title_height;
  // The body is what remains under the title, at least 1 high: a frame of 30 with a title of 40
  // gives 1, not -10.
  const Rect body{f.x, f.y + t, f.width, std::max(f.height - t, 1.f)};
  // Compared before layout() hands the pane its new body; afterwards the two could no longer
  // differ.
  if (!(body == pane_.body())) dirty_ = true;
  body_ = body;
  pane_.layout(body, fonts);
}

// Stores the rectangle first, because relayout() derives the frame from window_.
void TeamsWindow::set_bounds(Rect window, FontSystem& fonts) {
  window_ = window;
  relayout(fonts);
}

bool TeamsWindow::apply_look(float dt, const WindowLook& look, FontSystem& fonts) {
  // look_version_ starts empty, so the first call applies the look whatever its version. Later
  // calls test for a difference, not for a higher number.
  if (look_version_ != look.version) {
    look_version_ = look.version;
    const std::uint8_t size = std::min<std::uint8_t>(look.size, 2);
    const pane_metrics::AccessMetrics m = pane_metrics::AccessMetrics::preset(size);
    // The pane's label count before and after set_metrics() shows whether the new metrics really
    // rebuilt labels; only then does restyles_ go up.
    const std::uint64_t before = pane_.label_builds();
    pane_.set_metrics(m, fonts);
    if (pane_.label_builds() != before) ++restyles_;
    chrome_ = m.spacing;
    // The title was shaped for the old look; dropping it makes prepare() shape it again.
    title_.reset();
    relayout(fonts);
    dirty_ = true;
  }
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(look.theme);
  // A new theme repaints the window (the palettes of the themes differ in
  // their ground, panel, text and accent).
  if (palette.clear != palette_.clear || palette.panel != palette_.panel || palette.text != palette_.text ||
      palette.accent != palette_.accent)
    dirty_ = true;
  palette_ = palette;
  bool moved = false;
  moved |= frame_.tick(dt);
  // A blinking caret wants frames but repaints only when it flips (the
  // pane's tick then takes the flip's mark into this frame's repaint).
  const bool blinking = step_caret(dt);
  moved |= pane_.tick(dt);
  if (pane_.repaint()) dirty_ = true;
  // A blink keeps frames coming through wants_frames(), but it neither marks the window dirty here
  // nor counts in the returned value.
  animating_ = moved || blinking;
  if (moved) dirty_ = true;
  return moved;
}

std::optional<std::uint8_t> TeamsWindow::caret_input() const {
  if (!caret_wanted()) return std::nullopt;
  // An open prompt takes precedence over whichever search has the focus.
  if (pane_.prompt_open()) return 3;
  return static_cast<std::uint8_t>(pane_.focus());
}

void TeamsWindow::set_caret(bool shown) {
  // step_caret() calls this on each frame of a window that is not native, so an unchanged state
  // must not cause a repaint.
  if (shown == caret_shown_) return;
  caret_shown_ = shown;
  pane_.set_caret_shown(shown);
  dirty_ = true;
}

bool TeamsWindow::step_caret(float dt) {
  if (native_) return false;
  const std::optional<std::uint8_t> input = caret_input();
  bool shown = true;
  bool blinking = false;
  if (input) {
    // A newly focused input starts at zero elapsed time, and this frame's dt is not added, so its
    // blink begins from the start.
    if (input != caret_input_) {
      caret_input_ = input;
      caret_elapsed_ = std::chrono::nanoseconds{0};
    } else if (dt > 0) {
      // Seconds to whole nanoseconds: a dt of 0.25 adds 250000000.
      caret_elapsed_ += std::chrono::nanoseconds{static_cast<std::int64_t>(std::llround(double(dt) * 1e9))};
    }
    const ui_shell::CaretPhase phase = ui_shell::caret_phase(caret_elapsed_);
    shown = phase.shown;
    blinking = phase.next_change.has_value();
  } else {
    // Forgetting the input lets a return to the same one count as a change and restart the blink.
    caret_input_.reset();
  }
  set_caret(shown);
  return blinking;
}

// The order matters: sync() settles the pane's content, set_bounds() and apply_look() lay it out
// and style it, and each records its changes in dirty_. That flag is tested only afterwards, and
// prepare() clears it, so an idle frame answers false and skips the preparation.
bool TeamsWindow::frame(float dt, Rect window, const WindowLook& look, float scale, FontSystem& fonts) {
  sync(fonts);
  set_bounds(window, fonts);
  apply_look(dt, look, fonts);
  if (scale != scale_) dirty_ = true;
  if (!dirty_) return false;
  prepare(fonts, scale);
  return true;
}

void TeamsWindow::prepare(FontSystem& fonts, float scale) {
  scale_ = scale > 0 ? scale : 1;
  if (!title_) {
    // The title's label is limited to the frame's width less both insets, which is why a resize of
    // the frame also has to reset it.
    const float width = std::max(frame_rect().width - 2 * frame_.content_inset, 0.f);
    title_ = access_pane::label_with_max_width(kTitle, frame_.title_font_size, frame_.title_line_height, width, fonts);
  }
  pane_.prepare(fonts, palette_, scale_);
  dirty_ = false;
}

void TeamsWindow::paint(ui_paint::Paint& painter, FontSystem& fonts) {
  // Stays true after close() until the fade reaches 0, so the closing window is still drawn.
  if (!visible()) return;
  const ui_core::FrameRects rects = frame_.rect(window_);
  const float opacity = frame_.opacity();
  ui_core::caption::paint_surface(painter, frame_, rects.frame, palette_, opacity);
  const auto [title_colour, secondary] = ui_core::caption::frame_text_colours(frame_, palette_, opacity);
  (void)secondary;
  if (title_) {
    const float ty = rects.frame.y + (frame_.title_height - title_->line_height) / 2;
    painter.text(title_->buffer, rects.frame.x + 16, ty, rects.frame, title_colour);
  }
  if (frame_.has_close) ui_core::caption::paint_close(painter, frame_, rects.close, {}, palette_, opacity);
  // The rule takes the last unit inside the title: with a title height of 40 it lies at 39 and
  // ends where the body starts.
  const Rect header_rule{rects.frame.x, rects.frame.y + frame_.title_height - 1, rects.frame.width, 1};
  painter.fill_rect(header_rule, wc::colour(palette_.border, opacity));
  pane_.paint(painter, palette_, fonts);
}

void TeamsWindow::paint_floating(ui_paint::Paint& floating, FontSystem& fonts) {
  if (visible()) pane_.paint_overlay(floating, palette_, fonts);
}

// ---- input --------------------------------------------------------------------------------------

bool TeamsWindow::pointer_down(double xd, double yd, FontSystem& fonts) {
  if (!open_) return false;
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  dirty_ = true;
  // While the prompt is open it takes each press, so the title, the edges and the close button do
  // not respond.
  if (pane_.prompt_open()) {
    pane_.pointer_down(x, y, fonts);
    return true;
  }
  const Rect f = frame_rect();
  // A press on the title or an edge is only recorded here, for the application to collect with
  // take_window_drag(). Returning before on_press() keeps the frame from starting a drag of its
  // own; other hits go on below.
  if (native_) {
    const ui_core::FrameHit hit = frame_.hit_test(f, x, y);
    if (hit.kind == ui_core::FrameHit::kTitle) {
      window_drag_ = {WindowDrag::Kind::Move, 0, 0};
      return true;
    }
    if (hit.kind == ui_core::FrameHit::kResize) {
      window_drag_ = {WindowDrag::Kind::Resize, hit.hx, hit.vy};
      return true;
    }
  }
  const std::uint8_t press = frame_.on_press(f, x, y);
  if (press == ui_core::kPressInside) {
    if (x >= body_.x && x <= body_.right() && y >= body_.y && y <= body_.bottom()) pane_.pointer_down(x, y, fonts);
  }
  return true;
}

bool TeamsWindow::pointer_move(double xd, double yd, FontSystem& fonts) {
  if (!open_) return false;
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  const ui_core::FrameRects rects = frame_.rect(window_);
  bool changed = false;
  switch (frame_.drag) {
    case ui_core::FrameDrag::None: {
      const bool hover = frame_.has_close && rects.close.contains(x, y);
      changed = hover != frame_.close_hover;
      frame_.close_hover = hover;
      // The |= still calls the pane when the hover has already changed, so it does not miss the
      // move.
      changed |= pane_.pointer_move(x, y, fonts);
      break;
    }
    case ui_core::FrameDrag::Close: {
      const bool hot = rects.close.contains(x, y);
      changed = hot != frame_.close_hot;
      frame_.close_hot = hot;
      break;
    }
    case ui_core::FrameDrag::Move:
    case ui_core::FrameDrag::Resize:
      changed = frame_.drag_to(window_.x, window_.y, x, y);
      if (changed) {
        title_.reset();
        relayout(fonts);
      }
      break;
  }
  if (changed) dirty_ = true;
  return changed;
}

std::uint8_t TeamsWindow::cursor_at(double xd, double yd) const {
  if (!open_) return cursor::kDefault;
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  // The frame's edges are asked first, so they win over the pane's splitter where the two meet.
  switch (frame_.resize_cursor(frame_rect(), x, y)) {
    case ui_core::kCursorHorizontal: return cursor::kHorizontal;
    case ui_core::kCursorVertical: return cursor::kVertical;
    case ui_core::kCursorDiagonalDown: return cursor::kDiagonalDown;
    case ui_core::kCursorDiagonalUp: return cursor::kDiagonalUp;
    default: break;
  }
  return pane_.cursor_at(x, y) == access_pane::kTeamsCursorColumn ? cursor::kHorizontal : cursor::kDefault;
}

bool TeamsWindow::pointer_up(double xd, double yd, FontSystem& fonts) {
  if (!open_) return false;
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  const ui_core::FrameRects rects = frame_.rect(window_);
  // Closing needs both a press that armed the button and a release over it; sliding off before the
  // release cancels it.
  if (frame_.drag == ui_core::FrameDrag::Close && frame_.close_armed && rects.close.contains(x, y)) {
    frame_.end_drag();
    close();
  } else {
    // Read before end_drag() ends the drag, so that releasing a moved or resized frame is not
    // passed to the pane as a click.
    const bool dragging = frame_.drag == ui_core::FrameDrag::Move || frame_.drag == ui_core::FrameDrag::Resize;
    frame_.end_drag();
    frame_.close_hot = frame_.close_armed = false;
    if (!dragging) pane_.pointer_up(x, y, fonts);
  }
  dirty_ = true;
  return true;
}

void TeamsWindow::pointer_leave() {
  frame_.close_hover = frame_.close_hot = frame_.close_armed = false;
  frame_.end_drag();
  pane_.pointer_leave();
  dirty_ = true;
}

bool TeamsWindow::key(const access_pane::TeamsKey& key, FontSystem& fonts) {
  if (!open_) return false;
  // The pane gets the key first, and Escape closes the window only when the pane has no use for
  // it. Other unused keys answer false without a repaint.
  if (!pane_.key(key, fonts)) {
    if (key.kind != access_pane::TeamsKey::Kind::Escape) return false;
    close();
  }
  dirty_ = true;
  return true;
}

bool TeamsWindow::wheel(double x, double y, double lines) {
  if (!open_) return false;
  const bool handled = pane_.wheel(x, y, lines);
  if (handled) dirty_ = true;
  return handled;
}

// ---- opening ------------------------------------------------------------------------------------

void TeamsWindow::open() {
  if (open_) return;
  open_ = true;
  frame_.open();
  // Forces a rebuild at the next sync(), even if no revision moved while the window was closed.
  memo_.built = false;
  dirty_ = true;
}

void TeamsWindow::show_team(access_core::TeamId team) {
  // The inner scope limits the feed's borrow to the search. A team that is not listed leaves the
  // selection alone, and the window still opens.
  bool listed = false;
  {
    auto feed = feed_->borrow();
    for (const access_core::Team& t : feed->model.teams) listed |= t.id == team;
  }
  if (listed) {
    pane_.select(team);
    pane_.show_people(false);
  } else {
    std::fprintf(stderr, "[teams] show team %u -- not listed; the window opens without it\n", team);
  }
  open();
}

void TeamsWindow::close() {
  if (!open_) return;
  // Input is refused from here on, although the frame may still be fading. closed_ stays set until
  // take_closed() collects it, and a drag request not yet collected is discarded.
  open_ = false;
  closed_ = true;
  frame_.close();
  window_drag_ = {};
  pane_.pointer_leave();
  dirty_ = true;
}

}  // namespace teams_window
