#pragma once
// The render side's drawing of a secondary window's body picture (the
// browser window, the editor window, and the other bodies as they come).
//
// A window publishes its body as an immutable `body_picture::BodyPicture`
// inside its sheet frame. Here the picture becomes one pass over the
// window's multisampled target: cleared to the sheet's background, then per
// layer (the body layer, then the floating layer above it) its rect
// geometry, its coloured quads, its image quads, and its text last. Text is
// drawn from the glyph ladder's atlases, each glyph rastered at its own
// device size and subpixel position and read texel by texel (as crisp as
// the dashboards' own text); images come from the host's image table. The
// layer's opacity multiplies everything in it.
//
// Render thread only. `BodyDraw` keeps its renderers and image textures
// between frames and rebuilds its vertex lists only when the picture, the
// target size or the image table changed; text is looked up again every
// frame, since a glyph that was not resident yet may have landed.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "gpu/gpu.hpp"

namespace body_picture {
struct BodyPicture;
struct PictureLayer;
}  // namespace body_picture

namespace render_core {
class GlyphLadder;
}

namespace dashboard_gfx {

struct ImageTable;    // viewer_gfx.hpp
struct PreviewEntry;  // renderer.hpp
struct ViewerGfx;   // renderer.hpp
struct Sheet;
struct BuilderContext;
struct TimestampWrites;
struct FrameResult;

// What one prepare drew and left undrawn: whether some glyph was not
// resident in the ladder yet (the window must draw again), and the image
// quads whose image the table does not hold (or holds short of its side).
struct BodyDrawOutcome {
  bool glyphs_owed = false;
  std::uint32_t images_missing = 0;
  // Of those, the ones that name a browser preview the render side holds
  // but has not rastered yet (the window draws again until it has).
  std::uint32_t previews_unrastered = 0;
  // Previews drawn whose raster still waits for glyphs: the main window's
  // frame rasters them again, and this window draws again to show it.
  std::uint32_t previews_owed = 0;
  std::uint32_t glyphs_drawn = 0;
  std::uint32_t quads_drawn = 0;
  std::uint32_t vertices = 0;  // rect vertices, coloured quads included
};

class BodyDraw {
 public:
  BodyDraw(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);
  BodyDraw(BodyDraw&&) noexcept;
  BodyDraw& operator=(BodyDraw&&) noexcept;
  ~BodyDraw();

  // Uploads the picture for a `width` x `height` pixel target at the
  // picture's scale. Without a ladder no text is drawn (and none is owed);
  // without an image table every image quad counts as missing. An image key
  // the table does not hold is looked up among `previews` (the dashboards'
  // rendered browser previews, by preview key): the browser's own window
  // names its selected dashboard's preview picture so.
  BodyDrawOutcome prepare(const std::shared_ptr<const body_picture::BodyPicture>& picture,
                          render_core::GlyphLadder* ladder, const ImageTable* images, std::uint32_t width,
                          std::uint32_t height, const std::vector<PreviewEntry>* previews = nullptr);
  // Draws what `prepare` uploaded, in the picture's order, into an open pass.
  void draw(gpu::RenderPass& pass, const render_core::GlyphLadder* ladder) const;

 private:
  struct Layer;
  void fill_layer(Layer& layer, const body_picture::PictureLayer& picture, const ImageTable* images,
                  const std::vector<PreviewEntry>* previews, BodyDrawOutcome& out);

  gpu::Device device_;
  gpu::TextureFormat format_;
  std::uint32_t sample_count_;
  std::array<std::unique_ptr<Layer>, 2> layers_;
  // What the vertex lists were built from.
  std::shared_ptr<const body_picture::BodyPicture> built_;
  std::uint32_t built_width_ = 0, built_height_ = 0;
  std::uint64_t built_images_ = 0;
  std::uint32_t built_images_missing_ = 0;
  std::uint32_t built_previews_unrastered_ = 0;
  std::uint32_t built_previews_owed_ = 0;
  std::uint64_t built_previews_ = 0;  // the previews' mark (keys, views, residency)
};

// The frame of a sheet that carries a body picture: one pass cleared to
// the sheet's background with the picture drawn into it. `body` is the
// window's drawing state, made on first use. The result reports the rect
// vertices drawn and, while glyphs are owed, pending work.
FrameResult record_body_frame(ViewerGfx& shared, std::shared_ptr<BodyDraw>& body, const SheetFrame& frame,
                              const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                              std::optional<TimestampWrites> timestamps);

}  // namespace dashboard_gfx
