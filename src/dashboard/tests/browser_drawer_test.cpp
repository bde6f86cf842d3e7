#include <gtest/gtest.h>

#include <algorithm>

#include "browser_scene.hpp"
#include "dashboard-scene/clock.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dashboard {
namespace {

using Kind = BrowserAction::Kind;
}
constexpr ui_paint::Rect kWindow{0, 0, 1600, 900};
namespace {

std::vector<BrowserAction> drain(Browser& b) {
  std::vector<BrowserAction> out;
  while (auto a = b.take_action()) out.push_back(*a);
  return out;
}


std::vector<VersionRow> versions_of_two() {
  return {VersionRow{std::nullopt, "Ben Okafor", "2024-03-05 14:09", 1, false},
          VersionRow{std::nullopt, "Ben Okafor", "2024-03-06 09:12", 2, false}};
}

struct Drawer : ::testing::Test {
  Browser b{test_fonts()};
  void SetUp() override {
    b.set_listing(testing::seeded_rows());
    b.set_open(true);
    b.tick(1);
  }
};

TEST_F(Drawer, PreviewPaneFromNineHundredAndItsClamp) {
  const auto wide = b.layout(kWindow);
  EXPECT_EQ(wide.frame.width, 1200.0f);
  ASSERT_TRUE(wide.preview && wide.divider);
  EXPECT_EQ(wide.frame.right() - wide.divider->x - 11, 300.0f);

}

TEST(DrawerGeometry, NarrowFramesHaveNoPreview) {
  auto narrow = std::make_unique<Browser>(test_fonts());
  narrow->set_open(true);
  const auto small = narrow->layout(ui_paint::Rect{0, 0, 899 + 2 * ui_core::kFrameMargin, 700});
  ASSERT_LT(small.frame.width, 900.0f);
  EXPECT_FALSE(small.preview);
  EXPECT_FALSE(small.divider);
  EXPECT_EQ(small.list.width, small.frame.width - 7);
}

TEST(DrawerGeometry, PreviewWidthIsClampedNotStored) {
  // A frame 900 wide: the preview between 240 and 569.
  auto held = std::make_unique<Browser>(test_fonts());
  Browser& mid = *held;
  mid.set_open(true);
  const ui_paint::Rect win{0, 0, 900 + 2 * ui_core::kFrameMargin, 900};
  const auto first = mid.layout(win);
  ASSERT_EQ(first.frame.width, 900.0f);
  for (auto [wanted, drawn] : {std::pair{100.0f, 240.0f}, std::pair{400.0f, 400.0f}, std::pair{800.0f, 569.0f}}) {
    mid.preview_width = wanted;
    const auto l = mid.layout(win);
    ASSERT_TRUE(l.divider);
    EXPECT_NEAR(l.frame.right() - l.divider->x - 11, drawn, 0.5f) << wanted;
    EXPECT_GE(l.list.width, 320.0f);
    EXPECT_EQ(mid.preview_width, wanted);  // the wanted value is kept
  }
}

TEST_F(Drawer, FooterButtonsAndTheirActions) {
  b.paint_measure_for_tests();
  b.select_by_id("d-3");  // another user's: Open only
  auto l = b.layout(kWindow);
  auto buttons = b.footer_buttons(l);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].first, 0u);

  b.select_by_id("d-1");
  buttons = b.footer_buttons(l);
  ASSERT_EQ(buttons.size(), 5u);
  std::vector<std::pair<float, std::size_t>> by_x;
  for (const auto& [i, r] : buttons) by_x.emplace_back(r.x, i);
  std::sort(by_x.begin(), by_x.end());
  std::vector<std::size_t> order;
  for (const auto& [x, i] : by_x) order.push_back(i);
  EXPECT_EQ(order, (std::vector<std::size_t>{4, 1, 2, 3, 0}));  // Delete | Rename Describe Share… Open
  drain(b);

  const auto del = std::find_if(buttons.begin(), buttons.end(), [](const auto& e) { return e.first == 4; })->second;
  b.on_press(kWindow, del.x + 5, del.y + 5);
  b.on_release(kWindow, del.x - 40, del.y + 5);  // moved off: nothing
  EXPECT_TRUE(drain(b).empty());
  b.on_press(kWindow, del.x + 5, del.y + 5);
  b.on_release(kWindow, del.x + 6, del.y + 5);
  EXPECT_EQ(drain(b), (std::vector<BrowserAction>{{Kind::Delete, "d-1", 0}}));

  b.set_open(false);  // closed: input ignored, selection kept
  EXPECT_FALSE(b.on_press(kWindow, del.x + 5, del.y + 5));
  EXPECT_EQ(b.selected(), "d-1");
}

TEST_F(Drawer, RestoreOnlyForOlderVersionsOfOwnDashboards) {
  b.select_by_id("d-1");
  drain(b);
  b.set_versions("d-1", {VersionRow{std::nullopt, "Ana Ruiz", "2024-03-05 14:07", 1, false}});
  EXPECT_FALSE(b.restore_enabled());  // nothing selected
  b.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_FALSE(b.restore_enabled());  // the latest cannot be restored

  b.select_by_id("d-3");
  drain(b);
  b.set_versions("d-3", {VersionRow{std::nullopt, "Ben", "a", 1, false}, VersionRow{std::nullopt, "Ben", "b", 2, false}});
  b.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_FALSE(b.restore_enabled());  // not the user's

  auto held = std::make_unique<Browser>(test_fonts());
  Browser& own = *held;
  auto rows = testing::seeded_rows();
  rows[0].latest = 3;
  own.set_listing(rows);
  own.set_open(true);
  own.tick(1);
  own.select_by_id("d-1");
  own.set_versions("d-1", {VersionRow{std::nullopt, "A", "a", 1, false}, VersionRow{std::nullopt, "A", "b", 3, false}});
  own.versions.apply_event(table::TableEvent{table::TableEvent::RowPressed{"1"}});
  EXPECT_TRUE(own.restore_enabled());
  own.paint_measure_for_tests();
  const auto r = *own.restore_rect(own.layout(kWindow));
  drain(own);
  own.on_press(kWindow, r.x + 4, r.y + 4);
  own.on_release(kWindow, r.x + 4, r.y + 4);
  EXPECT_EQ(drain(own), (std::vector<BrowserAction>{{Kind::Restore, "d-1", 1}}));
}

TEST_F(Drawer, EscapeCollapsesTheStripFirstAndJustMineRowToggles) {
  EXPECT_TRUE(b.collapse_strip());
  EXPECT_FALSE(b.collapse_strip());  // the application closes the browser now
  const auto l = b.layout(kWindow);
  b.on_press(kWindow, l.mine_row.right() - 3, l.mine_row.y + 5);  // the label counts as the box
  b.on_release(kWindow, l.mine_row.right() - 3, l.mine_row.y + 5);
  EXPECT_TRUE(b.just_mine());
  // Pressed on the row, released past its end: no click. (The row stands
  // where the drawer, painted once, lays it out now.)
  b.paint_measure_for_tests();
  const auto l2 = b.layout(kWindow);
  b.on_press(kWindow, l2.mine_row.x + 4, l2.mine_row.y + 5);
  b.on_release(kWindow, l2.mine_row.right() + 40, l2.mine_row.y + 5);
  EXPECT_TRUE(b.just_mine());
  // A release over the row with no press on it clicks nothing either.
  b.on_release(kWindow, l2.mine_row.x + 4, l2.mine_row.y + 5);
  EXPECT_TRUE(b.just_mine());
  // On the box itself it turns off again, and the hover follows the row.
  b.on_press(kWindow, l2.mine_row.x + 4, l2.mine_row.y + l2.mine_row.height / 2);
  b.on_release(kWindow, l2.mine_row.x + 4, l2.mine_row.y + l2.mine_row.height / 2);
  EXPECT_FALSE(b.just_mine());
  EXPECT_TRUE(b.on_pointer_move(kWindow, l2.mine_row.right() - 3, l2.mine_row.y + 5));
  EXPECT_FALSE(b.on_pointer_move(kWindow, l2.mine_row.right() - 4, l2.mine_row.y + 5));
}


TEST(DrawerLook, MetricsFollowTheLooksTextAndSpacing) {
  struct Case {
    BrowserLook look;
    float title, search, header, row, footer, versions, inset;
  };
  const Case cases[] = {
      {BrowserLook{}, 34, 30, 30, 42, 46, 26, 12},
      {BrowserLook{15, 21, 14, 19, {3, 5, 8, 10, 14, 20}}, 41, 33, 37, 47, 53, 29, 14},
  };
  for (const Case& c : cases) {
    const BrowserMetrics m = browser_metrics_for(c.look);
    EXPECT_EQ(m.title_row_height, c.title);
    EXPECT_EQ(m.search_row_height, c.search);
    EXPECT_EQ(m.header_height, c.header);
    EXPECT_EQ(m.row_height, c.row);
    EXPECT_EQ(m.footer_height, c.footer);
    EXPECT_EQ(m.versions_row_height, c.versions);
    EXPECT_EQ(m.inset, c.inset);
  }
}

TEST_F(Drawer, ApplyLookResizesTheDrawersRowsAndKeepsTheSelection) {
  b.select_by_id("d-2");
  b.apply_look(BrowserLook{15, 21, 14, 19, {3, 5, 8, 10, 14, 20}});
  EXPECT_EQ(b.list.row_height, 47.0f);
  EXPECT_EQ(b.list.header_row_height, 37.0f);
  ASSERT_TRUE(b.selected());
  EXPECT_EQ(*b.selected(), "d-2");
  const auto l = b.layout(kWindow);
  EXPECT_EQ(l.search.y, l.frame.y + 41);  // below the taller title row
}

TEST_F(Drawer, OwnWindowTurnsTitleAndEdgePressesIntoWindowRequests) {
  b.set_own_window(true);
  b.paint_measure_for_tests();
  const auto l = b.layout(kWindow);
  EXPECT_EQ(l.frame.width, kWindow.width);  // the frame fills the window
  struct Case {
    float x, y;
    std::optional<WindowRequest> want;
  };
  const Case cases[] = {
      {l.frame.x + 200, l.frame.y + 15, WindowRequest{WindowRequest::Kind::Move, 0}},
      {l.frame.x + 2, l.frame.y + 300, WindowRequest{WindowRequest::Kind::Resize, 0}},
      {l.frame.x + 300, l.frame.bottom() - 2, WindowRequest{WindowRequest::Kind::Resize, 1}},
      {l.frame.right() - 2, l.frame.bottom() - 2, WindowRequest{WindowRequest::Kind::Resize, 2}},
      {l.frame.x + 2, l.frame.bottom() - 2, WindowRequest{WindowRequest::Kind::Resize, 3}},
      {l.search.x + 20, l.search.y + 5, std::nullopt},  // content: no request
  };
  for (const Case& c : cases) {
    b.window_request.reset();
    EXPECT_TRUE(b.on_press(kWindow, c.x, c.y));
    b.on_release(kWindow, c.x, c.y);
    EXPECT_EQ(b.window_request, c.want) << c.x << "," << c.y;
  }
  // Leaving own-window mode drops a pending request; a floating frame's
  // title press drags the frame instead.
  b.on_press(kWindow, l.frame.x + 200, l.frame.y + 15);
  b.set_own_window(false);
  EXPECT_FALSE(b.window_request);
  const auto f = b.layout(kWindow);
  b.on_press(kWindow, f.frame.x + 200, f.frame.y + 15);
  EXPECT_FALSE(b.window_request);
  b.on_release(kWindow, f.frame.x + 200, f.frame.y + 15);
}

// At the browser window's opening size (900 x 560, the preview pane beside
// the list) the list's columns fit the list, as they do in the 1200-wide
// drawer: the starting widths overflowed it by a third, so "Modified" was cut
// at the pane's edge and the Sharing and Version columns were reached only by
// scrolling sideways. No column is squeezed under what its header and cells
// need either (squeezed evenly, Owner and Modified read "Chlo…" and
// "2024-03-…" while the Name column had room to spare), and the list still
// scrolls sideways with movable, resizable columns.
TEST_F(Drawer, TheColumnsFitTheListBesideThePreviewPane) {
  struct Case {
    float width;
    bool starting;  // the list is wide enough for the starting widths
  };
  for (const Case c : {Case{900, false}, Case{1000, false}, Case{1200, false}, Case{1400, true}}) {
    SCOPED_TRACE(c.width);
    const ui_paint::Rect window{0, 0, c.width, 560};
    b.set_own_window(true);
    b.paint_measure_for_tests();
    const auto l = b.layout(window);
    ASSERT_TRUE(l.preview) << "the preview pane shows from 900";
    b.hit_test(window, 0, 0);  // places the grid
    const std::vector<table::LayoutSpan> spans = b.list.column_layout();
    ASSERT_EQ(spans.size(), kListColumns);
    float total = 0, needed = 0;
    for (float n : b.list_needs()) needed += n;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      // Only where the needs do not fit together is the Name column cut.
      if (i > 0 || needed <= b.list.content_width() - 1) {
        EXPECT_GE(spans[i].width + 0.5f, b.list_needs()[i]) << "column " << i << " is cut";
      }
      if (c.starting) {
        EXPECT_FLOAT_EQ(spans[i].width, kListStartWidths[i]) << i;
      }
      total += spans[i].width;
    }
    EXPECT_LE(total, b.list.content_width() + 1) << "the columns fit the list";
    EXPECT_LE(spans.back().x + spans.back().width, b.list.rect.x + b.list.rect.width + 1)
        << "the last column ends inside the list";
    EXPECT_TRUE(b.list.horizontal_scroll);
    ASSERT_TRUE(b.list.column_drag_options);
    EXPECT_TRUE(b.list.column_drag_options->movable && b.list.column_drag_options->resizable);
  }
  // At 900 the Name column's spare room went first: the others keep what they
  // need and at least as much of their own room.
  const ui_paint::Rect opening{0, 0, 900, 560};
  b.paint_measure_for_tests();
  b.hit_test(opening, 0, 0);
  const ListWidths& w = b.list_widths();
  const ListWidths& need = b.list_needs();
  EXPECT_LT(w[0], kListStartWidths[0] - 100);
  EXPECT_GT(w[0], 0.8f * need[0]) << "and it is cut little";
  for (std::size_t i = 1; i < kListColumns; ++i) EXPECT_GE(w[i], need[i]) << i;
}

// A width the user dragged stays the user's: the fitted columns make room
// around it and the list scrolls to what no longer fits.
TEST_F(Drawer, AColumnTheUserWidenedKeepsItsWidth) {
  const ui_paint::Rect opening{0, 0, 900, 560};
  b.set_own_window(true);
  b.paint_measure_for_tests();
  b.hit_test(opening, 0, 0);
  std::vector<table::LayoutSpan> spans = b.list.column_layout();
  ASSERT_EQ(spans.size(), kListColumns);
  b.list.set_column_width(spans[2].leaf, 260);  // Owner, as a drag on its edge leaves it
  b.hit_test(opening, 0, 0);
  spans = b.list.column_layout();
  EXPECT_FLOAT_EQ(spans[2].width, 260);
  EXPECT_GT(b.list.scroll_x.content, b.list.scroll_x.viewport);
}

// Two presses on a column's edge in the list within 399 ms on the process
// clock ask the grid to fit that column; 400 ms apart they do not. The clock
// is process-wide, so the case runs on a fixed clock in a child process.
bool double_click_fits_the_column() {
  dashboard_scene::testing::restart_fixed_clock(100);
  Browser b{test_fonts()};
  b.set_listing(testing::seeded_rows());
  b.set_open(true);
  b.tick(1);
  const ui_paint::Rect window{0, 0, 1200, 560};
  b.set_own_window(true);
  b.paint_measure_for_tests();
  b.hit_test(window, 0, 0);  // places the grid
  const std::vector<table::LayoutSpan> spans = b.list.column_layout();
  const float x = spans[2].x + spans[2].width - 2, y = b.list.rect.y + 5;  // the Owner column's right edge
  auto click = [&] {
    b.on_press(window, x, y);
    b.on_release(window, x, y);
  };
  click();
  dashboard_scene::step_fixed_clock();
  click();  // 100 ms later: a double click
  const bool fitted = b.list.fit_queue.size() == 1 && b.list.fit_queue[0] &&
                      *b.list.fit_queue[0] == std::vector<table::NodeId>{spans[2].leaf};
  for (int i = 0; i < 4; ++i) dashboard_scene::step_fixed_clock();
  click();  // 400 ms after the last: a first click again
  return fitted && b.list.fit_queue.size() == 1;
}

TEST(DrawerColumns, ADoubleClickOnAColumnEdgeFitsTheColumn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(double_click_fits_the_column() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The fitting rule itself: the starting widths while they fit; the spare
// room given up in proportion; under the needs, the Name column alone is cut,
// never below its floor.
TEST(DrawerColumns, FitListWidths) {
  const ListWidths start = kListStartWidths;  // 896 in all
  const ListWidths needs = {150, 40, 130, 126, 116, 66};  // 628 in all
  struct Case {
    float available;
    ListWidths want;
  };
  const float t = (700.0f - 628) / (896 - 628);
  const Case cases[] = {
      {896, start},
      {1200, start},
      {628, needs},
      {700, {150 + 170 * t, 40 + 70 * t, 130 + 2 * t, 126 + 10 * t, 116 + 4 * t, 66 + 12 * t}},
      {588, {110, 40, 130, 126, 116, 66}},  // Name cut by the 40 missing
      {500, {100, 40, 130, 126, 116, 66}},  // at its floor: the list scrolls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    const ListWidths got = fit_list_widths(c.available, start, needs, 100);
    for (std::size_t i = 0; i < kListColumns; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3) << i;
  }
  // A need past the starting width is capped there: the column is not widened.
  const ListWidths wide_owner = {150, 40, 400, 126, 116, 66};
  EXPECT_EQ(fit_list_widths(1000, start, wide_owner, 100), start);
  EXPECT_NEAR(fit_list_widths(700, start, wide_owner, 100)[2], 132, 1e-3);
}

TEST_F(Drawer, PointerShapesZonesDividerAndVersionLink) {
  b.paint_measure_for_tests();
  const auto l = b.layout(kWindow);
  EXPECT_EQ(b.frame_zone(kWindow, l.frame.x + 2, l.frame.y + 300), std::optional<std::uint8_t>(0));
  EXPECT_EQ(b.frame_zone(kWindow, l.frame.x + 300, l.frame.y + 2), std::optional<std::uint8_t>(1));
  EXPECT_FALSE(b.frame_zone(kWindow, l.frame.x + 300, l.frame.y + 300));
  ASSERT_TRUE(l.divider);
  EXPECT_TRUE(b.on_hover(kWindow, l.divider->x + 5, l.divider->y + 50));
  EXPECT_FALSE(b.on_hover(kWindow, l.list.x + 50, l.list.y + 50));
  // The Version link of the first listed row is a hand; its id cell is not.
  b.hit_test(kWindow, 0, 0);  // places the grid
  const auto row = b.list.row_rect(std::string(kGroupShared) + kKeySeparator + "d-5");
  ASSERT_TRUE(row);
  bool link = false, plain = false;
  for (float x = row->x; x < row->right(); x += 2) {
    if (b.hit_test(kWindow, x, row->y + row->height / 2)) link = true;
    else plain = true;
  }
  EXPECT_TRUE(link);
  EXPECT_TRUE(plain);
  b.set_open(false);
  EXPECT_FALSE(b.hit_test(kWindow, row->x + 5, row->y + 5));
}


// The list's column edges in its header answer the column-resize shape, and
// exactly there a drag resizes the column; the middle of a title, the rows
// under an edge and the versions grid (whose columns keep their widths) do
// not. A closed drawer answers nothing.
TEST_F(Drawer, TheListsColumnEdgesWantTheColumnResizeShapeWhereADragResizes) {
  b.paint_measure_for_tests();
  b.select_by_id("d-3");
  drain(b);
  b.set_versions("d-3", versions_of_two());
  b.hit_test(kWindow, 0, 0);  // places the grids
  const std::vector<table::LayoutSpan> spans = b.list.column_layout();
  ASSERT_EQ(spans.size(), kListColumns);
  const float header_y = b.list.rect.y + 5, body_y = b.list.body_top() + 10;
  const table::LayoutSpan owner = spans[2];
  const auto v = b.versions_rect(b.layout(kWindow));
  ASSERT_TRUE(v);
  const std::vector<table::LayoutSpan> vspans = b.versions.grid.column_layout();
  ASSERT_FALSE(vspans.empty());
  struct Case {
    const char* where;
    float x, y;
    bool shape;
  };
  const Case cases[] = {
      {"the Name column's right edge", spans[0].x + spans[0].width - 2, header_y, true},
      {"the Owner column's right edge", owner.x + owner.width - 2, header_y, true},
      {"the Modified column's right edge", spans[3].x + spans[3].width - 2, header_y, true},
      {"the middle of the Owner title", owner.x + owner.width / 2, header_y, false},
      {"a row under the Owner column's edge", owner.x + owner.width - 2, body_y, false},
      {"the versions grid's first column edge", vspans[0].x + vspans[0].width - 2, v->y + 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(b.on_hover(kWindow, c.x, c.y), c.shape);
  }
  // Where the shape shows, a drag widens the column.
  const float edge = owner.x + owner.width - 2;
  b.on_press(kWindow, edge, header_y);
  EXPECT_TRUE(b.on_hover(kWindow, edge + 30, header_y)) << "while the edge is dragged";
  b.on_pointer_move(kWindow, edge + 30, header_y);
  b.on_release(kWindow, edge + 30, header_y);
  b.hit_test(kWindow, 0, 0);
  EXPECT_NEAR(b.list.column_layout().at(2).width, owner.width + 30, 1.0f);
  b.set_open(false);
  EXPECT_FALSE(b.on_hover(kWindow, spans[0].x + spans[0].width - 2, header_y));
}

// Closing the drawer while its divider is held (Escape with the button
// down) ends the drag: the release, which the closed drawer does not take,
// cannot, and the reopened drawer's divider stays where it was.
TEST_F(Drawer, ClosingTheDrawerEndsADividerDrag) {
  b.paint_measure_for_tests();
  const auto l = b.layout(kWindow);
  ASSERT_TRUE(l.divider);
  const float x = l.divider->x + 5, y = l.divider->y + 50;
  b.on_press(kWindow, x, y);
  b.on_pointer_move(kWindow, x - 40, y);
  const float dragged = b.preview_width;
  ASSERT_NE(dragged, 300.0f);
  b.set_open(false);
  b.on_release(kWindow, x - 40, y);
  b.set_open(true);
  EXPECT_FALSE(b.on_hover(kWindow, x - 300, y + 20)) << "the reopened drawer shows no divider drag";
  b.on_pointer_move(kWindow, x - 120, y);
  EXPECT_EQ(b.preview_width, dragged);
}

// A footer button held down while the drawer closes (Escape, say) gets no
// release; reopened, the button shows only its hover under the pointer,
// and a release there queues nothing.
TEST_F(Drawer, ClosingTheDrawerDropsAHeldFooterButton) {
  b.paint_measure_for_tests();
  b.select_by_id("d-1");
  drain(b);
  const auto l = b.layout(kWindow);
  const auto buttons = b.footer_buttons(l);
  const auto del = std::find_if(buttons.begin(), buttons.end(), [](const auto& e) { return e.first == 4; })->second;
  const float x = del.x + 5, y = del.y + 5;
  b.on_pointer_move(kWindow, x, y);
  b.on_press(kWindow, x, y);
  ASSERT_EQ(b.action_buttons()[4].state(), 2u);
  b.set_open(false);
  b.set_open(true);
  b.on_pointer_move(kWindow, x + 1, y);
  EXPECT_EQ(b.action_buttons()[4].state(), 1u) << "the reopened drawer draws Delete pressed";
  b.on_release(kWindow, x + 1, y);
  EXPECT_TRUE(drain(b).empty());
}

// The close button takes its hover look while the pointer rests on it, and
// loses it when the pointer moves off or leaves the window.
TEST_F(Drawer, TheCloseButtonShowsItsHoverWhileThePointerRestsOnIt) {
  b.paint_measure_for_tests();
  const auto l = b.layout(kWindow);
  const ui_paint::Rect close = b.close_button_rect(kWindow);
  ASSERT_GT(close.width, 0.0f);
  const float cx = close.x + close.width / 2, cy = close.y + close.height / 2;
  EXPECT_TRUE(b.on_pointer_move(kWindow, cx, cy)) << "the hover look is painted";
  EXPECT_TRUE(b.close_hovered());
  EXPECT_FALSE(b.on_pointer_move(kWindow, cx + 1, cy)) << "resting there changes nothing";
  EXPECT_TRUE(b.on_pointer_move(kWindow, l.frame.x + 300, cy)) << "moving off repaints";
  EXPECT_FALSE(b.close_hovered());
  b.on_pointer_move(kWindow, cx, cy);
  ASSERT_TRUE(b.close_hovered());
  b.on_pointer_leave();
  EXPECT_FALSE(b.close_hovered());
}

// The frame's chrome is what is painted ahead of its title.
std::vector<ui_core_test::Op> chrome_ops(Browser& b, const ui_paint::Palette& pal) {
  ui_core_test::Recorder rec;
  b.paint(rec, pal, kWindow);
  std::vector<ui_core_test::Op> out;
  for (const ui_core_test::Op& o : rec.ops) {
    if (o.kind == "text") break;
    out.push_back(o);
  }
  return out;
}

TEST_F(Drawer, FloatingFrameHasASoftShadowAndBorderTheOwnWindowAPlainBody) {
  const ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect f = b.layout(kWindow).frame;
  const std::vector<ui_core_test::Op> floating = chrome_ops(b, light);
  // Four shadow layers grown by 2, 5, 9 and 14 and moved down by 1 to 4,
  // the border grown by 1, then the white body.
  struct Layer {
    float grow, down, alpha;
  };
  const Layer layers[] = {{2, 1, 0.1f}, {5, 2, 0.07f}, {9, 3, 0.045f}, {14, 4, 0.025f}};
  ASSERT_EQ(floating.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Layer& l = layers[i];
    const ui_core_test::Op& o = floating[i];
    EXPECT_EQ(o.kind, "round") << i;
    EXPECT_FLOAT_EQ(o.rect.x, f.x - l.grow) << i;
    EXPECT_FLOAT_EQ(o.rect.y, f.y - l.grow + l.down) << i;
    EXPECT_FLOAT_EQ(o.rect.width, f.width + 2 * l.grow) << i;
    EXPECT_FLOAT_EQ(o.rect.height, f.height + 2 * l.grow) << i;
    EXPECT_EQ(o.colour.r, 0) << i;
    EXPECT_NEAR(o.colour.a, l.alpha, 1e-4f) << i;
  }
  EXPECT_FLOAT_EQ(floating[4].rect.x, f.x - 1);
  EXPECT_EQ(floating[5].rect, f);
  EXPECT_EQ(floating[5].colour, (ui_paint::Rgba{255, 255, 255, 1.0f}));
  // In a window of its own the frame is one plain rectangle.
  b.set_own_window(true);
  const std::vector<ui_core_test::Op> own = chrome_ops(b, light);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].kind, "fill");
}

TEST_F(Drawer, AHoveredCloseButtonGetsItsBackgroundOnLightAndDark) {
  for (const ui_paint::Theme& theme : {ui_paint::Theme::light(), ui_paint::Theme::dark()}) {
    const ui_paint::Palette pal = ui_paint::Palette::from_theme(theme);
    const ui_paint::Rect close = b.close_button_rect(kWindow);
    auto all_ops = [&] {
      ui_core_test::Recorder rec;
      b.paint(rec, pal, kWindow);
      return rec.ops;
    };
    b.on_pointer_move(kWindow, close.x - 200, close.y + close.height / 2);
    const std::vector<ui_core_test::Op> rest = all_ops();
    b.on_pointer_move(kWindow, close.x + close.width / 2, close.y + close.height / 2);
    ASSERT_TRUE(b.close_hovered());
    const std::vector<ui_core_test::Op> hovered = all_ops();
    ASSERT_EQ(hovered.size(), rest.size() + 1);
    // The one extra shape is the button's background, inset by 4, under the icon.
    const ui_paint::Rect in{close.x + 4, close.y + 4, close.width - 8, close.height - 8};
    EXPECT_EQ(std::count_if(hovered.begin(), hovered.end(),
                            [&](const ui_core_test::Op& o) { return o.kind == "round" && o.rect == in; }),
              1);
  }
}

TEST_F(Drawer, VersionsStripHeaderClickTogglesAndItsHandleWantsTheRowResizeShape) {
  b.paint_measure_for_tests();
  b.select_by_id("d-3");
  drain(b);
  const auto l = b.layout(kWindow);
  const ui_paint::Rect s = b.strip_rect(l);
  const float hy = s.y + 10;  // in the header band
  EXPECT_TRUE(b.strip_wants_pointer(s.x + 200, hy));
  EXPECT_FALSE(b.strip_wants_pointer(s.x + 200, l.list.y + 40));  // the list
  ASSERT_TRUE(b.versions_rect(l));
  // A click on the header collapses the strip; the list gets the room.
  EXPECT_TRUE(b.on_press(kWindow, s.x + 200, hy));
  b.on_release(kWindow, s.x + 200, hy);
  EXPECT_FALSE(b.strip_expanded());
  for (int i = 0; i < 30; ++i) b.tick(0.05f);
  const ui_paint::Rect collapsed = b.strip_rect(b.layout(kWindow));
  EXPECT_LT(collapsed.height, s.height);
  EXPECT_FALSE(b.versions_rect(b.layout(kWindow)));
  // A second click expands it; the first ask is still pending, so nothing
  // is asked twice.
  const float hy2 = collapsed.y + 10;
  b.on_press(kWindow, collapsed.x + 200, hy2);
  b.on_release(kWindow, collapsed.x + 200, hy2);
  EXPECT_TRUE(b.strip_expanded());
  EXPECT_TRUE(drain(b).empty());
  for (int i = 0; i < 30; ++i) b.tick(0.05f);
  EXPECT_EQ(b.strip_rect(b.layout(kWindow)), s);
}

std::vector<VersionRow> versions_of(std::uint32_t n) {
  std::vector<VersionRow> out;
  for (std::uint32_t v = 1; v <= n; ++v) out.push_back(VersionRow{std::nullopt, "Ben Okafor", "2024-03-05 14:09", v, false});
  return out;
}

// The versions list shows every loaded row at the window's size, and more
// rows than the list can spare scroll; the standard strip holds one row.
TEST_F(Drawer, TheVersionsStripFitsItsRowsOrLeavesTheListItsMinimum) {
  b.select_by_id("d-3");
  drain(b);
  const float row = b.versions.row_height, header = b.versions.header_height;
  EXPECT_EQ(b.strip_rect(b.layout(kWindow)).height, 164.0f);  // nothing loaded yet
  for (std::uint32_t n : {1u, 2u, 5u}) {
    b.set_versions("d-3", versions_of(n));
    const auto v = b.versions_rect(b.layout(kWindow));
    ASSERT_TRUE(v) << n;
    EXPECT_GE(v->height, header + static_cast<float>(n) * row) << n << " versions";
    const auto restore = b.restore_rect(b.layout(kWindow));
    ASSERT_TRUE(restore);
    EXPECT_LE(restore->bottom(), b.strip_rect(b.layout(kWindow)).bottom()) << n;  // the button stays inside
  }
  // Forty rows: the list grid above keeps the strip's minimum and the
  // versions grid scrolls to its last row.
  b.set_versions("d-3", versions_of(40));
  const auto l = b.layout(kWindow);
  EXPECT_GE(b.strip_rect(l).y - l.list.y, 120.0f);
  const auto v = b.versions_rect(l);
  ASSERT_TRUE(v);
  EXPECT_LT(v->height, header + 40 * row);
  b.paint_measure_for_tests();
  b.hit_test(kWindow, 0, 0);  // places the grids
  b.versions.grid.ensure_rows();  // as the paint does: the rows' extent
  EXPECT_TRUE(b.on_scroll(kWindow, v->x + 20, v->y + header + 10, -100));
  EXPECT_GT(b.versions.grid.scroll_y.offset, 0.0f) << "the rows past the strip scroll into view";
  // Back to one version: the strip returns to its standard height.
  b.set_versions("d-3", versions_of(1));
  EXPECT_EQ(b.strip_rect(b.layout(kWindow)).height, 164.0f);
  // A height the user dragged is kept when other versions arrive.
  const ui_paint::Rect s = b.strip_rect(b.layout(kWindow));
  b.on_press(kWindow, s.x + 200, s.y + 10);
  b.on_pointer_move(kWindow, s.x + 200, s.y - 30);
  b.on_pointer_move(kWindow, s.x + 200, s.y - 90);
  b.on_release(kWindow, s.x + 200, s.y - 90);
  const float dragged = b.strip_rect(b.layout(kWindow)).height;
  ASSERT_GT(dragged, 164.0f + 40);
  b.set_versions("d-3", versions_of(2));
  EXPECT_EQ(b.strip_rect(b.layout(kWindow)).height, dragged);
}

// The Dashboards window's own 900 x 560: Down to the last row, whose two
// versions then grow the strip over the list's lower rows; and a row
// chosen while the list is scrolled away from it. The selected row stays
// whole in the list's view each time.
TEST_F(Drawer, TheSelectedRowStaysInTheListsView) {
  const ui_paint::Rect window{0, 0, 900, 560};
  b.set_own_window(true);
  b.paint_measure_for_tests();
  const auto whole_in_view = [&](std::string_view id) {
    b.hit_test(window, 0, 0);  // prepares the drawer as a paint does
    const BrowserRow* row = b.row_by_id(id);
    if (row == nullptr) return false;
    const std::string key = std::string(row->mine ? kGroupMine : kGroupShared) + kKeySeparator + row->id;
    const auto r = b.list.row_rect(key);
    const float top = b.list.body_top(), bottom = top + b.list.body_height();
    return r && r->y >= top - 0.5f && r->bottom() <= bottom + 0.5f;
  };
  for (std::size_t i = 0; i < b.order().size(); ++i) {
    b.move_selection(1);
    ASSERT_TRUE(b.selected());
    EXPECT_TRUE(whole_in_view(*b.selected())) << "after Down to " << *b.selected();
  }
  const std::string last = *b.selected();
  ASSERT_EQ(last, b.order().back().second);
  b.set_versions(last, versions_of(2));
  EXPECT_TRUE(whole_in_view(last)) << "once its versions grew the strip";
  // The list scrolled to its top by the wheel: the selection stays where
  // it is until it moves again.
  const ui_paint::Rect list = b.list.rect;
  b.on_scroll(window, list.x + 40, list.y + 40, 100);
  b.hit_test(window, 0, 0);
  EXPECT_EQ(b.list.scroll_y.offset, 0.0f);
  b.move_selection(-1);
  EXPECT_TRUE(whole_in_view(*b.selected())) << "after Up";
}

}  // namespace
}  // namespace dashboard
