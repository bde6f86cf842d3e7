/*
 * Exercises the process-wide profiler through its public recording and drain calls. The fixture
 * switches profiling on and empties the tables around each test, because they outlive any single
 * test. Tests mostly record fixed durations instead of waiting, then take a table and check its
 * rows. Taking also resets the table, so a second take sees only what was recorded in between.
 */
#include "perf/perf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PerfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    perf::set_enabled(true);
    drain();
  }
  void TearDown() override {
    drain();
    perf::set_enabled(false);
  }
  static void drain() {
    perf::take_counters();
    perf::take_samples();
    perf::take_spans();
    perf::take_slow_spans();
    perf::take_pointer_note();
    perf::take_rows_note();
  }
  // Runs f on a thread marked as a pool worker.
  template <class F>
  static void on_worker(F f) {
    // The worker mark is thread-local and nothing clears it, so it is set on a fresh thread that
    // ends with it; marking the test's own thread would change the names recorded by later tests.
    std::thread t([&] {
      perf::mark_worker_thread();
      f();
    });
    // Joining before returning lets the caller drain what the worker recorded, and keeps the
    // captured f alive while it runs.
    t.join();
  }
};

TEST_F(PerfTest, DisabledRecordsNothingButNotesAreStored) {
  perf::set_enabled(false);
  perf::count("c", 1);
  perf::sample("s", 5);
  perf::record_span("r", 30ms);
  { auto s = perf::span("guard"); }
  // Unlike the calls above, the two note functions do not look at the enabled flag, so both notes
  // survive the disabled stretch.
  perf::note_pointer({"expand", 1ms, 2ms});
  perf::note_rows({10, 2, 7, 3ms});
  perf::set_enabled(true);
  EXPECT_TRUE(perf::take_counters().empty());
  EXPECT_TRUE(perf::take_samples().empty());
  EXPECT_TRUE(perf::take_spans().empty());
  EXPECT_TRUE(perf::take_slow_spans().empty());
  auto p = perf::take_pointer_note();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->label, "expand");
  EXPECT_FALSE(perf::take_pointer_note());
  auto r = perf::take_rows_note();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, 7u);
  EXPECT_FALSE(perf::take_rows_note());
}

TEST_F(PerfTest, GuardOpenedWhileDisabledRecordsNothingEvenIfEnabledLater) {
  perf::set_enabled(false);
  auto s = perf::span("late");
  perf::set_enabled(true);
  // The start time is taken only in the constructor, so end() finds none and returns although
  // profiling is on by now.
  s.end();
  EXPECT_TRUE(perf::take_spans().empty());
}

TEST_F(PerfTest, SlowSpanThresholdIsSeventeenWholeMilliseconds) {
  // 16900us truncates to 16 whole milliseconds, which is not above 16, while 17ms is.
  perf::record_span("a", 16900us);
  perf::record_span("b", 17ms);
  auto slow = perf::take_slow_spans();
  ASSERT_EQ(slow.size(), 1u);
  EXPECT_EQ(slow[0].name, "b");
  EXPECT_EQ(slow[0].duration, 17ms);
}

TEST_F(PerfTest, SlowSpanListKeepsAtMostThirtyTwoUntilDrained) {
  for (int i = 0; i < 40; ++i) perf::record_span("slow", 20ms);
  EXPECT_EQ(perf::take_slow_spans().size(), 32u);
  perf::record_span("slow", 20ms);
  EXPECT_EQ(perf::take_slow_spans().size(), 1u);
}

TEST_F(PerfTest, FrameThreadSpansOfTwoMillisecondsFeedCountersWorkersNever) {
  perf::record_span("short", 1999us);
  perf::record_span("long", 2700us);
  // On a worker this would have made a second counter, "long (off-thread)". The total of 2 is
  // 2700us cut to whole milliseconds.
  on_worker([] { perf::record_span("long", 5ms); });
  auto counters = perf::take_counters();
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0].first, "long");
  EXPECT_EQ(counters[0].second, 2u);
}

TEST_F(PerfTest, SpanStatsAccumulateTotalCountAndMax) {
  perf::record_span("s", 1ms);
  perf::record_span("s", 3ms);
  perf::record_span("s", 2ms);
  auto spans = perf::take_spans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].total, 6ms);
  EXPECT_EQ(spans[0].count, 3u);
  EXPECT_EQ(spans[0].max, 3ms);
  EXPECT_TRUE(perf::take_spans().empty());
}

TEST_F(PerfTest, CounterTableCapsAtSixtyFourNames) {
  // Static because the counter table keeps views of these texts, not copies.
  static std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 65; ++i) v.push_back("n" + std::to_string(i));
    return v;
  }();
  for (int i = 0; i < 64; ++i) perf::count(names[i], 1);
  perf::count(names[64], 5);
  // A full table still adds to names it holds, so the first total becomes 1 + 2 = 3.
  perf::count(names[0], 2);
  auto counters = perf::take_counters();
  ASSERT_EQ(counters.size(), 64u);
  EXPECT_EQ(counters[0].second, 3u);
  for (auto& [name, total] : counters) EXPECT_NE(name, names[64]);
  perf::count(names[64], 5);
  counters = perf::take_counters();
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0].second, 5u);
}

TEST_F(PerfTest, WorkerNamesCarryTheSuffixOnceAndStaySeparate) {
  perf::sample("x", 4);
  on_worker([] {
    perf::sample("x", 9);
    perf::sample("pipeline.build (off-thread)", 1);
    EXPECT_EQ(perf::thread_label("x").data(), perf::thread_label("x").data());  // built once
  });
  auto samples = perf::take_samples();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].name, "x");
  EXPECT_EQ(samples[0].sum, 4u);
  EXPECT_EQ(samples[1].name, "x (off-thread)");
  EXPECT_EQ(samples[1].max, 9u);
  EXPECT_EQ(samples[2].name, "pipeline.build (off-thread)");
}

TEST_F(PerfTest, SamplesKeepSumCountAndMax) {
  perf::sample("s", 5);
  perf::sample("s", 2);
  auto s = perf::take_samples();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].sum, 7u);
  EXPECT_EQ(s[0].count, 2u);
  EXPECT_EQ(s[0].max, 5u);
}

}  // namespace
