/*
 * Computes where the divider of a two-pane split lies and moves it by dragging or by a timed
 * collapse. The pane rects, the divider and its hit zone all follow from `position`, so they
 * agree. A drag writes `fraction`, a collapse moves `blend`; `drag_to` acts only after a `press`
 * that started a drag.
 */
#include "ui-core/splitter.hpp"

#include <algorithm>
#include <cmath>

#include "base/pixel.hpp"

namespace ui_core {

float Splitter::available() const { return std::max(extent() - thickness, 0.0f); }

// The first pane's minimum wins when both cannot be met; never past the
// available length.
float Splitter::clamp_position(float p) const {
  const float avail = available();
  // With 100 available and minimums of 80 and 40, `hi` is max(60, 80) = 80, so each request gives
  // 80; a first minimum of 120 is cut to 100.
  const float hi = std::max(avail - min_second, min_first);
  return std::min(std::min(std::max(p, min_first), hi), avail);
}

float Splitter::position() const {
  const float avail = available();
  float pos;
  if (pinned) {
    // A pinned position bypasses the fraction, the pane minimums and the blend.
    pos = std::min(avail, std::max(*pinned, 0.0f));
  } else {
    const float d = clamp_position(fraction * avail);
    const float target = fixed_target ? *fixed_target : target_fn(extent(), thickness);
    const float t = std::min(avail, std::max(target, 0.0f));
    // Smoothstep, flat at both ends: blend 0.25 gives 0.156, so from 100 toward 300 the divider
    // stands at about 131.
    const float s = blend * blend * (3 - 2 * blend);
    pos = d + s * (t - d);
  }
  return base::snap_px(pos, scale);
}

Rect Splitter::first_rect() const {
  const float pos = position();
  return axis == 0 ? Rect{rect.x, rect.y, pos, rect.height} : Rect{rect.x, rect.y, rect.width, pos};
}

Rect Splitter::divider_rect() const {
  const float pos = position();
  return axis == 0 ? Rect{rect.x + pos, rect.y, thickness, rect.height} : Rect{rect.x, rect.y + pos, rect.width, thickness};
}

Rect Splitter::second_rect() const {
  const float b = thickness + position();
  return axis == 0 ? Rect{rect.x + b, rect.y, std::max(rect.width - b, 0.0f), rect.height}
                   : Rect{rect.x, rect.y + b, rect.width, std::max(rect.height - b, 0.0f)};
}

bool Splitter::hit(float px, float py) const {
  Rect zone = divider_rect();
  // Thickness 1 with hit thickness 9 adds 4 on each side.
  const float e = std::max(hit_thickness - thickness, 0.0f) / 2;
  if (axis == 0) {
    zone.x -= e;
    zone.width += 2 * e;
  } else {
    zone.y -= e;
    zone.height += 2 * e;
  }
  return zone.contains(px, py);
}

// Reports the hit even when no drag may start, so the owner still shows the
// resize cursor over a locked or collapsing divider.
bool Splitter::press(float px, float py) {
  const bool h = hit(px, py);
  if (h && !locked && !collapsed && blend == 0.0f) {
    dragging = 1;
    // Keeps the pointer's distance from the divider's leading edge, so the first move makes no
    // jump.
    grab = (axis == 0 ? px - rect.x : py - rect.y) - position();
  }
  return h;
}

void Splitter::drag_to(float px, float py) {
  if (dragging != 1) return;
  const float p = clamp_position((axis == 0 ? px - rect.x : py - rect.y) - grab);
  const float avail = available();
  // Without available length there is no ratio to store; the middle avoids dividing by zero.
  fraction = avail == 0.0f ? 0.5f : p / avail;
}

void Splitter::set_collapsed(bool flag) {
  collapsed = flag;
  blend = flag ? 1.0f : 0.0f;
  blend_duration = collapse_duration;
}

void Splitter::set_fraction(float x) { fraction = std::clamp(x, 0.0f, 1.0f); }

bool Splitter::tick(float dt) {
  const float target = collapsed ? 1.0f : 0.0f;
  if (blend == target) return false;
  const float step = blend_duration > 0 ? dt / blend_duration : 1.0f;
  blend = collapsed ? std::min(blend + step, 1.0f) : std::max(blend - step, 0.0f);
  // False already on the call that reaches the target.
  return blend != target;
}

}  // namespace ui_core
