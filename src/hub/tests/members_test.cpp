// The members panel: rebuilds, presses and the row painter.
#include <gtest/gtest.h>

#include "hub/members.hpp"
#include "hub/rail_paint.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

using hub_test::agent;
using hub_test::person;

std::vector<hub::Member> list() {
  return {person("ann@x.test", "Ann Lee", "ann", true), person("bo@x.test", "Bo Ek", "bo"),
          agent("mailbox-agent", "Mailbox Agent"), person("ann@x.test", "Ann Two", "ann2")};
}

TEST(Members, SameListKeepsTheGrid) {
  hub::MembersPanel p;
  p.grid.rect = {0, 0, 260, 400};
  p.set_members(list());
  EXPECT_EQ(p.builds(), 1u);
  // The offset is a mark set by hand. It must survive the second set_members with an equal list,
  // so the panel has to compare the members before it touches the grid.
  p.grid.scroll_y.offset = 3;
  p.set_members(list());
  EXPECT_EQ(p.builds(), 1u);
  EXPECT_EQ(p.grid.scroll_y.offset, 3);
  auto other = list();
  // A single flag on one member is enough to make the list count as different and force a second
  // build.
  other[1].first_flag = true;
  p.set_members(other);
  EXPECT_EQ(p.builds(), 2u);
}

TEST(Members, PressYieldsKindAndKey) {
  hub::MembersPanel p;
  p.grid.rect = {0, 0, 260, 400};
  p.set_members(list());
  p.grid.ensure_rows();
  // Rows are 32 high here, so y = 74 falls in row 2, which covers 64 to 96. Four rows end at 128,
  // so y = 320 misses them although it lies inside the 400 high grid, and x = 400 is past its
  // width of 260.
  EXPECT_EQ(p.pointer_down(100, 2 * 32 + 10), (std::pair<bool, std::string>{true, "mailbox-agent"}));
  EXPECT_EQ(p.pointer_down(100, 1 * 32 + 10), (std::pair<bool, std::string>{false, "bo@x.test"}));
  EXPECT_EQ(p.pointer_down(100, 10 * 32), std::nullopt) << "below the rows";
  EXPECT_EQ(p.pointer_down(400, 10), std::nullopt) << "outside the grid";
}

TEST(Members, RowsPaintTilesPresenceAndNames) {
  hub::MembersPanel p;
  p.set_members(list());
  // The downcast is unchecked and holds only while the panel's grid carries a MemberTree.
  const auto& tree = static_cast<const hub::MemberTree&>(*p.grid.tree());
  hub::MemberCell cell_painter{hub::RailStyle{}};
  const hub::RowColours c = hub::RowColours::of(table::TableStyle::fallback());
  // Each call paints one row into a fresh list, so the op indexes below start at 0: the tile, then
  // the initials or icon. For people, the presence mark and the name follow.
  auto paint = [&](std::size_t row) {
    table::CellContext cell;
    cell.tree = &tree;
    cell.style = &table::TableStyle::fallback();
    cell.node = tree.children(0)[row];
    ui_paint::PaintList list;
    cell_painter.paint(cell, {0, 0, 260, 32}, list);
    return list;
  };
  namespace op = ui_paint::op;
  const auto ann = paint(0);
  EXPECT_EQ(std::get<op::CentredText>(ann.ops[1]).text, "AL");
  EXPECT_EQ(std::get<op::BorderedRoundedRect>(ann.ops[2]).fill, hub::kPresenceOnline);
  EXPECT_EQ(std::get<op::Text>(ann.ops[3]).colour, c.text);
  EXPECT_FLOAT_EQ(std::get<op::Text>(ann.ops[3]).rect.x, 8 + 22 + 6);
  const auto bo = paint(1);
  EXPECT_EQ(std::get<op::BorderedRoundedRect>(bo.ops[2]).fill, hub::kPresenceOffline);
  EXPECT_EQ(std::get<op::Text>(bo.ops[3]).colour, c.muted_text);
  const auto bot = paint(2);
  EXPECT_EQ(std::get<op::Icon>(bot.ops[1]).name, "robot");
  for (const auto& o : bot.ops) EXPECT_FALSE(std::holds_alternative<op::CentredText>(o)) << "agents get no initials";
  // Two people with the same avatar key share the tile colour.
  EXPECT_EQ(std::get<op::FillRoundedRect>(paint(3).ops[0]).colour, std::get<op::FillRoundedRect>(ann.ops[0]).colour);
}

}  // namespace
