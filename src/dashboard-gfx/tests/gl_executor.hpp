#pragma once
// The render executor over one real window on llvmpipe, as the render
// side's GL tests start it: SDL and a shown window (ui-shell-gfx's test
// window), the executor spawned on its inline arm (or the threaded one) with
// the embedded fonts' glyph worker or no fonts, its boot log captured. The
// executor is shut down before the window closes. Read-backs come as rows
// of RGBA without padding (`unpadded`).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dashboard-gfx/exec.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-shell-gfx/testing/sdl_window.hpp"

namespace dashboard_gfx::testing {

struct GlExecutor {
  ui_shell_gfx_testing::SdlTestWindow sdl;
  std::optional<ExecutorHandle> handle;
  std::string boot_log;

  GlExecutor() = default;
  GlExecutor(const GlExecutor&) = delete;
  GlExecutor& operator=(const GlExecutor&) = delete;
  ~GlExecutor() { stop(); }

  // Opens the window and spawns the executor as window 1; with `fonts` the
  // host gets the embedded faces (and with them the glyph worker).
  ::testing::AssertionResult start(const char* title, int w, int h, bool fonts, bool inline_arm = true) {
    if (auto opened = sdl.open(title, w, h); !opened) return opened;
    FontBundle bundle;
    if (fonts) bundle.setup = std::make_shared<const text_engine::FontSetup>(test_fonts().setup());
    if (inline_arm)
      setenv("DASH_RENDER_INLINE", "1", 1);
    else
      unsetenv("DASH_RENDER_INLINE");
    ::testing::internal::CaptureStderr();
    handle.emplace(ExecutorHandle::spawn({{1, sdl.window()}}, RenderConfig{}, bundle, nullptr));
    boot_log = ::testing::internal::GetCapturedStderr();
    return ::testing::AssertionSuccess();
  }

  // Shuts the executor down (the destructor does it too).
  void stop() {
    if (handle) handle->shutdown();
    handle.reset();
  }

  ExecutorHandle& operator*() { return *handle; }
  ExecutorHandle* operator->() { return &*handle; }
};

// A read-back's rows without their padding, as RGBA (a BGRA read-back's
// channels swapped).
inline ui_paint_testing::Frame unpadded(const ReadbackPixels& px) {
  ui_paint_testing::Frame frame{px.width, px.height, std::vector<std::uint8_t>(std::size_t(px.width) * px.height * 4)};
  for (std::uint32_t y = 0; y < px.height; ++y) {
    for (std::uint32_t x = 0; x < px.width; ++x) {
      const std::uint8_t* s = &px.bytes[std::size_t(y) * px.row_pitch + std::size_t(x) * 4];
      std::uint8_t* d = &frame.rgba[(std::size_t(y) * px.width + x) * 4];
      d[0] = px.bgra ? s[2] : s[0];
      d[1] = s[1];
      d[2] = px.bgra ? s[0] : s[2];
      d[3] = s[3];
    }
  }
  return frame;
}

}  // namespace dashboard_gfx::testing
