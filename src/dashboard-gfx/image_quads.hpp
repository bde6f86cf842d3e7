#pragma once
// Image quads drawn from the host's image table: the one path by which the
// render side draws the small square pictures the frame thread names by key
// (people's avatar tiles, keyed by the avatar key's hash). Secondary window
// bodies, the deck's slide cards and the viewer's overlay layers all draw
// their images through it; the cards on the stage, drawn through their pose
// (and their pictures on the picture path), draw theirs as bitmap ops of
// their direct records, from the same table through `TableBitmaps`.
//
// An `ImageQuads` owns one quad batch and a texture slot per image key,
// uploaded from the table and uploaded again only when the table's revision
// or the image's side moved. A key the table does not hold, or holds as
// missing or short of its side, pushes nothing: whatever was painted
// beneath (the avatar's fill) shows instead. Render thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "dashboard-gfx/direct.hpp"
#include "dashboard-scene/draw_list.hpp"
#include "gpu/gpu.hpp"
#include "render-core/quads.hpp"

namespace dashboard_gfx {

struct ImageTable;  // viewer_gfx.hpp

class ImageQuads {
 public:
  ImageQuads(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);

  void clear();
  // Pushes one quad of image `key` (its corner radius, alpha clamped to
  // [0, 1], clipped to `visible`); false, with nothing pushed, when the
  // table is absent or cannot give the image.
  bool push(const ImageTable* images, std::uint64_t key, render_core::Rect rect, float radius, float alpha,
            render_core::Rect visible);
  // Pushes one quad of a texture the render side made itself (a dashboard's
  // rendered browser preview, named by its preview key), adopted into a slot
  // of its own and adopted again only when the view changes.
  void push_view(std::uint64_t key, gpu::TextureView view, render_core::Rect rect, float radius, float alpha,
                 render_core::Rect visible);
  // Pushes an untextured rounded fill (linear colour, straight alpha) cut
  // to `visible`; a cut fill keeps its radii at the cut edges.
  void push_fill(render_core::Rect rect, std::array<float, 4> radii, std::array<float, 4> colour,
                 render_core::Rect visible);
  void prepare(float width, float height, float scale);
  void draw(gpu::RenderPass& pass) const;

  std::uint32_t quads() const { return static_cast<std::uint32_t>(renderer_.vertices().size() / 6); }
  const render_core::QuadRenderer& renderer() const { return renderer_; }

 private:
  // An image's texture slot with the table revision and side it was
  // uploaded at.
  struct Uploaded {
    std::uint64_t slot = 0;
    std::uint64_t revision = 0;
    std::uint32_t side = 0;
  };
  struct Adopted {
    std::uint64_t slot = 0;
    std::uint64_t view = 0;  // the adopted view's id
  };
  render_core::QuadRenderer renderer_;
  std::unordered_map<std::uint64_t, Uploaded> uploaded_;
  std::unordered_map<std::uint64_t, Adopted> adopted_;
};

// What filling a batch from a draw list's layer quads gave.
struct ImageFill {
  std::uint32_t drawn = 0;    // pictures drawn
  std::uint32_t missing = 0;  // pictures the table could not give
  std::uint32_t fills = 0;    // rounded fills (image 0)
};

// Clears `quads`, pushes every layer quad of `list` in order (pictures
// from the table at their colour's alpha, fills as coloured quads), and
// prepares the batch for a `width` x `height` logical target at `scale`.
ImageFill fill_image_quads(ImageQuads& quads, const ImageTable* images,
                           std::span<const dashboard_scene::DrawImage> list, float width, float height,
                           float scale);

// ---- Pictures of posed records -----------------------------------------------

// The bitmap id under which the glyph atlas keeps the picture that the put
// numbered `serial` left under `key`: a picture put again is a new bitmap,
// never drawn from the old one's placement (that one ages out of the atlas).
std::uint64_t picture_bitmap(std::uint64_t key, std::uint64_t serial);

// The image table as the bitmap source of direct records: the picture under
// a bitmap id of `picture_bitmap`, at the rung it is drawn at (the table's
// tile, resampled when the rung is another side). Lives for one frame's
// recording on the render thread; the pixels it hands out stay valid until
// its next answer.
class TableBitmaps final : public BitmapSource {
 public:
  explicit TableBitmaps(const ImageTable* images) : images_(images) {}
  // The bitmap id of the picture the table holds under `key`; none when it
  // holds none, or holds it as missing.
  std::optional<std::uint64_t> bitmap_of(std::uint64_t key) const;
  std::optional<std::span<const std::uint8_t>> pixels(BitmapKey key) const override;
  std::uint64_t revision() const;

 private:
  const ImageTable* images_;
  mutable std::vector<std::uint8_t> resampled_;
};

// A body's layer quads (its base images: people's photos by key and the
// fills painted over them) as posed ops in paint order and in the body's
// own space: a photo as a bitmap op of its current picture (left out while
// the table cannot give it, so the fill painted beneath shows), a fill as a
// fill op of its linear colour. `out` is emptied first and keeps its
// storage.
void picture_ops(const dashboard_scene::DrawList& list, const TableBitmaps& bitmaps, std::vector<PosedOp>& out);

// The image table revision a drawing of `list` depends on: the table's
// when the list has layer quads (a photo may land or go), else 0.
std::uint64_t picture_images(const dashboard_scene::DrawList& list, const ImageTable& images);

// `direct_content` of a body with its pictures: the layer quads as the
// content's ops (`picture_ops` into `pictures`), drawn over its rects and
// under its glyphs, and the table revision they were made at, so that the
// record is made again when a photo lands or goes. A body without layer
// quads gets the plain content and does not follow the table. Spans into
// the list, `items` and `pictures`, which must outlive the content.
DirectContent pictured_content(const dashboard_scene::DrawList& list, const TableBitmaps& bitmaps,
                               std::vector<PosedOp>& items, std::vector<PosedOp>& pictures);

}  // namespace dashboard_gfx
