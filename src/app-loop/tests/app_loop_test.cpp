// The per-window frame, render notices and frame tail over an inline
// executor on the no-op GPU back end.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <future>
#include <thread>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "app-loop/input.hpp"
#include "dashboard-gfx/threaded.hpp"
#include "gpu/noop.hpp"
#include "perf/perf.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "ui-shell/frame_tick.hpp"

namespace app_loop {
namespace {

namespace gfx = dashboard_gfx;
namespace ui = ui_shell;

class FakeWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {w, h}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<FakeWindow*>(this)}; }
  void pre_present_notify() override {}
  std::uint32_t w = 200, h = 100;
};

// The application's side: records each after-input step.
struct AppSide final : FrameHooks {
  using FrameHooks::FrameHooks;
  void after_input(ui::App&, std::size_t root_index) override { after_input_calls.push_back(root_index); }
  std::vector<std::size_t> after_input_calls;
};

struct Loop : ::testing::Test {
  static constexpr WindowId kMain = 11;
  std::shared_ptr<gpu::noop::Hooks> gpu_hooks = std::make_shared<gpu::noop::Hooks>();
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::shared_ptr<gfx::ExecutorHandle> handle;
  std::shared_ptr<ExecutorAdapter> adapter;
  ui::App app;
  AppSide* hooks = nullptr;

  Loop() {
    gfx::WindowList windows{{kMain, window}};
    ::testing::internal::CaptureStderr();
    auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(gpu_hooks));
    ::testing::internal::GetCapturedStderr();
    handle = std::make_shared<gfx::ExecutorHandle>(std::make_unique<gfx::InlineExecutor>(std::move(host), windows));
    adapter = std::make_shared<ExecutorAdapter>(handle);
    auto h = std::make_unique<AppSide>(handle, nullptr);
    hooks = h.get();
    app.hooks = std::move(h);
    app.init = std::make_unique<ui::AppInit>();
    app.init->executor = adapter;
    ui::RootWindow root;
    root.window_id = kMain;
    app.roots.push_back(std::move(root));
  }

  // One redraw as the runner does it with the inline executor: frame,
  // publish, notices, tail.
  struct Redraw {
    ui::WindowFrame frame;
    std::vector<ui::EventOutcome> outcomes;
  };
  Redraw redraw(WindowId w = kMain) {
    Redraw r;
    r.frame = app.hook().window_frame(app, {w, {window->w, window->h}, 1.0f, 0.016f});
    bool presented = false;
    std::uint8_t bits = 0;
    const bool had_packet = r.frame.packet != nullptr;
    if (had_packet) {
      adapter->publish(w, std::move(r.frame.packet));
      for (auto& [w2, n] : adapter->take_notices()) {
        r.outcomes.push_back(app.hook().handle_render_event(app, w2, n));
        if (w2 == w && r.outcomes.back().presented != 2) presented = true;
        if (w2 == w) bits |= r.outcomes.back().release_show;
      }
    }
    app.hook().frame_tail(app, w, presented ? 2 : bits);
    r.frame.packet = had_packet ? std::make_shared<ui::FramePacket>() : nullptr;  // marks that one was built
    return r;
  }
};

TEST_F(Loop, UnchangedDescriptionBuildsNoPacket) {
  auto first = redraw();
  ASSERT_TRUE(first.frame.packet);
  EXPECT_EQ(first.frame.packet_seq, 1u);
  ASSERT_TRUE(first.frame.clock_ms);
  EXPECT_TRUE(first.frame.in_flight);  // fresh: the repaint flag is set
  // The first present clears `fresh`, which changes the description once.
  auto second = redraw();
  EXPECT_TRUE(second.frame.packet);
  EXPECT_FALSE(second.frame.in_flight);
  auto third = redraw();
  EXPECT_FALSE(third.frame.packet);
  EXPECT_EQ(third.frame.packet_seq, 2u);
  // A new size is a new description.
  window->w = 300;
  auto fourth = redraw();
  EXPECT_TRUE(fourth.frame.packet);
  EXPECT_EQ(fourth.frame.packet_seq, 3u);
  EXPECT_EQ(handle->target_size(kMain), (std::pair<std::uint32_t, std::uint32_t>{300, 100}));
}

TEST_F(Loop, AnAskedReadBackBuildsTheIdleWindowsNextFrameOnce) {
  int readbacks = 0;
  hooks->on_readback = [&](WindowId w, float, const gfx::notice::Readback&) {
    EXPECT_EQ(w, kMain);
    ++readbacks;
  };
  redraw();
  redraw();
  ASSERT_FALSE(redraw().frame.packet);  // idle
  hooks->request_readback(kMain);
  hooks->request_readback(kMain + 1);  // no such window: nothing
  EXPECT_TRUE(redraw().frame.packet);
  EXPECT_EQ(readbacks, 1);
  EXPECT_FALSE(redraw().frame.packet);  // taken once
  EXPECT_EQ(readbacks, 1);
}

TEST_F(Loop, InlinePresentationClearsFreshAndReportsTheGeneration) {
  EXPECT_TRUE(app.roots[0].fresh);
  auto r = redraw();
  bool saw_present = false;
  for (const auto& o : r.outcomes) {
    if (o.presented == 2) continue;
    saw_present = true;
    EXPECT_EQ(o.presented, 1);  // the first present
    EXPECT_EQ(o.presented_seq, 1u);
    EXPECT_GT(o.present_ms, 0.0);
    EXPECT_EQ(o.kind, 1);
  }
  EXPECT_TRUE(saw_present);
  EXPECT_FALSE(app.roots[0].fresh);
  EXPECT_FALSE(hooks->root_state(kMain).frame_report);  // closed by the tail
  EXPECT_TRUE(hooks->pending_notices.empty());          // all applied inline
  EXPECT_EQ(gpu_hooks->presents, 1u);
}

TEST_F(Loop, PresentedOutsideTheFrameClearsFresh) {
  auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Presented{kMain, 1.0, 2.5, 7, false}});
  auto o = app.hook().handle_render_event(app, kMain, n);
  EXPECT_EQ(o.presented, 0);
  EXPECT_EQ(o.presented_seq, 7u);
  EXPECT_EQ(o.present_ms, 2.5);
  EXPECT_FALSE(app.roots[0].fresh);
}

TEST_F(Loop, ThreadedTimingWaitsForTheWindowsNextFrame) {
  app.init->executor_threaded = true;
  gfx::TimingBlock block;
  block.frames = 1;
  block.recycled = 4;
  auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kMain}});
  auto o = app.hook().handle_render_event(app, kMain, n);
  EXPECT_EQ(o.presented, 2);
  EXPECT_EQ(o.wants_anim, 2);
  ASSERT_EQ(hooks->pending_notices.size(), 1u);
  app.hook().window_frame(app, {kMain, {200, 100}, 1.0f, 0.0f});
  EXPECT_TRUE(hooks->pending_notices.empty());
  EXPECT_EQ(hooks->root_state(kMain).totals.recycled, 4u);
}

TEST_F(Loop, AClosedWindowsPendingNoticesAndFrameStateGoWithIt) {
  app.init->executor_threaded = true;
  ui::RootWindow extra;
  extra.window_id = 12;
  app.roots.push_back(std::move(extra));
  gfx::TimingBlock block;
  block.frames = 1;
  for (WindowId w : {WindowId{12}, kMain, WindowId{12}}) {
    auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, w}});
    app.hook().handle_render_event(app, w, n);
  }
  hooks->root_state(12).totals.frames = 5;
  ASSERT_EQ(hooks->pending_notices.size(), 3u);
  app.hook().close_root_window(app, 1, false, "input");
  ASSERT_EQ(hooks->pending_notices.size(), 1u);
  EXPECT_EQ(hooks->pending_notices[0].first, kMain);
  EXPECT_EQ(hooks->root_state(12).totals.frames, 0u);  // a fresh record, not the closed window's
}

// A scripted run's step reads the render side as it stands: the main
// window's waiting notices fold into its record before the step, the other
// windows' wait for their own frames.
TEST_F(Loop, AScriptedStepFoldsTheMainWindowsWaitingNoticesFirst) {
  struct Step final : ui::GoldenRun {
    Loop& loop;
    std::uint64_t frames_seen = 0;
    std::size_t waiting_seen = 99;
    explicit Step(Loop& l) : loop(l) {}
    bool done() const override { return false; }
    std::optional<std::string> result_text() const override { return std::nullopt; }
    std::optional<ui::Instant> next_step() const override { return std::nullopt; }
    int scene_index() const override { return 0; }
    void tick(ui::App&, const ui::SettleProbe&, ui::Instant) override {
      frames_seen = loop.hooks->root_state(kMain).totals.frames;
      waiting_seen = loop.hooks->pending_notices.size();
    }
  };
  app.init->executor_threaded = true;
  ui::RootWindow extra;
  extra.window_id = 12;
  app.roots.push_back(std::move(extra));
  gfx::TimingBlock block;
  block.frames = 2;
  for (WindowId w : {kMain, WindowId{12}, kMain}) {
    auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, w}});
    app.hook().handle_render_event(app, w, n);
  }
  ASSERT_EQ(hooks->pending_notices.size(), 3u);
  auto step = std::make_unique<Step>(*this);
  Step* seen = step.get();
  app.init->golden = std::move(step);
  ui::frame_tick(app, app.clocks.now(), false);
  EXPECT_EQ(seen->frames_seen, 4u) << "the main window's two reports, folded before the step";
  EXPECT_EQ(seen->waiting_seen, 1u);
  ASSERT_EQ(hooks->pending_notices.size(), 1u);
  EXPECT_EQ(hooks->pending_notices[0].first, WindowId{12});
}

TEST_F(Loop, BuiltButNotPresentedCountsFailedAcquiresAndRebuilds) {
  perf::set_enabled(true);
  perf::take_counters();
  redraw();  // presents
  // The next frame is refused by the late acquire.
  window->w = 260;
  handle->executor_for_tests();
  auto& host = static_cast<gfx::InlineExecutor*>(handle->executor_for_tests())->host();
  ::testing::internal::CaptureStderr();
  host.target(kMain).surface.surface.inject_status(gpu::SurfaceStatus::Timeout);
  auto r = redraw();
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.frame.packet);
  std::uint64_t failed = 0;
  for (auto& [name, n] : perf::take_counters())
    if (name == "acquire.failed") failed += n;
  EXPECT_EQ(failed, 1u);
  EXPECT_FALSE(hooks->root_state(kMain).last_description);
  // The next frame is built completely even though nothing changed.
  auto again = redraw();
  EXPECT_TRUE(again.frame.packet);
  perf::set_enabled(false);
}

TEST_F(Loop, BlockedReleasesTheShowGuard) {
  auto& host = static_cast<gfx::InlineExecutor*>(handle->executor_for_tests())->host();
  host.target(kMain).surface.surface.inject_status(gpu::SurfaceStatus::Occluded);
  auto r = redraw();
  std::uint8_t release = 0;
  for (const auto& o : r.outcomes) release |= o.release_show;
  EXPECT_EQ(release, 1);
  EXPECT_FALSE(app.roots[0].fresh);
}

TEST_F(Loop, HiddenSecondaryWindowAnswersKindZeroAndBuildsNothing) {
  ui::SecondaryWindow sw;
  sw.window_id = 50;
  sw.visible = false;
  sw.serial = 3;
  sw.repaint = true;
  app.browser = sw;
  auto f = app.hook().window_frame(app, {50, {10, 10}, 1.0f, 0.0f});
  EXPECT_FALSE(f.packet);
  EXPECT_EQ(f.packet_seq, 3u);
  EXPECT_TRUE(f.wants_anim);
  EXPECT_FALSE(f.in_flight);
  auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Presented{50, 1, 2, 3, true}});
  auto o = app.hook().handle_render_event(app, 50, n);
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.presented, 1);
  EXPECT_TRUE(app.browser->presented);
  app.hook().frame_tail(app, 50, 2);
  EXPECT_FALSE(app.browser->presented);
  EXPECT_EQ(app.browser->visibility, 2);
}

// A shown secondary window whose picture reached the screen stays
// presented through the frames that build nothing after it (a caret's
// blink between its flips, a retry that leaves the page as it was): the
// Teams & people window, shown with a member list's retry waiting, was read
// as never presented once one such frame followed its last present. Its next
// picture clears the mark until that picture's own present (an older
// picture's late present and a present of the picture unfinished do not
// count), and hiding clears it.
TEST_F(Loop, ASecondaryWindowStaysPresentedUntilItBuildsItsNextPicture) {
  constexpr WindowId kTeams = 60;
  ui::SecondaryWindow sw;
  sw.window_id = kTeams;
  sw.visible = true;
  app.teams = sw;
  struct Blinking final : SecondaryFrameBody {
    bool frame(float, double, double) override { return true; }  // wants frames, paints nothing new
  } body;
  bool changed = true;
  const BuildSecondaryPacket build = [&](ui::SecondaryWindow& w, const PacketAsk&) -> std::optional<BuiltPacket> {
    if (!std::exchange(changed, false)) return std::nullopt;
    ++w.serial;
    return BuiltPacket{std::make_shared<ui::FramePacket>(), 1.0};
  };
  const ui::FrameRequest request{kTeams, {900, 620}, 1.0f, 0.0002f};
  // One frame as the threaded runner closes it (outcome 4).
  const auto frame = [&] {
    const ui::WindowFrame f = secondary_window_frame(app, ui::window_kinds::kTeams, 0, request, &body, build, false);
    app.hook().frame_tail(app, kTeams, 4);
    return f.packet != nullptr;
  };
  // A present and the timing that follows it (`pending`: the frame still
  // owed the builders' work).
  const auto present = [&](std::uint64_t generation, std::uint32_t pending = 0) {
    auto n = std::make_shared<ui::RenderNotice>(
        ui::RenderNotice{gfx::notice::Presented{kTeams, 1, 2, generation, generation == 1}});
    app.hook().handle_render_event(app, kTeams, n);
    gfx::TimingBlock block;
    block.presented = true;
    block.pending = pending;
    app.hook().handle_render_event(app, kTeams,
                                   std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kTeams}}));
  };

  ASSERT_TRUE(frame());
  EXPECT_FALSE(app.teams->presented) << "built, not yet on the screen";
  present(1, 1);
  EXPECT_FALSE(app.teams->presented) << "shown unfinished: its glyphs were still on their way";
  present(1);
  EXPECT_TRUE(app.teams->presented);
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(frame());
  EXPECT_TRUE(app.teams->presented) << "frames that build nothing leave the picture on the screen";

  changed = true;
  ASSERT_TRUE(frame());
  EXPECT_FALSE(app.teams->presented) << "the next picture is on its way";
  present(1);
  EXPECT_FALSE(app.teams->presented) << "the older picture's late present";
  present(2);
  EXPECT_TRUE(app.teams->presented);

  app.teams->visible = false;
  frame();
  EXPECT_FALSE(app.teams->presented) << "a hidden window shows nothing";
}

TEST_F(Loop, UnknownWindowsAndNoBootRecordAreUnchanged) {
  auto n = std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Blocked{999, 1}});
  auto o = app.hook().handle_render_event(app, 999, n);
  EXPECT_EQ(o.presented, 2);
  EXPECT_EQ(o.kind, 0);
  EXPECT_EQ(o.wants_anim, 2);
  EXPECT_EQ(o.release_show, 0);
  EXPECT_FALSE(app.hook().window_frame(app, {999, {1, 1}, 1.0f, 0}).packet);

  // Without the boot record the tail still moves the deferred commands.
  app.init.reset();
  app.deferred_commands.push_back(ui::ShellCommand::simple(ui::ShellCommand::Kind::Redraw, kMain));
  app.hook().frame_tail(app, kMain, 0);
  EXPECT_TRUE(app.deferred_commands.empty());
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ui::ShellCommand::Kind::Redraw);
}

// Every root frame's tail runs the application's after-input step for that
// root, inside the "frame.tail" span, whatever the frame's outcome; a
// secondary window's tail does not.
TEST_F(Loop, RootTailRunsTheAfterInputStepInItsSpan) {
  perf::set_enabled(true);
  perf::take_spans();
  ui::RootWindow second;
  second.window_id = 12;
  app.roots.push_back(std::move(second));
  redraw();                                   // main window, presented (outcome 2)
  app.hook().frame_tail(app, 12, 0);          // second root, no packet
  app.init.reset();
  app.hook().frame_tail(app, kMain, 4);       // no boot record: the step still runs
  ui::SecondaryWindow sw;
  sw.window_id = 50;
  app.browser = sw;
  app.hook().frame_tail(app, 50, 2);
  EXPECT_EQ(hooks->after_input_calls, (std::vector<std::size_t>{0, 1, 0}));
  std::uint32_t tail_spans = 0;
  for (const auto& s : perf::take_spans())
    if (s.name == "frame.tail") tail_spans += s.count;
  EXPECT_EQ(tail_spans, 3u);
  perf::set_enabled(false);
}

TEST(Hud, ModeLineAndText) {
  struct Case {
    HudModeInputs in;
    const char* want;
  } cases[] = {
      {{.deck_surface = true, .surface_name = "Rates", .switching = true, .motion_push = true},
       "Rates (switching) | the Dashboard tile: back | [M]/Ctrl+M: switch motion (push) | Ctrl+T: theme"},
      {{.deck_surface = true, .motion_push = false, .dashboard_open = true},
       "surface | the Dashboard tile: back | [M]/Ctrl+M: switch motion (slide-fade) | Ctrl+T: theme"},
      {{.dashboard_open = true},
       "dashboard OPEN | drag 'new panel' from the rail | arrows: flip neighbour | header buttons: maximize, pop out, "
       "close | [Esc] or the Dashboard tile: back"},
      {{.dashboards = 3, .popped_out = 1},
       "3 dashboards (1 popped out) | click: open \u00b7 hover: name + close \u00b7 [+]/ghost pane: new \u00b7 "
       "[Home]/dbl-click: fit \u00b7 Ctrl+arrows: reorder"},
  };
  for (const auto& c : cases) EXPECT_EQ(hud_mode_line(c.in), c.want);

  const std::string keys =
      "\n[V] vsync  [T] theme  [M] motion  [Z] deep zoom  [Home] fit  click: select  drag/scroll: camera  flat: "
      "[ctrl+wheel] table zoom  [ctrl+Tab] spotlight  [I] ids  [P] tour  [Esc] back";
  EXPECT_EQ(hud_text(0, 0, "m", true, "llvmpipe"), "     0 fps   0.00 ms | m | vsync ON (llvmpipe)" + keys);
  EXPECT_EQ(hud_text(59.5f, 16.806f, "m", false, "gpu"), "  59.5 fps  16.81 ms | m | vsync OFF (gpu)" + keys);
}

TEST(Hud, DashHudIsOnWhenSetToAnythingButZero) {
  EXPECT_FALSE(hud_requested(nullptr));
  EXPECT_FALSE(hud_requested("0"));
  for (const char* v : {"1", "", "yes", "00", " 0"}) EXPECT_TRUE(hud_requested(v)) << '"' << v << '"';
}

// A built frame carries its build stamp on the process clock (the window
// frame's own clock), so the render loop can time how long it waited.
TEST_F(Loop, ABuiltFrameCarriesItsBuildStamp) {
  const double before = gfx::scene::now();
  auto f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
  const double after = gfx::scene::now();
  ASSERT_TRUE(f.packet);
  const auto& stamps = std::get<gfx::ViewerFrame>(f.packet->packet).stamps;
  ASSERT_TRUE(stamps.clock_ms);
  EXPECT_EQ(*stamps.clock_ms, f.clock_ms);
  EXPECT_GE(*stamps.clock_ms, before);
  EXPECT_LE(*stamps.clock_ms, after);
  app.hook().frame_tail(app, kMain, 2);
}

// A root window with the HUD on: the packet carries the laid-out text in the
// box on the window's bottom edge; an unchanged HUD builds no new frame; a
// resize moves the box and builds one.
TEST_F(Loop, HudTextRidesInThePacketAndChangesOnlyWithTheBox) {
  hooks->hud_on = true;
  hooks->fonts = std::make_unique<text_engine::FontSystem>();
  text_engine::load_embedded_fonts(*hooks->fonts);
  window->w = 640;
  window->h = 200;
  auto frame = [&] {
    auto f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    std::shared_ptr<const gfx::HudRecord> hud;
    if (f.packet) hud = std::get<gfx::ViewerFrame>(f.packet->packet).hud;
    app.hook().frame_tail(app, kMain, f.packet ? 2 : 0);
    return std::pair{f.packet != nullptr, hud};
  };
  auto [built, hud] = frame();
  ASSERT_TRUE(built);
  ASSERT_TRUE(hud);
  const HudState& state = hooks->root_state(kMain).hud;
  EXPECT_EQ(state.text.substr(0, 23), "     0 fps   0.00 ms | ");
  EXPECT_NE(state.text.find("0 dashboards (0 popped out)"), std::string::npos);
  EXPECT_NE(state.text.find("| vsync ON (noop)\n"), std::string::npos);
  ASSERT_GT(hud->glyphs.size(), 100u);
  for (const auto& g : hud->glyphs) {
    EXPECT_EQ(g.clip_y, 200.0f - 64.0f);
    EXPECT_EQ(g.clip_w, 640.0f);
    EXPECT_EQ(g.clip_h, 64.0f);
    EXPECT_EQ(g.colour, kHudColour);
    EXPECT_GE(g.origin_y, 200.0f - 64.0f);
  }
  const auto revision = hud->revision;

  // Nothing changed: no frame (the fresh flag cleared once the first one
  // was built and the tail ran, so the repaint flag changed once).
  app.roots[0].fresh = false;
  frame();
  auto [again, same] = frame();
  EXPECT_FALSE(again);

  window->h = 300;
  auto [resized, moved] = frame();
  ASSERT_TRUE(resized);
  ASSERT_TRUE(moved);
  EXPECT_GT(moved->revision, revision);
  EXPECT_EQ(moved->glyphs.front().clip_y, 300.0f - 64.0f);
}

TEST_F(Loop, HudOffBuildsNoText) {
  auto f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
  ASSERT_TRUE(f.packet);
  EXPECT_FALSE(std::get<gfx::ViewerFrame>(f.packet->packet).hud);
}

// Work the render side still owes (glyphs on their way) keeps the window
// building frames, counted as owed content, until a frame reports none.
TEST_F(Loop, OwedContentKeepsTheWindowDrawing) {
  perf::set_enabled(true);
  perf::take_counters();
  app.init->executor_threaded = true;
  app.roots[0].fresh = false;
  auto timing = [&](std::uint32_t pending) {
    gfx::TimingBlock block;
    block.frames = 1;
    block.pending = pending;
    app.hook().handle_render_event(
        app, kMain, std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kMain}}));
  };
  auto frame = [&] { return app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f}); };
  frame();
  EXPECT_FALSE(frame().packet);  // settled
  timing(1);
  for (int i = 0; i < 3; ++i) {
    auto f = frame();
    EXPECT_TRUE(f.packet) << i;
    EXPECT_TRUE(f.wants_anim) << i;
  }
  timing(0);
  auto last = frame();
  EXPECT_FALSE(last.wants_anim);
  frame();
  EXPECT_FALSE(frame().packet);
  std::uint64_t owed = 0;
  for (auto& [name, n] : perf::take_counters())
    if (name == "live.viewer.content_owed") owed += n;
  EXPECT_EQ(owed, 3u);
  perf::set_enabled(false);
}

TEST(MergeDescription, NanAlwaysDiffersAndForceFlagsBuild) {
  std::optional<FrameDescription> last;
  FrameDescription d{1, 10, 10, 1.0f};
  EXPECT_TRUE(merge_description(last, d, false, false, false));
  EXPECT_FALSE(merge_description(last, d, false, false, false));
  EXPECT_TRUE(merge_description(last, d, false, false, true));
  d.scale = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(merge_description(last, d, false, false, false));
  EXPECT_TRUE(merge_description(last, d, false, false, false));
}

// A frame that differs only in what says more frames follow, or in the
// scene's recording counters, draws the same picture; any drawn field
// still counts.
TEST(MergeDescription, DrawsLikeIgnoresOnlyWhatIsNotDrawn) {
  FrameDescription a{1, 10, 10, 1.0f};
  a.scene.emplace();
  a.scene->kind = 2;
  struct Case {
    const char* name;
    void (*change)(FrameDescription&);
    bool same;
  };
  const Case cases[] = {
      {"nothing", [](FrameDescription&) {}, true},
      {"repaint and owed", [](FrameDescription& d) { d.repaint = d.owed = true; }, true},
      {"more frames", [](FrameDescription& d) { d.scene->cards.flags.more_frames = true; }, true},
      {"recording counters", [](FrameDescription& d) { d.scene->cards.recording.layer_commits = 3; }, true},
      {"size", [](FrameDescription& d) { d.width = 11; }, false},
      {"hud", [](FrameDescription& d) { d.hud_revision = 7; }, false},
      {"scene flag that is drawn", [](FrameDescription& d) { d.scene->cards.flags.frozen = true; }, false},
      {"open dashboard", [](FrameDescription& d) { d.scene->cards.open = 4; }, false},
      {"no scene", [](FrameDescription& d) { d.scene.reset(); }, false},
      {"NaN scale", [](FrameDescription& d) { d.scale = std::numeric_limits<float>::quiet_NaN(); }, false},
  };
  for (const Case& c : cases) {
    FrameDescription b = a;
    c.change(b);
    EXPECT_EQ(draws_like(a, b), c.same) << c.name;
  }
}

// A card's label spring at rest draws its target at every later time: two
// springs both at rest by the frame's instant on one target draw alike (a
// press collapses a settled spring onto its target); one still moving then,
// or at rest on another target, does not, and without the instant nothing
// is taken as at rest.
TEST(MergeDescription, SpringsAtRestOnOneTargetDrawAlike) {
  using dashboard_scene::Approach;
  constexpr double kNow = 10'000;
  // From 0 towards 1 at 5 per second, from 1'000 ms: at rest long before now.
  const Approach rested{1'000, 0, 1, 5, 0.003f};
  FrameDescription a{1, 10, 10, 1.0f};
  a.scene.emplace();
  a.scene->kind = 2;
  a.scene->card_values.resize(2);
  a.scene->card_values[1].pill_b = rested;
  struct Case {
    const char* name;
    void (*change)(FrameDescription&);
    std::optional<double> now;
    bool same;
  };
  const Case cases[] = {
      {"collapsed onto its target", [](FrameDescription& d) { d.scene->card_values[1].pill_b.from = 1; }, kNow, true},
      {"the same, with no instant to judge rest by",
       [](FrameDescription& d) { d.scene->card_values[1].pill_b.from = 1; }, std::nullopt, false},
      {"retargeted now", [](FrameDescription& d) { d.scene->card_values[1].pill_b = Approach{kNow, 1, 0, 5, 0.003f}; },
       kNow, false},
      {"still moving",
       [](FrameDescription& d) { d.scene->card_values[1].pill_a = Approach{kNow - 10, 0, 1, 5, 0.003f}; }, kNow,
       false},
      {"at rest on another target",
       [](FrameDescription& d) { d.scene->card_values[1].pill_b = Approach{1'000, 0, 0.5f, 5, 0.003f}; }, kNow, false},
      {"another card", [](FrameDescription& d) { d.scene->card_values.emplace_back(); }, kNow, false},
  };
  for (const Case& c : cases) {
    FrameDescription b = a;
    c.change(b);
    EXPECT_EQ(draws_like(a, b, c.now), c.same) << c.name;
  }
}

// ---- The input instant a frame answers ----------------------------------------

ui::ShellInputEvent stamp_input_of(ui::ShellInputEvent::Kind kind) {
  ui::ShellInputEvent e;
  e.kind = kind;
  e.lines = 1;
  e.dy = 1;
  return e;
}

// A window's frames after scripted inputs: the packet a frame builds carries
// the earliest input that asked the window to redraw since its last frame;
// inputs that asked for nothing, or that a frame answered without a packet,
// leave no instant behind.
TEST_F(Loop, AFramesPacketCarriesTheEarliestUnansweredInput) {
  using K = ui::ShellInputEvent::Kind;
  redraw();
  redraw();  // settled: only a new size or an input builds a packet now
  struct Step {
    const char* what;
    std::vector<K> inputs;  // before the frame, 2 ms apart
    bool resize;            // the frame has something new to show
    bool packet;            // a packet is built
    int stamp;              // -1 none, else the index of the input it carries
  };
  const Step steps[] = {
      {"an input, then a frame", {K::Wheel}, true, true, 0},
      {"a frame with no input", {}, true, true, -1},
      {"two inputs before one frame", {K::Wheel, K::Wheel}, true, true, 0},
      {"an input the frame answers with nothing new", {K::Wheel}, false, false, -1},
      {"... is not carried by the next frame", {}, true, true, -1},
      {"a move that asks for no redraw", {K::PointerMoved}, true, true, -1},
      {"focus taken away is not the user's input", {K::FocusLost}, true, true, -1},
      {"a quiet move, then a wheel turn", {K::PointerMoved, K::Wheel}, true, true, 1},
  };
  for (const Step& s : steps) {
    std::vector<std::pair<double, double>> at;  // each input's window on the clock
    for (K k : s.inputs) {
      if (!at.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const double before = gfx::scene::now();
      handle_input(app, kMain, stamp_input_of(k));
      at.emplace_back(before, gfx::scene::now());
    }
    if (s.resize) window->w += 10;
    const ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    ASSERT_EQ(f.packet != nullptr, s.packet) << s.what;
    if (f.packet) {
      const auto& stamp = std::get<gfx::ViewerFrame>(f.packet->packet).stamps.input_ms;
      if (s.stamp < 0) {
        EXPECT_FALSE(stamp) << s.what;
      } else {
        ASSERT_TRUE(stamp) << s.what;
        EXPECT_GE(*stamp, at[s.stamp].first) << s.what;
        EXPECT_LE(*stamp, at[s.stamp].second) << s.what;
        if (static_cast<std::size_t>(s.stamp) + 1 < at.size()) {
          EXPECT_LT(*stamp, at[s.stamp + 1].first) << s.what;
        }
      }
    }
    app.hook().frame_tail(app, kMain, 2);
    app.roots[0].redraw_reasons.clear();
  }
}

// An input to one window that leaves another window owing a frame (F12 in
// a second root window asks the main one for the deck's help) is that
// window's input too.
TEST_F(Loop, AnInputThatLeavesAnotherWindowOwedIsItsInputToo) {
  ui::RootWindow second;
  second.window_id = 12;
  app.roots.push_back(std::move(second));
  ui::ShellInputEvent key = stamp_input_of(ui::ShellInputEvent::Kind::Key);
  key.key.named = window_loop::key::kF12;
  key.key.pressed = true;
  const double before = gfx::scene::now();
  handle_input(app, 12, key);
  ASSERT_TRUE(app.roots[0].owed);
  const auto main = hooks->take_input(kMain);
  ASSERT_TRUE(main);
  EXPECT_GE(*main, before);
  EXPECT_TRUE(hooks->take_input(12)) << "the key pushed its own window's reason";
}

// A window that goes takes its unanswered input with it.
TEST_F(Loop, AForgottenWindowDropsItsInput) {
  handle_input(app, kMain, stamp_input_of(ui::ShellInputEvent::Kind::Wheel));
  hooks->forget_window(app, kMain);
  EXPECT_FALSE(hooks->take_input(kMain));
}

// Through the threaded render loop: the frame built after an input reaches
// its first present with the input's instant, so the pacing block (and the
// render line's input.to_present) measures input to present; a frame that
// answers no input measures nothing.
TEST(ThreadedLoop, InputToPresentIsMeasuredFromTheInputsInstant) {
  constexpr WindowId kMain = 11;
  auto gpu_hooks = std::make_shared<gpu::noop::Hooks>();
  auto window = std::make_shared<FakeWindow>();
  gfx::WindowList windows{{kMain, window}};
  ::testing::internal::CaptureStderr();
  auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(gpu_hooks));
  auto handle = std::make_shared<gfx::ExecutorHandle>(
      std::make_unique<gfx::ThreadedExecutor>(std::move(host), windows, nullptr, false));
  auto adapter = std::make_shared<ExecutorAdapter>(handle);
  ui::App app;
  app.hooks = std::make_unique<AppSide>(handle, nullptr);
  app.init = std::make_unique<ui::AppInit>();
  app.init->executor = adapter;
  app.init->executor_threaded = true;
  ui::RootWindow root;
  root.window_id = kMain;
  app.roots.push_back(std::move(root));

  // One frame of a new size, published; the pacing block of its present.
  auto frame = [&](bool with_input) -> std::optional<gfx::PacingBlock> {
    if (with_input) handle_input(app, kMain, stamp_input_of(ui::ShellInputEvent::Kind::Wheel));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the input comes a while before the build
    window->w += 10;
    ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    EXPECT_TRUE(f.packet);
    if (!f.packet) return std::nullopt;
    adapter->publish(kMain, std::move(f.packet));
    std::optional<gfx::PacingBlock> pacing;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!pacing && std::chrono::steady_clock::now() < end) {
      for (auto& [w, n] : handle->take_notices())
        if (const auto* t = std::get_if<gfx::notice::Timing>(&n); t && w == kMain && t->block.pacing &&
                                                                 t->block.pacing->present_since_built_ms)
          pacing = t->block.pacing;
      if (!pacing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    app.hook().frame_tail(app, kMain, 2);
    app.roots[0].redraw_reasons.clear();
    return pacing;
  };
  const auto answered = frame(true);
  const auto unprompted = frame(false);
  app.hooks.reset();
  app.init.reset();
  adapter.reset();
  handle.reset();  // joins the render thread
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(answered->present_since_input_ms);
  EXPECT_GE(*answered->present_since_input_ms, *answered->present_since_built_ms + 2.0f)
      << "the input came at least the sleep before the build";
  ASSERT_TRUE(unprompted);
  EXPECT_FALSE(unprompted->present_since_input_ms);
}


// DASH_PERF's period line through the loop: the frame tail hands every
// main-window frame to the report, the render thread's frames (outcome 4)
// as well as inline presents (outcome 2), so 120 frames end a period.
std::vector<std::string> period_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.starts_with("[perf] ") && l.find("targets: root ") != std::string::npos) out.push_back(l);
  return out;
}

TEST(ThreadedLoop, PerfReportWritesTheTurnsLineEvery120Frames) {
  constexpr WindowId kMain = 11;
  auto gpu_hooks = std::make_shared<gpu::noop::Hooks>();
  auto window = std::make_shared<FakeWindow>();
  gfx::WindowList windows{{kMain, window}};
  ::testing::internal::CaptureStderr();
  auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(gpu_hooks));
  auto handle = std::make_shared<gfx::ExecutorHandle>(
      std::make_unique<gfx::ThreadedExecutor>(std::move(host), windows, nullptr, false));
  auto adapter = std::make_shared<ExecutorAdapter>(handle);
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, true, [&](std::string_view t) { lines.emplace_back(t); });
  ui::App app;
  auto hooks = std::make_unique<AppSide>(handle, record);
  hooks->frame_perf = record;
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui::AppInit>();
  app.init->executor = adapter;
  app.init->executor_threaded = true;
  ui::RootWindow root;
  root.window_id = kMain;
  app.roots.push_back(std::move(root));
  // As the runner drives a threaded executor: each redraw publishes what
  // it built and closes with outcome 4.
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
      if (f.packet) adapter->publish(kMain, std::move(f.packet));
      app.hook().frame_tail(app, kMain, 4);
      app.roots[0].redraw_reasons.clear();
    }
  };
  run(119);
  EXPECT_TRUE(period_lines(lines).empty()) << "119 frames end no period";
  run(1);
  const auto periods = period_lines(lines);
  app.hooks.reset();
  app.init.reset();
  adapter.reset();
  handle.reset();  // joins the render thread
  ::testing::internal::GetCapturedStderr();
  perf::set_enabled(false);
  ASSERT_EQ(periods.size(), 1u) << (lines.empty() ? "" : lines.back());
  EXPECT_TRUE(periods[0].starts_with("[perf] ui 120 turns (3D, 0 dashboards): cpu/turn mean ")) << periods[0];
  EXPECT_NE(periods[0].find("targets: root 120, +0 other\n"), std::string::npos) << periods[0];
}

TEST_F(Loop, PerfReportWritesTheFramesLineForInlinePresents) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  // Every frame presents (a new size each time), so each is counted once
  // as a further frame (no deck) and once as the main window's.
  std::uint32_t frames = 0;
  while (period_lines(lines).empty() && frames < 200) {
    window->w += 1;
    redraw();
    ++frames;
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_TRUE(periods[0].starts_with("[perf] ")) << periods[0];
  const std::string head = "[perf] " + std::to_string(frames) + " frames (3D, 0 dashboards): cpu/frame mean ";
  EXPECT_TRUE(periods[0].starts_with(head)) << periods[0];
  EXPECT_NE(periods[0].find("targets: root " + std::to_string(frames) + ", +" + std::to_string(frames) + " other"),
            std::string::npos)
      << periods[0];
  EXPECT_LE(frames, 120u);
}

// Releases a held value through a callback from its destructor (where the
// retire thread frees it).
struct OnRelease {
  std::function<void()> f;
  explicit OnRelease(std::function<void()> fn) : f(std::move(fn)) {}
  OnRelease(OnRelease&& o) noexcept : f(std::exchange(o.f, nullptr)) {}
  ~OnRelease() {
    if (f) f();
  }
};

std::optional<perf::SampleStat> sample_named(std::string_view name) {
  for (const perf::SampleStat& s : perf::take_samples())
    if (s.name == name) return s;
  return std::nullopt;
}

TEST_F(Loop, TheMainWindowsFrameSamplesThePoolsRetireFallbacksWhileTheReportRecords) {
  perf::set_enabled(true);
  perf::take_samples();
  app.pipeline_pool = ui::WorkerPool::create(1, "ret", [] {});
  // The retire thread stuck in one release and its channel full: the next
  // batch is released on the caller, and counted.
  std::promise<void> started, unblock;
  std::shared_future<void> go = unblock.get_future().share();
  ui::retire_value(*app.pipeline_pool, OnRelease([&started, go] {
    started.set_value();
    go.wait();
  }));
  started.get_future().wait();
  for (std::size_t i = 0; i < ui::kRetireCapacity; ++i) ui::retire_value(*app.pipeline_pool, i);
  ui::retire_value(*app.pipeline_pool, OnRelease([] {}));

  redraw();
  EXPECT_FALSE(sample_named("retire.fallback.batches")) << "nothing sampled while the report is off";
  ui::frame_trace().set_recording(true);
  window->w += 1;
  redraw();
  std::vector<perf::SampleStat> samples = perf::take_samples();
  ui::frame_trace().set_recording(false);
  auto find = [&](std::string_view name) -> std::optional<perf::SampleStat> {
    for (const perf::SampleStat& s : samples)
      if (s.name == name) return s;
    return std::nullopt;
  };
  const auto batches = find("retire.fallback.batches");
  ASSERT_TRUE(batches) << "the fallback kept for the first recorded frame";
  EXPECT_EQ(batches->sum, 1u);
  EXPECT_EQ(batches->count, 1u);
  EXPECT_TRUE(find("retire.fallback.window_us"));
  // Taken and zeroed: the next recorded frame samples nothing.
  ui::frame_trace().set_recording(true);
  window->w += 1;
  redraw();
  ui::frame_trace().set_recording(false);
  EXPECT_FALSE(sample_named("retire.fallback.batches"));
  // A frame of another root window takes nothing either.
  ui::retire_value(*app.pipeline_pool, OnRelease([] {}));
  ui::RootWindow other;
  other.window_id = 12;
  app.roots.push_back(std::move(other));
  ui::frame_trace().set_recording(true);
  app.hook().window_frame(app, {12, {window->w, window->h}, 1.0f, 0.016f});
  ui::frame_trace().set_recording(false);
  EXPECT_FALSE(sample_named("retire.fallback.batches"));
  EXPECT_EQ(app.pipeline_pool->take_stats().fallback_batches, 1u);
  unblock.set_value();
  perf::set_enabled(false);
}

// An inline executor whose render side reports displaced frames and
// recycled buffers, as a threaded one does.
class DisplacingExecutor final : public gfx::RenderExecutor {
 public:
  explicit DisplacingExecutor(std::unique_ptr<gfx::RenderExecutor> inner) : inner_(std::move(inner)) {}
  void add_window(gfx::TargetId id, ui_shell_gfx::WindowHandle w) override { inner_->add_window(id, std::move(w)); }
  void remove_window(gfx::TargetId id) override { inner_->remove_window(id); }
  void resize(gfx::TargetId id, std::uint32_t w, std::uint32_t h) override { inner_->resize(id, w, h); }
  void configure(gfx::TargetId id) override { inner_->configure(id); }
  void set_vsync(bool on) override { inner_->set_vsync(on); }
  void set_occluded(gfx::TargetId id, bool o) override { inner_->set_occluded(id, o); }
  bool has_deadline(gfx::TargetId id) override { return inner_->has_deadline(id); }
  bool is_due(gfx::TargetId id, bool wanted) override { return inner_->is_due(id, wanted); }
  std::optional<gfx::Instant> next_deadline(gfx::TargetId id) override { return inner_->next_deadline(id); }
  void set_phase_duration(gfx::Duration d) override { inner_->set_phase_duration(d); }
  void set_render_phase_duration(std::optional<gfx::Duration> d) override { inner_->set_render_phase_duration(d); }
  std::string status_text() override { return inner_->status_text(); }
  std::uint32_t max_texture_2d() override { return inner_->max_texture_2d(); }
  std::uint32_t sample_count() override { return inner_->sample_count(); }
  std::pair<std::uint32_t, std::uint32_t> target_size(gfx::TargetId id) override { return inner_->target_size(id); }
  std::vector<gfx::ExtentSummary> extents(gfx::TargetId id) override { return inner_->extents(id); }
  gfx::ExecutorInfo info() override { return inner_->info(); }
  void publish(gfx::TargetId id, gfx::FramePacket packet) override { inner_->publish(id, std::move(packet)); }
  void send(gfx::HostCommand command) override { inner_->send(std::move(command)); }
  gfx::NoticeBatch take_notices() override { return inner_->take_notices(); }
  std::shared_ptr<gfx::RecyclePool> shared_state() override { return inner_->shared_state(); }
  void shutdown() override { inner_->shutdown(); }
  bool is_threaded() override { return false; }
  std::uint64_t superseded_frames() override { return 7; }
  std::pair<std::uint64_t, std::uint64_t> render_stats() override { return {5, 3}; }

 private:
  std::unique_ptr<gfx::RenderExecutor> inner_;
};

TEST(FrameTail, TheReportsPeriodLineCarriesTheRenderSidesDisplacedFramesAndBuffers) {
  constexpr WindowId kMain = 11;
  auto gpu_hooks = std::make_shared<gpu::noop::Hooks>();
  auto window = std::make_shared<FakeWindow>();
  gfx::WindowList windows{{kMain, window}};
  ::testing::internal::CaptureStderr();
  auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(gpu_hooks));
  auto handle = std::make_shared<gfx::ExecutorHandle>(
      std::make_unique<DisplacingExecutor>(std::make_unique<gfx::InlineExecutor>(std::move(host), windows)));
  auto adapter = std::make_shared<ExecutorAdapter>(handle);
  std::vector<std::string> lines;
  // The turns form of the line, which shows both running totals.
  auto record = std::make_shared<FramePerf>(false, true, [&](std::string_view t) { lines.emplace_back(t); });
  ui::App app;
  auto hooks = std::make_unique<AppSide>(handle, record);
  hooks->frame_perf = record;
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui::AppInit>();
  app.init->executor = adapter;
  ui::RootWindow root;
  root.window_id = kMain;
  app.roots.push_back(std::move(root));
  for (int i = 0; i < 120; ++i) {
    window->w += 1;
    ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    bool presented = false;
    if (f.packet) {
      adapter->publish(kMain, std::move(f.packet));
      for (auto& [w, n] : adapter->take_notices())
        if (app.hook().handle_render_event(app, w, n).presented != 2) presented = true;
    }
    app.hook().frame_tail(app, kMain, presented ? 2 : 0);
  }
  app.hooks.reset();
  app.init.reset();
  ::testing::internal::GetCapturedStderr();
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_NE(periods[0].find("packets 120 published 7 dropped"), std::string::npos) << periods[0];
  EXPECT_NE(periods[0].find("bodies.ui 5 returned 3 dropped"), std::string::npos) << periods[0];
}

// A root viewer with no dashboards that never changes: the fakes below
// override only what their test reads.
struct EmptyViewer : RootViewer {
  bool update(float, float, float, float) override { return false; }
  bool land_cuts() override { return false; }
  std::shared_ptr<const dashboard_scene::Scene> record(WindowId, std::uint32_t, std::uint32_t, float) override {
    return nullptr;
  }
  bool content_owed() override { return false; }
  bool dashboard_open() const override { return false; }
  std::size_t dashboards() const override { return 0; }
};

// A viewer whose recording takes a few milliseconds of the frame.
struct SlowRecordingViewer final : EmptyViewer {
  std::shared_ptr<const dashboard_scene::Scene> record(WindowId, std::uint32_t, std::uint32_t, float) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return nullptr;
  }
};
struct SlowRecordingSide final : FrameHooks {
  using FrameHooks::FrameHooks;
  RootViewer* root_viewer(ui::App&, ui::RootWindow&) override { return &viewer; }
  SlowRecordingViewer viewer;
};

// The pair "{mean}/{max}" after `label` in a report line.
std::pair<double, double> figure_after(const std::string& line, const std::string& label) {
  const std::size_t at = line.find(label);
  if (at == std::string::npos) return {-1, -1};
  double mean = -1, max = -1;
  std::sscanf(line.c_str() + at + label.size(), "%lf/%lf", &mean, &max);
  return {mean, max};
}

TEST_F(Loop, TheReportTimesTheViewersRecordingAndThePublishAfterIt) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<SlowRecordingSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  for (int i = 0; i < 120; ++i) {
    window->w += 1;  // every frame builds and presents
    ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    ASSERT_TRUE(f.packet);
    adapter->publish(kMain, std::move(f.packet));
    bool presented = false;
    for (auto& [w, n] : adapter->take_notices())
      if (app.hook().handle_render_event(app, w, n).presented != 2) presented = true;
    // The runner's publish, as long as this.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app.hook().frame_tail(app, kMain, presented ? 2 : 0);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  const auto [encode_mean, encode_max] = figure_after(periods[0], "(encode ");
  EXPECT_GE(encode_mean, 3.0) << periods[0];
  EXPECT_GE(encode_max, encode_mean) << periods[0];
  const auto [publish_mean, publish_max] = figure_after(periods[0], "| publish ");
  EXPECT_GE(publish_mean, 2.0) << periods[0];
  EXPECT_GE(publish_max, publish_mean) << periods[0];
}

TEST_F(Loop, TheMainWindowsTimingReportsFeedTheReportsPacketAge) {
  std::vector<std::string> lines;
  // The turns form of the line, which shows the packet age.
  auto record = std::make_shared<FramePerf>(false, true, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  ui::RootWindow other;
  other.window_id = kMain + 1;
  app.roots.push_back(std::move(other));
  auto timing = [](WindowId w, std::optional<float> age) {
    gfx::TimingBlock block;
    if (age) {
      block.pacing.emplace();
      block.pacing->age_ms = *age;
    }
    return std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, w}});
  };
  app.hook().handle_render_event(app, kMain, timing(kMain, 6.0f));
  app.hook().handle_render_event(app, kMain, timing(kMain, 9.0f));
  app.hook().handle_render_event(app, kMain, timing(kMain, std::nullopt));  // no pacing: no age
  app.hook().handle_render_event(app, kMain + 1, timing(kMain + 1, 40.0f));  // another window's
  for (int i = 0; i < 120; ++i) {
    window->w += 1;
    redraw();
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_FALSE(periods.empty());
  EXPECT_NE(periods[0].find("packet.age 7.50/9.00 (2)"), std::string::npos) << periods[0];
}

TEST_F(Loop, TheInlineFramesAnimationChannelsReachTheReportsLine) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  for (int i = 0; i < 120; ++i) {
    ui::WindowFrame f = app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    // The render side's report of this inline frame: two channels drawn.
    gfx::TimingBlock block;
    block.channel_tally[0] = 1;  // spin
    block.channel_tally[9] = 2;  // flight
    app.hook().handle_render_event(
        app, kMain, std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kMain}}));
    app.hook().frame_tail(app, kMain, 2);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_FALSE(periods.empty());
  EXPECT_NE(periods[0].find(" | live.desc.spin 120 | live.desc.flight 240"), std::string::npos) << periods[0];
}

// The GPU clock's three counters are running totals of the render side;
// its timing notices bring them, either inside the inline frame they
// measure or waiting for the window's next frame (the threaded arm's way).
// A frame that brings none keeps the last ones, so a period's rise is the
// counters' own rise.
struct LoopGpuClock : Loop, ::testing::WithParamInterface<bool> {};

TEST_P(LoopGpuClock, TheCountersRisesReachTheReportsGpuFigure) {
  const bool during_frame = GetParam();
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(true, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  auto timing = [](std::uint32_t skipped, std::uint32_t invalid, std::uint32_t overlong) {
    gfx::TimingBlock block;
    block.clock_skipped = skipped;
    block.clock_invalid = invalid;
    block.clock_overlong = overlong;
    return std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kMain}});
  };
  // Each frame's notices: delivered inside the frame, or before it (they
  // wait, and two waiting reports fold into one).
  auto frame = [&](const std::vector<ui::NoticeBox>& notices) {
    if (!during_frame)
      for (const auto& n : notices) app.hook().handle_render_event(app, kMain, n);
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    if (during_frame)
      for (const auto& n : notices) app.hook().handle_render_event(app, kMain, n);
    app.hook().frame_tail(app, kMain, 2);
  };
  for (int i = 0; i < 120; ++i) frame(i == 10 ? std::vector{timing(1, 1, 0), timing(3, 2, 1)} : std::vector<ui::NoticeBox>{});
  for (int i = 0; i < 120; ++i) frame({});
  for (int i = 0; i < 120; ++i) frame(i == 50 ? std::vector{timing(5, 2, 1)} : std::vector<ui::NoticeBox>{});
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 3u);
  EXPECT_NE(periods[0].find("| gpu (no readings) [3 skipped, 2 refused, 1 inverted] |"), std::string::npos)
      << periods[0];
  EXPECT_NE(periods[1].find("| gpu (no readings) |"), std::string::npos) << "no rise, no counters: " << periods[1];
  EXPECT_NE(periods[2].find("| gpu (no readings) [2 skipped, 0 refused, 0 inverted] |"), std::string::npos)
      << periods[2];
}
INSTANTIATE_TEST_SUITE_P(Delivery, LoopGpuClock, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DuringTheFrame" : "WaitingForTheFrame"; });

// A viewer that changes on every frame but the listed ones.
struct AnimatingViewer final : EmptyViewer {
  bool update(float, float, float, float) override { return !rest.contains(++frames); }
  std::set<int> rest;
  int frames = 0;
};
struct AnimatingSide final : FrameHooks {
  using FrameHooks::FrameHooks;
  RootViewer* root_viewer(ui::App&, ui::RootWindow&) override { return &viewer; }
  AnimatingViewer viewer;
};

TEST_F(Loop, TheReportsAnimationFiguresAreTheClocksStepsAgainstTheFramesWallIntervals) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AnimatingSide>(handle, record);
  h->frame_perf = record;
  // Frame 60 changes nothing: the window rests into frame 61, which comes
  // after a 60 ms gap.
  h->viewer.rest = {60};
  app.hooks = std::move(h);
  Instant now = Instant{} + std::chrono::seconds(100);
  app.clocks.now = [&] { return now; };
  for (int i = 1; i <= 120; ++i) {
    now += std::chrono::milliseconds(i == 61 ? 60 : 20);
    // The runner's clock steps 16 ms a frame whatever the gap.
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    app.hook().frame_tail(app, kMain, 2);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  // Advanced: the 118 frames the window animated into (not the first, not
  // the one after its rest), 16 ms each; wall: those frames' intervals.
  EXPECT_NE(periods[0].find("| anim 1888/2360 ms (advanced/wall) |"), std::string::npos) << periods[0];
  // Every frame after the first has an interval; the 60 ms one is lost.
  EXPECT_NE(periods[0].find("| interval 20.3/60.0 ms, 1 lost, 0 late, 0 held |"), std::string::npos) << periods[0];
}

// A viewer that keeps the maximised states it was handed, one per frame.
struct MaximisedViewer final : EmptyViewer {
  void set_maximized(bool maximized) override { handed.push_back(maximized); }
  bool update(float, float, float, float) override {
    updated_after.push_back(handed.size());
    return false;
  }
  std::vector<bool> handed;
  std::vector<std::size_t> updated_after;
};
struct MaximisedSide final : FrameHooks {
  using FrameHooks::FrameHooks;
  RootViewer* root_viewer(ui::App&, ui::RootWindow&) override { return &viewer; }
  MaximisedViewer viewer;
};

// However the window came to be maximised or restored (its title-bar
// button, the window manager), the viewer hears the state before it steps,
// so its title-bar buttons draw it in that very frame.
TEST_F(Loop, EveryFrameTellsTheViewerWhetherItsWindowIsMaximisedBeforeItSteps) {
  auto h = std::make_unique<MaximisedSide>(handle, nullptr);
  MaximisedViewer& v = h->viewer;
  app.hooks = std::move(h);
  for (const bool maximised : {false, true, true, false}) {
    app.roots[0].maximized = maximised;
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    app.hook().frame_tail(app, kMain, 2);
  }
  EXPECT_EQ(v.handed, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(v.updated_after, (std::vector<std::size_t>{1, 2, 3, 4}));
}

// A deck whose slide pictures are allocated anew on some frames.
struct AllocatingDeck final : RootDeck {
  bool step(float, float, float, float) override { return false; }
  bool covers() const override { return false; }
  std::shared_ptr<const gfx::DeckPacket> frame(std::uint32_t& fresh) override {
    ++frames;
    if (frames <= 3) fresh += 2;
    return nullptr;
  }
  bool take_capture_send() override { return false; }
  void capture_landed(std::uint32_t, std::uint32_t) override {}
  bool content_owed() override { return false; }
  void hud_mode(HudModeInputs&) const override {}
  bool help() const override { return false; }
  int frames = 0;
};
struct DeckSide final : FrameHooks {
  using FrameHooks::FrameHooks;
  RootDeck* root_deck(ui::App&, ui::RootWindow&) override { return &deck; }
  AllocatingDeck deck;
};

TEST_F(Loop, TheDecksFreshPicturesAreTheReportsRecordAllocations) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<DeckSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  for (int i = 0; i < 240; ++i) {
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    app.hook().frame_tail(app, kMain, 2);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_NE(periods[0].find("| alloc.record 6 |"), std::string::npos) << periods[0];
  EXPECT_NE(periods[1].find("| alloc.record 0 |"), std::string::npos) << "recycled since: " << periods[1];
}

// The report classes each frame of the main window against the display's
// frame period (the App's frame interval, the default when unset).
struct PeriodCase {
  const char* name;
  std::chrono::nanoseconds frame_interval;
  const char* classes;  // the period line's class counts over 20 ms frames
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
struct LoopFramePeriod : Loop, ::testing::WithParamInterface<PeriodCase> {};

TEST_P(LoopFramePeriod, FramesAreClassedAgainstTheDisplaysPeriod) {
  std::vector<std::string> lines;
  auto record = std::make_shared<FramePerf>(false, false, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  app.frame_interval = GetParam().frame_interval;
  Instant now = Instant{} + std::chrono::seconds(100);
  app.clocks.now = [&] { return now; };
  for (int i = 0; i < 120; ++i) {
    now += std::chrono::milliseconds(20);
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    app.hook().frame_tail(app, kMain, 2);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_NE(periods[0].find(std::string("| interval 20.0/20.0 ms, ") + GetParam().classes + " |"), std::string::npos)
      << periods[0];
}
INSTANTIATE_TEST_SUITE_P(
    Periods, LoopFramePeriod,
    ::testing::Values(PeriodCase{"Default60Hz", std::chrono::nanoseconds{0}, "0 lost, 0 late, 0 held"},
                      PeriodCase{"Display125Hz", std::chrono::milliseconds(8), "0 lost, 119 late, 0 held"},
                      PeriodCase{"Display200Hz", std::chrono::milliseconds(5), "119 lost, 0 late, 0 held"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loop, TheRenderThreadsReportsAreTheThreadedFramesRenderFigures) {
  app.init->executor_threaded = true;
  std::vector<std::string> lines;
  // The turns form of the line.
  auto record = std::make_shared<FramePerf>(false, true, [&](std::string_view t) { lines.emplace_back(t); });
  auto h = std::make_unique<AppSide>(handle, record);
  h->frame_perf = record;
  app.hooks = std::move(h);
  auto timing = [](float record_ms) {
    gfx::TimingBlock block;
    block.record_ms = record_ms;
    block.frames = 1;
    return std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kMain}});
  };
  for (int i = 0; i < 120; ++i) {
    // What the render thread reported since the window's last frame: a
    // frame on even turns, none on odd ones.
    if (i % 2 == 0) app.hook().handle_render_event(app, kMain, timing(4.0f));
    app.hook().window_frame(app, {kMain, {window->w, window->h}, 1.0f, 0.016f});
    app.hook().frame_tail(app, kMain, 4);
  }
  perf::set_enabled(false);
  const auto periods = period_lines(lines);
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_NE(periods[0].find("| raster 2.00/4.00 (mean/max ms) |"), std::string::npos) << periods[0];
}

}  // namespace
}  // namespace app_loop
