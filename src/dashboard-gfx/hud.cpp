/*
 * Turns a record of laid-out glyphs into placed quads and draws them as one layer. `prepare`
 * builds the quads against the ladder and uploads them, and `draw` then issues that upload. The
 * quad list lives only for the `prepare` call, so what `draw` shows is held by the layer.
 */
#include "dashboard-gfx/hud.hpp"

#include <utility>

namespace dashboard_gfx {

HudQuads hud_quads(render_core::GlyphLadder& ladder, const HudRecord& record, float scale) {
  HudQuads out;
  out.quads.reserve(record.glyphs.size());
  // Zero, negative and NaN scales all fail this comparison and fall back to 1.
  const float s = scale > 0 ? scale : 1.0f;
  // Each text whole or not yet: one with a glyph not resident draws none.
  render_core::place_whole_texts(
      std::span<const ui_paint::GlyphInstance>(record.glyphs), out.quads,
      [](const ui_paint::GlyphInstance& a, const ui_paint::GlyphInstance& b) { return ui_paint::same_text(a, b); },
      [&](const ui_paint::GlyphInstance& g) {
        const float px = g.font_size * g.scale * s;
        if (!(px > 0)) return false;
        GlyphQuad q;
        // Only an owed glyph answers true and is counted; a glyph with nothing to draw answers
        // false, so it does not make the window draw again.
        switch (rung_glyph_quad(ladder, g, px, s, q)) {
          case GlyphFit::Placed: out.quads.push_back(q); return false;
          case GlyphFit::Owed: ++out.missing; return true;
          case GlyphFit::Nothing: return false;
        }
        return false;
      });
  return out;
}

HudText::HudText(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : layer_(std::move(device), format, sample_count, "hud text") {}

HudText::~HudText() = default;

bool HudText::prepare(render_core::GlyphLadder& ladder, const HudRecord& record, float scale, std::uint32_t width,
                      std::uint32_t height) {
  const HudQuads q = hud_quads(ladder, record, scale);
  layer_.upload(ladder, q.quads, width, height);
  return q.missing > 0;
}

void HudText::draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const { layer_.draw(pass, ladder); }

}  // namespace dashboard_gfx
