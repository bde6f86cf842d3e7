#pragma once
// A painter that draws nothing, for tests and benchmarks that walk a
// widget's paint without a GPU. A test that wants to see one kind of call
// derives from it and overrides that operation alone.
#include "ui-paint/paint.hpp"

namespace ui_paint_testing {

class NullPaint : public ui_paint::Paint {
 public:
  using Rect = ui_paint::Rect;
  using Rgba = ui_paint::Rgba;
  using Radii = ui_paint::Radii;
  void fill_rect(Rect, Rgba) override {}
  void fill_rounded_rect(Rect, Radii, Rgba) override {}
  void stroke_rect(Rect, float, Rgba) override {}
  void bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override {}
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, Rect, Rgba) override {}
  void icon(std::string_view, Rect, Rect, Rgba) override {}
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t, Rect, Rect, float, float) override {}
  void layer_fill_rounded_rect(Rect, Radii, Rgba) override {}
  void layer_bordered_rounded_rect(Rect, float, Radii, Rgba, Rgba) override {}
  void hairline(Rect, Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<Rgba, 3>, Rect) override {}
};

}  // namespace ui_paint_testing
