#include "dashboard-gfx/viewer_gfx.hpp"

#include <cstdio>

#include "base/num.hpp"
#include "render-core/image_cache.hpp"

namespace dashboard_gfx {

bool image_bytes_cover(std::size_t bytes, std::uint32_t side) {
  const auto area = base::checked_mul<std::uint64_t>(side, side);
  if (!area) return false;
  const auto need = base::checked_mul<std::uint64_t>(*area, 4);
  return need && static_cast<std::uint64_t>(bytes) >= *need;
}

void image_put(ImageTable& table, std::uint64_t key, std::shared_ptr<const ImagePayload> payload) {
  ImageEntry entry;
  if (payload) {
    entry.tag = payload->tag;
    if (image_bytes_cover(payload->bytes.size(), payload->tag)) {
      entry.bytes = payload->bytes;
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

std::uint64_t panel_raster_target(std::vector<PanelRasterTarget>& cache, gpu::Device& device,
                                  gpu::TextureFormat format, std::uint32_t width, std::uint32_t height, float scale) {
  const bool super = scale > 1.0f;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    const PanelRasterTarget& t = cache[i];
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
