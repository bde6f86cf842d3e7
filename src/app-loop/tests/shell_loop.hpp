// The one event loop of an app-loop test process (the window layer refuses
// a second one), shared by every test that runs the real shell, created at
// first use; null when no loop can be made (no display).
#pragma once

#include <memory>

#include "window-loop/window_loop.hpp"

namespace input_fakes {

inline window_loop::EventLoop* shell_loop() {
  static std::unique_ptr<window_loop::EventLoop> loop = [] {
    auto made = window_loop::EventLoop::create();
    return made ? std::move(*made) : nullptr;
  }();
  return loop.get();
}

}  // namespace input_fakes
