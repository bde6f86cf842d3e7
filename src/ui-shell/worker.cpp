#include "ui-shell/worker.hpp"

#include "base/debug.hpp"
#include "os/thread_name.hpp"
#include "ui-shell/channel.hpp"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace ui_shell {
namespace worker {
namespace {

using Batch = std::vector<Job>;
using RetireChannel = BoundedChannel<Batch>;

struct LaneHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

[[noreturn]] void stop_process(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

struct Shared {
  explicit Shared(RetireChannel::Sender tx) : retire_tx(std::move(tx)) {}
  RetireChannel::Sender retire_tx;
  std::string name;
  Waker waker;
  std::mutex mu;
  std::deque<Job> queue;
  std::unordered_set<std::string, LaneHash, std::equal_to<>> running;
  std::condition_variable cv;
  std::atomic<std::uint64_t> fallback_batches{0};
  std::atomic<std::uint64_t> fallback_window_us{0};
};

namespace {

bool same_lane(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

// Releases the lane of a taken job when the job is done, also while the
// worker unwinds, so a lane is never left marked as running.
class LaneRelease {
 public:
  LaneRelease(Shared& s, const std::optional<std::string>& lane) : s_(s), lane_(lane) {}
  LaneRelease(const LaneRelease&) = delete;
  LaneRelease& operator=(const LaneRelease&) = delete;
  ~LaneRelease() { release(); }
  void release() {
    if (!lane_ || done_) return;
    done_ = true;
    {
      std::lock_guard lock(s_.mu);
      if (auto it = s_.running.find(*lane_); it != s_.running.end()) s_.running.erase(it);
    }
    s_.cv.notify_all();  // a job held back for this lane may go to any worker
  }

 private:
  Shared& s_;
  const std::optional<std::string>& lane_;
  bool done_ = false;
};

void worker_main(std::shared_ptr<Shared> s, WorkerPool::StartHook hook) {
  if (hook) {
    hook();
    hook = nullptr;
  }
  for (;;) {
    Job job;
    {
      std::unique_lock lock(s->mu);
      std::deque<Job>::iterator pick;
      s->cv.wait(lock, [&] {
        for (pick = s->queue.begin(); pick != s->queue.end(); ++pick) {
          if (!pick->lane || !s->running.contains(*pick->lane)) return true;
        }
        return false;
      });
      job = std::move(*pick);
      s->queue.erase(pick);
      if (job.lane) s->running.insert(*job.lane);
    }
    LaneRelease lane(*s, job.lane);
    bool panicked = false;
    try {
      job.run(s->waker);
    } catch (...) {  // the job boundary: a panic ends the job, never the worker
      panicked = true;
    }
    if (panicked) {
      std::string line = panic_line(s->name, job.label, job.lane);
      line.push_back('\n');
      std::fputs(line.c_str(), stderr);
      if (job.on_panic) {
        try {
          job.on_panic(s->waker);
        } catch (...) {  // a failing failure report must not take the worker down either
        }
      }
    }
    lane.release();
  }
}

void retire_main(RetireChannel::Receiver rx) {
  while (auto batch = rx.recv()) {
    for (auto& job : *batch) job = Job{};  // released in order, nothing run
  }
}

}  // namespace

std::string panic_line(std::string_view pool, std::string_view label, const std::optional<std::string>& lane) {
  std::string lane_text = lane ? base::debug_option(base::debug_quote(*lane)) : base::debug_option(std::nullopt);
  return fmt::format("[{}] a {} job on lane {} panicked; the pool serves on", pool, label.empty() ? "free" : label,
                     lane_text);
}

unsigned default_build_threads_for(unsigned available) {
  unsigned less = available > 2 ? available - 2 : 0;
  return std::min(std::max(less, 2u), 8u);
}

unsigned default_build_threads() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 2;
  return default_build_threads_for(n);
}

}  // namespace worker

using worker::Shared;

WorkerPool WorkerPool::create(unsigned threads, std::string name, Waker waker, StartHook start_hook) {
  auto [tx, rx] = worker::RetireChannel::make(kRetireCapacity);
  try {
    std::thread([rx = std::move(rx), thread_name = name + "-retire"]() mutable {
      os::set_thread_name(thread_name);
      worker::retire_main(std::move(rx));
    }).detach();
  } catch (...) {
    worker::stop_process("spawn retirement worker");
  }
  auto shared = std::make_shared<Shared>(std::move(tx));
  shared->name = std::move(name);
  shared->waker = std::move(waker);
  unsigned n = std::max(threads, 1u);
  for (unsigned i = 0; i < n; ++i) {
    try {
      std::thread([shared, start_hook, thread_name = fmt::format("{}-{}", shared->name, i)] {
        os::set_thread_name(thread_name);
        worker::worker_main(shared, start_hook);
      }).detach();
    } catch (...) {
      worker::stop_process("spawn a worker thread");
    }
  }
  return WorkerPool(std::move(shared));
}

void WorkerPool::submit(Job job, bool supersede, bool front) const {
  std::optional<Job> displaced;
  {
    std::lock_guard lock(shared_->mu);
    auto& q = shared_->queue;
    if (supersede) {
      for (auto it = q.begin(); it != q.end(); ++it) {
        if (worker::same_lane(it->lane, job.lane) && it->label == job.label) {
          displaced = std::move(*it);
          q.erase(it);
          break;
        }
      }
    }
    if (front) {
      q.push_front(std::move(job));
    } else {
      q.push_back(std::move(job));
    }
    shared_->cv.notify_one();
  }
  if (displaced) {
    std::vector<Job> batch;
    batch.push_back(std::move(*displaced));
    retire(std::move(batch));
  }
}

void WorkerPool::submit_lane(std::string_view lane, std::string_view label, JobFn run, JobFn on_panic) const {
  submit(Job{std::string(lane), label, std::move(run), std::move(on_panic)}, true, false);
}

void WorkerPool::submit_lane_front(std::string_view lane, std::string_view label, JobFn run, JobFn on_panic) const {
  submit(Job{std::string(lane), label, std::move(run), std::move(on_panic)}, true, true);
}

void WorkerPool::submit_free(std::string_view label, JobFn run) const {
  submit(Job{std::nullopt, label, std::move(run), {}}, false, false);
}

void WorkerPool::cancel_lane(std::string_view lane) const {
  std::vector<Job> removed;
  {
    std::lock_guard lock(shared_->mu);
    auto& q = shared_->queue;
    for (auto it = q.begin(); it != q.end();) {
      if (it->lane && *it->lane == lane) {
        removed.push_back(std::move(*it));
        it = q.erase(it);
      } else {
        ++it;
      }
    }
  }
  retire(std::move(removed));
}

void WorkerPool::retire(std::vector<Job> jobs) const {
  if (jobs.empty()) return;
  auto back = shared_->retire_tx.try_send(std::move(jobs));
  if (!back) return;
  auto start = std::chrono::steady_clock::now();
  for (auto& job : *back) job = Job{};
  back.reset();
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  shared_->fallback_window_us.fetch_add(us < 0 ? 0 : static_cast<std::uint64_t>(us), std::memory_order_relaxed);
  shared_->fallback_batches.fetch_add(1, std::memory_order_relaxed);
}

WorkerPoolStats WorkerPool::take_stats() const {
  return WorkerPoolStats{shared_->fallback_batches.exchange(0, std::memory_order_relaxed),
                         shared_->fallback_window_us.exchange(0, std::memory_order_relaxed)};
}

const std::string& WorkerPool::name() const { return shared_->name; }
const Waker& WorkerPool::waker() const { return shared_->waker; }

}  // namespace ui_shell
