/*
 * Checks how one frame's work is picked from a list of candidates, and whether there is any work
 * at all. A table drives select with one call per row and compares the chosen indices in order,
 * the rotation cursor and the carried index. A second test feeds the cursor and carried index of
 * one call into the next, as consecutive frames would. The candidates are built by position, so
 * reordering the fields of WorkCandidate would change what the rows mean.
 */
#include "dashboard-scene/budget.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace dashboard_scene::budget;
using Chosen = std::vector<std::size_t>;

// The five flags stand for due, glass, ranked, visible and gated, in that order; the rows that
// spell out a candidate rely on it too.
WorkCandidate ordinary(float priority, float cost) { return {priority, cost, true, false, false, true, true}; }
// The last flag is false here, so the glass rows also show that glass is served where an ordinary
// candidate with that flag false is skipped.
WorkCandidate glass(float priority, float cost) { return {priority, cost, true, true, false, true, false}; }

TEST(Budget, SelectByTable) {
  // NaN compares false with every number, so it cannot win as the nearest. Its row expects {1, 0}:
  // the rotation still reaches it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<WorkCandidate> cs;
    std::size_t cursor, k, g;
    float allowance;
    std::optional<std::size_t> carried;
    Chosen chosen;
    std::size_t out_cursor;
    std::optional<std::size_t> out_carried;
  };
  // A larger priority means nearer. In "nearest first, the other carried", index 1 wins with 2
  // against 1 and spends 5 of the allowance of 6. Index 0 would bring the total to 10, so it is
  // handed back as carried and the cursor stays at 0.
  const Case cases[] = {
      {"no candidates", {}, 0, 8, 3, 6, std::nullopt, {}, 0, std::nullopt},
      {"k 0 serves glass only", {glass(1, 1), ordinary(1, 1)}, 1, 0, 3, 6, std::nullopt, {0}, 1, std::nullopt},
      {"glass cap: three nearest, outside the budget",
       {glass(1, 50), glass(4, 50), glass(3, 50), glass(2, 50)}, 0, 8, 3, 6, std::nullopt, {1, 2, 3}, 0,
       std::nullopt},
      {"glass ties keep index order", {glass(1, 1), glass(1, 1)}, 0, 8, 3, 6, std::nullopt, {0, 1}, 0, std::nullopt},
      {"a first pick is always allowed", {ordinary(1, 50), ordinary(0, 1)}, 0, 8, 3, 6, std::nullopt, {0}, 1, 1},
      {"nearest first, the other carried", {ordinary(1, 5), ordinary(2, 5)}, 0, 8, 3, 6, std::nullopt, {1}, 0, 0},
      {"carried served first without a budget check", {ordinary(1, 5), ordinary(2, 5)}, 0, 8, 3, 6, 0, {0}, 1, 1},
      {"carried but no longer due is dropped",
       {{1, 5, false, false, false, true, true}, ordinary(2, 5)}, 0, 8, 3, 6, 0, {1}, 0, std::nullopt},
      {"nearest at the cursor moves it", {ordinary(2, 1), ordinary(1, 1), ordinary(0, 1)}, 0, 2, 3, 6, std::nullopt,
       {0, 1}, 2, std::nullopt},
      {"lone nearest elsewhere leaves the cursor", {ordinary(0, 5), ordinary(3, 5)}, 0, 8, 3, 6, std::nullopt, {1},
       0, 0},
      {"lone nearest at the cursor moves it", {ordinary(3, 5), ordinary(0, 5)}, 0, 8, 3, 6, std::nullopt, {0}, 1,
       1},
      {"equal priorities: first from the cursor", {ordinary(1, 1), ordinary(1, 1), ordinary(1, 1)}, 1, 2, 3, 6,
       std::nullopt, {1, 2}, 0, std::nullopt},
      {"k 1: no nearest pick, rotation only", {ordinary(0, 1), ordinary(5, 1)}, 0, 1, 3, 6, std::nullopt, {0}, 1,
       std::nullopt},
      {"NaN priority is never the nearest", {ordinary(nan, 1), ordinary(0, 1)}, 0, 2, 3, 6, std::nullopt, {1, 0}, 1,
       std::nullopt},
      {"invisible and ungated are skipped",
       {{5, 1, true, false, false, false, true}, {5, 1, true, false, false, true, false}, ordinary(0, 1)}, 0, 8, 3,
       6, std::nullopt, {2}, 0, std::nullopt},
      {"ranked before the rotation, by priority",
       {ordinary(9, 1), {1, 1, true, false, true, true, true}, {2, 1, true, false, true, true, true}}, 0, 8, 3, 6,
       std::nullopt, {2, 1, 0}, 1, std::nullopt},
      {"glass then ordinary with k slots", {glass(1, 9), ordinary(1, 1), ordinary(2, 1), ordinary(3, 1)}, 0, 2, 3,
       6, std::nullopt, {0, 3, 1}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    auto sel = select(c.cs, c.cursor, c.k, c.g, c.allowance, c.carried);
    EXPECT_EQ(sel.chosen, c.chosen) << c.name;
    EXPECT_EQ(sel.cursor, c.out_cursor) << c.name;
    EXPECT_EQ(sel.carried, c.out_carried) << c.name;
  }
}

TEST(Budget, CarriedCardIsServedNextFrame) {
  std::vector<WorkCandidate> cs = {ordinary(1, 5), ordinary(2, 5)};
  auto first = select(cs, 0, 8, 3, 6, std::nullopt);
  ASSERT_EQ(first.carried, 0u);
  cs[1].due = false;  // the nearer one was served
  auto second = select(cs, first.cursor, 8, 3, 6, first.carried);
  EXPECT_EQ(second.chosen, Chosen{0});
}

TEST(Budget, HasWork) {
  EXPECT_FALSE(has_work({}, true));
  std::vector<WorkCandidate> cs = {ordinary(1, 1)};
  EXPECT_TRUE(has_work(cs, true));
  EXPECT_FALSE(has_work(cs, false));  // rotation closed: only glass counts
  cs.push_back(glass(1, 1));
  EXPECT_TRUE(has_work(cs, false));
  // With the glass hidden only the ordinary candidate is left, and a closed rotation does not
  // count it.
  cs[1].visible = false;
  EXPECT_FALSE(has_work(cs, false));
}

}  // namespace
