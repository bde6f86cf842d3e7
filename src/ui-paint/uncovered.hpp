#pragma once
// UI toolkit: painting beneath a popup of the same paint call.
//
// A painter's solid geometry is drawn in call order, but its text runs (and
// layer shapes) are drawn in later passes, over all of the call's geometry:
// a popup list painted after a form in the same call would have the form's
// labels drawn over its rows. `UncoveredPaint` forwards every operation to
// the painter it wraps and cuts the clip of each text, image and layer shape
// so that nothing of it falls inside `cover` (the popup's rectangle): the
// popup, painted next through the plain painter, then shows whole. A stack
// value for one paint call; it owns nothing.
#include "ui-paint/paint.hpp"

namespace ui_paint {

// The largest band of `clip` outside `cover` (the whole clip when the two do
// not meet; an empty rectangle when the cover holds it all).
Rect outside_of(Rect clip, Rect cover);

class UncoveredPaint final : public Paint {
 public:
  UncoveredPaint(Paint& inner, Rect cover) : inner_(inner), cover_(cover) {}

  void fill_rect(Rect rect, Rgba colour) override { inner_.fill_rect(rect, colour); }
  void fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override { inner_.fill_rounded_rect(rect, radii, colour); }
  void stroke_rect(Rect rect, float width, Rgba colour) override { inner_.stroke_rect(rect, width, colour); }
  void bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override {
    inner_.bordered_rounded_rect(rect, width, radii, border, fill);
  }
  std::pair<Rect, float> inset_rect(Rect rect, float width) override { return inner_.inset_rect(rect, width); }
  void text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) override;
  void icon(std::string_view name, Rect rect, Rect clip, Rgba colour) override { inner_.icon(name, rect, clip, colour); }
  void embed(std::uint32_t id, Rect rect, void* extra) override { inner_.embed(id, rect, extra); }
  void placeholder(PlaceholderTag tag, Rect rect, Rect clip) override { inner_.placeholder(tag, rect, clip); }
  void image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) override;
  void layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override;
  void layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override;
  void hairline(Rect rect, Rgba colour) override { inner_.hairline(rect, colour); }
  void stroke_polyline(std::span<const Point> points, float width, Rect clip, Rgba colour) override {
    inner_.stroke_polyline(points, width, clip, colour);
  }
  void fill_triangle(std::array<Point, 3> points, std::array<Rgba, 3> colours, Rect clip) override {
    inner_.fill_triangle(points, colours, clip);
  }

 private:
  Paint& inner_;
  Rect cover_;
};

}  // namespace ui_paint
