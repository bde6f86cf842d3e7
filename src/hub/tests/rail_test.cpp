// The rail: keys, the tree built from the view, adoption with its cache and
// deferred input, the attention panel's geometry and presses, row drops.
#include <gtest/gtest.h>

#include <memory>

#include "hub/rail.hpp"
#include "hub/tests/widgets_fixture.hpp"

namespace {

using hub::OrderEntry;
using hub::Rail;
using hub::RailAction;
using hub::RailEntry;
using hub_test::entry;

// Separator between the segments of a row key; "Desk/Team" as a path becomes "Desk", this byte,
// "Team" as a key.
const std::string kSep(1, '\x1f');
// Prefix of an entry's own segment. It keeps the row of entry 42 apart from a folder that happens
// to be named "42".
const std::string kMark(1, '\x01');

// Joins segments into a whole row key. The separator goes in only once the key has text, so a
// single part, such as a top-level entry's label, comes back unchanged.
std::string key(std::initializer_list<std::string> parts) {
  std::string k;
  for (const std::string& p : parts) {
    if (!k.empty()) k += kSep;
    k += p;
  }
  return k;
}

// Holds the inputs of one adoption next to the rail that takes them. A test edits these fields and
// calls adopt() again to play the next view, so whatever it leaves untouched reaches the rail as
// the same input as before.
struct RailFixture : ::testing::Test {
  Rail rail;
  std::vector<RailEntry> entries;
  std::vector<hub::AttentionEntry> attention;
  std::vector<std::string> folders;
  hub::FolderSet extra, collapsed;
  bool filter = false;

  // Hands over the whole view and then brings the table's rows up to date, since later steps
  // press, move and look up rows.
  void adopt() {
    rail.set_entries(entries, attention, filter, folders, extra, collapsed);
    rail.table.ensure_rows();
  }
  // The whole keys of the rows in tree order, with their depth.
  std::vector<std::string> rows() const {
    // Depth-first walk with an explicit stack. Children are pushed last to first so that the first
    // child is popped first, which gives the order of the rows from top to bottom. Node 0 is the
    // root; it is only the starting point and has no key in the result.
    std::vector<std::string> out;
    const hub::RailTree* t = rail.tree();
    std::vector<table::NodeId> stack;
    const auto& top = t->children(0);
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      const table::NodeId n = stack.back();
      stack.pop_back();
      out.push_back(t->node_key(n));
      const auto& kids = t->children(n);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    return out;
  }
  table::NodeId node(const std::string& k) const {
    // A missing key is recorded as a failure with the key in the message, but the helper still
    // returns a node: the ASSERT macros need a function returning void.
    const auto [found, n] = rail.tree()->find_by_path(k);
    EXPECT_TRUE(found) << k;
    return n;
  }
  // The table's part of a drop: the dragged node moved into `into`.
  std::vector<RailAction> drop(const std::string& dragged, const std::string& into, std::uint64_t position) {
    // The move has to come first, because on_row_dropped reads the new order of the children from
    // the tree. An empty `into` names the root.
    table::TreeBase* t = rail.table.rows->editable_tree();
    EXPECT_TRUE(t->move_node(node(dragged), node(into), position));
    return rail.on_row_dropped(dragged, into);
  }
};

TEST(RailKeys, PathsKeysAndEntryLabels) {
  EXPECT_EQ(hub::rail::path_key("Desk/Team"), key({"Desk", "Team"}));
  EXPECT_EQ(hub::rail::key_path(key({"Desk", "Team"})), "Desk/Team");
  EXPECT_EQ(hub::rail::path_key(""), "");
  EXPECT_EQ(hub::rail::entry_label(42), kMark + "42");
  EXPECT_EQ(hub::rail::entry_id(kMark + "42"), 42u);
  // A leading plus sign is accepted by the number parser, which is why a folder named "+7" needs
  // its own test further down.
  EXPECT_EQ(hub::rail::entry_id(kMark + "+7"), 7u);
  EXPECT_EQ(hub::rail::entry_id("42"), std::nullopt) << "a folder named 42 is no entry";
  // One more than the largest 64-bit value: the result is no id rather than a wrapped 0.
  EXPECT_EQ(hub::rail::entry_id(kMark + "18446744073709551616"), std::nullopt) << "overflow";
  EXPECT_EQ(hub::rail::entry_id(kMark + "+"), std::nullopt);
  // The digits must run to the end of the label; a valid start such as "4" is not enough.
  EXPECT_EQ(hub::rail::entry_id(kMark + "4x"), std::nullopt);
  EXPECT_EQ(hub::rail::parse_decimal("18446744073709551615"), UINT64_MAX);
}

TEST_F(RailFixture, FoldersComeBeforeEntriesAndKeysJoinSegments) {
  entries = {entry(1, "one", "A"), entry(2, "two", "A/B"), entry(42, "team", "Desk/Team"), entry(5, "top", "")};
  folders = {"A", "A/B", "Desk", "Desk/Team"};
  adopt();
  // Entry 1 is given before entry 2, yet folder A lists its subfolder B first and entry 1 after
  // it. Entry 5 has an empty path, so it is a child of the root and follows both top-level
  // folders.
  EXPECT_EQ(rows(), (std::vector<std::string>{"A", key({"A", "B"}), key({"A", "B", kMark + "2"}),
                                               key({"A", kMark + "1"}), "Desk", key({"Desk", "Team"}),
                                               key({"Desk", "Team", kMark + "42"}), kMark + "5"}));
  // Each pair is the folder's full path, with slashes, and its last segment.
  EXPECT_EQ(rail.folder_list(), (std::vector<std::pair<std::string, std::string>>{
                                    {"A", "A"}, {"A/B", "B"}, {"Desk", "Desk"}, {"Desk/Team", "Team"}}));
}

TEST_F(RailFixture, FolderAndConversationKeysNeverCollide) {
  // Folder "Desk/42" and conversation 42 in "Desk": two rows.
  entries = {entry(42, "forty-two", "Desk"), entry(7, "in folder 42", "Desk/42")};
  folders = {"Desk", "Desk/42"};
  adopt();
  const table::NodeId folder = node(key({"Desk", "42"}));
  const table::NodeId leaf = node(key({"Desk", kMark + "42"}));
  EXPECT_NE(folder, leaf);
  EXPECT_TRUE(rail.tree()->is_group(folder));
  EXPECT_FALSE(rail.tree()->is_group(leaf));
  // Closing the folder leaves the conversation's row alone.
  rail.table.view.set_expanded(key({"Desk", "42"}), false);
  // The expanded state is kept by key, so the two rows share it only if their keys are equal; the
  // mark in the leaf's key prevents that.
  EXPECT_TRUE(rail.table.view.is_expanded(key({"Desk", kMark + "42"})));
}

TEST_F(RailFixture, FilterDropsMutedEntriesAndEmptiedFolders) {
  entries = {entry(1, "muted", "Quiet"), entry(2, "muted but asks", "Loud"), entry(3, "plain", "Plain")};
  entries[0].muted = true;
  entries[1].muted = true;
  entries[1].attention = true;
  folders = {"Loud", "Mine", "Plain", "Quiet"};
  // A folder in `extra` survives the filter without any entry in it.
  extra = {"Mine"};
  filter = true;
  adopt();
  // Entry 1 is muted and asks for nothing, so it goes and takes the emptied "Quiet" with it. Entry
  // 2 is muted too, but its attention flag keeps it and "Loud".
  EXPECT_EQ(rows(), (std::vector<std::string>{"Loud", key({"Loud", kMark + "2"}), "Mine", "Plain",
                                               key({"Plain", kMark + "3"})}));
  filter = false;
  adopt();
  // Without the filter all four folders and three entries have rows.
  EXPECT_EQ(rows().size(), 7u);
}

TEST_F(RailFixture, AdoptionKeepsTheTreeOnACacheHitAndTogglesOnlyChangedFolders) {
  entries = {entry(1, "a", "A"), entry(2, "b", "B")};
  folders = {"A", "B"};
  adopt();
  const hub::RailTree* first = rail.tree();
  adopt();
  EXPECT_EQ(rail.tree(), first) << "same inputs: the tree is kept";
  // The collapsed set is not part of what forces a rebuild: the same tree stays and only the open
  // state of B changes.
  collapsed = {"B"};
  adopt();
  EXPECT_EQ(rail.tree(), first);
  EXPECT_TRUE(rail.table.view.is_expanded("A"));
  EXPECT_FALSE(rail.table.view.is_expanded("B"));
  // Changed entries rebuild and set the open state directly.
  entries[0].unread = 3;
  collapsed = {"A"};
  adopt();
  EXPECT_NE(rail.tree(), first);
  EXPECT_FALSE(rail.table.view.is_expanded("A"));
  EXPECT_TRUE(rail.table.view.is_expanded("B"));
}

TEST_F(RailFixture, SelectConversationPicksTheFirstLeaf) {
  entries = {entry(1, "a", "A"), entry(2, "b", "")};
  folders = {"A"};
  adopt();
  rail.select_conversation(2);
  EXPECT_EQ(rail.table.view.selected(), kMark + "2");
  // An id without a row clears the selection instead of leaving conversation 2 selected.
  rail.select_conversation(99);
  EXPECT_EQ(rail.table.view.selected(), std::nullopt);
}

// The height is a 22 px header, 32 px for each row and 6 px below. When the entries exceed the
// capacity, one row goes to the overflow line: 6 entries at capacity 5 show 4 and count 2, still
// five rows, so 22 + 160 + 6 = 188.
TEST(RailAttention, GeometryByCountAndHeight) {
  const hub::RailStyle s;
  struct Case {
    std::size_t n;
    float h;
    std::size_t shown, overflow;
    float height;
  };
  const Case cases[] = {
      {0, 500, 0, 0, 0},
      {6, 500, 4, 2, 22 + 5 * 32 + 6},  // capacity 5
      {5, 500, 5, 0, 22 + 5 * 32 + 6},
      {6, 100, 1, 5, 22 + 2 * 32 + 6},  // capacity 2
      {2, 0, 2, 0, 22 + 2 * 32 + 6},    // negative quotient counts as 0, then 2
      {3, 2000, 3, 0, 22 + 3 * 32 + 6},
      {9, 2000, 4, 5, 22 + 5 * 32 + 6},  // capacity 5 at most
  };
  for (const Case& c : cases) {
    const auto g = hub::rail::attention_geometry(c.n, c.h, s);
    EXPECT_EQ(g.shown, c.shown) << c.n << " " << c.h;
    EXPECT_EQ(g.overflow, c.overflow) << c.n << " " << c.h;
    // Exact comparison of floats works here because the expected heights are whole numbers.
    EXPECT_EQ(g.height, c.height) << c.n << " " << c.h;
  }
}

TEST_F(RailFixture, AttentionItemsFollowEntriesAndPressesSelect) {
  for (std::uint64_t i = 1; i <= 6; ++i) entries.push_back(entry(i, "c" + std::to_string(i), ""));
  // Id 99 has no entry in the rail. The order is deliberately not by id, so the checks below can
  // tell that the panel keeps the order of the attention list.
  for (std::uint64_t i : {3, 1, 99, 2, 4, 5, 6}) attention.push_back({"route", i, std::int64_t(i)});
  // The rect goes in before adoption because the panel's capacity depends on the rail's height.
  rail.set_rect({0, 44, 240, 500});
  adopt();
  ASSERT_EQ(rail.attention().size(), 6u) << "the entry without a rail row is skipped";
  EXPECT_EQ(rail.attention()[0].id, 3u);
  EXPECT_EQ(rail.attention()[0].name, "c3");
  EXPECT_EQ(rail.attention()[0].label, "route");
  // Six items at height 500 show four plus the overflow row, which gives the 188 px panel.
  EXPECT_EQ(rail.table.rect.y, 44 + 188) << "the table sits below the panel";
  // Header band: nothing. Second row: conversation 1. Overflow row: nothing.
  EXPECT_EQ(rail.pointer_down(20, 44 + 10), std::nullopt);
  // Past the header (22) and the first row (32), 5 px into the second row, which holds the second
  // attention item.
  const auto sel = rail.pointer_down(20, 44 + 22 + 32 + 5);
  ASSERT_TRUE(sel);
  EXPECT_EQ(*sel, RailAction{RailAction::Select{1}});
  EXPECT_EQ(rail.table.view.selected(), kMark + "1");
  // Four item rows are skipped, so this lands in the fifth row, the overflow line.
  EXPECT_EQ(rail.pointer_down(20, 44 + 22 + 4 * 32 + 5), std::nullopt);
  EXPECT_EQ(rail.pointer_down(20, 44 + 22 + 5 * 32 + 3), std::nullopt) << "the space below the rows";
  EXPECT_FALSE(rail.table.row_drag) << "a press on the panel never reaches the table";
}

TEST_F(RailFixture, PressOnAnEntrySelectsIt) {
  entries = {entry(1, "a", "A"), entry(2, "b", "A")};
  folders = {"A"};
  rail.set_rect({0, 0, 240, 400});
  adopt();
  // With no attention entries the table starts at the top of the rail: folder A at 0 to 32, entry
  // 1 to 64, entry 2 to 96. The press is in the middle of the third row.
  const auto hit = rail.entry_at(100, 64 + 16);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, 2u);
  EXPECT_EQ(rail.entry_at(100, 16), std::nullopt) << "folders give none";
  EXPECT_EQ(rail.pointer_down(100, 32 + 16), RailAction{RailAction::Select{1}});
  // The selection was already reported on the press, so a release without movement adds no action.
  EXPECT_TRUE(rail.pointer_up().empty());
  EXPECT_EQ(rail.pointer_down(100, 16), std::nullopt) << "the folder row";
}

TEST_F(RailFixture, FolderToggleYieldsSetCollapsed) {
  entries = {entry(1, "a", "A/B")};
  folders = {"A", "A/B"};
  rail.set_rect({0, 0, 240, 400});
  adopt();
  rail.pointer_down(100, 32 + 16);  // A/B
  // A folder's toggle is reported on release, not on press. The action carries the path with
  // slashes, not the row key.
  const auto out = rail.pointer_up();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (RailAction{RailAction::SetCollapsed{"A/B", true}}));
}

// Rows after adoption, top to bottom: Desk, Desk/Team, 42, 43, 7, 1, 2. Entry 9 is in the view but
// has no row, which lets the drop tests check that hidden entries keep a place in a saved order.
struct DeskFixture : RailFixture {
  void SetUp() override {
    entries = {entry(42, "team", "Desk/Team"), entry(43, "team2", "Desk/Team"), entry(7, "desk", "Desk"),
               entry(9, "hidden", "Desk"), entry(1, "top1", ""), entry(2, "top2", "")};
    entries[3].muted = true;  // hidden by the filter
    folders = {"Desk", "Desk/Team"};
    filter = true;
    rail.set_rect({0, 0, 240, 600});
    adopt();
  }
};

TEST_F(DeskFixture, EntryDraggedIntoItsParentFolder) {
  // Desk shows Team and 7, so position 2 puts 42 behind both. The parent changes, hence SetPath
  // first, then the new order, then the target folder is opened.
  const auto out = drop(key({"Desk", "Team", kMark + "42"}), "Desk", 2);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (RailAction{RailAction::SetPath{"Desk", 42}}));
  EXPECT_EQ(out[1], (RailAction{RailAction::SetOrder{
                        "Desk", {OrderEntry::folder("Desk/Team"), OrderEntry::conversation(7),
                                 OrderEntry::conversation(42), OrderEntry::conversation(9)}}}))
      << "children in tree order, then the rows the filter hid";
  EXPECT_EQ(out[2], (RailAction{RailAction::SetCollapsed{"Desk", false}}));
  EXPECT_FALSE(rail.has_cache()) << "a drop makes the next adoption rebuild";
}

TEST_F(DeskFixture, EntryDroppedBackIntoItsOwnFolderOnlyReorders) {
  // The parent stays the same, so no SetPath is sent; 42 merely goes behind 43.
  const auto out = drop(key({"Desk", "Team", kMark + "42"}), key({"Desk", "Team"}), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (RailAction{RailAction::SetOrder{
                        "Desk/Team", {OrderEntry::conversation(43), OrderEntry::conversation(42)}}}));
  EXPECT_EQ(out[1], (RailAction{RailAction::SetCollapsed{"Desk/Team", false}}));
}

TEST_F(DeskFixture, TopLevelReorderHasNoCollapse) {
  // The root is no folder that could be opened, so the order is the only action. Position 1 is the
  // slot right after Desk.
  const auto out = drop(kMark + "2", "", 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (RailAction{RailAction::SetOrder{
                        "", {OrderEntry::folder("Desk"), OrderEntry::conversation(2), OrderEntry::conversation(1)}}}));
}

TEST_F(DeskFixture, FolderMovesOnlyWithinItsParent) {
  // Desk/Team after the entries of Desk: the order lists the folder at its place.
  rail.table.rows->editable_tree()->move_node(node(key({"Desk", "Team"})), node("Desk"), 3);
  const auto out = rail.on_row_dropped(key({"Desk", "Team"}), "Desk");
  ASSERT_FALSE(out.empty());
  // A folder's drop has no SetPath in front, so the order is the first action; std::get throws if
  // it is another one.
  const auto& order = std::get<RailAction::SetOrder>(out[0].v);
  EXPECT_EQ(order.path, "Desk");
  EXPECT_NE(std::find(order.entries.begin(), order.entries.end(), OrderEntry::folder("Desk/Team")),
            order.entries.end());
  // Into another folder: nothing.
  EXPECT_TRUE(rail.on_row_dropped(key({"Desk", "Team"}), "").empty());
}

TEST_F(RailFixture, DraggedFolderNamedLikeANumberIsAFolder) {
  entries = {entry(42, "forty-two", "Desk/42"), entry(7, "seven", "Desk/+7")};
  folders = {"Desk", "Desk/+7", "Desk/42"};
  adopt();
  // The folder "42" moved within Desk: a folder reorder, never SetPath of id 42.
  const auto out = drop(key({"Desk", "42"}), "Desk", 0);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(std::holds_alternative<RailAction::SetOrder>(out[0].v));
  for (const RailAction& a : out) EXPECT_FALSE(std::holds_alternative<RailAction::SetPath>(a.v));
  // Dropped into another folder: nothing (an entry with id 7 would move).
  EXPECT_TRUE(rail.on_row_dropped(key({"Desk", "+7"}), "").empty());
}

// A channel dragged by the pointer: pressed at its row's middle, lifted,
// held with its centre at `drop_y` and released. The rail's rows are 32 px
// high and start at the top of the rail.
struct RailDragCase {
  const char* what;
  bool folder_closed;
  // Middle of the row "top": 48 when A is closed and "top" is the second row, 80 when A is open
  // and "top" is the third.
  float press_y;
  // Pressing at the row's middle makes the pointer's y equal to the centre of the dragged row.
  float drop_y;
  std::vector<RailAction> expected;
};

TEST_F(RailFixture, ChannelDraggedOverFoldersMovesOnlyBetweenRows) {
  const std::vector<RailDragCase> cases = {
      // Rows: A (closed), top. Over the closed folder's middle the gap does
      // not pass the folder row: the channel stays where it was.
      {"over the middle of a closed folder", true, 48, 16, {}},
      // Rows: A (closed), top. Just under the folder's middle: no move either.
      {"over the lower half of a closed folder", true, 48, 26, {}},
      // Rows: A (open), a, top. Between the folder and its channel: into A.
      {"between an open folder and its first channel",
       false,
       80,
       32,
       {RailAction{RailAction::SetPath{"A", 5}},
        RailAction{RailAction::SetOrder{"A", {OrderEntry::conversation(5), OrderEntry::conversation(1)}}},
        RailAction{RailAction::SetCollapsed{"A", false}}}},
  };
  for (const RailDragCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own rail, so no selection, cache or drag state carries over from the case
    // before.
    auto dragged = std::make_unique<Rail>();
    Rail& r = *dragged;
    entries = {entry(1, "a", "A"), entry(5, "top", "")};
    folders = {"A"};
    // The fixture's set is shared by the cases, so it is emptied before this case's state goes in.
    collapsed.clear();
    if (c.folder_closed) collapsed.insert("A");
    r.set_rect({0, 0, 240, 400});
    r.set_entries(entries, attention, filter, folders, extra, collapsed);
    r.table.ensure_rows();
    ASSERT_EQ(r.pointer_down(100, c.press_y), RailAction{RailAction::Select{5}});
    // The first move only lifts the row; the second one takes it to the place under test.
    r.pointer_move(100, c.press_y - 6);  // past the 3 px threshold: lifted
    ASSERT_TRUE(r.table.row_drag && r.table.row_drag->started);
    r.pointer_move(100, c.drop_y);
    EXPECT_EQ(r.pointer_up(), c.expected);
  }
}

TEST_F(RailFixture, AdoptionDuringADragIsDeferredUntilRelease) {
  entries = {entry(1, "a", "A")};
  folders = {"A"};
  adopt();
  const hub::RailTree* before = rail.tree();
  // Set by hand in place of a real press and move: an engaged row_drag is enough for the rail to
  // hold back a new view.
  rail.table.row_drag = table::RowDrag{};  // a drag in progress
  entries.push_back(entry(2, "b", "A"));
  adopt();
  EXPECT_TRUE(rail.has_deferred());
  EXPECT_EQ(rail.tree(), before);
  rail.table.row_drag.reset();
  // A release that changes nothing adopts the held view.
  EXPECT_TRUE(rail.pointer_up().empty());
  EXPECT_FALSE(rail.has_deferred());
  EXPECT_NE(rail.tree(), before);
  EXPECT_EQ(rows().size(), 3u);
  // Held again, then adopted once the drag is over.
  rail.table.row_drag = table::RowDrag{};
  entries.push_back(entry(3, "c", "A"));
  adopt();
  // A refused call keeps the held view, so the same call succeeds after the reset below. The one
  // after that returns false because nothing is held any more.
  EXPECT_FALSE(rail.adopt_deferred()) << "still dragging";
  rail.table.row_drag.reset();
  EXPECT_TRUE(rail.adopt_deferred());
  EXPECT_FALSE(rail.adopt_deferred());
  EXPECT_EQ(rows().size(), 4u);
}

TEST(RailStyle, UnchangedStyleChangesNothing) {
  Rail rail;
  hub::RailStyle s;
  rail.set_style(s, 13, 18);
  // The painter's address serves as the sign of a rebuild: the same pointer means set_style left
  // the table alone.
  const auto* painter = rail.table.painters.at(table::kTreePainter).get();
  rail.set_style(s, 13, 18);
  EXPECT_EQ(rail.table.painters.at(table::kTreePainter).get(), painter);
  // One changed field is enough for a new painter, and the new height must also reach the table.
  s.row_height = 28;
  rail.set_style(s, 13, 18);
  EXPECT_NE(rail.table.painters.at(table::kTreePainter).get(), painter);
  EXPECT_EQ(rail.table.row_height, 28);
}

}  // namespace
