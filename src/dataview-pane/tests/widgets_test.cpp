// The pane's widgets at work: the filter strip, the messages drawer, the
// divider, the banner band, the zoomed grid and what the pane paints.
#include <gtest/gtest.h>

#include <algorithm>

#include "dataview-pane/pane.hpp"
#include "fixture.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

// A fronted pane showing the desks tree, laid out once.
DataViewPane tree_pane(ViewMode mode = ViewMode::Table) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  p.fronted = true;
  p.clock_injected = true;
  p.now_ms = 10'000;
  RequestState r;
  r.spec_in_effect = tree_spec();
  r.data = shared(tree_rows());
  r.model_serial = 1;
  p.rebuild_inline(r, {});
  if (mode != ViewMode::Table) p.set_view_mode(mode);
  p.tick(1.0f);
  p.prepare(test_fonts(), p.style, 1);
  return p;
}

void settle(DataViewPane& p) {
  for (int i = 0; i < 4; ++i) {
    p.tick(0.25f);
    p.prepare(test_fonts(), p.style, 1);
  }
}

// --- the filter strip ---------------------------------------------------------

TEST(PaneFilterStrip, KeysEditTheFilterThroughTheStrip) {
  DataViewPane p = tree_pane();
  const auto g0 = p.filter_generation;
  EXPECT_TRUE(p.text_input("Par\tis"));  // a tab moves to the next chip
  EXPECT_TRUE(p.filter_strip.editing);
  EXPECT_EQ(p.filter.text, "Par");
  ASSERT_EQ(p.filter.column_texts.size(), 1u);
  EXPECT_EQ(p.filter.column_texts.begin()->second, "is");
  EXPECT_GT(p.filter_generation, g0);

  // Editing codes: 2 backspace, 6 home, 3 delete, 10 select all.
  EXPECT_TRUE(p.key_action(2));
  EXPECT_EQ(p.filter.column_texts.begin()->second, "i");
  EXPECT_TRUE(p.key_action(6));
  EXPECT_TRUE(p.key_action(3));
  EXPECT_TRUE(p.filter.column_texts.empty());  // a blank chip leaves the filter
  EXPECT_FALSE(p.key_action(8));                // no such code

  // The band opens on the tick and pushes the grid's rows down.
  settle(p);
  EXPECT_EQ(p.filter_strip.open, 1.0f);
  EXPECT_GT(p.tree_grid.header_band, 0.0f);

  // Escape with the popover open closes only the popover; the next one
  // closes the strip and empties the filter.
  p.zoom_open = true;
  EXPECT_TRUE(p.key_escape());
  EXPECT_FALSE(p.zoom_open);
  EXPECT_EQ(p.filter.text, "Par");
  const auto g1 = p.filter_generation;
  EXPECT_TRUE(p.key_escape());
  EXPECT_FALSE(p.filter_strip.editing);
  EXPECT_TRUE(p.filter.text.empty());
  EXPECT_EQ(p.filter_generation, g1 + 1);
  EXPECT_FALSE(p.key_escape());  // nothing left to close
  settle(p);
  EXPECT_EQ(p.tree_grid.header_band, 0.0f);
}

TEST(PaneFilterStrip, AnEmptyBuildUnderAFilterKeepsTheGridAndItsStrip) {
  DataViewPane p = tree_pane();
  ASSERT_TRUE(p.text_input("nothing-matches"));
  RequestState r;
  r.spec_in_effect = tree_spec();
  r.data = shared(tree_rows());
  r.model_serial = 2;
  p.rebuild_inline(r, {});
  EXPECT_FALSE(p.in_empty_state());
  EXPECT_TRUE(p.takes_keys());
  EXPECT_TRUE(p.key_escape());  // the strip is still there to clear
  EXPECT_TRUE(p.filter.is_empty());
}

TEST(PaneFilterStrip, APressOnAChipFocusesItAndAChartPressEndsTheFocus) {
  DataViewPane p = tree_pane(ViewMode::Split);
  ASSERT_TRUE(p.text_input("E"));
  settle(p);
  ASSERT_GE(p.filter_strip.chips.size(), 2u);
  // The second chip, in pane coordinates (grid coordinates × zoom + body).
  p.set_zoom(2.0f);
  settle(p);
  const Rect body = p.table_body_rect();
  const Rect chip = p.filter_strip.chips[1].input.rect;
  const double x = body.x + (chip.x + 4) * p.zoom, y = body.y + (chip.y + 4) * p.zoom;
  const auto [gx, gy] = p.to_content(x, y);
  EXPECT_NEAR(gx, chip.x + 4, 1e-3);
  EXPECT_NEAR(gy, chip.y + 4, 1e-3);
  p.pointer_down(x, y, false);
  EXPECT_EQ(p.filter_strip.focus, std::optional<std::size_t>(1));
  p.pointer_up(x, y);
  const Rect chart = p.split_rects().chart;
  p.pointer_down(chart.x + 20, chart.y + 20, false);
  EXPECT_EQ(p.focus, FocusRegion::Chart);
  EXPECT_FALSE(p.filter_strip.focus);
  EXPECT_FALSE(p.text_input("x"));
}

TEST(PaneFilterStrip, ALookChangeShapesTheTypedFiltersAndThePlaceholderAgain) {
  DataViewPane p = tree_pane();
  ASSERT_TRUE(p.text_input("E"));
  settle(p);
  ASSERT_GE(p.filter_strip.chips.size(), 2u);
  for (const table::FilterChip& chip : p.filter_strip.chips) ASSERT_FALSE(chip.input.input.text_changed);
  const std::uint64_t caption = p.filter_strip.caption.version;
  p.apply_look(test_fonts());  // as a change of the font set reaches the tab
  for (const table::FilterChip& chip : p.filter_strip.chips) EXPECT_TRUE(chip.input.input.text_changed);
  EXPECT_GT(p.filter_strip.caption.version, caption);
  settle(p);
  EXPECT_EQ(p.filter_strip.chips[0].input.input.text(), "E");  // the text and the filter stay
  EXPECT_EQ(p.filter.text, "E");
  EXPECT_FALSE(p.filter_strip.chips[0].input.input.text_changed);
}

// --- the zoomed grid ------------------------------------------------------------

TEST(PaneZoom, PressesReachTheGridInItsOwnCoordinates) {
  for (const float z : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(z);
    DataViewPane p = tree_pane();
    p.set_zoom(z);
    p.prepare(test_fonts(), p.style, 1);
    EXPECT_EQ(p.tree_grid.rect.width, std::max(p.table_body_rect().width / z, 10.0f));
    // The row "Rome" under EU, at its middle, seen from the pane.
    const std::string rome = std::string("EU") + table::kKeySeparator + "Rome";
    const auto row = p.tree_grid.row_rect(rome);
    ASSERT_TRUE(row);
    const Rect body = p.table_body_rect();
    const double x = body.x + (row->x + 150) * z, y = body.y + (row->y + row->height / 2) * z;
    p.pointer_down(x, y, false);
    p.pointer_up(x, y);
    EXPECT_EQ(p.tree_grid.view.selected(), std::optional<std::string>(rome));
  }
}

// --- column fits measured away from the frame -------------------------------

// One frame of the table region (the grid's own frame runs here).
void paint_table(DataViewPane& p) {
  ui_core_test::Recorder rec;
  p.paint_table(rec, test_fonts(), ui_paint::Palette::from_theme(ui_paint::Theme::dark()));
}

TEST(PaneFit, AFitGoesOutOnceAndOnlyTheCurrentAnswerLands) {
  DataViewPane p = tree_pane();
  p.set_fits_offloaded(true);
  EXPECT_FALSE(p.pending_fit()) << "no grid asks";
  // "Fit all columns" on both grids: the tree grid's goes out first; the
  // frame meanwhile leaves the request alone.
  p.tree_grid.fit_queue.push_back(std::nullopt);
  p.pivot_grid.fit_queue.push_back(std::nullopt);
  paint_table(p);
  ASSERT_EQ(p.tree_grid.fit_queue.size(), 1u);
  auto fit = p.pending_fit();
  ASSERT_TRUE(fit);
  EXPECT_FALSE(fit->pivot);
  EXPECT_TRUE(p.tree_grid.fit_queue.empty());
  EXPECT_FALSE(p.pending_fit()) << "the pivot grid has no rows: nothing to measure, its request dropped";
  EXPECT_TRUE(p.pivot_grid.fit_queue.empty());

  const table::fit::Result first = table::measure_fit(fit->sample, test_fonts());
  ASSERT_FALSE(first.widths.empty());
  // A newer request overtakes the one in flight.
  p.tree_grid.fit_queue.push_back(std::nullopt);
  auto newer = p.pending_fit();
  ASSERT_TRUE(newer);
  const table::fit::Result second = table::measure_fit(newer->sample, test_fonts());

  p.tick(0.01f);  // settles the personal-state flag
  const auto revision = p.state_revision();
  EXPECT_FALSE(p.apply_fit(true, second)) << "made for the tree grid, not the pivot grid";
  EXPECT_EQ(p.state_revision(), revision);
  EXPECT_FALSE(p.state_dirty);
  EXPECT_TRUE(p.apply_fit(false, second));
  EXPECT_TRUE(p.state_dirty);
  EXPECT_NE(p.state_revision(), revision);
  for (const auto& [key, width] : second.widths) {
    ASSERT_TRUE(p.tree_grid.view.width(key)) << key;
    EXPECT_EQ(*p.tree_grid.view.width(key), width) << key;
  }
  const auto adopted = p.state_revision();
  EXPECT_FALSE(p.apply_fit(false, second)) << "an answer lands once";
  EXPECT_FALSE(p.apply_fit(false, first)) << "the older answer arriving late is stale";
  EXPECT_EQ(p.state_revision(), adopted);
}

TEST(PaneFit, APivotOnlyPaneTagsItsFitWithThePivotGrid) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  RequestState r;
  r.spec_in_effect = pivot_spec();
  r.data = shared(pivot_rows());
  r.model_serial = 1;
  p.rebuild_inline(r, {});
  p.set_fits_offloaded(true);
  p.pivot_grid.fit_queue.push_back(std::nullopt);
  auto fit = p.pending_fit();
  ASSERT_TRUE(fit);
  EXPECT_TRUE(fit->pivot);
  EXPECT_TRUE(p.apply_fit(true, table::measure_fit(fit->sample, test_fonts())));
}

TEST(PaneFit, WithoutAWorkerTheFrameFitsInline) {
  DataViewPane p = tree_pane();
  p.tree_grid.fit_queue.push_back(std::nullopt);
  paint_table(p);
  EXPECT_TRUE(p.tree_grid.fit_queue.empty());
  EXPECT_EQ(p.tree_grid.fit_applied, 1u);
  EXPECT_FALSE(p.pending_fit());
}

// --- the resize cursor over column edges --------------------------------------

TEST(PaneCursor, AColumnEdgeOfTheShownGridAtAnyZoom) {
  for (const float z : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(z);
    DataViewPane p = tree_pane();
    p.set_zoom(z);
    p.prepare(test_fonts(), p.style, 1);
    const table::Table& g = p.tree_grid;
    const auto layout = g.column_layout();
    ASSERT_GE(layout.size(), 2u);
    const Rect body = p.table_body_rect();
    const double gy = g.rect.y + g.header_row_height / 2;
    auto seen = [&](double gx) { return std::pair{body.x + gx * z, body.y + gy * z}; };
    const auto [ex, ey] = seen(layout[0].x + layout[0].width - 2);     // the first column's right edge
    const auto [mx, my] = seen(layout[1].x + layout[1].width / 2);     // a header cell's middle
    EXPECT_TRUE(p.cursor_at(ex, ey));
    EXPECT_FALSE(p.cursor_at(mx, my));
    EXPECT_FALSE(p.cursor_at(ex, body.y + (g.rect.y + g.header_row_height * 3) * z)) << "a body row";
    p.zoom_open = true;
    EXPECT_FALSE(p.cursor_at(ex, ey)) << "the popover covers the grid";
  }
}

TEST(PaneCursor, ResizingAColumnFromThePane) {
  DataViewPane p = tree_pane(ViewMode::Split);
  settle(p);
  const table::Table& g = p.tree_grid;
  const auto layout = g.column_layout();
  ASSERT_GE(layout.size(), 2u);
  const Rect body = p.table_body_rect();
  const double x = body.x + layout[0].x + layout[0].width - 2, y = body.y + g.header_row_height / 2;
  ASSERT_TRUE(p.cursor_at(x, y)) << "split at rest: the grid answers away from the divider";
  const std::string key = g.header.path_key(layout[0].leaf);
  p.pointer_down(x, y, false);
  p.pointer_move(x + 20, y);
  p.pointer_move(x + 40, y);
  EXPECT_TRUE(p.cursor_at(x + 40, y));
  p.pointer_up(x + 40, y);
  ASSERT_TRUE(p.tree_grid.view.width(key));
  EXPECT_NEAR(*p.tree_grid.view.width(key), layout[0].width + 40, 1.0f);
}

// --- the drawer ---------------------------------------------------------------

TEST(PaneDrawer, ItsDividerDragsTheHeightAndBelowTheMinimumItCloses) {
  DataViewPane p = tree_pane();
  p.set_messages(MessageKind::Error, {"e1", "e2"});
  p.open_drawer(MessageKind::Error);
  settle(p);
  ASSERT_TRUE(p.drawer_expanded());
  EXPECT_NEAR(p.drawer_rect.height, kDrawerDefault, 1.0f);
  const Rect d = p.drawer.divider_rect();
  const float y0 = d.y + d.height / 2;
  EXPECT_TRUE(p.drawer_cursor(100, y0));
  EXPECT_FALSE(p.drawer_cursor(100, y0 - 40));
  const auto table_before = p.split_rects().table.height;

  // Up by 100: the drawer grows, the table shrinks.
  p.pointer_down(100, y0, false);
  p.pointer_move(100, y0 - 50);
  p.pointer_move(100, y0 - 100);
  p.pointer_up(100, y0 - 100);
  p.prepare(test_fonts(), p.style, 1);
  EXPECT_NEAR(p.drawer_height(), kDrawerDefault + 100, 1.0f);
  EXPECT_NEAR(p.split_rects().table.height, table_before - 100, 1.0f);
  EXPECT_TRUE(p.drawer_expanded());
  EXPECT_NE(p.capture_state().messages_px, std::nullopt);

  // Down past the minimum of 60: it collapses and the drawer closes.
  const float y1 = p.drawer.divider_rect().y;
  p.pointer_down(100, y1, false);
  p.pointer_move(100, y1 + 200);
  p.pointer_move(100, y1 + 250);
  p.pointer_up(100, y1 + 250);
  EXPECT_FALSE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::NoKind);
  EXPECT_FALSE(p.error_badge.toggled);
  settle(p);
  EXPECT_EQ(p.drawer_kind_shown, MessageKind::NoKind);  // forgotten once closed
}

TEST(PaneDrawer, TheCaretOpensOnTheFirstKindWithMessagesOrClosesAgain) {
  DataViewPane p = tree_pane();
  auto click_caret = [&] {
    const Rect c = p.drawer.caret.rect;
    ASSERT_GT(c.width, 0.0f);
    p.pointer_down(c.x + c.width / 2, c.y + c.height / 2, false);
    p.pointer_up(c.x + c.width / 2, c.y + c.height / 2);
  };
  EXPECT_EQ(p.drawer.caret.icon, "caret-up");
  // Nothing to show: it collapses again at once.
  click_caret();
  EXPECT_FALSE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::NoKind);
  // Only errors: it opens on them, the error badge toggled on.
  p.set_messages(MessageKind::Error, {"bad"});
  settle(p);
  click_caret();
  EXPECT_TRUE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::Error);
  EXPECT_TRUE(p.error_badge.toggled);
  EXPECT_EQ(p.drawer.caret.icon, "caret-down");
  settle(p);
  click_caret();  // and closes
  EXPECT_FALSE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::NoKind);
  // The status bar's time ends left of the caret.
  EXPECT_LE(p.time_rect.x + p.time_rect.width, p.drawer.caret.rect.x);
}

TEST(PaneDrawer, LeavingDuringADragEndsItAndSyncsTheDrawer) {
  DataViewPane p = tree_pane();
  p.set_messages(MessageKind::Info, {"i"});
  p.open_drawer(MessageKind::Info);
  settle(p);
  const Rect d = p.drawer.divider_rect();
  p.pointer_down(100, d.y, false);
  p.pointer_move(100, d.y - 30);
  EXPECT_TRUE(p.drawer_cursor(0, 0));  // anywhere while dragged
  p.pointer_leave();
  EXPECT_EQ(p.drawer.drag, ui_core::ItemStrip::kIdle);
  EXPECT_EQ(p.drawer_kind, MessageKind::Info);
}

// --- the divider --------------------------------------------------------------

TEST(PaneDivider, DragsTheRatioWithinTheSidesMinimums) {
  DataViewPane p = tree_pane(ViewMode::Split);
  const SplitRects r = p.split_rects();
  const float mid = r.divider.x + r.divider.width / 2, y = r.divider.y + 50;
  EXPECT_TRUE(p.cursor_at(mid, y));
  EXPECT_FALSE(p.cursor_at(mid - 40, y));
  const auto serial = p.paint_serial;
  p.pointer_down(mid, y, false);
  p.pointer_move(0, y);  // far left: the table keeps its 120
  p.pointer_up(0, y);
  EXPECT_NEAR(p.split_rects().table.width, kDividerMin, 1.0f);
  EXPECT_GT(p.paint_serial, serial);
  EXPECT_NE(p.capture_state().split_fraction, std::nullopt);

  // A press and release in place changes nothing.
  const float ratio = p.divider_ratio();
  const SplitRects r2 = p.split_rects();
  const auto serial2 = p.paint_serial;
  p.pointer_down(r2.divider.x + 6, y, false);
  p.pointer_up(r2.divider.x + 6, y);
  EXPECT_EQ(p.divider_ratio(), ratio);
  EXPECT_EQ(p.paint_serial, serial2);

  // A drag cut short by the pointer leaving keeps where it got to.
  const SplitRects r3 = p.split_rects();
  p.pointer_down(r3.divider.x + 6, y, false);
  p.pointer_move(r3.divider.x + 206, y);
  const auto serial3 = p.paint_serial;
  p.pointer_leave();
  EXPECT_EQ(p.divider.dragging, 0u);
  EXPECT_NEAR(p.split_rects().table.width, r3.table.width + 200, 1.0f);
  EXPECT_GT(p.paint_serial, serial3);

  // Not in table mode, nor during the transition.
  p.set_view_mode(ViewMode::Table);
  EXPECT_FALSE(p.cursor_at(r2.divider.x + 6, y));
}

// --- the source pill in the header ----------------------------------------------

// The pill is sized from its label's natural width, so a label that fits the
// pill's cap shows whole: its width limit must come out no narrower than the
// width it was sized from, whatever the float sums round to.
TEST(PaneHeader, ASourcePillSizedToItsLabelShowsItWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"desk-risk", "positions"}, {"c", "t"},           {"desk-credit", "fills"},
      {"ops", "orders.eu"},       {"risk-2", "limits"}, {"pricing", "curves \xc2\xb7 usd"},
  };
  for (const auto& [source, topic] : cases) {
    SCOPED_TRACE(std::string(source) + " / " + topic);
    DataViewPane p = tree_pane();
    p.feed_header = FeedHeader{source, topic, 3, std::nullopt};
    p.dirty = true;
    settle(p);
    ASSERT_TRUE(p.source_shown);
    const std::string whole = std::string(source) + " \xc2\xb7 " + topic;
    ASSERT_LE(p.source_label.width(test_fonts()), 180.0f);
    EXPECT_FALSE(p.source_label.cut.has_value()) << "max " << p.source_label.max_width << " natural "
                                                 << p.source_label.natural_width;
    EXPECT_EQ(p.source_label.shown, whole);
  }
}

// A source past the pill's cap is cut; a later, shorter one gets its whole
// width back rather than the earlier cut.
TEST(PaneHeader, ASourceCutAtTheCapShowsWholeOnceItFits) {
  DataViewPane p = tree_pane();
  p.feed_header = FeedHeader{"a-very-long-desk-name-for-the-risk-book", "positions-by-counterparty", 3, std::nullopt};
  p.dirty = true;
  settle(p);
  ASSERT_TRUE(p.source_shown);
  ASSERT_TRUE(p.source_label.cut.has_value());
  EXPECT_LE(p.source_label.shown_width, 180.0f);

  p.feed_header = FeedHeader{"desk-risk", "positions", 3, std::nullopt};
  p.dirty = true;
  settle(p);
  EXPECT_FALSE(p.source_label.cut.has_value());
  EXPECT_EQ(p.source_label.shown, "desk-risk \xc2\xb7 positions");
  EXPECT_GE(p.source_label.max_width, p.source_label.natural_width);
}

// --- the banner band ------------------------------------------------------------

TEST(PaneBanner, TheBandSitsOnTheTableOrInChartModeOnTheChart) {
  DataViewPane p = tree_pane(ViewMode::Split);
  const Rect table_before = p.table_body_rect();
  const Rect chart_before = p.chart_body_rect();
  p.feed_header = FeedHeader{"c", "t", 3, std::nullopt};
  p.set_identity({std::nullopt, std::nullopt, std::nullopt, std::string("ended")});
  EXPECT_EQ(p.band_height(), 0.0f);
  p.tick(0.14f);  // half way: smootherstep(0.5) × 20
  EXPECT_EQ(p.band_height(), 10.0f);
  settle(p);
  EXPECT_EQ(p.band_height(), 20.0f);
  EXPECT_EQ(p.table_body_rect().y, table_before.y + 20);
  EXPECT_EQ(p.table_body_rect().height, table_before.height - 20);
  EXPECT_EQ(p.chart_body_rect().y, chart_before.y);
  EXPECT_EQ(p.banner_rect.y, p.split_rects().table.y);

  p.set_view_mode(ViewMode::Chart);
  settle(p);
  const BandArea chart_area = p.area_below_band(p.split_rects().chart, false);
  EXPECT_TRUE(chart_area.chart_mode);
  EXPECT_EQ(chart_area.area.y, p.split_rects().chart.y + 20);
  EXPECT_EQ(p.banner_rect.x, p.split_rects().chart.x);

  // The note goes once the band has faded out.
  p.set_identity({});
  settle(p);
  EXPECT_EQ(p.band_height(), 0.0f);
  EXPECT_FALSE(p.has_note_label);
}

// --- painting -------------------------------------------------------------------

TEST(PanePaint, OrderRegionsAndWhatEachStateDraws) {
  using ui_core_test::Recorder;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  // No build: nothing in the chart region, even in chart mode.
  {
    DataViewPane p = DataViewPane::make(test_fonts());
    p.bounds = {0, 0, 800, 500};
    p.set_view_mode(ViewMode::Chart);
    p.tick(1.0f);
    p.prepare(test_fonts(), p.style, 1);
    Recorder rec;
    p.paint_chart(rec, test_fonts(), palette, 0, 0);
    EXPECT_TRUE(rec.ops.empty());
  }
  DataViewPane p = tree_pane(ViewMode::Split);
  p.set_messages(MessageKind::Warning, {"careful"});
  p.open_drawer(MessageKind::Warning);
  settle(p);
  Recorder rec;
  p.paint(rec, test_fonts(), palette, 100, 50);
  // The header's texts come first, then the grid's cells, moved by the
  // origin and the table body.
  const auto texts = rec.texts();
  const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
  ASSERT_LT(at("Warning messages"), static_cast<long>(texts.size()));
  ASSERT_LT(at("Paris"), static_cast<long>(texts.size()));
  EXPECT_LT(at("Warning messages"), at("Paris"));
  const Rect body = p.table_body_rect();
  for (const auto& op : rec.of("text")) {
    if (op.name != "Paris") continue;
    EXPECT_GE(op.rect.x, 100 + body.x);
    EXPECT_GE(op.rect.y, 50 + body.y);
  }
  // The drawer's close button shows only in a drawer at least 24 high.
  const auto icons = rec.of("icon");
  EXPECT_TRUE(std::any_of(icons.begin(), icons.end(), [](const auto& o) { return o.name == "x"; }));
  // While the drawer opens it passes heights below 24.
  p.close_drawer();
  settle(p);
  p.open_drawer(MessageKind::Warning);
  p.tick(0.03f);
  p.prepare(test_fonts(), p.style, 1);
  ASSERT_GT(p.drawer_body_height(), 0.5f);
  ASSERT_LT(p.drawer_body_height(), 24.0f);
  Recorder small;
  p.paint_header(small, palette, 0, 0);
  const auto small_icons = small.of("icon");
  EXPECT_FALSE(std::any_of(small_icons.begin(), small_icons.end(), [](const auto& o) { return o.name == "x"; }));
  const auto small_texts = small.texts();
  EXPECT_NE(std::find(small_texts.begin(), small_texts.end(), "Warning messages"), small_texts.end());

  // The zoom popover: its panel, track, fill, knob and three texts.
  p.zoom_open = true;
  p.set_zoom(1.25f);
  p.prepare(test_fonts(), p.style, 1);
  Recorder overlay;
  p.paint_overlay(overlay, test_fonts(), palette, 0, 0);
  const auto otexts = overlay.texts();
  EXPECT_EQ(otexts, (std::vector<std::string>{"50%", "200%", "reset to 100%"}));
  const Rect pop = p.zoom_popover_rect();
  const auto rounds = overlay.of("round");
  ASSERT_GE(rounds.size(), 2u);
  EXPECT_EQ(rounds[0].rect.width, pop.width - 96);                 // the track
  EXPECT_FLOAT_EQ(rounds[1].rect.width, (pop.width - 96) * 0.5f);  // filled to 1.25
}

}  // namespace
}  // namespace dataview_pane
