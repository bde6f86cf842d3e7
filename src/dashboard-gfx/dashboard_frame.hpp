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

// ---- What a frame reads beyond the Cards scene -------------------------------

// The overlay image the first quad renderer shows (kind 0, with the image
// flag): pushed through the image cache at the display scale, alpha 1.
struct OverlayImage {
  std::uint64_t key = 0;
  dashboard_scene::Rect4 rect;  // logical px
  std::array<float, 4> tint{1, 1, 1, 1};
};

// An image item of the kind-6 overlay record: a preview picture by key.
struct PreviewImageItem {
  std::uint64_t preview_key = 0;
  dashboard_scene::Rect4 rect;
  float radius = 0;
  float alpha = 1;
  dashboard_scene::Rect4 clip;
};

// An extra rectangle of the flat dashboard's overlay (linear colour).
struct ExtraRect {
  dashboard_scene::Rect4 rect;
  std::array<float, 4> colour{};
  std::array<float, 4> radii{};  // top-left, top-right, bottom-right, bottom-left
};

struct FrameExtras {
  // A stage that belongs to a foreign view is only cleared (with `clear`)
  // or kept; the cylinder pass is not recorded.
  bool foreign_stage = false;
  bool clear = false;
  std::array<float, 3> clear_colour{};
  std::optional<OverlayImage> image;            // present: the image flag
  std::vector<PreviewImageItem> preview_items;  // of the kind-6 record
  std::vector<ExtraRect> extra_rects;
  const dashboard_scene::DrawList* hud = nullptr;  // the head-up display's record
};

// The colour attachment of the foreign stage's pass: cleared to the colour
// (alpha 1) with `clear`, else loaded; always stored.
gpu::ColorAttachment foreign_stage_attachment(gpu::TextureView target, bool clear, std::array<float, 3> colour);

// Records the frame of a Cards scene at time t into `colour` (and the
// context's depth view), with the deck when one is given. The result carries
// the pictures' summary and the op builds read since the previous frame.
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck = nullptr);
// The same with the scene's further values (foreign stage, overlay image,
// kind-6 image items, extra rects, the head-up display's record).
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck, const FrameExtras& extras);

// Refreshes the head-up display's rect batch (by revision, logical size and
// scale) and its direct op record; the host draws them after the frame.
// Answers whether the rect batch was refilled.
bool prepare_hud(ViewerGfx& shared, Sheet& sheet, const FrameExtras& extras, const BuilderContext& ctx, float scale);
// Draws what `prepare_hud` prepared into the host's pass: the rect batch,
// then the op record (only with the direct set and its flat state).
void draw_hud(const ViewerGfx& shared, const Sheet& sheet, gpu::RenderPass& pass);

}  // namespace dashboard_gfx
