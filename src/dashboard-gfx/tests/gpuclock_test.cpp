// The GPU clock: reading a slot's stamps (unchanged spans, inverted and
// overlong brackets, lead), and the ring over the no-op back end (a slot
// still in flight skips a frame; a reading arrives a frame later).
#include "dashboard-gfx/gpuclock.hpp"
#include "fixture.hpp"

#include <cmath>

namespace dashboard_gfx::gpuclock {
namespace {

using Stamps = std::array<std::uint64_t, 8>;

// Stamps 0 and 1 are the frame's bracket, 2 and 3 the cylinder span, 4 and 5 the overlay span. In
// the first case the cylinder runs from 110 to 150, so 40 ticks give 0.04 ms. Lead is how far a
// span starts before the bracket: begin 100 and start 80 give 0.02 ms. A span of 130 ticks in a
// bracket of 50 counts as overlong and yields no duration.
TEST(ReadStamps, ByTable) {
  struct Case {
    const char* name;
    Stamps t;
    std::array<std::uint64_t, 4> prev;
    bool result;
    std::optional<float> cyl, ovl, lead;
    std::uint32_t overlong;
  } cases[] = {
      {"first read compares with zeros", {100, 200, 110, 150, 160, 190, 0, 0}, {}, true, 0.04f, 0.03f, std::nullopt, 0},
      {"spans not written this frame", {100, 200, 110, 150, 160, 190, 0, 0}, {110, 150, 160, 190}, true, std::nullopt,
       std::nullopt, std::nullopt, 0},
      {"inverted bracket", {200, 100, 0, 0, 0, 0, 0, 0}, {}, false, std::nullopt, std::nullopt, std::nullopt, 0},
      {"span longer than the bracket", {100, 150, 10, 140, 0, 0, 0, 0}, {}, true, std::nullopt, std::nullopt, 0.09f, 1},
      {"span started before the begin stamp", {100, 200, 80, 150, 0, 0, 0, 0}, {}, true, 0.07f, std::nullopt, 0.02f, 0},
      {"span ending after the end: no duration, still a lead", {100, 200, 90, 250, 0, 0, 0, 0}, {}, true, std::nullopt,
       std::nullopt, 0.01f, 0},
  };
  for (const auto& c : cases) {
    auto prev = c.prev;
    std::uint32_t overlong = 0;
    auto r = read_stamps(c.t, prev, 1000.0f, overlong);  // 1000 ns a tick: 1 tick = 0.001 ms
    ASSERT_EQ(r.has_value(), c.result) << c.name;
    EXPECT_EQ(overlong, c.overlong) << c.name;
    // Whatever the outcome, `prev` must end up holding this read's span stamps, because the next
    // read tells an unwritten span by its equality with them.
    EXPECT_EQ(prev, (std::array<std::uint64_t, 4>{c.t[2], c.t[3], c.t[4], c.t[5]})) << c.name;
    if (!r) continue;
    auto near = [](std::optional<float> a, std::optional<float> b) {
      // Two readings agree when both are missing, or both are present and within 1e-5 ms.
      return a.has_value() == b.has_value() && (!a || std::fabs(*a - *b) < 1e-5f);
    };
    EXPECT_TRUE(near(r->cylinder_ms, c.cyl)) << c.name;
    EXPECT_TRUE(near(r->overlay_ms, c.ovl)) << c.name;
    EXPECT_TRUE(near(r->lead_ms, c.lead)) << c.name;
  }
}

// Members initialise in order, so the host boots from `n` before the device is taken from it. The
// clock waits for `make`, which lets a test set its hooks first.
struct ClockOnNoop : ::testing::Test {
  testing::NoopHost n{1};
  RenderHost host = n.boot(RenderConfig{.gpu_timing = true});
  std::unique_ptr<GpuClock> clock;
  gpu::Device device = host.gpu_context().device;

  void make(bool scratch) {
    ::testing::internal::CaptureStderr();
    clock = create(host.gpu_context(), gpu::TextureFormat::Rgba8UnormSrgb, 4, scratch);
    log = ::testing::internal::GetCapturedStderr();
  }
  // Runs one whole clock cycle. The maps are requested after the submit, since the stamps they
  // read are written by the submitted commands.
  std::optional<GpuTiming> frame() {
    auto enc = device.create_command_encoder("frame");
    clock->begin_frame(enc);
    clock->close_frame(enc);
    device.submit(std::move(enc));
    clock->request_maps();
    return clock->collect();
  }
  std::string log;
};

TEST_F(ClockOnNoop, ReadingArrivesAFrameLaterWithItsAge) {
  // Stamps advance by 250,000 ticks, so at 1 ns a tick a begin and end one step apart read as 0.25
  // ms.
  n.hooks->timestamp_step = 250'000;
  make(true);
  EXPECT_NE(log.find("[perf] gpu clock: TIMESTAMP_QUERY on, 1.000 ns per tick, 4-deep ring, bracket SCRATCH -- two "
                     "1x1 passes, the first cut (DASH_GPU_BRACKET=scratch)"),
            std::string::npos)
      << log;
  EXPECT_TRUE(clock->enabled());
  EXPECT_FALSE(clock->passes_mode());
  EXPECT_FALSE(frame());  // closed, not yet resolved
  auto t = frame();       // the first frame's stamps, one frame old
  ASSERT_TRUE(t);
  ASSERT_FALSE(t->spans_ms.empty());
  EXPECT_EQ(t->spans_ms.front().first, "frame");
  EXPECT_NEAR(t->spans_ms.front().second, 0.25, 1e-6);
  EXPECT_EQ(t->spans_ms.back(), (std::pair<std::string, double>{"age", 1.0}));
  EXPECT_EQ(clock->counters(), (std::array<std::uint32_t, 3>{0, 0, 0}));
}

TEST_F(ClockOnNoop, SlotStillInFlightSkipsTheFrame) {
  n.hooks->complete_at_once = false;  // maps complete only on a waiting poll
  make(false);
  // Four frames use up the 4-deep ring with no map completed, yet none is skipped so far.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(frame());
  EXPECT_EQ(clock->counters()[0], 0u);
  EXPECT_FALSE(frame());  // slot 0 is mapping still
  // An empty result alone would not show the skip, as the earlier frames gave none either; the
  // first counter does.
  EXPECT_EQ(clock->counters()[0], 1u);
}

TEST(ClockCreation, NoTimestampQueriesGiveADisabledClock) {
  testing::NoopHost n{1};
  // Cleared before boot, because the device takes its features there. `create` still returns a
  // clock object, so callers ask `enabled` rather than test for null.
  n.hooks->features = 0;
  RenderHost host = n.boot();
  ::testing::internal::CaptureStderr();
  auto clock = create(host.gpu_context(), gpu::TextureFormat::Rgba8UnormSrgb, 4, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[perf] gpu clock: the device has no TIMESTAMP_QUERY -- the perf line prints `gpu -`\n");
  EXPECT_FALSE(clock->enabled());
}

}  // namespace
}  // namespace dashboard_gfx::gpuclock
