/*
 * Measures the wall time from each submission to its completion on the GPU. on_submit numbers the
 * submission, registers a notification and queues the serial; poller_main, on a detached thread,
 * polls until that serial completes. The notification runs work_done, which stores the sample and
 * raises the completed mark the poller watches. The channel and the shared samples are held by
 * shared pointers, so the thread may outlive the GpuFrame that started it.
 */
#include "dashboard-gfx/gpuframe.hpp"

#include <cstdio>
#include <system_error>
#include <thread>

#include "gpu/gpu.hpp"
#include "os/thread_name.hpp"

namespace dashboard_gfx::gpuframe {

GpuFrame::GpuFrame() = default;

GpuFrame::~GpuFrame() { close(); }

void GpuFrame::close() {
  // Dropped even when the poller is already gone, so later submissions register nothing. spawned_
  // stays true, which means a closed meter cannot be started again.
  work_done_ = nullptr;
  if (!sender_) return;
  {
    std::lock_guard lock(sender_->mu);
    sender_->sender_gone = true;
    sender_->cv.notify_all();
  }
  sender_.reset();
}

void GpuFrame::spawn_poller(PollFn poll, WorkDoneFn work_done, bool enabled) {
  if (spawned_ || !enabled || sender_) return;
  auto channel = std::make_shared<Channel>();
  try {
    std::thread([channel, poll = std::move(poll), shared = shared_] {
      os::set_thread_name("dashboard-gpu-poller");
      poller_main(channel, poll, shared);
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "[gpuframe] the poller thread could not be spawned (%s); gpu.frame reads nothing\n",
                 e.what());
    return;
  }
  // Set only once the thread exists; after a failed spawn the meter stays unspawned and on_submit
  // merely counts.
  sender_ = std::move(channel);
  work_done_ = std::move(work_done);
  spawned_ = true;
}

std::uint64_t GpuFrame::on_submit(Instant submit_start) {
  const std::uint64_t serial = ++submitted_;
  if (!spawned_) return serial;
  if (work_done_) {
    work_done_([shared = shared_, serial, submit_start] { work_done(*shared, serial, submit_start); });
  }
  if (sender_) {
    bool sent = false;
    {
      std::lock_guard lock(sender_->mu);
      if (!sender_->receiver_gone) {
        sender_->queue.push_back(serial);
        sent = true;
      }
    }
    if (sent) {
      sender_->cv.notify_one();
    } else {
      std::fprintf(stderr, "[gpuframe] the poller is gone; gpu.frame reads at the loop's own submits from here\n");
      // Resetting the sender makes the message print once. work_done_ is kept, so samples still
      // land whenever something else polls the device.
      sender_.reset();
    }
  }
  return serial;
}

void GpuFrame::work_done(Shared& shared, std::uint64_t serial, Instant submit_start) {
  const auto d = std::chrono::steady_clock::now() - submit_start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
  const float gpu_ms = static_cast<float>((double(secs.count()) + double(nanos.count()) / 1e9) * 1000.0);
  {
    std::lock_guard lock(shared.mu);
    // Trims to the newest 63 before appending, so the list never exceeds 64 if nobody collects it.
    if (shared.samples.size() > kMaxSamples - 1)
      shared.samples.erase(shared.samples.begin(),
                           shared.samples.begin() + static_cast<std::ptrdiff_t>(shared.samples.size() - (kMaxSamples - 1)));
    shared.samples.emplace_back(serial, gpu_ms);
  }
  std::uint64_t seen = shared.completed.load(std::memory_order_relaxed);
  // Raises completed to the highest serial seen and never lowers it: if 7 lands after 8, it stays
  // at 8. The sample is stored first, so a serial seen as completed already has its sample in
  // place.
  while (serial > seen && !shared.completed.compare_exchange_weak(seen, serial, std::memory_order_acq_rel)) {
  }
}

std::span<const Sample> GpuFrame::take_samples() {
  local_.clear();
  std::lock_guard lock(shared_->mu);
  // The swap keeps the lock short and hands out local_, which notifications never touch.
  std::swap(local_, shared_->samples);
  return local_;
}

namespace {

// The poller's poll: binds the watch's context to the poller thread on its
// first poll, and releases it there when the thread's copy goes (a context
// left current on an ended thread is never freed).
struct WatchPoll {
  std::shared_ptr<gpu::WorkWatch> watch;
  bool operator()() const { return watch->attach_thread() && watch->poll(); }
  ~WatchPoll() {
    if (watch) watch->detach_thread();
  }
};

}  // namespace

void spawn_on_watch(GpuFrame& frame, std::shared_ptr<gpu::WorkWatch> watch) {
  if (!watch) return;
  frame.spawn_poller(WatchPoll{watch},
                     [w = watch](std::function<void()> done) { w->on_submitted_work_done(std::move(done)); }, true);
}

void poller_main(std::shared_ptr<Channel> channel, PollFn poll, std::shared_ptr<Shared> shared) {
  auto close = [&] {
    std::lock_guard lock(channel->mu);
    channel->receiver_gone = true;
  };
  for (;;) {
    std::uint64_t target = 0;
    {
      std::unique_lock lock(channel->mu);
      channel->cv.wait(lock, [&] { return !channel->queue.empty() || channel->sender_gone; });
      if (channel->queue.empty()) {
        channel->receiver_gone = true;
        return;
      }
      target = channel->queue.front();
      channel->queue.pop_front();
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::lock_guard lock(channel->mu);
        // Only the highest serial matters: with 5, 6 and 7 queued, one wait for 7 covers them all.
        // The lock is released before polling, so on_submit is not held up by the device.
        while (!channel->queue.empty()) {
          target = std::max(target, channel->queue.front());
          channel->queue.pop_front();
        }
        if (channel->sender_gone) {
          channel->receiver_gone = true;
          return;
        }
      }
      if (shared->completed.load(std::memory_order_acquire) >= target) break;
      if (!poll()) {
        std::fprintf(stderr,
                     "[gpuframe] the device refused a poll (Poll); gpu.frame reads at the loop's own submits from "
                     "here\n");
        close();
        return;
      }
      if (shared->completed.load(std::memory_order_acquire) >= target) break;
      // The limit runs from the start of the round, even if the target has risen since. Giving up
      // drops only this target; the thread then waits for the next serial.
      if (std::chrono::steady_clock::now() - start > std::chrono::nanoseconds(500'000'000)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

}  // namespace dashboard_gfx::gpuframe
