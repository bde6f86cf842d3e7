#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/history.hpp"

namespace text {
namespace {

using text_engine::ChangeItem;
using text_engine::Cursor;

ChangeItem ins(std::string t, Cursor s, Cursor e) { return ChangeItem{std::move(t), s, e, true}; }
ChangeItem del(std::string t, Cursor s, Cursor e) { return ChangeItem{std::move(t), s, e, false}; }

// Types one character at column `col` of line 0, continuing from col.
void type_at(History& h, char c, std::size_t col) {
  h.record({ins(std::string(1, c), {0, col}, {0, col + 1})}, EditKind::Typing, {0, col}, {0, col + 1});
}

struct GroupCase {
  const char* name;
  std::vector<EditKind> kinds;  // each a one-item edit continuing where the last ended
  bool reset_between;           // a cursor move between the edits
  std::size_t groups;
};

TEST(History, GroupingByKind) {
  const GroupCase cases[] = {
      {"typing run", {EditKind::Typing, EditKind::Typing, EditKind::Typing}, false, 1},
      {"backspace run", {EditKind::Delete, EditKind::Delete, EditKind::Delete}, false, 1},
      {"typing then backspace", {EditKind::Typing, EditKind::Delete}, false, 2},
      {"others never merge", {EditKind::Other, EditKind::Other}, false, 2},
      {"typing after other", {EditKind::Other, EditKind::Typing, EditKind::Typing}, false, 2},
      {"cursor move splits typing", {EditKind::Typing, EditKind::Typing}, true, 2},
  };
  for (const auto& c : cases) {
    History h;
    std::size_t col = 0;
    for (EditKind k : c.kinds) {
      if (c.reset_between) h.reset_last_kind();
      h.record({ins("x", {0, col}, {0, col + 1})}, k, {0, col}, {0, col + 1});
      ++col;
    }
    EXPECT_EQ(h.undo_size(), c.groups) << c.name;
  }
}

TEST(History, NoMergeWhenTheEditDoesNotContinueTheStep) {
  History h;
  type_at(h, 'a', 0);
  type_at(h, 'b', 5);  // same kind, but not where the step ended
  EXPECT_EQ(h.undo_size(), 2u);
  // Affinity is part of the position.
  History g;
  g.record({ins("a", {0, 0}, {0, 1})}, EditKind::Typing, {0, 0}, {0, 1, text_engine::Affinity::After});
  g.record({ins("b", {0, 1}, {0, 2})}, EditKind::Typing, {0, 1, text_engine::Affinity::Before}, {0, 2});
  EXPECT_EQ(g.undo_size(), 2u);
}

TEST(History, UndoOfATypedRunDeletesNewestFirst) {
  History h;
  type_at(h, 'a', 3);
  type_at(h, 'b', 4);
  type_at(h, 'c', 5);
  auto step = h.undo();
  ASSERT_TRUE(step);
  ASSERT_EQ(step->change.items.size(), 3u);
  EXPECT_EQ(step->change.items[0], del("c", {0, 5}, {0, 6}));
  EXPECT_EQ(step->change.items[2], del("a", {0, 3}, {0, 4}));
  EXPECT_EQ(step->cursor, (Cursor{0, 3}));
  // Redo gives the items as recorded and the cursor after the step.
  auto again = h.redo();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->change.items[0], ins("a", {0, 3}, {0, 4}));
  EXPECT_EQ(again->cursor, (Cursor{0, 6}));
  EXPECT_FALSE(h.redo());
}

TEST(History, BackspaceOverALineBreakStartsAStepThatLaterBackspacesJoin) {
  History h;
  // "ab" | "cd", cursor at (1,0): backspace joins the lines, then deletes b and a.
  h.record({del("\n", {0, 2}, {1, 0})}, EditKind::Delete, {1, 0}, {0, 2});
  h.record({del("b", {0, 1}, {0, 2})}, EditKind::Delete, {0, 2}, {0, 1});
  h.record({del("a", {0, 0}, {0, 1})}, EditKind::Delete, {0, 1}, {0, 0});
  EXPECT_EQ(h.undo_size(), 1u);

  History g;
  g.record({del("x", {1, 0}, {1, 1})}, EditKind::Delete, {1, 1}, {1, 0});
  g.record({del("\n", {0, 2}, {1, 0})}, EditKind::Delete, {1, 0}, {0, 2});
  EXPECT_EQ(g.undo_size(), 2u) << "a line feed never merges into an earlier step";
  auto step = g.undo();
  ASSERT_TRUE(step);
  EXPECT_TRUE(step->change.items[0].insert);
  EXPECT_EQ(step->change.items[0].text, "\n");
  EXPECT_EQ(step->cursor, (Cursor{1, 0}));
}

TEST(History, ThousandStepsAreKept) {
  History h;
  for (std::size_t i = 0; i < 1001; ++i) {
    h.reset_last_kind();  // a click elsewhere before each character
    type_at(h, 'a', i);
  }
  EXPECT_EQ(h.undo_size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(h.undo()) << i;
  EXPECT_FALSE(h.undo());
  // The oldest step (the first character) was dropped, so the last undo
  // removed the second one.
  EXPECT_EQ(h.redo()->change.items[0].start, (Cursor{0, 1}));
}

TEST(History, RedoIsClearedByANewEditButNotByAnEmptyOne) {
  History h;
  type_at(h, 'a', 0);
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(h.redo_size(), 1u);
  h.record({}, EditKind::Other, {0, 0}, {0, 0});
  EXPECT_EQ(h.redo_size(), 1u);
  type_at(h, 'b', 0);
  EXPECT_EQ(h.redo_size(), 0u);
  EXPECT_FALSE(h.redo());
  h.clear();
  EXPECT_FALSE(h.undo());
  EXPECT_FALSE(h.last_kind());
}

}  // namespace
}  // namespace text
