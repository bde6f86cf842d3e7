#pragma once
// The panel shader and the viewer's panel pipelines.
//
// Every card the viewer shows in 3D is one textured quad drawn by the panel
// shader: the vertex stage bends the flat quad onto a cylinder by a
// curvature factor (arc length kept, so content neither stretches nor
// shrinks); `fs_main` cuts rounded corners with a signed distance (a fully
// cut pixel writes neither colour nor depth), inks the border, dims toward
// the stage and fades with presence; `fs_label` draws the header band, the
// rings and the ghost glass premultiplied; `fs_ground` is `fs_main` over a
// flat ground colour for directly drawn cards. A separate shader draws the
// stage vignette. Built once per device on the render host's thread;
// nothing here is rebuilt per frame.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dashboard-gfx/mips.hpp"
#include "gpu/gpu.hpp"

namespace dashboard_gfx {

// The shader's `Uni` block: one column-major 4x4 matrix and eight vec4s.
struct PanelUniform {
  float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float params[4] = {};   // width, height (world), cylinder radius, curvature
  float params2[4] = {};  // dim, presence, corner radius, fs_label mode
  float uv_rect[4] = {};  // u scale, v offset, v scale; ring offset or border strength
  float bg[4] = {};       // stage background (dim target); ring colour
  float border[4] = {};   // border ink, border width
  float content[4] = {};  // direct cards: content size, screen px per content px
  float ground[4] = {};   // ground / bar colour; w >= 0.5 selects the procedural band
  float band[4] = {};     // skirt colour; panel-local y where the bar begins
};
static_assert(sizeof(PanelUniform) == 192, "the panel uniform is 192 bytes");

struct VigUniform {
  float params[4] = {};  // strength, edge tint
  float stage[4] = {};   // stage tone
};
static_assert(sizeof(VigUniform) == 32, "the vignette uniform is 32 bytes");

struct PanelQuadVertex {
  float pos[2];
  float uv[2];
};
static_assert(sizeof(PanelQuadVertex) == 16, "panel quad vertices are 16 bytes");

inline constexpr std::uint32_t kPanelStations = 48;
inline constexpr std::uint32_t kPanelQuadIndexCount = 288;

// The 49 x 2 vertex strip and its 288 indices.
void panel_quad_mesh(std::array<PanelQuadVertex, 98>& vertices, std::array<std::uint16_t, 288>& indices);

// The panel shader's source; `lift_aa_cap` swaps the header band's AA cap
// for 1e9 (the `DASH_NO_AA_CLAMP` diagnostic).
std::string panel_shader_source(bool lift_aa_cap);
std::string vignette_shader_source();
// Reads `DASH_NO_AA_CLAMP` (present with any value lifts the cap) and writes
// its diagnostic line when it does.
bool aa_cap_lifted_from_env();

// Everything the viewer builds once per device to draw panels.
class PanelPipelines {
 public:
  PanelPipelines(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);

  gpu::Buffer quad_vb() const { return quad_vb_.get(); }
  gpu::Buffer quad_ib() const { return quad_ib_.get(); }
  std::uint32_t index_count() const { return kPanelQuadIndexCount; }
  gpu::BindGroupLayout panel_bgl() const { return panel_bgl_.get(); }
  gpu::BindGroupLayout vignette_bgl() const { return vignette_bgl_.get(); }
  gpu::RenderPipeline panel() const { return panel_.get(); }
  gpu::RenderPipeline label() const { return label_.get(); }
  gpu::RenderPipeline band(int i) const { return band_[i != 0 ? 1 : 0].get(); }
  gpu::RenderPipeline ground() const { return ground_.get(); }
  gpu::RenderPipeline vignette() const { return vignette_.get(); }
  // The vignette at full strength (alpha 1): written without blending.
  gpu::RenderPipeline vignette_opaque() const { return vignette_opaque_.get(); }
  gpu::Sampler sampler() const { return sampler_.get(); }
  gpu::TextureView blank_view() const { return blank_view_.get(); }
  MipGen& mipgen() { return *mipgen_; }
  bool aa_cap_lifted() const { return aa_cap_lifted_; }

  // One draw of the panel quad with a "panel bgl" group bound at 0.
  void draw_quad(gpu::RenderPass& pass, gpu::RenderPipeline pipeline, gpu::BindGroup group) const;

 private:
  gpu::Owned<gpu::Buffer> quad_vb_, quad_ib_;
  gpu::Owned<gpu::BindGroupLayout> panel_bgl_, vignette_bgl_;
  gpu::Owned<gpu::ShaderModule> panel_shader_, vignette_shader_;
  gpu::Owned<gpu::RenderPipeline> panel_, label_, band_[2], ground_, vignette_, vignette_opaque_;
  gpu::Owned<gpu::Sampler> sampler_;
  gpu::Owned<gpu::TextureView> blank_view_;
  std::unique_ptr<MipGen> mipgen_;
  bool aa_cap_lifted_ = false;
};

}  // namespace dashboard_gfx
