#pragma once
// The render benches' window: an SDL window seen through the window shell's
// surface interface (its drawable size and GL surface). Bench-only: it
// includes SDL.
#include <SDL.h>

#include <cstdint>
#include <utility>

#include "ui-shell-gfx/gpu.hpp"

namespace render_bench {

class BenchWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  explicit BenchWindow(SDL_Window* w) : w_(w) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int a = 0, b = 0;
    SDL_GL_GetDrawableSize(w_, &a, &b);
    return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
  }
  gpu::SurfaceSource surface_source() const override { return {w_}; }
  void pre_present_notify() override {}

 private:
  SDL_Window* w_;
};

}  // namespace render_bench
