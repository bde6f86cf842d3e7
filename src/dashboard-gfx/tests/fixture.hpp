/*
 * Boots a render host on the no-op GPU, so tests can run frames and count what reached the device.
 * Host and test share one hooks object: the test steers results through it and reads its counters
 * and log. Hooks that shape the device, such as its features, must be set before `boot`; others
 * can change between frames. The frame helpers fill in a stage scene of the frame's own size.
 */
#pragma once
// Hosts over the no-op GPU back end with fake windows.
#include <gtest/gtest.h>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/host.hpp"
#include "dashboard-gfx/stage.hpp"
#include "gpu/noop.hpp"

namespace dashboard_gfx::testing {

class FakeWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  FakeWindow(std::uint32_t w, std::uint32_t h) : w(w), h(h) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {w, h}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<FakeWindow*>(this)}; }
  void pre_present_notify() override { ++notified; }
  bool visible() const override { return shown; }
  std::uint32_t w, h;
  int notified = 0;
  bool shown = true;
};

struct NoopHost {
  std::shared_ptr<gpu::noop::Hooks> hooks = std::make_shared<gpu::noop::Hooks>();
  std::vector<std::shared_ptr<FakeWindow>> fakes;
  WindowList windows;
  std::string boot_log;

  explicit NoopHost(int count = 1, std::uint32_t w = 64, std::uint32_t h = 32) {
    for (int i = 0; i < count; ++i) {
      fakes.push_back(std::make_shared<FakeWindow>(w, h));
      // Ids start at 1: a count of 3 gives windows 1, 2 and 3, and 0 leaves the list empty.
      windows.emplace_back(TargetId(i + 1), fakes.back());
    }
  }
  RenderHost boot(RenderConfig config = {}) {
    ::testing::internal::CaptureStderr();
    try {
      RenderHost h = RenderHost::boot(windows, config, {}, gpu::Instance::create_noop(hooks));
      boot_log = ::testing::internal::GetCapturedStderr();
      return h;
    } catch (...) {
      // A failed boot must end the capture too: gtest allows one stderr capture at a time.
      boot_log = ::testing::internal::GetCapturedStderr();
      throw;
    }
  }
  InlineExecutor executor(RenderConfig config = {}) { return InlineExecutor(boot(config), windows); }
};

inline ViewerFrame viewer_frame(std::uint64_t generation, std::uint32_t w = 64, std::uint32_t h = 32) {
  ViewerFrame f;
  f.generation = generation;
  f.width = w;
  f.height = h;
  f.scene = stage_scene(w, h, 1.0f);
  return f;
}
inline SheetFrame sheet_frame(std::uint64_t generation, std::uint32_t w = 64, std::uint32_t h = 32) {
  SheetFrame f;
  f.generation = generation;
  f.width = w;
  f.height = h;
  f.scene = stage_scene(w, h, 1.0f);
  return f;
}

}  // namespace dashboard_gfx::testing
