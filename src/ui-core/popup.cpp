/*
 * Computes popup positions, clips, insets and wraps rectangles, and advances the small states of
 * toggle buttons and two-stage reveals. Placement first picks a spot by kind, switching to the
 * other side of a point or anchor when the preferred side lacks room, and then passes through a
 * clamp against the bounds. A toggle flips on a release that follows an accepted press, while a
 * reveal moves by repeated ticks. The helpers share no state; results depend on the arguments and
 * the object they are called on.
 */
#include "ui-core/popup.hpp"

#include <algorithm>
#include <cmath>

#include "text-engine/unicode.hpp"

namespace ui_core {

namespace popup {

Rect place(Rect b, float w, float h, const Placement& p, float margin) {
  float x = 0, y = 0;
  using K = Placement::Kind;
  switch (p.kind) {
    case K::Centre:
      x = b.x + (b.width - w) * 0.5f;
      y = b.y + (b.height - h) * 0.5f;
      break;
    case K::InsideLeft:
      x = b.x + margin;
      y = b.y + (b.height - h) * 0.5f;
      break;
    case K::InsideRight:
      x = b.x + b.width - margin - w;
      y = b.y + (b.height - h) * 0.5f;
      break;
    case K::AtPoint:
      // Opens to the right of the point unless that would cross the margin, else to its left. With
      // bounds 800 wide from 0, a margin of 16 and a popup 200 wide at 700, 900 exceeds 784, so x
      // becomes 500.
      x = p.px + w > b.x + b.width - margin ? p.px - w : p.px;
      y = p.py + h > b.y + b.height - margin ? p.py - h : p.py;
      break;
    case K::Below: {
      const Rect& a = p.anchor;
      x = a.x;
      y = a.y + a.height + kAnchorGap;
      // The other side is taken without checking that it has room. If neither side fits, the final
      // clamp moves the popup, which may then cover its anchor.
      if (y + h > b.y + b.height - margin) y = a.y - kAnchorGap - h;
      break;
    }
    case K::Above: {
      const Rect& a = p.anchor;
      x = a.x;
      y = a.y - kAnchorGap - h;
      if (y < b.y + margin) y = a.y + a.height + kAnchorGap;
      break;
    }
  }
  return clamp_into({x, y, w, h}, b, margin);
}

Rect clamp_into(Rect r, Rect b, float margin) {
  auto axis = [margin](float v, float size, float start, float room) {
    // The margin is dropped as soon as the size does not fit with a margin at both ends, even if
    // it fits the bare room. For a room of 100, a margin of 16 and a size of 80, the limits become
    // 0 and 20.
    const float m = size <= room - 2 * margin ? margin : 0.0f;
    const float lo = start + m;
    // Keeps the upper limit from falling below the lower one, which pins an oversized popup to the
    // start.
    const float hi = std::max(start + room - m - size, lo);
    return std::min(std::max(v, lo), hi);
  };
  return {axis(r.x, r.width, b.x, b.width), axis(r.y, r.height, b.y, b.height), r.width, r.height};
}

}  // namespace popup

bool ToggleButton::hit(float x, float y) const { return rect.contains(x, y) || (extra_hit && extra_hit->contains(x, y)); }

bool ToggleButton::on_press(float x, float y) {
  if (enabled != 1 || !hit(x, y)) return false;
  pressed = true;
  return true;
}

std::pair<bool, bool> ToggleButton::on_move(float x, float y) {
  // A button that is disabled while hovered loses its hover on the next move, and that move
  // reports the change.
  if (enabled != 1) {
    const bool was = hover;
    hover = false;
    return {was, false};
  }
  const bool now = hit(x, y);
  const bool changed = now != hover;
  hover = now;
  return {changed, hover};
}

std::optional<bool> ToggleButton::on_release(float x, float y) {
  // Needs an accepted press, a button still enabled and a release inside either hit rect.
  // `pressed` is cleared even when the click fails.
  const bool click = pressed && enabled == 1 && hit(x, y);
  pressed = false;
  if (!click) return std::nullopt;
  toggled = !toggled;
  return toggled;
}

namespace geom {

std::pair<Rect, float> snap_inset(Rect r, float width, float scale) {
  float left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height, t = width;
  if (scale > 0) {
    // Edges are rounded rather than sizes, so rects that share an edge still meet after snapping.
    // At scale 1.5 a border of 1 becomes 2 device pixels, or about 1.33.
    auto n = [scale](float v) { return std::round(v * scale) / scale; };
    left = n(r.x);
    top = n(r.y);
    right = n(r.x + r.width);
    bottom = n(r.y + r.height);
    t = std::max(std::round(width * scale), 1.0f) / scale;
  }
  return {{left + t, top + t, std::max(std::max(right - left, 0.0f) - 2 * t, 0.0f),
           std::max(std::max(bottom - top, 0.0f) - 2 * t, 0.0f)},
          t};
}

std::vector<Rect> clip_rects(std::span<const Rect> rects, Rect clip) {
  std::vector<Rect> out;
  for (const Rect& r : rects) {
    const float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
    const float x1 = std::min(r.x + r.width, clip.x + clip.width);
    const float y1 = std::min(r.y + r.height, clip.y + clip.height);
    // Rects that merely touch the clip have no area in common and are dropped, so output indices
    // may not match input indices.
    if (x1 - x0 > 0 && y1 - y0 > 0) out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return out;
}

}  // namespace geom

FlowResult flow_wrap(float x, float y, float max_width, std::span<const float> widths, const FlowStyle& s) {
  FlowResult out;
  if (widths.empty()) return out;
  const float room = std::max(max_width - 2 * s.inset, 0.0f);
  float line_y = y + s.inset;
  float used = 0;
  float widest = 0;
  out.rects.reserve(widths.size());
  for (float w : widths) {
    w = std::max(w, 0.0f);
    widest = std::max(widest, w);
    // With room 100, gap 4 and widths 60, 30 and 20, the first two use 94; the third would need
    // 118 and starts a new line. A chip wider than the room stays on its line when `used` is 0.
    if (used > 0 && room < s.gap + used + w) {
      used = 0;
      line_y += s.gap + s.row_height;
    }
    if (used > 0) used += s.gap;
    out.rects.push_back({x + s.inset + used, line_y, w, s.row_height});
    used += w;
  }
  // `line_y - y` already contains the top inset, so the inset added here is the bottom one.
  out.height = s.inset + s.row_height + (line_y - y);
  out.min_width = std::max(0.0f, widest) + 2 * s.inset;
  return out;
}

namespace {

// Moves v toward target by step, stopping at the target.
float toward(float v, float target, float step) {
  if (v < target) return std::min(v + step, target);
  if (v > target) return std::max(v - step, target);
  return v;
}

}  // namespace

bool Reveal::tick(float dt) {
  if (shown) {
    first = toward(first, 1.0f, dt / first_duration);
    // The exact comparison works because `toward` returns the target itself on arrival. The second
    // stage then starts within the same tick, with the same dt.
    if (first != 1.0f) return true;
    second = toward(second, 1.0f, dt / second_duration);
    return second != 1.0f;
  }
  second = toward(second, 0.0f, dt / second_duration);
  if (second != 0.0f) return true;
  first = toward(first, 0.0f, dt / first_duration);
  return first != 0.0f || second != 0.0f;
}

// `capped` means that rows are hidden: a total equal to the cap shows them all and is not capped.
RowCap RowCap::make(std::uint64_t total, std::uint64_t cap, float row_height, float a, float b, float c) {
  return {std::min(total, cap), cap < total, row_height, a, b, c};
}

namespace query {

std::optional<std::string> trimmed(bool keep_empty, std::string_view text) {
  const std::string_view t = text_engine::trim(text);
  if (!t.empty()) return std::string(t);
  if (keep_empty) return std::string();
  return std::nullopt;
}

QueryPresence presence(bool keep_empty, std::string_view text) {
  if (!text_engine::trim(text).empty()) return QueryPresence::NonEmpty;
  return keep_empty ? QueryPresence::Empty : QueryPresence::Absent;
}

}  // namespace query

}  // namespace ui_core
