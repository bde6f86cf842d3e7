// A panel painted through `UiPainter` with every kind of operation (fills,
// rounded, bordered and outlined rects, hairlines, text, an icon, an image,
// layer shapes, a polyline, a three-coloured triangle and a nested clip),
// drawn on llvmpipe, read back and compared with tests/data/paint_panel.png.
// Set TAVRIN_UPDATE_GOLDEN=1 to write the picture anew (then look at it
// before committing it).
//
// The test draws the frame's lists the simplest faithful way: the mesh with
// the rect renderer, layer shapes and the image with the quad renderer, and
// text runs rasterised on the CPU through the text engine into one texture
// per run.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gpu/testing/gl_device_test.hpp"
#include "gpu/testing/png.hpp"
#include "identity-core/image_decode.hpp"
#include "render-core/image_cache.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "text-engine/testing/fonts.hpp"

namespace ui_paint {
namespace {

constexpr std::uint32_t W = 240, H = 160;
constexpr std::uint64_t kImageId = 11;

using gpu_testing::read_png;
using gpu_testing::write_png;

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

// One text run as an sRGB texture covering its clip: glyph masks tinted with
// the run's colour.
std::vector<std::uint8_t> raster_run(const TextRun& run, text_engine::Rasterizer& rasterizer) {
  const auto cw = static_cast<std::uint32_t>(run.clip.width), ch = static_cast<std::uint32_t>(run.clip.height);
  std::vector<std::uint8_t> canvas(std::size_t(cw) * ch * 4, 0);
  const std::uint8_t r = std::uint8_t(run.colour >> 16), g = std::uint8_t(run.colour >> 8), b = std::uint8_t(run.colour);
  const float a = float(run.colour >> 24) / 255.0f;
  for (const text_engine::LayoutRun& line : run.layout->layout_runs()) {
    for (const text_engine::LayoutGlyph& glyph : line.glyphs) {
      const auto placed = text_engine::raster_key(glyph, run.origin_x, run.origin_y + line.line_y, glyph.font_size);
      auto image = rasterizer.rasterize(test_fonts(), placed.key);
      if (!image || image->content != text_engine::RasterContent::Mask) continue;
      const int x0 = placed.x + image->left - int(run.clip.x);
      const int y0 = placed.y - image->top - int(run.clip.y);
      for (std::uint32_t yy = 0; yy < image->height; ++yy)
        for (std::uint32_t xx = 0; xx < image->width; ++xx) {
          const int cx = x0 + int(xx), cy = y0 + int(yy);
          if (cx < 0 || cy < 0 || cx >= int(cw) || cy >= int(ch)) continue;
          std::uint8_t* p = &canvas[(std::size_t(cy) * cw + cx) * 4];
          const float cov = image->data[yy * image->width + xx] / 255.0f;
          const auto alpha = static_cast<std::uint8_t>(std::lround(std::max(p[3] / 255.0f, cov * a) * 255));
          p[0] = r;
          p[1] = g;
          p[2] = b;
          p[3] = alpha;
        }
    }
  }
  return canvas;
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
  auto& d = *device_;
  const auto format = gpu::TextureFormat::Rgba8UnormSrgb;
  const Palette pal = Palette::from_theme(Theme::light());
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();

  text_engine::Buffer title(text_engine::Metrics{15, 20});
  title.set_text("Paint panel: fills, text, clips", text_engine::Attrs{});
  title.shape(test_fonts());

  render_core::RectRenderer rects(d, format, 1);
  render_core::QuadRenderer quads(d, format, 1);
  render_core::ImageCache images;
  const identity_core::DecodedImage gradient = gradient_image();
  images.upload(quads, kImageId, {gradient.pixels, gradient.width});

  DrawLists lists;
  UiPainter painter(rects.mesh, lists, icons, {0, 0, float(W), float(H)}, {255, 0, 255, 1}, 1.0f);
  painter.snapping = true;
  paint_panel(painter, pal, title);
  ASSERT_EQ(lists.text_runs.size(), 1u);
  ASSERT_EQ(lists.layer_shapes.size(), 3u);

  // Layer shapes, in order, then text.
  auto rc = [](Rect r) { return render_core::Rect{r.x, r.y, r.width, r.height}; };
  for (const LayerShape& shape : lists.layer_shapes) {
    if (const auto* img = std::get_if<LayerImage>(&shape)) {
      const auto tex = images.texture(img->image, 32);
      ASSERT_TRUE(tex.has_value());
      quads.push_image(rc(img->rect), img->radius, *tex, img->alpha, rc(img->visible));
    } else if (const auto* fill = std::get_if<LayerRoundedRect>(&shape)) {
      quads.push_quad(rc(fill->rect), fill->radii, fill->colour.linear(), false, 0);
    } else if (const auto* b = std::get_if<LayerBorderedRect>(&shape)) {
      quads.push_quad(rc(b->rect), b->radii, b->border.linear(), false, 0);
      const Rect in{b->rect.x + b->width, b->rect.y + b->width, b->rect.width - 2 * b->width,
                    b->rect.height - 2 * b->width};
      Radii ir;
      for (int k = 0; k < 4; ++k) ir[k] = std::max(b->radii[k] - b->width, 0.0f);
      quads.push_quad(rc(in), ir, b->fill.linear(), false, 0);
    }
  }
  text_engine::Rasterizer rasterizer;
  for (const TextRun& run : lists.text_runs) {
    const auto canvas = raster_run(run, rasterizer);
    const auto tex = quads.upload_texture(std::nullopt, {canvas, std::uint32_t(run.clip.width), std::uint32_t(run.clip.height)});
    quads.push_image(rc(run.clip), 0, tex, 1, rc(run.clip));
  }

  auto target = d.create_texture({.width = W, .height = H, .format = format,
                                  .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  auto view = d.create_view(target);
  rects.prepare(W, H, 1);
  quads.prepare(W, H, 1);
  const std::uint32_t pitch = (W * 4 + 255) / 256 * 256;
  auto readback = d.create_buffer({.size = std::uint64_t(pitch) * H,
                                   .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  gpu::ColorAttachment ca{.view = view, .clear_value = {pal.clear[0], pal.clear[1], pal.clear[2], 1}};
  auto enc = d.create_command_encoder("panel");
  auto pass = enc.begin_render_pass({.label = "panel", .color_attachments = {&ca, 1}});
  rects.draw(pass);
  quads.draw(pass);
  pass.end();
  enc.copy_texture_to_buffer(target, 0, W, H, readback, 0, pitch);
  d.submit(std::move(enc));
  d.map_async(readback, 0, std::uint64_t(pitch) * H, [](gpu::MapStatus) {});
  d.poll(true);
  auto bytes = *d.mapped_range(readback, 0, std::uint64_t(pitch) * H);
  std::vector<std::uint8_t> got(std::size_t(W) * H * 4);
  for (std::uint32_t y = 0; y < H; ++y) std::memcpy(&got[y * W * 4], &bytes[y * pitch], W * 4);
  d.unmap(readback);
  d.destroy(readback);
  d.destroy(view);
  d.destroy(target);
  EXPECT_EQ(d.error_count(), 0u);

  // Spot checks that hold whatever the picture: the clip cut the nested
  // fill, the rounded fill's corner is open, the triangle is coloured.
  auto px = [&](std::uint32_t x, std::uint32_t y) { return &got[(y * W + x) * 4]; };
  EXPECT_EQ(std::memcmp(px(10, 121), px(10, 100), 3), 0) << "outside the nested clip: panel colour";
  EXPECT_NE(std::memcmp(px(30, 140), px(10, 100), 3), 0) << "inside the nested clip: its fill";
  EXPECT_EQ(std::memcmp(px(10, 10), px(5, 5), 3), 0) << "rounded corner left open";
  EXPECT_GT(px(222, 108)[0] + px(222, 108)[1] + px(222, 108)[2], 0);

  const std::string golden = std::string(TAVRIN_TEST_DATA_DIR) + "/paint_panel.png";
  if (const char* update = std::getenv("TAVRIN_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(write_png(golden, got, W, H));
    GTEST_SKIP() << "wrote " << golden;
  }
  std::vector<std::uint8_t> want;
  std::uint32_t gw = 0, gh = 0;
  ASSERT_TRUE(read_png(golden, want, gw, gh)) << golden;
  ASSERT_EQ(gw, W);
  ASSERT_EQ(gh, H);
  // Tolerance: a few levels of rasteriser difference anywhere, and a handful
  // of pixels further off (glyph edges); a missing or moved shape is far more.
  std::size_t off = 0;
  for (std::size_t i = 0; i < got.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[i + c]) - int(want[i + c])));
    if (worst > 24) ++off;
  }
  EXPECT_LE(off, got.size() / 4 / 200) << off << " pixels differ from the golden picture";
  if (off > got.size() / 4 / 200) write_png(::testing::TempDir() + "paint_panel.got.png", got, W, H);
}

}  // namespace
}  // namespace ui_paint
