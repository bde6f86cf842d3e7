// The Table tab: freeze and expand items and faces, check boxes, picks.
#include <gtest/gtest.h>

#include "dataview-config/table_tab.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_config {
namespace {

// Builds a panel the way the tests need it: columns, look and expand setting first, prepare last,
// because the tests read labels and rects straight from the result.
TablePanel table_panel(TableLook look, std::vector<std::string> names, ExpandSetting expand) {
  auto& fonts = test_fonts();
  TablePanel t = TablePanel::make(fonts);
  t.set_columns(std::move(names));
  t.sync(look);
  t.set_expand(expand);
  t.prepare(fonts);
  return t;
}

TEST(TableTab, FreezeAndExpandFaces) {
  // Three frozen columns with no names to show: the face falls back to the count, and that count
  // becomes an item of its own after None.
  TablePanel none = table_panel({3}, {}, {2, 0});
  EXPECT_EQ(none.freeze_value_label->text, "3 columns");
  EXPECT_EQ(none.freeze_combo.items.size(), 2u);  // None, "3 columns"
  TablePanel two = table_panel({2}, {"A", "B", "C"}, {2, 0});
  EXPECT_EQ(two.freeze_value_label->text, "through B");
  // None is item 0, so an item's index equals the number of frozen columns it stands for.
  EXPECT_EQ(two.freeze_combo.selected, 2u);
  EXPECT_EQ(two.expand_combo.field.width, 0);  // follows no feed: no expand row
  TablePanel deep = table_panel({}, {}, {1, 7});
  // Level 7 lies outside the regular choices and is added as the last item, index 6 of 7.
  EXPECT_EQ(deep.expand_combo.items.size(), 7u);
  EXPECT_EQ(deep.expand_value_label->text, "7 levels");
  EXPECT_EQ(deep.expand_combo.selected, 6u);
  EXPECT_EQ(TablePanel::level_name(0), "Collapsed");
  EXPECT_EQ(TablePanel::level_name(1), "1 level");
  // Picking the extra level keeps the setting.
  auto& fonts = test_fonts();
  const Rect f = deep.expand_combo.field;
  deep.pointer_down(f.x + 5, f.y + 5, fonts);
  ASSERT_TRUE(deep.expand_combo.is_open());
  const Rect list = deep.expand_combo.popup->list_rect();
  const float rh = deep.expand_combo.popup->row_height();
  // 6.5 row heights down is the middle of the row with index 6, the added level.
  auto [handled, edit] = deep.pointer_down(list.x + 5, list.y + rh * 6.5f, fonts);
  EXPECT_TRUE(handled);
  EXPECT_EQ(edit.kind, 5);
  EXPECT_EQ(edit.expand, (ExpandSetting{1, 7}));
  // The pick closed the list, so the field is pressed again to open it for the row with index 0.
  deep.pointer_down(f.x + 5, f.y + 5, fonts);
  std::tie(handled, edit) = deep.pointer_down(list.x + 5, list.y + rh * 0.5f, fonts);
  EXPECT_EQ(edit.expand, (ExpandSetting{0, 0}));
  // set_expand with an equal value keeps the items.
  deep.set_expand({1, 7});
  // The two picks above only returned edits. The panel still holds {1, 7}, so setting that value
  // again is no change and the items need no rebuild.
  EXPECT_FALSE(deep.expand_dirty);
}

TEST(TableTab, ALookCheckHoversAndClicksAsOneButtonAndKeepsTheLook) {
  auto& fonts = test_fonts();
  TablePanel t = table_panel({0, false, true}, {"Desk", "Book"}, {0, 0});
  t.sync(TableLook{.zebra = true});
  const Rect z = t.checks[0].rect;
  // A point 4 px from the right end of the rect, on the text and not on the box, so the whole row
  // is shown to act as the button.
  const float zx = z.x + z.width - 4, zy = z.y + z.height / 2;
  // Hover follows the row; moving on within it changes nothing.
  EXPECT_TRUE(t.pointer_move(zx, zy, fonts));
  EXPECT_TRUE(t.checks[0].hover);
  // pointer_move returns whether anything changed, not whether the pointer is over a check.
  EXPECT_FALSE(t.pointer_move(zx - 1, zy, fonts));
  EXPECT_TRUE(t.pointer_move(z.x - 20, zy, fonts));
  EXPECT_FALSE(t.checks[0].hover);
  // A click asks for the other value; the box shows the look until it changes.
  ASSERT_TRUE(t.pointer_down(zx, zy, fonts).first);
  EXPECT_TRUE(t.checks[0].pressed);
  const TableEdit e = t.pointer_up(zx, zy);
  // The edit comes with the release, not the press. Zebra is on, so the value asked for is false,
  // while toggled stays true below until a sync brings a new look.
  EXPECT_EQ(e.kind, 0);
  EXPECT_FALSE(e.checked);
  EXPECT_FALSE(t.checks[0].pressed);
  EXPECT_TRUE(t.checks[0].toggled);
  // Pressed on one check, released on another: nothing.
  t.pointer_down(zx, zy, fonts);
  const Rect c = t.checks[2].rect;
  EXPECT_EQ(t.pointer_up(c.x + 3, c.y + 3).kind, TableEdit::kNothing);
  EXPECT_FALSE(t.checks[0].pressed);
}

TEST(TableTab, CheckBoxesByTextAndFreezePick) {
  auto& fonts = test_fonts();
  TablePanel t = table_panel({0, false, true}, {"Desk", "Book"}, {0, 0});
  const Rect fit = t.checks[3].rect;
  const float tx = fit.x + fit.width - 4, ty = fit.y + fit.height / 2;  // on its text
  EXPECT_TRUE(t.pointer_down(tx, ty, fonts).first);
  TableEdit e = t.pointer_up(tx, ty);
  // Kinds do not follow the check index throughout: the fourth check, index 3, reports 4, because
  // 3 is the freeze pick tested below.
  EXPECT_EQ(e.kind, 4);
  EXPECT_TRUE(e.checked);
  const Rect rows = t.checks[1].rect;
  t.pointer_down(rows.x + 3, rows.y + 3, fonts);
  e = t.pointer_up(rows.x + 3, rows.y + 3);
  EXPECT_EQ(e.kind, 1);
  EXPECT_FALSE(e.checked);
  // A release with no press before it yields no edit.
  EXPECT_EQ(t.pointer_up(5, 5).kind, TableEdit::kNothing);
  const Rect f = t.freeze_combo.field;
  t.pointer_down(f.x + 5, f.y + 5, fonts);
  const Rect list = t.freeze_combo.popup->list_rect();
  // 2.5 row heights down lands in the row with index 2, which freezes two columns.
  auto [handled, pick] = t.pointer_down(list.x + 5, list.y + t.freeze_combo.popup->row_height() * 2.5f, fonts);
  EXPECT_EQ(pick.kind, 3);
  EXPECT_EQ(pick.count, 2u);
  // Returns false because the pick has already closed the list and no popup is left open.
  EXPECT_FALSE(t.close_popups());
}

}  // namespace
}  // namespace dataview_config
