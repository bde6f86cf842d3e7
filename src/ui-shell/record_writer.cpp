/*
 * Passes bound writes from submitting threads to one detached thread through a state block guarded
 * by a single mutex. The thread holds its own reference to the block, so the block stays valid
 * after the last handle is gone. A submit fills the slot and wakes the thread, which takes the
 * write, runs it unlocked and posts the result under the lock. The thread and the idle waiters
 * share one condition variable, so changes are announced with notify_all; waking a single waiter
 * could pick the wrong one.
 */
#include "ui-shell/record_writer.hpp"

#include "os/thread_name.hpp"
#include "os/thread_priority.hpp"
#include "perf/perf.hpp"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ui_shell {
namespace detail {

struct RecordWriterState {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<RecordWriterCore::BoundWrite> pending;
  bool writing = false;
  bool failed = false;
};

namespace {

void writer_main(std::shared_ptr<RecordWriterState> s) {
  os::set_thread_name("record-writer");
  os::set_thread_priority_below_normal();
  for (;;) {
    RecordWriterCore::BoundWrite write;
    {
      std::unique_lock lock(s->mu);
      s->cv.wait(lock, [&] { return s->pending.has_value(); });
      write = std::move(*s->pending);
      s->pending.reset();
      // Set under the same lock that empties the slot; otherwise wait_idle could see an empty slot
      // and no write running before this write had even started.
      s->writing = true;
    }
    auto start = perf::Clock::now();
    bool failed = false;
    try {
      if (auto done = write(); !done) {
        std::string line = "[persist] RECORD WRITE FAILED (" + done.error() + ") -- the next dirty tick writes again\n";
        std::fputs(line.c_str(), stderr);
        failed = true;
      }
    } catch (...) {  // the writer's boundary: a panicking write never stops the thread
      std::fputs("[persist] RECORD WRITE PANICKED -- the next dirty tick writes again\n", stderr);
      failed = true;
    }
    if (perf::enabled())
      perf::record_span("record.write (off-thread)",
                        std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - start));
    {
      std::lock_guard lock(s->mu);
      s->writing = false;
      // Posted together with the end of writing, so a caller that returns from wait_idle and then
      // calls take_failed sees this result. A later successful write does not clear the flag.
      if (failed) s->failed = true;
    }
    s->cv.notify_all();
    write = nullptr;  // the path and the record are released off the frame thread
  }
}

}  // namespace

RecordWriterCore RecordWriterCore::spawn() {
  auto s = std::make_shared<RecordWriterState>();
  try {
    std::thread(writer_main, s).detach();
  } catch (...) {
    std::fputs("spawn the record writer\n", stderr);
    std::abort();
  }
  return RecordWriterCore(std::move(s));
}

void RecordWriterCore::submit(BoundWrite write) const {
  std::optional<BoundWrite> replaced;
  {
    std::lock_guard lock(s_->mu);
    replaced = std::exchange(s_->pending, std::move(write));
  }
  s_->cv.notify_all();
  // `replaced` (a record that will never be written) is released here,
  // outside the lock.
}

void RecordWriterCore::wait_idle() const {
  std::unique_lock lock(s_->mu);
  s_->cv.wait(lock, [&] { return !s_->pending.has_value() && !s_->writing; });
}

bool RecordWriterCore::take_failed() const {
  std::lock_guard lock(s_->mu);
  return std::exchange(s_->failed, false);
}

}  // namespace detail

}  // namespace ui_shell
