#pragma once
// Solid shapes built from explicit triangles: rounded rectangles from bands
// and corner fans, arc profiles and the fills between a polyline and a
// level (the tab painter's shape feet are built from these), mirrored
// triangle lists, and the caption fade-in opacities.
//
// They complement the mesh's rounded quads (whose corners the shader rounds
// per pixel) where a shape must be geometry: feet join the tab they hang
// from exactly and are cut by a clip. Frame thread.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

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

// The mirror of a triangle list about x = 0: x negated, order reversed.
Points mirrored(const Points& points);

// One opacity per caption of [from, to): 1, except the caption fading in
// (`appear`: its index and progress t), which gets (3 − 2t)·t².
std::vector<float> caption_opacities(std::size_t from, std::size_t to,
                                     std::optional<std::pair<std::size_t, float>> appear);

}  // namespace ui_paint
