#pragma once
// One frame of a dashboard window recorded from its scene: the card
// pictures within their budget, the stage (the viewer's cylinder pass), and
// the viewer overlay (its rect layers and direct records by layer kind, the
// flat dashboard clipped to the content area), with the frame result the
// host paces by. The host runs the direct set's frame step
// (`ensure_direct_set`) before it. Render side only.
#include <array>
#include <optional>
#include <vector>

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

// The scene's overlay values, by their scene names.
using OverlayImage = dashboard_scene::OverlayImage;
using PreviewImageItem = dashboard_scene::PreviewImageItem;
using ExtraRect = dashboard_scene::ExtraRect;

// The colour attachment of the foreign stage's pass: cleared to the colour
// (alpha 1) with `clear`, else loaded; always stored.
gpu::ColorAttachment foreign_stage_attachment(gpu::TextureView target, bool clear, std::array<float, 3> colour);

// Records the frame of a Cards scene at time t into `colour` (and the
// context's depth view), with the deck when one is given: the stage (the
// cylinder pass, or only a clear of a foreign stage), the overlay layers
// with the scene's overlay image, preview items and extra rects. The result
// carries the pictures' summary and the op builds read since the previous
// frame.
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck = nullptr);

// Refreshes the head-up display's rect batch (by revision, logical size and
// scale) from the scene's record, and its direct op record; the host draws
// them after the frame. Answers whether the rect batch was refilled. A scene
// without the record leaves nothing to draw.
bool prepare_hud(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, const BuilderContext& ctx,
                 float scale);
// Draws what `prepare_hud` prepared into the host's pass: the rect batch,
// then the op record (only with the direct set and its flat state).
void draw_hud(const ViewerGfx& shared, const Sheet& sheet, gpu::RenderPass& pass);

}  // namespace dashboard_gfx
