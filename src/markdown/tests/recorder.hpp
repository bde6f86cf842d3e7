/*
 * Keeps paint calls in plain vectors, so a test can paint something and then inspect what was
 * drawn. Plain fills, rounded fills and strokes go to separate lists, text and images to two more,
 * and each list holds its calls in the order they came. The other drawing calls are accepted and
 * dropped, so nothing about them can be checked through this class.
 */
#pragma once
// A painter that records what a body or view asks for.
#include <string>
#include <vector>

#include "text-engine/buffer.hpp"
#include "ui-paint/paint.hpp"

namespace markdown_testing {

using ui_paint::Rect;
using ui_paint::Rgba;

class Recorder final : public ui_paint::Paint {
 public:
  struct Fill {
    Rect rect;
    Rgba colour;
  };
  struct Text {
    std::string text;
    float x, y;
    Rect clip;
    Rgba colour;
  };
  struct Image {
    std::uint64_t id;
    Rect rect;
  };
  std::vector<Fill> fills, strokes, rounded;
  std::vector<Text> texts;
  std::vector<Image> images;

  void fill_rect(Rect r, Rgba c) override { fills.push_back({r, c}); }
  void fill_rounded_rect(Rect r, ui_paint::Radii, Rgba c) override { rounded.push_back({r, c}); }
  void stroke_rect(Rect r, float, Rgba c) override { strokes.push_back({r, c}); }
  void bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  // Gives the rectangle and width back unchanged, so what a caller places inside a border is
  // recorded without an inset.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer& b, float x, float y, Rect clip, Rgba c) override {
    // The string is stored by value, so the record outlives the buffer.
    texts.push_back({b.text(), x, y, clip, c});
  }
  void icon(std::string_view, Rect, Rect, Rgba) override {}
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t id, Rect r, Rect, float, float) override { images.push_back({id, r}); }
  void layer_fill_rounded_rect(Rect, ui_paint::Radii, Rgba) override {}
  void layer_bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  void hairline(Rect, Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<Rgba, 3>, Rect) override {}
};

}  // namespace markdown_testing
