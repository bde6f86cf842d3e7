#pragma once
// Mip generation: fills levels 1..n-1 of a texture from level 0 on the GPU,
// each level a bilinear down-sample of the level just above it, drawn with
// one triangle that covers the whole level.
//
// `MipGen` is built once per colour format. A prepared chain keeps the level
// views and bind groups of one texture, so a texture re-filled every frame
// is re-mipped without creating GPU objects; `generate` is the one-shot
// form. Everything here runs on the thread that owns the device.
#include <cstdint>
#include <string_view>
#include <vector>

#include "gpu/gpu.hpp"

namespace dashboard_gfx {

std::string_view mipgen_shader_source();

// The number of levels of a complete chain for w x h:
// floor(log2(max(w, h, 1))) + 1.
std::uint32_t full_mip_levels(std::uint32_t width, std::uint32_t height);

struct MipLevelPass {
  gpu::Owned<gpu::TextureView> src;  // level i - 1
  gpu::Owned<gpu::TextureView> dst;  // level i
  gpu::Owned<gpu::BindGroup> bind;   // "mipgen bind": src + the sampler
};

class MipGen {
 public:
  MipGen(gpu::Device device, gpu::TextureFormat format);

  // Levels 1..count-1, in increasing order; empty for count <= 1.
  std::vector<MipLevelPass> prepare_chain(gpu::Texture texture, std::uint32_t level_count);
  // One "mipgen" pass into `dst`, sourcing what `bind` binds.
  void encode_level(gpu::CommandEncoder& encoder, gpu::TextureView dst, gpu::BindGroup bind) const;
  // Records every pass of a prepared chain.
  void encode_chain(gpu::CommandEncoder& encoder, const std::vector<MipLevelPass>& chain) const;
  // The whole chain at once; the level views and bind groups are released
  // right after recording.
  void generate(gpu::CommandEncoder& encoder, gpu::Texture texture, std::uint32_t level_count);

  gpu::TextureFormat format() const { return format_; }

 private:
  gpu::Device device_;
  gpu::TextureFormat format_;
  gpu::Owned<gpu::ShaderModule> shader_;
  gpu::Owned<gpu::BindGroupLayout> bgl_;
  gpu::Owned<gpu::Sampler> sampler_;
  gpu::Owned<gpu::RenderPipeline> pipeline_;
};

}  // namespace dashboard_gfx
