// The render host over the no-op back end: boot, acquire rules, the guard
// and late acquires, passes, read-back rows and failures, extents.
#include "fixture.hpp"

#include "viewer_scene.hpp"

#include "base/panic.hpp"

namespace dashboard_gfx {
namespace {

using testing::NoopHost;
using testing::sheet_frame;
using testing::viewer_frame;

// Targets keep the order of the window list, so index i holds window i + 1. With the default
// config they carry no GPU clock and start idle, free to draw at once.
TEST(HostBoot, OneTargetPerWindowAndOnlyNonDefaultLodIsPrinted) {
  NoopHost n(3);
  RenderHost host = n.boot();
  ASSERT_EQ(host.targets().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(host.targets()[i]->window_id, i + 1);
    EXPECT_FALSE(host.targets()[i]->gpu_clock);
    EXPECT_TRUE(host.targets()[i]->wake.is_idle());
  }
  EXPECT_EQ(n.boot_log.find("[viewer] LOD"), std::string::npos);
  EXPECT_EQ(host.frame_period, Duration(16'666'668));
  EXPECT_TRUE(host.fonts);

  NoopHost m(1);
  // The returned host is dropped straight away; only the log that `boot` stored is of interest.
  m.boot({.lod_allowance_ms = 6.5f});
  EXPECT_NE(m.boot_log.find("[viewer] LOD raster budget: k=8, allowance 6.5 ms, glass 3\n"), std::string::npos);
}

// The fixture's `boot` rethrows after ending its capture, which is how the panic gets here with
// its type and message intact.
TEST(HostBoot, NoWindowIsAnInvariantBreak) {
  NoopHost n(0);
  try {
    n.boot();
    FAIL();
  } catch (const base::Panic& p) {
    EXPECT_EQ(p.message(), "boot takes at least one window");
  }
}

TEST(HostTargets, AddRemoveResize) {
  NoopHost n(1);
  RenderHost host = n.boot();
  auto& ctx = host.gpu_context();
  // Ids need not follow on from the boot windows, but they must be unique: adding 9 again panics
  // instead of replacing the target.
  host.add_target(9, ui_shell_gfx::WindowSurface::create(ctx, std::make_shared<testing::FakeWindow>(1, 1), true));
  try {
    host.add_target(9, ui_shell_gfx::WindowSurface::create(ctx, std::make_shared<testing::FakeWindow>(1, 1), true));
    FAIL();
  } catch (const base::Panic& p) {
    EXPECT_EQ(p.message(), "target TargetId(9) already exists");
  }
  EXPECT_FALSE(host.resize_target(9, 0, 0));  // 0 x 0 is 1 x 1, unchanged
  // Each side is raised to at least 1 on its own, so 10 x 0 becomes 10 x 1, and the result is true
  // because the size changed.
  EXPECT_TRUE(host.resize_target(9, 10, 0));
  EXPECT_EQ(host.target(9).size(), (std::pair<std::uint32_t, std::uint32_t>{10, 1}));
  host.remove_target(9);
  host.remove_target(9);  // quietly nothing
  EXPECT_EQ(host.find(9), nullptr);
}

// A window enlarged past the device's texture limit keeps its surface at
// the limit, so acquires go on succeeding (a surface past it is refused
// and every retry failed validation, printing a line each frame period);
// the cap is said once until the window fits again.
TEST(HostTargets, ASurfaceStaysWithinTheTextureLimitAndSaysSoOnce) {
  NoopHost n(1);
  RenderHost host = n.boot({.texture_override = 1024});
  ASSERT_EQ(host.max_texture_2d(), 1024u);
  RenderTarget& t = host.target(1);
  const auto now = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  // Each side is capped separately: 3000 x 500 becomes 1024 x 500, with the height untouched.
  EXPECT_TRUE(host.resize_target(1, 3000, 500));
  EXPECT_EQ(t.size(), (std::pair<std::uint32_t, std::uint32_t>{1024, 500}));
  EXPECT_TRUE(host.acquire(t, now, Duration(1'000'000))) << "the capped surface hands out frames";
  // The acquired frame is never presented, so it is dropped before the surface changes size again.
  t.surface.surface.discard();
  // The surface does change here, to 1024 x 1024, but the window has not fitted in between, so no
  // second message is due.
  EXPECT_TRUE(host.resize_target(1, 3100, 2000));
  EXPECT_EQ(t.size(), (std::pair<std::uint32_t, std::uint32_t>{1024, 1024}));
  // 3200 x 1500 also caps to 1024 x 1024. The result compares surface sizes, not window sizes,
  // hence false.
  EXPECT_FALSE(host.resize_target(1, 3200, 1500)) << "still capped at the same size";
  EXPECT_TRUE(host.resize_target(1, 800, 600));  // fits again
  EXPECT_TRUE(host.resize_target(1, 1600, 600));  // past it once more: said again
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Four of the resizes go past the limit but just two lines are expected: the first, and the one
  // after 800 x 600 fitted again.
  EXPECT_EQ(err,
            "[render] TargetId(1): the window's 3000x500 is past the texture limit 1024 (DASH_TEX_MAX or the "
            "adapter's); its surface stays at 1024x500, stretched over the window\n"
            "[render] TargetId(1): the window's 1600x600 is past the texture limit 1024 (DASH_TEX_MAX or the "
            "adapter's); its surface stays at 1024x600, stretched over the window\n");
  EXPECT_EQ(err.find("surface error"), std::string::npos);
}

// One target runs through all the cases, so their order matters: Success after Occluded shows that
// a good acquire brings the wake state back to idle. Outdated and Lost configure the surface again
// without a word, while Timeout and Validation print and leave the configuration alone. These four
// set a retry time.
TEST(HostAcquire, StatusesMoveTheWakeState) {
  NoopHost n(1);
  RenderHost host = n.boot();
  RenderTarget& t = host.target(1);
  const auto now = std::chrono::steady_clock::now();
  struct Case {
    gpu::SurfaceStatus status;
    bool frame;
    WakeState::Kind wake;
    const char* err;
  } cases[] = {
      {gpu::SurfaceStatus::Suboptimal, true, WakeState::Kind::Idle, ""},
      {gpu::SurfaceStatus::Occluded, false, WakeState::Kind::Occluded, ""},
      {gpu::SurfaceStatus::Success, true, WakeState::Kind::Idle, ""},
      {gpu::SurfaceStatus::Outdated, false, WakeState::Kind::At, ""},
      {gpu::SurfaceStatus::Lost, false, WakeState::Kind::At, ""},
      {gpu::SurfaceStatus::Timeout, false, WakeState::Kind::At, "surface error: Timeout\n"},
      {gpu::SurfaceStatus::Validation, false, WakeState::Kind::At, "surface error: Validation\n"},
  };
  for (const auto& c : cases) {
    auto configures = n.hooks->configures;
    // The injected status answers the next acquire, so it is set anew for each case.
    t.surface.surface.inject_status(c.status);
    ::testing::internal::CaptureStderr();
    auto frame = host.acquire(t, now, host.frame_period);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(frame.has_value(), c.frame) << gpu::surface_status_name(c.status);
    EXPECT_EQ(t.wake.kind, c.wake) << gpu::surface_status_name(c.status);
    if (c.wake == WakeState::Kind::At) {
      // The retry is counted from the `now` passed in, not from a fresh clock reading, which lets
      // the test compare exactly.
      EXPECT_EQ(t.wake.at, now + host.frame_period);
    }
    const bool reconfigured = c.status == gpu::SurfaceStatus::Outdated || c.status == gpu::SurfaceStatus::Lost;
    EXPECT_EQ(n.hooks->configures, configures + (reconfigured ? 1 : 0));
    // Suboptimal and Success hand out a frame that nobody presents; it is let go so that the next
    // case starts without one.
    t.surface.surface.discard();
  }
}

TEST(HostFrame, GuardRefusalRecordsNothing) {
  NoopHost n(1);
  RenderHost host = n.boot();
  RenderTarget& t = host.target(1);
  // A wake state other than idle makes `render_frame` acquire before it records anything. From
  // idle the acquire would come after recording, and a failure there would still submit.
  t.wake = WakeState::at_instant(std::chrono::steady_clock::now());
  t.surface.surface.inject_status(gpu::SurfaceStatus::Outdated);
  // Compared as a difference, so submits made before this frame do not matter.
  auto submits = n.hooks->count("submit");
  FrameReport r = host.render_frame(1, viewer_frame(1), 0.0);
  EXPECT_FALSE(r.drawn);
  EXPECT_EQ(host.guard_refused, 1u);
  EXPECT_EQ(n.hooks->count("submit"), submits);
  EXPECT_EQ(t.wake.kind, WakeState::Kind::At);
  // The next guard acquire succeeds and the frame draws.
  FrameReport ok = host.render_frame(1, viewer_frame(2), 0.0);
  EXPECT_TRUE(ok.drawn);
  EXPECT_TRUE(ok.presented);
  EXPECT_TRUE(t.wake.is_idle());
}

// The target is idle, so the frame is recorded first and the surface acquired late. By the time
// Occluded comes back the work exists, and it is submitted without a present.
TEST(HostFrame, FailedLateAcquireSubmitsWithoutPresenting) {
  NoopHost n(1);
  RenderHost host = n.boot();
  RenderTarget& t = host.target(1);
  t.readback_requested = true;
  t.surface.surface.inject_status(gpu::SurfaceStatus::Occluded);
  auto presents = n.hooks->presents;
  FrameReport r = host.render_frame(1, viewer_frame(1), 0.0);
  EXPECT_TRUE(r.drawn);
  EXPECT_FALSE(r.presented);
  EXPECT_TRUE(r.submitted_unpresented);
  EXPECT_EQ(n.hooks->presents, presents);
  EXPECT_FALSE(t.readback_requested);  // consumed by the first frame that records
  std::vector<RenderNotice> notices;
  EXPECT_TRUE(after_frame(1, 1, r, true, true, std::nullopt, 1.0, 2.0, true, notices));
  ASSERT_EQ(notices.size(), 3u);  // Readback, Stats, Timing
  auto* rb = std::get_if<notice::Readback>(&notices[0]);
  ASSERT_TRUE(rb);
  // The request is answered even though there is no picture: the notice arrives with empty pixels,
  // so whoever waits for it is not left hanging.
  EXPECT_FALSE(rb->pixels);
  EXPECT_EQ(std::get<notice::Timing>(notices[2]).block.failed_acquires, 1u);
}

// The counts add up over the whole log. After one frame for each window there is one hud pass,
// from window 1, and one resolve pass, from window 2.
TEST(HostFrame, MainWindowGetsHudOthersResolve) {
  NoopHost n(2);
  RenderHost host = n.boot();
  host.render_frame(1, viewer_frame(1), 0.0);
  host.render_frame(2, sheet_frame(1), 0.0);
  EXPECT_EQ(n.hooks->count("pass \"hud\""), 1u);
  EXPECT_EQ(n.hooks->count("pass \"resolve\""), 1u);
  EXPECT_EQ(n.hooks->count("pass \"cylinder\""), 1u);
  EXPECT_EQ(n.hooks->count("pass \"sheet\""), 1u);
  EXPECT_EQ(n.fakes[0]->notified, 0);  // the host alone installs no pre-present callback
  // Removing the main target makes the next window the main one.
  host.remove_target(1);
  // Window 2 now ends its frame with the hud pass, which takes the running count from 1 to 2.
  host.render_frame(2, sheet_frame(2), 0.0);
  EXPECT_EQ(n.hooks->count("pass \"hud\""), 2u);
}

// The scene's head-up display record is prepared after the frame and drawn
// in the main window's final pass; a scene without it draws none there.
TEST(HostFrame, TheScenesHeadUpDisplayDrawsInTheFinalPass) {
  NoopHost n(1, 320, 200);
  RenderHost host = n.boot();
  // Renders one frame and counts the draws logged between the start of the hud pass and its end.
  // The log is cleared first, so earlier frames cannot add to the count.
  auto hud_draws = [&](std::uint64_t generation, bool hud) {
    testing::CylinderOptions o;
    o.cards = 2;
    o.width = 320;
    o.height = 200;
    dashboard_scene::CardsScene scene = testing::cylinder_scene(o);
    if (hud) scene.hud_body = dashboard_scene::Body::make(testing::dashboard_list(6, 300, 40, 1));
    ViewerFrame f = viewer_frame(generation, 320, 200);
    f.viewer_scene = std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{std::move(scene), {}});
    n.hooks->log.clear();
    host.render_frame(1, std::move(f), 0.0);
    std::size_t draws = 0;
    bool in = false;
    for (const auto& l : n.hooks->log) {
      if (l.starts_with("pass \"hud\"")) in = true;
      if (!in) continue;
      if (l == "end pass") break;
      draws += l.starts_with("draw") ? 1 : 0;
    }
    return draws;
  };
  // The pass may hold draws of its own, so the count without a record serves as the baseline
  // instead of zero.
  const std::size_t without = hud_draws(1, false);
  EXPECT_GT(hud_draws(2, true), without);
  EXPECT_EQ(hud_draws(3, false), without) << "the earlier record is not drawn again";
}

// A frame drawn while a channel of the scene runs counts one wake for that
// channel (the render line's "live.desc" figures); a settled one none.
TEST(HostFrame, AFrameOfARunningChannelCountsItsWake) {
  NoopHost n(1, 320, 200);
  RenderHost host = n.boot();
  struct Case {
    const char* what;
    bool curve_runs;
    std::array<std::uint32_t, 10> tally;
  };
  // Ten tallies, one per channel, with the curve's at index 2. The settled case expects all of
  // them to be zero.
  const Case cases[] = {
      {"the curve runs", true, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"settled", false, {}},
  };
  std::uint64_t generation = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CylinderOptions o;
    o.cards = 2;
    o.width = 320;
    o.height = 200;
    dashboard_scene::CardsScene scene = testing::cylinder_scene(o);
    // The tween covers 0 to 1000 and the frame is rendered at 500, so the curve is still under
    // way.
    if (c.curve_runs) scene.channels.curve = dashboard_scene::Tween{0, 1000, 0, 1, dashboard_scene::kLinear};
    ViewerFrame f = viewer_frame(++generation, 320, 200);
    f.viewer_scene = std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{std::move(scene), {}});
    const FrameReport r = host.render_frame(1, std::move(f), 500.0);
    EXPECT_EQ(r.builder.live_animation.has_value(), c.curve_runs);
    EXPECT_EQ(r.channel_tally, c.tally);
  }
}

// The command only leaves a request in the shared state. A sheet frame passes it by and leaves it
// pending; the next viewer frame draws the snapshot and clears it.
TEST(HostFrame, SheetNeverDrawsTheDeckSnapshot) {
  NoopHost n(1);
  RenderHost host = n.boot();
  host.apply_command(command::DeckSnapshot{});
  FrameReport s = host.render_frame(1, sheet_frame(1), 0.0);
  EXPECT_FALSE(s.deck_snapshot_drawn);
  EXPECT_TRUE(host.shared().deck_snapshot_requested);
  FrameReport v = host.render_frame(1, viewer_frame(2), 0.0);
  EXPECT_TRUE(v.deck_snapshot_drawn);
  EXPECT_EQ(v.deck_snapshots, 1u);
  EXPECT_FALSE(host.shared().deck_snapshot_requested);
  EXPECT_EQ(n.hooks->count("pass \"deck snapshot\""), 1u);
}

// Rows are 4 bytes a pixel, rounded up to a multiple of 256: 100 pixels are 400 bytes and take
// 512, 64 are exactly 256 and stay, 65 are 260 and take 512.
TEST(HostFrame, ReadbackRowPitch) {
  EXPECT_EQ(readback_row_pitch(100), 512u);
  EXPECT_EQ(readback_row_pitch(64), 256u);
  EXPECT_EQ(readback_row_pitch(65), 512u);
  NoopHost n(1, 100, 7);
  RenderHost host = n.boot();
  host.target(1).readback_requested = true;
  host.render_frame(1, viewer_frame(1, 100, 7), 0.0);
  EXPECT_EQ(n.hooks->count("copy_texture_to_buffer \"golden resolve\" 100x7 pitch 512"), 1u);
  ASSERT_TRUE(host.target(1).readback);
  EXPECT_EQ(host.target(1).readback->row_pitch, 512u);
  // The padding stays in the stored bytes, the last row's included: 512 x 7 = 3584. Readers must
  // step by `row_pitch`, not by width times 4.
  EXPECT_EQ(host.target(1).readback->bytes.size(), 512u * 7);
  EXPECT_FALSE(host.target(1).readback->bgra);
}

TEST(HostFrame, FailedMapOrReadClearsTheReadback) {
  struct Case {
    bool map_fails;
    const char* err;
  } cases[] = {
      {true, "[golden] FAILED to map the readback: Unknown\n"},
      {false, "[golden] FAILED to read the readback: lost\n"},
  };
  for (const auto& c : cases) {
    NoopHost n(1);
    RenderHost host = n.boot();
    RenderTarget& t = host.target(1);
    t.readback_requested = true;
    host.render_frame(1, viewer_frame(1), 0.0);
    ASSERT_TRUE(t.readback);  // a good read-back stands from the frame before
    // Queued only after the good frame, whose own map or read would otherwise have used up the
    // failure.
    if (c.map_fails) n.hooks->map_results.push_back(gpu::MapStatus::Unknown);
    else n.hooks->read_failures.push_back(std::string("lost"));
    t.readback_requested = true;
    ::testing::internal::CaptureStderr();
    FrameReport r = host.render_frame(1, viewer_frame(2), 0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_TRUE(r.presented);
    // The earlier picture must go, or it could pass for the one just asked for. Presenting is not
    // affected by the failure.
    EXPECT_FALSE(t.readback) << c.err;
  }
}

TEST(HostExtents, SignatureOfNoExtentsAndOfNoTarget) {
  NoopHost n(1);
  RenderHost host = n.boot();
  // A target without extents has a fixed signature other than 0, which keeps it apart from an
  // unknown target, whose signature is 0.
  EXPECT_EQ(host.extents_signature(1), 0xaf63bc4c8601b62cull);
  EXPECT_EQ(host.extents_signature(42), 0u);
  EXPECT_TRUE(host.extent_summaries(42).empty());
  // Placed straight into the renderer, so no card has to be drawn. In the summary the optional
  // pair is reduced to a flag, true here.
  host.target(1).renderer.extents.push_back({7, 128, 64, 1.5f, 1, std::pair{10u, 10u}});
  auto s = host.extent_summaries(1);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0], (ExtentSummary{7, 128, 64, 1.5f, 1, true}));
  EXPECT_NE(host.extents_signature(1), 0xaf63bc4c8601b62cull);
}

// Setting and removing a label each raise the generation by one, while `Poke` leaves it alone, so
// the count goes 1, then 2.
TEST(HostCommands, LabelsBumpTheGeneration) {
  NoopHost n(1);
  RenderHost host = n.boot();
  host.apply_command(command::SetLabel{5, std::make_shared<Label>(Label{"Revenue", 3})});
  host.apply_command(command::Poke{});
  EXPECT_EQ(host.shared().label_generation, 1u);
  EXPECT_EQ(host.shared().labels.at(5)->text, "Revenue");
  host.apply_command(command::RemoveLabel{5});
  EXPECT_EQ(host.shared().label_generation, 2u);
  EXPECT_TRUE(host.shared().labels.empty());
}

TEST(HostFrame, HoldModeUsesTheHeldFrame) {
  NoopHost n(1);
  RenderHost host = n.boot();
  host.hold_frames = true;
  // In hold mode the acquired frame is kept on the target until `render_frame` takes it, which is
  // why the acquire time reported below is 0.
  auto held = host.pre_acquire(1);
  ASSERT_TRUE(held);
  EXPECT_TRUE(host.target(1).held_frame);
  // Read after the early acquire, so any further acquire by `render_frame` would show up as a
  // difference.
  auto acquires = n.hooks->count("acquire surface");
  FrameReport r = host.render_frame(1, viewer_frame(1), 0.0);
  EXPECT_TRUE(r.presented);
  EXPECT_EQ(r.acquire_ms, 0.0f);
  EXPECT_EQ(n.hooks->count("acquire surface"), acquires);  // no second acquire
  EXPECT_FALSE(host.target(1).held_frame);
  // A resize discards a held frame.
  host.pre_acquire(1);
  // 20 x 20 differs from the fixture's 64 x 32, so the surface really changes and the frame held
  // for the old size cannot be used.
  host.resize_target(1, 20, 20);
  EXPECT_FALSE(host.target(1).held_frame);
}

TEST(HostMirrorTest, WakeFlagsAndExtentsFollowTheTargets) {
  NoopHost n(2);
  RenderHost host = n.boot();
  std::mutex lock;
  HostMirror shared;
  // Set directly to stand for the UI's own mark. Publishing an idle target that was not mirrored
  // as blocked must leave it alone.
  shared.wake_flags[1].ui_occluded = true;
  host.publish_shared(lock, shared, {1, 2});
  EXPECT_FALSE(shared.wake_flags[1].blocked);
  EXPECT_TRUE(shared.wake_flags[1].ui_occluded);  // unchanged: the mirror did not move
  EXPECT_EQ(shared.extent_lists[1].signature, 0xaf63bc4c8601b62cull);
  host.target(1).wake = WakeState::occluded();
  host.target(2).renderer.extents.push_back({3, 8, 8, 1.0f, 0, std::nullopt});
  host.publish_shared(lock, shared, {1, 2});
  EXPECT_TRUE(shared.wake_flags[1].mirrored);
  EXPECT_TRUE(shared.wake_flags[1].blocked);
  EXPECT_TRUE(shared.wake_flags[1].ui_occluded);
  ASSERT_EQ(shared.extent_lists[2].list.size(), 1u);
  EXPECT_EQ(shared.extent_lists[2].list[0].id, 3u);
  // The change from occluded back to idle is what clears `ui_occluded` along with `blocked`.
  host.target(1).wake = WakeState::idle();
  host.publish_shared(lock, shared, {1});
  EXPECT_FALSE(shared.wake_flags[1].blocked);
  EXPECT_FALSE(shared.wake_flags[1].ui_occluded);
  // Publishing needs targets that exist: an unknown id panics, unlike `extent_summaries`, which
  // answers with an empty list.
  EXPECT_THROW(host.publish_shared(lock, shared, {9}), base::Panic);
}

// Window 1 keeps both flags and gets its retry time as deadline. Window 2 is occluded, so it stays
// in the list with nothing set. For window 3 the callback answers false, which clears `flag_a`.
TEST(HostMirrorTest, WakeCandidates) {
  NoopHost n(3);
  RenderHost host = n.boot();
  const auto at = std::chrono::steady_clock::now();
  host.target(1).wake = WakeState::at_instant(at);
  host.target(2).wake = WakeState::occluded();
  auto c = host.wake_candidates({{1, true, true}, {2, true, true}, {3, true, false}}, {},
                                [](TargetId id) { return id != 3; });
  ASSERT_EQ(c.size(), 3u);
  EXPECT_TRUE(c[0].flag_a && c[0].flag_b);
  EXPECT_EQ(c[0].deadline, at);
  EXPECT_FALSE(c[1].flag_a || c[1].flag_b || c[1].deadline);  // occluded
  EXPECT_FALSE(c[2].flag_a);                                   // no last packet
  // Ids in the second argument are left out altogether, rather than listed with cleared flags as
  // an occluded window is.
  auto excluded = host.wake_candidates({{1, true, true}, {3, true, true}}, {1}, [](TargetId) { return true; });
  ASSERT_EQ(excluded.size(), 1u);
  EXPECT_EQ(excluded[0].window, 3u);
}

}  // namespace
}  // namespace dashboard_gfx
