// The shell against a real window library (needs a display: runs under
// Xvfb, skipped without one).
#include "ui-shell/wrapper.hpp"

#include "fakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace ui_shell;

using fakes::shared_loop;

struct Record : PerfRecord {
  std::vector<std::string> reasons;
  void count_redraw(std::string_view r) override { reasons.emplace_back(r); }
};

// Stands in for the program's own adoption: a created window becomes the teams window, whatever
// link it was asked for under.
struct Hooks : fakes::FakeHooks {
  std::vector<std::pair<std::uint64_t, bool>> adopted;  // link, window present
  void ensure_secondary_windows(App& app, std::uint64_t link, std::shared_ptr<window_loop::Window> w) override {
    // Noted before the null check, so a refused window would be recorded too.
    adopted.emplace_back(link, w != nullptr);
    if (!w) return;
    SecondaryWindow s;
    // The id is read before the pointer is moved into the record on the next line.
    s.window_id = w->id();
    s.window = std::move(w);
    s.visible = true;
    app.teams = std::move(s);
  }
};

// The state is declared last and so destroyed first, while the record, the executor and the boot
// count that its callback uses still exist.
struct ShellFixture : ::testing::Test {
  window_loop::EventLoop* loop = nullptr;
  std::shared_ptr<Record> record = std::make_shared<Record>();
  Hooks* hooks = nullptr;
  int boots = 0;
  std::shared_ptr<fakes::FakeExecutor> executor = std::make_shared<fakes::FakeExecutor>();
  std::unique_ptr<shell::ShellState> state;

  void SetUp() override {
    // Skipping here leaves state null, which is fine because the test body does not run after a
    // skipped SetUp.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    loop = shared_loop();
    ASSERT_NE(loop, nullptr);
    auto app = std::make_unique<App>();
    auto h = std::make_unique<Hooks>();
    hooks = h.get();
    app->hooks = std::move(h);
    window_loop::WindowAttributes root;
    root.title = "root";
    root.inner_size = window_loop::LogicalSize{320, 200};
    root.visible = false;
    // Only stores the boot callback. It runs on the first resumed call, once the root window
    // exists, and hands back the executor that the tests later notify.
    state = std::make_unique<shell::ShellState>(
        *loop, root, NoticeSink{record}, std::move(app), [this](App& a, const shell::BootContext& c) {
          ++boots;
          RootWindow r;
          r.window = c.root;
          r.window_id = c.root->id();
          // The root must be in the App under the window's real id, or the runner's records and
          // later events would not match it.
          a.roots.push_back(std::move(r));
          a.init = std::make_unique<AppInit>();
          shell::BootResult result;
          result.executor = executor;
          return result;
        });
  }
};

TEST_F(ShellFixture, UserEventsBeforeTheFirstResumeAreDroppedAndOnlyOneResumeBoots) {
  // There is no runner before the first resume, so the quit is dropped and does not stop the later
  // boot.
  state->user_event(user_event::kQuit, 0);
  EXPECT_FALSE(state->runner);
  state->resumed();
  // A platform may resume more than once; the second call must not build a second window or boot
  // again.
  state->resumed();
  EXPECT_EQ(boots, 1);
  EXPECT_EQ(state->windows.size(), 1u);
  ASSERT_TRUE(state->root_id);
  EXPECT_TRUE(state->runner->records.contains(*state->root_id));
}

TEST_F(ShellFixture, CreatedWindowIsAdoptedDrawnAndHidingRefocusesTheRoot) {
  state->resumed();
  App& app = state->runner->app();
  ShellCommand create;
  create.kind = ShellCommand::Kind::CreateWindow;
  create.attributes.title = "Teams & people";
  create.attributes.visible = false;
  // An arbitrary number that travels with the command and comes back at adoption, tying the window
  // to its request.
  create.link = 5;
  // Queueing has no effect until apply_commands runs, so each step in this test is such a pair.
  app.queue_command(create);
  state->apply_commands();
  ASSERT_EQ(hooks->adopted.size(), 1u);
  EXPECT_EQ(hooks->adopted[0], (std::pair<std::uint64_t, bool>{5, true}));
  ASSERT_TRUE(app.teams);
  const WindowId teams = app.teams->window_id;
  EXPECT_TRUE(state->windows.contains(teams));
  // The shell draws a created window at once.
  ASSERT_FALSE(hooks->frame_dts.empty());
  EXPECT_EQ(hooks->frame_dts.back().first, teams);

  // Drops the reasons left by creating and drawing the window, so the check below sees the hide
  // alone.
  record->reasons.clear();
  app.queue_command(ShellCommand::simple(ShellCommand::Kind::Hide, teams));
  state->apply_commands();
  EXPECT_FALSE(state->windows.at(teams).window->is_visible());
  // A hidden window keeps its record, now waiting to be shown, and exactly one redraw with the
  // reason show is counted.
  EXPECT_TRUE(state->runner->records.at(teams).show_pending);
  EXPECT_EQ(record->reasons, (std::vector<std::string>{"show"}));

  app.queue_command(ShellCommand::simple(ShellCommand::Kind::Close, teams));
  state->apply_commands();
  // Close has to clear both tables; a record left behind would keep the runner working for a
  // window that is gone.
  EXPECT_FALSE(state->windows.contains(teams));
  EXPECT_FALSE(state->runner->records.contains(teams));
}

TEST_F(ShellFixture, ANoticeForAVanishedTargetIsReportedOncePerWindow) {
  state->resumed();
  RunnerInput schedule;
  schedule.kind = RunnerInput::Kind::Schedule;
  testing::internal::CaptureStderr();
  // Each round delivers a present and lets a Schedule step pick it up. Three notices for the same
  // missing window must print one line.
  for (int i = 0; i < 3; ++i) {
    executor->notify(4242, fakes::presented(1));
    state->dispatch(schedule, std::chrono::steady_clock::now());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[render] a notice for a target that no longer exists (4242) -- dropped\n");
}

TEST_F(ShellFixture, ClosingTheMainWindowEndsTheLoop) {
  state->resumed();
  window_loop::WindowEvent close;
  close.kind = window_loop::WindowEvent::Kind::CloseRequested;
  // Goes through the same path as a user's click: the request becomes an Exit command, applied
  // without a separate apply_commands call.
  state->window_event(*state->root_id, close);
  // The Exit command was applied: a run now returns at once.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(loop->run(*state), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

}  // namespace
