#pragma once
// The GPU frame meter ("gpu.frame"): for every command buffer the render
// host submits, the wall time from just before the submission until the GPU
// reports the work done. A work-done notification registered at each submit
// takes the time; notifications run only inside device polls, so a thread,
// "dashboard-gpu-poller", polls while a submission is outstanding (1 ms
// sleeps, at most 0.5 s per target, never a blocking wait).
//
// The poll and the notification registration come from the caller: on GL
// they test fences on a second context shared with the device's (the
// device itself belongs to the render thread). The no-op back end runs no
// poller and nothing is measured; once the poller is gone, measurements land
// at the polls the render loop makes itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gpu {
class WorkWatch;
}

namespace dashboard_gfx::gpuframe {

using Instant = std::chrono::steady_clock::time_point;
using Sample = std::pair<std::uint64_t, float>;  // serial, gpu ms

inline constexpr std::size_t kMaxSamples = 64;

// An unbounded channel of serials; `send` fails once the receiver is gone.
struct Channel {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::uint64_t> queue;
  bool sender_gone = false;
  bool receiver_gone = false;
};

struct Shared {
  std::mutex mu;
  std::vector<Sample> samples;
  std::atomic<std::uint64_t> completed{0};
};

// Polls the device once without waiting; false on a poll error.
using PollFn = std::function<bool()>;
// Registers a work-done notification with the queue.
using WorkDoneFn = std::function<void(std::function<void()>)>;

class GpuFrame {
 public:
  GpuFrame();
  ~GpuFrame();  // closes the channel: the poller ends by itself
  GpuFrame(const GpuFrame&) = delete;
  GpuFrame& operator=(const GpuFrame&) = delete;

  // Starts the poller once (nothing when disabled or already started).
  void spawn_poller(PollFn poll, WorkDoneFn work_done, bool enabled);
  // Right after each submission, with the instant taken before finishing
  // the encoder; answers the submission serial (1, 2, 3, ...).
  std::uint64_t on_submit(Instant submit_start);
  // The landed measurements, oldest first; valid until the next call.
  std::span<const Sample> take_samples();
  bool spawned() const { return spawned_; }
  // Whether submissions still reach a live poller.
  bool poller_alive() const { return sender_ != nullptr; }
  // Stops feeding the poller (the render loop ends): the channel closes, so
  // the poller ends by itself, and later submissions are only counted.
  void close();

  // The notification body (runs inside a device poll, on the polling thread).
  static void work_done(Shared& shared, std::uint64_t serial, Instant submit_start);

 private:
  std::shared_ptr<Channel> sender_;
  std::vector<Sample> local_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  WorkDoneFn work_done_;
  std::uint64_t submitted_ = 0;
  bool spawned_ = false;
};

// Starts the poller over a GPU work watch (on the device's thread): the
// poller binds the watch's context to its own thread at its first poll and
// releases it there when it ends; each submission is fenced in the watch.
void spawn_on_watch(GpuFrame& frame, std::shared_ptr<gpu::WorkWatch> watch);

// The poller's body (exposed for tests): ends when the channel closes or a
// poll fails.
void poller_main(std::shared_ptr<Channel> channel, PollFn poll, std::shared_ptr<Shared> shared);

}  // namespace dashboard_gfx::gpuframe
