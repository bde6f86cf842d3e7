#pragma once
// Glyph quads drawn from the glyph ladder's atlases: the one instance
// record, shader and pipeline behind every text layer of the render side
// that draws laid-out glyph records itself (the head-up display's text, the
// body pictures' text).
//
// A caller looks its glyphs up in the ladder, places one `GlyphQuad` per
// inked glyph (`rung_glyph_quad` for a glyph sampled from a ladder rung,
// `finish_glyph_quad` for the clip, texels and colour every quad carries)
// and hands the list to its `GlyphQuadLayer`, which uploads and draws it.
// Render thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gpu/gpu.hpp"
#include "render-core/glyph_ladder.hpp"
#include "ui-paint/text_painter.hpp"

namespace dashboard_gfx {

// One glyph quad: box and clip in device pixels, the texel rectangle in its
// atlas page, the colour as packed 0xAARRGGBB sRGB bytes, and its kind: bit
// 0 the colour page (else the mask page), bit 1 an exact glyph, which stands
// on whole device pixels at its raster's own size and reads its texels one
// by one (never one outside its own rectangle); without bit 1 the glyph is
// sampled.
struct GlyphQuad {
  static constexpr std::uint32_t kColourPage = 1u;
  static constexpr std::uint32_t kExact = 2u;
  float box[4];
  float clip[4];
  std::uint16_t texels[4];
  std::uint32_t colour = 0;
  std::uint32_t kind = 0;
  std::uint32_t pad_[2] = {0, 0};
};
static_assert(sizeof(GlyphQuad) == 56, "the glyph quad pipeline reads 56-byte instances");

// What looking one glyph up gave.
enum class GlyphFit : std::uint8_t {
  Placed,   // the quad is filled in
  Owed,     // not resident yet: requested, drawn in a later frame
  Nothing,  // an empty glyph, or one wholly outside its clip
};

// Places glyph `g`, `px` device pixels tall at `scale` (device per logical
// pixel), from the ladder rung for `px`, scaled to its size; marks the rung
// used. The quad is complete (`finish_glyph_quad` applied) when placed.
GlyphFit rung_glyph_quad(render_core::GlyphLadder& ladder, const ui_paint::GlyphInstance& g, float px, float scale,
                         GlyphQuad& q);

// Completes a quad whose box and kind are set from placement `p`: the clip
// (`g`'s, at `scale`), the texel rectangle, the colour and the colour-page
// bit. False when the box lies wholly outside the clip (nothing to draw).
bool finish_glyph_quad(GlyphQuad& q, const render_core::GlyphPlacement& p, const ui_paint::GlyphInstance& g,
                       float scale);

// The pipeline and instance buffer of one text layer. Its GPU objects are
// labelled "{name} shader", "{name} pipeline", "{name} instances" and so on.
class GlyphQuadLayer {
 public:
  GlyphQuadLayer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count, std::string_view name);
  GlyphQuadLayer(GlyphQuadLayer&&) noexcept = default;
  GlyphQuadLayer& operator=(GlyphQuadLayer&&) noexcept = default;
  ~GlyphQuadLayer();

  // Uploads `quads` for a width x height pixel target (the pipeline is made
  // on first use, against the ladder's atlas group layout).
  void upload(const render_core::GlyphLadder& ladder, std::span<const GlyphQuad> quads, std::uint32_t width,
              std::uint32_t height);
  // Draws what `upload` uploaded; nothing when it uploaded nothing.
  void draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const;
  std::uint32_t uploaded() const { return uploaded_; }

 private:
  void build_pipeline(gpu::BindGroupLayout atlas_layout);
  std::string label(std::string_view what) const;

  gpu::Device device_;
  gpu::TextureFormat format_;
  std::uint32_t sample_count_;
  std::string name_;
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
