// The one event loop of a window-loop test process, shared by every unit of
// the tests (a second loop is refused), created at first use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "window-loop/window_loop.hpp"

namespace window_loop {

inline EventLoop& test_loop() {
  static std::unique_ptr<EventLoop> l = [] {
    auto made = EventLoop::create();
    if (!made) {
      ADD_FAILURE() << made.error();
      std::abort();
    }
    return std::move(*made);
  }();
  return *l;
}

}  // namespace window_loop
