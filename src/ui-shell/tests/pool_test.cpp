#include "os/thread_name.hpp"
#include "ui-shell/jobs.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui_shell::Job;
using ui_shell::ResultMailbox;
using ui_shell::Waker;
using ui_shell::WorkerPool;

// A one-shot gate threads wait at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

// An ordered, thread-safe record of what ran.
class Trace {
 public:
  void add(std::string s) {
    std::lock_guard lock(mu_);
    items_.push_back(std::move(s));
    cv_.notify_all();
  }
  bool wait_for_size(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return items_.size() >= n; });
  }
  std::vector<std::string> items() {
    std::lock_guard lock(mu_);
    return items_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> items_;
};

WorkerPool make_pool(unsigned threads, std::string name = "test") {
  return WorkerPool::create(threads, std::move(name), [] {});
}

// Calls a callback from its destructor: tells where and whether a captured
// value was released->
struct OnRelease {
  std::function<void()> f;
  explicit OnRelease(std::function<void()> fn) : f(std::move(fn)) {}
  OnRelease(OnRelease&& o) noexcept : f(std::exchange(o.f, nullptr)) {}
  ~OnRelease() {
    if (f) f();
  }
};

TEST(WorkerPool, ZeroThreadsStartsOneWorkerNumberedZero) {
  std::atomic<int> hooks{0};
  auto pool = WorkerPool::create(0, "solo", [] {}, [&] { hooks++; });
  auto trace = std::make_shared<Trace>();
  for (int i = 0; i < 3; ++i) pool.submit_free("", [trace](const Waker&) { trace->add(os::thread_name()); });
  ASSERT_TRUE(trace->wait_for_size(3));
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"solo-0", "solo-0", "solo-0"}));
  EXPECT_EQ(hooks.load(), 1);
}

TEST(WorkerPool, OneLaneRunsOneJobAtATimeOthersPass) {
  auto pool = make_pool(3);
  auto release_a1 = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  pool.submit_lane("A", "build", [trace, release_a1](const Waker&) {
    trace->add("A1 start");
    release_a1->wait();
    trace->add("A1 end");
  });
  ASSERT_TRUE(trace->wait_for_size(1));
  pool.submit_lane("A", "fit", [trace](const Waker&) { trace->add("A2"); });
  pool.submit_lane("B", "build", [trace](const Waker&) { trace->add("B"); });
  pool.submit_free("", [trace](const Waker&) { trace->add("free"); });
  ASSERT_TRUE(trace->wait_for_size(3));
  std::this_thread::sleep_for(20ms);  // give a wrongly admitted A2 time to show
  auto mid = trace->items();
  EXPECT_EQ(std::count(mid.begin(), mid.end(), "A2"), 0);
  EXPECT_EQ(std::count(mid.begin(), mid.end(), "B"), 1);
  EXPECT_EQ(std::count(mid.begin(), mid.end(), "free"), 1);
  release_a1->open();
  ASSERT_TRUE(trace->wait_for_size(5));
  auto all = trace->items();
  auto end = std::find(all.begin(), all.end(), "A1 end");
  auto a2 = std::find(all.begin(), all.end(), "A2");
  EXPECT_LT(end, a2);
}

TEST(WorkerPool, SupersedeReplacesOnlySameLaneAndLabelAndRetiresUnrun) {
  auto pool = make_pool(1, "sup");
  auto busy = std::make_shared<Gate>();
  auto busy_started = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  pool.submit_free("", [busy, busy_started](const Waker&) {
    busy_started->open();
    busy->wait();
  });
  ASSERT_TRUE(busy_started->wait());
  auto released_on = std::make_shared<std::string>();
  auto released = std::make_shared<Gate>();
  OnRelease guard([released_on, released] {
    *released_on = os::thread_name();
    released->open();
  });
  pool.submit_lane("x", "build", [trace, g = std::move(guard)](const Waker&) { trace->add("build1"); });
  pool.submit_lane("x", "fit", [trace](const Waker&) { trace->add("fit"); });
  pool.submit_lane("y", "build", [trace](const Waker&) { trace->add("ybuild"); });
  pool.submit_lane("x", "build", [trace](const Waker&) { trace->add("build2"); });
  ASSERT_TRUE(released->wait());
  EXPECT_EQ(*released_on, "sup-retire");
  busy->open();
  ASSERT_TRUE(trace->wait_for_size(3));
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"fit", "ybuild", "build2"}));
}

TEST(WorkerPool, LaterFrontInsertionRunsFirst) {
  auto pool = make_pool(1);
  auto busy = std::make_shared<Gate>();
  auto busy_started = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  pool.submit_free("", [busy, busy_started](const Waker&) {
    busy_started->open();
    busy->wait();
  });
  ASSERT_TRUE(busy_started->wait());
  pool.submit_lane("a", "cut", [trace](const Waker&) { trace->add("back"); });
  pool.submit_lane_front("b", "cut", [trace](const Waker&) { trace->add("front1"); });
  pool.submit_lane_front("c", "cut", [trace](const Waker&) { trace->add("front2"); });
  busy->open();
  ASSERT_TRUE(trace->wait_for_size(3));
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"front2", "front1", "back"}));
}

TEST(WorkerPool, CancelLaneDropsQueuedJobsNotTheRunningOne) {
  auto pool = make_pool(2);
  auto hold = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  auto released = std::make_shared<std::atomic<int>>(0);
  pool.submit_lane("x", "build", [trace, hold](const Waker&) {
    trace->add("running");
    hold->wait();
    trace->add("finished");
  });
  ASSERT_TRUE(trace->wait_for_size(1));
  for (int i = 0; i < 2; ++i)
    pool.submit_lane("x", i == 0 ? "fit" : "capture",
                     [trace, g = OnRelease([released] { ++*released; })](const Waker&) { trace->add("queued ran"); });
  pool.cancel_lane("x");
  hold->open();
  ASSERT_TRUE(trace->wait_for_size(2));
  for (int i = 0; i < 200 && released->load() < 2; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(released->load(), 2);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"running", "finished"}));
}

TEST(WorkerPool, PanickingJobIsReportedItsOnPanicRunsAndThePoolServesOn) {
  auto wakes = std::make_shared<std::atomic<int>>(0);
  auto pool = WorkerPool::create(1, "dataview-pipeline", [wakes] { ++*wakes; });
  auto trace = std::make_shared<Trace>();
  testing::internal::CaptureStderr();
  pool.submit_free("", [](const Waker&) { throw std::runtime_error("boom"); });
  pool.submit_lane("t7", "build", [](const Waker&) { throw 42; },
                   [trace](const Waker& wake) {
                     wake();
                     trace->add("on_panic");
                   });
  pool.submit_lane("t7", "fit", [trace](const Waker&) { trace->add("next"); });
  ASSERT_TRUE(trace->wait_for_size(2));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[dataview-pipeline] a free job on lane None panicked; the pool serves on\n"), std::string::npos);
  EXPECT_NE(err.find("[dataview-pipeline] a build job on lane Some(\"t7\") panicked; the pool serves on\n"),
            std::string::npos);
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"on_panic", "next"}));
  EXPECT_EQ(wakes->load(), 1);
}

TEST(WorkerPool, PanicLineQuotesTheLaneAsALiteral) {
  EXPECT_EQ(ui_shell::worker::panic_line("ctl", "pump", std::string("a\"b")),
            "[ctl] a pump job on lane Some(\"a\\\"b\") panicked; the pool serves on");
}

TEST(WorkerPool, FullRetireChannelReleasesOnTheCallerAndCountsIt) {
  auto pool = make_pool(1, "ret");
  auto started = std::make_shared<Gate>();
  auto unblock = std::make_shared<Gate>();
  ui_shell::retire_value(pool, OnRelease([started, unblock] {
    started->open();
    unblock->wait();
  }));
  ASSERT_TRUE(started->wait());  // the retire thread is stuck in that release
  for (std::size_t i = 0; i < ui_shell::kRetireCapacity; ++i) ui_shell::retire_value(pool, i);
  EXPECT_EQ(pool.take_stats().fallback_batches, 0u);
  bool released_here = false;
  ui_shell::retire_value(pool, OnRelease([&] { released_here = true; }));
  EXPECT_TRUE(released_here);  // released inside the call, on this thread
  EXPECT_EQ(pool.take_stats().fallback_batches, 1u);
  EXPECT_EQ(pool.take_stats().fallback_batches, 0u);
  unblock->open();
}

TEST(WorkerPool, DefaultBuildThreads) {
  struct Case {
    unsigned available, want;
  };
  for (auto c : {Case{1, 2}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{5, 3}, Case{8, 6}, Case{10, 8}, Case{64, 8}})
    EXPECT_EQ(ui_shell::worker::default_build_threads_for(c.available), c.want) << c.available;
}

TEST(PumpSpawner, ABurstOfKicksRunsTheLatestPumpOnce) {
  auto pool = make_pool(1, "ctl");
  auto busy = std::make_shared<Gate>();
  auto busy_started = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  pool.submit_free("", [busy, busy_started](const Waker&) {
    busy_started->open();
    busy->wait();
  });
  ASSERT_TRUE(busy_started->wait());
  ui_shell::PumpSpawner spawner{pool, "tavrin-agent", "agent.pump.job"};
  for (int i = 0; i < 3; ++i) spawner.spawn([trace, i] { trace->add("pump" + std::to_string(i)); });
  busy->open();
  ASSERT_TRUE(trace->wait_for_size(1));
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(trace->items(), (std::vector<std::string>{"pump2"}));
}

// ---- lifetime: a pool whose last handle goes

// The threads of this process whose kernel name starts with `prefix`.
int threads_named(std::string_view prefix) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with(prefix)) ++n;
  }
  return n;
}

TEST(WorkerPoolLifetime, AnIdlePoolIsJoinedWhenItsLastHandleGoes) {
  {
    auto pool = make_pool(3, "lt-idle");
    auto copy = pool;
    for (int i = 0; i < 2000 && threads_named("lt-idle") < 4; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(threads_named("lt-idle"), 4);  // three workers and the retire thread
    { auto dropped = std::move(pool); }
    EXPECT_EQ(threads_named("lt-idle"), 4);  // a handle is left
  }
  // Joined before the drop returned; a joined thread can stay listed under
  // /proc/self/task for a moment after its join, so the count is waited for.
  for (int i = 0; i < 2000 && threads_named("lt-idle") > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(threads_named("lt-idle"), 0);
}

// A swapped-out pool with a job running: the drop does not wait for it, the
// running job and the jobs queued behind it still run and deliver into
// their mailboxes, and their captures are released before the threads end;
// then the threads are joined.
TEST(WorkerPoolLifetime, ADroppedBusyPoolDrainsWithoutBlockingTheDropper) {
  auto hold = std::make_shared<Gate>();
  auto started = std::make_shared<Gate>();
  ResultMailbox<std::vector<int>> box;
  auto released = std::make_shared<std::atomic<int>>(0);
  std::weak_ptr<int> capture_alive;
  {
    auto pool = make_pool(1, "lt-busy");
    pool.submit_lane("a", "long", [hold, started, box](const Waker& wake) mutable {
      started->open();
      hold->wait();
      ui_shell::deliver_item(box, 1, wake);
    });
    auto capture = std::make_shared<int>(7);
    capture_alive = capture;
    pool.submit_lane("a", "queued",
                     [box, capture, g = OnRelease([released] { ++*released; })](const Waker& wake) mutable {
                       ui_shell::deliver_item(box, *capture, wake);
                     });
    ASSERT_TRUE(started->wait());
    // Both threads name themselves once running: count only after they have.
    for (int i = 0; i < 2000 && threads_named("lt-busy") < 2; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(threads_named("lt-busy"), 2);  // the worker and the retire thread
    const auto t0 = std::chrono::steady_clock::now();
    { auto dropped = std::move(pool); }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);  // not held by the running job
  }
  EXPECT_EQ(box.take(), std::nullopt);
  hold->open();
  for (int i = 0; i < 2000 && threads_named("lt-busy") > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(threads_named("lt-busy"), 0);
  EXPECT_EQ(box.take(), (std::vector<int>{1, 7}));
  EXPECT_EQ(released->load(), 1);
  EXPECT_TRUE(capture_alive.expired());
  std::size_t pending = ui_shell::worker::reap_dropped_pools(false);
  for (int i = 0; i < 2000 && pending > 0; ++i) {
    std::this_thread::sleep_for(1ms);
    pending = ui_shell::worker::reap_dropped_pools(false);
  }
  EXPECT_EQ(pending, 0u);  // and joined
}

// A job that lets its own pool go (the last handle rides in its captures)
// ends its thread without joining itself.
TEST(WorkerPoolLifetime, AJobMayReleaseTheLastHandleOfItsOwnPool) {
  auto done = std::make_shared<Gate>();
  {
    auto pool = make_pool(1, "lt-self");
    // The threads name themselves once running: an unnamed one would be
    // missed by the count below and then show up after it.
    for (int i = 0; i < 2000 && threads_named("lt-self") < 2; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(threads_named("lt-self"), 2);  // the worker and the retire thread
    auto handle = std::make_shared<std::optional<WorkerPool>>(pool);
    pool.submit_free("", [handle, done](const Waker&) {
      handle->reset();
      done->open();
    });
  }
  ASSERT_TRUE(done->wait());
  for (int i = 0; i < 2000 && threads_named("lt-self") > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(threads_named("lt-self"), 0);
}

// Process exit waits for a dropped pool's running job before the exit
// handlers release what the job still uses: statics the job reads after the
// exit has begun, one built before the pool was dropped and one built later
// by another pool's job. Without the wait the job sees them gone.
bool g_static_gone = false;
struct ExitWitness {
  ~ExitWitness() {
    g_static_gone = true;
    std::this_thread::sleep_for(300ms);  // exit handlers at work
  }
};
ExitWitness& early_witness() {
  static ExitWitness w;
  return w;
}
ExitWitness& late_witness() {
  static ExitWitness w;
  return w;
}

[[noreturn]] void exit_with_a_running_job() {
  early_witness();
  auto pool = make_pool(1, "lt-exit");
  auto started = std::make_shared<Gate>();
  pool.submit_free("", [started](const Waker&) {
    started->open();
    std::this_thread::sleep_for(150ms);
    if (g_static_gone) std::_Exit(3);
  });
  started->wait();
  { auto dropped = std::move(pool); }
  {
    auto other = make_pool(1, "lt-exit-b");
    auto built = std::make_shared<Gate>();
    other.submit_free("", [built](const Waker&) {
      late_witness();
      built->open();
    });
    built->wait();
    std::this_thread::sleep_for(20ms);  // the other pool is idle when it goes
  }
  std::exit(0);
}

TEST(WorkerPoolLifetimeDeathTest, ExitJoinsADroppedPoolBeforeTheExitHandlersRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_a_running_job(), testing::ExitedWithCode(0), "");
}

// A pool's last handle can end on its own retire thread (a retired value
// holds it) while the exit already destroys the statics, the dropped-pool
// list's among them: the drop still files the pool there and the process
// exits cleanly. The list held a dropped pool before, so a list destroyed
// at exit would be written after its storage was freed.
struct ExitTurn {
  std::shared_ptr<Gate> go = std::make_shared<Gate>();
  std::shared_ptr<Gate> dropped = std::make_shared<Gate>();
  ~ExitTurn() {
    go->open();
    if (!dropped->wait(3s)) std::_Exit(4);
  }
};
ExitTurn& exit_turn() {
  static ExitTurn t;
  return t;
}

// Lets the pool's handle go only once the exit has begun; says so after.
struct HeldUntilExit {
  OnRelease after;  // members end in reverse: the handle first
  std::optional<WorkerPool> handle;
  std::shared_ptr<Gate> go;
  HeldUntilExit(HeldUntilExit&& o) noexcept
      : after(std::move(o.after)), handle(std::exchange(o.handle, std::nullopt)), go(std::move(o.go)) {}
  HeldUntilExit(OnRelease a, WorkerPool h, std::shared_ptr<Gate> g)
      : after(std::move(a)), handle(std::move(h)), go(std::move(g)) {}
  ~HeldUntilExit() {
    if (handle) go->wait(3s);
  }
};

[[noreturn]] void exit_while_a_retire_thread_drops_its_pool() {
  ExitTurn& turn = exit_turn();  // built first: ends after the pool machinery's statics
  {
    auto busy = make_pool(1, "lt-turn-a");
    auto hold = std::make_shared<Gate>();
    busy.submit_free("", [hold](const Waker&) { hold->wait(); });
    { auto dropped = std::move(busy); }  // filed as a dropped pool
    hold->open();
    while (ui_shell::worker::reap_dropped_pools(false) > 0) std::this_thread::sleep_for(1ms);
  }
  auto pool = make_pool(1, "lt-turn-b");
  ui_shell::retire_value(pool, HeldUntilExit(OnRelease([d = turn.dropped] { d->open(); }), pool, turn.go));
  { auto dropped = std::move(pool); }  // the retired value holds the last handle
  std::exit(0);
}

TEST(WorkerPoolLifetimeDeathTest, ALastHandleEndingOnTheRetireThreadDuringExitIsSafe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_while_a_retire_thread_drops_its_pool(), testing::ExitedWithCode(0), "");
}

}  // namespace
