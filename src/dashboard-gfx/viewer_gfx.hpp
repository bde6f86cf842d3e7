#pragma once
// The viewer's shared render-side tables that sit beside `ViewerGfx`: the
// image table that render-side image messages fill, and the cache of
// multisampled panel raster targets.
//
// Both are touched only by the thread that runs the render host. Image
// payloads arrive reference-counted so the sender may drop its handle at any
// time; the table keeps its own copy of the bytes. An image whose bytes fall
// short of its side is kept as missing and is never read.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "gpu/gpu.hpp"

namespace render_core {
class ImageCache;
class QuadRenderer;
}

namespace dashboard_gfx {

struct ImageEntry {
  std::vector<std::uint8_t> bytes;
  std::uint32_t tag = 0;
  // Fewer bytes than tag² × 4: drawn as missing, the bytes never read.
  bool missing = false;
  // The table revision the put that made the entry left: a picture put
  // again under its key is a new picture to the caches that keep one per
  // put (the posed records' atlas, `picture_bitmap`).
  std::uint64_t serial = 0;
};

struct ImageTable {
  std::unordered_map<std::uint64_t, ImageEntry> images;
  std::uint64_t revision = 0;  // +1 on every change
  std::unordered_set<std::uint64_t> short_logged;  // keys logged as short once
};

// Whether `bytes` covers a square of `side` texels, RGBA (checked 64-bit).
bool image_bytes_cover(std::size_t bytes, std::uint32_t side);

// The image messages applied on the render side.
void image_put(ImageTable& table, std::uint64_t key, std::shared_ptr<const ImagePayload> payload);
void image_forget(ImageTable& table, render_core::ImageCache& cache, std::uint64_t key);

// Uploads into `cache` (textures of `quads`) the table's picture under
// `key` at `size` texels a side, resampled when the table holds it at
// another side; false, with nothing uploaded, when the table cannot give
// it (absent, missing, or a resample it refuses).
bool cache_from_table(const ImageTable& table, render_core::ImageCache& cache, render_core::QuadRenderer& quads,
                      std::uint64_t key, std::uint32_t size);
// After a put under `key`: when the cache holds the key at the new
// picture's side, that texture is made again from it, in its own slot. The
// sizes it holds at other sides keep theirs: a picture delivered at another
// size is no better source for them than the one they were made from.
void refresh_cached(const ImageTable& table, render_core::ImageCache& cache, render_core::QuadRenderer& quads,
                    std::uint64_t key);

// One multisampled target shared by the panel rasters of one size.
struct PanelRasterTarget {
  std::uint32_t width = 0, height = 0;
  std::uint64_t last_use = 0;  // frame number, stamped by the caller
  gpu::Owned<gpu::TextureView> msaa;  // absent for supersampled rasters
  float scale = 1.0f;
};

// The index of the entry to use for a raster of w x h at `scale`; appends a
// new entry (with its 4-sample texture unless supersampled) when none of the
// same size and the same side of 1.0 exists.
std::uint64_t panel_raster_target(std::vector<PanelRasterTarget>& cache, gpu::Device& device,
                                  gpu::TextureFormat format, std::uint32_t width, std::uint32_t height, float scale);

}  // namespace dashboard_gfx
