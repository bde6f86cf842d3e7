// The scripted run's ticks, acts, frames and PNG.
#include "tavrin-client/golden_script.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "dashboard/viewer.hpp"
#include "gpu/testing/png.hpp"

namespace {

using namespace tavrin_client;
using K = GoldenStep::Kind;
using Clock = std::chrono::steady_clock;

GoldenRun run_of(std::string_view scene, std::uint32_t hold = 0) {
  GoldenRun run;
  run.scene = *golden_scene_index(scene);
  run.hold = hold;
  return run;
}

GoldenReport quiet_report(std::uint64_t dashboards = 3) {
  GoldenReport r;
  r.dashboards = dashboards;
  return r;
}

// Ticks one frame step apart until a step other than None comes back (or
// `limit` ticks); answers that step and the ticks taken.
std::pair<GoldenStep, std::uint32_t> tick_until_step(GoldenRun& run, Clock::time_point& now,
                                                     const GoldenReport& report, std::uint32_t limit = 1000) {
  for (std::uint32_t i = 1; i <= limit; ++i) {
    now += std::chrono::milliseconds(100);
    GoldenStep s = golden::tick(run, report, now, std::nullopt);
    if (s.kind != K::None) return {s, i};
  }
  return {GoldenStep{}, limit};
}

TEST(GoldenTick, SettlesAfterSixtyTicksThirtyQuietTicksAndFiveSeconds) {
  ::testing::internal::CaptureStderr();
  struct Case {
    std::string_view scene;
    std::uint32_t hold;
    K first;               // the first step after the settle
    bool capture;          // the run asked for its capture
    std::string_view state;
  };
  const Case cases[] = {
      {"ring", 0, K::Dump, true, "Done"},
      {"ring", 2, K::None, false, "Holding(2)"},  // holds instead of dumping
      {"flat", 0, K::SelectFirst, false, "Settling(1)"},
      {"spin", 0, K::AutoRotate, false, "Running(0)"},
  };
  for (const Case& c : cases) {
    GoldenRun run = run_of(c.scene, c.hold);
    Clock::time_point now{};
    // 100 ms a tick: the first quiet tick starts the count, five seconds
    // later (51 ticks) the run has settled; never before tick 60.
    std::uint32_t ticks = 0;
    GoldenStep step;
    for (; ticks < 200 && step.kind == K::None; ++ticks) {
      now += std::chrono::milliseconds(100);
      step = golden::tick(run, quiet_report(), now, std::nullopt);
      if (!std::holds_alternative<GoldenState::Boot>(run.state.value)) break;
    }
    EXPECT_EQ(run.ticks, 60u) << c.scene;
    EXPECT_EQ(step.kind, c.first) << c.scene;
    EXPECT_EQ(run.capture_requested, c.capture) << c.scene;
    EXPECT_EQ(run.state.text(), c.state) << c.scene;
  }
  ::testing::internal::GetCapturedStderr();
}

TEST(GoldenTick, NoDashboardsOrAChangingRevisionNeverSettles) {
  ::testing::internal::CaptureStderr();
  GoldenRun empty = run_of("ring");
  Clock::time_point now{};
  EXPECT_EQ(tick_until_step(empty, now, quiet_report(0), 500).first.kind, K::None);
  // The revision moves every tick: no tick is quiet.
  GoldenRun moving = run_of("ring");
  now = {};
  GoldenReport r = quiet_report();
  for (int i = 0; i < 300; ++i) {
    r.revision = static_cast<std::uint64_t>(i);
    now += std::chrono::milliseconds(100);
    ASSERT_EQ(golden::tick(moving, r, now, std::nullopt).kind, K::None) << i;
  }
  EXPECT_EQ(moving.quiet, 0u);
  // Each busy flag alone keeps the count at 0.
  for (int flag = 0; flag < 6; ++flag) {
    GoldenRun run = run_of("ring");
    GoldenReport busy = quiet_report();
    busy.content_pending = flag == 0;
    busy.cuts_pending = flag == 1;
    busy.viewer_dirty = flag == 2;
    busy.app_busy = flag == 3;
    busy.animating = flag == 4;
    busy.dashboard_busy = flag == 5;
    now = {};
    EXPECT_EQ(tick_until_step(run, now, busy, 200).first.kind, K::None) << flag;
    EXPECT_EQ(run.quiet, 0u) << flag;
  }
  ::testing::internal::GetCapturedStderr();
}

TEST(GoldenTick, TimesOutAfter7200Ticks) {
  GoldenRun run = run_of("ring");
  Clock::time_point now{};
  for (std::uint32_t i = 1; i <= kTimeoutTicks; ++i) {
    now += std::chrono::milliseconds(16);
    ASSERT_EQ(golden::tick(run, quiet_report(0), now, std::nullopt).kind, K::None) << i;
  }
  const GoldenStep s = golden::tick(run, quiet_report(0), now, std::nullopt);
  EXPECT_EQ(s.kind, K::Fail);
  EXPECT_EQ(s.failure, "the run never settled (TIMEOUT_TICKS)");
  EXPECT_EQ(run.state.text(), "Done");
}

TEST(GoldenCapture, AHeldCaptureKeepsItsInstantAndHasTheRunsBudget) {
  // The clock steps until the capture's frame is reached; then neither a
  // frame that waits for its cards and panes nor one whose read-back is on
  // its way moves it, until the capture is written.
  struct Case {
    bool held, sent, captured, steps;
  };
  for (const Case c : {Case{false, false, false, true}, Case{true, false, false, false},
                       Case{false, true, false, false}, Case{true, true, false, false}, Case{true, true, true, true}}) {
    GoldenRun run = run_of("access-picker");
    run.capture_requested = true;
    run.capture_held = c.held;
    run.readback_sent = c.sent;
    run.captured = c.captured;
    EXPECT_EQ(golden::clock_steps(run), c.steps) << c.held << c.sent << c.captured;
  }
  // A dumped run waits for its read-back without a budget of its own, but a
  // held one whose work never ends fails once the run's ticks are spent.
  for (const bool held : {false, true}) {
    GoldenRun run = run_of("access-picker");
    run.state.value = GoldenState::Done{};
    run.capture_requested = true;
    run.capture_held = held;
    run.ticks = kTimeoutTicks - 1;
    Clock::time_point now{};
    EXPECT_EQ(golden::tick(run, quiet_report(), now, std::nullopt).kind, K::None) << held;
    const GoldenStep s = golden::tick(run, quiet_report(), now, std::nullopt);
    if (!held) {
      EXPECT_EQ(s.kind, K::None);
      continue;
    }
    EXPECT_EQ(s.kind, K::Fail);
    EXPECT_EQ(s.failure, "the capture's cards and panes were never made (TIMEOUT_TICKS)");
    // Once its read-back is sent the hold is over: the render side's answer
    // ends the run.
    run.readback_sent = true;
    EXPECT_EQ(golden::tick(run, quiet_report(), now, std::nullopt).kind, K::None);
  }
}

TEST(GoldenFrames, RunningAndHeldFramesCountToTheDump) {
  ::testing::internal::CaptureStderr();
  struct Case {
    std::string_view scene;
    std::uint32_t hold;
    std::uint32_t frames;  // frames until the dump
  };
  for (const Case c : {Case{"spin", 0, 90}, Case{"segue", 0, 12}, Case{"ring", 1, 1}, Case{"ring", 3, 3}}) {
    GoldenRun run = run_of(c.scene, c.hold);
    golden::advance(run, 0, std::nullopt);
    std::uint32_t n = 0;
    GoldenStep s;
    while (s.kind == K::None && n < 1000) {
      s = golden::on_frame(run, 7);
      ++n;
    }
    EXPECT_EQ(n, c.frames) << c.scene << " hold " << c.hold;
    EXPECT_EQ(s.kind, K::Dump) << c.scene;
    EXPECT_TRUE(run.capture_requested);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[golden] spin: settled at tick 0, grid step -, running AutoRotate for 90 frame(s)"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[golden] spin: dumping at tick 0, grid step 7"), std::string::npos) << err;
}

TEST(GoldenDump, OneLinePerRecordingItsTitleEscaped) {
  const struct {
    dashboard::ScriptRecord record;
    const char* line;
  } cases[] = {
      {{"Risk", true, 1200, 3400, 560, 2}, "[golden]   record 'Risk': 1200 glyphs, 3400 rects, 560 opaque, 2 quads"},
      {{"<flat>", false, 0, 0, 0, 0}, "[golden]   record '<flat>': none"},
      {{"a\nb", true, 0, 6, 0, 0}, "[golden]   record 'a\\nb': 0 glyphs, 6 rects, 0 opaque, 0 quads"},
  };
  for (const auto& c : cases) EXPECT_EQ(golden::record_line(c.record), c.line);
  // A long title is capped.
  const std::string line = golden::record_line({std::string(500, 'x'), false, 0, 0, 0, 0});
  EXPECT_LT(line.size(), 200u);
}

TEST(GoldenPng, RowsAreTakenAtTheirPitchAndWrittenOpaqueInRgbaOrder) {
  const std::string dir = ::testing::TempDir();
  // Two pixels a row, rows 256 bytes apart; the second row's padding is
  // not needed.
  std::vector<std::uint8_t> bytes(256 + 8, 0xEE);
  const std::uint8_t px[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::copy(px, px + 8, bytes.begin());
  std::copy(px, px + 8, bytes.begin() + 256);
  for (bool bgra : {false, true}) {
    const std::string path = dir + (bgra ? "bgra.png" : "rgba.png");
    ASSERT_FALSE(golden::write_png(path, 2, 2, 256, bgra, bytes)) << path;
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gpu_testing::read_png(path, rgba, w, h));
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 2u);
    const std::vector<std::uint8_t> want = bgra ? std::vector<std::uint8_t>{30, 20, 10, 255, 70, 60, 50, 255}
                                                : std::vector<std::uint8_t>{10, 20, 30, 255, 50, 60, 70, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 8), want);
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 8, rgba.end()), want);
  }
  // A buffer that ends inside the last row, a pitch under the width, a
  // folder that does not exist: errors, no file.
  EXPECT_TRUE(golden::write_png(dir + "short.png", 2, 2, 256, false, std::span(bytes).first(256 + 4)));
  EXPECT_TRUE(golden::write_png(dir + "pitch.png", 2, 2, 4, false, bytes));
  EXPECT_TRUE(golden::write_png(dir + "no/such/dir.png", 2, 2, 256, false, bytes));
  EXPECT_FALSE(std::filesystem::exists(dir + "short.png"));
}

}  // namespace
