/*
 * Checks that perf::timed records a span only while profiling is on, and that a step's result,
 * reference or exception reaches the caller. The span table is process-wide, so the test empties
 * it at both ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "perf/perf.hpp"

namespace {

using namespace std::chrono_literals;

// Empties the whole span table, so spans under other names are discarded by the call too.
std::uint32_t calls_of(std::string_view name) {
  std::uint32_t n = 0;
  for (const auto& s : perf::take_spans())
    if (s.name == name) n += s.count;
  return n;
}

TEST(Timed, RecordsASpanOnlyWhileProfilingIsOn) {
  perf::set_enabled(false);
  perf::take_spans();
  EXPECT_EQ(perf::timed("reconcile.live_view", [] { return 7; }), 7);
  perf::set_enabled(true);
  EXPECT_EQ(calls_of("reconcile.live_view"), 0u);

  int ran = 0;
  perf::timed("host.reconcile_all", [&] {
    ++ran;
    std::this_thread::sleep_for(1ms);
  });
  EXPECT_EQ(ran, 1);
  auto spans = perf::take_spans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].name, "host.reconcile_all");
  // sleep_for may overrun, so only a lower bound can be checked.
  EXPECT_GE(spans[0].total, 1ms);

  // A step that throws is still timed, and the exception goes on.
  EXPECT_THROW(perf::timed("live_view.describe", []() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(calls_of("live_view.describe"), 1u);
  // References pass through.
  int value = 1;
  int& ref = perf::timed("dvtab.config.encode", [&]() -> int& { return value; });
  EXPECT_EQ(&ref, &value);
  perf::take_spans();
  perf::set_enabled(false);
}

}  // namespace
