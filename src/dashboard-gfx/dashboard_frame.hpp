#pragma once
// One frame of a dashboard window recorded from its scene: the card
// pictures within their budget, the stage (the viewer's cylinder pass), and
// the viewer overlay (its rect layers and direct records by layer kind, the
// flat dashboard clipped to the content area), with the frame result the
// host paces by. The host runs the direct set's frame step
// (`ensure_direct_set`) before it. Render side only.
#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/pictures.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-scene/scene.hpp"

namespace dashboard_gfx {

// The scissor rectangles of the overlay pass in device pixels: the whole
// viewer rectangle and its content area below the 48 px header.
struct ScissorRect {
  std::uint32_t x = 0, y = 0, w = 1, h = 1;
  friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};
ScissorRect overlay_scissor(dashboard_scene::Rect4 rect, float s, std::uint32_t target_w, std::uint32_t target_h,
                            bool content);

// Records the frame of a Cards scene at time t into `colour` (and the
// context's depth view), with the deck when one is given.
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck = nullptr);

}  // namespace dashboard_gfx
