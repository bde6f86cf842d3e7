/*
 * Keeps each panel's picture in a mipmapped texture and records the passes that fill it. For a
 * panel, ensure_texture only stages a new size as pending; the next raster adopts it, picks a
 * scale that fits, clears and draws the rects, then loads the same level 0 and draws the recorded
 * ops over them. Mip levels below 0 are left to the caller there, while the ghost card's raster
 * fills its own. The ghost has no pending step: resize replaces its texture at once and sets
 * dirty, which its raster clears.
 */
#include "dashboard-gfx/panel_gpu.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/num.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {

namespace {

// The size of the std140 block the panel shader declares: a mat4 of 64 bytes and eight vec4 of 16
// bytes each, 64 + 128 = 192. The two must change together.
constexpr std::uint64_t kUniformBytes = 192;

gpu::Owned<gpu::Buffer> uniform_buffer(gpu::Device& d, const char* label) {
  return {d, d.create_buffer({.label = label, .size = kUniformBytes,
                              .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
}

// The binding numbers are those of the "panel bgl" layout: uniform 0, picture 1, sampler 2.
gpu::Owned<gpu::BindGroup> panel_bg(gpu::Device& d, gpu::BindGroupLayout layout, gpu::Buffer uniform,
                                    gpu::TextureView view, gpu::Sampler sampler) {
  const gpu::BindGroupEntry e[] = {{.binding = 0, .buffer = uniform}, {.binding = 1, .view = view},
                                   {.binding = 2, .sampler = sampler}};
  return {d, d.create_bind_group({.label = "panel bg", .layout = layout, .entries = e})};
}

}  // namespace

PanelTexture create_panel_texture(gpu::Device& device, gpu::TextureFormat format, std::uint32_t width,
                                  std::uint32_t height) {
  // At least 1, because std::clamp is undefined when its upper bound lies below its lower one.
  const std::uint32_t limit = std::max<std::uint32_t>(device.limits().max_texture_dimension_2d, 1);
  PanelTexture t;
  t.width = std::clamp<std::uint32_t>(width, 1, limit);
  t.height = std::clamp<std::uint32_t>(height, 1, limit);
  // Counted from the clamped sides, so a 0 x 0 request becomes a 1 x 1 texture with a matching
  // chain.
  t.mip_levels = full_mip_levels(t.width, t.height);
  t.texture = device.create_texture({.label = "panel texture", .width = t.width, .height = t.height,
                                     .mip_level_count = t.mip_levels, .sample_count = 1, .format = format,
                                     .usage = gpu::TextureUsage::TextureBinding |
                                              gpu::TextureUsage::RenderAttachment});
  t.owned = {device, t.texture};
  t.sampled_view = {device, device.create_view(t.texture)};
  // A render attachment addresses a single mip level, so drawing needs this view beside the one
  // sampling uses.
  t.level0_view = {device, device.create_view(t.texture, {.base_mip_level = 0, .mip_level_count = 1})};
  return t;
}

// The tighter axis decides, and sides under 1 logical px count as 1, which avoids dividing by
// zero. A 256 x 256 texture for 100 x 100 px at a wanted 3 has a fit of 2.56; in steps of 1/8 that
// becomes 2.5. A wanted scale that fits is returned unrounded.
float choose_raster_scale(std::uint32_t tw, std::uint32_t th, float lw, float lh, float wanted) {
  const float fit = std::min(static_cast<float>(tw) / std::max(lw, 1.0f), static_cast<float>(th) / std::max(lh, 1.0f));
  if (fit >= wanted) return wanted;
  float step = 1.0f / 1024.0f;
  if (fit >= 1.0f) {
    step = 1.0f / 8.0f;
  } else if (fit >= 1.0f / 128.0f) {
    // The power of two at or below the fit, over eight.
    const float p = std::exp2(std::floor(std::log2(fit)));
    // Eight steps per octave, so rounding down loses less than an eighth of the fit. A fit of 0.3
    // has p = 0.25 and a step of 0.03125; 9.6 steps floor to 9, giving 0.28125.
    step = p / 8.0f;
  }
  // For a fit under 1/1024 the floor gives 0; the max turns that into one step, so callers can
  // divide by the scale.
  return std::max(step, std::floor(fit / step) * step);
}

PanelGpu::PanelGpu(gpu::Device device, gpu::TextureFormat format, std::uint32_t /*sample_count*/,
                   gpu::BindGroupLayout layout, gpu::Sampler sampler, gpu::TextureView placeholder)
    : device_(std::move(device)), format_(format), layout_(layout), sampler_(sampler) {
  // The parameter has been moved from by now, so everything below goes through the member.
  auto& d = device_;
  // The first picture's size until one is asked for; its texture is made
  // by the first raster (`raster`). A card drawn direct never rasters and
  // samples nothing of it, and the driver zero-fills a texture when it is
  // made: each card held 350 KB of it. Until then the bind group holds the
  // placeholder (as zeroed as the texture was, should anything sample it).
  current.width = current.height = 256;
  current.mip_levels = full_mip_levels(256, 256);
  // Buffers 0, 1, 5 and 6 get bind groups here; 2, 3 and 4 get a buffer only.
  for (auto& u : uniforms) u = uniform_buffer(d, "panel uniform");
  bind_group = panel_bg(d, layout, uniforms[0].get(), placeholder, sampler);
  // These three keep the placeholder: adopt_pending and raster rebuild only bind_group, so a
  // picture never reaches the extra groups through them.
  extra_bind_groups[0] = panel_bg(d, layout, uniforms[1].get(), placeholder, sampler);
  extra_bind_groups[1] = panel_bg(d, layout, uniforms[5].get(), placeholder, sampler);
  extra_bind_groups[2] = panel_bg(d, layout, uniforms[6].get(), placeholder, sampler);
}

gpu::Owned<gpu::BindGroup> PanelGpu::make_bind_group(gpu::BindGroupLayout layout, gpu::Buffer uniform,
                                                     gpu::TextureView view, gpu::Sampler sampler) {
  return panel_bg(device_, layout, uniform, view, sampler);
}

// Asking for the current size cancels a pending texture, and that alone answers true. With 256 x
// 256 current, asking for 512 x 512 stages it; asking for 256 x 256 again drops it and calls for a
// redraw even at the same scale.
bool PanelGpu::ensure_texture(gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler,
                              std::uint32_t width, std::uint32_t height, float s) {
  if (width == current.width && height == current.height) {
    const bool dropped = pending.has_value();
    pending.reset();
    const float old = scale;
    scale = s;
    return s != old || dropped;
  }
  // The size is already staged, so only its scale changes; nothing is allocated while the raster
  // is awaited.
  if (pending && pending->texture.width == width && pending->texture.height == height) {
    const float old = pending->scale;
    pending->scale = s;
    return s != old;
  }
  Pending p;
  p.texture = create_panel_texture(device_, format, width, height);
  // Bound to the same uniform buffer as the current group, so what was written to it still applies
  // after the swap.
  p.bind_group = make_bind_group(layout, uniforms[0].get(), p.texture.sampled_view.get(), sampler);
  p.scale = s;
  perf::count("texture.created, Mtexel", static_cast<std::uint64_t>(width) * height / 1000000);
  pending = std::move(p);
  // With no picture on screen there is nothing to preserve, so the swap happens now. Before the
  // first raster this also spares making the default 256 x 256 texture.
  if (!has_picture) adopt_pending();
  return true;
}

void PanelGpu::adopt_pending() {
  if (!pending) return;
  perf::count("texture.adopted (old one dropped)", 1);
  current = std::move(pending->texture);
  bind_group = std::move(pending->bind_group);
  scale = pending->scale;
  // The chain was for the texture just replaced, and the new texture has not been drawn into yet.
  mip_chain.reset();
  has_picture = false;
  pending.reset();
}

float PanelGpu::raster(const PanelContent& content, gpu::Device& device, gpu::CommandEncoder& encoder,
                       std::optional<gpu::TextureView> msaa, const RasterInputs& in, float lw, float lh,
                       float factor) {
  const auto start = std::chrono::steady_clock::now();
  ++raster_count;
  // Must come before anything reads current or scale, or the content would go into the outgoing
  // texture.
  adopt_pending();
  if (!current.texture) {
    current = create_panel_texture(device_, format_, current.width, current.height);
    bind_group = make_bind_group(layout_, uniforms[0].get(), current.sampled_view.get(), sampler_);
    mip_chain.reset();
  }
  // From here on a new size waits in pending until the next raster instead of being adopted at
  // once.
  has_picture = true;
  const float s = choose_raster_scale(current.width, current.height, lw, lh, factor * scale);
  raster_scale = s;
  // A pipeline's sample count must match its attachment, so the choice follows msaa.
  std::optional<render_core::RectRenderer>& made = msaa ? rects_msaa : rects_single;
  if (!made) made.emplace(device_, format_, msaa ? 4u : 1u);
  render_core::RectRenderer& rects = *made;
  rects.mesh.clear();
  rects.mesh.set_alpha(1.0f);
  rects.mesh.extend(content.first);
  rects.mesh.extend(content.second);
  // The logical size of the whole texture, which can exceed lw x lh: 512 texels at scale 2 span
  // 256 px.
  const float vw = static_cast<float>(current.width) / s, vh = static_cast<float>(current.height) / s;
  rects.prepare(vw, vh, s);
  // With a ladder, its own bind group must already exist; the passed atlas_group counts only
  // without one.
  const bool ops = in.pipes && in.slot && (in.atlas ? static_cast<bool>(in.atlas->bind_group()) : bool(in.atlas_group));
  raster_owed = false;
  if (ops) {
    // Takes the misses when the caller gave no list; they are then dropped, but raster_owed still
    // reports the result.
    std::vector<BitmapKey> scratch;
    raster_owed = record_raster(*in.slot, device, in.atlas, content.direct, base::saturating_cast<std::uint32_t>(std::ceil(vw)),
                  base::saturating_cast<std::uint32_t>(std::ceil(vh)), s, in.bitmaps, in.misses ? *in.misses : scratch);
  }
  // Taken after the recording: a first picture makes the colour atlas, and
  // with it the atlas's new bind group.
  const gpu::BindGroup atlas_group = in.atlas ? in.atlas->bind_group() : in.atlas_group;
  const auto& bg = content.background;
  {
    const gpu::ColorAttachment ca{.view = msaa ? *msaa : current.level0_view.get(),
                                  .resolve_target = msaa ? current.level0_view.get() : gpu::TextureView{},
                                  .load = gpu::LoadOp::Clear, .store = gpu::StoreOp::Store,
                                  .clear_value = {bg[0], bg[1], bg[2], 1.0}};
    gpu::RenderPass pass =
        encoder.begin_render_pass({.label = "panel raster (record rects)", .color_attachments = {&ca, 1}});
    rects.draw(pass);
    pass.end();
  }
  if (ops) {
    // Load keeps the rects of the first pass. This pass is single-sampled, so it draws on the
    // resolved level 0 even when the rects went through msaa.
    const gpu::ColorAttachment ca{.view = current.level0_view.get(), .load = gpu::LoadOp::Load,
                                  .store = gpu::StoreOp::Store};
    gpu::RenderPass pass =
        encoder.begin_render_pass({.label = "panel raster (record ops)", .color_attachments = {&ca, 1}});
    draw_raster(*in.pipes, pass, *in.slot, atlas_group);
    pass.end();
  }
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

gpu::Owned<gpu::TextureView> create_ghost_msaa_view(gpu::Device& device, gpu::TextureFormat format,
                                                    std::uint32_t width, std::uint32_t height) {
  const gpu::Texture t = device.create_texture({.label = "ghost raster msaa", .width = width, .height = height,
                                                .mip_level_count = 1, .sample_count = 4, .format = format,
                                                .usage = gpu::TextureUsage::RenderAttachment});
  gpu::Owned<gpu::TextureView> v{device, device.create_view(t)};
  // The view keeps the texture alive, so the view is all that needs an owner.
  device.destroy(t);
  return v;
}

// Members initialise in declaration order, so rects copies the device before device_ moves from
// it. Declaring device_ ahead of rects would hand rects a moved-from device.
Ghost::Ghost(gpu::Device device, gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler,
             gpu::TextureView placeholder)
    : rects(device, format, 4), device_(std::move(device)) {
  auto& d = device_;
  texture = create_panel_texture(d, format, 256, 256);
  width = texture.width;
  height = texture.height;
  mip_levels = texture.mip_levels;
  uniforms[0] = uniform_buffer(d, "ghost uniform");
  bind_group = panel_bg(d, layout, uniforms[0].get(), texture.sampled_view.get(), sampler);
  uniforms[1] = uniform_buffer(d, "ghost uniform");
  uniforms[2] = uniform_buffer(d, "ghost uniform");
  // Samples only the placeholder, so resize has no need to rebuild it.
  bind_group_b = panel_bg(d, layout, uniforms[2].get(), placeholder, sampler);
  msaa_view = create_ghost_msaa_view(d, format, 256, 256);
  dirty = true;
}

// Width and height keep the size asked for while the texture may be clamped, so repeating an
// oversized request still returns early. The msaa target takes the clamped size, since a resolve
// needs equal sizes.
void Ghost::resize(gpu::TextureFormat format, gpu::BindGroupLayout layout, gpu::Sampler sampler, std::uint32_t w,
                   std::uint32_t h) {
  if (w == width && h == height) return;
  texture = create_panel_texture(device_, format, w, h);
  msaa_view = create_ghost_msaa_view(device_, format, texture.width, texture.height);
  bind_group = panel_bg(device_, layout, uniforms[0].get(), texture.sampled_view.get(), sampler);
  width = w;
  height = h;
  mip_levels = texture.mip_levels;
  dirty = true;
}

void Ghost::raster(gpu::CommandEncoder& encoder, MipGen& mips, std::array<float, 4> colour, std::uint32_t tint,
                   float w, float h, float d) {
  dirty = false;
  render_core::Mesh& mesh = rects.mesh;
  mesh.clear();
  mesh.set_alpha(1.0f);
  mesh.fill_rect({0, 0, w, h}, {colour[0], colour[1], colour[2], colour[3] * 0.2f});
  // Approximates sRGB to linear with a 2.2 power: a byte of 128 gives about 0.22.
  auto channel = [&](int shift) {
    return std::pow(static_cast<float>((tint >> shift) & 0xFFu) / 255.0f, 2.2f);
  };
  const render_core::Mesh::Colour plus{channel(0), channel(8), channel(16), 0.5f};
  const float cx = w / 2, cy = h / 2 - 52;
  // The horizontal arm is split around the 13 px upright. The plus is translucent, so an overlap
  // would blend twice and leave a denser square at the centre.
  mesh.fill_rect({cx - 6.5f, cy - 55, 13, 110}, plus);
  mesh.fill_rect({cx - 55, cy - 6.5f, 48.5f, 13}, plus);
  mesh.fill_rect({cx + 6.5f, cy - 6.5f, 48.5f, 13}, plus);
  // Keeps the divisions below finite when d is zero or negative.
  const float scale = std::max(d, 0.001f);
  rects.prepare(static_cast<float>(texture.width) / scale, static_cast<float>(texture.height) / scale, scale);
  const gpu::ColorAttachment ca{.view = msaa_view.get(), .resolve_target = texture.level0_view.get(),
                                .load = gpu::LoadOp::Clear, .store = gpu::StoreOp::Store,
                                .clear_value = {0, 0, 0, 0}};
  gpu::RenderPass pass = encoder.begin_render_pass({.label = "ghost raster", .color_attachments = {&ca, 1}});
  rects.draw(pass);
  pass.end();
  // Reads level 0, so it has to follow the end of the pass that resolves into it.
  mips.generate(encoder, texture.texture, texture.mip_levels);
}

LayerRenderers::LayerRenderers(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : rects_a(device, format, sample_count), rects_b(device, format, sample_count), quads(device, format, sample_count) {}

}  // namespace dashboard_gfx
