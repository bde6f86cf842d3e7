#include "dashboard-gfx/image_quads.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "dashboard-gfx/viewer_gfx.hpp"

namespace dashboard_gfx {

ImageQuads::ImageQuads(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : renderer_(std::move(device), format, sample_count) {}

void ImageQuads::clear() { renderer_.clear(); }

bool ImageQuads::push(const ImageTable* images, std::uint64_t key, render_core::Rect rect, float radius, float alpha,
                      render_core::Rect visible) {
  if (images == nullptr) return false;
  const auto it = images->images.find(key);
  if (it == images->images.end()) return false;
  const ImageEntry& entry = it->second;
  if (entry.missing || entry.tag == 0 || !image_bytes_cover(entry.bytes.size(), entry.tag)) return false;
  Uploaded& up = uploaded_[key];
  const bool fresh = up.side == 0;
  if (fresh || up.revision != images->revision || up.side != entry.tag) {
    up.slot = renderer_.upload_texture(fresh ? std::nullopt : std::optional<std::uint64_t>(up.slot),
                                       {entry.bytes, entry.tag, entry.tag});
    up.revision = images->revision;
    up.side = entry.tag;
  }
  // A NaN alpha hides the quad rather than reaching the shader.
  const float a = alpha > 0 ? std::min(alpha, 1.0f) : 0.0f;
  renderer_.push_image(rect, radius, up.slot, a, visible);
  return true;
}

void ImageQuads::push_view(std::uint64_t key, gpu::TextureView view, render_core::Rect rect, float radius, float alpha,
                           render_core::Rect visible) {
  auto it = adopted_.find(key);
  if (it == adopted_.end() || it->second.view != view.id) {
    const std::optional<std::uint64_t> slot =
        it == adopted_.end() ? std::nullopt : std::optional<std::uint64_t>(it->second.slot);
    adopted_[key] = Adopted{renderer_.adopt_texture(slot, view), view.id};
    it = adopted_.find(key);
  }
  const float a = alpha > 0 ? std::min(alpha, 1.0f) : 0.0f;
  renderer_.push_image(rect, radius, it->second.slot, a, visible);
}

void ImageQuads::push_fill(render_core::Rect rect, std::array<float, 4> radii, std::array<float, 4> colour,
                           render_core::Rect visible) {
  const bool whole = visible.x == rect.x && visible.y == rect.y && visible.w == rect.w && visible.h == rect.h;
  const render_core::Rect r = whole ? rect : visible;
  if (!(r.w > 0) || !(r.h > 0)) return;
  renderer_.push_quad(r, radii, colour, false, 0);
}

void ImageQuads::prepare(float width, float height, float scale) { renderer_.prepare(width, height, scale); }

void ImageQuads::draw(gpu::RenderPass& pass) const { renderer_.draw(pass); }

ImageFill fill_image_quads(ImageQuads& quads, const ImageTable* images,
                           std::span<const dashboard_scene::DrawImage> list, float width, float height,
                           float scale) {
  ImageFill out;
  quads.clear();
  for (const dashboard_scene::DrawImage& d : list) {
    const render_core::Rect rect{d.rect[0], d.rect[1], d.rect[2], d.rect[3]};
    const render_core::Rect visible{d.visible[0], d.visible[1], d.visible[2], d.visible[3]};
    if (d.image == 0) {
      quads.push_fill(rect, d.radii, d.colour, visible);
      ++out.fills;
    } else if (quads.push(images, d.image, rect, d.radii[0], d.colour[3], visible)) {
      ++out.drawn;
    } else {
      ++out.missing;
    }
  }
  quads.prepare(width, height, scale);
  return out;
}

}  // namespace dashboard_gfx
