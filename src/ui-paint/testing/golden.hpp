#pragma once
// Test support: golden pictures of UI painted through `UiPainter`.
//
// `render_ui` draws one frame on the GL test device the way the window does
// it, layer by layer: each layer's mesh (solid geometry), then its layer
// shapes (anti-aliased rounded rects and images), then its text, so a later
// layer (a menu, a popup, a dialog) covers everything of the earlier ones,
// text included. Text is rasterised on the CPU through the text engine with
// the embedded fonts (`test_fonts`), one canvas per layer.
//
// `expect_golden` compares a frame with a PNG kept in the repository
// (normally docs/<name>.png, which doubles as the picture of the feature)
// with a tolerance per channel; TAVRIN_UPDATE_GOLDEN=1 writes the picture
// anew instead (look at it before committing it). On a mismatch the frame is
// written beside the test's temporary files as "<name>.got.png".
//
// Tests only: include from a test binary built with `tavrin_tests(... GL DEPS
// SDL2::SDL2 PNG::PNG)` that links ui-paint; derive the fixture from
// `gpu_testing::GlDeviceTest`.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/testing/png.hpp"
#include "render-core/image_cache.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace ui_paint_testing {

struct Frame {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, sRGB bytes

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// One layer's paint call. The painter covers the whole frame, scale 1,
// snapping on (as panes paint).
using PaintLayer = std::function<void(ui_paint::UiPainter&)>;

struct RenderOptions {
  std::uint32_t width = 1600, height = 900;
  // The window's clear colour, linear (a palette's `clear`).
  std::array<double, 4> clear{0, 0, 0, 1};
  // Called once before painting with the first layer's quad renderer and the
  // image cache, to upload the images the painters name.
  std::function<void(render_core::QuadRenderer&, render_core::ImageCache&)> images;
};

inline const ui_icons::IconSet& test_icons() {
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  return icons;
}

namespace detail {

// Composites every text run of one layer into a frame-sized RGBA canvas
// (straight alpha): glyph coverage × the colour's alpha in the glyph's own
// colour or else the run's, each run cut at its clip and the frame.
inline void raster_runs(const std::vector<ui_paint::TextRun>& runs, std::uint32_t w, std::uint32_t h,
                        std::vector<std::uint8_t>& canvas, text_engine::Rasterizer& rasterizer) {
  for (const ui_paint::TextRun& run : runs) {
    if (run.layout == nullptr) continue;
    const int cx0 = std::max(0, int(std::floor(run.clip.x)));
    const int cy0 = std::max(0, int(std::floor(run.clip.y)));
    const int cx1 = std::min(int(w), int(std::ceil(run.clip.x + run.clip.width)));
    const int cy1 = std::min(int(h), int(std::ceil(run.clip.y + run.clip.height)));
    if (cx0 >= cx1 || cy0 >= cy1) continue;
    for (const text_engine::LayoutRun& line : run.layout->layout_runs()) {
      for (const text_engine::LayoutGlyph& glyph : line.glyphs) {
        // A glyph's own colour (syntax colouring) wins over the run's, as in
        // the window's text pass.
        const std::uint32_t argb = glyph.color.value_or(run.colour);
        const float rr = float((argb >> 16) & 0xFF), rg = float((argb >> 8) & 0xFF), rb = float(argb & 0xFF);
        const float ra = float(argb >> 24) / 255.0f;
        // A scaled run scales the whole layout about its origin, advances and
        // baselines included, as the window's glyph pass does.
        text_engine::LayoutGlyph scaled = glyph;
        scaled.x = glyph.x * run.scale;
        const auto placed = text_engine::raster_key(scaled, run.origin_x, run.origin_y + line.line_y * run.scale,
                                                    glyph.font_size * run.scale);
        auto image = rasterizer.rasterize(test_fonts(), placed.key);
        if (!image) continue;
        const bool colour = image->content == text_engine::RasterContent::Color;
        const int x0 = placed.x + image->left, y0 = placed.y - image->top;
        for (std::uint32_t yy = 0; yy < image->height; ++yy) {
          const int py = y0 + int(yy);
          if (py < cy0 || py >= cy1) continue;
          for (std::uint32_t xx = 0; xx < image->width; ++xx) {
            const int px = x0 + int(xx);
            if (px < cx0 || px >= cx1) continue;
            float sr = rr, sg = rg, sb = rb, sa;
            if (colour) {
              const std::uint8_t* s = &image->data[(std::size_t(yy) * image->width + xx) * 4];
              sa = s[3] / 255.0f * ra;
              if (s[3] == 0) continue;
              // Colour glyphs arrive premultiplied.
              sr = s[0] * 255.0f / s[3];
              sg = s[1] * 255.0f / s[3];
              sb = s[2] * 255.0f / s[3];
            } else {
              sa = image->data[std::size_t(yy) * image->width + xx] / 255.0f * ra;
            }
            if (sa <= 0) continue;
            std::uint8_t* d = &canvas[(std::size_t(py) * w + px) * 4];
            const float da = d[3] / 255.0f;
            const float oa = sa + da * (1 - sa);
            auto mix = [&](float s, std::uint8_t dv) {
              return std::uint8_t(std::lround(std::clamp((s * sa + dv * da * (1 - sa)) / oa, 0.0f, 255.0f)));
            };
            d[0] = mix(sr, d[0]);
            d[1] = mix(sg, d[1]);
            d[2] = mix(sb, d[2]);
            d[3] = std::uint8_t(std::lround(oa * 255));
          }
        }
      }
    }
  }
}

inline render_core::Rect rc(ui_paint::Rect r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace detail

// Prepares each layer's rects and quads for a W x H target at `scale`,
// draws them in order over the clear colour (linear) into an sRGB texture,
// and reads the frame back. `Layer` holds `rects` (a RectRenderer) and
// `quads` (a QuadRenderer), filled by the caller.
template <class Layer>
Frame draw_layers(gpu::Device& d, std::uint32_t W, std::uint32_t H, const std::array<double, 4>& clear, float scale,
                  std::vector<std::unique_ptr<Layer>>& layers) {
  auto target = d.create_texture({.width = W, .height = H, .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                  .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  auto view = d.create_view(target);
  for (auto& layer : layers) {
    layer->rects.prepare(float(W), float(H), scale);
    layer->quads.prepare(float(W), float(H), scale);
  }
  const std::uint32_t pitch = (W * 4 + 255) / 256 * 256;
  auto readback = d.create_buffer(
      {.size = std::uint64_t(pitch) * H, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  gpu::ColorAttachment ca{.view = view, .clear_value = {clear[0], clear[1], clear[2], clear[3]}};
  auto enc = d.create_command_encoder("golden");
  auto pass = enc.begin_render_pass({.label = "golden", .color_attachments = {&ca, 1}});
  for (auto& layer : layers) {
    layer->rects.draw(pass);
    layer->quads.draw(pass);
  }
  pass.end();
  enc.copy_texture_to_buffer(target, 0, W, H, readback, 0, pitch);
  d.submit(std::move(enc));
  d.map_async(readback, 0, std::uint64_t(pitch) * H, [](gpu::MapStatus) {});
  d.poll(true);
  Frame frame{W, H, std::vector<std::uint8_t>(std::size_t(W) * H * 4)};
  auto bytes = *d.mapped_range(readback, 0, std::uint64_t(pitch) * H);
  for (std::uint32_t y = 0; y < H; ++y) std::memcpy(&frame.rgba[std::size_t(y) * W * 4], &bytes[y * pitch], W * 4);
  d.unmap(readback);
  d.destroy(readback);
  d.destroy(view);
  d.destroy(target);
  return frame;
}

// Paints `layers` in order and reads the frame back.
inline Frame render_ui(gpu::Device& d, const RenderOptions& options, const std::vector<PaintLayer>& layers) {
  const auto format = gpu::TextureFormat::Rgba8UnormSrgb;
  const std::uint32_t W = options.width, H = options.height;
  struct Layer {
    render_core::RectRenderer rects;
    render_core::QuadRenderer quads;
    ui_paint::DrawLists lists;
  };
  std::vector<std::unique_ptr<Layer>> drawn;
  render_core::ImageCache images;
  text_engine::Rasterizer rasterizer;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    auto layer = std::make_unique<Layer>(
        Layer{render_core::RectRenderer(d, format, 1), render_core::QuadRenderer(d, format, 1), {}});
    if (i == 0 && options.images) options.images(layer->quads, images);
    ui_paint::UiPainter painter(layer->rects.mesh, layer->lists, test_icons(), {0, 0, float(W), float(H)},
                                {255, 0, 255, 1}, 1.0f);
    painter.snapping = true;
    layers[i](painter);
    for (const ui_paint::LayerShape& shape : layer->lists.layer_shapes) {
      if (const auto* img = std::get_if<ui_paint::LayerImage>(&shape)) {
        const auto size = std::uint32_t(std::max(1.0f, std::ceil(std::max(img->rect.width, img->rect.height))));
        if (const auto tex = images.texture(img->image, size))
          layer->quads.push_image(detail::rc(img->rect), img->radius, *tex, img->alpha, detail::rc(img->visible));
      } else if (const auto* fill = std::get_if<ui_paint::LayerRoundedRect>(&shape)) {
        layer->quads.push_quad(detail::rc(fill->rect), fill->radii, fill->colour.linear(), false, 0);
      } else if (const auto* b = std::get_if<ui_paint::LayerBorderedRect>(&shape)) {
        layer->quads.push_quad(detail::rc(b->rect), b->radii, b->border.linear(), false, 0);
        const ui_paint::Rect in{b->rect.x + b->width, b->rect.y + b->width, b->rect.width - 2 * b->width,
                                b->rect.height - 2 * b->width};
        ui_paint::Radii ir;
        for (int k = 0; k < 4; ++k) ir[k] = std::max(b->radii[k] - b->width, 0.0f);
        layer->quads.push_quad(detail::rc(in), ir, b->fill.linear(), false, 0);
      }
    }
    if (!layer->lists.text_runs.empty()) {
      std::vector<std::uint8_t> canvas(std::size_t(W) * H * 4, 0);
      detail::raster_runs(layer->lists.text_runs, W, H, canvas, rasterizer);
      const auto tex = layer->quads.upload_texture(std::nullopt, {canvas, W, H});
      layer->quads.push_image({0, 0, float(W), float(H)}, 0, tex, 1, {0, 0, float(W), float(H)});
    }
    drawn.push_back(std::move(layer));
  }

  return draw_layers(d, W, H, options.clear, 1, drawn);
}

// The repository's docs/ picture of that name.
inline std::string docs_picture(const std::string& name) { return std::string(TAVRIN_SOURCE_DIR) + "/docs/" + name; }

// Whether the run retakes the pictures (TAVRIN_UPDATE_GOLDEN=1) instead of
// checking them.
inline bool updating_goldens() {
  const char* update = std::getenv("TAVRIN_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Every pixel within `tolerance` per channel of the picture at `path`
// (TAVRIN_UPDATE_GOLDEN=1: the frame is written there and the test skipped).
inline void expect_golden(const Frame& frame, const std::string& path, int tolerance = 3) {
  if (updating_goldens()) {
    ASSERT_TRUE(gpu_testing::write_png(path, frame.rgba, frame.width, frame.height)) << path;
    GTEST_SKIP() << "wrote " << path;
  }
  std::vector<std::uint8_t> want;
  std::uint32_t gw = 0, gh = 0;
  ASSERT_TRUE(gpu_testing::read_png(path, want, gw, gh)) << "no golden picture at " << path;
  ASSERT_EQ(gw, frame.width) << path;
  ASSERT_EQ(gh, frame.height) << path;
  std::size_t off = 0;
  int worst = 0;
  // Where the differing pixels lie, so a failure in a log alone says which
  // part of the picture moved.
  std::uint32_t x0 = frame.width, y0 = frame.height, x1 = 0, y1 = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(frame.rgba[i + c]) - int(want[i + c])));
    worst = std::max(worst, d);
    if (d <= tolerance) continue;
    ++off;
    const auto px = std::uint32_t(i / 4 % frame.width), py = std::uint32_t(i / 4 / frame.width);
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  EXPECT_EQ(off, 0u) << off << " pixels differ by more than " << tolerance << " (worst " << worst << ", within x "
                     << x0 << ".." << x1 << ", y " << y0 << ".." << y1 << ") from " << path;
  if (off > 0) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    gpu_testing::write_png(::testing::TempDir() + base + ".got.png", frame.rgba, frame.width, frame.height);
  }
}

}  // namespace ui_paint_testing
