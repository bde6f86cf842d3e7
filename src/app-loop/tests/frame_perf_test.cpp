// The frame-thread performance report: the start line, frame classes and
// the HOLD/LATE line, period ends, the two period line forms, the toggle
// follow-up and the animation line.
#include <gtest/gtest.h>

#include "app-loop/frame_perf.hpp"
#include "perf/perf.hpp"

namespace app_loop {
namespace {

using namespace std::chrono_literals;

// Gathers every line the report writes. The sink holds a pointer to this object, so a Lines must
// stay in place and outlive the FramePerf that writes to it; the tests declare it first for that
// reason.
struct Lines {
  std::vector<std::string> all;
  FramePerf::Sink sink() {
    return [this](std::string_view s) { all.emplace_back(s); };
  }
  // Counts lines that contain the text, not occurrences: two matches within one line add one.
  int count(std::string_view needle) const {
    int n = 0;
    for (const auto& l : all)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }
  // Returns the first matching line, or an empty string when there is none, so a failed lookup
  // shows up as an empty line in the later checks.
  std::string find(std::string_view needle) const {
    for (const auto& l : all)
      if (l.find(needle) != std::string::npos) return l;
    return {};
  }
};

// One frame against a 60 Hz period. Only the interval and the idle.wait mark vary; the x mark is
// there so that the marks part of a line has something to print.
FrameFigures frame(float interval, bool idle = false) {
  FrameFigures f;
  f.interval = interval;
  f.period = 16.666666f;
  f.prepare = 1;
  f.raster = 2;
  f.present = 0.5f;
  f.between = interval;
  f.marks.emplace_back("x", 1);
  if (idle) f.marks.emplace_back("idle.wait", 1);
  return f;
}

TEST(FramePerf, StartLineNamesTheRenderThreadsLine) {
  Lines a, b;
  FramePerf inline_perf(false, false, a.sink());
  FramePerf threaded(false, true, b.sink());
  EXPECT_EQ(a.all.at(0), "[perf] DASH_PERF=1: frame-thread CPU every 120 frames; level toggles + 30 frames after\n");
  EXPECT_EQ(b.all.at(0),
            "[perf] DASH_PERF=1: frame-thread CPU every 120 frames; level toggles + 30 frames after; the render "
            "thread's line every 120 of ITS frames\n");
  // The perf switch is shared by the whole process, so each test leaves it off for the next.
  perf::set_enabled(false);
}

TEST(FramePerf, FrameClassesByTable) {
  // With the 16.67 ms period, 40 ms is 2.4 periods. An idle wait makes that a HOLD, unless the
  // request latency exceeds 1.5 periods, 25 ms: 10 ms stays a HOLD, 30 ms turns it LATE.
  struct Case {
    float interval;
    bool idle;
    std::optional<float> latency;
    const char* line;  // nullptr: on time
  } cases[] = {
      {16.6f, false, std::nullopt, nullptr},
      {33.4f, false, std::nullopt, "[perf] LATE frame: interval 33.4 ms"},   // 2x: late
      {50.0f, false, std::nullopt, "[perf] LATE frame: interval 50.0 ms"},   // 3x: lost
      {40.0f, true, std::nullopt, "[perf] HOLD frame: interval 40.0 ms"},    // idle, no latency
      {40.0f, true, 10.0f, "[perf] HOLD frame: interval 40.0 ms"},          // idle, latency within 1.5x
      {40.0f, true, 30.0f, "[perf] LATE frame: interval 40.0 ms"},          // idle, but a late request
  };
  for (const auto& c : cases) {
    Lines l;
    // A new report for each case, so no earlier frame exists and the "two back" part must print
    // zeros and no marks.
    FramePerf p(false, false, l.sink());
    FrameFigures f = frame(c.interval, c.idle);
    f.request_latency = c.latency;
    p.report(f, false, 1);
    if (c.line) {
      EXPECT_EQ(l.count(c.line), 1) << c.interval;
      const std::string line = l.find(c.line);
      EXPECT_NE(line.find("| marks: x=1"), std::string::npos) << line;
      EXPECT_NE(line.find("| two back: between 0.00 cpu 0.00 acquire 0.00 gpu - | marks: (nothing marked) | idle: "
                          "start: init 0 poll 0 cancelled 0 resumed 0 | wake: data 0 pump 0"),
                std::string::npos)
          << line;
    } else {
      EXPECT_EQ(l.all.size(), 1u);  // the start line only
    }
  }
  perf::set_enabled(false);
}

TEST(FramePerf, PeriodEndsAfter120FramesOrAfter2sWithOtherWindows) {
  Lines l;
  FramePerf p(true, false, l.sink());
  // All 120 reports carry this same instant, so no time passes between them and only the frame
  // count can end the period.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 119; ++i) p.report_at(frame(16.6f), false, 3, t0);
  EXPECT_EQ(l.count("[perf] 119 frames"), 0);
  p.report_at(frame(16.6f), false, 3, t0);
  const std::string line = l.find("[perf] 120 frames (3D, 3 dashboards)");
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("| gpu (no readings) | interval 16.6/16.6 ms, 0 lost, 0 late, 0 held |"), std::string::npos)
      << line;
  EXPECT_NE(line.find("| targets: root 120, +0 other\n"), std::string::npos) << line;

  // Other windows count ticks; 2 s after the period start one of them ends it.
  Lines m;
  FramePerf q(false, true, m.sink());
  q.report_at(frame(16.6f), true, 1, std::chrono::steady_clock::now());
  // One root frame is far short of 120, but 3 s is past the 2 s limit. The tick both ends the
  // period and is counted in it, as "+1 other".
  q.on_frame_at(std::chrono::steady_clock::now() + 3s);
  const std::string turns = m.find("[perf] ui 1 turns (flat, 1 dashboards)");
  ASSERT_FALSE(turns.empty());
  EXPECT_NE(turns.find("| request_ms - |"), std::string::npos) << turns;
  EXPECT_NE(turns.find("| targets: root 1, +1 other\n"), std::string::npos) << turns;
  perf::set_enabled(false);
}

TEST(FramePerf, GpuReadingsAndCounterRises) {
  Lines l;
  FramePerf p(true, false, l.sink());
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 120; ++i) {
    FrameFigures f = frame(16.6f);
    // A single reading in the period, so both figures of each pair are equal and the reading count
    // is 1.
    if (i == 5) f.gpu_reading = GpuReading{1.0f, std::nullopt, std::nullopt, 4.0f, 0};
    // The skipped figure is a running total that rises once, from 0 to 2, and then holds for 20
    // frames. The line must show the rise, 2, and not the sum over frames, 40.
    f.gpu_skipped = i >= 100 ? 2 : 0;
    p.report_at(f, false, 0, t0);
  }
  const std::string line = l.find("[perf] 120 frames");
  EXPECT_NE(line.find("| gpu 4.00/4.00 ms (1) cyl 1.00/1.00 (1) [2 skipped, 0 refused, 0 inverted] |"),
            std::string::npos)
      << line;
  perf::set_enabled(false);
}

TEST(FramePerf, AnimationLine) {
  FramePerf p(false, false, [](std::string_view) {});
  ui_shell::ClockFigures c;
  c.frames = 60;
  // The clock figures are in seconds and the line prints milliseconds: 1.0 becomes 1000, 0.05
  // becomes 50.
  c.interval_sum = 1.0f;
  c.advanced = 0.9f;
  c.forgiven = 0.05f;
  c.mean_interval = 0.0166f;
  c.interval_max = 0.05f;
  c.multi_pulse = 2;
  const std::string s = p.stall_report(c, 1.0f / 60.0f);
  EXPECT_TRUE(s.starts_with("[perf] animation: 60 frames, wall 1000 ms, advanced 900 ms (lag 5"));
  EXPECT_NE(s.find(", FORGAVE 50 ms of stall) | interval mean 16.6 max 50.0 ms (pulse 16.7) | 2 multi-pulse frames"),
            std::string::npos)
      << s;
  // The same figures with the fixed flag set must give the FIXED line in place of the measured
  // one.
  c.fixed = true;
  EXPECT_TRUE(p.stall_report(c, 1.0f / 60.0f).starts_with("[perf] animation: FIXED (a golden run"));
  perf::set_enabled(false);
}

}  // namespace
}  // namespace app_loop
