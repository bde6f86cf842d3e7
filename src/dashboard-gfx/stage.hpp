#pragma once
// The stage a window shows before the viewer draws dashboards onto it: the
// stage background and a few cards in rect-renderer shapes (rounded cards,
// header bands, hairlines and pills), laid out for the window's logical size.
// Plain data; any thread.
#include <cstdint>

#include "dashboard-gfx/frame.hpp"
#include "render-core/mesh.hpp"

namespace dashboard_gfx {

// sRGB byte to linear light (the plain power 2.2 the UI uses).
float srgb_to_linear(std::uint8_t c);

// Appends the stage's shapes for a logical w x h window to `mesh`.
void build_stage_shapes(render_core::Mesh& mesh, float width, float height);

// The stage for a window of px_w x px_h physical pixels at `scale`.
SceneContent stage_scene(std::uint32_t px_w, std::uint32_t px_h, float scale);

}  // namespace dashboard_gfx
