/*
 * Draws square pictures and plain fills, either as textured quads in a batch or as ops for posed
 * records. In the batch path a caller clears, pushes in paint order, prepares, then draws; texture
 * slots are remembered by key across those rounds, so an unchanged picture is not uploaded twice.
 * In the op path a picture is named by an id mixed from its key and serial, and the pixels are
 * looked up again from that id when they are asked for. Both paths apply the same test of whether
 * a table entry can be drawn.
 */
#include "dashboard-gfx/image_quads.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/hash.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "identity-core/avatar.hpp"

namespace dashboard_gfx {

ImageQuads::ImageQuads(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : renderer_(std::move(device), format, sample_count) {}

// Leaves `uploaded_` and `adopted_` alone, so a key pushed again after a clear finds its slot.
void ImageQuads::clear() { renderer_.clear(); }

bool ImageQuads::push(const ImageTable* images, std::uint64_t key, render_core::Rect rect, float radius, float alpha,
                      render_core::Rect visible) {
  if (images == nullptr) return false;
  const auto it = images->images.find(key);
  if (it == images->images.end()) return false;
  const ImageEntry& entry = it->second;
  // `tag` is the picture's side in pixels. Refusing 0 here also lets a recorded side of 0 mean
  // "never uploaded" below.
  if (entry.missing || entry.tag == 0 || !image_bytes_cover(entry.bytes.size(), entry.tag)) return false;
  Uploaded& up = uploaded_[key];
  const bool fresh = up.side == 0;
  // The revision belongs to the whole table: a picture uploaded at revision 7 goes up again on its
  // next push at revision 8, even if its own bytes stayed the same.
  if (fresh || up.revision != images->revision || up.side != entry.tag) {
    // A fresh key passes no slot and gets one; a known key passes its old slot so that the new
    // pixels replace the old ones there.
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
  // The view's id decides, not the key: the same key with a new view is adopted again, reusing the
  // slot it already had.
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
  // When the two rects differ, `visible` itself is drawn rather than an intersection, so it must
  // already lie within `rect`. A 100 x 40 fill cut to its top 10 rows is pushed as a 100 x 10
  // quad.
  const bool whole = visible.x == rect.x && visible.y == rect.y && visible.w == rect.w && visible.h == rect.h;
  const render_core::Rect r = whole ? rect : visible;
  // Written as negated comparisons so that NaN sizes are dropped together with empty ones.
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
      // Counts fills asked for, including one that `push_fill` skipped as empty.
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

// ---- Pictures of posed records -----------------------------------------------

std::uint64_t picture_bitmap(std::uint64_t key, std::uint64_t serial) {
  // The serial is mixed before the xor so that consecutive serials change bits across the whole
  // id, not just the low ones.
  return base::splitmix64_mix(key ^ base::splitmix64_mix(serial));
}

namespace {

bool drawable(const ImageEntry& e) { return !e.missing && e.tag > 0 && image_bytes_cover(e.bytes.size(), e.tag); }

}  // namespace

std::optional<std::uint64_t> TableBitmaps::bitmap_of(std::uint64_t key) const {
  if (images_ == nullptr) return std::nullopt;
  const auto it = images_->images.find(key);
  if (it == images_->images.end() || !drawable(it->second)) return std::nullopt;
  return picture_bitmap(key, it->second.serial);
}

std::optional<std::span<const std::uint8_t>> TableBitmaps::pixels(BitmapKey key) const {
  if (images_ == nullptr || key.px == 0) return std::nullopt;
  // Asked only when the atlas lacks the bitmap: a walk of the table (a
  // few dozen people) instead of a second map to keep in step with it.
  for (const auto& [k, entry] : images_->images) {
    if (!drawable(entry) || picture_bitmap(k, entry.serial) != key.id) continue;
    // Four bytes per pixel: a side of 128 gives a span of 65536 bytes. `drawable` has already
    // checked that the entry's bytes cover its side.
    const std::span<const std::uint8_t> tile(entry.bytes.data(), std::size_t{entry.tag} * entry.tag * 4);
    if (entry.tag == key.px) return tile;
    auto scaled = identity_core::avatar::resample_square(entry.tag, entry.tag, tile, key.px);
    if (!scaled) return std::nullopt;
    // The member keeps the resampled pixels alive after the return; the next resample replaces
    // them. A tile already at the wanted side is handed out straight from the table, without a
    // copy.
    resampled_ = std::move(scaled->pixels);
    return std::span<const std::uint8_t>(resampled_);
  }
  return std::nullopt;
}

std::uint64_t TableBitmaps::revision() const { return images_ ? images_->revision : 0; }

void picture_ops(const dashboard_scene::DrawList& list, const TableBitmaps& bitmaps, std::vector<PosedOp>& out) {
  out.clear();
  for (const dashboard_scene::DrawImage& d : list.base_images) {
    if (d.image == 0) {
      // Packs the three channels as 0xRRGGBB; alpha travels separately as the op's own argument.
      const std::uint32_t rgb = srgb_byte(d.colour[0]) << 16 | srgb_byte(d.colour[1]) << 8 | srgb_byte(d.colour[2]);
      out.push_back(PosedOp::fill(d.rect.data(), d.radii.data(), rgb, d.colour[3], d.visible.data()));
      continue;
    }
    const std::optional<std::uint64_t> bitmap = bitmaps.bitmap_of(d.image);
    if (!bitmap) continue;
    // Starts as a white fill to take over the rect, alpha and clip, then becomes a bitmap op: the
    // kind changes and the bitmap id replaces the colour word.
    PosedOp op = PosedOp::fill(d.rect.data(), d.radii.data(), 0xFFFFFF, d.colour[3], d.visible.data());
    op.kind = 0;
    op.word = *bitmap;
    op.border = d.radii[0];  // a bitmap's one corner radius
    out.push_back(op);
  }
}

std::uint64_t picture_images(const dashboard_scene::DrawList& list, const ImageTable& images) {
  return list.base_images.empty() ? 0 : images.revision;
}

DirectContent pictured_content(const dashboard_scene::DrawList& list, const TableBitmaps& bitmaps,
                               std::vector<PosedOp>& items, std::vector<PosedOp>& pictures) {
  DirectContent c = direct_content(list, items);
  if (list.base_images.empty()) {
    // Empties the caller's reused vector, so ops of an earlier body do not linger in it.
    pictures.clear();
    return c;
  }
  picture_ops(list, bitmaps, pictures);
  // The content refers to `pictures` from here on, so the vector must be filled before this and
  // left unchanged while the content is in use.
  c.ops = pictures;
  c.images = bitmaps.revision();
  return c;
}

}  // namespace dashboard_gfx
