#include "machine-shell/retry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace machine_shell {
namespace {

constexpr std::int64_t kT0 = 1'700'000'000'000;

TEST(Retry, DelaysDoubleToTheCapLessTheirJitter) {
  const struct {
    std::uint32_t failures;
    std::int64_t base;
  } cases[] = {{1, 1000}, {2, 2000}, {3, 4000}, {4, 8000}, {5, 16000}, {6, 30000}, {7, 30000}, {40, 30000}};
  for (const auto& c : cases) EXPECT_EQ(Retry::base_delay(kFetchRetry, c.failures), c.base) << c.failures;
  // A first delay above the cap is the cap.
  EXPECT_EQ(Retry::base_delay(RetryPolicy{50000, 30000, 0}, 1), 30000);

  Retry r(42);
  std::int64_t now = kT0;
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 9; ++i) {
    const std::int64_t due = r.failed(now);
    waits.push_back(due - now);
    EXPECT_EQ(r.deadline(), due);
    EXPECT_FALSE(r.due(due - 1));
    EXPECT_TRUE(r.due(due));
    now = due;
  }
  EXPECT_EQ(r.failures(), 9u);
  bool any_jitter = false;
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const std::int64_t base = Retry::base_delay(kFetchRetry, static_cast<std::uint32_t>(i + 1));
    EXPECT_LE(waits[i], base) << i;
    EXPECT_GE(waits[i], base - base / 4) << i;
    any_jitter = any_jitter || waits[i] != base;
  }
  EXPECT_TRUE(any_jitter);
}

TEST(Retry, TheSameSeedGivesTheSameDelaysAndAnotherSpreadsThem) {
  Retry a(7), b(7), c(8);
  std::vector<std::int64_t> da, db, dc;
  for (int i = 0; i < 6; ++i) {
    da.push_back(a.failed(kT0));
    db.push_back(b.failed(kT0));
    dc.push_back(c.failed(kT0));
  }
  EXPECT_EQ(da, db);
  EXPECT_NE(da, dc);
}

TEST(Retry, TakeCancelClearAndAReconnect) {
  Retry r(1);
  EXPECT_FALSE(r.waiting());
  EXPECT_FALSE(r.take(kT0));
  const std::int64_t due = r.failed(kT0);
  EXPECT_FALSE(r.take(due - 1));
  EXPECT_TRUE(r.waiting());
  // A reconnect makes the waiting try due at once.
  r.due_now(kT0 + 5);
  EXPECT_TRUE(r.take(kT0 + 5));
  EXPECT_FALSE(r.waiting());
  EXPECT_FALSE(r.take(kT0 + 5));  // taken once
  EXPECT_EQ(r.failures(), 1u);
  // A reconnect with nothing waiting makes nothing due.
  r.due_now(kT0 + 6);
  EXPECT_FALSE(r.waiting());
  // The second failure waits longer; a try started otherwise ends the wait
  // and keeps the count; a success clears it.
  const std::int64_t second = r.failed(kT0 + 10) - (kT0 + 10);
  EXPECT_GE(second, 1500);
  r.cancel();
  EXPECT_FALSE(r.deadline());
  EXPECT_EQ(r.failures(), 2u);
  r.clear();
  EXPECT_EQ(r.failures(), 0u);
  EXPECT_LE(r.failed(kT0) - kT0, 1000);
  // A clock at the end of the range saturates instead of wrapping.
  Retry far(3);
  EXPECT_EQ(far.failed(INT64_MAX - 10), INT64_MAX);
}

TEST(Retry, AMapKeepsOneRetryPerKey) {
  RetryMap<std::int64_t> m(9);
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.deadline());
  const std::int64_t d3 = m.failed(3, kT0);
  const std::int64_t d5 = m.failed(5, kT0 + 100);
  m.failed(5, d5);  // 5 failed twice: it waits longer
  EXPECT_EQ(m.waiting_keys(), (std::vector<std::int64_t>{3, 5}));
  EXPECT_EQ(m.deadline(), d3);
  EXPECT_EQ(m.deadline(3), d3);
  EXPECT_GT(m.deadline(5), d5);
  EXPECT_FALSE(m.deadline(4));
  EXPECT_EQ(m.take_due(d3), (std::vector<std::int64_t>{3}));
  EXPECT_FALSE(m.deadline(3));
  EXPECT_FALSE(m.waiting(3));
  EXPECT_TRUE(m.waiting(5));
  // Taken, 3 stays missing until it is cleared, and keeps its count.
  EXPECT_TRUE(m.missing(3));
  EXPECT_EQ(m.missing_keys(), (std::vector<std::int64_t>{3, 5}));
  const std::int64_t again = m.failed(3, d3);
  EXPECT_GE(again - d3, 1500);
  // A try of 3 started otherwise ends its wait alone; its next failure
  // waits longer still.
  m.cancel(3);
  EXPECT_FALSE(m.waiting(3));
  EXPECT_TRUE(m.waiting(5));
  EXPECT_GE(m.failed(3, d3) - d3, 3000);
  m.due_now(d3 + 1);
  EXPECT_EQ(m.take_due(d3 + 1), (std::vector<std::int64_t>{3, 5}));
  EXPECT_FALSE(m.deadline());
  m.clear(3);
  m.clear(5);
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.missing(3));
}

TEST(Retry, EarliestOfTwoDeadlines) {
  EXPECT_EQ(earliest(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(earliest(5, std::nullopt), 5);
  EXPECT_EQ(earliest(std::nullopt, 4), 4);
  EXPECT_EQ(earliest(5, 4), 4);
}

}  // namespace
}  // namespace machine_shell
