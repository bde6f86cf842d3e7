// Rail painting: folder and entry rows through the cell painter, badges,
// avatars and dots, and the attention panel above the tree.
#include <gtest/gtest.h>

#include "hub/rail_paint.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

using hub::RailEntry;
using hub_test::entry;
namespace op = ui_paint::op;

// The cell keeps the address of this style, so it has to stay alive for as long as painting runs.
const table::TableStyle& style() { return table::TableStyle::fallback(); }

// Holds the operations of one painted row. all<T>() picks those of one type in paint order, so
// index 0 means the first of that type, not the first operation of the row. It returns copies,
// which lets a test call it on a temporary.
struct Painted {
  ui_paint::PaintList list;
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& o : list.ops)
      if (const T* t = std::get_if<T>(&o)) out.push_back(*t);
    return out;
  }
};

// Paints the row of `key` in a 240 x 32 rectangle.
Painted paint_row(const hub::RailTree& tree, const std::string& key, bool expanded = true) {
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. An
  // unknown key is reported and the painting still goes on.
  const auto [found, node] = tree.find_by_path(key);
  EXPECT_TRUE(found) << key;
  table::CellContext cell;
  cell.tree = &tree;
  cell.style = &style();
  cell.node = node;
  cell.depth = tree.depth(node);
  cell.expanded = expanded;
  hub::RailCellPainter painter{hub::RailStyle{}};
  Painted p;
  painter.paint(cell, {0, 0, 240, 32}, p.list);
  return p;
}

// The caller must hold on to the returned tree while painting, since the cell has a bare pointer
// to it.
std::unique_ptr<hub::RailTree> tree_of(std::vector<RailEntry> entries, std::vector<std::string> folders) {
  return hub::rail::build_tree(entries, false, folders, {});
}

// Leads the key of an entry, followed by its id: entry 1 is the byte 0x01 and then "1". It is a
// separate string because a hex escape swallows the hex digits after it, so "\x011" would be read
// as one escape. The nested path further down is split into pieces for the same reason.
const std::string kM(1, '\x01');

TEST(RailBadge, WidthsTextsAndNoBadge) {
  const hub::RailCellPainter painter{hub::RailStyle{}};
  const hub::RowColours c = hub::RowColours::of(style());
  struct Case {
    std::int64_t count;
    const char* text;
    float width;
  };
  // One character gives a 16 px pill, as wide as it is high. The second character of "9+" adds 0.6
  // * 10.5 = 6.3, so 12 and 1000 both measure 22.3.
  for (const Case& k : {Case{7, "7", 16}, Case{9, "9", 16}, Case{12, "9+", 16 + 0.6f * 10.5f}, Case{1000, "9+", 22.3f}}) {
    ui_paint::PaintList list;
    const float left = painter.paint_badge(c, {0, 0, 240, 32}, k.count, 232, false, list);
    ASSERT_EQ(list.size(), 2u) << k.count;
    const auto& pill = std::get<op::BorderedRoundedRect>(list.ops[0]);
    EXPECT_NEAR(pill.rect.width, k.width, 1e-4) << k.count;
    // Centred in the row: (32 - 16) / 2 = 8. The radius of 8 is half the height, which makes the
    // ends round.
    EXPECT_EQ(pill.rect.y, 8);
    EXPECT_EQ(pill.radii[0], 8);
    EXPECT_EQ(std::get<op::CentredText>(list.ops[1]).text, k.text);
    // The result is the x where the content to the left has to stop. For "7" the pill covers 216
    // to 232, and the gap of 6 gives 210.
    EXPECT_NEAR(left, 232 - k.width - 6, 1e-4);
  }
  // Zero and negative counts paint nothing and hand back the right edge unchanged, so no gap is
  // reserved for a missing badge.
  for (std::int64_t none : {0, -3}) {
    ui_paint::PaintList list;
    EXPECT_EQ(painter.paint_badge(c, {0, 0, 240, 32}, none, 232, false, list), 232);
    EXPECT_TRUE(list.empty());
  }
}

TEST(RailRows, NameReachesThePaddingWithoutBadge) {
  auto t = tree_of({entry(1, "general", "")}, {});
  const Painted p = paint_row(*t, kM + "1");
  const auto texts = p.all<op::Text>();
  ASSERT_EQ(texts.size(), 2u);  // "#" and the name
  EXPECT_EQ(texts[0].text, "#");
  EXPECT_EQ(texts[1].text, "general");
  EXPECT_FLOAT_EQ(texts[1].rect.x, 8 + 26 + 6);
  // The name runs from 40 to 226 and takes all the room a badge would have used.
  EXPECT_FLOAT_EQ(texts[1].rect.x + texts[1].rect.width, 240 - 8 - 6);
  EXPECT_FALSE(texts[1].strong);
}

TEST(RailRows, UnreadNamesAreStrongEvenWhenMuted) {
  // The last argument chooses the kind of row: 1 gives the "@" glyph here, while 0 gives "#", 2 an
  // avatar and 3 a robot in the other tests.
  RailEntry e = entry(1, "careers", "", 1);
  e.unread = 3;
  e.muted = true;
  auto t = tree_of({e}, {});
  const auto texts = paint_row(*t, kM + "1").all<op::Text>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "@");
  // Unread wins over muted: the name is strong and has the normal text colour until the count
  // drops to 0.
  EXPECT_TRUE(texts[1].strong);
  EXPECT_EQ(texts[1].colour, table::to_paint(style().group_text));
  // Muted without unread: the secondary colour.
  e.unread = 0;
  auto q = tree_of({e}, {});
  const auto quiet = paint_row(*q, kM + "1").all<op::Text>();
  EXPECT_FALSE(quiet[1].strong);
  EXPECT_EQ(quiet[1].colour, hub::RowColours::of(style()).secondary_text);
}

TEST(RailRows, FolderBadgeSumsTheSubtreeAndClosedFoldersShowTheDot) {
  RailEntry a = entry(1, "a", "Ops"), b = entry(2, "b", "Ops/Desk"), c = entry(3, "c", "Ops/Desk/Deep");
  a.unread = 2;
  b.unread = 5;
  c.unread = 4;
  c.attention = true;
  auto t = tree_of({a, b, c}, {"Ops", "Ops/Desk", "Ops/Desk/Deep"});
  // 2 + 5 + 4 = 11 over all levels, not just the direct children. The attention flag comes up from
  // the deepest entry, two folders below.
  EXPECT_EQ(hub::rail::subtree_totals(*t, t->find_by_path("Ops").second), (std::pair<std::int64_t, bool>{11, true}));
  const Painted open = paint_row(*t, "Ops", true);
  ASSERT_EQ(open.all<op::CentredText>().size(), 1u);
  EXPECT_EQ(open.all<op::CentredText>()[0].text, "9+");
  EXPECT_TRUE(open.all<op::FillRoundedRect>().empty()) << "an open folder shows no dot";
  EXPECT_EQ(open.all<op::Icon>()[0].name, "caret-down");
  const Painted closed = paint_row(*t, "Ops", false);
  EXPECT_EQ(closed.all<op::Icon>()[0].name, "caret-right");
  ASSERT_EQ(closed.all<op::FillRoundedRect>().size(), 1u);
  EXPECT_EQ(closed.all<op::FillRoundedRect>()[0].rect.width, 7);
  // Nested folders: guides for every level above, the caret indented.
  const Painted deep = paint_row(*t, "Ops\x1f" "Desk\x1f" "Deep");
  // "Deep" lies at depth 2, so there are two guides. Each level adds 12 px: the second guide is at
  // 8 + 12 + 7 = 27 and the caret at 8 + 24 + 1 = 33.
  EXPECT_EQ(deep.all<op::FillRect>().size(), 2u);
  EXPECT_FLOAT_EQ(deep.all<op::FillRect>()[1].rect.x, 8 + 12 + 7);
  EXPECT_FLOAT_EQ(deep.all<op::Icon>()[0].rect.x, 8 + 2 * 12 + 1);
  EXPECT_TRUE(deep.all<op::Text>()[0].strong);
}

TEST(RailRows, AvatarsAgentsAndPresence) {
  RailEntry dm = entry(1, "", "", 2);  // no colour key, empty name: slot 5
  // Status 1 paints the online dot and 0 the offline one. The agent keeps the status that entry()
  // gave it and has no dot.
  dm.status = 1;
  RailEntry keyed = entry(2, "Pat Doe", "", 2);
  // With a colour key the avatar's slot is computed from the member and not from the displayed
  // name.
  keyed.colour_key = hub::MemberRef{0, "pat@x.test"};
  keyed.status = 0;
  keyed.has_picture = true;
  keyed.picture = identity_core::AvatarKey{identity_core::Principal::Kind::User, "pat@x.test"};
  RailEntry bot = entry(3, "Mailbox Agent", "", 3);
  RailEntry chan = entry(4, "desk", "", 0);
  chan.agents = 2;
  chan.attention = true;
  auto t = tree_of({dm, keyed, bot, chan}, {});
  const hub::RowColours c = hub::RowColours::of(style());

  const Painted p1 = paint_row(*t, kM + "1");
  EXPECT_EQ(p1.all<op::FillRoundedRect>()[0].colour, c.avatars[5]);
  // The corner radius is a third of 22.
  EXPECT_EQ(p1.all<op::FillRoundedRect>()[0].radii[0], 22.0f / 3);
  const auto dot = p1.all<op::BorderedRoundedRect>();
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(dot[0].fill, hub::kPresenceOnline);
  EXPECT_EQ(dot[0].rect.width, 10);
  EXPECT_EQ(hub::rows::avatar_colour_index(""), 85);

  const Painted p2 = paint_row(*t, kM + "2");
  EXPECT_EQ(p2.all<op::FillRoundedRect>()[0].colour, c.avatars[hub::avatar_slot(0, "pat@x.test")]);
  // The picture is painted in addition to the coloured ground, and it changes the type of the
  // dot's operation. A search for BorderedRoundedRect alone would miss this dot.
  EXPECT_EQ(p2.all<op::Image>().size(), 1u);
  ASSERT_EQ(p2.all<op::LayerBorderedRoundedRect>().size(), 1u) << "over a picture the dot is a layer shape";
  EXPECT_EQ(p2.all<op::LayerBorderedRoundedRect>()[0].fill, hub::kPresenceOffline);

  const Painted p3 = paint_row(*t, kM + "3");
  EXPECT_EQ(p3.all<op::Icon>()[0].name, "robot");
  EXPECT_TRUE(p3.all<op::BorderedRoundedRect>().empty()) << "status 2: no dot";

  const Painted p4 = paint_row(*t, kM + "4");
  EXPECT_EQ(p4.all<op::Text>()[0].colour, c.accent) << "the glyph of a channel that asks for attention";
  EXPECT_EQ(p4.all<op::Icon>()[0].name, "robot");
  EXPECT_EQ(p4.all<op::Icon>()[0].rect.width, 18);
}

TEST(RailRows, HitTestTogglesOnlyFolders) {
  auto t = tree_of({entry(1, "a", "F")}, {"F"});
  hub::RailCellPainter painter{hub::RailStyle{}};
  table::CellContext cell;
  cell.tree = t.get();
  cell.node = t->find_by_path("F").second;
  // x = 100 is far to the right of the caret, so a folder toggles on its row and not just on the
  // caret. x = 300 is past the 240 px row and gives no action.
  EXPECT_EQ(painter.hit_test(cell, {0, 0, 240, 32}, 100, 10), table::CellAction::toggle());
  EXPECT_EQ(painter.hit_test(cell, {0, 0, 240, 32}, 300, 10), std::nullopt);
  // The same point on an entry answers nothing, which leaves the click to the caller.
  cell.node = t->find_by_path("F\x1f" + kM + "1").second;
  EXPECT_EQ(painter.hit_test(cell, {0, 0, 240, 32}, 100, 10), std::nullopt);
}

TEST(RailAttentionPanel, RowsInOrderWithOverflow) {
  hub::Rail rail;
  std::vector<RailEntry> entries;
  std::vector<hub::AttentionEntry> attention;
  // Odd ids are channels with a "#" glyph, even ones have an avatar. Six items are two more than
  // the panel shows.
  for (std::uint64_t i = 1; i <= 6; ++i) {
    entries.push_back(entry(i, "conv " + std::to_string(i), "", i % 2 ? 0 : 2));
    attention.push_back({i == 1 ? "mention" : "approve", i, std::int64_t(i)});
  }
  rail.set_rect({10, 44, 240, 500});
  rail.set_entries(entries, attention, false, {}, {}, {});
  // Has to run after set_entries and before painting, and again whenever the entries change, as at
  // the end of this test.
  rail.prepare_attention(test_fonts(), style(), 1);
  hub_test::Recorder rec;
  rail.paint_attention(rec);
  const auto texts = rec.texts();
  ASSERT_GE(texts.size(), 1u);
  // The header counts all six items, though just four get a row; 6 - 4 = 2 remain for the overflow
  // line.
  EXPECT_EQ(texts[0], "NEEDS YOU   6");
  // Four items (a glyph for channels, then name and label), then "+2 more".
  std::vector<std::string> names;
  for (const auto& t : texts) {
    if (t == "+2 more") break;  // the table's rows follow the panel
    if (t.starts_with("conv ")) names.push_back(t);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"conv 1", "conv 2", "conv 3", "conv 4"}));
  EXPECT_NE(rec.find_text("+2 more"), nullptr);
  EXPECT_NE(rec.find_text("#"), nullptr);
  // Measured from the rail's left edge at 10, not from the window's.
  EXPECT_EQ(rec.find_text("conv 1")->rect.x, 10 + 38);
  // The tint rows and bars, 2 px wide at the left edge.
  int bars = 0;
  for (const auto& o : rec.of("fill"))
    if (o.rect.width == 2 && o.rect.x == 10) ++bars;
  EXPECT_EQ(bars, 4);
  // Without items: no header, no height.
  rail.set_entries(entries, {}, false, {}, {}, {});
  rail.prepare_attention(test_fonts(), style(), 1);
  hub_test::Recorder empty;
  rail.paint_attention(empty);
  EXPECT_EQ(empty.find_text("NEEDS YOU   0"), nullptr);
  // The same rail is used again, so this also shows that the height of the earlier six items does
  // not linger.
  EXPECT_EQ(rail.attention_geometry().height, 0);
}

}  // namespace
