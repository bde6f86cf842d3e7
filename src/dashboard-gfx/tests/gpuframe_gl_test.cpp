// The GPU frame meter on llvmpipe: the poller, on its own shared context,
// lands a measurement for each submission without the device's thread
// polling, and lets go of the watch when the meter closes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dashboard-gfx/gpuframe.hpp"
#include "gpu/testing/gl_device_test.hpp"

namespace dashboard_gfx::gpuframe {
namespace {

class GpuFrameGl : public gpu_testing::GlDeviceTest {};

TEST_F(GpuFrameGl, ThePollerLandsEverySubmissionWithoutTheDevicePolling) {
  gpu::Device& dev = *device_;
  auto watch = dev.create_work_watch();
  ASSERT_NE(watch, nullptr);
  auto t = dev.create_texture({.width = 512, .height = 512, .format = gpu::TextureFormat::Rgba8Unorm,
                               .usage = gpu::TextureUsage::RenderAttachment});
  auto v = dev.create_view(t);
  GpuFrame meter;
  spawn_on_watch(meter, watch);
  ASSERT_TRUE(meter.spawned());
  std::vector<std::uint64_t> serials;
  for (int i = 0; i < 4; ++i) {
    gpu::ColorAttachment ca{.view = v, .clear_value = {0, 0, 1, 1}};
    const auto start = std::chrono::steady_clock::now();
    auto enc = dev.create_command_encoder("measured");
    enc.begin_render_pass({.label = "clear", .color_attachments = {&ca, 1}}).end();
    dev.submit(std::move(enc));
    serials.push_back(meter.on_submit(start));
  }
  EXPECT_EQ(serials, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  // Nothing on this thread polls: only the poller can land these.
  std::vector<std::uint64_t> landed;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (landed.size() < 4 && std::chrono::steady_clock::now() < give_up) {
    for (const auto& [serial, ms] : meter.take_samples()) {
      landed.push_back(serial);
      EXPECT_GE(ms, 0.0f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(landed, serials);
  EXPECT_TRUE(meter.poller_alive());
  // Closing ends the poller, which releases its context and its share.
  meter.close();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (watch.use_count() > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(watch.use_count(), 1);
  // Later submissions only count.
  EXPECT_EQ(meter.on_submit(std::chrono::steady_clock::now()), 5u);
  EXPECT_EQ(watch->pending(), 0u);
  watch.reset();
  dev.destroy(v);
  dev.destroy(t);
}

}  // namespace
}  // namespace dashboard_gfx::gpuframe
