#pragma once
// Solid shapes built from explicit triangles: rounded rectangles from bands
// and corner fans, the tab silhouette behind each caption, the caption close
// button and the caption fade-in opacities.
//
// They complement the mesh's rounded quads (whose corners the shader rounds
// per pixel) where a shape must be geometry: silhouettes join their
// neighbours exactly and caps are cut by a clip. Frame thread; the
// silhouette cache is owned by the tab painter.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace ui_icons {
class IconSet;
}

namespace ui_paint {

using Points = std::vector<render_core::Point>;

// A rounded rectangle as 3 bands and 4 corner fans (48 triangles); a radius
// of 0 or less is one plain rectangle. The radius is limited to half of
// either side.
void rounded_rect(render_core::Mesh& mesh, Rect rect, float radius, const Linear& colour);

// 12 triangles of a quarter disc of radius r around (0, 0) in the quadrant
// of the signs (sx, sy).
Points quarter_fan(float r, float sx, float sy);
// 13 points of a quarter arc: r′·(1 − cos θk, 1 − sin θk), r′ = min(max(r, 0), size).
Points corner_profile(float size, float r);
// Triangles between a polyline (x increasing) and the line y = level.
Points fill_below(const Points& points, float level);
// The same, the corner near x = 0 rounded against a circle of radius a
// raised by a − b (used when a > b).
Points fill_below_clipped(const Points& points, float level, float a, float b);

// The silhouette behind a tab caption: a left cap, a middle rectangle and a
// right cap (the left one mirrored). Caps are cached per key.
class TabSilhouette {
 public:
  void ensure(float height, float cap_radius, float inner_radius);
  // `clip`: how much of the left cap's width is kept square at its foot;
  // below the cap width, a left cap rounded against it is built on the spot.
  void fill(render_core::Mesh& mesh, Rect rect, float cap_radius, float inner_radius, const Linear& colour,
            float clip);
  // The same shape in `outline` with the fill inset by `width` on the sides
  // and the top (the foot stays open where the tab meets its panel).
  void fill_outlined(render_core::Mesh& mesh, Rect rect, float cap_radius, float inner_radius, const Linear& fill,
                     const Linear& outline, float width, float clip);

  const Points& left_cap() const { return left_; }
  const Points& right_cap() const { return right_; }
  std::size_t builds() const { return builds_; }

 private:
  bool valid_ = false;
  float height_ = 0, cap_ = 0, inner_ = 0;
  Points left_, right_;
  std::size_t builds_ = 0;
  std::unique_ptr<TabSilhouette> outline_fill_;  // the outline variant's fill, cached alike
};

// The mirror of a triangle list about x = 0: x negated, order reversed.
Points mirrored(const Points& points);

struct CloseVariant {
  Rgba background;
  Rgba icon;
};
struct CloseButtonStyle {
  CloseVariant normal;
  CloseVariant hovered;
  float radius = 4;
  float icon_size = 10;
};
void paint_close_button(render_core::Mesh& mesh, Rect rect, const CloseButtonStyle& style,
                        const ui_icons::IconSet& icons, float pointer_x, float pointer_y, float opacity);

// One opacity per caption of [from, to): 1, except the caption fading in
// (`appear`: its index and progress t), which gets (3 − 2t)·t².
std::vector<float> caption_opacities(std::size_t from, std::size_t to,
                                     std::optional<std::pair<std::size_t, float>> appear);

}  // namespace ui_paint
