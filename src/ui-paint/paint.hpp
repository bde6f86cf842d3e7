#pragma once
// UI toolkit: the paint interface and the UI painter.
//
// `Paint` is the one interface widgets and panes draw through: sixteen
// operations for fills, rounded and bordered rects, outlines, hairlines,
// text, icons, images, polylines and triangles. The same widget code draws
// into a window, a capture or a clipping/offsetting wrapper that forwards to
// another `Paint`.
//
// `UiPainter` implements it over two targets the frame lends it for one
// paint call: the frame's `Mesh` (all solid geometry, colours converted to
// linear light) and the frame's `DrawLists` (text runs and layer shapes the
// render side draws in later passes). A painter is a stack value of one
// pane's paint call on the frame thread; it owns nothing, takes no locks and
// must never outlive the mesh, lists and icon set it borrows.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace text_engine {
class Buffer;
}
namespace ui_icons {
class IconSet;
}

namespace ui_paint {

// Corner radii: top-left, top-right, bottom-right, bottom-left.
using Radii = std::array<float, 4>;
using Point = render_core::Point;
using Mesh = render_core::Mesh;

// A laid-out text and where it goes, in target coordinates.
struct TextRun {
  const text_engine::Buffer* layout = nullptr;
  float origin_x = 0, origin_y = 0;
  Rect clip;
  std::uint32_t colour = 0;  // 0xAARRGGBB
  float scale = 1;
};

// Layer shapes: drawn anti-aliased by the render side after the mesh.
struct LayerImage {
  static constexpr std::uint32_t kind = 0;
  float radius = 0;  // × scale
  float alpha = 1;   // × opacity
  std::uint64_t image = 0;
  Rect rect;         // target rect, unclipped
  Rect visible;      // rect ∩ clip
};
struct LayerRoundedRect {
  static constexpr std::uint32_t kind = 1;
  Rgba colour;       // sRGB bytes kept, alpha × opacity
  Rect rect;
  Radii radii{};     // × scale
  Rect visible;
};
struct LayerBorderedRect {
  static constexpr std::uint32_t kind = 3;
  float width = 0;   // × scale
  Rgba border;
  Rgba fill;
  Rect rect;
  Radii radii{};
  Rect visible;
};
using LayerShape = std::variant<LayerImage, LayerRoundedRect, LayerBorderedRect>;
inline std::uint32_t layer_kind(const LayerShape& s) {
  return std::visit([](const auto& v) { return v.kind; }, s);
}

// Owned by the frame; painters only append.
struct DrawLists {
  std::vector<TextRun> text_runs;
  std::vector<LayerShape> layer_shapes;
  void clear() {
    text_runs.clear();
    layer_shapes.clear();
  }
};

// Opaque words a wrapper passes through `placeholder`.
using PlaceholderTag = std::array<std::uint64_t, 2>;

class Paint {
 public:
  virtual ~Paint() = default;
  virtual void fill_rect(Rect rect, Rgba colour) = 0;
  virtual void fill_rounded_rect(Rect rect, Radii radii, Rgba colour) = 0;
  virtual void stroke_rect(Rect rect, float width, Rgba colour) = 0;
  void fill_rounded_rect_uniform(Rect rect, float radius, Rgba colour) {
    fill_rounded_rect(rect, {radius, radius, radius, radius}, colour);
  }
  virtual void bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) = 0;
  // The content rect inside a border drawn by `bordered_rounded_rect`, and
  // the border's effective width; draws nothing.
  virtual std::pair<Rect, float> inset_rect(Rect rect, float width) = 0;
  virtual void text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) = 0;
  virtual void icon(std::string_view name, Rect rect, Rect clip, Rgba colour) = 0;
  virtual void embed(std::uint32_t id, Rect rect, void* extra) = 0;
  virtual void placeholder(PlaceholderTag tag, Rect rect, Rect clip) = 0;
  virtual void image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) = 0;
  virtual void layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) = 0;
  virtual void layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) = 0;
  virtual void hairline(Rect rect, Rgba colour) = 0;
  virtual void stroke_polyline(std::span<const Point> points, float width, Rect clip, Rgba colour) = 0;
  virtual void fill_triangle(std::array<Point, 3> points, std::array<Rgba, 3> colours, Rect clip) = 0;
};

// Draws items embedded in text (small icons chosen by id) for `embed`.
class EmbedHost {
 public:
  virtual ~EmbedHost() = default;
  virtual void draw(Paint& painter, std::uint32_t id, Rect rect, void* extra) = 0;
};

class UiPainter final : public Paint {
 public:
  // Defaults as panes build it: no translation, scale 1, opacity 1, no embed
  // host, no snapping; `snap_capable` when the pixel scale is positive.
  UiPainter(Mesh& mesh, DrawLists& lists, const ui_icons::IconSet& icons, Rect clip, Rgba placeholder_colour,
            float pixel_scale);
  // The painter keeps the icon set by reference: a temporary set would be
  // gone before the first icon is drawn.
  UiPainter(Mesh& mesh, DrawLists& lists, ui_icons::IconSet&& icons, Rect clip, Rgba placeholder_colour,
            float pixel_scale) = delete;

  bool snap_capable = false;
  float pixel_scale = 0;
  Mesh& mesh;
  DrawLists& lists;
  const ui_icons::IconSet& icons;
  float translation_x = 0, translation_y = 0;
  Rect clip;  // target coordinates
  Rgba placeholder_colour;
  EmbedHost* embed_host = nullptr;
  float scale = 1;
  float opacity = 1;
  bool snapping = false;

  void set_opacity(float a);

  void fill_rect(Rect rect, Rgba colour) override;
  void fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override;
  void stroke_rect(Rect rect, float width, Rgba colour) override;
  void bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override;
  std::pair<Rect, float> inset_rect(Rect rect, float width) override;
  void text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) override;
  void icon(std::string_view name, Rect rect, Rect clip, Rgba colour) override;
  void embed(std::uint32_t id, Rect rect, void* extra) override;
  void placeholder(PlaceholderTag tag, Rect rect, Rect clip) override;
  void image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) override;
  void layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override;
  void layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override;
  void hairline(Rect rect, Rgba colour) override;
  void stroke_polyline(std::span<const Point> points, float width, Rect clip, Rgba colour) override;
  void fill_triangle(std::array<Point, 3> points, std::array<Rgba, 3> colours, Rect clip) override;

  // A logical rect in target coordinates.
  Rect to_target(Rect rect) const;

 private:
  bool snaps() const { return snapping && snap_capable; }
  void push_clipped_square(Rect target, const Linear& colour);
  void push_rounded(Rect target, Radii target_radii, const Linear& colour);
};

// Intersection with a clip: origin the componentwise max, far corner the
// componentwise min, size never negative; a NaN in a comparison keeps the
// rect's own value.
Rect intersect(Rect rect, Rect clip);
inline bool non_empty(Rect r) { return r.width > 0 && r.height > 0; }

enum class ClipKind : std::uint8_t { Inside, Clipped, Outside };
struct ClipResult {
  ClipKind kind = ClipKind::Outside;
  Rect rect;  // the rect (Inside) or the intersection (Clipped)
};
ClipResult clip_rect(Rect rect, Rect clip);

namespace painter {

// A link-style caption: colour and underline from `Caption::text_colour`,
// alpha (1 enabled, 0.4 disabled) × opacity × the colour's alpha byte.
void caption_text(Paint& painter, const IconButton& caption, const text_engine::Buffer& label,
                  const Palette& palette, float opacity, Rect clip);
void caption_text_at(Paint& painter, const IconButton& caption, const text_engine::Buffer& label, float x, float y,
                     float underline_y, float underline_width, const Palette& palette, float opacity, Rect clip);

}  // namespace painter

}  // namespace ui_paint
