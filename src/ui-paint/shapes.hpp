#pragma once
// Solid shapes built from explicit triangles: arc profiles and the fills
// between a polyline and a level (the tab painter's shape feet are built
// from these), mirrored triangle lists, and the caption fade-in opacities.
//
// They complement the mesh's rounded quads (whose corners the shader rounds
// per pixel, so a rounded rectangle is never tessellated) where a shape
// must be geometry: feet join the tab they hang from exactly and are cut by
// a clip. Frame thread.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace ui_paint {

using Points = std::vector<render_core::Point>;

// 13 points of a quarter arc: r′·(1 − cos θk, 1 − sin θk), r′ = min(max(r, 0), size).
Points corner_profile(float size, float r);
// Triangles between a polyline (x increasing) and the line y = level.
Points fill_below(const Points& points, float level);

// The mirror of a triangle list about x = 0: x negated, order reversed.
Points mirrored(const Points& points);

// One opacity per caption of [from, to): 1, except the caption fading in
// (`appear`: its index and progress t), which gets (3 − 2t)·t².
std::vector<float> caption_opacities(std::size_t from, std::size_t to,
                                     std::optional<std::pair<std::size_t, float>> appear);

}  // namespace ui_paint
