#pragma once
// Read-backs for the render side's GL tests, and a window-like target: w x h
// multisampled colour and depth (as a window target is) and a
// single-sampled resolve texture that is copied out. `finish` resolves the
// colour at the end of a frame's command encoder and reads it back as rows
// of RGBA.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/gpu.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dashboard_gfx::testing {

// Copies a w x h RGBA texture (made with copy-source usage) out after the
// work submitted so far, as rows without padding.
inline ui_paint_testing::Frame read_rgba(gpu::Device& d, const gpu::Texture& texture, std::uint32_t w,
                                         std::uint32_t h) {
  const std::uint32_t pitch = (w * 4 + 255) / 256 * 256;
  auto rb = d.create_buffer({.label = "readback", .size = std::uint64_t(pitch) * h,
                             .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  auto enc = d.create_command_encoder("read");
  enc.copy_texture_to_buffer(texture, 0, w, h, rb, 0, pitch);
  d.submit(std::move(enc));
  d.map_async(rb, 0, std::uint64_t(pitch) * h, [](gpu::MapStatus) {});
  d.poll(true);
  ui_paint_testing::Frame f{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  auto bytes = *d.mapped_range(rb, 0, std::uint64_t(pitch) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(&f.rgba[std::size_t(y) * w * 4], &bytes[std::size_t(y) * pitch], std::size_t(w) * 4);
  d.unmap(rb);
  d.destroy(rb);
  return f;
}

struct GlTarget {
  gpu::Device d;
  std::uint32_t width, height;
  gpu::Texture msaa, depth, resolved;
  gpu::TextureView msaa_view, depth_view, resolved_view;

  GlTarget(gpu::Device device, std::uint32_t w, std::uint32_t h, std::uint32_t samples, gpu::TextureFormat format)
      : d(std::move(device)), width(w), height(h) {
    msaa = d.create_texture({.label = "msaa", .width = w, .height = h, .sample_count = samples, .format = format,
                             .usage = gpu::TextureUsage::RenderAttachment});
    depth = d.create_texture({.label = "depth", .width = w, .height = h, .sample_count = samples,
                              .format = gpu::TextureFormat::Depth32Float, .usage = gpu::TextureUsage::RenderAttachment});
    resolved = d.create_texture({.label = "resolved", .width = w, .height = h, .format = format,
                                 .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    msaa_view = d.create_view(msaa);
    depth_view = d.create_view(depth);
    resolved_view = d.create_view(resolved);
  }
  GlTarget(const GlTarget&) = delete;
  GlTarget& operator=(const GlTarget&) = delete;
  ~GlTarget() {
    for (auto v : {msaa_view, depth_view, resolved_view}) d.destroy(v);
    for (auto t : {msaa, depth, resolved}) d.destroy(t);
  }

  // Resolves the multisampled colour into `resolved`, submits `enc` and
  // reads the picture back.
  ui_paint_testing::Frame finish(gpu::CommandEncoder enc) {
    const gpu::ColorAttachment ca{.view = msaa_view, .resolve_target = resolved_view, .load = gpu::LoadOp::Load,
                                  .store = gpu::StoreOp::Store};
    enc.begin_render_pass({.label = "resolve", .color_attachments = {&ca, 1}}).end();
    d.submit(std::move(enc));
    return read_rgba(d, resolved, width, height);
  }
};

}  // namespace dashboard_gfx::testing
