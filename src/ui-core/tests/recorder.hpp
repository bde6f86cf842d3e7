#pragma once
// A `Paint` that records every call as a line of text and keeps the shapes,
// for tests that check what a widget paints without a window.
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "text-engine/buffer.hpp"
#include "ui-core/popup.hpp"
#include "ui-paint/paint.hpp"

namespace ui_core_test {

using ui_paint::Radii;
using ui_paint::Rect;
using ui_paint::Rgba;

struct Op {
  std::string kind;  // "fill", "round", "stroke", "bordered", "text", "icon", ...
  Rect rect;
  Radii radii{};
  Rgba colour;       // fill or text colour
  Rgba border;       // bordered only
  std::string name;  // icon name or text
};

// A filled triangle with the clip it was cut by.
struct Triangle {
  std::array<ui_paint::Point, 3> points{};
  Rect clip;
};

class Recorder final : public ui_paint::Paint {
 public:
  float scale = 1;  // pixel scale of `inset_rect`
  std::vector<Op> ops;
  std::vector<Triangle> triangles;  // the points of every "triangle" op, in order

  void fill_rect(Rect r, Rgba c) override { ops.push_back({"fill", r, {}, c, {}, {}}); }
  void fill_rounded_rect(Rect r, Radii radii, Rgba c) override { ops.push_back({"round", r, radii, c, {}, {}}); }
  void stroke_rect(Rect r, float, Rgba c) override { ops.push_back({"stroke", r, {}, c, {}, {}}); }
  void bordered_rounded_rect(Rect r, float, Radii radii, Rgba border, Rgba fill) override {
    ops.push_back({"bordered", r, radii, fill, border, {}});
  }
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return ui_core::geom::snap_inset(r, w, scale); }
  void text(const text_engine::Buffer& b, float x, float y, Rect, Rgba c) override {
    ops.push_back({"text", {x, y, 0, 0}, {}, c, {}, b.text()});
  }
  void icon(std::string_view name, Rect r, Rect, Rgba c) override { ops.push_back({"icon", r, {}, c, {}, std::string(name)}); }
  void embed(std::uint32_t, Rect r, void*) override { ops.push_back({"embed", r, {}, {}, {}, {}}); }
  void placeholder(ui_paint::PlaceholderTag, Rect r, Rect) override { ops.push_back({"placeholder", r, {}, {}, {}, {}}); }
  void image(std::uint64_t, Rect r, Rect, float, float) override { ops.push_back({"image", r, {}, {}, {}, {}}); }
  void layer_fill_rounded_rect(Rect r, Radii radii, Rgba c) override { ops.push_back({"layer", r, radii, c, {}, {}}); }
  void layer_bordered_rounded_rect(Rect r, float, Radii radii, Rgba b, Rgba f) override {
    ops.push_back({"layer-bordered", r, radii, f, b, {}});
  }
  void hairline(Rect r, Rgba c) override { ops.push_back({"hairline", r, {}, c, {}, {}}); }
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba c) override {
    ops.push_back({"polyline", {}, {}, c, {}, {}});
  }
  void fill_triangle(std::array<ui_paint::Point, 3> points, std::array<Rgba, 3> c, Rect clip) override {
    ops.push_back({"triangle", {}, {}, c[0], {}, {}});
    triangles.push_back({points, clip});
  }

  std::vector<Op> of(std::string_view kind) const {
    std::vector<Op> out;
    for (const Op& o : ops) {
      if (o.kind == kind) out.push_back(o);
    }
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Op& o : ops) {
      if (o.kind == "text") out.push_back(o.name);
    }
    return out;
  }
};

}  // namespace ui_core_test
