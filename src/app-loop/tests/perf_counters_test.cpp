// The wake and frame counters of the performance record: the report
// segment after a mixed run, the three tables' lookup rules, the start
// cause order, the redraw latency's take-once rule, the timing triples, the
// wait rate of an empty period, and counting that neither counts nor
// allocates while the switch is off (and does not allocate while it is on).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "app-loop/frame_perf.hpp"
#include "perf/perf.hpp"

namespace {
// Allocations of this thread while `g_armed` is set.
thread_local bool g_armed = false;
thread_local std::uint64_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (g_armed) ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC inlines these deletes where it still sees the library's operator new
// as the allocation and warns that free() is given new's pointer; but new is
// replaced above and hands out malloc's memory, so free() is the right
// release. (GCC only: clang makes no such pairing.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (std::stable_sort's buffer): a sanitizer's own
// nothrow new would otherwise be freed by the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_armed) ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace app_loop {
namespace {

constexpr float kPeriod = 120000;

// A record over a silent sink, with the switch on; the switch goes off
// again at the end (the profiler is process-wide).
struct Record {
  FramePerf perf{false, false, [](std::string_view) {}};
  ~Record() { perf::set_enabled(false); }
};

std::string wake_text(const std::string& report) {
  const auto from = report.find("| wake: ");
  const auto to = report.find(" | redraw: ");
  return report.substr(from + 8, to - from - 8);
}
std::string redraw_text(const std::string& report) {
  const auto from = report.find("| redraw: ");
  const auto to = report.find(" | evt: ");
  return report.substr(from + 10, to - from - 10);
}
std::string event_text(const std::string& report) {
  const auto from = report.find("| evt: ");
  const auto to = report.find(" | guard.refused");
  return report.substr(from + 7, to - from - 7);
}

TEST(PerfCounters, ReportSegmentAfterAMixedRun) {
  Record r;
  r.perf.count_start(3);
  r.perf.count_start(3);
  r.perf.count_start(0);
  r.perf.count_wake("pump");
  r.perf.count_wake("pump");
  r.perf.count_wake("zzz");
  r.perf.count_redraw("bogus");
  for (int i = 0; i < 3; ++i) r.perf.count_window_event("evt.cursor");
  for (int i = 0; i < 6; ++i) r.perf.count_wait();
  EXPECT_EQ(r.perf.take_report(4, kPeriod),
            "start: init 2 poll 0 cancelled 0 resumed 1 | wake: data 0 pump 2 rest 0 socket 0 users 0 cut 0 notice 0 "
            "deferred 0 other 1 | redraw: anim 0 busy 0 wake 0 input 0 resize 0 occluded 0 focus 0 show 0 sweep 0 "
            "deadline 0 damage 0 other 1 | evt: cursor 3 redraw 0 occluded 0 focus 0 resized 0 moved 0 | "
            "guard.refused 4 | evt.wait 6 over between 120000 ms = 3 /min");
  // Taking the report resets every counter; the labels stay.
  EXPECT_EQ(r.perf.take_report(0, kPeriod),
            "start: init 0 poll 0 cancelled 0 resumed 0 | wake: data 0 pump 0 rest 0 socket 0 users 0 cut 0 notice 0 "
            "deferred 0 | redraw: anim 0 busy 0 wake 0 input 0 resize 0 occluded 0 focus 0 show 0 sweep 0 deadline 0 "
            "damage 0 other 0 | evt: cursor 0 redraw 0 occluded 0 focus 0 resized 0 moved 0 | guard.refused 0 | "
            "evt.wait 0 over between 120000 ms = 0 /min");
}

TEST(PerfCounters, EachStartCauseFillsItsOwnCounter) {
  struct Case {
    std::uint8_t cause;
    const char* start;
  } cases[] = {
      {0, "start: init 0 poll 0 cancelled 0 resumed 1 |"},
      {1, "start: init 0 poll 0 cancelled 1 resumed 0 |"},
      {2, "start: init 0 poll 1 cancelled 0 resumed 0 |"},
      {3, "start: init 1 poll 0 cancelled 0 resumed 0 |"},
      {4, "start: init 0 poll 0 cancelled 0 resumed 0 |"},  // no such cause
  };
  Record r;
  for (const auto& c : cases) {
    r.perf.count_start(c.cause);
    EXPECT_TRUE(r.perf.take_report(0, kPeriod).starts_with(c.start)) << int(c.cause);
  }
}

// A label of the table counts as itself; a redraw reason outside the list
// counts as "other" (a label of that table); a wake source or a window
// event outside its list goes to the overflow counter, written after the
// labels. Matching is byte for byte.
TEST(PerfCounters, TableLookupByKind) {
  struct Case {
    int table;  // 0 wake, 1 redraw, 2 window event
    const char* label;
    const char* text;
  } cases[] = {
      {0, "deferred", "data 0 pump 0 rest 0 socket 0 users 0 cut 0 notice 0 deferred 1"},
      {0, "other", "data 0 pump 0 rest 0 socket 0 users 0 cut 0 notice 0 deferred 0 other 1"},
      {0, "Pump", "data 0 pump 0 rest 0 socket 0 users 0 cut 0 notice 0 deferred 0 other 1"},
      {0, "", "data 0 pump 0 rest 0 socket 0 users 0 cut 0 notice 0 deferred 0 other 1"},
      {1, "damage", "anim 0 busy 0 wake 0 input 0 resize 0 occluded 0 focus 0 show 0 sweep 0 deadline 0 damage 1 other 0"},
      {1, "other", "anim 0 busy 0 wake 0 input 0 resize 0 occluded 0 focus 0 show 0 sweep 0 deadline 0 damage 0 other 1"},
      {1, "anim ", "anim 0 busy 0 wake 0 input 0 resize 0 occluded 0 focus 0 show 0 sweep 0 deadline 0 damage 0 other 1"},
      {2, "evt.moved", "cursor 0 redraw 0 occluded 0 focus 0 resized 0 moved 1"},
      {2, "cursor", "cursor 0 redraw 0 occluded 0 focus 0 resized 0 moved 0 other 1"},
      {2, "evt.other", "cursor 0 redraw 0 occluded 0 focus 0 resized 0 moved 0 other 1"},
  };
  Record r;
  for (const auto& c : cases) {
    if (c.table == 0) r.perf.count_wake(c.label);
    if (c.table == 1) r.perf.count_redraw(c.label);
    if (c.table == 2) r.perf.count_window_event(c.label);
    const std::string report = r.perf.take_report(0, kPeriod);
    const std::string text = c.table == 0 ? wake_text(report) : c.table == 1 ? redraw_text(report) : event_text(report);
    EXPECT_EQ(text, c.text) << c.table << " '" << c.label << "'";
  }
}

TEST(PerfCounters, WaitRatePerMinuteAndAnEmptyPeriod) {
  struct Case {
    int waits;
    float period;
    const char* tail;
  } cases[] = {
      {6, 120000, "evt.wait 6 over between 120000 ms = 3 /min"},
      {5, 0, "evt.wait 5 over between 0 ms = 0 /min"},
      {5, -10, "evt.wait 5 over between -10 ms = 0 /min"},
      {1, 1500.4f, "evt.wait 1 over between 1500 ms = 40 /min"},
  };
  Record r;
  for (const auto& c : cases) {
    for (int i = 0; i < c.waits; ++i) r.perf.count_wait();
    EXPECT_TRUE(r.perf.take_report(0, c.period).ends_with(c.tail)) << c.tail;
  }
}

TEST(PerfCounters, RedrawLatencyIsTakenOnce) {
  Record r;
  const auto before = FramePerf::Clock::now();
  EXPECT_EQ(r.perf.take_redraw_latency(before), std::nullopt);  // nothing asked yet
  r.perf.mark_redraw_request();
  const auto first = FramePerf::Clock::now();
  r.perf.mark_redraw_request();  // the first request's instant stays
  const auto frame = first + std::chrono::milliseconds(25);
  const std::optional<float> latency = r.perf.take_redraw_latency(frame);
  ASSERT_TRUE(latency.has_value());
  EXPECT_GE(*latency, 25.0f);
  const float slack = std::chrono::duration<float, std::milli>(first - before).count();
  EXPECT_LT(*latency, 25.0f + slack + 0.01f);
  EXPECT_EQ(r.perf.take_redraw_latency(frame), std::nullopt);  // the same frame again: none

  // A frame instant before the request counts as no wait.
  r.perf.mark_redraw_request();
  EXPECT_EQ(r.perf.take_redraw_latency(before), 0.0f);

  // With the switch off the store is not touched: the mark stays for later.
  r.perf.mark_redraw_request();
  perf::set_enabled(false);
  EXPECT_EQ(r.perf.take_redraw_latency(FramePerf::Clock::now()), std::nullopt);
  perf::set_enabled(true);
  EXPECT_TRUE(r.perf.take_redraw_latency(FramePerf::Clock::now()).has_value());
}

TEST(PerfCounters, TimingTriples) {
  struct Case {
    std::optional<float> a, b, c;
    const char* text;
  } cases[] = {
      {1.5f, std::nullopt, 2.0f, "1.50 (cyl - ovl 2.00)"},
      {1.5f, std::nullopt, std::nullopt, "1.50 (cyl - ovl -)"},
      {0.125f, 3.0f, 0.004f, "0.12 (cyl 3.00 ovl 0.00)"},
      {std::nullopt, 1.0f, 2.0f, "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(FramePerf::format_timing(c.a, c.b, c.c), c.text);
}

TEST(PerfCounters, LapTimerMeasuresAndRestarts) {
  auto lap = FramePerf::Clock::now() - std::chrono::milliseconds(40);
  const auto before = FramePerf::Clock::now();
  const float ms = FramePerf::lap_ms(lap);
  EXPECT_GE(ms, 40.0f);
  EXPECT_GE(lap, before);  // the lap restarts at now
  EXPECT_LT(FramePerf::lap_ms(lap), ms);
}

void count_everything(FramePerf& p) {
  p.count_start(2);
  p.count_wait();
  p.count_wake("socket");
  p.count_wake("a source of no table");
  p.count_redraw("anim");
  p.count_redraw("a reason of no table");
  p.count_window_event("evt.focus");
  p.count_window_event("an event of no table");
  p.mark_redraw_request();
}

TEST(PerfCounters, CountingNeverAllocatesAndCountsNothingWhileOff) {
  Record r;
  std::string expected_off;
  {
    FramePerf quiet(false, false, [](std::string_view) {});
    expected_off = quiet.take_report(0, kPeriod);
  }
  // The tally sees this thread's allocations.
  g_armed = true;
  auto probe = std::make_unique<std::string>(100, 'x');
  g_armed = false;
  ASSERT_GE(g_allocations, 1u);
  probe.reset();

  perf::set_enabled(false);
  g_allocations = 0;
  g_armed = true;
  count_everything(r.perf);
  g_armed = false;
  EXPECT_EQ(g_allocations, 0u);
  perf::set_enabled(true);
  EXPECT_EQ(r.perf.take_report(0, kPeriod), expected_off);
  EXPECT_EQ(r.perf.take_redraw_latency(FramePerf::Clock::now()), std::nullopt);

  // On, counting still allocates nothing (only the report's text does).
  g_allocations = 0;
  g_armed = true;
  count_everything(r.perf);
  g_armed = false;
  EXPECT_EQ(g_allocations, 0u);
  EXPECT_NE(r.perf.take_report(0, kPeriod), expected_off);
}

TEST(PerfCounters, AnyThreadMayCount) {
  Record r;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        r.perf.count_wake("rest");
        r.perf.count_wait();
      }
    });
  for (auto& t : threads) t.join();
  const std::string report = r.perf.take_report(0, 60000);
  EXPECT_NE(report.find(" rest 4000 "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("evt.wait 4000 over between 60000 ms = 4000 /min")) << report;
}

// The frame's trace marks come first in a late frame's mark list, then the
// profiler counters; the trace starts empty for the next frame.
TEST(PerfCounters, LateFrameListsTheTraceMarks) {
  std::vector<std::string> lines;
  FramePerf p(false, false, [&](std::string_view s) { lines.emplace_back(s); });
  ui_shell::frame_trace().push("input");
  ui_shell::frame_trace().push("deadline");
  FrameFigures f;
  f.interval = 60;
  f.period = 16.666666f;
  f.marks.emplace_back("x", 1);
  p.report(f, false, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("| marks: input, deadline, x=1 | previous:"), std::string::npos) << lines[1];
  p.report(f, false, 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("| marks: x=1 | previous:"), std::string::npos) << lines[2];
  perf::set_enabled(false);
}

}  // namespace
}  // namespace app_loop
