/*
 * Keeps pictures as RGBA bytes in a keyed table, turns them into cache textures on request, and
 * hands out shared targets for panel rasters. A put changes only the table; pixels reach a texture
 * through `cache_from_table`, called directly or by `refresh_cached`, which has to run after the
 * put to see the new bytes. The same byte-count check stands before both the put's copy and the
 * upload's read.
 */
#include "dashboard-gfx/viewer_gfx.hpp"

#include <cstdio>
#include <span>

#include "base/num.hpp"
#include "identity-core/avatar.hpp"
#include "render-core/image_cache.hpp"

namespace dashboard_gfx {

bool image_bytes_cover(std::size_t bytes, std::uint32_t side) {
  const auto area = base::checked_mul<std::uint64_t>(side, side);
  if (!area) return false;
  // A side of 8 needs 8 × 8 × 4 = 256 bytes. The area fits 64 bits, but four times it may not: a
  // side of 2^31 would need 2^64 bytes, and the overflow counts as not covered.
  const auto need = base::checked_mul<std::uint64_t>(*area, 4);
  return need && static_cast<std::uint64_t>(bytes) >= *need;
}

void image_put(ImageTable& table, std::uint64_t key, std::shared_ptr<const ImagePayload> payload) {
  ImageEntry entry;
  // A null payload still leaves an entry, with tag 0 and `missing` false; `cache_from_table` turns
  // it down by its tag.
  if (payload) {
    entry.tag = payload->tag;
    if (image_bytes_cover(payload->bytes.size(), payload->tag)) {
      entry.bytes = payload->bytes;
      // A good picture re-arms the report, so a later short one under this key is logged again.
      table.short_logged.erase(key);
    } else {
      entry.missing = true;
      if (table.short_logged.insert(key).second) {
        std::fprintf(stderr, "[render] image %llu: %zu bytes for a side of %u, kept as missing\n",
                     static_cast<unsigned long long>(key), payload->bytes.size(), payload->tag);
      }
    }
  }
  payload.reset();
  entry.serial = ++table.revision;
  table.images.insert_or_assign(key, std::move(entry));
}

void image_forget(ImageTable& table, render_core::ImageCache& cache, std::uint64_t key) {
  table.images.erase(key);
  cache.forget(key);
  ++table.revision;
}

bool cache_from_table(const ImageTable& table, render_core::ImageCache& cache, render_core::QuadRenderer& quads,
                      std::uint64_t key, std::uint32_t size) {
  const auto it = table.images.find(key);
  if (it == table.images.end() || size == 0) return false;
  const ImageEntry& e = it->second;
  if (e.missing || e.tag == 0 || !image_bytes_cover(e.bytes.size(), e.tag)) return false;
  // Cut to exactly tag² × 4 bytes, so surplus bytes in the entry are not passed on.
  const std::span<const std::uint8_t> tile(e.bytes.data(), std::size_t{e.tag} * e.tag * 4);
  if (e.tag == size) {
    cache.upload(quads, key, {tile, size});
    return true;
  }
  const auto scaled = identity_core::avatar::resample_square(e.tag, e.tag, tile, size);
  if (!scaled || scaled->size != size) return false;
  cache.upload(quads, key, {scaled->pixels, size});
  return true;
}

void refresh_cached(const ImageTable& table, render_core::ImageCache& cache, render_core::QuadRenderer& quads,
                    std::uint64_t key) {
  const auto it = table.images.find(key);
  if (it == table.images.end() || !cache.texture(key, it->second.tag)) return;
  cache_from_table(table, cache, quads, key, it->second.tag);
}

std::uint64_t panel_raster_target(std::vector<PanelRasterTarget>& cache, gpu::Device& device,
                                  gpu::TextureFormat format, std::uint32_t width, std::uint32_t height, float scale) {
  const bool super = scale > 1.0f;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    const PanelRasterTarget& t = cache[i];
    // Only the side of 1.0 counts: a request at 1.5 reuses an entry made at 2.0, whose `scale`
    // stays 2.0.
    if (t.width == width && t.height == height && (t.scale > 1.0f) == super) return i;
  }
  PanelRasterTarget entry;
  entry.width = width;
  entry.height = height;
  entry.scale = scale;
  if (!super) {
    const gpu::Texture tex = device.create_texture({.label = "panel raster msaa",
                                                    .width = width,
                                                    .height = height,
                                                    .mip_level_count = 1,
                                                    .sample_count = 4,
                                                    .format = format,
                                                    .usage = gpu::TextureUsage::RenderAttachment});
    entry.msaa = gpu::Owned<gpu::TextureView>(device, device.create_view(tex));
    device.destroy(tex);  // the view keeps it alive
  }
  cache.push_back(std::move(entry));
  return cache.size() - 1;
}

}  // namespace dashboard_gfx
