#include "ui-core/scroll.hpp"

#include <algorithm>
#include <cmath>

namespace ui_core {

void Scroll::clamp() { offset = std::min(max_offset(), std::max(offset, 0.0f)); }

float Scroll::scroll_by(float delta) {
  offset += delta;
  clamp();
  return offset;
}

void Scroll::reveal(float start, float end) {
  if (start < offset) offset = start;
  else if (end > offset + viewport) offset = end - viewport;
  clamp();
}

Thumb Scrollbar::thumb(const Scroll& s, Rect track) const {
  const bool vertical = axis == 1;
  const float len = vertical ? track.height : track.width;
  const float start = vertical ? track.y : track.x;
  const float ratio = std::min(s.viewport / s.content, 1.0f);
  Thumb t;
  t.length = std::max(ratio * len, kMinThumb);
  t.free = len - t.length;
  const float range = s.max_offset();
  t.start = start + (range > 0 ? s.offset / range * t.free : 0.0f);
  t.rect = vertical ? Rect{track.x, t.start, track.width, t.length} : Rect{t.start, track.y, t.length, track.height};
  return t;
}

bool Scrollbar::press(Scroll& s, Rect track, float px, float py) {
  if (s.viewport >= s.content) return false;
  if (!track.contains(px, py)) return false;
  const float p = axis == 1 ? py : px;
  const Thumb t = thumb(s, track);
  dragging = 1;
  if (t.rect.contains(px, py)) {
    grab = p - t.start;
    return true;
  }
  grab = t.length * 0.5f;
  if (t.free > 0) {
    const float start = axis == 1 ? track.y : track.x;
    s.offset = s.max_offset() * std::clamp((p - grab - start) / t.free, 0.0f, 1.0f);
  }
  return true;
}

void Scrollbar::drag_to(Scroll& s, Rect track, float pointer) {
  if (dragging != 1 || s.viewport >= s.content) return;
  const Thumb t = thumb(s, track);
  if (!(t.free > 0)) return;
  const float start = axis == 1 ? track.y : track.x;
  s.offset = s.max_offset() * std::clamp((pointer - grab - start) / t.free, 0.0f, 1.0f);
}

namespace zoom {

Change set_clamped(float& zoom, float value) {
  if (!std::isfinite(value)) return {false, zoom, zoom};
  const float v = std::clamp(value, kMin, kMax);
  const float old = zoom;
  if (v == zoom) return {false, old, old};
  zoom = v;
  return {true, old, v};
}

Change step(float& zoom, float steps) {
  return set_clamped(zoom, std::clamp(zoom * std::pow(1.1f, steps), kMin, kMax));
}

}  // namespace zoom

}  // namespace ui_core
