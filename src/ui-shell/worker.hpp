#pragma once
// Worker pools.
//
// A `WorkerPool` moves work off the frame thread: a fixed set of named
// threads ("{name}-{i}") takes `Job`s from one queue, and one retire thread
// ("{name}-retire") only releases values handed to it, so that large values
// never die in a frame. Jobs may carry a lane: two jobs of one lane never run
// at the same time, and a newer job of the same lane and label supersedes a
// queued one. Results travel back through `ResultMailbox` (mailbox.hpp).
//
// Any thread may submit. The queue's mutex is held only to move jobs; a job
// runs without it. A job that throws (a panic) is contained: the pool writes
// one line, calls the job's `on_panic`, releases the lane and serves on.
//
// Lifetime: `WorkerPool` values are counted handles of one pool. When the
// last handle goes (a pool dropped or swapped out), the pool stops taking
// jobs: its workers still run every job already queued (so an owner always
// hears back through its mailbox), then end, and the retire thread ends once
// its channel is drained. A pool with nothing left to run is joined at once;
// one with a job still running is never waited for on the dropping thread:
// its threads are joined later, by the next drop or, at the latest, at
// process exit before the exit handlers release what the jobs still use
// (waiting there at most `kExitJoinLimit`, then leaving them).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui_shell {

// Asks the event loop to wake; callable from any thread, never blocks.
using Waker = std::function<void()>;
using JobFn = std::move_only_function<void(const Waker&)>;

struct Job {
  // Absent: a free job, never held back. Present: excluded while another job
  // of the same lane (byte-equal) runs.
  std::optional<std::string> lane;
  // Static text naming the kind of job; empty for free jobs without a name.
  std::string_view label;
  JobFn run;
  // Called with the waker only when `run` panicked; otherwise released.
  JobFn on_panic;
};

struct WorkerPoolStats {
  std::uint64_t fallback_batches = 0;
  std::uint64_t fallback_window_us = 0;
};

// Retire batches waiting for the retire thread before callers pay.
inline constexpr std::size_t kRetireCapacity = 64;

// How long process exit waits, over all dropped pools, for jobs still running.
inline constexpr std::chrono::milliseconds kExitJoinLimit{2000};

namespace worker {
struct Shared;
struct Owner;
}

class WorkerPool {
 public:
  using StartHook = std::function<void()>;

  // Starts max(threads, 1) workers and the retire thread. Stops the process
  // when a thread cannot be spawned.
  static WorkerPool create(unsigned threads, std::string name, Waker waker, StartHook start_hook = {});

  void submit(Job job, bool supersede, bool front) const;
  // Keyed jobs: supersede on, back of the queue.
  void submit_lane(std::string_view lane, std::string_view label, JobFn run, JobFn on_panic = {}) const;
  // Keyed job at the head of the queue (the viewer's preview cut).
  void submit_lane_front(std::string_view lane, std::string_view label, JobFn run, JobFn on_panic = {}) const;
  // A free job: no lane, no supersede, back of the queue.
  void submit_free(std::string_view label, JobFn run) const;
  // Drops every queued job of the lane; a running one is not touched.
  void cancel_lane(std::string_view lane) const;
  // Hands a batch to the retire thread, or releases it here when the
  // channel has no room (counted in the stats).
  void retire(std::vector<Job> jobs) const;
  WorkerPoolStats take_stats() const;

  const std::string& name() const;
  const Waker& waker() const;

 private:
  explicit WorkerPool(std::shared_ptr<worker::Owner> owner);
  worker::Shared& shared() const;
  std::shared_ptr<worker::Owner> owner_;
};

// Releases one value on the pool's retire thread (or on the caller when the
// retire channel is full).
template <class T>
void retire_value(const WorkerPool& pool, T value) {
  auto held = std::make_unique<T>(std::move(value));
  Job job;
  job.label = "retire";
  job.run = [held = std::move(held)](const Waker&) {};
  std::vector<Job> batch;
  batch.push_back(std::move(job));
  pool.retire(std::move(batch));
}

namespace worker {
// min(max(n - 2, 2), 8) for n available processors; 2 when unknown.
unsigned default_build_threads();
unsigned default_build_threads_for(unsigned available);
// The line a contained panic writes (without the line break).
std::string panic_line(std::string_view pool, std::string_view label, const std::optional<std::string>& lane);
// Joins the threads of dropped pools that have ended; at exit, waits for the
// rest up to `kExitJoinLimit`. Answers how many pools are still not joined.
std::size_t reap_dropped_pools(bool at_exit);
}  // namespace worker

}  // namespace ui_shell
