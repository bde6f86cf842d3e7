#pragma once
// The head-up display's text layer: the HUD lines the frame thread laid out
// (glyph records, logical pixels) drawn from the glyph ladder's atlases in
// the main window's final pass.
//
// The record is built and owned by the frame thread and shared read-only
// with the render side through the frame packet. `HudText` belongs to the
// thread that records frames; it never waits for a glyph: a glyph that is
// not resident yet is skipped this frame and reported pending, so the window
// keeps drawing until the raster worker has delivered it.
#include <cstdint>
#include <vector>

#include "dashboard-gfx/glyph_quads.hpp"
#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "ui-paint/text_painter.hpp"

namespace dashboard_gfx {

struct HudRecord {
  std::uint64_t revision = 0;  // changes whenever the glyphs do
  std::vector<ui_paint::GlyphInstance> glyphs;
};

struct HudQuads {
  std::vector<GlyphQuad> quads;
  std::uint32_t missing = 0;  // glyphs requested but not resident yet
};

// Looks every glyph up on its rung at `scale` (physical per logical pixel)
// and places its quad; empty glyphs and glyphs wholly outside their clip
// draw nothing.
HudQuads hud_quads(render_core::GlyphLadder& ladder, const HudRecord& record, float scale);

class HudText {
 public:
  HudText(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);
  HudText(HudText&&) noexcept = default;
  HudText& operator=(HudText&&) noexcept = default;
  ~HudText();

  // Uploads this frame's quads for a width x height target; answers whether
  // glyphs are still owed (the window must draw again).
  bool prepare(render_core::GlyphLadder& ladder, const HudRecord& record, float scale, std::uint32_t width,
               std::uint32_t height);
  // Draws what `prepare` uploaded; nothing when it uploaded nothing.
  void draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const;
  std::uint32_t uploaded() const { return layer_.uploaded(); }

 private:
  GlyphQuadLayer layer_;
};

}  // namespace dashboard_gfx
