// The threaded executor over the no-op back end: window-operation
// coalescing, the frame slots (supersede, one wake per batch of notices),
// the frame side's mirrors, removed windows, readbacks, blocked notices,
// shutdown.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "dashboard-gfx/accounting.hpp"
#include "dashboard-gfx/threaded.hpp"
#include "dashboard-scene/clock.hpp"
#include "fixture.hpp"
#include "viewer_scene.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {
namespace {

using namespace std::chrono_literals;
using testing::NoopHost;
using testing::viewer_frame;

std::uint64_t counter(std::string_view name) {
  std::uint64_t n = 0;
  for (const auto& [k, v] : perf::take_counters())
    if (k == name) n += v;
  return n;
}

TEST(WindowOps, ResizesCoalescePerWindow) {
  perf::set_enabled(true);
  perf::take_counters();
  RenderShared s;
  push_window_op(s, window_op::Resize{10, 10, 1});
  push_window_op(s, window_op::Resize{5, 5, 2});
  push_window_op(s, window_op::SetOccluded{false, 2});  // skipped over
  push_window_op(s, window_op::Resize{20, 20, 1});
  push_window_op(s, window_op::Resize{30, 30, 1});
  ASSERT_EQ(s.window_ops.size(), 3u);
  const auto& last = std::get<window_op::Resize>(s.window_ops.back());
  EXPECT_EQ(last.width, 30u);
  EXPECT_EQ(counter("resize.coalesced"), 2u);
  EXPECT_EQ(s.ops_pushed, 4u + 0u + 1u);
  // An occluded report stops the scan.
  RenderShared t;
  push_window_op(t, window_op::Resize{10, 10, 1});
  push_window_op(t, window_op::SetOccluded{true, 1});
  push_window_op(t, window_op::Resize{20, 20, 1});
  EXPECT_EQ(t.window_ops.size(), 3u);
  perf::set_enabled(false);
}

TEST(WindowOps, VisibleReportsCoalesceAcrossResizes) {
  RenderShared s;
  push_window_op(s, window_op::SetOccluded{false, 1});
  push_window_op(s, window_op::Resize{10, 10, 2});
  push_window_op(s, window_op::SetOccluded{false, 1});
  EXPECT_EQ(s.window_ops.size(), 2u);
  RenderShared t;
  push_window_op(t, window_op::SetOccluded{false, 1});
  push_window_op(t, window_op::SetOccluded{true, 1});
  push_window_op(t, window_op::SetOccluded{false, 1});
  EXPECT_EQ(t.window_ops.size(), 3u);
}

// A window whose pre-present notification can be held shut, so that the
// render thread stops inside a frame while the test publishes more.
class GateWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {64, 32}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<GateWindow*>(this)}; }
  void pre_present_notify() override {
    std::unique_lock lock(mu);
    ++entered;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void set_open(bool o) {
    std::lock_guard lock(mu);
    open = o;
    cv.notify_all();
  }
  void wait_entered(int n) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered >= n; });
  }
  std::mutex mu;
  std::condition_variable cv;
  bool open = true;
  int entered = 0;
};

struct Threaded : ::testing::Test {
  NoopHost n{2};
  std::atomic<int> wakes{0};
  WakeCallback wake = std::make_shared<std::function<void()>>([this] { ++wakes; });
  std::unique_ptr<ThreadedExecutor> exec;

  void SetUp() override { exec = std::make_unique<ThreadedExecutor>(n.boot(), n.windows, wake, false); }
  void TearDown() override { exec->shutdown(); }
  // The waker runs after the notices are handed back, outside the lock: a
  // take may see the notices first. Waits (1 s at most) for `n` wakes.
  int wakes_after(int n) {
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (wakes.load() < n && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(5ms);  // and no more than n
    return wakes.load();
  }
  // Takes notices until `pred` holds over everything taken (2 s at most).
  template <class Pred>
  std::vector<std::pair<TargetId, RenderNotice>> until(Pred pred) {
    std::vector<std::pair<TargetId, RenderNotice>> all;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
      for (auto& [id, list] : exec->take_notices())
        for (auto& notice : list) all.emplace_back(id, std::move(notice));
      if (pred(all)) break;
      std::this_thread::sleep_for(1ms);
    }
    return all;
  }
};

template <class T>
int count_of(const std::vector<std::pair<TargetId, RenderNotice>>& all, TargetId id) {
  int n = 0;
  for (const auto& [w, notice] : all)
    if (w == id && std::holds_alternative<T>(notice)) ++n;
  return n;
}

TEST_F(Threaded, PublishedFrameIsPresentedAndWakesTheFrameThreadOnce) {
  exec->publish(1, viewer_frame(1));
  auto all = until([](const auto& a) { return count_of<notice::Presented>(a, 1) > 0; });
  ASSERT_EQ(count_of<notice::Presented>(all, 1), 1);
  for (const auto& [id, notice] : all)
    if (const auto* p = std::get_if<notice::Presented>(&notice)) {
      EXPECT_TRUE(p->first);
      EXPECT_EQ(p->generation, 1u);
    }
  EXPECT_EQ(wakes_after(1), 1);
  EXPECT_TRUE(exec->is_threaded());
  EXPECT_EQ(exec->info().max_texture_2d, 16384u);
}

TEST_F(Threaded, ManyIterationsBeforeTheTakeWakeOnce) {
  for (std::uint64_t g = 1; g <= 5; ++g) {
    exec->publish(1, viewer_frame(g));
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(wakes_after(1), 1);  // nobody took the notices yet
  auto all = until([](const auto& a) { return count_of<notice::Presented>(a, 1) > 0; });
  EXPECT_GE(count_of<notice::Presented>(all, 1), 1);
  exec->publish(1, viewer_frame(6));
  until([](const auto& a) { return count_of<notice::Presented>(a, 1) > 0; });
  EXPECT_EQ(wakes_after(2), 2);
}

TEST_F(Threaded, HasDeadlineRightAfterOcclusion) {
  EXPECT_FALSE(exec->has_deadline(1));
  exec->set_occluded(1, true);
  EXPECT_TRUE(exec->has_deadline(1));
  EXPECT_FALSE(exec->is_due(1, true));
  exec->set_occluded(1, false);
  EXPECT_FALSE(exec->has_deadline(1));
  EXPECT_TRUE(exec->is_due(1, true));
}

TEST_F(Threaded, OccludedWindowReportsBlockedAndKeepsItsFrame) {
  exec->set_occluded(2, true);
  exec->publish(2, viewer_frame(1));
  auto all = until([](const auto& a) { return count_of<notice::Blocked>(a, 2) > 0; });
  ASSERT_EQ(count_of<notice::Blocked>(all, 2), 1);
  EXPECT_EQ(count_of<notice::Presented>(all, 2), 0);
  for (const auto& [id, notice] : all) {
    if (const auto* b = std::get_if<notice::Blocked>(&notice)) {
      EXPECT_EQ(b->reason, 1);
    }
  }
  // Visible again: the stored frame is drawn at once.
  exec->set_occluded(2, false);
  all = until([](const auto& a) { return count_of<notice::Presented>(a, 2) > 0; });
  EXPECT_EQ(count_of<notice::Presented>(all, 2), 1);
}

TEST_F(Threaded, RemovedWindowsQueueNothingAndNeverEndTheRenderSide) {
  exec->remove_window(2);
  exec->resize(2, 100, 100);
  exec->set_occluded(2, true);
  exec->publish(2, viewer_frame(1));  // no slot: dropped
  exec->remove_window(2);             // twice: nothing queued
  exec->send(command::GoldenReadback{2});
  auto all = until([](const auto& a) { return count_of<notice::Readback>(a, 2) > 0; });
  ASSERT_EQ(count_of<notice::Readback>(all, 2), 1);
  for (const auto& [id, notice] : all) {
    if (const auto* r = std::get_if<notice::Readback>(&notice)) {
      EXPECT_FALSE(r->pixels);
    }
  }
  exec->publish(1, viewer_frame(1));
  all = until([](const auto& a) { return count_of<notice::Presented>(a, 1) > 0; });
  EXPECT_EQ(count_of<notice::Presented>(all, 1), 1);
  EXPECT_EQ(exec->target_size(2), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  std::lock_guard lock(exec->shared_for_tests().mu);
  EXPECT_FALSE(exec->shared_for_tests().failure);
}

TEST_F(Threaded, GoldenReadbackIsAnsweredByTheNextPresentedFrame) {
  exec->send(command::GoldenReadback{1});
  exec->publish(1, viewer_frame(1));
  auto all = until([](const auto& a) { return count_of<notice::Readback>(a, 1) > 0; });
  ASSERT_EQ(count_of<notice::Readback>(all, 1), 1);
}

TEST(ThreadedSlots, SupersedeCountsAndOneWakePerEmptySlot) {
  NoopHost n{1};
  auto gate = std::make_shared<GateWindow>();
  n.windows[0].second = gate;
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  gate->set_open(false);
  exec.publish(1, viewer_frame(1));
  gate->wait_entered(1);  // the render thread holds frame 1, inside its present
  exec.publish(1, viewer_frame(2));  // into the empty slot
  exec.publish(1, viewer_frame(3));  // displaces 2
  EXPECT_EQ(exec.superseded_frames(), 1u);
  gate->set_open(true);
  // Frame 3 is drawn next.
  std::uint64_t last_generation = 0;
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (last_generation != 3 && std::chrono::steady_clock::now() < end) {
    for (auto& [id, list] : exec.take_notices())
      for (auto& notice : list)
        if (const auto* p = std::get_if<notice::Presented>(&notice)) last_generation = p->generation;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(last_generation, 3u);
  exec.shutdown();
  exec.shutdown();  // joins once
  EXPECT_EQ(gate->entered, 2);
}

// The frame side's removal returns only once the render thread has let
// go of the window's surface: the shell destroys the window right after,
// and a present still on its way would swap a destroyed drawable (an X
// BadDrawable that Xlib's default handler turns into an exit).
TEST(ThreadedSlots, RemovalWaitsForTheRenderSideToLetGoOfTheWindow) {
  NoopHost n{2};
  auto gate = std::make_shared<GateWindow>();
  n.windows[1].second = gate;
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  gate->set_open(false);
  exec.publish(2, viewer_frame(1));
  gate->wait_entered(1);  // the render thread is inside window 2's present
  std::atomic<bool> returned{false};
  std::thread remover([&] {
    exec.remove_window(2);
    returned = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned.load()) << "returned while the render thread still presented to the window";
  gate->set_open(true);
  remover.join();
  EXPECT_TRUE(returned.load());
  {
    std::lock_guard lock(exec.shared_for_tests().mu);
    EXPECT_EQ(exec.shared_for_tests().removals_applied, 1u);
    EXPECT_FALSE(exec.shared_for_tests().mirror.wake_flags.contains(2));
  }
  exec.shutdown();
  exec.remove_window(1);  // after the join: nothing to wait for
}

// A frame that displaces an unread frame from its slot answers that frame's
// input too: its first present is measured from the earlier input instant.
TEST(ThreadedSlots, ADisplacingFrameKeepsTheEarlierInput) {
  const struct {
    const char* what;
    std::optional<double> displaced_ago, own_ago;  // ms before the build
    double at_least;
  } cases[] = {
      {"the displacing frame answers no input of its own", 30, std::nullopt, 30},
      {"both answer an input: the earlier one", 30, 5, 30},
      {"only the displacing frame answers an input", std::nullopt, 5, 5},
  };
  for (const auto& c : cases) {
    NoopHost n{1};
    auto gate = std::make_shared<GateWindow>();
    n.windows[0].second = gate;
    ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
    gate->set_open(false);
    exec.publish(1, viewer_frame(1));
    gate->wait_entered(1);  // the render thread holds frame 1
    auto stamped = [](std::uint64_t g, std::optional<double> ago) {
      ViewerFrame f = viewer_frame(g);
      const double now = dashboard_scene::process_clock_ms();
      f.stamps.clock_ms = now;
      if (ago) f.stamps.input_ms = now - *ago;
      return f;
    };
    exec.publish(1, stamped(2, c.displaced_ago));
    exec.publish(1, stamped(3, c.own_ago));  // displaces 2
    gate->set_open(true);
    std::optional<PacingBlock> pacing;
    bool presented = false;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!(presented && pacing) && std::chrono::steady_clock::now() < end) {
      for (auto& [id, list] : exec.take_notices())
        for (auto& notice : list) {
          if (const auto* p = std::get_if<notice::Presented>(&notice); p && p->generation == 3) presented = true;
          if (const auto* t = std::get_if<notice::Timing>(&notice); t && presented && t->block.pacing)
            pacing = t->block.pacing;
        }
      std::this_thread::sleep_for(1ms);
    }
    exec.shutdown();
    ASSERT_TRUE(presented) << c.what;
    ASSERT_TRUE(pacing) << c.what;
    ASSERT_TRUE(pacing->present_since_input_ms) << c.what;
    EXPECT_GE(*pacing->present_since_input_ms, c.at_least) << c.what;
  }
}

TEST(ThreadedSlots, WindowsDrawnInOneIterationShareOneSceneTime) {
  NoopHost n{2};
  auto gate = std::make_shared<GateWindow>();
  n.windows[0].second = gate;
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  gate->set_open(false);
  exec.publish(1, viewer_frame(1));
  gate->wait_entered(1);  // the loop is inside window 1's present
  exec.publish(1, viewer_frame(2));
  exec.publish(2, viewer_frame(1));
  gate->set_open(true);  // the next wake takes both frames at once
  std::map<std::pair<TargetId, std::uint64_t>, double> scene_ms;
  const auto end = std::chrono::steady_clock::now() + 2s;
  // (Presented notices of one window merge until taken: the newest wins.)
  auto both = [&] { return scene_ms.count({1, 2}) && scene_ms.count({2, 1}); };
  while (!both() && std::chrono::steady_clock::now() < end) {
    for (auto& [id, list] : exec.take_notices())
      for (auto& notice : list)
        if (const auto* p = std::get_if<notice::Presented>(&notice)) scene_ms[{id, p->generation}] = p->before_ms;
    std::this_thread::sleep_for(1ms);
  }
  exec.shutdown();
  ASSERT_TRUE(both());
  EXPECT_EQ(scene_ms.at({1, 2}), scene_ms.at({2, 1}));
}

// A window whose every present takes 40 ms, as a software rasteriser's does
// on a loaded machine.
class SlowPresentWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {64, 32}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<SlowPresentWindow*>(this)}; }
  void pre_present_notify() override { std::this_thread::sleep_for(40ms); }
};

// The render thread poses each frame at the instant its picture is expected
// on the screen: once it has seen presents take 40 ms, a frame published
// now is posed 40 ms or more ahead of the clock (posed at the start of its
// drawing, every animation showed that far behind where it stood when its
// picture was seen, and one that starts with an input showed no change).
TEST(ThreadedSlots, AFrameIsPosedWhereItsPresentIsExpected) {
  NoopHost n{1};
  n.windows[0].second = std::make_shared<SlowPresentWindow>();
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  auto presented = [&](std::uint64_t generation) -> std::optional<notice::Presented> {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
      for (auto& [id, list] : exec.take_notices())
        for (auto& notice : list)
          if (const auto* p = std::get_if<notice::Presented>(&notice); p && p->generation == generation) return *p;
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  };
  for (std::uint64_t g = 1; g <= 4; ++g) {
    exec.publish(1, viewer_frame(g));
    ASSERT_TRUE(presented(g)) << "frame " << g;
  }
  const double published = dashboard_scene::process_clock_ms();
  exec.publish(1, viewer_frame(5));
  const std::optional<notice::Presented> p = presented(5);
  exec.shutdown();
  ASSERT_TRUE(p);
  // The notice's first time is the frame's scene time (its pose).
  EXPECT_GE(p->before_ms, published + 40.0) << "posed at the start of its drawing";
  EXPECT_LE(p->before_ms, published + 40.0 + 6 * 16.667 + 1) << "posed beyond the bound";
}

// A capture of the surface asked for just before the packet of the frame
// that wants it (a click on the rail's Studio entry) is taken by that
// frame: the render thread that takes the command alone draws nothing for
// it. Taken as something landed, it redrew the last packet (the picture
// before the click) for the capture, and the click's own frame waited in
// its slot behind that whole frame.
TEST(ThreadedSlots, ADeckCaptureWaitsForTheFrameThatAsksForIt) {
  NoopHost n{1};
  auto gate = std::make_shared<GateWindow>();
  n.windows[0].second = gate;
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  exec.publish(1, viewer_frame(1));
  gate->wait_entered(1);
  gate->set_open(false);
  exec.send(command::DeckSnapshot{});
  // The render thread took the command on its own.
  RenderShared& shared = exec.shared_for_tests();
  for (const auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
    {
      std::lock_guard lock(shared.mu);
      if (shared.commands.empty()) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  exec.publish(1, viewer_frame(2));
  // The next present: the click's frame, taken from its slot.
  gate->wait_entered(2);
  bool waiting = false;
  {
    std::lock_guard lock(shared.mu);
    const std::shared_ptr<FrameSlot> slot = shared.slots.at(1);
    std::lock_guard slot_lock(slot->mu);
    waiting = slot->packet.has_value();
  }
  gate->set_open(true);
  std::optional<notice::DeckSnapshotDone> captured;
  for (const auto end = std::chrono::steady_clock::now() + 2s; !captured && std::chrono::steady_clock::now() < end;) {
    for (auto& [id, list] : exec.take_notices())
      for (auto& notice : list)
        if (const auto* d = std::get_if<notice::DeckSnapshotDone>(&notice)) captured = *d;
    std::this_thread::sleep_for(1ms);
  }
  exec.shutdown();
  EXPECT_FALSE(waiting) << "the last packet was drawn again for the capture while the new one waited";
  EXPECT_TRUE(captured) << "no capture was taken";
}

// Takes the executor's notices until one says a frame was presented (2 s at
// most); answers whether one did.
bool await_present(ThreadedExecutor& exec) {
  const auto end = std::chrono::steady_clock::now() + 2s;
  for (;;) {
    for (auto& [id, list] : exec.take_notices())
      for (auto& notice : list)
        if (std::holds_alternative<notice::Presented>(notice)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100us);
  }
}

TEST(ThreadedSlots, PerfReportWritesTheRenderLineEvery120Frames) {
  NoopHost n{1};
  RenderHost host = n.boot();
  ::testing::internal::CaptureStderr();
  {
    ThreadedExecutor exec(std::move(host), n.windows, nullptr, true);
    for (std::uint64_t g = 1; g <= 121; ++g) {
      exec.publish(1, viewer_frame(g));
      ASSERT_TRUE(await_present(exec)) << g;
    }
    exec.shutdown();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  const auto at = log.find("[perf] render 120 frames (120 presented, 0 unseen): interval ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("[perf] render", at + 1), std::string::npos);  // one line per 120 frames
  EXPECT_NE(log.find(" | gpu - | ", at), std::string::npos);        // no GPU clock on this host
  // Every frame was freshly published: one publish a frame, none drawn on the loop's own.
  EXPECT_NE(log.find(" | wake a 120 b ", at), std::string::npos) << log.substr(at);
  EXPECT_NE(log.find(" | frames.own 0 | ", at), std::string::npos) << log.substr(at);
}

// Through the loop: the frames' own stamps reach the render line (input to
// present on each generation's first present, the wait in the slot), and
// every frame's pose is measured against its present.
TEST(ThreadedSlots, RenderLineMeasuresFromTheFramesStamps) {
  NoopHost n{1};
  RenderHost host = n.boot();
  ::testing::internal::CaptureStderr();
  {
    ThreadedExecutor exec(std::move(host), n.windows, nullptr, true);
    for (std::uint64_t g = 1; g <= 120; ++g) {
      ViewerFrame f = viewer_frame(g);
      const double now = dashboard_scene::process_clock_ms();
      f.stamps.clock_ms = now;
      f.stamps.input_ms = now - 5;  // the input came 5 ms before the build
      exec.publish(1, std::move(f));
      ASSERT_TRUE(await_present(exec)) << g;
    }
    exec.shutdown();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  const auto at = log.find("[perf] render 120 frames");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  for (const char* field : {"input.to_present ", "packet.wait ", "pose.lead "}) {
    const auto f = line.find(field);
    ASSERT_NE(f, std::string::npos) << field << line;
    EXPECT_NE(line.compare(f + std::strlen(field), 2, "- "), 0) << field << " was measured: " << line;
    EXPECT_NE(line.find("(120)", f), std::string::npos) << field << line;
  }
  // Every input came at least 5 ms before its present.
  const auto i = line.find("input.to_present ") + std::strlen("input.to_present ");
  EXPECT_GE(std::stod(line.substr(i)), 5.0) << line;
}

// The labels the main window shows reach the frame thread once, in the
// Timing notice's pacing block; a new value (or a label set again) once more.
TEST_F(Threaded, NewLabelsArePassedOnOnce) {
  // The labels newly reported by every frame drawn until the one published
  // here is presented: a label command can land in a wake of its own and
  // redraw the last frame first (reason "landed"), so the labels may come
  // with that frame's timing instead.
  auto labels_of = [&](std::uint64_t generation) {
    exec->publish(1, viewer_frame(generation));
    std::vector<LabelEntry> out;
    bool presented = false;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!presented && std::chrono::steady_clock::now() < end) {
      for (auto& [id, list] : exec->take_notices()) {
        if (id != 1) continue;
        for (auto& notice : list) {
          if (const auto* t = std::get_if<notice::Timing>(&notice)) {
            EXPECT_TRUE(t->block.pacing) << "the threaded arm writes the pacing block";
            if (t->block.pacing) out.insert(out.end(), t->block.pacing->new_labels.begin(), t->block.pacing->new_labels.end());
          } else if (const auto* p = std::get_if<notice::Presented>(&notice)) {
            presented = presented || p->generation == generation;
          }
        }
      }
      if (!presented) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(presented);
    return out;
  };
  auto label = [](std::string text, std::uint32_t v) { return std::make_shared<const Label>(Label{std::move(text), v}); };
  exec->send(command::SetLabel{7, label("saved", 1)});
  exec->send(command::SetLabel{8, label("draft", 2)});
  EXPECT_EQ(labels_of(1), (std::vector<LabelEntry>{{7, 1}, {8, 2}}));
  EXPECT_TRUE(labels_of(2).empty());
  exec->send(command::SetLabel{7, label("saved again", 3)});
  EXPECT_EQ(labels_of(3), (std::vector<LabelEntry>{{7, 3}}));
  exec->send(command::RemoveLabel{8});
  EXPECT_TRUE(labels_of(4).empty());
  // Shown again with the value it had: the removal forgot it was reported.
  exec->send(command::SetLabel{8, label("draft", 2)});
  EXPECT_EQ(labels_of(5), (std::vector<LabelEntry>{{8, 2}}));
}

TEST(ThreadedSlots, StartUpLinesNameThePhaseAndTheMeter) {
  NoopHost n{1};
  RenderHost host = n.boot();
  ::testing::internal::CaptureStderr();
  {
    ThreadedExecutor exec(std::move(host), n.windows, nullptr, false);
    exec.shutdown();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[render] phase: OFF (draw now) (experimental prediction requires DASH_PHASE_OFF=0"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[render] gpu.frame meter: Off on Noop"), std::string::npos) << log;
  EXPECT_NE(log.find("[render] acquire slop: 0.30 ms declared until the pass measures it; the wait spins its last "
                     "2.0 ms only under a measured timer slop below that (c3 THE DERIVED BUDGET)"),
            std::string::npos)
      << log;
}

// The render thread draws a held scene again on its own only while what it
// samples changes: a layout transition that runs over static poses with
// the ring's radius and bend held names a channel, yet every frame would
// show the first, so it is drawn once (and the loop then rests); a
// spinning scene is drawn on.
TEST(ThreadedSlots, AHeldSceneIsDrawnAgainOnlyWhileItsSampledValuesMove) {
  NoopHost n(1, 320, 200);
  ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
  auto frame = [](std::uint64_t generation, bool spinning) {
    testing::CylinderOptions o;
    o.cards = 2;
    o.width = 320;
    o.height = 200;
    dashboard_scene::CardsScene scene = testing::cylinder_scene(o);
    const double now = dashboard_scene::process_clock_ms();
    scene.channels.transition.tween = {now, 10000, 0, 1, dashboard_scene::kLinear};
    if (spinning) scene.channels.orbit.steady_rate = 0.25f;
    ViewerFrame f = viewer_frame(generation, 320, 200);
    f.viewer_scene = std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{std::move(scene), {}});
    return f;
  };
  auto presents = [&](std::chrono::milliseconds span) {
    int count = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      for (auto& [id, list] : exec.take_notices())
        for (auto& notice : list) count += std::holds_alternative<notice::Presented>(notice) ? 1 : 0;
      std::this_thread::sleep_for(1ms);
    }
    return count;
  };
  exec.publish(1, frame(1, false));
  ASSERT_TRUE(frame(1, false).viewer_scene->active_channel(dashboard_scene::process_clock_ms()))
      << "the running transition names a channel";
  EXPECT_EQ(presents(300ms), 1) << "a scene that shows the same each frame was drawn again";
  exec.publish(1, frame(2, true));
  EXPECT_GE(presents(300ms), 5) << "a spinning scene stopped";
  exec.shutdown();
}

// Under a scripted run's fixed clock the clock moves only when the frame
// thread steps it, so a spinning scene is drawn once per step: not again at
// the instant it was drawn at, not while the frame thread makes the step's
// frame, and once the step is made, with its packet or (the spin is posed
// here) without one. The clock is process-global and set once, so the case
// runs in a child process of its own.
TEST(ThreadedFixedClock, AnAnimatingSceneIsDrawnOncePerClockStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (dashboard_scene::set_fixed_clock(16.0)) std::exit(2);
        NoopHost n(1, 320, 200);
        ThreadedExecutor exec(n.boot(), n.windows, nullptr, false);
        auto spinning = [](std::uint64_t generation) {
          testing::CylinderOptions o;
          o.cards = 2;
          o.width = 320;
          o.height = 200;
          dashboard_scene::CardsScene scene = testing::cylinder_scene(o);
          scene.channels.orbit.steady_rate = 0.25f;
          ViewerFrame f = viewer_frame(generation, 320, 200);
          f.viewer_scene = std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{std::move(scene), {}});
          return f;
        };
        // Presents over `span`, taken every millisecond (one window's
        // Presented notices merge until taken).
        auto presents = [&](std::chrono::milliseconds span) {
          int count = 0;
          const auto end = std::chrono::steady_clock::now() + span;
          while (std::chrono::steady_clock::now() < end) {
            for (auto& [id, list] : exec.take_notices())
              for (auto& notice : list) count += std::holds_alternative<notice::Presented>(notice) ? 1 : 0;
            std::this_thread::sleep_for(1ms);
          }
          return count;
        };
        int failures = 0;
        auto expect = [&](const char* what, int got, int want) {
          if (got == want) return;
          std::fprintf(stderr, "%s: %d present(s), %d expected\n", what, got, want);
          ++failures;
        };
        exec.publish(1, spinning(1));
        expect("first frame, then no step", presents(300ms), 1);
        dashboard_scene::step_fixed_clock();
        expect("step being made", presents(150ms), 0);
        exec.publish(1, spinning(2));
        dashboard_scene::mark_fixed_step_built();
        expect("step made with a packet", presents(150ms), 1);
        dashboard_scene::step_fixed_clock();
        dashboard_scene::mark_fixed_step_built();
        expect("step made without a packet", presents(150ms), 1);
        exec.shutdown();
        std::exit(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ThreadedSpawn, DefaultArmIsTheRenderThread) {
  NoopHost n{1};
  unsetenv("DASH_RENDER_INLINE");
  ::testing::internal::CaptureStderr();
  {
    ExecutorHandle h = ExecutorHandle::spawn(n.windows, {}, {}, nullptr, gpu::Instance::create_noop(n.hooks));
    EXPECT_TRUE(h.is_threaded());
    h.shutdown();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[render] executor: THREADED"), std::string::npos) << log;
}

}  // namespace
}  // namespace dashboard_gfx
