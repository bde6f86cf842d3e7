// A body picture that names a dashboard's rendered browser preview by its
// key (the browser's own window does): the image table does not hold it, so
// the body draw takes the preview the render side rastered under that key;
// one not rastered yet draws nothing and is reported as on its way, so the
// window draws again, as it does while the preview's raster still owes
// glyphs; an unknown key is only missing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "body-picture/body_picture.hpp"
#include "dashboard-gfx/body_draw.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "gpu/testing/gl_device_test.hpp"

namespace dashboard_gfx {
namespace body_preview_test {

constexpr auto kPreviewTextureFormat = gpu::TextureFormat::Rgba8UnormSrgb;

class BodyPreview : public gpu_testing::GlDeviceTest {};

std::shared_ptr<const body_picture::BodyPicture> picture_naming(std::uint64_t key) {
  auto p = std::make_shared<body_picture::BodyPicture>();
  p->width = 200;
  p->height = 120;
  body_picture::BodyQuad q;
  const float rect[4] = {10, 10, 160, 100};
  std::copy(rect, rect + 4, q.rect);
  std::copy(rect, rect + 4, q.visible);
  q.colour[0] = q.colour[1] = q.colour[2] = q.colour[3] = 1.0f;
  q.image = key;
  q.textured = 1;
  p->first.quads.push_back(q);
  p->version = key;
  return p;
}

TEST_F(BodyPreview, AKeyTheImageTableLacksDrawsTheRasteredPreviewOrWaitsForIt) {
  gpu::Device& d = *device_;
  const gpu::Texture texture = d.create_texture({.label = "preview", .width = 80, .height = 50, .format = kPreviewTextureFormat,
                                                 .usage = gpu::TextureUsage::RenderAttachment |
                                                          gpu::TextureUsage::TextureBinding});
  const gpu::TextureView view = d.create_view(texture);
  ImageTable images;
  std::vector<PreviewEntry> previews(1);
  previews[0].key = 0xabc;
  BodyDraw body(d, kPreviewTextureFormat, 1);

  // Held but not rastered yet: nothing drawn, on its way.
  BodyDrawOutcome out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.quads_drawn, 0u);
  EXPECT_EQ(out.images_missing, 1u);
  EXPECT_EQ(out.previews_unrastered, 1u);

  // Rastered: the same picture is built again and draws it.
  previews[0].view = view;
  previews[0].resident = true;
  out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.quads_drawn, 1u);
  EXPECT_EQ(out.images_missing, 0u);
  EXPECT_EQ(out.previews_unrastered, 0u);
  EXPECT_EQ(out.previews_owed, 0u);

  // Rastered while its glyphs were on their way: drawn, and owed until the
  // main window's frame rasters it again (the picture is built again when
  // that changes, the same picture and view both ways).
  previews[0].owed = true;
  out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.quads_drawn, 1u);
  EXPECT_EQ(out.previews_owed, 1u);
  out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.previews_owed, 1u) << "kept while the picture is";
  previews[0].owed = false;
  out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.previews_owed, 0u);

  // A key neither the table nor the previews hold: missing, nothing owed.
  out = body.prepare(picture_naming(0xdef), nullptr, &images, 200, 120, &previews);
  EXPECT_EQ(out.quads_drawn, 0u);
  EXPECT_EQ(out.images_missing, 1u);
  EXPECT_EQ(out.previews_unrastered, 0u);

  // Without the previews (the other bodies' callers) the key is only missing.
  out = body.prepare(picture_naming(0xabc), nullptr, &images, 200, 120);
  EXPECT_EQ(out.quads_drawn, 0u);
  EXPECT_EQ(out.previews_unrastered, 0u);

  d.destroy(view);
  d.destroy(texture);
}

}  // namespace body_preview_test
}  // namespace dashboard_gfx
