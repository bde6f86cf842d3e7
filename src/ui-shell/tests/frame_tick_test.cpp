/*
 * Drives frame_tick with hand-set clocks and checks which windows it returns with which reason,
 * what it leaves in next_wake, and which timers fire. TickFixture builds an App with one root
 * window and plugs in Hooks, Content and, for two tests, Golden; their fields are the inputs a
 * test sets before a tick, their counters what it reads after. The steady, wall and process clocks
 * are separate values, so a test that lets time pass moves the ones its timer reads along with the
 * instant given to tick.
 */
#include "ui-shell/frame_tick.hpp"

#include "base/hash.hpp"
#include "perf/perf.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using namespace ui_shell;

struct Content : RootContent {
  bool focus = false;
  bool preview = false;
  int anim = 0;
  std::optional<double> wanted;  // a pane's later frame (process ms)
  bool has_text_focus() const override { return focus; }
  std::optional<double> next_frame_at(double) override { return wanted; }
  bool preview_pending() const override { return preview; }
  int animation_state() const override { return anim; }
};

struct Hooks : AppHooks {
  std::optional<Instant> slots_deadline;
  int pumps = 0;
  std::array<std::optional<std::uint64_t>, 4> doors;
  std::array<int, 4> kicks{};
  std::optional<std::uint64_t> hub_due;
  std::optional<std::uint64_t> caret_focus;  // the assistant's focused input
  std::vector<bool> carets_set;

  std::optional<Instant> slots_next_deadline(App&, Instant) override { return slots_deadline; }
  void pump_slots(App&) override { ++pumps; }
  std::optional<std::uint64_t> door_next_due(const App&, std::size_t i) const override { return doors[i]; }
  void door_kick(App&, std::size_t i) override { ++kicks[i]; }
  std::optional<std::uint64_t> hub_due_ms(const App&) const override { return hub_due; }
  std::optional<std::uint64_t> caret_input(const App&, CaretWindow w) const override {
    return w == CaretWindow::Assistant0 ? caret_focus : std::nullopt;
  }
  void set_caret(App&, CaretWindow, bool shown) override { carets_set.push_back(shown); }
};

struct Golden : GoldenRun {
  bool finished = false;
  int ticks = 0;
  bool done() const override { return finished; }
  std::optional<std::string> result_text() const override { return std::string("all scenes"); }
  std::optional<Instant> next_step() const override { return std::nullopt; }
  int scene_index() const override { return 0; }
  void tick(App&, const SettleProbe&, Instant) override { ++ticks; }
};

struct TickFixture : ::testing::Test {
  Instant t0 = std::chrono::steady_clock::now();
  Instant clock_now = t0;
  std::uint64_t wall = 1'700'000'000'000;
  double process = 1000.0;
  bool fixed_steps = false;  // the process clock moves only with frames
  App app;
  Hooks* hooks = nullptr;
  Content* main = nullptr;

  void SetUp() override {
    auto h = std::make_unique<Hooks>();
    // app owns the hooks and the content; these raw pointers let a test reach them and hold as
    // long as app.hooks and the root's content are not replaced.
    hooks = h.get();
    app.hooks = std::move(h);
    // A non-null init counts as booted: with it reset, a tick returns nothing and clears
    // next_wake.
    app.init = std::make_unique<AppInit>();
    RootWindow root;
    root.window_id = 1;
    auto c = std::make_unique<Content>();
    main = c.get();
    root.content = std::move(c);
    root.created = t0;
    app.roots.push_back(std::move(root));
    app.clocks.now = [this] { return clock_now; };
    app.clocks.wall_ms = [this] { return wall; };
    app.clocks.process_ms = [this] { return process; };
    app.clocks.steps_with_frames = [this] { return fixed_steps; };
    // A process time becomes t0 plus its distance from the current process value. With process at
    // 1000, 1500 gives t0 + 500 ms; once process has reached 1500, the same time gives t0, which
    // later ticks see as past.
    app.clocks.instant_at_ms = [this](double ms) {
      return t0 + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(ms - process));
    };
    perf::set_enabled(true);
    perf::take_counters();
  }
  void TearDown() override { perf::set_enabled(false); }

  std::vector<std::pair<WindowId, Reason>> tick(Instant at, bool anim = false) {
    // Sets clock_now too, so code that reads the app's clock and code that takes the instant
    // passed in agree on the time.
    clock_now = at;
    return frame_tick(app, at, anim);
  }
  void add_assistant(bool visible) {
    SecondaryWindow w;
    w.window_id = 20;
    w.visible = visible;
    app.assistants[0] = std::move(w);
  }
  static std::uint64_t counter(std::string_view name) {
    for (auto& [n, v] : perf::take_counters())
      if (n == name) return v;
    return 0;
  }
};

TEST_F(TickFixture, BeforeBootNothingHappens) {
  app.init.reset();
  app.next_wake = t0;
  EXPECT_TRUE(tick(t0).empty());
  EXPECT_FALSE(app.next_wake);
  EXPECT_EQ(hooks->pumps, 0);
}

TEST_F(TickFixture, IdleWithNothingFocusedAsksForNoWake) {
  EXPECT_TRUE(tick(t0).empty());
  EXPECT_FALSE(app.next_wake);
}

TEST_F(TickFixture, PumpDeadlineIsKeptWhileAheadAndClearedWhenSlotsIdle) {
  hooks->slots_deadline = t0 + 100ms;
  tick(t0);
  EXPECT_EQ(app.pump_due, t0 + 100ms);
  EXPECT_EQ(app.next_wake, t0 + 100ms);
  hooks->slots_deadline = t0 + 50ms;  // earlier, but the stored one lies ahead
  tick(t0 + 10ms);
  EXPECT_EQ(app.pump_due, t0 + 100ms);
  EXPECT_EQ(hooks->pumps, 0);
  hooks->slots_deadline = std::nullopt;
  tick(t0 + 20ms);
  EXPECT_FALSE(app.pump_due);
}

TEST_F(TickFixture, DuePumpRunsTheSlotsOnce) {
  hooks->slots_deadline = t0 + 10ms;
  tick(t0);
  // Exactly on the stored deadline, not after it: a pump due now has to run in this tick. The
  // first tick just stored the deadline.
  tick(t0 + 10ms);
  EXPECT_EQ(hooks->pumps, 1);
  EXPECT_EQ(counter("live.pump.due"), 1u);
}

TEST_F(TickFixture, AnOwedPumpRunsTheSlotsAtTheNextTickWithNoDeadline) {
  app.pump_owed = true;
  tick(t0);
  EXPECT_EQ(hooks->pumps, 1);
  EXPECT_EQ(counter("live.pump.owed"), 1u);
  EXPECT_FALSE(app.pump_owed);
  tick(t0 + 1ms);
  EXPECT_EQ(hooks->pumps, 1) << "owed once";
}

TEST_F(TickFixture, ADoorSourceIsKickedOncePerDueTime) {
  hooks->doors[2] = wall + 40;  // team, ahead
  tick(t0);
  EXPECT_EQ(app.next_wake, t0 + 40ms);
  EXPECT_EQ(hooks->kicks[2], 0);
  // Ten milliseconds past the due time. The door still reports the same time on both ticks below,
  // so the second one shows that a time already kicked is not kicked again.
  wall += 50;
  tick(t0 + 50ms);
  tick(t0 + 60ms);
  EXPECT_EQ(hooks->kicks[2], 1);
  EXPECT_EQ(counter("team.job.due"), 1u);
  hooks->doors[2] = wall + 1000;  // a later due time re-arms the source
  tick(t0 + 70ms);
  wall += 2000;
  tick(t0 + 80ms);
  EXPECT_EQ(hooks->kicks[2], 2);
}

TEST_F(TickFixture, AssistantCaretBlinksForSixSecondsThenStaysShown) {
  add_assistant(true);
  hooks->caret_focus = 5;
  int deadlines = 0;
  Instant t = t0;
  std::optional<Instant> last_wake;
  // Follows the wakes the tick itself asks for, so it visits the caret's boundaries and nothing
  // between. The bound of 2000 just ends the test should the wakes never stop.
  for (int i = 0; i < 2000; ++i) {
    auto out = tick(t);
    deadlines += static_cast<int>(std::count(out.begin(), out.end(), std::pair<WindowId, Reason>{20, "deadline"}));
    if (!app.next_wake) break;
    // Kept apart because the tick that ends the loop leaves next_wake empty, and the time of the
    // last boundary would go with it.
    last_wake = app.next_wake;
    t = *app.next_wake;
  }
  // Changes at 0.53, 1.06, ... 5.83 s, then the caret comes back for good
  // at the next boundary (6.36 s, hidden since 5.83), then no wake.
  EXPECT_EQ(deadlines, 12);
  EXPECT_FALSE(app.next_wake);
  ASSERT_TRUE(last_wake);
  EXPECT_EQ(*last_wake - t0, 6360ms);
  EXPECT_TRUE(app.carets[0].shown);
  // Focus moves to another input: six more seconds of blinking.
  hooks->caret_focus = 6;
  // t is still 6.36 s after the start, past the first input's six seconds, so the wake asked for
  // here must come from a restarted blink.
  tick(t + 10ms);
  EXPECT_TRUE(app.next_wake);
  EXPECT_EQ(app.carets[0].started, t + 10ms);
}

TEST_F(TickFixture, HiddenSecondaryWindowTakesNoReasons) {
  add_assistant(false);
  hooks->caret_focus = 5;
  auto out = tick(t0);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(app.next_wake);
  SecondaryWindow& w = *app.assistants[0];
  w.push_reason("damage");
  EXPECT_TRUE(w.redraw_reasons.empty());
}

TEST_F(TickFixture, FinishedGoldenRunQueuesExitBeforeThePump) {
  auto run = std::make_unique<Golden>();
  run->finished = true;
  app.init->golden = std::move(run);
  hooks->slots_deadline = t0;
  // The pump is already due at the tick below, so zero pumps shows that the finished run ended the
  // tick before the pump was reached, not that no pump was wanted.
  app.pump_due = t0;
  testing::internal::CaptureStderr();
  tick(t0 + 1ms);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[golden] done: all scenes\n");
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Exit);
  EXPECT_EQ(hooks->pumps, 0);
  EXPECT_FALSE(app.next_wake);
}

TEST_F(TickFixture, RunningGoldenRunStepsEveryTickWithoutANextStep) {
  auto run = std::make_unique<Golden>();
  Golden* g = run.get();
  app.init->golden = std::move(run);
  tick(t0);
  tick(t0 + 1ms);
  EXPECT_EQ(g->ticks, 2);
  EXPECT_EQ(app.next_wake, t0 + 1ms);  // none counts as now
}

TEST_F(TickFixture, HubDueTimeFiresOrFoldsIntoTheWake) {
  hooks->hub_due = wall + 250;
  tick(t0);
  EXPECT_EQ(app.next_wake, t0 + 250ms);
  tick(t0, true);  // frames are coming anyway: no separate wake
  EXPECT_FALSE(app.next_wake);
  wall += 300;
  auto out = tick(t0 + 300ms);
  EXPECT_NE(std::find(out.begin(), out.end(), std::pair<WindowId, Reason>{1, "deadline"}), out.end());
  EXPECT_EQ(counter("live.hub.due"), 1u);
}

TEST_F(TickFixture, AnimatingRootArmsASettleThatFiresOnTheNextTick) {
  main->anim = 1;
  tick(t0);
  EXPECT_TRUE(app.roots[0].settle.armed);
  EXPECT_EQ(app.next_wake, t0 + app.effective_frame_interval()) << "looked at again a frame later";
  // The animation has ended, but the settle armed on the previous tick still yields one more draw;
  // with animation_state at 0 it is not armed again.
  main->anim = 0;
  process += 16;
  auto out = tick(t0 + 16ms);
  EXPECT_NE(std::find(out.begin(), out.end(), std::pair<WindowId, Reason>{1, "deadline"}), out.end());
  EXPECT_FALSE(app.roots[0].settle.armed);
  EXPECT_EQ(counter("live.settle.due"), 1u);
}

// A window that waits for a frame later (a pane's tooltip delay) lets the
// loop sleep until then and is drawn then with no input; a wish that has
// passed (its pane not drawn since) asks for nothing more.
TEST_F(TickFixture, AWantedFrameWakesTheLoopThenAndOnlyThen) {
  main->wanted = process + 500;
  EXPECT_TRUE(tick(t0).empty());
  ASSERT_TRUE(app.next_wake);
  EXPECT_EQ(*app.next_wake, t0 + 500ms);
  // The wish is in process time, so this clock moves along with the tick's instant; at 1500 the
  // wished frame no longer lies ahead.
  process += 500;
  auto out = tick(t0 + 500ms);
  EXPECT_EQ(out, (std::vector<std::pair<WindowId, Reason>>{{1, "deadline"}}));
  EXPECT_FALSE(app.roots[0].settle.armed) << "the wish is now past";
  EXPECT_FALSE(app.next_wake);
  EXPECT_TRUE(tick(t0 + 520ms).empty());
}

// On a scripted run's clock, which moves only as frames are drawn, the
// window waiting for a later frame is drawn a frame at a time until then.
TEST_F(TickFixture, OnAClockMovedByFramesAWantedFrameIsReachedFrameByFrame) {
  fixed_steps = true;
  main->wanted = process + 500;
  EXPECT_TRUE(tick(t0).empty());
  // A wake 500 ms off would not get there: without frames this clock stands still. So the next
  // wake is one frame interval away instead.
  EXPECT_EQ(app.next_wake, t0 + app.effective_frame_interval());
  process += 16;
  auto out = tick(t0 + 16ms);
  EXPECT_EQ(out, (std::vector<std::pair<WindowId, Reason>>{{1, "deadline"}}));
  EXPECT_TRUE(app.roots[0].settle.armed) << "still ahead: drawn again a frame later";
  main->wanted.reset();
  process += 16;
  tick(t0 + 32ms);
  EXPECT_FALSE(app.roots[0].settle.armed);
}

TEST_F(TickFixture, NewRootStaysFreshForFiveHundredMilliseconds) {
  // The limit is exclusive: at 499 ms the root is fresh, at 500 ms it is not. The age counts from
  // root.created, set to t0 in SetUp.
  tick(t0 + 499ms);
  EXPECT_TRUE(app.roots[0].fresh);
  tick(t0 + 500ms);
  EXPECT_FALSE(app.roots[0].fresh);
}

TEST_F(TickFixture, PreviewPendingRedrawsTheMainWindowEachFrameInterval) {
  main->preview = true;
  tick(t0);
  EXPECT_EQ(app.preview_due, t0 + kDefaultFrameInterval);
  auto out = tick(t0 + kDefaultFrameInterval);
  EXPECT_EQ(out, (std::vector<std::pair<WindowId, Reason>>{{1, "deadline"}}));
  app.roots[0].owed = true;  // drawing anyway: nothing more to schedule
  tick(t0 + 2 * kDefaultFrameInterval);
  EXPECT_FALSE(app.preview_due);
}

TEST(CaretPhase, BlinksHalfPeriodsThenStaysShown) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds e;
    bool shown;
    std::optional<milliseconds> next;
  };
  // The half period is 530 ms: shown in even halves, hidden in odd ones. 4770 is exactly 9 x 530
  // and so already hidden, until 5300. 5990 / 530 gives 11, hidden, with the next boundary at 12 x
  // 530 = 6360, although blinking ends at 6000; from 6000 on the answer is shown with no further
  // change.
  for (auto c : {Case{0ms, true, 530ms}, Case{600ms, false, 1060ms}, Case{1070ms, true, 1590ms},
                 Case{4770ms, false, 5300ms}, Case{5990ms, false, 6360ms}, Case{6000ms, true, std::nullopt},
                 Case{100s, true, std::nullopt}}) {
    auto p = caret_phase(c.e);
    EXPECT_EQ(p.shown, c.shown) << c.e.count();
    EXPECT_EQ(p.next_change, c.next ? std::optional<std::chrono::nanoseconds>(*c.next) : std::nullopt) << c.e.count();
  }
}

TEST(ContentFingerprint, FoldsEachRevisionInOrder) {
  EXPECT_EQ(content_fingerprint({}), 0u);
  std::uint64_t none = content_fingerprint({std::nullopt});
  EXPECT_EQ(none, base::splitmix64_mix(base::kSplitMixIncrement));
  EXPECT_EQ(content_fingerprint({0}), none);  // 0 + K == K: a revision 0 reads like none
  // Same numbers in another order: a fold that merely summed the mixed values would give both
  // lists the same fingerprint.
  EXPECT_NE(content_fingerprint({1, 2}), content_fingerprint({2, 1}));
}

}  // namespace
