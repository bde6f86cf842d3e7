#include "ui-paint/uncovered.hpp"

#include <algorithm>

namespace ui_paint {

namespace {

bool meets(Rect a, Rect b) { return non_empty(intersect(a, b)); }

}  // namespace

Rect outside_of(Rect clip, Rect cover) {
  if (!meets(clip, cover)) return clip;
  // The four bands of the clip around the cover: above, below, left, right.
  const Rect bands[] = {
      {clip.x, clip.y, clip.width, std::max(cover.y - clip.y, 0.0f)},
      {clip.x, cover.bottom(), clip.width, std::max(clip.bottom() - cover.bottom(), 0.0f)},
      {clip.x, clip.y, std::max(cover.x - clip.x, 0.0f), clip.height},
      {cover.right(), clip.y, std::max(clip.right() - cover.right(), 0.0f), clip.height},
  };
  Rect best{clip.x, clip.y, 0, 0};
  for (const Rect& b : bands)
    if (b.width * b.height > best.width * best.height) best = b;
  return best;
}

void UncoveredPaint::text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) {
  const Rect kept = outside_of(clip, cover_);
  if (non_empty(kept)) inner_.text(layout, x, y, kept, colour);
}

void UncoveredPaint::image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) {
  const Rect kept = outside_of(clip, cover_);
  if (non_empty(kept)) inner_.image(image, rect, kept, radius, alpha);
}

// A layer shape has no clip of its own: one that meets the cover is left out.
void UncoveredPaint::layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  if (!meets(rect, cover_)) inner_.layer_fill_rounded_rect(rect, radii, colour);
}

void UncoveredPaint::layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  if (!meets(rect, cover_)) inner_.layer_bordered_rounded_rect(rect, width, radii, border, fill);
}

}  // namespace ui_paint
