// When a row-drag record change may patch the held rank with the logged
// collapses, and what the animation is handed otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture.hpp"
#include "table/drag.hpp"
#include "table/rank.hpp"

namespace table {
namespace {

using namespace table::testing;

// 40 top-level groups "g0".."g39" with two rows each.
Tree<Row> wide_tree() {
  Tree<Row> t;
  for (int i = 0; i < 40; ++i) {
    const std::string k = "g" + std::to_string(i);
    NodeId g = t.group_child(0, CellValue::text(k));
    t.push_row(g, {});
    t.push_row(g, {});
  }
  return t;
}

struct Case {
  const char* name;
  // Runs between the rank being made and the transition.
  std::function<void(ViewState&)> before;
  bool second_gap_open = false;
  bool record_remains = false;
  bool old_excludes = false;
  bool patched;          // the rank slot holds a patched copy afterwards
  int log_entries;       // -1: the animation receives no log
};

void collapse(ViewState& s, int from, int to) {
  for (int i = from; i < to; ++i) s.set_expanded("g" + std::to_string(i), false);
}

TEST(TransitionDecision, PatchOnlyWhenTheLogProvesFewCollapses) {
  const Case cases[] = {
      {"one collapse", [](ViewState& s) { collapse(s, 0, 1); }, false, false, false, true, 1},
      {"32 collapses", [](ViewState& s) { collapse(s, 0, 32); }, false, false, false, true, 32},
      {"33 collapses", [](ViewState& s) { collapse(s, 0, 33); }, false, false, false, false, 33},
      {"an expansion among them",
       [](ViewState& s) {
         collapse(s, 0, 2);
         s.set_expanded("g0", true);
       },
       false, false, false, false, 3},
      {"nothing logged", [](ViewState&) {}, false, false, false, false, 0},
      {"a key that names no group is skipped",
       [](ViewState& s) { s.set_expanded("no such group", false); }, false, false, false, true, 1},
      {"second gap open", [](ViewState& s) { collapse(s, 0, 1); }, true, false, false, false, 1},
      {"record remains", [](ViewState& s) { collapse(s, 0, 1); }, false, true, false, false, 1},
      {"old rank excludes a subtree", [](ViewState& s) { collapse(s, 0, 1); }, false, false, true, false, 1},
      // The log was taken elsewhere since the rank was made: it no longer
      // accounts for every step of the generation, so it is dropped.
      {"generation ran ahead of the log",
       [](ViewState& s) {
         collapse(s, 0, 1);
         s.take_changes();
         collapse(s, 1, 2);
       },
       false, false, false, false, -1},
      // A rename makes the log incomplete: nothing to hand over.
      {"incomplete log",
       [](ViewState& s) {
         collapse(s, 0, 1);
         s.rekey("g1", "renamed");
       },
       false, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree<Row> t = wide_tree();
    ViewState s;
    RankKeeper k;
    std::optional<NodeId> excluded;
    if (c.old_excludes) excluded = t.children(0)[5];
    k.ensure(&t, s, RankKeeper::Want{excluded, false});
    const auto builds = k.refreshes();
    c.before(s);

    auto tr = k.transition(&t, s, c.second_gap_open, [&] { return c.record_remains; });
    ASSERT_TRUE(tr.old);
    EXPECT_EQ(tr.old->excluded(), excluded);
    if (c.log_entries < 0) {
      EXPECT_FALSE(tr.log);
    } else {
      ASSERT_TRUE(tr.log);
      EXPECT_EQ(tr.log->size(), static_cast<std::size_t>(c.log_entries));
    }
    // The transition always empties the view state's log.
    auto rest = s.take_changes();
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->empty());

    if (c.patched) {
      ASSERT_NE(k.rank(), nullptr);
      const Rank fresh = Rank::build(t, s.collapsed_keys(), std::nullopt);
      EXPECT_EQ(k.rank()->total(), fresh.total());
      EXPECT_EQ(k.rank()->rows_from(t, 0, 200), fresh.rows_from(t, 0, 200));
      EXPECT_FALSE(k.ensure(&t, s, {}));  // stamped current: no rebuild follows
      EXPECT_EQ(k.refreshes(), builds);
    } else {
      EXPECT_EQ(k.rank(), nullptr);
      // The next refresh rebuilds from the collapsed set and the exclusion
      // the drag wants now.
      const std::optional<NodeId> want = c.record_remains ? std::optional<NodeId>(t.children(0)[7]) : std::nullopt;
      k.ensure(&t, s, RankKeeper::Want{want, c.record_remains});
      ASSERT_NE(k.rank(), nullptr);
      EXPECT_EQ(k.rank()->excluded(), want);
      EXPECT_EQ(k.rank()->rows_from(t, 0, 200), Rank::build(t, s.collapsed_keys(), want).rows_from(t, 0, 200));
      EXPECT_EQ(k.refreshes(), builds + 1);
    }
  }
}

// The old rank handed to the animation is the one drawn before the change,
// untouched by the patch made on its copy.
TEST(TransitionDecision, OldRankIsLeftAsItWas) {
  Tree<Row> t = wide_tree();
  ViewState s;
  RankKeeper k;
  k.ensure(&t, s, {});
  const std::uint64_t before = k.rank()->total();
  collapse(s, 0, 3);
  auto tr = k.transition(&t, s, false, [] { return false; });
  ASSERT_TRUE(tr.old);
  EXPECT_EQ(tr.old->total(), before);
  ASSERT_NE(k.rank(), nullptr);
  EXPECT_EQ(k.rank()->total(), before - 6);
}

}  // namespace
}  // namespace table
