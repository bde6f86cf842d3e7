/*
 * Checks the plain functions that turn window events, user events, close requests, environment
 * settings and notices into runner inputs, commands, hook calls or printed text. Most tests build
 * an App from window ids alone, so no real window or display is needed. Results are read from
 * return values, from calls recorded by a hooks object, or from the commands queued on the App.
 * The environment variable and the perf root window set here belong to the whole process and
 * outlive the test that sets them.
 */
#include "ui-shell/app.hpp"
#include "ui-shell/close_requests.hpp"
#include "ui-shell/notices.hpp"
#include "ui-shell/wrapper.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ui_shell;
using window_loop::WindowEvent;

// Two roots, a browser, the second assistant and a teams window. The first assistant slot stays
// empty, so tests can tell a slot number from a position in a list.
App app_with_windows() {
  App app;
  // Order matters: the root at index 0 is the main window, whose close request ends the program,
  // while 11 closes alone.
  for (WindowId id : {10, 11}) {
    RootWindow r;
    r.window_id = id;
    app.roots.push_back(std::move(r));
  }
  SecondaryWindow b;
  b.window_id = 20;
  app.browser = std::move(b);
  SecondaryWindow a;
  a.window_id = 21;
  app.assistants[1] = std::move(a);
  SecondaryWindow t;
  t.window_id = 25;
  app.teams = std::move(t);
  return app;
}

TEST(WindowKind, LooksUpRootsThenSecondaryWindows) {
  App app = app_with_windows();
  struct Case {
    WindowId id;
    WindowKind want;
  };
  // Each pair is a kind and an index: a root gives its position, an assistant its slot. An unknown
  // id gives kind -1 instead of failing.
  for (auto c : {Case{10, {0, 0}}, Case{11, {0, 1}}, Case{20, {1, 0}}, Case{21, {2, 1}}, Case{25, {5, 0}},
                 Case{99, {-1, 0}}})
    EXPECT_EQ(window_kind(app, c.id), c.want) << c.id;
}

TEST(WindowKind, DrainTakesRootsFirstThenSecondariesInOrder) {
  App app = app_with_windows();
  app.teams->visible = true;
  app.browser->visible = true;
  // Pushed in the reverse of the expected order, so the result shows the order of the windows and
  // not that of the pushes.
  app.teams->push_reason("damage");
  app.browser->push_reason("show");
  app.roots[1].push_reason("input");
  app.assistants[1]->push_reason("deadline");  // hidden: dropped
  auto out = drain_redraw_reasons(app);
  EXPECT_EQ(out, (std::vector<std::pair<WindowId, Reason>>{{11, "input"}, {20, "show"}, {25, "damage"}}));
  // Draining takes the reasons out, so the same redraw is not asked for twice.
  EXPECT_TRUE(drain_redraw_reasons(app).empty());
}

// Writes down each call in order. Closing a root is recorded without being carried out, so both
// roots stay in place for the later requests in the test.
struct CloseHooks : AppHooks {
  std::vector<std::string> calls;
  void begin_close_flow(App& app) override {
    calls.push_back("close flow");
    // The base version still has to run, as it queues the Exit command checked at the end.
    AppHooks::begin_close_flow(app);
  }
  void close_root_window(App& app, std::size_t index, bool flag, Reason reason) override {
    calls.push_back("close root " + std::to_string(index) + " " + std::string(reason));
  }
  void close_secondary_body(App&, std::int64_t kind, std::uint64_t index) override {
    calls.push_back("body " + std::to_string(kind) + "/" + std::to_string(index));
  }
  void sync_assistant_window(App&, std::size_t i) override { calls.push_back("sync assistant " + std::to_string(i)); }
  void sync_teams_window(App&) override { calls.push_back("sync teams"); }
};

TEST(CloseRequests, EachWindowKindTakesItsOwnRoad) {
  App app = app_with_windows();
  auto hooks = std::make_unique<CloseHooks>();
  CloseHooks* h = hooks.get();
  app.hooks = std::move(hooks);
  on_close_requested(app, 11);
  on_close_requested(app, 21);
  on_close_requested(app, 25);
  // An unknown window adds no entry to the calls.
  on_close_requested(app, 99);
  on_close_requested(app, 10);
  // For a secondary window the body closes first and the sync follows, so the sync sees the body's
  // new state.
  EXPECT_EQ(h->calls, (std::vector<std::string>{"close root 1 input", "body 2/1", "sync assistant 1", "body 5/0",
                                                "sync teams", "close flow"}));
  // Without a document host the close flow ends the program.
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Exit);
}

TEST(ShellSettings, BuildThreadsParseAndClamp) {
  struct Case {
    std::optional<std::string> value;
    unsigned want;
  };
  // Lies strictly between the bounds 1 and 32, so a fallback cannot be mistaken for a clamped
  // value.
  const unsigned def = 5;
  // Outer blanks and a plus sign are accepted, and a parsed number is held to 1 to 32. Text that
  // does not parse gives the default, and so does a number too large to parse: 99 becomes 32, but
  // the 23-digit one becomes 5.
  for (const auto& c : {Case{" 4 ", 4}, Case{"+6", 6}, Case{"0", 1}, Case{"99", 32}, Case{"-3", def},
                        Case{"many", def}, Case{"+", def}, Case{"", def}, Case{std::nullopt, def},
                        Case{"99999999999999999999999", def}, Case{"4 4", def}})
    EXPECT_EQ(shell::build_threads(c.value, def), c.want) << c.value.value_or("<unset>");
}

TEST(ShellSettings, TimerPeriodOffOnlyForExactlyOne) {
  // Near misses: the value is compared as text, with no trimming and no number parsing.
  for (const char* v : {"true", "01", "1 ", ""}) {
    ::setenv("DASH_TIMER_PERIOD_OFF", v, 1);
    EXPECT_FALSE(shell::timer_period_off()) << v;
  }
  ::setenv("DASH_TIMER_PERIOD_OFF", "1", 1);
  EXPECT_TRUE(shell::timer_period_off());
  ::unsetenv("DASH_TIMER_PERIOD_OFF");
  // Unset counts as not off, and it also leaves the variable cleared for later tests in this
  // process.
  EXPECT_FALSE(shell::timer_period_off());
}

// The start-up line says what the request does on this platform, and names
// no other platform's call or grain.
TEST(ShellSettings, TheTimerPeriodLineSaysWhatTheRequestDoesHere) {
  struct Case {
    // An empty expected is success; the error value is the return code printed as rc.
    std::expected<void, int> outcome;
    std::string want;
  };
  const Case cases[] = {
      {{},
       "[shell] timer period of 1 ms asked for: this system's timers already resolve below a millisecond, so nothing "
       "is changed (the render thread's phase wait follows the system's timers; timer.slop max is the witness)\n"},
      {std::unexpected(5),
       "[shell] timer period of 1 ms refused (rc 5): the render thread's phase wait keeps the system's default grain "
       "-- timer.slop max will say so\n"},
  };
  for (const Case& c : cases) {
    const std::string got = shell::timer_period_line(1, c.outcome);
    EXPECT_EQ(got, c.want);
    // Already implied by the equality, but stated apart so that an edit to the wanted text cannot
    // bring these words back unnoticed.
    EXPECT_EQ(got.find("timeBeginPeriod"), std::string::npos) << got;
    EXPECT_EQ(got.find("15.6"), std::string::npos) << got;
  }
}

TEST(ShellTranslation, UserEventsBecomeWakesOrSchedules) {
  App app = app_with_windows();
  // New data wakes each root window; the secondary windows 20, 21 and 25 get no input of their
  // own.
  auto data = shell::map_user_event(app, user_event::kData, 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].window, 10u);
  EXPECT_EQ(data[1].window, 11u);
  // Here the last argument names the window to wake, so one input comes back.
  auto cut = shell::map_user_event(app, user_event::kCut, 11);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].kind, RunnerInput::Kind::Wake);
  EXPECT_EQ(cut[0].window, 11u);
  auto notice = shell::map_user_event(app, user_event::kNotice, 0);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0].kind, RunnerInput::Kind::Schedule);
  EXPECT_TRUE(shell::map_user_event(app, user_event::kSocket, 0).empty());
  // Quit yields no runner input; its effect is the command that the close flow queues on the App.
  EXPECT_TRUE(shell::map_user_event(app, user_event::kQuit, 0).empty());
  ASSERT_EQ(app.shell_commands.size(), 1u);  // the close flow, without a document host
  EXPECT_EQ(user_event::label(5), "users");
  // A code without a name gets a common label instead of an error.
  EXPECT_EQ(user_event::label(42), "other");
}

TEST(ShellTranslation, WindowEventsBecomeRunnerInputs) {
  WindowEvent wheel;
  wheel.kind = WindowEvent::Kind::MouseWheel;
  // Scrolling in lines keeps dy as the line count, and py holds the pixel distance with the
  // opposite sign: 2 lines give -96, or -48 a line.
  wheel.lines = true;
  wheel.dy = 2;
  auto w = shell::runner_input(wheel, 3, {0, 0}, 2.0f);
  EXPECT_EQ(w.event.kind, ShellInputEvent::Kind::Wheel);
  EXPECT_EQ(w.event.lines, 1u);
  EXPECT_FLOAT_EQ(w.event.dy, 2.0f);
  EXPECT_FLOAT_EQ(w.event.py, -96.0f);
  // Scrolling in pixels divides by the scale and flips the sign: 30 / 2 gives -15 in both fields.
  wheel.lines = false;
  wheel.dy = 30;
  auto px = shell::runner_input(wheel, 3, {0, 0}, 2.0f);
  EXPECT_EQ(px.event.lines, 0u);
  EXPECT_FLOAT_EQ(px.event.dy, -15.0f);
  EXPECT_FLOAT_EQ(px.event.py, -15.0f);

  WindowEvent press;
  press.kind = WindowEvent::Kind::MouseInput;
  press.flag = true;
  press.button = window_loop::button::kRight;
  // The pointer position comes in physical pixels and leaves in logical ones, so 200, 100 at scale
  // 2 becomes 100, 50.
  auto down = shell::runner_input(press, 3, {200, 100}, 2.0f);
  EXPECT_EQ(down.event.kind, ShellInputEvent::Kind::PointerDown);
  EXPECT_FLOAT_EQ(down.event.x, 100.0f);
  EXPECT_FLOAT_EQ(down.event.y, 50.0f);
  EXPECT_EQ(down.event.button, window_loop::button::kRight);

  WindowEvent focus;
  focus.kind = WindowEvent::Kind::Focused;
  // One window event covers both directions; the flag tells losing the focus from gaining it.
  focus.flag = false;
  EXPECT_EQ(shell::runner_input(focus, 3, {}, 1).event.kind, ShellInputEvent::Kind::FocusLost);
  focus.flag = true;
  EXPECT_EQ(shell::runner_input(focus, 3, {}, 1).kind, RunnerInput::Kind::Focused);
  WindowEvent moved;
  moved.kind = WindowEvent::Kind::Moved;
  // A move gives the runner nothing to do, yet it still has a span name. A redraw request has
  // none, and a dropped file falls under the common name.
  EXPECT_EQ(shell::runner_input(moved, 3, {}, 1).kind, RunnerInput::Kind::Ignored);
  EXPECT_EQ(shell::span_name(WindowEvent::Kind::Moved), "evt.moved");
  EXPECT_FALSE(shell::span_name(WindowEvent::Kind::RedrawRequested));
  EXPECT_EQ(shell::span_name(WindowEvent::Kind::DroppedFile), "evt.other");
}

struct CountingRecord : PerfRecord {
  int on_frames = 0;
  std::vector<std::string> reasons;
  void on_frame() override { ++on_frames; }
  void count_redraw(std::string_view r) override { reasons.emplace_back(r); }
};

TEST(AppNotices, LandedFramesOfThePerfRootNeverCountAsFrames) {
  set_perf_root_window(500);
  // The first call wins, so the id stays 500 for the rest of the process.
  set_perf_root_window(501);  // set once
  EXPECT_EQ(perf_root_window(), 500u);
  auto rec = std::make_shared<CountingRecord>();
  NoticeSink sink{rec};
  AppNotice landed;
  landed.tag = AppNotice::Tag::Landed;
  landed.window = 500;
  app_notices(sink, landed);
  // A frame landed for another window does count, which makes the total 1 and not 2.
  landed.window = 7;
  app_notices(sink, landed);
  EXPECT_EQ(rec->on_frames, 1);
}

TEST(AppNotices, VanishedAndFirstFrameLines) {
  // No record is attached; both notices must still print their line.
  NoticeSink sink;
  testing::internal::CaptureStderr();
  AppNotice n;
  n.tag = AppNotice::Tag::Vanished;
  n.window = 42;
  app_notices(sink, n);
  // The window id is still 42, but the first-frame line does not mention it.
  n.tag = AppNotice::Tag::FirstFrame;
  app_notices(sink, n);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[render] a notice for a target that no longer exists (42) -- dropped\n[app] first frame presented\n");
}

}  // namespace
