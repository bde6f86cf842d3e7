// The field picker's cell painters: chip layout and kinds, group rows with
// tags and the lock note, field rows, the chip hit test.
#include <gtest/gtest.h>

#include "dataview-config/cells.hpp"

namespace dataview_config {
namespace {

using ui_paint::PaintList;
using ui_paint::Rect;
namespace op = ui_paint::op;

struct Rows {
  table::Tree<SelectedCell> tree;
  table::NodeId group = 0, field = 0;
};

Rows rows(SelectedCell cell) {
  Rows r;
  table::TreeColumn<SelectedCell> id;
  id.value_of = [](const SelectedCell& c) { return table::CellValue::text(c.id); };
  r.tree.value_columns = {id};
  r.group = *r.tree.try_group_child(0, table::CellValue::text("Columns"));
  r.field = *r.tree.push_row(r.group, std::move(cell));
  return r;
}

table::CellContext ctx(const Rows& r, table::NodeId node) {
  table::CellContext c;
  c.tree = &r.tree;
  c.node = node;
  c.style = &table::TableStyle::fallback();
  return c;
}

std::vector<const op::Text*> texts(const PaintList& l) {
  std::vector<const op::Text*> out;
  for (const auto& o : l.ops)
    if (const auto* t = std::get_if<op::Text>(&o)) out.push_back(t);
  return out;
}

std::vector<const op::BorderedRoundedRect*> chips(const PaintList& l) {
  std::vector<const op::BorderedRoundedRect*> out;
  for (const auto& o : l.ops)
    if (const auto* t = std::get_if<op::BorderedRoundedRect>(&o)) out.push_back(t);
  return out;
}

const Rect kCell{0, 100, 500, 26};

TEST(ChipLayout, RightToLeftWithCapAndMinimum) {
  ChipMetrics m;
  std::vector<Rect> out;
  layout_chips(m, {RowChip{"a", 30, 0, true}, RowChip{"b", 40, 1, true}}, kCell, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].x + out[1].width, 500 - 36);
  EXPECT_EQ(out[1].width, 40 + 14);
  EXPECT_EQ(out[0].x + out[0].width, out[1].x - m.chip_gap);
  EXPECT_EQ(out[0].y, 104);
  layout_chips(m, {RowChip{"wide", 400, 0, true}, RowChip{"i", 2, 0, true}}, kCell, out);
  EXPECT_EQ(out[0].width, 180 + 14);
  EXPECT_EQ(out[1].width, 18);  // never narrower than the chip height
}

TEST(HeaderPainter, GroupRowTagsNoteAndRule) {
  HeaderCellPainter p;
  Rows r = rows(SelectedCell{.id = "x"});
  GroupHeader h{.count_text = "(3)", .count_width = 20, .title_width = 60};
  h.note = "set by the feed";
  h.note_width = 80;
  p.headers["Columns"] = h;
  PaintList list;
  p.paint(ctx(r, r.group), kCell, list);
  auto t = texts(list);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0]->text, "COLUMNS");
  EXPECT_TRUE(t[0]->strong);
  EXPECT_EQ(t[1]->text, "(3)");
  EXPECT_EQ(t[1]->rect.x, 8 + 60 + 8);
  // With a note and no tags: the note ends 36 px in from the right, the lock
  // sits 4 px left of it; the note's text number follows the tags (2 + 0).
  EXPECT_EQ(t[2]->rect.x, 500 - 36 - 80);
  EXPECT_EQ(t[2]->font, 2);
  const op::Icon* lock = nullptr;
  for (const auto& o : list.ops)
    if (const auto* i = std::get_if<op::Icon>(&o)) lock = i;
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->name, "lock");
  EXPECT_EQ(lock->rect.x + lock->rect.width, t[2]->rect.x - 4);
  EXPECT_TRUE(std::holds_alternative<op::FillRect>(list.ops.back()));
  EXPECT_EQ(std::get<op::FillRect>(list.ops.back()).rect, (Rect{0, 125, 500, 1}));

  // Tags push the note left of the first tag; the hit test ignores y.
  p.headers["Columns"].tags = {RowChip{"2 filters", 50, 0, true}, RowChip{"1 hidden", 48, 2, false}};
  PaintList with_tags;
  p.paint(ctx(r, r.group), kCell, with_tags);
  std::vector<Rect> tag_rects;
  layout_chips(p, p.headers["Columns"].tags, kCell, tag_rects);
  auto t2 = texts(with_tags);
  EXPECT_EQ(t2.back()->rect.x, tag_rects[0].x - p.chip_gap - 80);
  EXPECT_EQ(t2.back()->font, 4);
  const auto hit = p.hit_test(ctx(r, r.group), kCell, tag_rects[1].x + 1, 0);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(*hit, table::CellAction::custom(2));
  EXPECT_FALSE(p.hit_test(ctx(r, r.group), kCell, tag_rects[1].x - 2.5, 110).has_value());
  EXPECT_FALSE(p.hit_test(ctx(r, r.field), kCell, tag_rects[1].x + 1, 110).has_value());

  // In a cell too narrow for the note beside the title and the count, the
  // note and its lock are left off rather than drawn over them.
  p.headers["Columns"].tags.clear();
  for (const float width : {240.0f, 230.0f}) {
    PaintList narrow;
    p.paint(ctx(r, r.group), Rect{0, 100, width, 26}, narrow);
    bool locked = false;
    for (const auto& o : narrow.ops) locked = locked || std::holds_alternative<op::Icon>(o);
    const auto nt = texts(narrow);
    // The lock starts at width - 36 - 80 - 4 - the text size; the count ends at 96.
    const bool fits = width - 36 - 80 - 4 - p.text_size >= 8 + 60 + 8 + 20 + 8;
    EXPECT_EQ(locked, fits) << width;
    EXPECT_EQ(nt.size(), fits ? 3u : 2u) << width;
  }

  // A group without a header: title and rule only.
  p.headers.clear();
  PaintList bare;
  p.paint(ctx(r, r.group), kCell, bare);
  EXPECT_EQ(bare.ops.size(), 2u);
}

TEST(HeaderPainter, FieldRowTextsAndHiddenChip) {
  HeaderCellPainter p;
  SelectedCell cell{.id = "px", .name = "Price", .detail = "SUM", .sort_mark = "\u2191", .glyph = "\u2211"};
  cell.name_width = 40;
  cell.detail_width = 22;
  cell.hidden = true;
  cell.chips = {RowChip{"cap 10", 30, 1, true}, RowChip{"hidden", 34, 2, false}};
  Rows r = rows(cell);
  PaintList list;
  p.paint(ctx(r, r.field), kCell, list);
  auto t = texts(list);
  ASSERT_EQ(t.size(), 6u);
  const PickerCellColours c = PickerCellColours::from_style(table::TableStyle::fallback());
  EXPECT_EQ(t[1]->text, "Price");
  EXPECT_TRUE(t[1]->medium);
  EXPECT_EQ(t[1]->colour, c.secondary);  // hidden: secondary colour
  EXPECT_EQ(t[2]->rect.x, 30 + 40 + 8);
  EXPECT_EQ(t[3]->rect.x, 30 + 40 + 8 + 22 + 8);
  EXPECT_EQ(t[3]->colour, c.sort_mark);
  EXPECT_EQ(t[5]->font, 5);
  auto cs = chips(list);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0]->border, c.chip_border);
  EXPECT_NE(cs[1]->border, c.chip_border);  // the hidden chip is the plain kind
  EXPECT_FLOAT_EQ(cs[1]->border.a, c.secondary.a * 0.35f);
  EXPECT_EQ(t[5]->colour, c.secondary);
}

TEST(FieldPainter, CategoryAndDimmedRows) {
  table::Tree<AvailableCell> tree;
  table::TreeColumn<AvailableCell> id;
  id.value_of = [](const AvailableCell& c) { return table::CellValue::text(c.id); };
  tree.value_columns = {id};
  const auto g = *tree.try_group_child(0, table::CellValue::text("Risk"));
  const auto f = *tree.push_row(g, AvailableCell{"pnl", "PnL"});
  FieldCellPainter p;
  table::CellContext c;
  c.tree = &tree;
  c.style = &table::TableStyle::fallback();
  c.node = g;
  PaintList list;
  p.paint(c, kCell, list);
  c.node = f;
  p.paint(c, kCell, list);
  p.dimmed = true;
  p.paint(c, kCell, list);
  auto t = texts(list);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0]->text, "Risk");
  EXPECT_EQ(t[0]->rect.x, 8);
  EXPECT_EQ(t[1]->rect, (Rect{18, 100, 482, 26}));
  const PickerCellColours colours = PickerCellColours::from_style(table::TableStyle::fallback());
  EXPECT_EQ(t[1]->colour, colours.text);
  EXPECT_EQ(t[2]->colour, colours.secondary);
}

}  // namespace
}  // namespace dataview_config
