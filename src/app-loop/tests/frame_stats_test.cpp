// The hand-over beside the frame packet: the render commands queued for a
// window's next frame, the render results folded into one record and added
// to the window's totals, the viewer's direct-draw and backlog flags, and
// the phase-loop diagnostic, over an inline executor on the no-op GPU back
// end with a scripted viewer and deck.
#include <gtest/gtest.h>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "app-loop/frame_stats.hpp"
#include "gpu/noop.hpp"
#include "perf/perf.hpp"

namespace app_loop {
namespace {

namespace gfx = dashboard_gfx;
namespace ui = ui_shell;

std::uint64_t counter_of(const std::vector<std::pair<std::string_view, std::uint64_t>>& counters,
                         std::string_view name) {
  std::uint64_t n = 0;
  for (const auto& [k, v] : counters)
    if (k == name) n += v;
  return n;
}

// ---- render commands ------------------------------------------------------------

TEST(SplitTargetCommands, TheTargetsCommandsMergeAndTheOthersKeepTheirOrder) {
  using C = RenderCommand;
  struct Case {
    const char* what;
    RenderCommands queue;
    std::optional<C> merged;      // for target 1
    std::vector<WindowId> rest;   // the targets left, in order
  };
  const Case cases[] = {
      {"empty queue", {}, std::nullopt, {}},
      {"only others", {C{2, true, {}}, C{3, false, 5.0}}, std::nullopt, {2, 3}},
      {"one of its own among others", {C{2, false, 1.0}, C{1, true, {}}, C{3, true, {}}}, C{1, true, {}}, {2, 3}},
      {"two of its own merge: read-back kept, the earlier input kept",
       {C{1, false, 9.0}, C{2, false, 1.0}, C{1, true, 4.0}, C{1, false, {}}},
       C{1, true, 4.0},
       {2}},
      {"an empty entry ends the queue: its own after it are not taken, others after it are dropped",
       {C{2, false, {}}, C{1, false, 3.0}, std::nullopt, C{1, true, {}}, C{3, false, {}}},
       C{1, false, 3.0},
       {2}},
      {"an empty entry first: nothing is taken or kept", {std::nullopt, C{1, true, {}}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    RenderCommands q = c.queue;
    const std::optional<C> got = split_target_commands(q, 1);
    ASSERT_EQ(got.has_value(), c.merged.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->target, 1u) << c.what;
      EXPECT_EQ(got->readback, c.merged->readback) << c.what;
      EXPECT_EQ(got->input_ms, c.merged->input_ms) << c.what;
    }
    std::vector<WindowId> rest;
    for (const auto& e : q) {
      ASSERT_TRUE(e) << c.what << ": no empty entry is kept";
      rest.push_back(e->target);
    }
    EXPECT_EQ(rest, c.rest) << c.what;
  }
}

// ---- frame results --------------------------------------------------------------

gfx::TimingBlock block_of(std::uint32_t frames, std::uint32_t recycled, float record_ms, std::uint32_t pending,
                          bool presented) {
  gfx::TimingBlock b;
  b.frames = frames;
  b.recycled = recycled;
  b.record_ms = record_ms;
  b.pending = pending;
  b.presented = presented;
  return b;
}

struct CaptureDeck final : RootDeck {
  bool step(float, float, float, float) override { return false; }
  bool covers() const override { return covering; }
  std::shared_ptr<const gfx::DeckPacket> frame(std::uint32_t&) override { return nullptr; }
  bool take_capture_send() override { return false; }
  void capture_landed(std::uint32_t w, std::uint32_t h) override { landed.emplace_back(w, h); }
  bool content_owed() override { return false; }
  void hud_mode(HudModeInputs&) const override {}
  bool help() const override { return false; }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> landed;
  bool covering = false;
};

TEST(FrameStats, AWindowsNoticesFoldIntoOneRecordAndItsTotals) {
  std::vector<std::pair<WindowId, gfx::RenderNotice>> pending;
  gfx::notice::Stats stats;
  stats.stats[0] = {10, 20};
  pending.emplace_back(1, gfx::notice::Timing{block_of(1, 2, 1.5f, 1, false), 1});
  pending.emplace_back(2, gfx::notice::Timing{block_of(1, 9, 9.0f, 0, true), 2});
  pending.emplace_back(1, stats);
  pending.emplace_back(1, gfx::notice::Timing{block_of(2, 3, 2.5f, 0, true), 1});
  pending.emplace_back(3, gfx::notice::Blocked{3, 1});
  pending.emplace_back(1, gfx::notice::DeckSnapshotDone{1, 7, 640, 480});
  const FrameStats got = collect_frame_stats(pending, 1);
  // The other windows' notices stay, in order.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].first, 2u);
  EXPECT_EQ(pending[1].first, 3u);
  ASSERT_TRUE(got.timing);
  EXPECT_EQ(got.timing->frames, 3u);
  EXPECT_EQ(got.timing->recycled, 5u);
  EXPECT_FLOAT_EQ(got.timing->record_ms, 4.0f);
  EXPECT_EQ(got.timing->pending, 0u) << "a state: the newest report's";
  EXPECT_TRUE(got.timing->presented);
  ASSERT_TRUE(got.counts);
  ASSERT_TRUE(got.deck_capture);

  RootFrameState st;
  st.content_owed = true;
  st.totals.frames = 4;
  CaptureDeck deck;
  accumulate_frame_stats(st, &deck, got);
  EXPECT_EQ(st.totals.frames, 7u);
  EXPECT_EQ(st.totals.recycled, 5u);
  EXPECT_EQ(st.totals.vertices, 30u);
  EXPECT_DOUBLE_EQ(st.totals.record_ms, 4.0);
  EXPECT_TRUE(st.totals.latest.presented);
  EXPECT_FALSE(st.content_owed) << "the newest pending word cleared the owed content";
  EXPECT_EQ(st.totals.deck_capture, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
  EXPECT_EQ(deck.landed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{640, 480}}));

  // A record without results changes nothing.
  accumulate_frame_stats(st, &deck, collect_frame_stats(pending, 1));
  EXPECT_EQ(st.totals.frames, 7u);
  EXPECT_EQ(deck.landed.size(), 1u);
}

// ---- the viewer's flags and the phase loop ----------------------------------------

// A viewer whose flags and phase items the test sets; it never changes by
// itself (unless it is told to move without a drawn change), so a window
// over it settles.
class FlagViewer final : public RootViewer {
 public:
  bool update(float, float, float, float) override { return moves; }
  bool land_cuts() override { return false; }
  std::shared_ptr<const dashboard_scene::Scene> record(WindowId, std::uint32_t, std::uint32_t, float) override {
    return nullptr;
  }
  bool content_owed() override { return false; }
  bool dashboard_open() const override { return true; }
  std::size_t dashboards() const override { return 1; }
  bool direct_draw() const override { return direct; }
  std::pair<bool, bool> render_backlog() const override { return {records, preview}; }
  void phase_items(std::vector<std::uint64_t>& out) override { out = items; }
  void phase_step(std::uint64_t item) override { steps.push_back(item); }

  bool direct = false, records = false, preview = false, moves = false;
  std::vector<std::uint64_t> items;
  std::vector<std::uint64_t> steps;
};

TEST(NoteBacklog, CountsEachFlagAndOwesOnlyForABacklogInline) {
  perf::set_enabled(true);
  struct Case {
    const char* what;
    bool direct, records, preview, threaded;
    std::uint8_t answer;
    std::uint64_t direct_count, backlog_count;
  };
  const Case cases[] = {
      {"no flag", false, false, false, false, 0, 0, 0},
      {"direct drawing alone owes nothing", true, false, false, false, 0, 1, 0},
      {"records left over, inline", false, true, false, false, 1, 0, 1},
      {"a preview waiting, inline", false, false, true, false, 1, 0, 1},
      {"a backlog, threaded: the render thread carries it", false, true, false, true, 0, 0, 1},
      {"direct and a backlog, inline: counted as direct, owed", true, false, true, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    FlagViewer v;
    v.direct = c.direct;
    v.records = c.records;
    v.preview = c.preview;
    perf::take_counters();
    EXPECT_EQ(note_backlog(&v, c.threaded), c.answer) << c.what;
    const auto counters = perf::take_counters();
    EXPECT_EQ(counter_of(counters, "live.viewer.direct"), c.direct_count) << c.what;
    EXPECT_EQ(counter_of(counters, "live.viewer.render_backlog"), c.backlog_count) << c.what;
  }
  EXPECT_EQ(note_backlog(nullptr, false), 0);
  perf::set_enabled(false);
}

class StatsWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {200, 100}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<StatsWindow*>(this)}; }
  void pre_present_notify() override {}
};

struct FlagHooks final : FrameHooks {
  using FrameHooks::FrameHooks;
  RootViewer* root_viewer(ui::App&, ui::RootWindow&) override { return &viewer; }
  RootDeck* root_deck(ui::App&, ui::RootWindow&) override { return with_deck ? &deck : nullptr; }
  bool phase_loop(const ui::App&) const override { return phase; }
  std::optional<std::uint64_t> stall_ms(const ui::App&) const override { return stall; }
  FlagViewer viewer;
  CaptureDeck deck;
  bool with_deck = false;
  bool phase = false;
  std::optional<std::uint64_t> stall;
};

struct FlagLoop : ::testing::Test {
  static constexpr WindowId kWin = 21;
  std::shared_ptr<StatsWindow> window = std::make_shared<StatsWindow>();
  std::shared_ptr<gfx::ExecutorHandle> handle;
  std::shared_ptr<ExecutorAdapter> adapter;
  ui::App app;
  FlagHooks* hooks = nullptr;

  FlagLoop() {
    gfx::WindowList windows{{kWin, window}};
    ::testing::internal::CaptureStderr();
    auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(std::make_shared<gpu::noop::Hooks>()));
    ::testing::internal::GetCapturedStderr();
    handle = std::make_shared<gfx::ExecutorHandle>(std::make_unique<gfx::InlineExecutor>(std::move(host), windows));
    adapter = std::make_shared<ExecutorAdapter>(handle);
    auto h = std::make_unique<FlagHooks>(handle, nullptr);
    hooks = h.get();
    app.hooks = std::move(h);
    app.init = std::make_unique<ui::AppInit>();
    app.init->executor = adapter;
    ui::RootWindow root;
    root.window_id = kWin;
    root.fresh = false;
    app.roots.push_back(std::move(root));
    perf::set_enabled(true);
    perf::take_counters();
  }
  ~FlagLoop() override { perf::set_enabled(false); }

  // One redraw as the runner does it with the inline executor; answers the
  // frame (its packet kept only as a mark) and whether any notice asked for
  // more frames.
  struct Redraw {
    bool packet = false;
    bool wants_anim = false;
  };
  Redraw redraw() {
    Redraw r;
    ui::WindowFrame f = app.hook().window_frame(app, {kWin, {200, 100}, 1.0f, 0.016f});
    r.packet = f.packet != nullptr;
    r.wants_anim = f.wants_anim;
    bool presented = false;
    if (f.packet) {
      adapter->publish(kWin, std::move(f.packet));
      for (auto& [w, n] : adapter->take_notices()) {
        const ui::EventOutcome o = app.hook().handle_render_event(app, w, n);
        if (o.wants_anim == 1) r.wants_anim = true;
        if (w == kWin && o.presented != 2) presented = true;
      }
    }
    app.hook().frame_tail(app, kWin, presented ? 2 : 0);
    return r;
  }
  // Redraws until the window builds no packet (at most `n`); true when it settled.
  bool settles(int n = 6) {
    for (int i = 0; i < n; ++i)
      if (!redraw().packet) return true;
    return false;
  }
};

// Drawing directly is how a window draws: with the flag on and nothing
// else to do the window settles, each inline report counting the flag.
TEST_F(FlagLoop, DirectDrawingCountsButLetsTheWindowSettle) {
  hooks->viewer.direct = true;
  const Redraw first = redraw();
  EXPECT_TRUE(first.packet);
  EXPECT_FALSE(first.wants_anim);
  EXPECT_TRUE(settles()) << "an idle directly drawn window stops drawing";
  EXPECT_FALSE(app.roots[0].owed);
  EXPECT_GE(counter_of(perf::take_counters(), "live.viewer.direct"), 1u);
}

// A render backlog keeps the window drawing (each frame built and owed)
// until it clears; then the window settles.
TEST_F(FlagLoop, ARenderBacklogKeepsTheWindowDrawingUntilItClears) {
  ASSERT_TRUE(settles());
  hooks->viewer.records = true;
  for (int i = 0; i < 3; ++i) {
    const Redraw r = redraw();
    EXPECT_TRUE(r.packet) << i;
    EXPECT_TRUE(r.wants_anim) << i;
  }
  EXPECT_EQ(counter_of(perf::take_counters(), "live.viewer.render_backlog"), 3u);
  hooks->viewer.records = false;
  EXPECT_TRUE(settles());
}

// A threaded frame's tail counts a set flag once per frame.
TEST_F(FlagLoop, AThreadedFramesTailCountsAFlag) {
  app.init->executor_threaded = true;
  hooks->viewer.direct = true;
  (void)app.hook().window_frame(app, {kWin, {200, 100}, 1.0f, 0.016f});
  app.hook().frame_tail(app, kWin, 4);
  hooks->viewer.direct = false;
  (void)app.hook().window_frame(app, {kWin, {200, 100}, 1.0f, 0.016f});
  app.hook().frame_tail(app, kWin, 4);
  EXPECT_EQ(counter_of(perf::take_counters(), "live.viewer.render_backlog"), 1u);
}

// The phase loop: on a window with a deck, with the switch on and phase
// items to take, each frame steps the first item, counts "live.phase.loop"
// and owes the next frame; without any of the three nothing happens.
TEST_F(FlagLoop, ThePhaseLoopStepsTheFirstItemEachFrameOfTheDecksWindow) {
  struct Case {
    const char* what;
    bool deck, on;
    std::vector<std::uint64_t> items;
    bool loops;
  };
  const Case cases[] = {
      {"deck, on, items", true, true, {7, 8}, true},
      {"no deck", false, true, {7, 8}, false},
      {"switched off", true, false, {7, 8}, false},
      {"no items (nothing open, or busy)", true, true, {}, false},
  };
  for (const Case& c : cases) {
    hooks->with_deck = c.deck;
    hooks->phase = c.on;
    hooks->viewer.items = c.items;
    hooks->viewer.steps.clear();
    hooks->root_state(kWin).last_description.reset();
    (void)settles();
    perf::take_counters();
    hooks->viewer.steps.clear();
    for (int i = 0; i < 3; ++i) {
      const Redraw r = redraw();
      EXPECT_EQ(r.wants_anim, c.loops) << c.what << " frame " << i;
      EXPECT_EQ(app.roots[0].owed, c.loops) << c.what << " frame " << i;
    }
    const std::uint64_t loops = counter_of(perf::take_counters(), "live.phase.loop");
    if (c.loops) {
      EXPECT_EQ(loops, 3u) << c.what;
      EXPECT_EQ(hooks->viewer.steps, (std::vector<std::uint64_t>{7, 7, 7})) << c.what;
    } else {
      EXPECT_EQ(loops, 0u) << c.what;
      EXPECT_TRUE(hooks->viewer.steps.empty()) << c.what;
    }
  }
}

// A read-back queued for the window builds its next frame once, and an
// input queued beside it rides in that frame's packet.
TEST_F(FlagLoop, QueuedCommandsReachTheWindowsNextFrameOnly) {
  ASSERT_TRUE(settles());
  int readbacks = 0;
  hooks->on_readback = [&](WindowId, float, const gfx::notice::Readback&) { ++readbacks; };
  hooks->request_readback(kWin + 1);  // another window's: stays queued
  hooks->note_input(kWin, 5.0);
  hooks->request_readback(kWin);
  hooks->note_input(kWin, 9.0);  // later: the earlier one is the frame's
  ui::WindowFrame f = app.hook().window_frame(app, {kWin, {200, 100}, 1.0f, 0.016f});
  ASSERT_TRUE(f.packet);
  EXPECT_EQ(std::get<gfx::ViewerFrame>(f.packet->packet).stamps.input_ms, std::optional<double>(5.0));
  adapter->publish(kWin, std::move(f.packet));
  for (auto& [w, n] : adapter->take_notices()) app.hook().handle_render_event(app, w, n);
  app.hook().frame_tail(app, kWin, 2);
  EXPECT_EQ(readbacks, 1);
  EXPECT_FALSE(hooks->take_input(kWin));
  EXPECT_TRUE(settles()) << "taken once";
  EXPECT_EQ(readbacks, 1);
}

// A threaded window whose viewer moved without a drawn change (a press
// that arms a click) builds no packet: it would draw the picture already
// drawn, a whole raster, and the release's packet would wait behind it.
// It stays owed, so it steps again. What draws from the packet or needs
// it to come round keeps it.
TEST_F(FlagLoop, AThreadedFrameThatDrawsThePictureAlreadyDrawnBuildsNone) {
  struct Case {
    const char* what;
    bool threaded, readback, owed_content, backlog, moves, deck_covers;
    bool packet;
  };
  const Case cases[] = {
      {"the viewer moved, nothing drawn changed", true, false, false, false, true, false, false},
      {"the same on the inline executor, which draws only what it is handed", false, false, false, false, true, false,
       true},
      {"a read-back asked for", true, true, false, false, true, false, true},
      {"content the render side still owes", true, false, true, false, true, false, true},
      {"a backlog in a window still owed", true, false, false, true, true, false, false},
      {"a backlog in a window no longer owed", true, false, false, true, false, false, true},
      {"a deck over the viewer (its part is not described)", true, false, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    app.init->executor_threaded = false;
    hooks->viewer = FlagViewer{};
    hooks->with_deck = false;
    hooks->deck.covering = false;
    hooks->root_state(kWin).last_description.reset();
    ASSERT_TRUE(settles()) << c.what;
    app.init->executor_threaded = c.threaded;
    if (c.threaded) {
      // The render side's last report: glyphs pending or not.
      gfx::TimingBlock block;
      block.frames = 1;
      block.pending = c.owed_content ? 1 : 0;
      app.hook().handle_render_event(
          app, kWin, std::make_shared<ui::RenderNotice>(ui::RenderNotice{gfx::notice::Timing{block, kWin}}));
    }
    hooks->viewer.moves = c.moves;
    hooks->viewer.records = c.backlog;
    hooks->with_deck = c.deck_covers;
    hooks->deck.covering = c.deck_covers;
    if (c.readback) hooks->request_readback(kWin);
    const ui::WindowFrame f = app.hook().window_frame(app, {kWin, {200, 100}, 1.0f, 0.016f});
    EXPECT_EQ(f.packet != nullptr, c.packet) << c.what;
    EXPECT_EQ(f.wants_anim, c.moves || c.owed_content || c.deck_covers) << c.what << ": still owed";
    if (f.packet) {
      adapter->publish(kWin, f.packet);
      for (auto& [w, n] : adapter->take_notices()) app.hook().handle_render_event(app, w, n);
    }
    app.hook().frame_tail(app, kWin, c.threaded ? 4 : 2);
  }
  app.init->executor_threaded = false;
}

// The stall setting: every 30th frame of the deck's window sleeps the
// setting's milliseconds and counts "stall.injected"; a window without a
// deck, or a setting of 0, never stalls.
TEST_F(FlagLoop, AStallSettingSleepsEveryThirtiethFrameOfTheDecksWindow) {
  struct Case {
    const char* what;
    bool deck;
    std::optional<std::uint64_t> ms;
    std::vector<std::int64_t> sleeps;  // over 65 frames
  };
  const Case cases[] = {
      {"deck, 40 ms", true, 40, {40, 40}},
      {"no deck", false, 40, {}},
      {"a setting of 0", true, 0, {}},
      {"no setting", true, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    ui::App fresh_app;
    auto h = std::make_unique<FlagHooks>(handle, nullptr);
    FlagHooks& hk = *h;
    std::vector<std::int64_t> slept;
    hk.stall_sleep = [&](std::chrono::milliseconds d) { slept.push_back(d.count()); };
    hk.with_deck = c.deck;
    hk.stall = c.ms;
    fresh_app.hooks = std::move(h);
    fresh_app.init = std::make_unique<ui::AppInit>();
    fresh_app.init->executor = adapter;
    ui::RootWindow root;
    root.window_id = kWin;
    root.fresh = false;
    fresh_app.roots.push_back(std::move(root));
    perf::take_counters();
    for (int i = 0; i < 65; ++i) {
      (void)fresh_app.hook().window_frame(fresh_app, {kWin, {200, 100}, 1.0f, 0.016f});
      fresh_app.hook().frame_tail(fresh_app, kWin, 0);
    }
    EXPECT_EQ(slept, c.sleeps) << c.what;
    EXPECT_EQ(counter_of(perf::take_counters(), "stall.injected"), c.sleeps.size()) << c.what;
  }
}

}  // namespace
}  // namespace app_loop
