#pragma once
// Image quads drawn from the host's image table: the one path by which the
// render side draws the small square pictures the frame thread names by key
// (people's avatar tiles, keyed by the avatar key's hash). Secondary window
// bodies, the deck's slide cards and the viewer's overlay layers all draw
// their images through it.
//
// An `ImageQuads` owns one quad batch and a texture slot per image key,
// uploaded from the table and uploaded again only when the table's revision
// or the image's side moved. A key the table does not hold, or holds as
// missing or short of its side, pushes nothing: whatever was painted
// beneath (the avatar's fill) shows instead. Render thread only.
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>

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

}  // namespace dashboard_gfx
