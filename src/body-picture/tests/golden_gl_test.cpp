// A published body picture drawn on the GL test device: it holds all that
// the window shows (the picture drawn alone matches the body painted
// straight into a window), and its golden picture is docs/body-picture.png.
#include <gtest/gtest.h>

#include "body-picture/body_picture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "sample_body.hpp"
#include "text-engine/rasterizer.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace body_picture {
namespace {

using ui_paint_testing::Frame;

// Adds nothing to the base fixture, which supplies the `device_` the test draws on; it only gives
// the suite its own name.
class BodyPictureGolden : public gpu_testing::GlDeviceTest {};

// Takes the array by reference, so only a four-float array compiles.
render_core::Rect rc(const float (&r)[4]) { return {r[0], r[1], r[2], r[3]}; }

// Composites a layer's glyph records into a frame-sized canvas (straight
// alpha), each glyph cut at its clip.
void raster_glyphs(const std::vector<ui_paint::GlyphInstance>& glyphs, std::uint32_t w, std::uint32_t h,
                   std::vector<std::uint8_t>& canvas, text_engine::Rasterizer& rasterizer) {
  for (const ui_paint::GlyphInstance& gi : glyphs) {
    // Rebuilds the layout glyph from the flat record so that the rasterizer key can be derived
    // again. The vertical position is the text origin plus the line's and the glyph's own offsets,
    // and the font size is multiplied by the record's scale.
    text_engine::LayoutGlyph g;
    g.x = gi.glyph_x;
    g.font_size = gi.font_size;
    g.font_id = gi.font_id();
    g.glyph_id = gi.glyph_id();
    g.weight = gi.weight();
    g.flags = gi.key0;
    const auto placed = text_engine::raster_key(g, gi.origin_x, gi.origin_y + gi.line_y + gi.glyph_y,
                                                gi.font_size * gi.scale);
    auto image = rasterizer.rasterize(test_fonts(), placed.key);
    // Only coverage masks are composited; below, each byte of `data` is read as the coverage of
    // one pixel.
    if (!image || image->content != text_engine::RasterContent::Mask) continue;
    // The clip is widened outward to whole pixels: clip_x 10.3 with width 5 keeps columns 10 to
    // 15. Limiting it to the canvas as well keeps the pixel index further down in range.
    const int cx0 = std::max(0, int(std::floor(gi.clip_x))), cy0 = std::max(0, int(std::floor(gi.clip_y)));
    const int cx1 = std::min(int(w), int(std::ceil(gi.clip_x + gi.clip_w)));
    const int cy1 = std::min(int(h), int(std::ceil(gi.clip_y + gi.clip_h)));
    // The colour is packed as 0xAARRGGBB: 0xFF102030 gives alpha 1, red 16, green 32 and blue 48.
    const float cr = float((gi.colour >> 16) & 0xFF), cg = float((gi.colour >> 8) & 0xFF), cb = float(gi.colour & 0xFF);
    const float ca = float(gi.colour >> 24) / 255.0f;
    // `top` counts upward from the baseline while canvas rows count downward, hence the
    // subtraction.
    const int x0 = placed.x + image->left, y0 = placed.y - image->top;
    for (std::uint32_t yy = 0; yy < image->height; ++yy) {
      const int py = y0 + int(yy);
      if (py < cy0 || py >= cy1) continue;
      for (std::uint32_t xx = 0; xx < image->width; ++xx) {
        const int px = x0 + int(xx);
        if (px < cx0 || px >= cx1) continue;
        const float sa = image->data[std::size_t(yy) * image->width + xx] / 255.0f * ca;
        // Skipping empty coverage also keeps `oa` above zero, which `mix` divides by.
        if (sa <= 0) continue;
        std::uint8_t* d = &canvas[(std::size_t(py) * w + px) * 4];
        const float da = d[3] / 255.0f;
        // Source-over with straight alpha. With `sa` 0.5 over `da` 0.5, `oa` is 0.75, and the new
        // colour takes 0.5 / 0.75, two thirds, from the glyph and one third from what was there.
        const float oa = sa + da * (1 - sa);
        auto mix = [&](float s, std::uint8_t dv) {
          return std::uint8_t(std::lround(std::clamp((s * sa + dv * da * (1 - sa)) / oa, 0.0f, 255.0f)));
        };
        d[0] = mix(cr, d[0]);
        d[1] = mix(cg, d[1]);
        d[2] = mix(cb, d[2]);
        d[3] = std::uint8_t(std::lround(oa * 255));
      }
    }
  }
}

// Draws a picture the way the render side does: per layer its rects, its
// quads, then its text, the floating layer above the body layer.
Frame draw_picture(gpu::Device& d, const BodyPicture& pic) {
  const auto format = gpu::TextureFormat::Rgba8UnormSrgb;
  const auto W = std::uint32_t(pic.width), H = std::uint32_t(pic.height);
  // Held through a pointer, so growing the list moves the pointers and leaves the renderers where
  // they are.
  struct Layer {
    render_core::RectRenderer rects;
    render_core::QuadRenderer quads;
  };
  std::vector<std::unique_ptr<Layer>> layers;
  text_engine::Rasterizer rasterizer;
  for (const PictureLayer* pl : {&pic.first, &pic.second}) {
    auto layer = std::make_unique<Layer>(Layer{render_core::RectRenderer(d, format, 1), render_core::QuadRenderer(d, format, 1)});
    layer->rects.mesh.extend(pl->rects);
    for (const BodyQuad& q : pl->quads) {
      // A textured quad fails the test but does not stop it; the quad would still be pushed as a
      // plain coloured one.
      EXPECT_EQ(q.textured, 0u) << "this picture holds no image";
      // The layer's opacity is folded into each quad's alpha: 0.5 in a layer at 0.5 is drawn at
      // 0.25.
      layer->quads.push_quad(rc(q.rect), {q.radii[0], q.radii[1], q.radii[2], q.radii[3]},
                             {q.colour[0], q.colour[1], q.colour[2], q.colour[3] * pl->opacity}, false, 0);
    }
    if (!pl->glyphs.empty()) {
      // Starts fully transparent, so only glyph pixels cover what lies below. The widening cast
      // comes first so that the product is not computed in 32 bits.
      std::vector<std::uint8_t> canvas(std::size_t(W) * H * 4, 0);
      raster_glyphs(pl->glyphs, W, H, canvas, rasterizer);
      const auto tex = layer->quads.upload_texture(std::nullopt, {canvas, W, H});
      // The text becomes one frame-sized image, pushed after the layer's shapes so that role names
      // lie above their chips.
      layer->quads.push_image({0, 0, float(W), float(H)}, 0, tex, pl->opacity, {0, 0, float(W), float(H)});
    }
    layers.push_back(std::move(layer));
  }
  return ui_paint_testing::draw_layers(d, W, H, {0, 0, 0, 1}, pic.scale, layers);
}

TEST_F(BodyPictureGolden, ThePictureDrawsWhatTheBodyPainted) {
  constexpr float kW = 900, kH = 620;
  body_picture_testing::SampleBody body;
  BodyRecorder rec;
  ASSERT_TRUE(record_body(rec, kW, kH, 1.0f, ui_paint_testing::test_icons(), ::test_fonts(), body));
  const Frame picture = draw_picture(*device_, *rec.picture());

  // The same body painted straight into a window, layer by layer.
  ui_paint_testing::RenderOptions options;
  options.width = std::uint32_t(kW);
  options.height = std::uint32_t(kH);
  // Returns a painter callback for one layer. `floating` is captured by value because the
  // parameter is gone by the time the callback runs; the rest is captured by reference and
  // outlives the rendering call below.
  auto canvas_of = [&](bool floating) {
    return [&, floating](ui_paint::UiPainter& p) {
      // The sample paints both layers; keep only this layer's strokes.
      render_core::Mesh other_mesh;
      ui_paint::DrawLists other_lists;
      ui_paint::UiPainter other(other_mesh, other_lists, ui_paint_testing::test_icons(), p.clip, {255, 0, 255, 1}, 1);
      other.snapping = true;
      // The body always paints both layers, so the unwanted one goes to `other`, whose mesh and
      // lists are thrown away when the callback returns.
      BodyCanvas c{floating ? other : p, floating ? p : other, kW, kH, 1.0f};
      body.paint_body(c);
    };
  };
  const Frame direct = ui_paint_testing::render_ui(*device_, options, {canvas_of(false), canvas_of(true)});
  std::size_t off = 0;
  for (std::size_t i = 0; i < direct.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      // Allows a difference of 3 out of 255 per channel, since the two paths round differently:
      // text here is blended on the CPU first. Alpha is not compared, and the break counts a pixel
      // once even if several channels are off.
      if (std::abs(int(direct.rgba[i + c]) - int(picture.rgba[i + c])) > 3) {
        ++off;
        break;
      }
    }
  }
  EXPECT_EQ(off, 0u) << "the picture and the direct paint differ in " << off << " pixels";
  // The golden is checked against the recorded picture, not the direct paint, so it pins what
  // `record_body` publishes.
  ui_paint_testing::expect_golden(picture, ui_paint_testing::docs_picture("body-picture.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace body_picture
