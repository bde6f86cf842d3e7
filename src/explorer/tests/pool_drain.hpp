#pragma once
// Test support: returns once every job queued on the pool before the call
// has finished. Each of the pool's threads takes one barrier job and none
// leaves it before all have arrived. Pool threads outlive a test; one still
// shaping text when the process exits would race with the text libraries'
// exit-time clean-up.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ui-shell/worker.hpp"

inline void drain_pool(const ui_shell::WorkerPool& pool, int threads) {
  struct Barrier {
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    bool open = false;
  };
  auto b = std::make_shared<Barrier>();
  for (int i = 0; i < threads; ++i) {
    pool.submit_free("drain", [b](const ui_shell::Waker&) {
      std::unique_lock lock(b->mu);
      ++b->arrived;
      b->cv.notify_all();
      b->cv.wait(lock, [&] { return b->open; });
    });
  }
  std::unique_lock lock(b->mu);
  b->cv.wait(lock, [&] { return b->arrived >= threads; });
  b->open = true;
  b->cv.notify_all();
}
