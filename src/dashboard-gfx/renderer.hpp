#pragma once
// The renderer state the host holds for the frame builders: `ViewerGfx`,
// shared by all windows, and one `Sheet` per window, plus the builders that
// record a window's content. Today a frame is the stage background and the
// rect renderer's shapes; the viewer's cards, panels and glyphs record
// through the same entry points once they exist. Render-thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "dashboard-gfx/direct.hpp"
#include "dashboard-gfx/direct_pipelines.hpp"
#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/hud.hpp"
#include "dashboard-gfx/image_quads.hpp"
#include "dashboard-gfx/panel_gpu.hpp"
#include "dashboard-gfx/panel_shader.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "dashboard-scene/camera.hpp"
#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/image_cache.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"

namespace dashboard_gfx {

struct RasterSettings {
  // Content records rebuilt per frame at most (DASH_REBUILD_CAP); a record
  // over the cap waits for a later frame (`rebuild.deferred`).
  std::uint64_t rebuild_cap = 3;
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

// The viewer's diagnostic switches (the words of DASH_AB), in order.
struct DiagSwitches {
  bool nofar = false, notext = false, norects = false, noground = false, noband = false, novignette = false,
       nopills = false;
};

// The direct pipeline set with the glyph ladder it draws glyphs from (the
// host's ladder when it has one, else one of its own).
struct DirectSet {
  std::unique_ptr<DirectPipelines> pipes;
  std::unique_ptr<render_core::GlyphLadder> own_ladder;
  render_core::GlyphLadder* ladder = nullptr;
  std::uint32_t atlas_ceiling = 1024;
};

struct RecordCounters {
  std::uint64_t records_rebuilt = 0;
  std::uint32_t content_rebuilt = 0;
  std::uint32_t deferred_total = 0;
  std::uint32_t deferred_frame = 0;
  // Since the dashboard frame last read them (its result reports them and
  // starts them over): op records built, and the flat dashboard's summed
  // build time.
  std::uint64_t op_builds = 0;
  double build_ms = 0;
  // The flat dashboard's op records built (its share of `op_builds`).
  std::uint32_t flat_builds = 0;
  void rebuilt() {
    ++records_rebuilt;
    ++op_builds;
  }
};

// The preview texture the second overlay quad renderer shows (the kind-6
// layer), re-adopted into its slot only when the preview or its texture
// changes.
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

struct CardGpu;

// A preview picture (a browser preview keyed by dashboard id); the flat
// pass may embed it.
struct PreviewEntry {
  std::uint64_t key = 0;
  gpu::TextureView view;  // the picture, once rastered
  bool resident = false;
  std::shared_ptr<CardGpu> gpu;
  bool owed = false;  // its last raster waits for glyphs (it is rastered again)
};

// The picture budget carried from frame to frame.
struct BudgetState {
  std::size_t cursor = 0;
  bool more = false;
  std::optional<std::size_t> focus;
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
  AdoptedPreview adopted_preview;  // in `quads_previews`
  std::optional<bool> prepared_fill;
  RasterSettings raster;
  LodBudget lod;
  // The glyph rasteriser: present when the host booted with fonts.
  std::unique_ptr<render_core::GlyphLadder> ladder;
  std::uint64_t ladder_frame = 0;  // frames stepped, one per drawn main-window frame
  bool ladder_stepped = false;     // the direct set stepped the ladder this frame
  bool has_glyph_rasteriser() const { return ladder != nullptr; }

  // The direct pipeline set: absent until `ensure_direct_set` builds it.
  std::unique_ptr<DirectSet> direct;
  std::uint8_t fill_mode = 2;  // 0 cut, 1 legacy, 2 never built
  std::uint64_t direct_generation = 0;
  std::uint64_t frame_number = 0;
  DiagSwitches diag;
  RecordCounters counters;
  std::vector<PreviewEntry> previews;
  // One raster slot per raster of a frame, grown to the most seen.
  std::vector<RasterSlot> raster_slots;
  // Per-frame lists handed back after each frame so their storage stays.
  std::vector<std::uint8_t> translucent;
  std::vector<std::optional<dashboard_scene::LabelPlacement>> pills;
  // Wakes the render loop when finished glyphs land (absent inline).
  std::shared_ptr<std::function<void()>> waker;
};

struct TimestampSlot {
  gpu::QuerySet query_set;
  std::uint32_t base = 0;
};

// The deck snapshot texture of a window: the multisampled colour resolved
// into a texture the deck can draw.
class DeckSnapshotTexture {
 public:
  // Makes the texture "deck dashboard snapshot" ready at w x h in `format`
  // (a new one only when absent or of another size) and registers its view
  // with `quads` under one slot (new the first time, the same afterwards);
  // answers the view and the slot.
  std::pair<gpu::TextureView, std::uint64_t> ensure(gpu::Device& device, std::uint32_t w, std::uint32_t h,
                                                    gpu::TextureFormat format, render_core::QuadRenderer& quads);
  std::uint64_t next_key() { return ++key_; }

 private:
  gpu::Owned<gpu::TextureView> view_;
  std::uint32_t w_ = 0, h_ = 0;
  gpu::TextureFormat format_ = gpu::TextureFormat::Undefined;
  std::optional<std::uint64_t> slot_;
  std::uint64_t key_ = 0;
};

// One card of the viewer: its picture resources and its seven direct op
// records (content, band title, two pill lines, ring label, two spare).
struct CardGpu {
  CardGpu(const ViewerGfx& shared, std::uint64_t key);
  std::uint64_t key = 0;
  PanelGpu panel;
  std::array<RecordCache, 7> records;
  // The picture path: the content revision last rastered (none: stale)
  // with the image table revision its pictures were drawn at (0 for
  // content that draws none, `picture_images`), the last raster's cost,
  // whether the picture has been shown.
  std::optional<std::uint64_t> rastered;
  std::uint64_t rastered_images = 0;
  // The glyph atlas's adoption count when it was rastered: a raster that
  // owed glyphs (`PanelGpu::raster_owed`) is stale once the count moves.
  std::uint64_t rastered_epoch = 0;
  float last_raster_ms = 0;
  bool resident = false;
};

// The ghost pane: its picture and its label record.
struct GhostGpu {
  explicit GhostGpu(const ViewerGfx& shared);
  Ghost ghost;
  RecordCache label;
  bool absent = true;  // no raster yet
};

// A deck entry's picture: its content recorded into a texture allocated in
// steps of 256 texels, shown by the deck strip.
struct DeckCardGpu {
  DeckCardGpu(const ViewerGfx& shared, std::uint64_t key);
  std::uint64_t key = 0;
  std::uint32_t alloc_w = 0, alloc_h = 0;
  gpu::Owned<gpu::Texture> texture, msaa;
  gpu::Owned<gpu::TextureView> view, msaa_view;
  std::optional<std::uint64_t> slot;  // in the deck quad batch
  render_core::RectRenderer rects_a, rects_b;
  // The content's image quads (base, overlay) from the image table, and the
  // table revision they were drawn at: a tile that lands after the card was
  // drawn draws the card again.
  ImageQuads images_a, images_b;
  std::uint64_t images_revision = 0;
  std::vector<FlatSlot> records;  // A and B
  std::uint64_t records_generation = 0;
  std::optional<std::uint64_t> revision;  // none after a texture change
  std::uint32_t px_w = 0, px_h = 0;
};

// The flat dashboard's rect layers' upload key: (revision, Wl, Hl, s) of
// the last upload of its two rect batches.
struct FlatLayer {
  std::optional<std::tuple<std::uint64_t, float, float, float>> upload_key;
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
  // The viewer's cylinder pass.
  gpu::Owned<gpu::Buffer> vignette_uniform;
  gpu::Owned<gpu::BindGroup> vignette_bind;
  std::vector<std::unique_ptr<CardGpu>> cards;  // one per scene card, in scene order
  std::unique_ptr<GhostGpu> ghost;
  std::optional<std::uint64_t> ghost_version;  // the ghost content last rastered
  std::vector<std::uint64_t> preview_keys;     // the scene's, as last synced
  BudgetState budget;
  std::optional<TimestampSlot> timestamps;
  // The flat dashboard (drawn in the viewer overlay pass): its rect
  // layers A and B.
  LayerRenderers flat_rects;
  FlatLayer flat;
  // The flat dashboard's image quads (base, overlay: a hub tab's avatars)
  // with their cache (revision, logical size, scale, image table revision):
  // a tile that lands after the dashboard was recorded draws it again.
  ImageQuads flat_images_a, flat_images_b;
  std::optional<std::tuple<std::uint64_t, float, float, float, std::uint64_t>> flat_image_key;
  // The viewer overlay: eight rect layers with their caches (revision,
  // logical size, scale), and the direct flat records of the flat
  // dashboard (A, B), the head-up display and the eight layers, made under
  // one direct set generation.
  std::vector<render_core::RectRenderer> overlay_layers;
  std::array<std::optional<std::tuple<std::uint64_t, float, float, float>>, 8> overlay_keys;
  // Each layer's image quads (the modal layer's avatars and the like) with
  // their cache (revision, logical size, scale, image table revision).
  std::vector<ImageQuads> overlay_images;
  std::array<std::optional<std::tuple<std::uint64_t, float, float, float, std::uint64_t>>, 8> overlay_image_keys;
  std::vector<FlatSlot> viewer_slots;
  std::uint64_t viewer_slots_generation = 0;
  // The deck: its cards' pictures and the strip's quad batch. `deck_owed`:
  // some card's recording still waits for glyphs or bitmaps (set by
  // `record_deck_cards`): the frame asks for another, so the card is
  // recorded again once the atlas has them.
  std::vector<std::unique_ptr<DeckCardGpu>> deck_cards;
  bool deck_owed = false;
  render_core::QuadRenderer deck_quads;
  std::optional<std::uint64_t> snapshot_slot;  // the live dashboard's snapshot in the deck batch
  // The flat dashboard's extra rects, refilled every frame; the head-up
  // display's rect batch with its cache (the host draws it after the frame).
  render_core::RectRenderer extra_rects;
  render_core::RectRenderer hud_rects;
  LayerCache hud_cache;
};

// What the builders are handed for one frame.
struct BuilderContext {
  gpu::Device& device;
  gpu::TextureView msaa_view;
  gpu::TextureView depth_view;
  std::uint32_t width, height;
  // The frame is to be read back: records draw at its own rungs
  // (`RecorderSettings::current_rungs`).
  bool readback = false;
};
struct TimestampWrites {
  gpu::QuerySet query_set;
  std::uint32_t base = 0;
};

// Begins a pass on the window's multisampled colour target, cleared to
// `background` (linear RGBA) and stored, writing the pass's begin and end
// timestamps when the frame has a query set.
gpu::RenderPass begin_cleared_pass(gpu::CommandEncoder& encoder, const BuilderContext& ctx,
                                   const std::array<float, 4>& background, const char* label,
                                   const std::optional<TimestampWrites>& timestamps);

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

// Uploads a draw list's vertices to a rect renderer for `wl` x `hl` logical
// px at display scale `s`, straight from the list (the renderer's mesh is
// left empty: a copy there would only stay behind after the upload).
void refill_rects(render_core::RectRenderer& r, std::span<const dashboard_scene::DrawVertex> vertices, float wl,
                  float hl, float s);

}  // namespace dashboard_gfx
