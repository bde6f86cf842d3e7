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

#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "ui-paint/text_painter.hpp"

namespace dashboard_gfx {

struct HudRecord {
  std::uint64_t revision = 0;  // changes whenever the glyphs do
  std::vector<ui_paint::GlyphInstance> glyphs;
};

// One glyph quad: the box in physical pixels, the texel rectangle in its
// atlas, the colour as packed 0xAARRGGBB sRGB bytes and the atlas (0 mask,
// 1 colour).
struct HudQuad {
  float box[4];
  float clip[4];
  std::uint16_t texels[4];
  std::uint32_t colour = 0;
  std::uint32_t atlas = 0;
  std::uint32_t pad_[2] = {0, 0};
};
static_assert(sizeof(HudQuad) == 56, "the HUD text pipeline reads 56-byte instances");

struct HudQuads {
  std::vector<HudQuad> quads;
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
  std::uint32_t uploaded() const { return uploaded_; }

 private:
  void build_pipeline(gpu::BindGroupLayout atlas_layout);

  gpu::Device device_;
  gpu::TextureFormat format_;
  std::uint32_t sample_count_;
  gpu::Owned<gpu::ShaderModule> shader_;
  gpu::Owned<gpu::BindGroupLayout> bgl_;
  gpu::Owned<gpu::Buffer> uniform_;
  gpu::Owned<gpu::BindGroup> bind_group_;
  gpu::Owned<gpu::RenderPipeline> pipeline_;
  gpu::Owned<gpu::Buffer> instances_;
  std::uint32_t capacity_ = 0;
  std::uint32_t uploaded_ = 0;
};

}  // namespace dashboard_gfx
