/*
 * Generates the placeholder stage as plain vertex data, without touching the GPU. `stage_scene`
 * turns physical pixels into logical ones, has `build_stage_shapes` lay out a bar and a grid of
 * cards, and hands the vertices over in a `SceneContent`. Colours are written as sRGB bytes and
 * converted to linear on the way.
 */
#include "dashboard-gfx/stage.hpp"

#include <algorithm>
#include <cmath>

namespace dashboard_gfx {

// Maps 0 to 0 and 255 to 1; a mid value such as 128 gives about 0.22.
float srgb_to_linear(std::uint8_t c) { return std::pow(static_cast<float>(c) / 255.0f, 2.2f); }

namespace {
// Alpha is coverage, not light, so it passes through unconverted.
render_core::Mesh::Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1.0f) {
  return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}
}  // namespace

void build_stage_shapes(render_core::Mesh& mesh, float width, float height) {
  // Top bar with a hairline under it.
  mesh.fill_rect({0, 0, width, 40}, rgb(0x24, 0x29, 0x33));
  mesh.fill_rect({0, 40, width, 1}, rgb(0x3a, 0x41, 0x4d));
  mesh.push_quad({16, 10, 96, 20}, {10, 10, 10, 10}, rgb(0x3d, 0x7e, 0xff));
  // Cards in a grid under the bar: up to 3 columns and 2 rows.
  const float margin = 24, gap = 20, top = 64;
  // A width of 720 gets three columns, 719 two and 419 one.
  const int cols = width >= 720 ? 3 : (width >= 420 ? 2 : 1);
  const int rows = 2;
  // At 1280 x 720 a card is (1280 - 48 - 40) / 3, about 397 wide, and (720 - 64 - 24 - 20) / 2 =
  // 306 high. The floor of 40 keeps sizes positive in tiny windows, where cards may then run past
  // the edge.
  const float cw = std::max(40.0f, (width - 2 * margin - gap * (cols - 1)) / cols);
  const float ch = std::max(40.0f, (height - top - margin - gap * (rows - 1)) / rows);
  const render_core::Mesh::Colour accents[] = {rgb(0x3d, 0x7e, 0xff), rgb(0x2e, 0xb6, 0x7d), rgb(0xf2, 0x9d, 0x38),
                                               rgb(0xe5, 0x48, 0x5b), rgb(0x9b, 0x6b, 0xf2), rgb(0x1f, 0xb5, 0xc9)};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const float x = margin + c * (cw + gap), y = top + r * (ch + gap);
      const auto accent = accents[(r * cols + c) % 6];
      mesh.push_quad({x, y, cw, ch}, {12, 12, 12, 12}, rgb(0x2b, 0x31, 0x3c));
      // Header band: rounded on top only, clipped to the card.
      mesh.push_quad_clipped({x, y, cw, 36}, {12, 12, 0, 0}, rgb(0x33, 0x3a, 0x47), {x, y, cw, ch});
      mesh.fill_rect({x, y + 36, cw, 1}, rgb(0x44, 0x4c, 0x59));
      mesh.push_quad({x + 12, y + 12, 12, 12}, {6, 6, 6, 6}, accent);
      // Bars of a small chart.
      const int bars = 6;
      const float bw = (cw - 48) / bars;
      for (int b = 0; b < bars; ++b) {
        // As b * 7 leaves b modulo 6, a card's six bars take each step from 0.25 to 0.85 once, and
        // r and c only shift where the sequence starts.
        const float frac = 0.25f + 0.12f * static_cast<float>((b * 7 + r * 3 + c * 5) % 6);
        const float bh = std::max(4.0f, (ch - 76) * frac);
        mesh.push_quad({x + 24 + b * bw + 2, y + ch - 20 - bh, bw - 4, bh}, {3, 3, 0, 0}, accent);
      }
      // A translucent pill over the corner.
      mesh.push_quad({x + cw - 72, y + 10, 56, 16}, {8, 8, 8, 8}, rgb(0xff, 0xff, 0xff, 0.18f));
    }
  }
}

SceneContent stage_scene(std::uint32_t px_w, std::uint32_t px_h, float scale) {
  SceneContent s;
  s.background = {srgb_to_linear(0x1b), srgb_to_linear(0x1f), srgb_to_linear(0x27), 1.0f};
  // Settled before the layout below divides by it: 2560 x 1440 at scale 2 is laid out as 1280 x
  // 720.
  s.scale = scale > 0 ? scale : 1.0f;
  render_core::Mesh mesh;
  build_stage_shapes(mesh, static_cast<float>(px_w) / s.scale, static_cast<float>(px_h) / s.scale);
  s.shapes = std::make_shared<Vertices>(std::move(mesh.vertices));
  return s;
}

}  // namespace dashboard_gfx
