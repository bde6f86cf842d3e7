#pragma once
// The renderer state the host holds for the frame builders: `ViewerGfx`,
// shared by all windows, and one `Sheet` per window, plus the builders that
// record a window's content. Today a frame is the stage background and the
// rect renderer's shapes; the viewer's cards, panels and glyphs record
// through the same entry points once they exist. Render-thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/hud.hpp"
#include "dashboard-gfx/panel_shader.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/image_cache.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"

namespace dashboard_gfx {

struct RasterSettings {
  std::uint64_t budget = 3;
  std::uint32_t mode = 0;
  std::array<bool, 3> flags{};
};
struct LodBudget {
  std::uint64_t k = 8;
  std::uint64_t glass = 3;
  float allowance_ms = 6.0f;
};

// One offscreen extent a window keeps for dashboard previews.
struct Extent {
  std::uint64_t id = 0;
  std::uint32_t width = 0, height = 0;
  float density = 0;
  std::uint8_t kind = 0;  // 0 glass, 1 picture
  std::optional<std::pair<std::uint32_t, std::uint32_t>> retarget;
};

// State shared by every window's recording.
struct ViewerGfx {
  ViewerGfx(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);

  gpu::Device device;
  gpu::TextureFormat format;
  std::uint32_t sample_count;
  std::uint32_t max_texture_2d = 0;
  std::map<std::uint64_t, std::shared_ptr<const Label>> labels;
  std::uint32_t label_generation = 0;
  std::vector<std::uint64_t> host_extents;  // keys registered by targets
  bool deck_snapshot_requested = false;  // the snapshot-pending flag
  // Images the direct records draw, by key; `images.revision` moves on
  // every put and forget.
  ImageTable images;
  render_core::ImageCache image_cache;
  std::vector<PanelRasterTarget> raster_targets;
  // The panel quad, shaders, pipelines, sampler, blank texture and mip
  // generator, built once per device.
  std::unique_ptr<PanelPipelines> panels;
  // The overlay's kind-0 layer and the image cache's textures; the adopted
  // preview textures.
  std::unique_ptr<render_core::QuadRenderer> quads_overlay;
  std::unique_ptr<render_core::QuadRenderer> quads_previews;
  std::uint32_t rebuild_cap = 3;  // direct records rebuilt per frame at most
  std::optional<bool> prepared_fill;
  RasterSettings raster;
  LodBudget lod;
  // The glyph rasteriser: present when the host booted with fonts.
  std::unique_ptr<render_core::GlyphLadder> ladder;
  std::uint64_t ladder_frame = 0;  // frames stepped, one per drawn main-window frame
  bool has_glyph_rasteriser() const { return ladder != nullptr; }
};

// The deck snapshot texture of a window: the multisampled colour resolved
// into a texture the deck can draw.
class DeckSnapshotTexture {
 public:
  // Makes the texture ready at w x h in `format`; answers its view.
  gpu::TextureView ensure(gpu::Device& device, std::uint32_t w, std::uint32_t h, gpu::TextureFormat format);
  std::uint64_t next_key() { return ++key_; }

 private:
  gpu::Owned<gpu::TextureView> view_;
  std::uint32_t w_ = 0, h_ = 0;
  gpu::TextureFormat format_ = gpu::TextureFormat::Undefined;
  std::uint64_t key_ = 0;
};

// Per-window renderer state.
struct Sheet {
  explicit Sheet(const ViewerGfx& shared);
  render_core::RectRenderer content;  // the window's content layer
  render_core::RectRenderer overlay;  // drawn in the main window's final pass
  bool overlay_prepared = false;
  HudText hud_text;  // the head-up display's text (main window only)
  bool hud_prepared = false;
  DeckSnapshotTexture deck_snapshot;
  std::vector<Extent> extents;
  std::vector<std::uint64_t> host_extent_keys;
};

// What the builders are handed for one frame.
struct BuilderContext {
  gpu::Device& device;
  gpu::TextureView msaa_view;
  gpu::TextureView depth_view;
  std::uint32_t width, height;
};
struct TimestampWrites {
  gpu::QuerySet query_set;
  std::uint32_t base = 0;
};

// Frame preparation: rebuilds the fill-dependent state when the fill flag
// changes and stores the flag.
void prepare_frame(ViewerGfx& shared, Sheet& target, bool fill_cut, bool fill_flag);
void apply_command(ViewerGfx& shared, const HostCommand& command);
// The image messages (put, forget, snapshot request); other kinds are
// ignored here.
void apply_image_message(ViewerGfx& shared, HostCommand message);
bool label_is_current(const ViewerGfx& shared, std::uint64_t key, std::uint32_t value);

FrameResult record_dashboard_frame(ViewerGfx& shared, Sheet& target, const ViewerFrame& frame, double scene_ms,
                                const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                                std::optional<TimestampWrites> timestamps);
FrameResult record_sheet_frame(ViewerGfx& shared, Sheet& target, const SheetFrame& frame,
                               const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                               std::optional<TimestampWrites> timestamps);
// Prepares the head-up display's text for the final pass: steps the glyph
// ladder once and uploads the record's glyph quads. Answers whether glyphs
// are still owed. Nothing without a glyph rasteriser or a record.
bool prepare_hud(ViewerGfx& shared, Sheet& target, const ViewerFrame& frame, const BuilderContext& ctx);
// Prepares the overlay layer the final pass draws.
void record_viewer_overlay(ViewerGfx& shared, Sheet& target, const ViewerFrame& frame,
                           const BuilderContext& ctx);

}  // namespace dashboard_gfx
