/*
 * Checks the state of a view: expanded and collapsed keys, selection, column widths and orders.
 * Most tests note a generation number, make a change and compare, so they fix exactly which calls
 * count as a change. The change log and the shared collapsed set are tested for what a reader sees
 * after later edits.
 */
#include <gtest/gtest.h>

#include "table/view_state.hpp"

namespace table {
namespace {

const std::string kSep(1, kKeySeparator);

TEST(ViewState, NewStateIsExpandedWithAnEmptyLog) {
  ViewState s;
  EXPECT_TRUE(s.is_expanded("anything"));
  auto log = s.take_changes();
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(s.generation(), s.expansion_generation());
}

TEST(ViewState, SeedsAreSpacedByTwoToThe32) {
  ViewState a;
  ViewState b;
  // Two states created one after the other start 2^32 apart, so their generation numbers do not
  // meet until one has made that many changes.
  EXPECT_EQ(b.generation() - a.generation(), std::uint64_t{1} << 32);
  EXPECT_EQ(b.expansion_generation(), b.generation());
  EXPECT_EQ(a.generation() % (std::uint64_t{1} << 32), 1u);
}

TEST(ViewState, SetExpandedChangesOnlyOnADifference) {
  ViewState s;
  const auto g = s.generation();
  // Keys start out expanded, so this call changes nothing and must not raise the generation.
  s.set_expanded("k", true);
  EXPECT_EQ(s.generation(), g);
  s.set_expanded("k", false);
  s.set_expanded("k", false);
  EXPECT_EQ(s.generation(), g + 1);
  EXPECT_EQ(s.expansion_generation(), g + 1);
  auto log = s.take_changes();
  ASSERT_TRUE(log);
  // The logged flag is true for a collapse, the opposite of the argument passed in, and the
  // repeated call leaves no entry.
  EXPECT_EQ(*log, (std::vector<std::pair<std::string, bool>>{{"k", true}}));
}

TEST(ViewState, ToggleLogsEachChange) {
  ViewState s;
  const auto g = s.expansion_generation();
  // The return value is the new expanded state, while the log records its inverse.
  EXPECT_FALSE(s.toggle_expanded("k"));
  EXPECT_TRUE(s.toggle_expanded("k"));
  EXPECT_EQ(s.expansion_generation(), g + 2);
  EXPECT_EQ(s.generation(), g + 2);
  EXPECT_EQ(*s.take_changes(), (std::vector<std::pair<std::string, bool>>{{"k", true}, {"k", false}}));
}

TEST(ViewState, RekeyRewritesSubtreesAndBreaksTheLog) {
  ViewState s;
  // The key "ab" starts with the same letter but has no separator after it, so it is not below "a"
  // and must survive the rekey unchanged.
  for (const std::string& k : std::vector<std::string>{"a", "a" + kSep + "x", "ab", "c"}) s.set_expanded(k, false);
  s.select_row("a" + kSep + "x");
  const auto g = s.expansion_generation();
  auto held = s.collapsed();
  s.rekey("a", "b");
  EXPECT_EQ(s.expansion_generation(), g + 1);
  // A rekey cannot be told as single changes, so the first take returns nothing; the next one
  // starts from a usable log again.
  EXPECT_FALSE(s.take_changes());
  ASSERT_TRUE(s.take_changes());
  EXPECT_FALSE(s.is_expanded("b"));
  EXPECT_FALSE(s.is_expanded("b" + kSep + "x"));
  EXPECT_FALSE(s.is_expanded("ab"));
  EXPECT_FALSE(s.is_expanded("c"));
  EXPECT_TRUE(s.is_expanded("a"));
  EXPECT_EQ(s.collapsed_keys().size(), 4u);
  EXPECT_EQ(s.selected(), "b" + kSep + "x");
  EXPECT_TRUE(held->contains("a"));  // an old holder keeps its set

  const auto g2 = s.generation();
  s.rekey("z", "z");
  EXPECT_EQ(s.generation(), g2);
}

TEST(ViewState, SharedSetsAreCopiedBeforeAChange) {
  ViewState s;
  s.set_expanded("x", false);
  auto held = s.collapsed();
  s.set_expanded("y", false);
  EXPECT_FALSE(held->contains("y"));
  EXPECT_TRUE(s.collapsed()->contains("y"));
  // Once the other holder lets go, the set has a single owner and the next change needs no copy.
  held.reset();
  auto* before = &s.collapsed_keys();
  s.set_expanded("z", false);
  EXPECT_EQ(before, &s.collapsed_keys());  // unshared: changed in place
}

TEST(ViewState, Selection) {
  ViewState s;
  s.select_cell("r", "c");
  auto g = s.generation();
  s.extend_cell_selection("r", "c");
  EXPECT_EQ(s.generation(), g);
  // Extending moves the focus and leaves the anchor where the selection began.
  s.extend_cell_selection("r2", "c2");
  EXPECT_EQ(s.cell_range()->anchor_row, "r");
  EXPECT_EQ(s.cell_range()->focus_column, "c2");
  s.select_row("r");
  g = s.generation();
  s.select_row("r");
  // Selecting the same row again still raises the generation, unlike extending to the same cell.
  EXPECT_EQ(s.generation(), g + 1);
  EXPECT_FALSE(s.cell_range());
  ViewState t;
  // Without an earlier selection, the given cell becomes both anchor and focus.
  t.extend_cell_selection("a", "b");
  EXPECT_EQ(t.cell_range(), (CellRange{"a", "b", "a", "b"}));
}

TEST(ViewState, WidthsAndOrders) {
  ViewState s;
  auto g = s.generation();
  s.remove_width("none");
  EXPECT_EQ(s.generation(), g);
  s.set_width("w", 80.0f);
  s.remove_width("w");
  // Setting and removing count once each; removing the absent width earlier counted for nothing.
  EXPECT_EQ(s.generation(), g + 2);
  EXPECT_FALSE(s.width("w"));
  s.set_order("p", {"b", "a"});
  ASSERT_NE(s.order("p"), nullptr);
  EXPECT_EQ(*s.order("p"), (std::vector<std::string>{"b", "a"}));
  KeyMap<float> pw;
  pw["v"] = 55.0f;
  ViewState r = ViewState::with_pivot_widths(ViewState::restore({"k"}, "sel", {}, {}, std::vector<std::string>{"v"}), pw);
  EXPECT_EQ(r.pivot_width("v"), 55.0f);
  EXPECT_FALSE(r.is_expanded("k"));
  EXPECT_EQ(r.selected(), "sel");
  EXPECT_TRUE(r.pivot_order());
}

}  // namespace
}  // namespace table
