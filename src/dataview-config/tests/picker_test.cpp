// The field picker: rows and groups, headers, fades, search, selection and
// every gesture to its action.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "dataview-config/picker.hpp"
#include "fixture.hpp"

namespace dataview_config {
namespace {

using namespace dvc_testing;

// Joins a group heading and a field id into a row key. A heading without it is the key of the
// group's header row.
const std::string kSep = "\x1f";

// Looks a cell up by its full row key in the selected list's tree. The cast names the cell type
// because the table hands out only the base tree.
const SelectedCell& cell_of(const FieldPicker& p, const std::string& key) {
  const auto* tree = dynamic_cast<const table::Tree<SelectedCell>*>(p.selected_grid.tree());
  auto [found, node] = tree->find_by_path(key);
  EXPECT_TRUE(found) << key;
  return tree->row(node);
}

std::vector<std::string> group_names(const FieldPicker& p) {
  std::vector<std::string> out;
  for (const auto& g : p.groups) out.emplace_back(g.heading);
  return out;
}

// gtest's ASSERT macros need a function that returns void, so a missing row is recorded with
// EXPECT and an empty rectangle lets the test carry on.
ui_paint::Rect row(FieldPicker& p, table::Table& grid, const std::string& key) {
  auto r = grid.row_rect(key);
  EXPECT_TRUE(r.has_value()) << key;
  return r.value_or(ui_paint::Rect{});
}

// ---- rows, groups and headers ----


TEST(PickerSearchMetrics, DensityPresetsBecomeSearchMetricsFieldForField) {
  // Every value of a preset differs from its neighbours, so any swapped
  // pair shows; densities past the large one read as the large one.
  struct Case {
    std::uint32_t density;
    ui_core::SearchMetrics metrics;
  };
  const Case cases[] = {
      {0, {12.5f, 18.0f, 28.0f, 8.0f, 11.5f, 16.0f, 11.0f, 15.0f}},
      {1, {14.0f, 20.0f, 30.0f, 10.0f, 13.0f, 18.0f, 12.0f, 17.0f}},
      {2, {16.0f, 23.0f, 33.0f, 14.0f, 15.0f, 21.0f, 13.5f, 19.0f}},
      {7, {16.0f, 23.0f, 33.0f, 14.0f, 15.0f, 21.0f, 13.5f, 19.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    EXPECT_EQ(search_metrics(c.density), c.metrics);
  }
}

TEST(PickerRows, GroupsCellsAndHeadersFollowTheDraft) {
  FakeClock clock;
  Draft d = draft();
  FieldPicker p = picker(d, clock);
  EXPECT_EQ(group_names(p), (std::vector<std::string>{"Row groupings", "Columns"}));
  const SelectedCell& pnl = cell_of(p, "Columns" + kSep + "pnl");
  EXPECT_EQ(pnl.detail, "SUM  DP2");
  EXPECT_EQ(pnl.sort_mark, "\u21932");
  EXPECT_EQ(pnl.glyph, "\u2211");
  ASSERT_EQ(pnl.chips.size(), 1u);
  EXPECT_TRUE(pnl.chips[0].emphasised);
  const SelectedCell& px = cell_of(p, "Columns" + kSep + "px");
  ASSERT_EQ(px.chips.size(), 1u);
  EXPECT_EQ(px.chips[0].text, "hidden");
  EXPECT_FALSE(px.chips[0].emphasised);
  EXPECT_EQ(cell_of(p, "Row groupings" + kSep + "desk").glyph, "\u2325");

  // Header texts are kept on the tree painter, keyed by group heading, and not in the tree's
  // cells. Casting to a reference throws if another painter is installed, which fails the test.
  auto& painter = dynamic_cast<HeaderCellPainter&>(*p.selected_grid.painters.at(table::kTreePainter));
  const GroupHeader& cols = painter.headers.at("Columns");
  EXPECT_EQ(cols.count_text, "(3)");
  // The order is filter, limit, hidden. The group tag test further down takes index 1 as the limit
  // tag and depends on it.
  ASSERT_EQ(cols.tags.size(), 3u);
  EXPECT_EQ(cols.tags[0].text, "1 filter");
  EXPECT_EQ(cols.tags[1].text, "1 limit");
  EXPECT_EQ(cols.tags[2].text, "1 hidden");
  EXPECT_FALSE(cols.note.has_value());
  EXPECT_TRUE(painter.headers.at("Row groupings").tags.empty());
}

TEST(PickerRows, TwoChipsOnOneFieldCountOnceAndViewerSortsMark) {
  FakeClock clock;
  Draft d = draft();
  d.columns[0] = with_limit(d.columns[0], 5);  // pnl: wildcard and... limit
  d.columns[1] = with_filter(d.columns[1], "x*");
  d.columns[1].filter_spec->values = {"a", "b"};  // qty: wildcard and values chips
  FieldPicker p = picker(d, clock);
  p.set_viewer_sorts({"desk"});
  p.sync(d, test_fonts());
  prepare(p);
  auto& painter = dynamic_cast<HeaderCellPainter&>(*p.selected_grid.painters.at(table::kTreePainter));
  // The tag counts fields and not chips: pnl counts once, and qty counts once although it has both
  // a wildcard and a values chip, so the text says 2 and not 3.
  EXPECT_EQ(painter.headers.at("Columns").tags[0].text, "2 filters");
  // A viewer sort uses the same sort_mark field as a draft sort, but shows a degree sign instead
  // of an arrow and a digit.
  EXPECT_EQ(cell_of(p, "Row groupings" + kSep + "desk").sort_mark, "\u00b0");
}

TEST(PickerRows, FeedOwnedNotesAndDimmedRows) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  p.set_feed_owned(PickerMode::FeedOwned);
  // Changing the mode only marks the headers; the notes are read after prepare has rebuilt them.
  // The check at the end of the test shows that prepare also clears the mark.
  EXPECT_TRUE(p.headers_dirty);
  prepare(p);
  auto& painter = dynamic_cast<HeaderCellPainter&>(*p.selected_grid.painters.at(table::kTreePainter));
  EXPECT_EQ(painter.headers.at("Columns").note, "aggregation & filters set by the feed");
  EXPECT_EQ(painter.headers.at("Row groupings").note, "set by the feed");
  EXPECT_TRUE(dynamic_cast<FieldCellPainter&>(*p.available_grid.painters.at(table::kTreePainter)).dimmed);
  EXPECT_FALSE(p.note_lines.empty());
  EXPECT_FALSE(p.delete_selected().has_value());
  // The same mode again leaves the flags alone.
  p.set_feed_owned(PickerMode::FeedOwned);
  EXPECT_FALSE(p.headers_dirty);
}

TEST(PickerRows, ReadOnlyWithoutFieldsTakesNoAvailableColumn) {
  auto& fonts = test_fonts();
  FieldPicker p = FieldPicker::make(fonts);
  p.bounds = {0, 0, 600, 400};
  // No available fields are set in this test. In this mode the column then shrinks to width 0 and
  // the selected list starts at the left edge of bounds.
  p.set_feed_owned(PickerMode::ReadOnly);
  p.sync(draft(), fonts);
  prepare(p);
  EXPECT_EQ(p.effective_available_width(), 0);
  EXPECT_EQ(p.selected_grid.rect.x, 0);
  EXPECT_TRUE(p.note_lines.empty());
}

// ---- fades ----

TEST(PickerFades, PivotSwitchesFadeInOutAndBack) {
  FakeClock clock;
  auto& fonts = test_fonts();
  FieldPicker p = picker(draft(false), clock);
  EXPECT_EQ(p.fade.kind, PlacementFade::Kind::None);  // the first sync shows without a fade

  p.sync(draft(true), fonts);
  EXPECT_EQ(group_names(p),
            (std::vector<std::string>{"Row groupings", "Column groupings", "Pivot columns", "Columns"}));
  ASSERT_EQ(p.fade.kind, PlacementFade::Kind::FadeIn);
  // Placement numbers do not follow the order on screen: Columns is 2 and Pivot columns is 3,
  // though Pivot columns is listed above it. The two groups new to the pivot draft are therefore 1
  // and 3.
  EXPECT_EQ(p.fade.placements, (std::vector<std::uint8_t>{1, 3}));
  prepare(p);
  // No animate has run since the sync, so the new group is laid out but still fully transparent.
  EXPECT_FLOAT_EQ(p.selected_grid.row_opacity("Column groupings"), 0.0f);
  while (p.fade.kind != PlacementFade::Kind::None) p.animate(0.05f);

  p.sync(draft(false), fonts);  // back to Tree: the four groups stay while two fade out
  ASSERT_EQ(p.fade.kind, PlacementFade::Kind::FadeOut);
  EXPECT_EQ(group_names(p).size(), 4u);
  // 0.09 s brings the fade to one half, a point from which turning round can be checked.
  p.animate(0.09f);
  const float reached = p.fade.t;
  EXPECT_NEAR(reached, 0.5f, 1e-4);
  p.sync(draft(true), fonts);  // and to Pivot again mid fade: back in from where they were
  ASSERT_EQ(p.fade.kind, PlacementFade::Kind::FadeIn);
  // A fade-out at t has opacity 1 - t left, so the fade-in has to start at 1 - t to avoid a jump.
  // One stopped at 0.3, for example, would carry on at 0.7.
  EXPECT_NEAR(p.fade.t, 1.0f - reached, 1e-5);

  // This fade-out begins while the fade-in is still under way and is run to its end. The groups
  // are read only after the prepare that follows.
  p.sync(draft(false), fonts);
  while (p.fade.t < 1) p.animate(0.05f);
  prepare(p);  // the waiting draft lands without a fade-in
  EXPECT_EQ(group_names(p), (std::vector<std::string>{"Row groupings", "Columns"}));
  EXPECT_EQ(p.fade.kind, PlacementFade::Kind::None);
}

// ---- rows sliding to their new places ----

// The row offsets of the selected list by row key (a row is drawn at its
// place plus its offset; the offsets then die away frame by frame).
std::map<std::string, float> selected_offsets(const FieldPicker& p) {
  // Node ids are turned into row keys so that the cases can name the rows they expect to move.
  std::map<std::string, float> out;
  const table::TreeBase* t = p.selected_grid.tree();
  for (const auto& [node, offset] : p.selected_grid.row_offsets) out[t->node_key(node)] = offset;
  return out;
}

TEST(PickerRowMotion, RowsThatStayGlideFromWhereTheyWereDrawn) {
  struct Case {
    const char* what;
    std::function<void(Draft&)> edit;
    // Offsets in rows (times the row height) by row key.
    std::map<std::string, float> rows;
  };
  // Header rows are keyed by the bare heading, so the case that pushes a header down lists
  // "Columns" without the separator.
  const std::string cols = "Columns" + kSep, groups = "Row groupings" + kSep;
  const std::vector<Case> cases = {
      {"an unchanged draft moves nothing", [](Draft&) {}, {}},
      {"a removed column lifts the one below it by a row",
       [](Draft& d) { d.columns.erase(d.columns.begin() + 1); },
       {{cols + "px", 1.0f}}},
      {"a grouping placed first pushes every row after its group header down",
       [](Draft& d) { d.row_groupings.insert(d.row_groupings.begin(), field("ccy", "Currency")); },
       {{groups + "desk", -1.0f},
        {groups + "book", -1.0f},
        {"Columns", -1.0f},
        {cols + "pnl", -1.0f},
        {cols + "qty", -1.0f},
        {cols + "px", -1.0f}}},
      {"two columns swapped trade places",
       [](Draft& d) { std::swap(d.columns[0], d.columns[1]); },
       {{cols + "pnl", -1.0f}, {cols + "qty", 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    FieldPicker p = picker(draft(), clock);
    // With no offsets before the edit, whatever is found after the sync was caused by that edit
    // alone.
    ASSERT_TRUE(p.selected_grid.row_offsets.empty());
    Draft d = draft();
    c.edit(d);
    p.sync(d, test_fonts());
    const float h = p.selected_grid.row_height;
    std::map<std::string, float> want;
    // An offset is the old place minus the new one. When qty is removed, px moves up one row, so
    // it starts one row height below its new place: +1. A row pushed down starts at -1.
    for (const auto& [key, rows] : c.rows) want[key] = rows * h;
    const auto got = selected_offsets(p);
    // Comparing the sizes catches rows that should have no offset, such as the newly added ccy or
    // the "Row groupings" header that stays where it is.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, offset] : want) {
      ASSERT_TRUE(got.contains(key)) << key;
      EXPECT_NEAR(got.at(key), offset, 1e-3) << key;
    }
    // The flag must agree with the offsets, since the loop below uses it to decide whether to ask
    // for another frame.
    EXPECT_EQ(p.selected_rows_moving(), !want.empty());
    // The glide ends: frames run until nothing is left to move.
    for (int i = 0; i < 600 && p.selected_rows_moving(); ++i) p.animate(1.0f / 60);
    // The loop above is capped at 600 frames, ten seconds at 1/60, so a glide that never settles
    // fails here and does not hang the test.
    EXPECT_TRUE(p.selected_grid.row_offsets.empty());
  }
}

// A search that filters the available fields: a row that stays is drawn
// where it stood, then glides up to its place among the matches.
TEST(PickerRowMotion, FilteredAvailableRowsGlideToTheirNewPlaces) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  table::Table& grid = p.available_grid;
  const std::string ccy = "Market" + kSep + "ccy";
  // Both places are measured before the search. "Trading" is the first header, so its y is the top
  // of the list, where the first remaining group will land.
  const float before = row(p, grid, ccy).y, top = row(p, grid, "Trading").y;
  p.search.set_focus(true);
  p.insert_text("cur", test_fonts());  // Currency alone: its group first, then ccy
  prepare(p);
  const table::TreeBase* t = grid.tree();
  // The three nodes are the root, the "Market" header and ccy.
  ASSERT_EQ(t->node_count(), 3u);
  // row_rect includes the offset, so the row reports its old position although its place in the
  // list has already changed.
  EXPECT_FLOAT_EQ(row(p, grid, ccy).y, before);
  const auto [found, node] = t->find_by_path(ccy);
  ASSERT_TRUE(found);
  ASSERT_TRUE(grid.row_offsets.contains(node));
  // ccy now belongs one row below the top, under its header. The offset is the distance from there
  // back to where it stood.
  EXPECT_NEAR(grid.row_offsets.at(node), before - (top + grid.row_height), 1e-3);
  for (int i = 0; i < 600 && !grid.row_offsets.empty(); ++i) p.animate(1.0f / 60);
  EXPECT_FLOAT_EQ(row(p, grid, ccy).y, top + grid.row_height);
}

// ---- search, selection, deletion ----

TEST(PickerSearch, QueryMatchesNameIdOrCategoryInAnyCase) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  struct Case {
    const char* query;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"PRICE", {"Market" + kSep + "px"}},
      {"venue", {"Market" + kSep + "venue"}},  // no name: listed by its id
      {"trad", {"Trading" + kSep + "desk", "Trading" + kSep + "book"}},
      {"notio", {"Other" + kSep + "notional"}},
  };
  for (const Case& c : cases) {
    p.search.set_focus(true);
    // The same picker serves all cases, so the last query has to be emptied first; otherwise
    // "venue" would be typed after "PRICE".
    p.search.field.input.select_all();
    p.search.field.input.delete_forward();
    p.insert_text(c.query, test_fonts());
    prepare(p);
    std::vector<std::string> got;
    const table::TreeBase* t = p.available_grid.tree();
    // Node 0 is the root, so the walk starts at 1. Group rows are skipped, and the remaining keys
    // are compared in list order.
    for (table::NodeId n = 1; n < t->node_count(); ++n) {
      if (!t->is_group(n)) got.push_back(t->node_key(n));
    }
    EXPECT_EQ(got, c.keys) << c.query;
  }
}

TEST(PickerSelection, SelectRowFlashesAndDeleteRemoves) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  EXPECT_FALSE(p.select_row(1, 0).has_value());  // no column groupings in a tree
  // Columns holds three fields, at indices 0 to 2, so 3 is just past the end and must be refused.
  EXPECT_FALSE(p.select_row(2, 3).has_value());
  EXPECT_EQ(p.select_row(2, 1), "qty");
  EXPECT_EQ(p.flash_key, "Columns" + kSep + "qty");
  // Deleting only returns the action. The picker's own rows change when a draft without the field
  // is synced, as happens at the end of this test.
  EXPECT_EQ(p.delete_selected(), (PickerAction{PickerAction::Remove{"qty"}}));
  // The flash is solid until its last 0.48 s, then gone at 1.2 s.
  p.animate(0.7f);
  EXPECT_TRUE(p.flash_key.has_value());
  // 0.7 + 0.51 = 1.21 s, just past the end. The step before stopped at 0.7 s, just short of 0.72
  // s, where the solid part ends.
  p.animate(0.51f);
  EXPECT_FALSE(p.flash_key.has_value());
  // A sync without the field clears the selection.
  Draft d = draft();
  d.columns.erase(d.columns.begin() + 1);
  p.sync(d, test_fonts());
  EXPECT_FALSE(p.selected_id.has_value());
}

TEST(PickerSelection, GroupRowNeverSelectsAFieldNamedLikeIt) {
  FakeClock clock;
  Draft d = draft();
  // This field's id is the same text as the key of its group's header row, so the two differ only
  // by the separator in the field's full key.
  d.columns.push_back(field("Columns"));
  FieldPicker p = picker(d, clock);
  const ui_paint::Rect g = row(p, p.selected_grid, "Columns");
  p.pointer_down(g.x + 40, g.y + g.height / 2, test_fonts());
  p.pointer_up(g.x + 40, g.y + g.height / 2);
  EXPECT_FALSE(p.selected_id.has_value());
  EXPECT_FALSE(p.delete_selected().has_value());
  // A key without a separator is a header and yields no id. With one, the id is the part after it.
  EXPECT_EQ(field_id_of_key("Columns"), std::nullopt);
  EXPECT_EQ(field_id_of_key("Columns" + kSep + "Columns"), "Columns");
}

// ---- gestures ----

TEST(PickerGestures, DoubleClickAddsWithinPointFourSeconds) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  const ui_paint::Rect r = row(p, p.available_grid, "Other" + kSep + "notional");
  const double x = r.x + 40, y = r.y + r.height / 2;
  EXPECT_FALSE(p.pointer_down(x, y, test_fonts()));
  EXPECT_FALSE(p.pointer_up(x, y));  // a click adds nothing
  // The picker reads its time from the fake clock, so the gap between clicks is exact: 0.39 s is
  // still within the limit.
  clock.t += 0.39;
  // The add comes on the second press and not on its release, and that press opens no drag.
  EXPECT_EQ(p.pointer_down(x, y, test_fonts()), (PickerAction{PickerAction::AddToColumns{"notional"}}));
  EXPECT_FALSE(p.drag.has_value());
  p.pointer_up(x, y);
  // A third quick press must not add the field again, even though it comes only 0.1 s after the
  // second.
  clock.t += 0.1;
  EXPECT_FALSE(p.pointer_down(x, y, test_fonts()));  // the memory was used up
  p.pointer_up(x, y);
  clock.t += 0.4;
  EXPECT_FALSE(p.pointer_down(x, y, test_fonts()));  // 0.4 s later: a new drag, no add
  EXPECT_TRUE(p.drag.has_value());
}

TEST(PickerGestures, DragStartsAtThreePixels) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  const ui_paint::Rect r = row(p, p.available_grid, "Other" + kSep + "notional");
  const double x = r.x + 40, y = r.y + r.height / 2;
  p.pointer_down(x, y, test_fonts());
  p.pointer_move(x + 2.9, y);
  // The drag record exists from the press on; started tells a real drag from a click that has
  // moved a little.
  EXPECT_FALSE(p.drag->started);
  // The threshold is inclusive: 2.9 pixels is still a click, 3 is a drag.
  p.pointer_move(x + 3, y);
  EXPECT_TRUE(p.drag->started);
  ASSERT_TRUE(p.drag->lift.has_value());
  EXPECT_EQ(p.drag->lift_t, 0);
  // The lift runs on frame time and not on the picker's clock, so animate alone brings it half
  // way.
  p.animate(0.075f);
  EXPECT_NEAR(p.drag->lift_t, 0.5f, 1e-5);
}

TEST(PickerGestures, DropIntoSelectedPlacesAndDropOnAvailableRemoves) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  // Available "notional" into Row groupings, between desk and book.
  const ui_paint::Rect src = row(p, p.available_grid, "Other" + kSep + "notional");
  const ui_paint::Rect book = row(p, p.selected_grid, "Row groupings" + kSep + "book");
  p.pointer_down(src.x + 40, src.y + 10, test_fonts());
  // The pointer travels in ten steps, as a hand would move it, and ends 4 pixels below the top of
  // book, near the edge it shares with desk.
  for (int i = 1; i <= 10; ++i) {
    p.pointer_move(src.x + 40 + (book.x + 60 - src.x - 40) * i / 10.0, src.y + 10 + (book.y + 4 - src.y - 10) * i / 10.0);
  }
  auto action = p.pointer_up(book.x + 60, book.y + 4);
  ASSERT_TRUE(action.has_value());
  const auto* place = std::get_if<PickerAction::Place>(&action->v);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->id, "notional");
  EXPECT_EQ(place->placement, 0);
  // Row groupings holds desk and book, so valid insert positions are 0 to 2, and 2 would put the
  // field after the last one.
  EXPECT_LE(place->index, 2u);
  // The landing key already names the new row, though the draft has not been changed yet: the
  // picker only hands out the Place action.
  EXPECT_EQ(p.landing_key, "Row groupings" + kSep + "notional");

  // Selected "qty" onto the available list: Remove, and the ghost fades.
  const ui_paint::Rect qty = row(p, p.selected_grid, "Columns" + kSep + "qty");
  const ui_paint::Rect target = p.available_rect();
  p.pointer_down(qty.x + 60, qty.y + 10, test_fonts());
  // A short first move of 10 pixels passes the drag threshold before the pointer jumps to the
  // other list.
  p.pointer_move(qty.x + 50, qty.y + 10);
  p.pointer_move(target.x + 40, target.y + 100);
  EXPECT_EQ(p.pointer_up(target.x + 40, target.y + 100), (PickerAction{PickerAction::Remove{"qty"}}));
  EXPECT_TRUE(p.drop_fade.has_value());
  p.animate(0.16f);
  EXPECT_FALSE(p.drop_fade.has_value());
}

TEST(PickerGestures, FeedOwnedDropsOnlyWithinTheOwnPlacement) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  p.set_feed_owned(PickerMode::FeedOwned);
  prepare(p);
  const ui_paint::Rect qty = row(p, p.selected_grid, "Columns" + kSep + "qty");
  const ui_paint::Rect desk = row(p, p.selected_grid, "Row groupings" + kSep + "desk");
  p.pointer_down(qty.x + 60, qty.y + 10, test_fonts());
  p.pointer_move(qty.x + 60, qty.y + 20);
  p.pointer_move(desk.x + 60, desk.y + 10);
  // qty comes from Columns, so Row groupings is a foreign placement in this mode. No action is
  // returned, but the ghost still fades out as it does after a drop that counts.
  EXPECT_FALSE(p.pointer_up(desk.x + 60, desk.y + 10).has_value());
  EXPECT_TRUE(p.drop_fade.has_value());
  // Onto the available list: no Remove outside the editable mode.
  p.pointer_down(qty.x + 60, qty.y + 10, test_fonts());
  p.pointer_move(qty.x + 60, qty.y + 20);
  const ui_paint::Rect a = p.available_rect();
  p.pointer_move(a.x + 30, a.y + 80);
  EXPECT_FALSE(p.pointer_up(a.x + 30, a.y + 80).has_value());
}

TEST(PickerGestures, CancelFliesBackToTheSourceRow) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  const ui_paint::Rect src = row(p, p.available_grid, "Market" + kSep + "px");
  p.pointer_down(src.x + 40, src.y + 10, test_fonts());
  p.pointer_move(src.x + 140, src.y + 60);
  // The ghost's label is checked only after this prepare, which follows the move that started the
  // drag.
  prepare(p);
  EXPECT_TRUE(p.ghost_label.has_value());
  // The result tells whether there was a drag to give up. The second call, at the end of the test,
  // finds none and returns false.
  EXPECT_TRUE(p.abandon_drag());
  ASSERT_TRUE(p.settle.has_value());
  // The flight ends on the rectangle the source row had before the drag began.
  EXPECT_EQ(p.settle->to, src);
  EXPECT_EQ(p.settle->to_inset, 18);
  EXPECT_TRUE(p.settle_label.has_value());
  p.animate(0.19f);
  EXPECT_FALSE(p.settle.has_value());
  EXPECT_FALSE(p.abandon_drag());
}

TEST(PickerGestures, RemoveButtonPivotSegmentAndGroupTag) {
  FakeClock clock;
  FieldPicker p = picker(draft(), clock);
  // Remove button: hover, press and release inside its square.
  const ui_paint::Rect pnl = row(p, p.selected_grid, "Columns" + kSep + "pnl");
  p.pointer_move(pnl.x + 50, pnl.y + 5);
  // The button follows the hovered row, so its rectangle is read only after a prepare that has
  // seen the hover.
  prepare(p);
  ASSERT_EQ(p.hover_key, "Columns" + kSep + "pnl");
  const ui_paint::Rect sq = p.remove_button.rect;
  EXPECT_EQ(sq, FieldPicker::remove_square(pnl));
  const double bx = sq.x + sq.width / 2, by = sq.y + sq.height / 2;
  p.pointer_move(bx, by);
  EXPECT_TRUE(p.remove_button.hover);
  p.pointer_down(bx, by, test_fonts());
  // Removal needs both the press and the release inside the square; the action comes with the
  // release.
  EXPECT_EQ(p.pointer_up(bx, by), (PickerAction{PickerAction::Remove{"pnl"}}));
  // Pressed and released outside: nothing.
  p.pointer_move(bx, by);
  p.pointer_down(bx, by, test_fonts());
  EXPECT_FALSE(p.pointer_up(bx - 40, by).has_value());

  // Pivot / Tree: the current value yields nothing, the other SetPivot.
  const ui_paint::Rect tree_seg = p.shape_choice.segment_rect(1);
  const ui_paint::Rect pivot_seg = p.shape_choice.segment_rect(0);
  p.pointer_down(tree_seg.x + 5, tree_seg.y + 5, test_fonts());
  EXPECT_FALSE(p.pointer_up(tree_seg.x + 5, tree_seg.y + 5).has_value());
  p.pointer_down(pivot_seg.x + 5, pivot_seg.y + 5, test_fonts());
  EXPECT_EQ(p.pointer_up(pivot_seg.x + 5, pivot_seg.y + 5), (PickerAction{PickerAction::SetPivot{true}}));

  // The "1 limit" tag of Columns flashes qty; y is not tested.
  const ui_paint::Rect cols = row(p, p.selected_grid, "Columns");
  auto& painter = dynamic_cast<HeaderCellPainter&>(*p.selected_grid.painters.at(table::kTreePainter));
  std::vector<ui_paint::Rect> tags;
  // Tag rectangles are worked out here with the layout function itself, from the header row's
  // rectangle, so the press lands on the tag whatever the text widths are.
  layout_chips(painter, painter.headers.at("Columns").tags, cols, tags);
  const double tx = tags[1].x + 4, ty = cols.y + 1;
  p.pointer_down(tx, ty, test_fonts());
  EXPECT_EQ(p.pressed_chip_kind, kChipLimit);
  // Releasing on a tag changes nothing in the draft, hence no action. It selects the field the tag
  // stands for, and qty is the one with a limit.
  EXPECT_FALSE(p.pointer_up(tx, ty).has_value());
  EXPECT_EQ(p.selected_id, "qty");
  EXPECT_EQ(p.flash_key, "Columns" + kSep + "qty");
}

}  // namespace
}  // namespace dataview_config
