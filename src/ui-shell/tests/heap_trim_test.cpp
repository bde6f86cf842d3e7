// When the heap's free pages go back: not before the main window's first
// frame has settled, then once a period.
#include <gtest/gtest.h>

#include "ui-shell/heap_trim.hpp"
#include "ui-shell/notices.hpp"

namespace ui_shell {
namespace {

using namespace std::chrono_literals;
using Clock = HeapTrim::Clock;

TEST(HeapTrim, TrimsOnceSettledThenOncePerPeriod) {
  int trims = 0;
  HeapTrim t([&] { ++trims; });
  const Clock::time_point t0{};
  EXPECT_FALSE(t.due());
  EXPECT_FALSE(t.tick(t0 + 60s));  // no first frame yet: the boot is still going
  t.first_frame(t0);
  EXPECT_EQ(t.due(), t0 + HeapTrim::kSettle);
  struct Case {
    std::chrono::milliseconds at;
    bool trims;
  } cases[] = {
      {0ms, false},
      {HeapTrim::kSettle - 1ms, false},
      {HeapTrim::kSettle, true},
      {HeapTrim::kSettle + 1ms, false},
      {HeapTrim::kSettle + HeapTrim::kPeriod - 1ms, false},
      {HeapTrim::kSettle + HeapTrim::kPeriod, true},
      {HeapTrim::kSettle + 5 * HeapTrim::kPeriod, true},  // a late wake-up: one trim, not the missed ones
      {HeapTrim::kSettle + 5 * HeapTrim::kPeriod + 1ms, false},
  };
  int expected = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(t.tick(t0 + c.at), c.trims) << c.at.count() << " ms";
    expected += c.trims ? 1 : 0;
  }
  EXPECT_EQ(trims, expected);
  EXPECT_EQ(t.due(), t0 + HeapTrim::kSettle + 6 * HeapTrim::kPeriod);
  t.first_frame(t0 + 100s);  // a later first frame changes nothing
  EXPECT_EQ(t.due(), t0 + HeapTrim::kSettle + 6 * HeapTrim::kPeriod);
}

TEST(HeapTrim, TheCLibrarysTrimRuns) {
  HeapTrim t;
  t.first_frame(Clock::time_point{});
  EXPECT_TRUE(t.tick(Clock::time_point{} + HeapTrim::kSettle));
}

// Ended before it was due, the trimmer's thread stops at once and has not
// trimmed; one that never saw a first frame has no thread to stop.
TEST(HeapTrim, TheTrimmerStopsWithItsOwner) {
  int trims = 0;
  {
    NoticeSink sink;
    sink.heap_trim = std::make_shared<HeapTrimmer>([&] { ++trims; });
    app_notices(sink, {.tag = AppNotice::Tag::FirstFrame});
    app_notices(sink, {.tag = AppNotice::Tag::FirstFrame});  // one thread only
  }
  EXPECT_EQ(trims, 0);
  { HeapTrimmer idle([&] { ++trims; }); }
  EXPECT_EQ(trims, 0);
}

}  // namespace
}  // namespace ui_shell
