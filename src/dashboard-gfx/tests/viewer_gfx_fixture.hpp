#pragma once
// The render side's shared state as the frame tests build it on the no-op
// device: a ViewerGfx whose glyph ladder's raster channel the test holds,
// and the window's 1600x900 four-sample colour and depth targets; with a
// Sheet and the direct set, the whole of it as a fixture.
#include <cstdint>
#include <memory>

#include "base/channel.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "gpu/gpu.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/raster_worker.hpp"

namespace dashboard_gfx::testing {

// A ViewerGfx with a 2048 glyph ladder; the ladder's raster requests and
// replies stay with the caller.
inline std::unique_ptr<ViewerGfx> viewer_gfx_with_ladder(gpu::Device& device, gpu::TextureFormat format,
                                                         std::uint32_t samples,
                                                         base::Receiver<render_core::RasterRequest>& requests,
                                                         base::Sender<render_core::RasterReply>& replies) {
  auto shared = std::make_unique<ViewerGfx>(device, format, samples);
  auto [req_tx, req_rx] = base::make_channel<render_core::RasterRequest>();
  auto [rep_tx, rep_rx] = base::make_channel<render_core::RasterReply>();
  requests = std::move(req_rx);
  replies = std::move(rep_tx);
  shared->ladder = std::make_unique<render_core::GlyphLadder>(std::make_unique<render_core::GpuAtlases>(device), 2048,
                                                              std::move(req_tx), std::move(rep_rx),
                                                              std::make_shared<render_core::WakerSlot>());
  return shared;
}

// The 1600x900 four-sample colour and depth targets a frame draws into.
struct FrameTargets {
  gpu::Texture colour_tex, depth_tex;
  gpu::TextureView colour, depth;
};

inline FrameTargets frame_targets(gpu::Device& device, gpu::TextureFormat format) {
  FrameTargets t;
  t.colour_tex = device.create_texture({.label = "colour", .width = 1600, .height = 900, .sample_count = 4,
                                        .format = format, .usage = gpu::TextureUsage::RenderAttachment});
  t.depth_tex = device.create_texture({.label = "depth", .width = 1600, .height = 900, .sample_count = 4,
                                       .format = gpu::TextureFormat::Depth32Float,
                                       .usage = gpu::TextureUsage::RenderAttachment});
  t.colour = device.create_view(t.colour_tex, {.label = "colour"});
  t.depth = device.create_view(t.depth_tex, {.label = "depth"});
  return t;
}

// The frame tests' set-up on the no-op device: the shared state with its
// ladder (the raster channel held here) and the direct set, one window's
// Sheet, and its targets.
struct ViewerGfxNoop : gpu_testing::NoopDeviceTest {
  std::unique_ptr<ViewerGfx> shared;
  std::unique_ptr<Sheet> sheet;
  base::Receiver<render_core::RasterRequest> requests;
  base::Sender<render_core::RasterReply> replies;
  SettingsReports reports{true, true, true, true};
  FrameTargets targets;
  gpu::TextureView colour, depth;

  void SetUp() override {
    const auto format = gpu::TextureFormat::Rgba8UnormSrgb;
    shared = viewer_gfx_with_ladder(device, format, 4, requests, replies);
    ensure_direct_set(*shared, nullptr, false, false, reports);
    sheet = std::make_unique<Sheet>(*shared);
    targets = frame_targets(device, format);
    colour = targets.colour;
    depth = targets.depth;
  }
};

}  // namespace dashboard_gfx::testing
