#pragma once
// The glyph ladder: rasterised glyphs kept resident on the GPU for the
// direct-draw text path.
//
// Glyphs are rasterised only at nine rung sizes (8 × √2^k px) and drawn
// scaled; a raster worker thread makes the bitmaps, the ladder adopts them
// once per frame into two atlases (a mask atlas and a colour atlas, three mip
// levels each, built on the CPU), grows an atlas up to a limit and evicts
// glyphs unused in the last frames when one is full. A lookup never waits: a
// glyph not resident yet is requested and reported missing, and a resident
// rung stands in meanwhile: the nearest larger one, else the nearest smaller
// one (soft for the frames its own raster takes, where nothing would show).
//
// The ladder belongs to the thread that records frames (it owns the atlas
// textures); only the worker runs beside it, through two channels and the
// waker slot. Per frame, in order: `begin_frame`, `adopt`, then lookups,
// `touch_rung` and `image` while recording. `adopted` and `generation`
// changing means recorded text may now resolve differently.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gpu/gauge.hpp"
#include "gpu/gpu.hpp"
#include "render-core/atlas_allocator.hpp"
#include "render-core/raster_worker.hpp"
#include "text-engine/font_system.hpp"
#include "text-engine/rasterizer.hpp"

namespace text_engine {
struct LayoutGlyph;
}

namespace render_core {

inline constexpr int kRungCount = 9;
inline constexpr std::size_t kMaxDeferred = 4096;

enum class AtlasKind : std::uint8_t { Mask = 0, Color = 1 };

// What a lookup answers. `atlas`: 0 mask, 1 colour, 2 missing, 3 empty.
struct GlyphPlacement {
  std::uint16_t x = 0, y = 0;  // top-left texel at mip level 0
  std::uint16_t w = 0, h = 0;
  std::int16_t left = 0, top = 0;  // bitmap offset from the pen, top upward, rung pixels
  std::uint8_t atlas = kMissing;
  float rung_size = 0;

  static constexpr std::uint8_t kMask = 0, kColor = 1, kMissing = 2, kEmpty = 3;
  friend bool operator==(const GlyphPlacement&, const GlyphPlacement&) = default;
};

// A glyph as laid out by the text engine.
struct GlyphRef {
  text_engine::FontId font_id;
  std::uint32_t flags = 0;
  std::uint16_t glyph_id = 0;
  std::uint16_t weight = 400;
};

struct LadderStats {
  std::uint64_t deferred = 0;
  std::uint64_t resident = 0;  // glyphs plus images
  std::uint32_t mask_size = 0;
  std::uint32_t color_size = 0;
  std::uint32_t requests = 0;  // sent on lookup misses
  std::uint32_t placed = 0;
  float raster_us = 0;
  std::uint32_t evictions = 0;  // eviction rounds with victims
  std::uint32_t refused = 0;
};

// The GPU side of the two atlases. `GpuAtlases` is the real one; tests give
// the ladder a fake that keeps texels in memory.
class AtlasGpu {
 public:
  virtual ~AtlasGpu() = default;
  // Sets up both atlases (three mip levels, square) and the bind group; an
  // atlas may make its texture with its first upload.
  virtual void create(std::uint32_t mask_size, std::uint32_t color_size) = 0;
  // Replaces an atlas by a larger one holding a copy of levels 0..2 of the
  // old texture at the origin, and rebuilds the bind group.
  virtual void grow(AtlasKind atlas, std::uint32_t old_size, std::uint32_t new_size) = 0;
  // Writes a rectangle of one mip level; rows are width × bytes per texel.
  virtual void upload(AtlasKind atlas, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> texels) = 0;
  // "glyph ladder bgl" and "glyph ladder bg" (empty handles in a fake).
  virtual gpu::BindGroupLayout layout() const { return {}; }
  virtual gpu::BindGroup bind_group() const { return {}; }
};

// The atlas textures of every ladder in the process (bytes of all three
// mip levels; one item per texture), moved as atlases are made, grown and
// released.
gpu::ByteGauge& glyph_atlas_gauge();

// The atlases on a gpu::Device: textures "glyph ladder (mask)" (R8) and
// "glyph ladder (color)" (RGBA8 sRGB), sampler "glyph ladder sampler",
// layout "glyph ladder bgl" and bind group "glyph ladder bg".
class GpuAtlases final : public AtlasGpu {
 public:
  explicit GpuAtlases(gpu::Device device);
  ~GpuAtlases() override;
  void create(std::uint32_t mask_size, std::uint32_t color_size) override;
  void grow(AtlasKind atlas, std::uint32_t old_size, std::uint32_t new_size) override;
  void upload(AtlasKind atlas, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
              std::uint32_t height, std::span<const std::uint8_t> texels) override;

  gpu::BindGroupLayout layout() const override { return layout_; }
  gpu::BindGroup bind_group() const override { return bind_group_; }
  // An empty handle for the colour atlas until its first upload.
  gpu::Texture texture(AtlasKind atlas) const { return textures_[static_cast<int>(atlas)]; }

 private:
  gpu::Texture make_texture(AtlasKind atlas, std::uint32_t size);
  void rebuild_bind_group();
  bool color_made() const;
  void make_color();

  gpu::Device device_;
  gpu::Texture textures_[2];
  gpu::TextureView views_[2];
  gpu::GaugeShare held_[2];  // the textures' storage in `glyph_atlas_gauge`
  std::uint32_t color_pending_ = 0;  // the colour atlas's side while it is not yet made
  gpu::Sampler sampler_;
  gpu::BindGroupLayout layout_;
  gpu::BindGroup bind_group_;
};

// Places texts whole or not yet. A text is a run of consecutive glyphs
// for which `same_text(previous, next)` holds; `place(glyph)` appends the
// glyph's quads to `quads` and answers whether the glyph is missing (not
// resident yet, so nothing stands for it). Every glyph of a text is placed,
// so each missing one is asked for this frame; a text with a missing glyph
// then takes its quads back out, and shows on the frame its last glyph
// lands, never with holes where its letters load. Answers whether a text
// was held back.
template <class Glyph, class Quad, class SameText, class Place>
bool place_whole_texts(std::span<const Glyph> glyphs, std::vector<Quad>& quads, SameText same_text, Place place) {
  bool held = false;
  for (std::size_t i = 0; i < glyphs.size();) {
    const std::size_t mark = quads.size();
    bool missing = false;
    std::size_t end = i;
    do {
      missing = place(glyphs[end]) || missing;
      ++end;
    } while (end < glyphs.size() && same_text(glyphs[end - 1], glyphs[end]));
    if (missing) {
      quads.resize(mark);
      held = true;
    }
    i = end;
  }
  return held;
}

class GlyphLadder {
 public:
  // Builds the atlases (mask min(limit, 1024), colour min(limit, 512) a side)
  // over the device and starts the raster worker with the font setup.
  static std::unique_ptr<GlyphLadder> spawn(gpu::Device device, text_engine::FontSetup setup,
                                            std::uint32_t max_texture);
  // A ladder over any atlas back end, talking to whoever serves the other
  // ends of the link (a worker thread, or a test acting as one).
  GlyphLadder(std::unique_ptr<AtlasGpu> atlases, std::uint32_t max_texture, base::Sender<RasterRequest> requests,
              base::Receiver<RasterReply> replies, std::shared_ptr<WakerSlot> waker);
  ~GlyphLadder();

  void set_waker(std::function<void()> waker);
  void begin_frame(std::uint64_t frame);
  void adopt();
  GlyphPlacement lookup(const GlyphRef& glyph, int rung);
  GlyphPlacement lookup_exact(const GlyphKey& key);
  void prefetch(const GlyphKey& key);
  void touch_rung(float rung_size);
  // Keeps a square RGBA image (size × size texels) in the colour atlas.
  GlyphPlacement image(std::uint64_t image_id, std::uint32_t size, std::optional<std::span<const std::uint8_t>> pixels);
  LadderStats take_stats();

  static int rung_for(float px);
  static float rung_px(float px);
  static float rung_size(int rung);
  static text_engine::PlacedKey raster_key(const text_engine::LayoutGlyph& glyph, float x, float y, float font_size);

  // Read by the text drawing while recording.
  std::uint64_t adopted() const { return adopted_; }
  std::uint64_t generation() const { return generation_; }
  std::uint32_t atlas_size(AtlasKind atlas) const;
  AtlasGpu& atlases() { return *atlases_; }
  gpu::BindGroup bind_group() const { return atlases_->bind_group(); }
  gpu::BindGroupLayout bind_group_layout() const { return atlases_->layout(); }
  bool worker_gone() const { return worker_gone_; }

 private:
  struct Resident {
    std::uint64_t last_used = 0;
    std::uint32_t alloc_id = 0;
    std::uint32_t size_bits = 0;
    GlyphPlacement placement;
  };
  struct ImageKey {
    std::uint64_t id;
    std::uint32_t size;
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
  };
  struct ImageKeyHash {
    std::size_t operator()(const ImageKey& k) const noexcept { return std::hash<std::uint64_t>{}(k.id * 31 + k.size); }
  };
  struct Upload {
    GlyphPlacement placement;
    std::uint32_t alloc_id;
  };
  void send(const GlyphKey& key, RasterPriority priority);
  void remove_pending(const GlyphKey& key);
  void place(const GlyphKey& key, RasterImage image, RasterPriority priority, bool retry);
  std::optional<Upload> upload(AtlasKind atlas, std::uint32_t w, std::uint32_t h, std::int32_t left,
                               std::int32_t top, std::span<const std::uint8_t> pixels);
  void evict(AtlasKind atlas, std::uint32_t block_w, std::uint32_t block_h);
  GlyphPlacement answer(Resident& r, float rung_size);
  AtlasAllocator& allocator(AtlasKind atlas) { return allocators_[static_cast<int>(atlas)]; }

  std::unique_ptr<AtlasGpu> atlases_;
  base::Sender<RasterRequest> requests_;
  base::Receiver<RasterReply> replies_;
  std::shared_ptr<WakerSlot> waker_;
  AtlasAllocator allocators_[2];
  std::vector<ImageKey> image_victims_;
  std::vector<std::pair<GlyphKey, RasterImage>> deferred_;
  std::unordered_map<GlyphKey, Resident, text_engine::GlyphKeyHash> resident_;
  std::unordered_map<ImageKey, Resident, ImageKeyHash> images_;
  std::unordered_set<GlyphKey, text_engine::GlyphKeyHash> empty_;
  std::unordered_map<GlyphKey, RasterPriority, text_engine::GlyphKeyHash> pending_;
  std::size_t urgent_pending_ = 0;
  std::unordered_map<GlyphKey, std::uint64_t, text_engine::GlyphKeyHash> refused_;
  std::unordered_set<GlyphKey, text_engine::GlyphKeyHash> victims_;
  std::unordered_set<std::uint32_t> rungs_prev_, rungs_now_;
  std::uint64_t evicted_at_[2] = {~0ull, ~0ull};
  std::uint64_t generation_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t adopted_ = 0;
  LadderStats stats_;
  std::uint32_t max_texture_;
  bool worker_gone_ = false;
};

}  // namespace render_core
