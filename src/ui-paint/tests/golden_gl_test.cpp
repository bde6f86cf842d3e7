// A panel painted through `UiPainter` with every kind of operation (fills,
// rounded, bordered and outlined rects, hairlines, text, an icon, an image,
// layer shapes, a polyline, a three-coloured triangle and a nested clip),
// drawn on llvmpipe, read back and compared with tests/data/paint_panel.png.
// Set TAVRIN_UPDATE_GOLDEN=1 to write the picture anew (then look at it
// before committing it).
//
// The frame is drawn by the golden-picture harness (ui-paint/testing): the
// mesh with the rect renderer, layer shapes and the image with the quad
// renderer, text rasterised on the CPU through the text engine.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gpu/testing/gl_device_test.hpp"
#include "identity-core/image_decode.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"

namespace ui_paint {
namespace {

constexpr std::uint32_t W = 240, H = 160;
constexpr std::uint64_t kImageId = 11;


// A 32 × 32 diagonal gradient, through the PNG encoder and our decoder, as a
// server image would arrive.
identity_core::DecodedImage gradient_image() {
  std::vector<std::uint8_t> px(32 * 32 * 4);
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) {
      std::uint8_t* p = &px[(y * 32 + x) * 4];
      p[0] = std::uint8_t(x * 8);
      p[1] = std::uint8_t(y * 8);
      p[2] = 160;
      p[3] = 255;
    }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = 32;
  img.height = 32;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr);
  std::vector<std::uint8_t> file(size);
  png_image_write_to_memory(&img, file.data(), &size, 0, px.data(), 0, nullptr);
  return *identity_core::decode_image(file);
}

void paint_panel(UiPainter& p, const Palette& pal, const text_engine::Buffer& title) {
  const Rgba panel = Rgba::from_linear(pal.panel);
  const Rgba border = Rgba::from_linear(pal.border);
  const Rgba accent = Rgba::from_linear(pal.accent);
  const Rgba soft = Rgba::from_linear(pal.accent_soft);
  p.fill_rect({0, 0, 240, 160}, panel);
  p.stroke_rect({0.3f, 0.3f, 239.4f, 159.4f}, 1, border);                        // outlined rect (snapped)
  p.fill_rounded_rect({10, 10, 60, 30}, {8, 8, 8, 8}, accent);                   // rounded fill
  p.bordered_rounded_rect({80, 10, 70, 30}, 2, {6, 6, 6, 6}, accent, soft);      // bordered
  p.bordered_rounded_rect({160, 10, 70, 30}, 1.5f, {15, 15, 15, 15}, border, panel);  // a pill outline
  p.hairline({10, 48, 220, 0.3f}, border);
  p.text(title, 12, 54, {0, 0, 240, 160}, {0x1C, 0x20, 0x27, 1});
  p.icon("gear", {200, 52, 24, 24}, {0, 0, 240, 160}, accent);
  p.image(kImageId, {12, 84, 32, 32}, {0, 0, 240, 160}, 8, 1);
  p.layer_fill_rounded_rect({54, 84, 40, 32}, {12, 2, 12, 2}, {0xE0, 0x63, 0x2F, 0.85f});
  p.layer_bordered_rounded_rect({104, 84, 40, 32}, 2, {6, 6, 6, 6}, {0x0A, 0x64, 0x55, 1}, {0xDD, 0xF3, 0xEA, 1});
  const Point zigzag[] = {{154, 112}, {166, 88}, {178, 112}, {190, 88}, {202, 112}};
  p.stroke_polyline(zigzag, 3, {0, 0, 240, 160}, {0x8A, 0x4D, 0xAB, 1});
  p.fill_triangle({Point{212, 114}, Point{232, 114}, Point{222, 90}},
                  {Rgba{255, 0, 0, 1}, Rgba{0, 160, 0, 1}, Rgba{0, 0, 255, 1}}, {0, 0, 240, 160});
  // A clip: a nested region whose contents are cut at its edges.
  const Rect saved = p.clip;
  p.clip = intersect(p.to_target({20, 124, 200, 28}), saved);
  p.fill_rect({0, 118, 240, 40}, soft);
  p.fill_rounded_rect({-10, 130, 80, 16}, {8, 8, 8, 8}, accent);  // crosses the clip: drawn square
  const Point across[] = {{10, 150}, {230, 120}};
  p.stroke_polyline(across, 6, {0, 0, 240, 160}, {0xC4, 0x2E, 0x52, 1});
  p.icon("plus", {200, 120, 40, 40}, {0, 0, 240, 160}, {0x1F, 0x5F, 0xBF, 1});
  p.clip = saved;
}

class GoldenPanel : public gpu_testing::GlDeviceTest {};

TEST_F(GoldenPanel, EveryOperationKindMatchesThePicture) {
  const Palette pal = Palette::from_theme(Theme::light());
  text_engine::Buffer title(text_engine::Metrics{15, 20});
  title.set_text("Paint panel: fills, text, clips", text_engine::Attrs{});
  title.shape(test_fonts());

  const identity_core::DecodedImage gradient = gradient_image();
  ui_paint_testing::RenderOptions options;
  options.width = W;
  options.height = H;
  options.clear = pal.clear;
  options.images = [&](render_core::QuadRenderer& quads, render_core::ImageCache& images) {
    images.upload(quads, kImageId, {gradient.pixels, gradient.width});
  };
  std::size_t text_runs = 0, layer_shapes = 0;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](UiPainter& painter) {
    paint_panel(painter, pal, title);
    text_runs = painter.lists.text_runs.size();
    layer_shapes = painter.lists.layer_shapes.size();
  }});
  ASSERT_EQ(text_runs, 1u);
  ASSERT_EQ(layer_shapes, 3u);
  EXPECT_EQ(device_->error_count(), 0u);

  // Spot checks that hold whatever the picture: the clip cut the nested
  // fill, the rounded fill's corner is open, the triangle is coloured.
  auto px = [&](std::uint32_t x, std::uint32_t y) { return frame.at(x, y); };
  EXPECT_EQ(std::memcmp(px(10, 121), px(10, 100), 3), 0) << "outside the nested clip: panel colour";
  EXPECT_NE(std::memcmp(px(30, 140), px(10, 100), 3), 0) << "inside the nested clip: its fill";
  EXPECT_EQ(std::memcmp(px(10, 10), px(5, 5), 3), 0) << "rounded corner left open";
  EXPECT_GT(px(222, 108)[0] + px(222, 108)[1] + px(222, 108)[2], 0);

  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/paint_panel.png");
}

}  // namespace
}  // namespace ui_paint
