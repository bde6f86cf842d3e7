#pragma once
// Direct recording and upload: a dashboard record's content turned into the
// vertex and instance data of the direct pipelines, kept on the GPU and
// drawn.
//
// The recorder converts posed operations and positioned glyphs into
// `QuadInstance` records, clipped, coloured and cut at the panel's stations
// (so the vertex placement never tessellates). A `RecordCache` keeps one
// posed record's rect and quad buffers and re-records only when the record,
// the atlas or the record's text rungs changed: an unchanged record costs
// no upload. Flat slots (window-space content) and raster slots (records
// rastered into single-sampled textures) carry their own uniform blocks.
//
// Everything here runs on the thread that renders; there are no locks of
// its own. Missing glyphs and bitmaps are never errors: they are requested
// from the atlas or appended to the miss list, and the owed flag makes the
// owner record again once the atlas caught up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dashboard-gfx/direct_pipelines.hpp"
#include "dashboard-scene/draw_list.hpp"
#include "gpu/gauge.hpp"
#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/mesh.hpp"
#include "ui-paint/text_painter.hpp"

namespace dashboard_gfx {

// One posed operation of a record (72 bytes). Kind 0 draws a bitmap by id
// (`word` the id, `border` its one corner radius), kind 1 a filled rounded
// rect, kind 2 nothing, kind 3 a bordered rounded rect (`border` the width,
// `inner_alpha` and the inner colour in `word`'s high half). Colours are
// sRGB bytes: the outer r, g, b in bits 16-23, 8-15, 0-7 of `word`, the
// inner ones in bits 48-55, 40-47, 32-39.
struct PosedOp {
  std::uint32_t kind = 1;
  float alpha = 1;
  float border = 0;
  float inner_alpha = 1;
  std::uint64_t word = 0;
  float rect[4] = {};
  float radii[4] = {};
  float clip[4] = {};

  static PosedOp fill(const float rect[4], const float radii[4], std::uint32_t rgb, float alpha, const float clip[4]);
};
static_assert(sizeof(PosedOp) == 72, "posed operations are 72-byte records");

using PosedGlyph = dashboard_scene::DrawGlyph;

struct RecorderSettings {
  bool flat_or_exact = false;  // glyphs looked up by their identity key first
  float offset_x = 0, offset_y = 0;  // added to pen positions before scaling
  float glyph_scale = 1;  // g: content px to atlas px for identity lookups
  float atlas_scale = 1;  // s: the same for rung lookups, bitmaps, border snap (floored at 0.001)
  bool prerequest = false;  // request every glyph at the current scale when it changes
  // Draw at this frame's rungs: a record kept from an earlier scale (its
  // rungs moved, nothing else changed) is recorded again. A frame that is
  // read back asks for it, so its picture does not depend on the frame in
  // which each record happened to be built last.
  bool current_rungs = false;
};

struct BitmapKey {
  std::uint64_t id = 0;
  std::uint32_t px = 0;
  friend bool operator==(const BitmapKey&, const BitmapKey&) = default;
};

// Where a record's bitmap pixels come from: square RGBA at `px` texels a
// side, or nothing (the key then goes on the miss list).
class BitmapSource {
 public:
  virtual ~BitmapSource() = default;
  virtual std::optional<std::span<const std::uint8_t>> pixels(BitmapKey key) const = 0;
};

// A record's content as the recorder reads it.
struct DirectContent {
  std::span<const render_core::MeshVertex> interiors;  // opaque pieces, bin after bin
  std::span<const std::uint32_t> bin_ends;             // cumulative end of each bin
  std::span<const render_core::MeshVertex> rects;
  std::span<const PosedOp> ops;
  std::span<const PosedGlyph> glyphs;
  std::span<const PosedOp> after_ops;
  float width = 1, height = 1;  // content px
  std::uint64_t generation = 0;
  // The image table revision its bitmap ops were made at (a body's
  // pictures, `pictured_content`); 0 for content that draws none. A record
  // follows the table only while this is set.
  std::uint64_t images = 0;
};

// A linear channel (0..1) as the sRGB byte whose decode in the quad
// pipeline (the piecewise curve) gives the same light back; NaN is 0,
// above 1 is 255.
std::uint32_t srgb_byte(float linear);

// A body's floating items (its extra text items: the spotlight's shades
// first, then each shown pane's own floating quads, such as a tab box's
// fading ghost) as fill ops, in their order and in the body's own space:
// each item's rectangle, corner radii and clip, its 8-bit linear channels
// as the sRGB bytes the quad pipeline decodes, its alpha byte as the op's
// alpha. Items with no alpha are left out. `out` is emptied first and keeps
// its storage.
void item_ops(const dashboard_scene::DrawList& list, std::vector<PosedOp>& out);

// The content of a scene draw list: interiors from its cut, rects from its
// base vertices, glyphs from its base glyphs, and its floating items as
// after-glyph ops (`item_ops` into `items`), so they lie over the body and
// its text. Spans into the list and into `items`, which must outlive the
// content.
DirectContent direct_content(const dashboard_scene::DrawList& list, std::vector<PosedOp>& items);

// The glyphs of one layer of a draw list (its overlay glyphs, else its base
// glyphs) as a record's content of `w` x `h` logical px. Spans into the list.
DirectContent glyph_content(const dashboard_scene::DrawList& list, bool overlay, float w, float h);

// Whether identity misses warm the three sibling bins: true unless
// `DASH_NO_BIN_WARM` is present (any value). Read once per process.
bool bin_warm_enabled();
// The same decision from an explicit environment value (for tests; writes
// the diagnostic line when present).
bool bin_warm_from(const char* env_value);

// The rung size a bitmap `width_px` device pixels wide is drawn at.
std::uint32_t bitmap_rung_px(float width_px);

// Appends `q`, cut into station-wide pieces of `station_width` (0: whole).
void push_split(std::vector<QuadInstance>& quads, const QuadInstance& q, float station_width);

struct RecordOutcome {
  bool owed = false;    // some glyph or bitmap missing or from a substitute rung
  bool missed = false;  // bitmap misses were appended
};

// Appends the quads of ops, glyphs and after-glyph ops in that order.
RecordOutcome record_ops(std::span<const PosedOp> ops, std::span<const PosedGlyph> glyphs,
                         std::span<const PosedOp> after_ops, const RecorderSettings& settings,
                         render_core::GlyphLadder* atlas, const BitmapSource* bitmaps, std::vector<BitmapKey>& misses,
                         std::vector<QuadInstance>& quads, float station_width);

// The growth-and-write rule: (re)create when absent or below `bytes` (the
// next power of two, at least 1024, up to 64 KiB; past that an eighth of
// room, rounded up to 4 KiB; never shrinks), then write at offset 0.
void ensure_vertex_buffer(gpu::Device& device, gpu::Owned<gpu::Buffer>& buffer, std::uint64_t& capacity,
                          const void* bytes, std::uint64_t size, const char* label);

// The split rect vertices the calling thread keeps between its record
// uploads: at most `kKeptSplitBytes`, freed after a larger upload.
inline constexpr std::size_t kKeptSplitBytes = std::size_t{256} << 10;
std::size_t kept_split_bytes();

// The CPU side of every record cache in the process (the vectors a cache
// keeps between uploads; its vertex buffers count as GPU buffers), one item
// per cache that recorded, moved by `upload_record`.
gpu::ByteGauge& record_cache_gauge();

struct RecordCache {
  bool valid = false;
  std::uint64_t generation = 0;
  std::vector<std::uint32_t> bin_ends;
  gpu::Owned<gpu::Buffer> rects_vb;
  std::uint64_t rects_capacity = 0;
  std::uint32_t interior_count = 0, rect_count = 0;
  std::vector<QuadInstance> quads;
  gpu::Owned<gpu::Buffer> quads_vb;
  std::uint64_t quads_capacity = 0;
  std::uint32_t quad_count = 0;
  // The key the quads were recorded with.
  bool recorded = false;
  std::uint64_t quad_generation = 0;
  std::uint64_t atlas_generation = 0, atlas_epoch = 0;
  std::uint32_t exact_word = 0;
  std::vector<float> rungs;
  // The text rungs last computed, by (record generation, atlas scale bits):
  // an unchanged record at an unchanged scale does not walk its glyphs.
  std::optional<std::pair<std::uint64_t, std::uint32_t>> rungs_key;
  std::vector<float> rungs_now;
  bool owed = false;
  std::optional<std::pair<float, std::uint64_t>> prerequested;  // scale bits, generation
  bool used_this_frame = false;
  std::uint64_t bytes_uploaded = 0;  // running total, for measurement
  // The record's floating items as ops (`direct_content`'s storage), and
  // its pictures as ops (`pictured_content`'s) with the image table
  // revision the quads were recorded at (0: the record draws none).
  std::vector<PosedOp> items;
  std::vector<PosedOp> pictures;
  std::uint64_t images = 0;
  // "direct uni bg" over the owner's uniform buffer, made lazily.
  gpu::Owned<gpu::BindGroup> bind_group;
  gpu::GaugeShare held;  // the vectors' capacity in `record_cache_gauge`
};

enum class Upload : std::uint8_t { Unchanged = 0, Recorded = 1, Kept = 2 };

Upload upload_record(RecordCache& cache, const DirectContent& content, gpu::Device& device,
                     render_core::GlyphLadder* atlas, const RecorderSettings& settings, bool force,
                     const BitmapSource* bitmaps, std::vector<BitmapKey>& misses);

// What a per-frame refresh under the rebuild cap answers.
enum class Refresh : std::uint8_t { Unchanged = 0, Rebuilt = 1, Deferred = 2 };
// Keeps the record current when `allow`; without it a record that would be
// re-recorded is left as it is (Deferred), except when the atlas evicted
// since the record's quads were made: those quads may name freed atlas
// placements, so they are re-recorded whatever the cap.
Refresh refresh_record(RecordCache& cache, const DirectContent& content, gpu::Device& device,
                       render_core::GlyphLadder* atlas, const RecorderSettings& settings, bool allow,
                       const BitmapSource* bitmaps, std::vector<BitmapKey>& misses);

struct FlatKey {
  bool valid = false;
  std::uint64_t generation = 0;
  std::uint64_t set_generation = 0;  // the direct pipeline set's
  std::uint64_t images = 0;          // the image table's revision, when the content draws images
  std::uint64_t atlas_generation = 0, atlas_epoch = 0;
  std::uint32_t width = 0, height = 0;
  float scale = 0;
  friend bool operator==(const FlatKey&, const FlatKey&) = default;
};

struct FlatSlot {
  gpu::Owned<gpu::Buffer> uniform;
  gpu::Owned<gpu::BindGroup> bind_group;
  std::vector<QuadInstance> quads;
  gpu::Owned<gpu::Buffer> instances;
  std::uint64_t capacity = 0;
  std::uint32_t count = 0;
  FlatKey key;
  bool owed = false, missed = false;
};

struct RasterSlot {
  gpu::Owned<gpu::Buffer> uniform;
  gpu::Owned<gpu::BindGroup> bind_group;
  std::vector<QuadInstance> quads;
  gpu::Owned<gpu::Buffer> instances;
  std::uint64_t capacity = 0;
  std::uint32_t count = 0;
  bool owed = false;
  std::uint64_t atlas_epoch = 0;
  std::uint64_t generation = 0;
};

std::vector<FlatSlot> make_flat_slots(gpu::Device& device, gpu::BindGroupLayout uniform_layout, std::size_t count);
RasterSlot make_raster_slot(gpu::Device& device, gpu::BindGroupLayout uniform_layout);
// Makes the record's "direct uni bg" over `uniform` when it has none.
void ensure_record_bind_group(gpu::Device& device, RecordCache& cache, gpu::BindGroupLayout uniform_layout,
                              gpu::Buffer uniform);

bool record_flat(FlatSlot& slot, gpu::Device& device, render_core::GlyphLadder* atlas, const DirectContent& content,
                 std::uint32_t width, std::uint32_t height, float scale, const BitmapSource* bitmaps,
                 std::vector<BitmapKey>& misses, FlatKey key);
bool record_raster(RasterSlot& slot, gpu::Device& device, render_core::GlyphLadder* atlas,
                   const DirectContent& content, std::uint32_t width, std::uint32_t height, float scale,
                   const BitmapSource* bitmaps, std::vector<BitmapKey>& misses);

// Draw sequences; each records nothing without its buffer or with a zero
// count. `atlas` is the glyph ladder's bind group (group 1).
void draw_opaque_lane(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache,
                      gpu::BindGroup atlas);
void draw_ops(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache, gpu::BindGroup atlas,
              bool skip_rects, bool skip_quads, bool include_interiors);
// Lane 0 the band pipelines, lane 1 the pill pipelines.
void draw_lane(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache, gpu::BindGroup atlas,
               int lane);
// A pill ground record's rectangles into depth alone (the pill pipelines'
// occluder), so a nearer pill hides what lies under it of a farther one.
void draw_occluder(const DirectPipelines& pipes, gpu::RenderPass& pass, const RecordCache& cache,
                   gpu::BindGroup atlas);
void draw_flat(const DirectPipelines& pipes, gpu::RenderPass& pass, const FlatSlot& slot, gpu::BindGroup atlas);
void draw_raster(const DirectPipelines& pipes, gpu::RenderPass& pass, const RasterSlot& slot, gpu::BindGroup atlas);

}  // namespace dashboard_gfx
