#pragma once
// The direct drawing pipelines: a dashboard panel's recorded content drawn
// straight into the window's multisampled colour and depth targets through
// the panel's pose (a flat plane blended towards a cylinder arc), or into
// window space ("flat") or a single-sampled texture ("raster").
//
// One shader module ("direct ops shader") with the entry points `vs_rect`,
// `fs_rect`, `fs_opaque`, `fs_occlude`, `vs_quad` and `fs_quad`; group 0 is the record's
// 192-byte uniform, group 1 the glyph ladder's atlas group. Every vertex is
// placed on the chord between two of the panel's 48 stations chosen by its
// anchor, so content needs no tessellation beyond the station split. The
// depth ladder orders the lanes on coplanar content: opaque interiors
// front to back in nine bins, then rect and quad ops, then band ops. Built
// once per host target on the thread that renders.
#include <array>
#include <cstdint>
#include <string_view>

#include "gpu/gpu.hpp"

namespace dashboard_gfx {

inline constexpr std::uint32_t kDirectStations = 48;
inline constexpr std::size_t kOpaqueBins = 9;
// The depth bias (in the depth format's least steps) that sets a pill's
// occluder behind the pill itself: far above the rounding between a pill's
// ground and its glyphs on one plane, far below the gap to another card's.
inline constexpr std::int32_t kPillOccluderBias = 64;

// The recorder's quad instance (64 bytes, one per 6 drawn vertices).
struct QuadInstance {
  float bx[4] = {};   // the whole box x, y, w, h (content px)
  float vis[4] = {};  // the visible cut of the box
  std::uint16_t uv[4] = {};  // texel rect in the atlas page
  std::uint32_t color = 0;   // A<<24 | R<<16 | G<<8 | B, sRGB bytes, straight alpha
  std::uint32_t kind = 0;    // bits 0-1 source (0 solid, 1 mask, 2 colour); 4 exact (level 0 only)
  float radii[4] = {};
};
static_assert(sizeof(QuadInstance) == 64, "quad instances are 64 bytes");

// The uniform block of one record or slot (the shader reads 176 bytes).
struct DirectUniform {
  float mvp[16] = {};
  float params[4] = {};
  float params2[4] = {};
  float uv_rect[4] = {};
  float bg[4] = {};
  float border[4] = {};
  float content[4] = {};
  float ground[4] = {};
  float trailing[4] = {};
};
static_assert(sizeof(DirectUniform) == 192, "the direct uniform buffer is 192 bytes");

// The values for flat and raster drawing into a W x H target at `scale`.
DirectUniform flat_uniform(std::uint32_t width, std::uint32_t height, float scale);

// The four depth-bias constants: opaque bin 0, rect and quad ops, the
// callers' own passes, band ops.
std::array<std::int32_t, 4> depth_ladder(bool legacy);
std::int32_t opaque_bin_bias(const std::array<std::int32_t, 4>& ladder, bool legacy, std::size_t bin);

std::string_view direct_shader_source();

class DirectPipelines {
 public:
  // Stops the process for a single-sampled target: the direct pass never
  // draws into one (the picture path serves it).
  DirectPipelines(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count,
                  gpu::BindGroupLayout atlas_layout, bool legacy);

  gpu::BindGroupLayout uniform_layout() const { return uni_bgl_.get(); }
  const std::array<std::int32_t, 4>& ladder() const { return ladder_; }
  gpu::RenderPipeline opaque(std::size_t bin) const { return opaque_[bin].get(); }
  gpu::RenderPipeline rect_ops() const { return rect_ops_.get(); }
  gpu::RenderPipeline quad_ops() const { return quad_ops_.get(); }
  gpu::RenderPipeline flat_quad_ops() const { return flat_quad_ops_.get(); }
  gpu::RenderPipeline raster_quad_ops() const { return raster_quad_ops_.get(); }
  gpu::RenderPipeline band_rect_ops() const { return band_rect_ops_.get(); }
  gpu::RenderPipeline band_quad_ops() const { return band_quad_ops_.get(); }
  gpu::RenderPipeline pill_rect_ops() const { return pill_rect_ops_.get(); }
  gpu::RenderPipeline pill_quad_ops() const { return pill_quad_ops_.get(); }
  // A pill ground's rectangles into depth alone (`fs_occlude`).
  gpu::RenderPipeline pill_occluder() const { return pill_occluder_.get(); }

 private:
  gpu::Owned<gpu::BindGroupLayout> uni_bgl_;
  std::array<std::int32_t, 4> ladder_{};
  std::array<gpu::Owned<gpu::RenderPipeline>, kOpaqueBins> opaque_;
  gpu::Owned<gpu::RenderPipeline> rect_ops_, quad_ops_, flat_quad_ops_, raster_quad_ops_, band_rect_ops_,
      band_quad_ops_, pill_rect_ops_, pill_quad_ops_, pill_occluder_;
};

}  // namespace dashboard_gfx
