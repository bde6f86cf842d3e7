#include "ui-core/search_field.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

using namespace ui_core;
using Field = SearchField<std::string>;
using PressKind = SearchPressKind;

namespace {

std::vector<std::string> items(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("item" + std::to_string(i));
  return v;
}

// Entry at (10, 20) 200×28; rows 30 high, gap 4, padding 2, so the list box
// starts at y 52 and row i at y 54 + 30 i. Action zone: the last 40 of a row
// inset 6 (x 174..202), 28 high, centred (y 55..83 for row 0).
struct SearchFieldTest : ::testing::Test {
  FontSystem& fonts = test_fonts();
  Field f = make_field();

  Field make_field() {
    Field s = Field::with_text("Search", "", nullptr, FieldStyle{}, test_fonts());
    s.field.rect = Rect{10, 20, 200, 28};
    s.source = [] { return 30.f; };
    s.max_rows = 8;
    s.gap = 4;
    s.list_padding = 2;
    s.more_height = 16;
    s.empty_height = 24;
    s.action_width = 40;
    s.action_inset = 6;
    s.actions_enabled = true;
    return s;
  }

  void type(std::string_view text) {
    f.field.insert_text(text);
    f.sync_query();
  }
  void open(int n) { f.suggestions = items(n); }
};

TEST(SearchFieldBuild, WithTextKeepsTheTextAndPostsNothing) {
  const SearchMetrics m{12.5f, 18, 28, 8, 11.5f, 16, 11, 15};
  auto s = Field::with_text("Filter", "ab\ncd", [](char32_t c) { return c != U'x'; }, m, test_fonts());
  EXPECT_EQ(s.field.input.text(), "abcd");
  EXPECT_EQ(s.last_text, "abcd");
  EXPECT_EQ(s.field.placeholder, "Filter");
  EXPECT_FALSE(s.query);
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(s.field.input.width, kFieldOuterWidth);
  EXPECT_FLOAT_EQ(s.field.style.font_size, 12.5f);
  EXPECT_FLOAT_EQ(s.field.style.line_height, 18.f);
  EXPECT_FLOAT_EQ(s.field.style.height, 28.f);
  EXPECT_FLOAT_EQ(s.field.style.inset, 8.f);
  EXPECT_EQ(s.field.style.extra, (std::array<float, 4>{11.5f, 16, 11, 15}));
  EXPECT_FLOAT_EQ(s.field.rect.height, 28.f);
  EXPECT_FLOAT_EQ(s.source(), 28.f);  // rows default to the entry's height
  s.field.insert_text("xyx");         // the filter applies to typing only
  s.sync_query();
  EXPECT_EQ(s.query, "abcdy");
}

TEST_F(SearchFieldTest, QueryFollowsTheTrimmedText) {
  struct Case {
    bool focused;
    std::string_view typed;
    std::optional<std::string> query;
  };
  const Case cases[] = {
      {false, "  ab \t", "ab"}, {true, "  ab ", "ab"}, {true, "   ", ""}, {false, "   ", std::nullopt},
      {false, "\u00a0x\u3000", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    f = make_field();
    f.set_focus(c.focused);
    f.query.reset();
    open(3);
    type(c.typed);
    EXPECT_EQ(f.query, c.query);
    EXPECT_EQ(f.is_open(), c.query.has_value());  // no query closes the list
  }
}

TEST_F(SearchFieldTest, UnchangedTextPostsNothing) {
  type("abc");
  EXPECT_EQ(f.take_query(), "abc");
  EXPECT_FALSE(f.query);
  f.sync_query();
  EXPECT_FALSE(f.query);
}

TEST_F(SearchFieldTest, ClosingTheListDropsEveryRowMark) {
  type("a");
  open(3);
  f.hovered = 1;
  f.cursor_row = 2;
  f.action_row = 0;
  f.action_hot = f.action_armed = true;
  f.field.input.select_all();
  type("  ");  // blank and unfocused: no query
  EXPECT_FALSE(f.query);
  EXPECT_FALSE(f.suggestions);
  EXPECT_FALSE(f.hovered || f.cursor_row || f.action_row);
  EXPECT_FALSE(f.action_hot || f.action_armed);
}

TEST_F(SearchFieldTest, FocusOpensAndClosesOnlyABlankEntry) {
  type("  ");
  EXPECT_FALSE(f.query);
  f.set_focus(true);
  EXPECT_EQ(f.query, "");  // the owner lists every candidate
  open(2);
  f.set_focus(true);  // unchanged: nothing happens
  EXPECT_TRUE(f.is_open());
  f.set_focus(false);
  EXPECT_FALSE(f.query);
  EXPECT_FALSE(f.is_open());

  type("ab");
  f.set_focus(true);
  open(2);
  f.take_query();
  f.set_focus(false);  // a typed query stands, the list stays
  EXPECT_FALSE(f.query);
  EXPECT_TRUE(f.is_open());
}

TEST_F(SearchFieldTest, ClearEmptiesTheEntryAndClosesTheList) {
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    f = make_field();
    f.set_focus(focused);
    type("abc");
    open(3);
    f.action_row = 1;
    f.action_armed = f.action_hot = true;
    f.clear(fonts);
    EXPECT_EQ(f.field.input.text(), "");
    EXPECT_EQ(f.last_text, "");
    EXPECT_FALSE(f.is_open());
    EXPECT_FALSE(f.action_armed || f.action_hot || f.action_row);
    EXPECT_EQ(f.query, focused ? std::optional<std::string>("") : std::nullopt);
  }
}

TEST_F(SearchFieldTest, ListGeometry) {
  struct Case {
    int suggestions;
    float scale;
    std::size_t shown;
    bool more;
    float height;
  };
  const Case cases[] = {
      {12, 1, 8, true, 2 * 2 + 8 * 30 + 16},  // capped rows plus the "more" band
      {8, 1, 8, false, 2 * 2 + 8 * 30},
      {3, 1, 3, false, 2 * 2 + 3 * 30},
      {0, 1, 0, false, 2 * 2 + 24},          // the empty band
      {12, 2, 8, true, 2 * 2 + 8 * 60 + 32},  // padding is never scaled
      {0, 2, 0, false, 2 * 2 + 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggestions);
    f.scale = c.scale;
    open(c.suggestions);
    const auto g = f.list_geometry();
    EXPECT_EQ(g.shown, c.shown);
    EXPECT_EQ(g.more, c.more);
    EXPECT_EQ(g.box, (Rect{10, 52, 200, c.height}));
  }
  f.scale = 1;
  open(12);
  EXPECT_EQ(f.row_rect(0), (Rect{12, 54, 196, 30}));
  EXPECT_EQ(f.row_rect(7), (Rect{12, 264, 196, 30}));
  EXPECT_FALSE(f.row_rect(8));
  EXPECT_EQ(f.list_geometry().action(1), (Rect{174, 85, 28, 28}));
  f.suggestions.reset();
  EXPECT_FALSE(f.row_rect(0));
}

TEST_F(SearchFieldTest, ActionButtonGeometryEdges) {
  open(2);
  f.action_width = 10;  // narrower than both insets: no width left
  EXPECT_FLOAT_EQ(f.list_geometry().action(0).width, 0.f);
  f.action_width = 40;
  f.source = [] { return 20.f; };  // rows lower than the entry: the button fits the row
  EXPECT_EQ(f.list_geometry().action(0), (Rect{174, 54, 28, 20}));
}

TEST_F(SearchFieldTest, HoverFindsRowsAndActionButtons) {
  open(12);
  struct Case {
    float x, y;
    std::optional<std::size_t> row, action;
  };
  const Case cases[] = {
      {20, 60, 0, std::nullopt},   {20, 84, 1, std::nullopt}, {180, 60, 0, 0},
      {20, 53, std::nullopt, {}},  // in the padding above the first row
      {20, 300, std::nullopt, {}}, // the "more" band
      {5, 60, std::nullopt, {}},   // left of the list
      {20, 30, std::nullopt, {}},  // the entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    f.hover(c.x, c.y);
    EXPECT_EQ(f.hovered, c.row);
    EXPECT_EQ(f.action_row, c.action);
    EXPECT_EQ(f.action_hot, c.action.has_value());
  }
  f.hover(20, 60);
  EXPECT_FALSE(f.hover(25, 61));  // same row, nothing changed
  EXPECT_TRUE(f.hover(180, 61));  // onto the action button
  f.actions_enabled = false;
  f.hover(180, 61);
  EXPECT_FALSE(f.action_row);
}

TEST_F(SearchFieldTest, PressOutcomes) {
  type("it");
  open(3);
  EXPECT_EQ(f.press(500, 500, fonts).kind, PressKind::Outside);
  EXPECT_EQ(f.press(30, 30, fonts).kind, PressKind::Field);
  EXPECT_EQ(f.press(20, 53, fonts).kind, PressKind::Consumed);  // padding above the first row
  EXPECT_EQ(f.press(20, 145, fonts).kind, PressKind::Consumed);  // bottom padding, below the last row
  EXPECT_EQ(f.suggestions->size(), 3u);

  f.cursor_row = 2;
  auto picked = f.press(20, 90, fonts);
  EXPECT_EQ(picked.kind, PressKind::Picked);
  EXPECT_EQ(picked.item, "item1");
  EXPECT_EQ(*f.suggestions, (std::vector<std::string>{"item0", "item2"}));
  EXPECT_FALSE(f.cursor_row);
  EXPECT_EQ(f.field.input.text(), "it");  // entry and query stay
  EXPECT_EQ(f.query, "it");

  f.suggestions.reset();
  EXPECT_EQ(f.press(20, 60, fonts).kind, PressKind::Outside);  // a closed list takes no press
}

TEST_F(SearchFieldTest, ActionPressPicksOnlyWhenReleasedOnTheButton) {
  open(3);
  EXPECT_FALSE(f.release(180, 60));  // nothing armed

  auto p = f.press(180, 90, fonts);
  EXPECT_EQ(p.kind, PressKind::Consumed);
  EXPECT_TRUE(f.action_armed);
  EXPECT_EQ(f.action_row, 1u);
  auto r = f.release(181, 91);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, PressKind::Picked);
  EXPECT_EQ(r->item, "item1");
  EXPECT_FALSE(f.action_row || f.cursor_row || f.action_armed || f.action_hot);

  f.press(180, 60, fonts);
  f.hover(20, 60);  // off the button while held: the row is kept, not hot
  EXPECT_EQ(f.action_row, 0u);
  EXPECT_FALSE(f.action_hot);
  r = f.release(20, 60);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, PressKind::Consumed);
  EXPECT_FALSE(f.action_armed);
  EXPECT_EQ(f.suggestions->size(), 2u);

  f.press(180, 60, fonts);
  f.suggestions->clear();  // the owner refilled the list meanwhile
  r = f.release(180, 60);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, PressKind::Consumed);
}

// The release picks the item its press armed: when the owner refilled the
// list between press and release, another item that came to stand at that
// row is never picked (it was not what the user pressed).
TEST_F(SearchFieldTest, AReleasePicksOnlyTheItemItsPressArmed) {
  open(3);
  f.press(180, 90, fonts);
  ASSERT_TRUE(f.action_armed);
  f.suggestions = std::vector<std::string>{"item0", "other", "item2"};  // item1 left, "other" in its row
  auto r = f.release(180, 90);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, PressKind::Consumed);
  EXPECT_EQ(f.suggestions->size(), 3u);
  // The same item still there: picked.
  f.press(180, 90, fonts);
  f.suggestions = std::vector<std::string>{"item0", "other", "item2"};
  r = f.release(180, 90);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, PressKind::Picked);
  EXPECT_EQ(r->item, "other");
}

TEST_F(SearchFieldTest, KeyboardCursorStaysInTheShownRows) {
  open(12);
  f.move_up();
  EXPECT_FALSE(f.cursor_row);
  f.move_down();
  EXPECT_EQ(f.cursor_row, 0u);
  f.move_up();
  EXPECT_EQ(f.cursor_row, 0u);
  for (int i = 0; i < 20; ++i) f.move_down();
  EXPECT_EQ(f.cursor_row, 7u);  // the last shown row, not the last suggestion
  f.move_up();
  EXPECT_EQ(f.cursor_row, 6u);

  EXPECT_EQ(f.take_selected(), "item6");
  EXPECT_FALSE(f.cursor_row);
  EXPECT_EQ(f.suggestions->size(), 11u);
  EXPECT_FALSE(f.take_selected());

  open(0);
  f.move_down();
  EXPECT_FALSE(f.cursor_row);
  f.suggestions.reset();
  f.cursor_row = 3;
  EXPECT_FALSE(f.take_selected());
  EXPECT_FALSE(f.cursor_row);
}

}  // namespace
