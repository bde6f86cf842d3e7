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

// ---- State a window keeps beside its sheet ----------------------------------

// The preview texture the second quad renderer shows, re-adopted only when
// the preview or its texture changes.
struct AdoptedPreview {
  bool present = false;
  std::uint64_t key = 0;
  gpu::TextureView texture;
  std::uint64_t slot = 0;  // in the second quad renderer
};

// (revision, logical size, scale) of a prepared rect batch.
struct LayerCache {
  bool valid = false;
  std::uint64_t revision = 0;
  float width = 0, height = 0, scale = 0;
  bool matches(std::uint64_t r, float w, float h, float s) const {
    return valid && revision == r && width == w && height == h && scale == s;
  }
};

struct ViewerOverlayState {
  explicit ViewerOverlayState(const ViewerGfx& shared);
  AdoptedPreview adopted;
  render_core::RectRenderer extra_rects;  // the flat overlay rect batch
  render_core::RectRenderer hud_rects;    // drawn by the host after the frame
  LayerCache hud_cache;
  // The direct counters as last read: the frame reports what grew since.
  std::uint64_t rebuilt_read = 0;
  double build_ms = 0;  // flat ops build time since the last read
};

// ---- The frame result's detail ----------------------------------------------

struct CardSummary {
  std::uint64_t key = 0;
  std::uint32_t width = 0, height = 0;                  // the current texture, texels
  std::uint32_t raster_width = 0, raster_height = 0;    // the one being rastered (pending), else 0
  float last_raster_ms = 0;
  bool resident = false;
  bool spare_pending = false;
};

struct FrameSummary {
  std::vector<std::uint64_t> preview_keys;  // only when a preview was rastered
  std::uint32_t cards_rastered = 0, previews_rastered = 0;
  float raster_ms = 0;
  bool more_pending = false;
  std::vector<CardSummary> cards;
  std::uint32_t spare_pending = 0;
  std::uint32_t raster_targets = 0;
  std::uint64_t op_builds = 0;
  double build_ms = 0;
  std::uint32_t deck_recorded = 0;
};

// The colour attachment of the foreign stage's pass: cleared to the colour
// (alpha 1) with `clear`, else loaded; always stored.
gpu::ColorAttachment foreign_stage_attachment(gpu::TextureView target, bool clear, std::array<float, 3> colour);

// Records the frame of a Cards scene at time t into `colour` (and the
// context's depth view), with the deck when one is given.
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck = nullptr);
// The same with the scene's further values and the window's overlay state;
// `summary`, when given, receives the frame result's detail.
FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene, double t,
                                   const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour,
                                   const DeckInput* deck, const FrameExtras& extras, ViewerOverlayState& state,
                                   FrameSummary* summary = nullptr);

// Refreshes the head-up display's rect batch (by revision, logical size and
// scale) and its direct op record; the host draws them after the frame.
// Answers whether the rect batch was refilled.
bool prepare_hud(ViewerGfx& shared, Sheet& sheet, const FrameExtras& extras, const BuilderContext& ctx, float scale,
                 ViewerOverlayState& state);
// Draws what `prepare_hud` prepared into the host's pass: the rect batch,
// then the op record (only with the direct set and its flat state).
void draw_hud(const ViewerGfx& shared, const Sheet& sheet, const ViewerOverlayState& state, gpu::RenderPass& pass);

}  // namespace dashboard_gfx
