#include "ui-shell/worker.hpp"

#include "base/debug.hpp"
#include "os/thread_name.hpp"
#include "ui-shell/channel.hpp"

#include <fmt/format.h>

#include <algorithm>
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

[[noreturn]] void stop_process(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

struct LaneHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The lanes a pool's workers are running, by text.
using RunningLanes = std::unordered_set<std::string, LaneHash, std::equal_to<>>;

struct Shared {
  explicit Shared(RetireChannel::Sender tx) : retire_tx(std::in_place, std::move(tx)) {}
  // Reset when the last handle goes: the retire thread then ends once its
  // channel is drained. Only handles use it, so no lock guards it.
  std::optional<RetireChannel::Sender> retire_tx;
  std::string name;
  Waker waker;
  std::mutex mu;
  std::deque<Job> queue;
  RunningLanes running;
  std::condition_variable cv;
  // Under `mu`: the last handle went (workers end once the queue is empty),
  // and the jobs running now.
  bool stopping = false;
  std::size_t busy = 0;
  std::atomic<std::uint64_t> fallback_batches{0};
  std::atomic<std::uint64_t> fallback_window_us{0};
};

// The live count of a pool's threads (workers and the retire thread), so
// that a join can wait for them to end without blocking on `join` itself.
struct Crew {
  std::mutex mu;
  std::condition_variable cv;
  unsigned live = 0;
};

// Counts its thread out of the crew as the thread's last act.
class Departure {
 public:
  explicit Departure(std::shared_ptr<Crew> crew) : crew_(std::move(crew)) {}
  Departure(const Departure&) = delete;
  Departure& operator=(const Departure&) = delete;
  ~Departure() {
    std::lock_guard lock(crew_->mu);
    --crew_->live;
    crew_->cv.notify_all();
  }

 private:
  std::shared_ptr<Crew> crew_;
};

// What every handle of one pool shares; its end stops the pool.
struct Owner {
  std::shared_ptr<Shared> shared;
  std::shared_ptr<Crew> crew;
  std::vector<std::thread> threads;
  Owner() = default;
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner();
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
        return s->stopping && s->queue.empty();
      });
      if (pick == s->queue.end()) return;  // stopped, and every queued job ran
      job = std::move(*pick);
      s->queue.erase(pick);
      if (job.lane) s->running.insert(*job.lane);
      ++s->busy;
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
    job = Job{};  // the job's captures go before the pool counts it done
    std::lock_guard lock(s->mu);
    --s->busy;
  }
}

void retire_main(RetireChannel::Receiver rx) {
  while (auto batch = rx.recv()) {
    for (auto& job : *batch) job = Job{};  // released in order, nothing run
  }
}

// Dropped pools whose threads were still running: joined once they end.
struct DroppedCrew {
  std::shared_ptr<Crew> crew;
  std::vector<std::thread> threads;
};
struct Reaper {
  std::mutex mu;
  std::vector<DroppedCrew> crews;
};

// Never destroyed: a pool's last handle can end on one of the pool's own
// threads (a value its retire thread frees, a job), and that can happen
// while the process's exit already destroys its statics. Left threads are
// detached by the exit hook, so nothing here needs a destructor.
Reaper& reaper() {
  static Reaper* r = new Reaper;
  return *r;
}

void join_all(std::vector<std::thread>& threads) {
  const auto self = std::this_thread::get_id();
  for (auto& t : threads) {
    if (!t.joinable()) continue;
    if (t.get_id() == self)
      t.detach();  // a pool's own job let the pool go: its thread ends by itself
    else
      t.join();
  }
}

bool has_thread(const std::vector<std::thread>& threads, std::thread::id id) {
  return std::any_of(threads.begin(), threads.end(), [&](const std::thread& t) { return t.get_id() == id; });
}

void reap_at_exit() { reap_dropped_pools(true); }

}  // namespace

std::size_t reap_dropped_pools(bool at_exit) {
  Reaper& r = reaper();
  const auto deadline = std::chrono::steady_clock::now() + kExitJoinLimit;
  std::lock_guard lock(r.mu);
  for (auto it = r.crews.begin(); it != r.crews.end();) {
    bool ended = false;
    {
      std::unique_lock crew_lock(it->crew->mu);
      if (at_exit) it->crew->cv.wait_until(crew_lock, deadline, [&] { return it->crew->live == 0; });
      ended = it->crew->live == 0;
    }
    if (ended) {
      join_all(it->threads);
      it = r.crews.erase(it);
    } else {
      ++it;
    }
  }
  const std::size_t left = r.crews.size();
  if (at_exit) {
    // Past the limit: the process leaves them running, as it must.
    for (auto& c : r.crews)
      for (auto& t : c.threads)
        if (t.joinable()) t.detach();
    r.crews.clear();
  }
  return left;
}

Owner::~Owner() {
  if (!shared) return;
  bool idle = false;
  {
    std::lock_guard lock(shared->mu);
    shared->stopping = true;
    idle = shared->busy == 0 && shared->queue.empty();
  }
  shared->cv.notify_all();
  shared->retire_tx.reset();
  const bool own_thread = has_thread(threads, std::this_thread::get_id());
  bool joined = false;
  if (idle && !own_thread) {
    // Nothing runs: the workers end at once; the retire thread may still be
    // releasing a batch, so wait only a moment for it.
    std::unique_lock lock(crew->mu);
    joined = crew->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return crew->live == 0; });
  }
  if (joined) {
    join_all(threads);
  } else {
    // A job still runs: never wait for it here. The reaper joins the threads
    // once they end, at the latest at exit.
    Reaper& r = reaper();
    std::lock_guard lock(r.mu);
    r.crews.push_back(DroppedCrew{crew, std::move(threads)});
  }
  // While dropped pools are pending, the exit hook is registered again at
  // every drop: a hook registered now runs before the destructors of every
  // static built so far (by any pool's jobs too), which the pending jobs may
  // still use.
  if (reap_dropped_pools(false) > 0) std::atexit(reap_at_exit);
}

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
  auto owner = std::make_shared<worker::Owner>();
  owner->crew = std::make_shared<worker::Crew>();
  auto shared = std::make_shared<Shared>(std::move(tx));
  shared->name = std::move(name);
  shared->waker = std::move(waker);
  owner->shared = shared;
  const unsigned n = std::max(threads, 1u);
  {
    std::lock_guard lock(owner->crew->mu);
    owner->crew->live = n + 1;
  }
  owner->threads.reserve(n + 1);
  try {
    owner->threads.emplace_back([rx = std::move(rx), crew = owner->crew, thread_name = shared->name + "-retire"]() mutable {
      worker::Departure departure(crew);
      os::set_thread_name(thread_name);
      worker::retire_main(std::move(rx));
    });
  } catch (...) {
    worker::stop_process("spawn retirement worker");
  }
  for (unsigned i = 0; i < n; ++i) {
    try {
      owner->threads.emplace_back(
          [shared, crew = owner->crew, start_hook, thread_name = fmt::format("{}-{}", shared->name, i)] {
            worker::Departure departure(crew);
            os::set_thread_name(thread_name);
            worker::worker_main(shared, start_hook);
          });
    } catch (...) {
      worker::stop_process("spawn a worker thread");
    }
  }
  return WorkerPool(std::move(owner));
}

WorkerPool::WorkerPool(std::shared_ptr<worker::Owner> owner) : owner_(std::move(owner)) {}

Shared& WorkerPool::shared() const { return *owner_->shared; }

void WorkerPool::submit(Job job, bool supersede, bool front) const {
  std::optional<Job> displaced;
  {
    std::lock_guard lock(shared().mu);
    auto& q = shared().queue;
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
    shared().cv.notify_one();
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
    std::lock_guard lock(shared().mu);
    auto& q = shared().queue;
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
  auto back = shared().retire_tx->try_send(std::move(jobs));
  if (!back) return;
  auto start = std::chrono::steady_clock::now();
  for (auto& job : *back) job = Job{};
  back.reset();
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  shared().fallback_window_us.fetch_add(us < 0 ? 0 : static_cast<std::uint64_t>(us), std::memory_order_relaxed);
  shared().fallback_batches.fetch_add(1, std::memory_order_relaxed);
}

WorkerPoolStats WorkerPool::take_stats() const {
  return WorkerPoolStats{shared().fallback_batches.exchange(0, std::memory_order_relaxed),
                         shared().fallback_window_us.exchange(0, std::memory_order_relaxed)};
}

const std::string& WorkerPool::name() const { return shared().name; }
const Waker& WorkerPool::waker() const { return shared().waker; }

}  // namespace ui_shell
