// The inline executor and the handle over the no-op back end: presented and
// blocked notices, readback requests, notice merging, recycling and the
// windows the host no longer has.
#include "fixture.hpp"

#include <cstdlib>
#include <functional>

#include "base/panic.hpp"
#include "dashboard-gfx/notices.hpp"
#include "dashboard-scene/scene.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

using testing::NoopHost;
using testing::sheet_frame;
using testing::viewer_frame;

// Copies out the notices of kind T that belong to one window, in list order. Results are copies,
// so callers can pass the temporary that take_notices returns and keep the vector afterwards. An
// empty result covers both a window that is absent and one without that kind.
template <class T>
std::vector<T> of(const std::vector<std::pair<TargetId, RenderNotice>>& list, TargetId window) {
  std::vector<T> out;
  for (const auto& [id, n] : list)
    if (id == window)
      if (const T* x = std::get_if<T>(&n)) out.push_back(*x);
  return out;
}

// Two windows with ids 1 and 2 behind an inline executor. Member order matters: n is built first
// because the handle's initialiser takes its boot and windows, and n is destroyed after the
// handle.
struct InlineFixture : ::testing::Test {
  NoopHost n{2};
  ExecutorHandle handle{std::make_unique<InlineExecutor>(n.boot(), n.windows)};
  // The unchecked cast holds because this fixture builds its handle over an InlineExecutor and
  // nothing else. Tests use the host to inject surface states and to look at targets that the
  // handle does not expose.
  RenderHost& host() { return static_cast<InlineExecutor*>(handle.executor_for_tests())->host(); }
};

// Surrounding blanks and letter case are ignored, so "  TRUE " asks for the inline arm and "No"
// does not. An empty value counts like an unset one: neither asks for it.
TEST(InlineSelection, DashRenderInlineValues) {
  struct Case {
    const char* value;
    bool inline_arm;
  } cases[] = {{"1", true},   {"yes", true}, {"  TRUE ", true}, {"0", false},  {"off", false},
               {"No", false}, {"false", false}, {"", false},    {nullptr, false}};
  // The unset case has a null pointer, so the failure message swaps in a readable word instead of
  // streaming the null.
  for (const auto& c : cases) EXPECT_EQ(inline_requested(c.value), c.inline_arm) << (c.value ? c.value : "(unset)");
}

// Spawn picks the arm and says on stderr which one runs and why; without a
// threaded arm the inline one runs whatever the variable says.
TEST(Spawn, ExecutorLineNamesTheArmAndWhyItRuns) {
  struct Case {
    const char* env;  // DASH_RENDER_INLINE, nullptr: unset
    bool has_threaded_arm;
    bool threaded;
    // Searched for as a substring of the captured stderr, so other output around it does not fail
    // the case.
    const char* line;
  } cases[] = {
      {nullptr, false, false,
       "[render] executor: INLINE (no render thread in this build -- the loop body runs inside publish on the UI "
       "thread; DASH_RENDER_INLINE is unset)\n"},
      {"0", false, false,
       "[render] executor: INLINE (no render thread in this build -- the loop body runs inside publish on the UI "
       "thread; DASH_RENDER_INLINE is unset)\n"},
      {"1", false, false,
       "[render] executor: INLINE (DASH_RENDER_INLINE=1 -- the loop body runs inside publish on the UI thread; "
       "unset it for the render thread)\n"},
      {" yes ", true, false,
       "[render] executor: INLINE (DASH_RENDER_INLINE=1 -- the loop body runs inside publish on the UI thread; "
       "unset it for the render thread)\n"},
      {nullptr, true, true,
       "[render] executor: THREADED (M4b S1b -- the host on the `dashboard-render` thread at normal priority; "
       "DASH_RENDER_INLINE=1 reverts to the inline arm)\n"},
  };
  // The pointer from getenv may stop being valid once setenv or unsetenv runs, so the value is
  // copied into a string before the loop. The optional keeps "unset" apart from "set but empty",
  // and the end of the test needs that difference to put the environment back as it was.
  const char* saved = std::getenv("DASH_RENDER_INLINE");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + (c.has_threaded_arm ? " with" : " without") +
                 " a threaded arm");
    if (c.env) ::setenv("DASH_RENDER_INLINE", c.env, 1);
    else ::unsetenv("DASH_RENDER_INLINE");
    // A new host for each case: spawn takes over executor state, and nothing may carry over from
    // the arm that ran before.
    NoopHost n;
    int factory_calls = 0;
    // Left empty, the factory stands for a build that has no threaded arm; the cases without one
    // pass it to spawn like that.
    ThreadedArmFactory factory;
    if (c.has_threaded_arm) {
      // Stands in for the render thread's executor: the inline arm over the
      // host it is handed, reporting itself threaded.
      struct Threaded final : public RenderExecutor {
        // In the initialiser the outer e is the member and the inner one the parameter, which
        // hides it.
        explicit Threaded(std::unique_ptr<InlineExecutor> e) : e(std::move(e)) {}
        std::unique_ptr<InlineExecutor> e;
        void add_window(TargetId id, ui_shell_gfx::WindowHandle w) override { e->add_window(id, std::move(w)); }
        void remove_window(TargetId id) override { e->remove_window(id); }
        void resize(TargetId id, std::uint32_t w, std::uint32_t h) override { e->resize(id, w, h); }
        void configure(TargetId id) override { e->configure(id); }
        void set_vsync(bool on) override { e->set_vsync(on); }
        void set_occluded(TargetId id, bool o) override { e->set_occluded(id, o); }
        // The three deadline queries give fixed answers instead of forwarding. This test never
        // asks about deadlines; it only needs the interface filled in.
        bool has_deadline(TargetId) override { return false; }
        bool is_due(TargetId, bool wanted) override { return wanted; }
        std::optional<Instant> next_deadline(TargetId) override { return std::nullopt; }
        void set_phase_duration(Duration d) override { e->set_phase_duration(d); }
        void set_render_phase_duration(std::optional<Duration>) override {}
        std::string status_text() override { return e->status_text(); }
        std::uint32_t max_texture_2d() override { return e->max_texture_2d(); }
        std::uint32_t sample_count() override { return 4; }
        std::pair<std::uint32_t, std::uint32_t> target_size(TargetId id) override { return e->target_size(id); }
        std::vector<ExtentSummary> extents(TargetId id) override { return e->extents(id); }
        ExecutorInfo info() override { return e->info(); }
        void publish(TargetId id, FramePacket p) override { e->publish(id, std::move(p)); }
        void send(HostCommand c) override { e->send(std::move(c)); }
        NoticeBatch take_notices() override { return e->take_notices(); }
        std::shared_ptr<RecyclePool> shared_state() override { return e->shared_state(); }
        void shutdown() override { e->shutdown(); }
        // The one answer that tells the two arms apart here: the executor underneath is inline, so
        // h.is_threaded() can be true only if spawn went through the factory.
        bool is_threaded() override { return true; }
        std::uint64_t superseded_frames() override { return 0; }
        std::pair<std::uint64_t, std::uint64_t> render_stats() override { return {0, 0}; }
      };
      // Captures the counter by reference, so it may be called only while this loop iteration is
      // alive. The host is moved on into the inline executor, while the wake callback and the flag
      // are left unused.
      factory = [&](RenderHost host, const WindowList& windows, WakeCallback, bool) -> std::unique_ptr<RenderExecutor> {
        ++factory_calls;
        return std::make_unique<Threaded>(std::make_unique<InlineExecutor>(std::move(host), windows));
      };
    }
    ::testing::internal::CaptureStderr();
    // Spawn reads DASH_RENDER_INLINE here, so the variable has to be set or cleared before this
    // call. The stderr capture is opened just before and closed just after, which keeps the log to
    // what spawn itself prints.
    ExecutorHandle h = ExecutorHandle::spawn(n.windows, {}, {}, nullptr, gpu::Instance::create_noop(n.hooks), factory);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    // The first and the last match are at the same position only if there is a single match. Two
    // absent matches would be equal too, but the check above already fails then.
    EXPECT_EQ(log.find("[render] executor:"), log.rfind("[render] executor:")) << "one executor line: " << log;
    EXPECT_EQ(h.is_threaded(), c.threaded);
    // The " yes " case matters most: a factory is on offer, yet an inline request must win without
    // the factory being called at all, so zero calls are expected.
    EXPECT_EQ(factory_calls, c.threaded ? 1 : 0);
  }
  // The checks in the loop are all EXPECTs, which do not leave the function, so a failed case
  // still gets here and later tests see the environment they started with.
  if (restore) ::setenv("DASH_RENDER_INLINE", restore->c_str(), 1);
  else ::unsetenv("DASH_RENDER_INLINE");
}

TEST_F(InlineFixture, FirstPresentationIsFlaggedOncePerAttachment) {
  // Publishing draws and presents before it returns, so two calls without a take between them
  // leave two presentations to merge into one notice.
  handle.publish(1, viewer_frame(1));
  handle.publish(1, viewer_frame(2));
  // Two presentations merge: the newer generation, first stays set.
  auto list = handle.take_notices();
  auto presented = of<notice::Presented>(list, 1);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].generation, 2u);
  EXPECT_TRUE(presented[0].first);
  handle.publish(1, viewer_frame(3));
  presented = of<notice::Presented>(handle.take_notices(), 1);
  ASSERT_EQ(presented.size(), 1u);
  // The earlier take handed over the notice with the flag set. This one comes from frame 3 alone,
  // so the flag shows the state of the attachment and not of the merge.
  EXPECT_FALSE(presented[0].first);
  EXPECT_EQ(n.fakes[0]->notified, 3);  // the window's pre-present notification ran per frame

  // After removal and a new attachment the window presents "first" again.
  handle.remove_window(1);
  // Same id and same fake window as before. Being "first" belongs to the attachment, so removing
  // the window has to forget it even though the id comes back.
  handle.add_window(1, n.fakes[0]);
  handle.publish(1, viewer_frame(4));
  presented = of<notice::Presented>(handle.take_notices(), 1);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0].first);
}

TEST_F(InlineFixture, NoticesComeInOrderOfFirstWindowAndVariant) {
  // Window 2 goes first on purpose: sorting by id would put window 1 in front, while the expected
  // order follows which window had a notice first.
  handle.publish(2, sheet_frame(1));
  handle.publish(1, viewer_frame(1));
  auto list = handle.take_notices();
  // Each of the two frames gives at least Presented, Stats and Timing, so six entries are the
  // minimum. The indexes below depend on window 2 having exactly three.
  ASSERT_GE(list.size(), 6u);
  EXPECT_EQ(list[0].first, 2u);
  EXPECT_TRUE(std::holds_alternative<notice::Presented>(list[0].second));
  EXPECT_TRUE(std::holds_alternative<notice::Stats>(list[1].second));
  EXPECT_TRUE(std::holds_alternative<notice::Timing>(list[2].second));
  EXPECT_EQ(list[3].first, 1u);
  // Taking drains the queue; a second take with no publish between finds nothing.
  EXPECT_TRUE(handle.take_notices().empty());
}

TEST_F(InlineFixture, BlockedNoticesFollowTheWakeStates) {
  // The reference stays usable through the test because no window is added or removed in it. Each
  // injected status is set right before the publish whose acquire should meet it.
  RenderTarget& t = host().target(1);
  // Idle before, occluded after: reason 1.
  t.surface.surface.inject_status(gpu::SurfaceStatus::Occluded);
  handle.publish(1, viewer_frame(1));
  auto blocked = of<notice::Blocked>(handle.take_notices(), 1);
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].reason, 1);
  // Even a wanted frame is not due while the window is occluded.
  EXPECT_TRUE(handle.is_due(1, true) == false);
  // Occluded before and after, same generation: no notice.
  t.surface.surface.inject_status(gpu::SurfaceStatus::Occluded);
  // Generation 1 is published again on purpose. With the same generation and the window occluded
  // both before and after, nothing has changed that is worth a notice; the next step changes only
  // the generation and gets one.
  handle.publish(1, viewer_frame(1));
  EXPECT_TRUE(of<notice::Blocked>(handle.take_notices(), 1).empty());
  // Occluded after with a fresh packet: reason 1.
  t.surface.surface.inject_status(gpu::SurfaceStatus::Occluded);
  handle.publish(1, viewer_frame(2));
  blocked = of<notice::Blocked>(handle.take_notices(), 1);
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].reason, 1);
  // Visible again: due now; the guard acquire succeeds, no notice.
  handle.set_occluded(1, false);
  // Becoming visible leaves a deadline behind, which the frame published next uses up; once it is
  // presented the window is idle and has none.
  EXPECT_TRUE(handle.has_deadline(1));
  EXPECT_TRUE(handle.next_deadline(1).has_value());
  handle.publish(1, viewer_frame(3));
  auto list = handle.take_notices();
  EXPECT_TRUE(of<notice::Blocked>(list, 1).empty());
  EXPECT_EQ(of<notice::Presented>(list, 1).size(), 1u);
  EXPECT_FALSE(handle.has_deadline(1));
  // Idle before, a failed late acquire leaves a retry: reason 0.
  t.surface.surface.inject_status(gpu::SurfaceStatus::Timeout);
  ::testing::internal::CaptureStderr();
  handle.publish(1, viewer_frame(4));
  // Compared as a whole string, so the failed acquire must print this one line and nothing more.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "surface error: Timeout\n");
  blocked = of<notice::Blocked>(handle.take_notices(), 1);
  ASSERT_EQ(blocked.size(), 1u);
  // Reason 1 came from occlusion. A timeout is only passing and will be retried, which is reported
  // as 0.
  EXPECT_EQ(blocked[0].reason, 0);
  // At(retry) before and a successful acquire: no Blocked notice.
  handle.publish(1, viewer_frame(5));
  EXPECT_TRUE(of<notice::Blocked>(handle.take_notices(), 1).empty());
}

// A window that shows nothing holds no multisampled colour or depth target:
// one added hidden starts without them, an occluded one lets them go, and
// the next frame drawn makes them again and presents.
TEST_F(InlineFixture, AWindowShowingNothingHoldsNoDrawTargets) {
  handle.publish(1, viewer_frame(1));
  // The window must own its targets first, or the check after occluding it would prove nothing.
  EXPECT_TRUE(host().target(1).surface.has_targets());
  handle.set_occluded(1, true);
  EXPECT_FALSE(host().target(1).surface.has_targets());
  EXPECT_FALSE(host().target(1).surface.depth_view.has_value());
  handle.set_occluded(1, false);
  EXPECT_FALSE(host().target(1).surface.has_targets());  // not before a frame draws
  handle.publish(1, viewer_frame(2));
  EXPECT_TRUE(host().target(1).surface.has_targets());
  EXPECT_TRUE(host().target(1).surface.depth_view.has_value());
  auto presented = of<notice::Presented>(handle.take_notices(), 1);
  ASSERT_EQ(presented.size(), 1u);
  // Both publishes happened before this take, so their presentations merged and the newer
  // generation is the one left.
  EXPECT_EQ(presented.back().generation, 2u);

  auto hidden = std::make_shared<testing::FakeWindow>(48, 24);
  // Set before the window is added, because whether to make the draw targets is decided at that
  // point.
  hidden->shown = false;
  handle.add_window(3, hidden);
  EXPECT_FALSE(host().target(3).surface.has_targets());
  // The window is still marked as not shown. An explicit publish draws and presents all the same,
  // and makes the targets on the way.
  handle.publish(3, sheet_frame(1, 48, 24));
  EXPECT_TRUE(host().target(3).surface.has_targets());
  EXPECT_EQ(of<notice::Presented>(handle.take_notices(), 3).size(), 1u);
}

TEST_F(InlineFixture, GoldenReadbackIsAnsweredByTheNextDrawnFrame) {
  // An unknown window gets its answer at once, without a frame and without pixels, so whoever
  // asked is not left waiting for a draw that cannot happen.
  handle.send(command::GoldenReadback{77});  // never added
  auto list = handle.take_notices();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, 77u);
  EXPECT_FALSE(std::get<notice::Readback>(list[0].second).pixels);

  // The request waits in the host until window 1 draws, so it has to be sent before the publish
  // that answers it.
  handle.send(command::GoldenReadback{1});
  handle.publish(1, viewer_frame(1));
  auto rb = of<notice::Readback>(handle.take_notices(), 1);
  ASSERT_EQ(rb.size(), 1u);
  ASSERT_TRUE(rb[0].pixels);
  EXPECT_EQ(rb[0].pixels->row_pitch, 256u);
  EXPECT_EQ(rb[0].pixels->height, 32u);
  // One request is good for one frame: the frame after it carries no readback.
  handle.publish(1, viewer_frame(2));
  EXPECT_TRUE(of<notice::Readback>(handle.take_notices(), 1).empty());

  // A frame drawn but not presented answers without pixels.
  handle.send(command::GoldenReadback{1});
  // The injected state spoils the presentation of the next frame only. The request is still used
  // up and answered, this time with empty pixels.
  host().target(1).surface.surface.inject_status(gpu::SurfaceStatus::Outdated);
  handle.publish(1, viewer_frame(3));
  rb = of<notice::Readback>(handle.take_notices(), 1);
  ASSERT_EQ(rb.size(), 1u);
  EXPECT_FALSE(rb[0].pixels);
}

TEST_F(InlineFixture, ReplacedPacketsFeedTheRecyclePool) {
  auto pool = handle.shared_state();
  auto a = viewer_frame(1);
  // A second owner of the shapes. The packet is also published as a copy, so the local one keeps a
  // reference of its own.
  auto shared_shapes = a.scene.shapes;
  handle.publish(1, a);
  handle.publish(1, viewer_frame(2));  // a's shapes are still held here: dropped
  auto timing = of<notice::Timing>(handle.take_notices(), 1);
  ASSERT_EQ(timing.size(), 1u);
  // Two publishes but one drop: the first had no earlier packet to replace, and the second
  // replaced packet 1, whose shapes had other owners and could not be reused.
  EXPECT_EQ(timing[0].block.dropped, 1u);
  EXPECT_EQ(pool->size(), 0u);
  shared_shapes.reset();
  // Published as a temporary, packet 2 left no reference behind in the test, so replacing it frees
  // its shapes for the pool.
  handle.publish(1, viewer_frame(3));  // packet 2's shapes are ours alone: kept
  timing = of<notice::Timing>(handle.take_notices(), 1);
  // The counters start again after each take, so this shows the third publish alone.
  EXPECT_EQ(timing[0].block.recycled, 1u);
  EXPECT_EQ(pool->size(), 1u);
  // Pooled buffers come back cleared but with their storage, which is the point of keeping them.
  auto buffer = pool->take();
  ASSERT_TRUE(buffer);
  EXPECT_TRUE(buffer->empty());
  EXPECT_GT(buffer->capacity(), 0u);
}

// A replaced packet's viewer scene is retired when the packet held it
// last: the draw lists of its bodies that the new scene does not hold and
// that nobody else does go back to the draw-list pool the viewers record
// from (and count as returned); a body still held elsewhere keeps its list
// and counts as dropped; a body the new scene shares is left alone.
TEST_F(InlineFixture, ReplacedScenesGiveTheirDrawListsBackToThePool) {
  auto pool = handle.shared_state();
  testing::CylinderOptions o;
  // One card for each outcome: card 0 is shared with the new scene, card 1 is owned by the old
  // scene alone, and card 2 is replaced but still held by the test.
  o.cards = 3;
  o.width = 64;
  o.height = 32;
  o.titles = false;
  dashboard_scene::CardsScene a = testing::cylinder_scene(o);
  // Copying the scene copies references to the bodies, so until the next two lines all three cards
  // are shared.
  dashboard_scene::CardsScene b = a;  // card 0's body shared
  b.cards[1].layer0 = dashboard_scene::Body::make(testing::dashboard_list(7));
  b.cards[2].layer0 = dashboard_scene::Body::make(testing::dashboard_list(8));
  dashboard_scene::Body held = a.cards[2].layer0;  // as a card record still holds its cut
  const dashboard_scene::Body shared = a.cards[0].layer0;
  auto frame = [](std::uint64_t generation, dashboard_scene::CardsScene scene) {
    ViewerFrame f = viewer_frame(generation);
    // The scene is moved all the way into the shared pointer. A copy left along the way would hold
    // the bodies and turn returns into drops.
    f.viewer_scene = std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{std::move(scene), {}});
    return f;
  };
  // The move is essential: if the test kept its own scene a, card 1's body would have a second
  // owner and its list would not go back to the pool.
  handle.publish(1, frame(1, std::move(a)));
  // Clears the counts of the first publish, so the timing read below covers the replacement only.
  handle.take_notices();
  handle.publish(1, frame(2, std::move(b)));
  auto timing = of<notice::Timing>(handle.take_notices(), 1);
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(pool->draw_lists()->size(), 1u) << "card 1's list, which nothing else held";
  EXPECT_EQ(timing[0].block.recycled, 2u) << "the stage's shapes and card 1's list";
  EXPECT_EQ(timing[0].block.dropped, 1u) << "card 2's body, still held";
  // Neither body was emptied for reuse: one is held by the test, the other is also part of the
  // scene now on show.
  EXPECT_FALSE(held->base_vertices.empty());
  EXPECT_FALSE(shared->base_vertices.empty());
  auto list = pool->draw_lists()->take();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->base_vertices.empty());
  EXPECT_GT(list->base_vertices.capacity(), 0u) << "its storage comes back with it";
}

TEST_F(InlineFixture, WindowsTheHostNoLongerHasAreIgnored) {
  // From here on id 2 is unknown to the host. The setters must do nothing and the queries must
  // give neutral answers, without a panic.
  handle.remove_window(2);
  handle.resize(2, 100, 100);
  handle.set_occluded(2, true);
  handle.configure(2);
  EXPECT_FALSE(handle.has_deadline(2));
  // With no window to hold it back, the answer is simply the wanted flag passed in.
  EXPECT_TRUE(handle.is_due(2, true));
  EXPECT_FALSE(handle.next_deadline(2));
  EXPECT_EQ(handle.target_size(2), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  EXPECT_TRUE(handle.extents(2).empty());
  handle.publish(1, viewer_frame(1));  // the rest carries on
  EXPECT_EQ(of<notice::Presented>(handle.take_notices(), 1).size(), 1u);
}

TEST_F(InlineFixture, InfoAndSizes) {
  auto info = handle.info();
  EXPECT_EQ(info.sample_count, 4u);
  EXPECT_TRUE(info.ready);
  EXPECT_FALSE(info.gpu_timing);
  EXPECT_EQ(info.max_texture_2d, 16384u);
  EXPECT_EQ(handle.status_text(), "noop");
  EXPECT_EQ(handle.target_size(1), (std::pair<std::uint32_t, std::uint32_t>{64, 32}));
  // Changing the fake window is not noticed by itself; the host reads the new width when configure
  // is called, and the size goes from 64x32 to 120x32.
  n.fakes[0]->w = 120;
  handle.configure(1);
  EXPECT_EQ(handle.target_size(1), (std::pair<std::uint32_t, std::uint32_t>{120, 32}));
  // The packet is 90x40 while the window still says 120x32, and the target follows the packet.
  handle.publish(1, viewer_frame(1, 90, 40));  // the packet's size wins
  EXPECT_EQ(handle.target_size(1), (std::pair<std::uint32_t, std::uint32_t>{90, 40}));
  EXPECT_FALSE(handle.is_threaded());
  EXPECT_EQ(handle.superseded_frames(), 0u);
  EXPECT_EQ(handle.render_stats(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  handle.set_phase_duration(Duration(8'333'334));
  EXPECT_EQ(host().frame_period, Duration(8'333'334));
}

TEST_F(InlineFixture, VsyncSwitchReconfiguresEverySurface) {
  // Read after the fixture is built, since starting up may already have configured surfaces. The
  // switch must then add exactly two, one for each window.
  auto configures = n.hooks->configures;
  handle.set_vsync(false);
  EXPECT_EQ(n.hooks->configures, configures + 2);
  EXPECT_FALSE(host().vsync);
  EXPECT_EQ(host().target(2).surface.config.present_mode, gpu::PresentMode::AutoNoVsync);
}

TEST_F(InlineFixture, ShutdownLeavesNoHost) {
  handle.publish(1, viewer_frame(1));
  handle.shutdown();
  // The publish above left notices pending; shutting down discards them instead of handing them
  // over late.
  EXPECT_TRUE(handle.take_notices().empty());
  try {
    // Taking notices after shutdown is harmless, but publishing panics. FAIL is reached only if it
    // does not.
    handle.publish(1, viewer_frame(2));
    FAIL();
  } catch (const base::Panic& p) {
    EXPECT_EQ(p.message(), "the inline executor is shut down");
  }
  // The handle stays usable after a panic inside an operation.
  EXPECT_FALSE(handle.is_threaded());
}

TEST(NoticeQueue, MergesPerWindow) {
  NoticeQueue q;
  // Window 3 is queued first and keeps its place in front of window 1, even though its second
  // notice arrives later and the ids sort the other way.
  q.push(3, notice::Blocked{3, 0});
  q.push(1, notice::Presented{1, 1.0, 2.0, 5, true});
  q.push(3, notice::Blocked{3, 1});
  q.push(1, notice::Presented{1, 3.0, 4.0, 6, false});
  q.push(1, notice::Readback{std::nullopt, 1});
  q.push(1, notice::Readback{ReadbackPixels{{1, 2, 3, 4}, 1, 1, 256, false}, 1});
  q.push(1, notice::Timing{{.recycled = 2, .failed_acquires = 1, .frames = 1}, 1});
  q.push(1, notice::Timing{{.recycled = 3, .failed_acquires = 0, .frames = 1}, 1});
  // The queue's own take groups notices by window, unlike the flat list of pairs that the handle
  // returns.
  auto batch = q.take();
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].first, 3u);
  ASSERT_EQ(batch[0].second.size(), 1u);
  EXPECT_EQ(std::get<notice::Blocked>(batch[0].second[0]).reason, 1);
  // Six pushes for window 1 shrink to three notices, one for each kind, so the indexes below are
  // Presented, Readback and Timing.
  ASSERT_EQ(batch[1].second.size(), 3u);
  auto p = std::get<notice::Presented>(batch[1].second[0]);
  EXPECT_EQ(p.after_ms, 4.0);
  EXPECT_EQ(p.generation, 6u);
  EXPECT_TRUE(p.first);
  EXPECT_TRUE(std::get<notice::Readback>(batch[1].second[1]).pixels);
  auto t = std::get<notice::Timing>(batch[1].second[2]).block;
  // Timing counters add up: 2 + 3 recycled, 1 + 0 failed acquires and 1 + 1 frames.
  EXPECT_EQ(t.recycled, 5u);
  EXPECT_EQ(t.failed_acquires, 1u);
  EXPECT_EQ(t.frames, 2u);
  EXPECT_TRUE(q.empty());
}

// Within a window each kind keeps one pending notice and merges a newer one
// into it by the kind's rule. Each case pushes its notices for one window and
// checks the one notice of its kind that the take hands over.
TEST(NoticeQueue, EachKindMergesANewerNoticeByItsRule) {
  using dashboard_scene::CardPlacement;
  auto stats = [](std::vector<std::uint32_t> vertices, bool busy, std::vector<CardPlacement> previews) {
    notice::Stats s;
    s.stats[0] = std::move(vertices);
    s.window = 1;
    s.busy = busy;
    // The count has to be read before the previews are moved from on the next line.
    s.figures.thumbnails = std::uint32_t(previews.size());
    s.figures.previews = std::move(previews);
    return s;
  };
  auto timing = [](std::uint32_t frames, std::uint32_t recycled, bool presented, std::optional<GpuTiming> gpu,
                   float record_ms) {
    TimingBlock b;
    // Zero is allowed and counts as one when merged: notices with 0, 0 and 2 frames come to 1 + 1
    // + 2 = 4.
    b.frames = frames;
    b.recycled = recycled;
    b.dropped = 1;
    // The same number also goes into pending, which shows the two rules side by side: from 2 and
    // then 3, failed_acquires adds up to 5 while pending takes the newest value, 3.
    b.failed_acquires = recycled;
    b.presented = presented;
    b.gpu = std::move(gpu);
    b.record_ms = record_ms;
    b.pending = recycled;
    b.channel_tally[2] = 1;
    return notice::Timing{std::move(b), 1};
  };
  const GpuTiming gpu{{{"draw", 2.0}}};
  struct Case {
    const char* name;
    std::vector<RenderNotice> pushed;
    // Gets the single merged notice. It reads it with std::get, which throws if the kind is not
    // the one pushed.
    std::function<void(const RenderNotice&)> check;
  };
  const Case cases[] = {
      {"Presented: the newer times and generation, `first` kept once set",
       {notice::Presented{1, 1.0, 2.0, 5, true}, notice::Presented{1, 3.0, 4.0, 6, false}},
       [](const RenderNotice& n) {
         const auto& p = std::get<notice::Presented>(n);
         EXPECT_EQ(p.before_ms, 3.0);
         EXPECT_EQ(p.after_ms, 4.0);
         EXPECT_EQ(p.generation, 6u);
         EXPECT_TRUE(p.first);
       }},
      {"Presented: `first` set by the newer only",
       {notice::Presented{1, 1.0, 2.0, 5, false}, notice::Presented{1, 3.0, 4.0, 6, true}},
       [](const RenderNotice& n) { EXPECT_TRUE(std::get<notice::Presented>(n).first); }},
      {"Readback: the newer replaces the older",
       {notice::Readback{ReadbackPixels{{9}, 1, 1, 256, false}, 1}, notice::Readback{std::nullopt, 1}},
       [](const RenderNotice& n) { EXPECT_FALSE(std::get<notice::Readback>(n).pixels); }},
      {"DeckSnapshotDone: the newer capture replaces the older",
       {notice::DeckSnapshotDone{1, 5, 10, 10}, notice::DeckSnapshotDone{1, 6, 20, 30}},
       [](const RenderNotice& n) {
         const auto& d = std::get<notice::DeckSnapshotDone>(n);
         EXPECT_EQ(d.key, 6u);
         EXPECT_EQ(d.width, 20u);
         EXPECT_EQ(d.height, 30u);
       }},
      {"Blocked: reasons OR-ed, a clear one after a set one leaves it set",
       {notice::Blocked{1, 1}, notice::Blocked{1, 0}},
       [](const RenderNotice& n) { EXPECT_EQ(std::get<notice::Blocked>(n).reason, 1); }},
      {"Stats: counts appended, busy OR-ed, figures added",
       {stats({3}, true, {}), stats({4, 5}, false, {})},
       [](const RenderNotice& n) {
         const auto& st = std::get<notice::Stats>(n);
         EXPECT_EQ(st.stats[0], (std::vector<std::uint32_t>{3, 4, 5}));
         EXPECT_TRUE(st.busy);
       }},
      {"Stats: a preview rastered again takes the newer figures in its place, the others append",
       {stats({}, false, {{7, {1, 1, 1, 1}, 1.0f}, {8, {2, 2, 2, 2}, 2.0f}}),
        stats({}, false, {{9, {3, 3, 3, 3}, 3.0f}, {7, {5, 5, 5, 5}, 5.0f}})},
       [](const RenderNotice& n) {
         const auto& f = std::get<notice::Stats>(n).figures;
         // Previews 7 and 8 meet 9 and 7. The newer 7 overwrites the older in slot 0, and 9 goes
         // to the end, leaving 7, 8, 9. Thumbnails still add 2 + 2, since they count rasters and
         // not distinct previews.
         ASSERT_EQ(f.previews.size(), 3u);
         EXPECT_EQ(f.previews[0].id, 7u);
         EXPECT_EQ(f.previews[0].raster_ms, 5.0f);
         EXPECT_EQ(f.previews[0].texels[0], 5u);
         EXPECT_EQ(f.previews[1].id, 8u);
         EXPECT_EQ(f.previews[2].id, 9u);
         EXPECT_EQ(f.thumbnails, 4u);  // every raster still counts
       }},
      {"Timing: each notice counts at least one frame",
       {timing(0, 0, false, {}, 1), timing(0, 0, false, {}, 1), timing(2, 0, false, {}, 1)},
       [](const RenderNotice& n) { EXPECT_EQ(std::get<notice::Timing>(n).block.frames, 4u); }},
      {"Timing: counters added, states and times the newest's, presented OR-ed",
       {timing(1, 2, true, gpu, 5), timing(1, 3, false, std::nullopt, 7)},
       [gpu](const RenderNotice& n) {
         const TimingBlock& b = std::get<notice::Timing>(n).block;
         EXPECT_EQ(b.recycled, 5u);
         EXPECT_EQ(b.dropped, 2u);
         EXPECT_EQ(b.failed_acquires, 5u);
         EXPECT_EQ(b.channel_tally[2], 2u);
         EXPECT_TRUE(b.presented);
         ASSERT_TRUE(b.gpu) << "an absent newer GPU timing leaves the older";
         EXPECT_EQ(b.gpu->spans_ms, gpu.spans_ms);
         EXPECT_EQ(b.record_ms, 7.0f);
         EXPECT_EQ(b.pending, 3u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeQueue q;
    // Pushes a copy, so the case's own list stays whole for the kind comparison below.
    for (const RenderNotice& n : c.pushed) q.push(1, n);
    auto batch = q.take();
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(batch[0].second.size(), 1u);
    EXPECT_EQ(batch[0].second[0].index(), c.pushed[0].index());
    c.check(batch[0].second[0]);
    EXPECT_TRUE(q.empty());
  }
}

// A window's take hands over each kind once, in the variant's order
// whatever order they came in, and leaves nothing pending.
TEST(NoticeQueue, HandsEachKindOverOnceInOrder) {
  NoticeQueue q;
  // Pushed roughly back to front, so the order of arrival cannot pass for the variant's order.
  q.push(4, notice::Blocked{4, 1});
  q.push(4, notice::Timing{{.frames = 1}, 4});
  q.push(4, notice::Readback{std::nullopt, 4});
  q.push(4, notice::DeckSnapshotDone{4, 1, 2, 2});
  q.push(4, notice::Stats{{}, 4, false, {}});
  q.push(4, notice::Presented{4, 0, 0, 1, false});
  // A second Blocked merges into the first, so seven pushes give six notices.
  q.push(4, notice::Blocked{4, 0});
  auto batch = q.take();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].first, 4u);
  ASSERT_EQ(batch[0].second.size(), 6u);
  // Position and variant index agree for all six, which proves both the order and that no kind is
  // missing or repeated.
  for (std::size_t i = 0; i < batch[0].second.size(); ++i) EXPECT_EQ(batch[0].second[i].index(), i);
  EXPECT_TRUE(q.take().empty());
}

TEST(RecyclePool, KeepsAtMost32) {
  RecyclePool pool;
  int kept = 0;
  // Each buffer has storage worth keeping, so a refusal can come only from the limit. Of 40 offers
  // 32 are kept and 8 refused, and the return value tells the caller which happened.
  for (int i = 0; i < 40; ++i) kept += pool.offer(Vertices(4)) ? 1 : 0;
  EXPECT_EQ(kept, 32);
  EXPECT_EQ(pool.size(), 32u);
}

}  // namespace
}  // namespace dashboard_gfx
