/*
 * Sets the C library's heap thresholds and trims the heap periodically on a thread that the first
 * frame starts and the destructor stops.
 */
#include "ui-shell/heap_trim.hpp"

#include <malloc.h>

#include "os/thread_name.hpp"

namespace ui_shell {

bool fix_heap_thresholds() {
  // Setting either also ends the library's own raising of both.
  const bool map = ::mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 1;
  const bool trim = ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
  return map && trim;
}

HeapTrim::HeapTrim(std::function<void()> trim) : trim_(std::move(trim)) {
  if (!trim_) trim_ = [] { ::malloc_trim(0); };
}

void HeapTrim::first_frame(Clock::time_point now) {
  if (!due_) due_ = now + kSettle;
}

bool HeapTrim::tick(Clock::time_point now) {
  if (!due_ || now < *due_) return false;
  trim_();
  // Counted from this tick, not the old due time: due at 2000 ms, ticked at 2700, next at 4700.
  due_ = now + kPeriod;
  return true;
}

HeapTrimmer::~HeapTrimmer() {
  {
    // Set under the lock, so the wait cannot miss the flag between its check and its sleep.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeapTrimmer::first_frame() {
  if (thread_.joinable()) return;
  // Must come before the thread starts, since run() reads due() as already set.
  schedule_.first_frame(HeapTrim::Clock::now());
  thread_ = std::thread([this] { run(); });
}

void HeapTrimmer::run() {
  os::set_thread_name("heap-trim");
  std::unique_lock lock(mu_);
  while (!stop_) {
    const auto due = *schedule_.due();
    if (cv_.wait_until(lock, due, [this] { return stop_; })) return;
    schedule_.tick(HeapTrim::Clock::now());
  }
}

}  // namespace ui_shell
