#pragma once
// The wakers other threads use to wake the event loop: the viewer's (a
// command with the payload it was made with) and the render executor's (the
// payload it is called with). Each posts one user event through the event
// loop's proxy; posting is safe from any thread (the render thread, the
// pool workers).
#include <cstdint>
#include <functional>
#include <optional>

#include "window-loop/window_loop.hpp"

namespace tavrin_client {

// The user event kinds the loop reads: a command with a payload, and the
// render executor's wake-up.
inline constexpr std::uint64_t kViewerWakeKind = 6;
inline constexpr std::uint64_t kExecutorWakeKind = 7;

// Posts one user event (kind, payload); false when the loop is gone.
using EventPost = std::function<bool(std::uint64_t kind, std::uint64_t payload)>;
EventPost post_through(window_loop::EventProxy proxy);

struct ViewerWaker {
  EventPost post;
  std::uint64_t payload = 0;
  void operator()() const {
    if (post) post(kViewerWakeKind, payload);
  }
};

// Without a proxy (no loop to wake) it does nothing.
struct ExecutorWaker {
  EventPost post;
  void operator()(std::uint64_t payload) const {
    if (post) post(kExecutorWakeKind, payload);
  }
};

}  // namespace tavrin_client
