#pragma once
// Test support: a real OpenGL window for the tests that draw on llvmpipe
// through the window shell's surface interface. `SdlTestWindow` starts SDL's
// video subsystem and opens one window for the life of the object (shown,
// with its first events pumped, or hidden), and hands it out as a
// `SurfaceWindow`; the window is closed and SDL shut down when the object
// goes, so declare it before anything that draws into it. Tests only: it
// includes SDL and GoogleTest.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "ui-shell-gfx/gpu.hpp"

namespace ui_shell_gfx_testing {

// The shell's view of an SDL window: its drawable size, its GL surface, and
// a count of the pre-present notifications it received.
class SdlSurfaceWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  explicit SdlSurfaceWindow(SDL_Window* w) : w_(w) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int a = 0, b = 0;
    SDL_GL_GetDrawableSize(w_, &a, &b);
    return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
  }
  gpu::SurfaceSource surface_source() const override { return {w_}; }
  void pre_present_notify() override { ++notified; }
  int notified = 0;

 private:
  SDL_Window* w_;
};

class SdlTestWindow {
 public:
  SdlTestWindow() = default;
  SdlTestWindow(const SdlTestWindow&) = delete;
  SdlTestWindow& operator=(const SdlTestWindow&) = delete;
  ~SdlTestWindow() { close(); }

  // Starts SDL and opens the window, w x h at (0, 0); use as
  // `ASSERT_TRUE(sdl.open(...))`. The failure names SDL's error.
  ::testing::AssertionResult open(const char* title, int w, int h, bool shown = true) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return ::testing::AssertionFailure() << "SDL_Init: " << SDL_GetError();
    started_ = true;
    sdl_ = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
    if (sdl_ == nullptr) return ::testing::AssertionFailure() << "SDL_CreateWindow: " << SDL_GetError();
    if (shown) SDL_PumpEvents();
    window_ = std::make_shared<SdlSurfaceWindow>(sdl_);
    return ::testing::AssertionSuccess();
  }

  // Closes the window and shuts SDL down (the destructor does it too).
  void close() {
    window_.reset();
    if (sdl_ != nullptr) SDL_DestroyWindow(sdl_);
    sdl_ = nullptr;
    if (started_) SDL_Quit();
    started_ = false;
  }

  const std::shared_ptr<SdlSurfaceWindow>& window() const { return window_; }
  SDL_Window* sdl() const { return sdl_; }

 private:
  bool started_ = false;
  SDL_Window* sdl_ = nullptr;
  std::shared_ptr<SdlSurfaceWindow> window_;
};

}  // namespace ui_shell_gfx_testing
