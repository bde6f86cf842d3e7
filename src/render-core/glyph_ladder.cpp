// Glyph ladder. Sections: GPU atlases · rungs · requests · frame steps ·
// placing and uploading · eviction · images and stats.
#include "render-core/glyph_ladder.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "text-engine/buffer.hpp"

namespace render_core {

// ---------------------------------------------------------------------------
// GPU atlases

namespace {

const char* atlas_label(AtlasKind a) { return a == AtlasKind::Mask ? "glyph ladder (mask)" : "glyph ladder (color)"; }
// Coverage is stored as plain values, while colour is sRGB, which the GPU turns into linear values
// when it samples.
gpu::TextureFormat atlas_format(AtlasKind a) {
  return a == AtlasKind::Mask ? gpu::TextureFormat::R8Unorm : gpu::TextureFormat::Rgba8UnormSrgb;
}
std::uint32_t texel_bytes(AtlasKind a) { return a == AtlasKind::Mask ? 1 : 4; }
// Level 2 is a quarter of the size of level 0. Blocks start at multiples of 4, so their origins
// are whole texels on all three levels.
constexpr std::uint32_t kLevels = 3;

}  // namespace

GpuAtlases::GpuAtlases(gpu::Device device) : device_(std::move(device)) {}

// Releases the bind group before the views it refers to, and each view before its texture. Without
// a device there is nothing to release through.
GpuAtlases::~GpuAtlases() {
  if (!device_) return;
  if (bind_group_) device_.destroy(bind_group_);
  for (int i = 0; i < 2; ++i) {
    if (views_[i]) device_.destroy(views_[i]);
    if (textures_[i]) device_.destroy(textures_[i]);
  }
  if (layout_) device_.destroy(layout_);
  if (sampler_) device_.destroy(sampler_);
}

// One gauge for the whole process, so the bytes of all atlas sets add up in it.
gpu::ByteGauge& glyph_atlas_gauge() {
  static gpu::ByteGauge g;
  return g;
}

gpu::Texture GpuAtlases::make_texture(AtlasKind atlas, std::uint32_t size) {
  gpu::TextureDesc d;
  d.label = atlas_label(atlas);
  d.width = d.height = size;
  d.mip_level_count = kLevels;
  d.sample_count = 1;
  d.format = atlas_format(atlas);
  // CopySrc is there for grow, which copies out of the old texture; CopyDst serves both that copy
  // and the uploads.
  d.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  gpu::Texture t = device_.create_texture(d);
  // The texture replaces the one of its kind (a grow destroys the old one).
  held_[static_cast<int>(atlas)].set(glyph_atlas_gauge(), t ? gpu::texture_bytes(d) : 0);
  return t;
}

// A bind group holds fixed views, so it must be made anew whenever a view is replaced. It needs
// the layout, the sampler and the mask view to exist already.
void GpuAtlases::rebuild_bind_group() {
  if (bind_group_) device_.destroy(bind_group_);
  // Until the colour atlas is made its binding shows the mask atlas: a
  // shader reads the colour atlas only for a colour quad, and there is none
  // before the first colour upload.
  const gpu::TextureView colour = views_[1] ? views_[1] : views_[0];
  const gpu::BindGroupEntry entries[] = {
      {.binding = 0, .view = views_[0]}, {.binding = 1, .view = colour}, {.binding = 2, .sampler = sampler_}};
  bind_group_ = device_.create_bind_group({.label = "glyph ladder bg", .layout = layout_, .entries = entries});
}

void GpuAtlases::create(std::uint32_t mask_size, std::uint32_t color_size) {
  // The highest level of detail is 2, the last of the three mip levels that the uploads fill.
  sampler_ = device_.create_sampler({.label = "glyph ladder sampler",
                                     .address_u = gpu::AddressMode::ClampToEdge,
                                     .address_v = gpu::AddressMode::ClampToEdge,
                                     .mag_filter = gpu::FilterMode::Linear,
                                     .min_filter = gpu::FilterMode::Linear,
                                     .mipmap_filter = gpu::FilterMode::Linear,
                                     .lod_min_clamp = 0,
                                     .lod_max_clamp = 2,
                                     .max_anisotropy = 2});
  const std::uint32_t both = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment;
  const gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = both, .type = gpu::BindingType::Texture, .sampler_binding = 2},
      {.binding = 1, .visibility = both, .type = gpu::BindingType::Texture, .sampler_binding = 2},
      {.binding = 2, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Sampler},
  };
  layout_ = device_.create_bind_group_layout({.label = "glyph ladder bgl", .entries = entries});
  textures_[0] = make_texture(AtlasKind::Mask, mask_size);
  views_[0] = device_.create_view(textures_[0]);
  // The colour atlas (RGBA, four times the mask's bytes a texel) is made
  // with its first upload: text alone never writes it.
  color_pending_ = color_size;
  rebuild_bind_group();
}

// The pending size doubles as the flag: it is nonzero from create until the texture exists. This
// needs a nonzero size at create, and the ladder passes at least 256.
bool GpuAtlases::color_made() const { return color_pending_ == 0; }

// Uses the latest pending size, which may have grown since create, then clears it to mark the
// atlas as made. The bind group is rebuilt so that binding 1 stops showing the mask.
void GpuAtlases::make_color() {
  textures_[1] = make_texture(AtlasKind::Color, color_pending_);
  views_[1] = device_.create_view(textures_[1]);
  color_pending_ = 0;
  rebuild_bind_group();
}

void GpuAtlases::grow(AtlasKind atlas, std::uint32_t old_size, std::uint32_t new_size) {
  const int i = static_cast<int>(atlas);
  if (atlas == AtlasKind::Color && !color_made()) {
    color_pending_ = new_size;  // nothing written yet: nothing to copy
    return;
  }
  // The new texture is made while the old one still exists, because the old contents are copied
  // over, level by level, to the same coordinates. Placements already handed out therefore stay
  // valid.
  gpu::Texture next = make_texture(atlas, new_size);
  gpu::CommandEncoder enc = device_.create_command_encoder("glyph ladder grow");
  for (std::uint32_t level = 0; level < kLevels; ++level) {
    // For an old size of 1024 the copied squares have sides of 1024, 512 and 256.
    const std::uint32_t side = std::max(1u, old_size >> level);
    enc.copy_texture_to_texture(textures_[i], level, next, level, 0, 0, side, side);
  }
  // The copy must be submitted before the old texture is destroyed, since it reads from it.
  device_.submit(std::move(enc));
  device_.destroy(views_[i]);
  device_.destroy(textures_[i]);
  textures_[i] = next;
  views_[i] = device_.create_view(next);
  rebuild_bind_group();
}

// Position and size are counted in texels of the given level, not of level 0, and the rows of
// texels must be tightly packed.
void GpuAtlases::upload(AtlasKind atlas, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height, std::span<const std::uint8_t> texels) {
  if (atlas == AtlasKind::Color && !color_made()) make_color();
  device_.write_texture(textures_[static_cast<int>(atlas)], level, x, y, width, height, texels.data(),
                        width * texel_bytes(atlas));
}

// ---------------------------------------------------------------------------
// Rungs

namespace {

constexpr float kOddBase = 11.313708f;  // the float nearest 8√2

// Gives nine sizes, each √2 times the one before: 8, about 11.31, 16, about 22.63 and so on up to
// 128. Even steps are exact powers of two; odd steps double kOddBase.
constexpr float rung_value(int k) {
  return (k % 2 == 0) ? static_cast<float>(8u << (k / 2)) : kOddBase * static_cast<float>(1u << ((k - 1) / 2));
}

constexpr float kRungs[kRungCount] = {rung_value(0), rung_value(1), rung_value(2), rung_value(3), rung_value(4),
                                      rung_value(5), rung_value(6), rung_value(7), rung_value(8)};

// Sizes are keyed by their exact bits, so key sizes have to come from the same table to match.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

int GlyphLadder::rung_for(float px) {
  // Written as a negated comparison so that NaN also lands on the lowest rung.
  if (!(px > 8.f)) return 0;
  // The small allowance keeps rounding noise from choosing a rung too large: 16.00005 still gives
  // 16, while 20 gives about 22.63. Sizes above 128 fall through to the last rung.
  const float p = px - 0.0001f;
  for (int k = 0; k < kRungCount - 1; ++k) {
    if (kRungs[k] >= p) return k;
  }
  return kRungCount - 1;
}

float GlyphLadder::rung_size(int rung) { return kRungs[std::clamp(rung, 0, kRungCount - 1)]; }
float GlyphLadder::rung_px(float px) { return rung_size(rung_for(px)); }

text_engine::PlacedKey GlyphLadder::raster_key(const text_engine::LayoutGlyph& glyph, float x, float y,
                                               float font_size) {
  return text_engine::raster_key(glyph, x, y, font_size);
}

// ---------------------------------------------------------------------------
// Construction and requests

std::unique_ptr<GlyphLadder> GlyphLadder::spawn(gpu::Device device, text_engine::FontSetup setup,
                                                std::uint32_t max_texture) {
  // Two one-way channels join the ladder and its worker: keys go out on one, rasters come back on
  // the other. The waker slot is shared by both sides.
  auto [req_tx, req_rx] = base::make_channel<RasterRequest>();
  auto [rep_tx, rep_rx] = base::make_channel<RasterReply>();
  auto waker = std::make_shared<WakerSlot>();
  auto ladder = std::make_unique<GlyphLadder>(std::make_unique<GpuAtlases>(std::move(device)), max_texture,
                                              std::move(req_tx), std::move(rep_rx), waker);
  spawn_raster_worker(std::move(setup), WorkerLink{std::move(req_rx), std::move(rep_tx), waker});
  return ladder;
}

// The limit is raised to at least 256, and the atlases start at 1024 for the mask and 512 for
// colour, or at the limit if that is lower. A limit of 8192 starts them at 1024 and 512; a limit
// of 100 starts both at 256.
GlyphLadder::GlyphLadder(std::unique_ptr<AtlasGpu> atlases, std::uint32_t max_texture,
                         base::Sender<RasterRequest> requests, base::Receiver<RasterReply> replies,
                         std::shared_ptr<WakerSlot> waker)
    : atlases_(std::move(atlases)),
      requests_(std::move(requests)),
      replies_(std::move(replies)),
      waker_(std::move(waker)),
      allocators_{AtlasAllocator(std::min(std::max(256u, max_texture), 1024u)),
                  AtlasAllocator(std::min(std::max(256u, max_texture), 512u))},
      max_texture_(std::max(256u, max_texture)) {
  // The textures take their sizes from the allocators, because the allocators' coordinates are
  // used directly as texel positions. The two must stay equal from here on.
  atlases_->create(allocators_[0].size(), allocators_[1].size());
}

GlyphLadder::~GlyphLadder() = default;  // dropping the sender ends the worker

void GlyphLadder::set_waker(std::function<void()> waker) {
  auto next = std::make_shared<std::function<void()>>(std::move(waker));
  // Holds the replaced waker until the lock is released, so the destructors of whatever it
  // captured do not run under the mutex.
  std::shared_ptr<std::function<void()>> old;
  {
    std::lock_guard lock(waker_->mutex);
    old = std::exchange(waker_->waker, std::move(next));
  }
}

std::uint32_t GlyphLadder::atlas_size(AtlasKind atlas) const { return allocators_[static_cast<int>(atlas)].size(); }

// Keeps urgent_pending_ equal to the number of Urgent entries in pending_. Entries are to be
// removed through here, not erased directly; an unknown key changes nothing.
void GlyphLadder::remove_pending(const GlyphKey& key) {
  auto it = pending_.find(key);
  if (it == pending_.end()) return;
  if (it->second == RasterPriority::Urgent) --urgent_pending_;
  pending_.erase(it);
}

// Every raster request passes through here, so callers may ask for the same glyph in each frame.
// Nothing is sent for a key that is resident, known to be empty, or already pending with enough
// priority.
void GlyphLadder::send(const GlyphKey& key, RasterPriority priority) {
  if (worker_gone_ || empty_.contains(key) || resident_.contains(key)) return;
  // A refusal counts only while the generation is unchanged. Growth or an eviction round raises
  // the generation, and the key may then be asked for again.
  if (auto r = refused_.find(key); r != refused_.end() && r->second == generation_) return;
  if (auto it = pending_.find(key); it != pending_.end()) {
    // Only the step from Prefetch to Urgent gets past this. It sends a second request for the same
    // key, so two replies may arrive; adopt drops the one that is no longer needed.
    if (priority == RasterPriority::Prefetch || it->second == RasterPriority::Urgent) return;
    it->second = RasterPriority::Urgent;  // a prefetch asked for urgently now
  } else {
    pending_.emplace(key, priority);
  }
  // Reached by a new entry or by one just raised to Urgent, so each urgent key is counted once.
  if (priority == RasterPriority::Urgent) ++urgent_pending_;
  if (!requests_.send(RasterRequest{key, priority})) {
    // The entry was added before sending, so a failed send has to take it back or the key would
    // stay pending for good.
    remove_pending(key);
    if (!worker_gone_) {
      std::fputs(
          "[render-core] glyph ladder: the raster worker is gone -- glyphs not yet resident stay missing (reported "
          "once)\n",
          stderr);
    }
    worker_gone_ = true;
  }
}

void GlyphLadder::prefetch(const GlyphKey& key) { send(key, RasterPriority::Prefetch); }

// Stamping the frame is what protects an entry from eviction, so hits must be answered through
// here. The caller gets a copy carrying the size of the raster actually found, which may differ
// from the size asked for.
GlyphPlacement GlyphLadder::answer(Resident& r, float rung_size) {
  r.last_used = frame_;
  GlyphPlacement p = r.placement;
  p.rung_size = rung_size;
  return p;
}

// Answers at once with the best raster at hand and leaves the right one to arrive later. The order
// is the exact rung, then larger rungs from the nearest up, then smaller ones from the nearest
// down, and kMissing if there is none. A glyph known to be empty stops the search early.
GlyphPlacement GlyphLadder::lookup(const GlyphRef& glyph, int rung) {
  const int k = std::clamp(rung, 0, kRungCount - 1);
  const float s = rung_size(k);
  GlyphKey key;
  key.font_id = glyph.font_id;
  key.size_bits = bits(s);
  // The flag is forced on, so references that differ only in it share one raster.
  key.flags = glyph.flags | text_engine::kRasterNoHinting;
  key.glyph_id = glyph.glyph_id;
  key.weight = glyph.weight;
  // The next larger rung is asked for on every lookup, even on a hit, so that it may be ready when
  // the text grows. Send discards the repeats.
  if (k + 1 < kRungCount) {
    GlyphKey up = key;
    up.size_bits = bits(rung_size(k + 1));
    send(up, RasterPriority::Prefetch);
  }
  if (auto it = resident_.find(key); it != resident_.end()) return answer(it->second, s);
  if (empty_.contains(key)) return GlyphPlacement{.atlas = GlyphPlacement::kEmpty, .rung_size = s};
  // Counts lookups that found no exact raster, not messages: a glyph still pending is counted
  // again at each lookup.
  ++stats_.requests;
  send(key, RasterPriority::Urgent);
  // Larger rungs come first, because shrinking a raster keeps more detail than enlarging one.
  for (int j = k + 1; j < kRungCount; ++j) {
    GlyphKey up = key;
    up.size_bits = bits(rung_size(j));
    if (auto it = resident_.find(up); it != resident_.end()) return answer(it->second, rung_size(j));
  }
  for (int j = k - 1; j >= 0; --j) {
    GlyphKey down = key;
    down.size_bits = bits(rung_size(j));
    if (auto it = resident_.find(down); it != resident_.end()) return answer(it->second, rung_size(j));
  }
  return GlyphPlacement{.atlas = GlyphPlacement::kMissing, .rung_size = s};
}

// For keys whose size must match: no other rung stands in and no neighbour is prefetched, so the
// answer is kMissing until the raster is placed.
GlyphPlacement GlyphLadder::lookup_exact(const GlyphKey& key) {
  const float s = key.size();
  if (auto it = resident_.find(key); it != resident_.end()) return answer(it->second, s);
  if (empty_.contains(key)) return GlyphPlacement{.atlas = GlyphPlacement::kEmpty, .rung_size = s};
  ++stats_.requests;
  send(key, RasterPriority::Urgent);
  return GlyphPlacement{.atlas = GlyphPlacement::kMissing, .rung_size = s};
}

// Notes a size as used in this frame. After the next begin_frame it counts as recent, and eviction
// then spares its glyphs longer.
void GlyphLadder::touch_rung(float size) { rungs_now_.insert(bits(size)); }

// ---------------------------------------------------------------------------
// Frame steps

void GlyphLadder::begin_frame(std::uint64_t frame) {
  // Must be set before the retries at the end, since newly placed glyphs are stamped with it.
  frame_ = frame;
  rungs_prev_ = std::move(rungs_now_);
  rungs_now_.clear();
  // Victims picked in the last frame are freed only now, because lookups could still answer with
  // them in the meantime. In frame 10 the bound is 9: a glyph last used in frame 9 survives, one
  // last used in frame 8 goes. Frame 0 is handled apart because subtracting 1 would wrap.
  const std::uint64_t t = frame == 0 ? 0 : frame - 1;
  for (const GlyphKey& key : victims_) {
    auto it = resident_.find(key);
    if (it == resident_.end() || it->second.last_used >= t) continue;  // used again since: survives
    // The rectangle is freed before the entry is erased, since the entry holds the only copy of
    // its allocation id.
    allocator(static_cast<AtlasKind>(it->second.placement.atlas)).free(it->second.alloc_id);
    resident_.erase(it);
  }
  victims_.clear();
  for (const ImageKey& key : image_victims_) {
    auto it = images_.find(key);
    if (it == images_.end() || it->second.last_used >= t) continue;
    allocator(AtlasKind::Color).free(it->second.alloc_id);
    images_.erase(it);
  }
  image_victims_.clear();
  // Retries come after the frees above, so they can use the room just gained. With retry set,
  // place does not defer again: each raster is either placed or refused in this pass.
  auto retry = std::move(deferred_);
  deferred_.clear();
  for (auto& [key, image] : retry) place(key, std::move(image), RasterPriority::Urgent, true);
}

// Takes all replies that have arrived, without waiting for more. Replies for keys already settled
// are dropped, though their raster time still counts in the stats.
void GlyphLadder::adopt() {
  while (auto reply = replies_.try_recv()) {
    stats_.raster_us += reply->raster_us;
    const GlyphKey& key = reply->key;
    if (resident_.contains(key) || empty_.contains(key)) {
      remove_pending(key);
      continue;
    }
    // A deferred key already has its raster waiting for the next frame. It stays pending on
    // purpose, so that it is not asked for again.
    if (std::any_of(deferred_.begin(), deferred_.end(), [&](const auto& d) { return d.first == key; })) continue;
    // No image means there is nothing to draw, as for a space. Remembering the key lets lookups
    // answer kEmpty and keeps send from asking again.
    if (!reply->image) {
      remove_pending(key);
      empty_.insert(key);
      ++adopted_;
      continue;
    }
    place(key, std::move(*reply->image), reply->priority, false);
  }
}

// ---------------------------------------------------------------------------
// Placing and uploading

void GlyphLadder::place(const GlyphKey& key, RasterImage image, RasterPriority priority, bool retry) {
  // The reply carries the priority of its own request. If the key was raised to Urgent in the
  // meantime, the raster must be handled as urgent, or a full atlas would drop it as a mere
  // prefetch.
  if (priority == RasterPriority::Prefetch) {
    if (auto it = pending_.find(key); it != pending_.end() && it->second == RasterPriority::Urgent) {
      priority = RasterPriority::Urgent;
    }
  }
  const AtlasKind atlas = image.content == text_engine::RasterContent::Color ? AtlasKind::Color : AtlasKind::Mask;
  const std::size_t need = std::size_t{image.width} * image.height * image.bytes_per_pixel();
  if (image.data.size() < need) {
    // A short raster is a fault of its maker; reading it would run past the
    // pixels. Refuse the key until the atlas changes, and say why.
    std::fprintf(stderr,
                 "[render-core] glyph ladder: raster of glyph %u is %zu bytes, %ux%u needs %zu; dropped\n",
                 key.glyph_id, image.data.size(), image.width, image.height, need);
    remove_pending(key);
    refused_[key] = generation_;
    ++stats_.refused;
    ++adopted_;
    return;
  }
  // A refusal is recorded at the generation this attempt started from: when
  // the attempt's own eviction round picked victims, the glyph may be asked
  // for again at once and fits once they are freed next frame. (Recorded at
  // the bumped generation it would stay missing until some unrelated growth
  // or eviction, with free room in the atlas.)
  const std::uint64_t attempt_generation = generation_;
  if (auto up = upload(atlas, image.width, image.height, image.left, image.top, image.data)) {
    remove_pending(key);
    // Stamped with the current frame, so an eviction round later in this frame passes it over.
    resident_[key] = Resident{frame_, up->alloc_id, key.size_bits, up->placement};
    ++stats_.placed;
    ++adopted_;
    return;
  }
  // A prefetch that finds no room is dropped without a refusal, so a later lookup can ask for it
  // again.
  if (priority == RasterPriority::Prefetch) {
    remove_pending(key);
    return;
  }
  // An urgent raster is kept for one more try, since the failed upload may have picked victims
  // that are freed at the next begin_frame. The key stays pending until then.
  if (!retry && deferred_.size() < kMaxDeferred) {
    deferred_.emplace_back(key, std::move(image));
    return;
  }
  remove_pending(key);
  refused_[key] = attempt_generation;
  ++stats_.refused;
  ++adopted_;
}

namespace {

std::uint32_t round4(std::uint32_t v) { return (v + 3u) & ~3u; }

// Halves a block: texels outside count as 0; mask averages with rounding,
// colour averages weighted by alpha so transparent texels do not darken.
std::vector<std::uint8_t> halve(const std::vector<std::uint8_t>& in, std::uint32_t w, std::uint32_t h,
                                std::uint32_t bpp, std::uint32_t& ow, std::uint32_t& oh) {
  // An odd side loses its last row or column. Atlas blocks have sides that are multiples of 4, so
  // both halvings are exact for them: 12 gives 6, then 3.
  ow = std::max(1u, w / 2);
  oh = std::max(1u, h / 2);
  std::vector<std::uint8_t> out(std::size_t{ow} * oh * bpp, 0);
  auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) -> std::uint32_t {
    return (x < w && y < h) ? in[(std::size_t{y} * w + x) * bpp + c] : 0u;
  };
  for (std::uint32_t y = 0; y < oh; ++y) {
    for (std::uint32_t x = 0; x < ow; ++x) {
      const std::uint32_t xs[4] = {2 * x, 2 * x + 1, 2 * x, 2 * x + 1};
      const std::uint32_t ys[4] = {2 * y, 2 * y, 2 * y + 1, 2 * y + 1};
      std::uint8_t* o = &out[(std::size_t{y} * ow + x) * bpp];
      if (bpp == 1) {
        std::uint32_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += at(xs[i], ys[i], 0);
        // Adding 2 rounds to nearest: texels 255, 255, 0 and 0 give 512 / 4 = 128.
        o[0] = static_cast<std::uint8_t>((sum + 2) / 4);
        continue;
      }
      std::uint32_t a_sum = 0;
      for (int i = 0; i < 4; ++i) a_sum += at(xs[i], ys[i], 3);
      for (std::uint32_t c = 0; c < 3; ++c) {
        std::uint32_t acc = 0;
        for (int i = 0; i < 4; ++i) acc += at(xs[i], ys[i], c) * at(xs[i], ys[i], 3);
        // One opaque texel of value 200 beside three transparent ones gives (51000 + 127) / 255 =
        // 200, not 50; only its alpha falls, to 64. Four fully transparent texels would divide by
        // zero, so they give 0.
        o[c] = a_sum == 0 ? 0 : static_cast<std::uint8_t>((acc + a_sum / 2) / a_sum);
      }
      o[3] = static_cast<std::uint8_t>((a_sum + 2) / 4);
    }
  }
  return out;
}

std::int16_t clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                             std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

// Finds room, growing the atlas if needed, and writes the block on all three levels. An empty
// result means the atlas is full at its largest size; victims may have been marked, but their room
// comes only with the next frame. The pixels must be tightly packed and hold at least w × h
// texels, which both callers check first.
std::optional<GlyphLadder::Upload> GlyphLadder::upload(AtlasKind atlas, std::uint32_t w, std::uint32_t h,
                                                       std::int32_t left, std::int32_t top,
                                                       std::span<const std::uint8_t> pixels) {
  AtlasAllocator& alloc = allocator(atlas);
  const auto kind = static_cast<std::uint8_t>(atlas);
  // An image without area still takes a minimal rectangle, so that it has an allocation id to free
  // like any other entry. Nothing is uploaded for it.
  if (w == 0 || h == 0) {
    auto a = alloc.allocate(4, 4);
    if (!a) return std::nullopt;
    return Upload{GlyphPlacement{0, 0, 0, 0, clamp16(left), clamp16(top), kind, 0}, a->id};
  }
  // Leaves a clear border of at least 4 texels on each side, which is still one texel on level 2,
  // so filtering does not pick up neighbours. A 10 × 13 glyph takes 12 + 8 by 16 + 8, a block of
  // 20 × 24.
  const std::uint32_t bw = round4(w) + 8, bh = round4(h) + 8;
  std::optional<AtlasAllocation> a;
  while (!(a = alloc.allocate(bw, bh))) {
    // Colour atlases stop at 4096 even if the device allows more, since each of their texels takes
    // four bytes.
    const std::uint32_t limit = atlas == AtlasKind::Mask ? max_texture_ : std::min(max_texture_, 4096u);
    const std::uint32_t size = alloc.size();
    if (size >= limit) {
      // Evict only marks entries, so trying to allocate again in this frame would gain nothing.
      evict(atlas, bw, bh);
      return std::nullopt;
    }
    const std::uint32_t next = std::min(limit, 2 * size);
    // Texture and allocator must grow to the same size together. The loop then tries again, and
    // may double more than once for a large block.
    atlases_->grow(atlas, size, next);
    alloc.grow(next);
    std::fprintf(stderr, "[render-core] glyph ladder: %s atlas grew to %ux%u\n",
                 atlas == AtlasKind::Mask ? "mask" : "color", next, next);
    // Gives refused glyphs another chance now that there is more room.
    ++generation_;
  }
  const std::uint32_t bpp = texel_bytes(atlas);
  // The whole zeroed block is uploaded, border included, so texels left by an earlier occupant of
  // the place are overwritten.
  std::vector<std::uint8_t> block(std::size_t{bw} * bh * bpp, 0);
  for (std::uint32_t row = 0; row < h; ++row) {
    std::copy_n(pixels.data() + std::size_t{row} * w * bpp, std::size_t{w} * bpp,
                block.data() + ((std::size_t{row} + 4) * bw + 4) * bpp);
  }
  atlases_->upload(atlas, 0, a->x, a->y, bw, bh, block);
  std::uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const auto level1 = halve(block, bw, bh, bpp, w1, h1);
  atlases_->upload(atlas, 1, a->x / 2, a->y / 2, w1, h1, level1);
  // Built from level 1 rather than from the block, so each level is a single halving of the one
  // before.
  const auto level2 = halve(level1, w1, h1, bpp, w2, h2);
  atlases_->upload(atlas, 2, a->x / 4, a->y / 4, w2, h2, level2);
  // The placement names the image inside the block, past the border: a block at 0, 0 gives 4, 4.
  GlyphPlacement p{static_cast<std::uint16_t>(a->x + 4),
                   static_cast<std::uint16_t>(a->y + 4),
                   static_cast<std::uint16_t>(std::min<std::uint32_t>(w, 0xFFFF)),
                   static_cast<std::uint16_t>(std::min<std::uint32_t>(h, 0xFFFF)),
                   clamp16(left),
                   clamp16(top),
                   kind,
                   0};
  return Upload{p, a->id};
}

// ---------------------------------------------------------------------------
// Eviction

void GlyphLadder::evict(AtlasKind atlas, std::uint32_t block_w, std::uint32_t block_h) {
  const int ai = static_cast<int>(atlas);
  // One round for each atlas in a frame: several failing uploads then do not mark more and more
  // glyphs before any have been freed.
  if (evicted_at_[ai] == frame_) return;
  evicted_at_[ai] = frame_;
  const std::uint64_t area = std::uint64_t{block_w} * block_h;
  // Aims at four times the area of the block, because freed pieces may not lie side by side. Areas
  // of 2^30 or more are capped, as the product would not fit in 32 bits.
  const std::uint32_t need =
      area >= (1ull << 30) ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(area * 4);
  const std::uint64_t side = allocator(atlas).size();
  // Clears at least an eighth of the atlas, so that rounds stay rare. For a 20 × 24 block in a
  // 1024 atlas, need is 1920 texels and budget 131072.
  const std::uint32_t budget = std::max<std::uint32_t>(need, static_cast<std::uint32_t>(side * side / 8));

  struct Candidate {
    bool recent;
    std::uint64_t last_used;
    std::uint32_t area;
    std::uint16_t glyph_id;
    const GlyphKey* key;
  };
  std::vector<Candidate> cands;
  for (const auto& [key, r] : resident_) {
    // Skips glyphs used in this frame and those already marked, whose area must not be counted
    // twice.
    if (r.placement.atlas != ai || r.last_used >= frame_ || victims_.contains(key)) continue;
    cands.push_back(Candidate{rungs_prev_.contains(r.size_bits), r.last_used,
                              (std::uint32_t{r.placement.w} + 8) * (std::uint32_t{r.placement.h} + 8), key.glyph_id,
                              &key});
  }
  // False sorts before true, so glyphs of sizes not used in the last frame go first. Within each
  // group the longest unused go first, then the smallest.
  std::sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.recent, a.last_used, a.area, a.glyph_id) < std::tie(b.recent, b.last_used, b.area, b.glyph_id);
  });
  std::uint32_t taken = 0;
  bool any = false;
  for (const Candidate& c : cands) {
    // Other sizes are taken until the budget is met, but recently used sizes only until the bare
    // need is met. As recent ones sort last, the loop can stop at the first that fails.
    if (!(taken < budget) || (c.recent && !(taken < need))) break;
    victims_.insert(*c.key);
    taken = taken > std::numeric_limits<std::uint32_t>::max() - c.area ? std::numeric_limits<std::uint32_t>::max()
                                                                        : taken + c.area;
    any = true;
  }
  // Images have no budget: all that are not used in this frame are marked. Those drawn again
  // before the next begin_frame clears them survive.
  if (atlas == AtlasKind::Color) {
    for (const auto& [key, r] : images_) {
      if (r.last_used == frame_) continue;
      if (std::find(image_victims_.begin(), image_victims_.end(), key) != image_victims_.end()) continue;
      image_victims_.push_back(key);
      any = true;
    }
  }
  // Raised only if something was picked. Otherwise a full atlas with no victims would reopen its
  // refusals and have the same glyphs rastered again and again.
  if (any) {
    ++generation_;
    ++stats_.evictions;
  }
}

// ---------------------------------------------------------------------------
// Images and stats

GlyphPlacement GlyphLadder::image(std::uint64_t image_id, std::uint32_t size,
                                  std::optional<std::span<const std::uint8_t>> pixels) {
  // Images skip the worker: given pixels are uploaded within the call. Without pixels this is a
  // mere query, and on a hit any pixels passed are ignored.
  const ImageKey key{image_id, size};
  if (auto it = images_.find(key); it != images_.end()) return answer(it->second, static_cast<float>(size));
  const GlyphPlacement missing{.atlas = GlyphPlacement::kMissing, .rung_size = static_cast<float>(size)};
  if (!pixels) return missing;
  const std::size_t need = std::size_t{size} * size * 4;
  if (pixels->size() < need) {
    // Static, so the message appears once for the process, not once for each ladder or image.
    static bool reported = false;
    if (!reported) {
      std::fprintf(stderr, "[render-core] glyph ladder: image %llu has %zu bytes, %ux%u needs %zu; dropped "
                           "(reported once)\n",
                   static_cast<unsigned long long>(image_id), pixels->size(), size, size, need);
      reported = true;
    }
    return missing;
  }
  auto up = upload(AtlasKind::Color, size, size, 0, static_cast<std::int32_t>(size), *pixels);
  // No failure is recorded, so the caller can pass the pixels again in a later frame, once marked
  // entries have been freed.
  if (!up) return missing;
  Resident& r = images_[key];
  r = Resident{frame_, up->alloc_id, bits(static_cast<float>(size)), up->placement};
  return answer(r, static_cast<float>(size));
}

// Counters cover the time since the last call and restart at zero. The deferred and resident
// numbers and the atlas sizes are read from the present state instead, and resident includes
// images.
LadderStats GlyphLadder::take_stats() {
  LadderStats out = stats_;
  out.deferred = deferred_.size();
  out.resident = resident_.size() + images_.size();
  out.mask_size = allocators_[0].size();
  out.color_size = allocators_[1].size();
  stats_ = LadderStats{};
  return out;
}

}  // namespace render_core
