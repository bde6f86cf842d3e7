#pragma once
// The GPU resources of one dashboard panel on the picture path: its picture
// texture with a complete mip chain, its uniform buffers and bind groups,
// its rect renderers, and the rule that decides when the picture needs a new
// texture and how the replacement is swapped in (the old picture stays on
// screen until the next raster). Also the ghost card's picture and the
// sheet's layer renderers. Everything runs on the thread that runs the
// render host.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dashboard-gfx/direct.hpp"
#include "dashboard-gfx/mips.hpp"
#include "gpu/gpu.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"

namespace dashboard_gfx {

struct PanelTexture {
  gpu::Owned<gpu::Texture> owned;
  gpu::Owned<gpu::TextureView> sampled_view;  // all levels
  gpu::Owned<gpu::TextureView> level0_view;   // what rasters draw into
  gpu::Texture texture;                       // owned.get()
  std::uint32_t width = 0, height = 0, mip_levels = 1;
};

// "panel texture": w x h, a complete mip chain, sampled and rendered to.
// Each side is clamped to 1..the device's 2D limit.
PanelTexture create_panel_texture(gpu::Device& device, gpu::TextureFormat format, std::uint32_t width,
                                  std::uint32_t height);

// The raster scale for a texture of tw x th holding lw x lh logical px at
// the wanted scale: the wanted one when it fits, else the fit rounded down
// to a step (1/8 at or above 1; an eighth of the power of two at or below
// the fit beneath 1; never below 1/1024).
float choose_raster_scale(std::uint32_t tw, std::uint32_t th, float lw, float lh, float wanted);

// What a panel raster draws: the panel's two recorded vertex lists (its
// opaque pieces, then the rest), its direct content (posed ops and glyphs)
// and its background colour (linear).
struct PanelContent {
  std::span<const render_core::MeshVertex> first, second;
  DirectContent direct;
  std::array<float, 3> background{0, 0, 0};
};

// The direct recorder's inputs a raster passes on: the pipelines (absent:
// no op pass), the raster slot, the atlas and the bitmap inputs.
struct RasterInputs {
  const DirectPipelines* pipes = nullptr;
  RasterSlot* slot = nullptr;
  render_core::GlyphLadder* atlas = nullptr;
  gpu::BindGroup atlas_group;  // group 1 when there is no ladder
  const BitmapSource* bitmaps = nullptr;
  std::vector<BitmapKey>* misses = nullptr;
};

class PanelGpu {
 public:
  static constexpr std::size_t kUniforms = 7;

  PanelGpu(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count, gpu::BindGroupLayout layout,
           gpu::Sampler sampler, gpu::TextureView placeholder);

  // Makes sure a w x h texture is current or pending; true when the picture
  // must be drawn again.
  bool ensure_texture(gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler,
                      std::uint32_t width, std::uint32_t height, float scale);
  // Swaps the pending texture in, if any.
  void adopt_pending();
  // Draws the content of lw x lh logical px at `factor` times the asked
  // scale into the current texture's level 0 (through `msaa` when given);
  // answers the milliseconds spent recording. The caller refills the mip
  // chain in the same encoder.
  float raster(const PanelContent& content, gpu::Device& device, gpu::CommandEncoder& encoder,
               std::optional<gpu::TextureView> msaa, const RasterInputs& inputs, float lw, float lh, float factor);
  // The raster scale of the last raster.
  float raster_scale = 1.0f;
  // The last raster drew without some glyph or bitmap the atlas did not
  // hold yet (or with a glyph from a substitute rung): the picture is
  // rastered again once the atlas has caught up.
  bool raster_owed = false;

  PanelTexture current;
  float scale = 1.0f;
  gpu::Owned<gpu::BindGroup> bind_group;
  struct Pending {
    PanelTexture texture;
    gpu::Owned<gpu::BindGroup> bind_group;
    float scale = 1.0f;
  };
  std::optional<Pending> pending;
  std::optional<std::vector<MipLevelPass>> mip_chain;
  bool has_picture = false;
  std::uint32_t raster_count = 0;
  std::array<gpu::Owned<gpu::Buffer>, kUniforms> uniforms;
  std::array<gpu::Owned<gpu::BindGroup>, 3> extra_bind_groups;  // uniforms 2, 6 and 7
  // The raster's rect renderers, single-sample and 4-sample, each made by
  // the first raster that draws through it: a card drawn direct never
  // rasters, and a renderer is a pipeline, a bind group and two buffers in
  // the driver (every card made both, and two more nothing drew with).
  std::optional<render_core::RectRenderer> rects_single, rects_msaa;

 private:
  gpu::Owned<gpu::BindGroup> make_bind_group(gpu::BindGroupLayout layout, gpu::Buffer uniform, gpu::TextureView view,
                                             gpu::Sampler sampler);
  gpu::Device device_;
  gpu::TextureFormat format_;
  gpu::BindGroupLayout layout_;
  gpu::Sampler sampler_;
};

// The ghost card's picture: a translucent card with a plus sign.
class Ghost {
 public:
  Ghost(gpu::Device device, gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler,
        gpu::TextureView placeholder);
  void resize(gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler, std::uint32_t width,
              std::uint32_t height);
  // Draws the card (colour rgba) and the plus (packed tint, red in the low
  // byte) at w x h logical px, scale d, then fills the mip chain.
  void raster(gpu::CommandEncoder& encoder, MipGen& mips, std::array<float, 4> colour, std::uint32_t tint, float w,
              float h, float d);

  PanelTexture texture;
  gpu::Owned<gpu::TextureView> msaa_view;
  std::array<gpu::Owned<gpu::Buffer>, 3> uniforms;
  gpu::Owned<gpu::BindGroup> bind_group, bind_group_b;
  render_core::RectRenderer rects;
  std::uint32_t width = 0, height = 0, mip_levels = 1;
  bool dirty = true;

 private:
  gpu::Device device_;
};

// A ghost raster's multisampled target ("ghost raster msaa").
gpu::Owned<gpu::TextureView> create_ghost_msaa_view(gpu::Device& device, gpu::TextureFormat format,
                                                    std::uint32_t width, std::uint32_t height);

struct LayerRenderers {
  LayerRenderers(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);
  render_core::RectRenderer rects_a, rects_b;
  render_core::QuadRenderer quads;
};

}  // namespace dashboard_gfx
