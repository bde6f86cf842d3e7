/*
 * Checks the pane's state machine by calling its operations directly and reading its public
 * fields, with no picture rendered. Data takes one path through the tests: a RequestState
 * describes what the tab holds now, build::run turns a snapshot of it into a BuiltView, and
 * adopt_build either installs that build or hands it back in a RetiredBundle. The order matters,
 * because a build has to be made from the same request and filter that the pane has when it is
 * adopted. Where a test passes no build, adopt_build derives status and texts from the request
 * alone. Later tests cover saved state, view modes, look changes, scrolling and the messages
 * drawer, using panes of their own.
 */
#include "dataview-pane/pane.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

// The bounds are set by hand because no window lays the pane out here. Tests that need other
// geometry, such as the menu overflow, replace them before adopting anything.
DataViewPane new_pane() {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  return p;
}

// A request showing `rows` under `spec` at `serial`.
RequestState request_for(const DataViewSpec& spec, SharedData rows, std::uint64_t serial) {
  // The spec is copied into the request while the rows stay shared, so a test can change the
  // request's spec after a build without touching the spec it started from.
  RequestState r;
  r.spec_in_effect = spec;
  r.data = std::move(rows);
  r.model_serial = serial;
  r.title = spec.name;
  return r;
}

// Dereferences spec_in_effect, so the request must carry a spec. The filter defaults to empty,
// which matches a new pane; a test that types a filter has to pass the pane's own filter here, or
// adopt_build refuses the result.
BuiltView build_for(const RequestState& r, const PaneFilter& filter = {}, bool want_chart = false) {
  BuildRequest b{*r.spec_in_effect, r.data, r.prev_data, r.model_serial, want_chart, true, filter, nullptr,
                 r.decorate, "t"};
  return build::run(b);
}

// --- the serial rule --------------------------------------------------------

TEST(PaneAdopt, OnlyABuildMatchingTheCurrentRequestIsInstalled) {
  // Each case breaks one part of the match between a finished build and the present request. The
  // serial alone is not enough: in six of the seven cases it stays at 3 and the build is still
  // refused.
  const auto spec = tree_spec();
  const auto rows = shared(tree_rows());
  struct Case {
    const char* what;
    std::function<void(RequestState&, DataViewPane&)> move_on;
  };
  const Case cases[] = {
      {"newer serial", [](RequestState& r, DataViewPane&) { r.model_serial = 9; }},
      {"no spec", [](RequestState& r, DataViewPane&) { r.spec_in_effect.reset(); }},
      {"spec moved", [](RequestState& r, DataViewPane&) { r.spec_in_effect->name = "other"; }},
      {"filter typed", [](RequestState&, DataViewPane& p) { p.filter.text = "eu"; }},
      {"column filter", [](RequestState&, DataViewPane& p) { p.filter.column_texts["Qty"] = "1"; }},
      {"decorate", [](RequestState& r, DataViewPane&) { r.decorate = true; }},
      {"previous data appeared", [&](RequestState& r, DataViewPane&) { r.prev_data = rows; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataViewPane p = new_pane();
    RequestState r = request_for(spec, rows, 3);
    // The build is made before move_on runs, so it carries serial 3, an empty filter and no
    // previous data. In the first case the request then says 9 while the build still says 3, as
    // when a job finishes late.
    BuiltView v = build_for(r);
    c.move_on(r, p);
    RetiredBundle b = p.adopt_build(std::move(v), r, {"Desks"});
    // A refused build comes back to the caller in the bundle and leaves the pane as it was: no
    // grid and an adopted serial of 0.
    EXPECT_EQ(b.refused.size(), 1u);
    EXPECT_EQ(p.grid_kind, GridKind::None);
    EXPECT_EQ(p.adopted_serial, 0u);
  }
  // The control case: the same request with nothing moved is installed, which shows that the
  // refusals above come from move_on and not from the build itself.
  DataViewPane p = new_pane();
  RequestState r = request_for(spec, rows, 3);
  RetiredBundle b = p.adopt_build(build_for(r), r, {"Desks"});
  EXPECT_TRUE(b.refused.empty());
  EXPECT_EQ(p.grid_kind, GridKind::Tree);
  EXPECT_EQ(p.adopted_serial, 3u);
  EXPECT_EQ(p.row_count, 3u + 1u);
  EXPECT_EQ(p.title_text, "Desks");
  EXPECT_EQ(p.view_names, (std::vector<std::string>{"Desks"}));
  EXPECT_EQ(p.status, StatusState::DataAsOf);
  ASSERT_TRUE(p.last_build);
  EXPECT_TRUE(p.last_build->published());

  // A second build replaces the first: its rows leave in the bundle.
  r.model_serial = 4;
  r.data = shared(tree_rows(11));
  RetiredBundle again = p.adopt_build(build_for(r), r, {"Desks"});
  EXPECT_EQ(again.builds.size(), 1u);
  EXPECT_EQ(again.trees.size(), 1u);
}

// Fixes the precedence of the status texts. An answer in flight outranks errors, so "boom" with
// in_flight gives Refreshing, yet the failure detail and the lines stay filled. Metadata errors
// count as a failure too and are prefixed with "metadata: ". Pushes make the view Live when it is
// following; two pushes without following give DataAsOf.
TEST(PaneAdopt, StatusTextsAndEmptyStateByRequest) {
  struct Case {
    const char* what;
    bool spec;
    bool in_flight, refresh_pending, from_cache, following;
    std::uint32_t pushes;
    std::vector<std::string> errors, metadata;
    StatusState want;
    std::optional<std::string> detail;
    std::vector<std::string> lines;
  };
  // Without a spec, in_flight reads as Requesting; with one it reads as Refreshing. The failure
  // detail takes the first error, "boom", while the lines list both errors between the heading and
  // the retry hint.
  const std::vector<Case> cases = {
      {"nothing", false, false, false, false, false, 0, {}, {}, StatusState::NoData, {}, {}},
      {"first request", false, true, false, false, false, 0, {}, {}, StatusState::Requesting, {}, {}},
      {"errors while refreshing", true, true, false, false, false, 0, {"boom", "bang"}, {}, StatusState::Refreshing,
       "boom",
       {"Submit failed", "boom", "bang", "(right-click \xe2\x86\x92 Refresh to retry)"}},
      {"errors", true, false, false, false, false, 0, {"boom"}, {}, StatusState::RefreshFailed, "boom",
       {"Submit failed", "boom", "(right-click \xe2\x86\x92 Refresh to retry)"}},
      {"metadata only", true, false, false, false, false, 0, {}, {"m1"}, StatusState::RefreshFailed, "metadata: m1",
       {"Submit failed", "metadata: m1", "(right-click \xe2\x86\x92 Refresh to retry)"}},
      {"cached", true, false, false, true, false, 0, {}, {}, StatusState::Cached, {}, {}},
      {"live", true, false, false, false, true, 2, {}, {}, StatusState::Live, {}, {}},
      {"pushes without following", true, false, false, false, false, 2, {}, {}, StatusState::DataAsOf, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataViewPane p = new_pane();
    RequestState r;
    if (c.spec) r.spec_in_effect = tree_spec();
    r.in_flight = c.in_flight;
    r.refresh_pending = c.refresh_pending;
    r.from_cache = c.from_cache;
    r.following = c.following;
    r.live_pushes = c.pushes;
    r.errors = c.errors;
    r.metadata = c.metadata;
    p.adopt_build(std::nullopt, r, {});
    EXPECT_EQ(p.status, c.want);
    // No build is pending in these cases, so the settled status equals the shown one. The next
    // test covers where the two part.
    EXPECT_EQ(p.settled_status, c.want);
    EXPECT_EQ(p.failure_detail, c.detail);
    EXPECT_EQ(p.empty_lines, c.lines);
  }
}

TEST(PaneAdopt, PendingBuildShowsRequestingBeforeTheFirstAdoptionAndRefreshingAfter) {
  DataViewPane p = new_pane();
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 1);
  // build_pending changes the shown status but not settled_status, which keeps what the request
  // alone would say. That second value is what settle_status falls back to when no build arrives.
  p.build_pending = true;
  p.adopt_build(std::nullopt, r, {});
  EXPECT_EQ(p.status, StatusState::Requesting);
  EXPECT_EQ(p.settled_status, StatusState::DataAsOf);
  p.adopt_build(build_for(r), r, {});
  // Adoption clears the flag itself, so the second round below has to set it again. By then a
  // build has been adopted, and the same wait reads as Refreshing.
  EXPECT_FALSE(p.build_pending);
  r.model_serial = 2;
  p.build_pending = true;
  p.adopt_build(std::nullopt, r, {});
  EXPECT_EQ(p.status, StatusState::Refreshing);
  // Nothing comes: the spinner settles on the last adopted status.
  p.settle_status();
  EXPECT_EQ(p.status, StatusState::DataAsOf);
}

TEST(PaneAdopt, EmptyTextsAndShapingSummary) {
  auto spec = tree_spec();
  // The spec's own sort order must not appear in the shaping summary. The expected text below
  // names the filter's cut and nothing else, although this column is sorted.
  spec.columns[0].sort_order = dataview::SortOrder::from_wire("ASCENDING");
  DataViewPane p = new_pane();
  RequestState r = request_for(spec, shared(tree_rows()), 1);
  p.filter.text = "zzz";
  // The build gets the pane's filter because adoption compares the two; with the default empty
  // filter it would be refused and view_empty would not be reached.
  p.adopt_build(build_for(r, p.filter), r, {});
  EXPECT_TRUE(p.view_empty);
  EXPECT_FALSE(p.in_empty_state());  // the grid stays so the filter can be cleared
  EXPECT_EQ(p.empty_text, "No rows match the filter \xe2\x80\x94 Esc clears it.");
  EXPECT_EQ(p.shaping_summary, "filtered: " + std::to_string(p.filter_outcome.dropped) + " cut");

  // While data is awaited, the text about rows not matching is withdrawn, even though the
  // installed build is still the empty one.
  p.awaiting_data = true;
  p.adopt_build(std::nullopt, r, {});
  EXPECT_FALSE(p.empty_text);

  DataViewPane q = new_pane();
  // Zero rows with no filter is a different case from a filter that cuts everything: there is
  // nothing to clear, so the pane does enter its empty state.
  RequestState s = request_for(spec, shared(dataview::TreeRows{}), 1);
  s.sort_overrides = {"px", "qty"};
  q.adopt_build(build_for(s), s, {});
  EXPECT_EQ(q.empty_text, "No rows \xe2\x80\x94 the spec's shaping removed everything.");
  EXPECT_TRUE(q.in_empty_state());
  // The overrides are field ids, px and qty, but the summary shows the column names, and not in
  // the order the ids were given.
  EXPECT_EQ(q.shaping_summary, "sort override: Qty, Price");

  DataViewPane f = new_pane();
  RequestState feed;
  // A feed with no spec yet has its own waiting text. A request in flight takes precedence over
  // it, as the next adoption shows.
  feed.feed_status = FeedStatus{};
  f.adopt_build(std::nullopt, feed, {});
  EXPECT_EQ(f.empty_text, "Awaiting the feed's first event");
  feed.in_flight = true;
  f.adopt_build(std::nullopt, feed, {});
  EXPECT_EQ(f.empty_text, "Requesting data");
}

// The data identity is the pair of source texts, not the serial. Serial 2 keeps the identity
// chan/topic, so the expansion is not repeated and the user's collapse survives; serial 3 brings
// chan/other, so it runs again with the new level.
TEST(PaneAdopt, ExpandToRunsOncePerDataIdentityAndStopsAtTheDeepestLevel) {
  DataViewPane p = new_pane();
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 1);
  r.feed_status = FeedStatus{};
  r.source_texts = {"chan", "topic"};
  r.expand_to = true;
  r.expand_level = 4000000000u;  // a huge stored level must not hang the frame
  // Collapsed before the first adoption, so the empty set of collapsed keys below proves that the
  // expansion opened EU.
  p.tree_grid.view.set_expanded("EU", false);
  p.adopt_build(build_for(r), r, {});
  ASSERT_EQ(p.data_identity, (std::pair<std::string, std::string>{"chan", "topic"}));
  EXPECT_TRUE(p.tree_grid.view.collapsed_keys().empty());

  // The user collapses; a new build of the same data keeps it.
  p.tree_grid.view.set_expanded("EU", false);
  r.model_serial = 2;
  p.adopt_build(build_for(r), r, {});
  EXPECT_FALSE(p.tree_grid.view.is_expanded("EU"));

  // A level of 1 after a new identity opens the top level only.
  r.model_serial = 3;
  r.source_texts = {"chan", "other"};
  r.expand_level = 1;
  p.adopt_build(build_for(r), r, {});
  EXPECT_TRUE(p.tree_grid.view.is_expanded("EU"));
  // A row without children may count as expanded without showing anything. This check therefore
  // fails just when Paris is open and also has children to show.
  EXPECT_FALSE(p.tree_grid.view.is_expanded(std::string("EU") + table::kKeySeparator + "Paris") &&
               !p.tree_grid.tree()->children(p.tree_grid.tree()->find_by_path(std::string("EU") + table::kKeySeparator + "Paris").second).empty());
}

TEST(PaneAdopt, ChartFromTheSpecSwitchesToChartUntilTheUserChooses) {
  auto spec = tree_spec();
  dataview::ChartSpec chart;
  chart.chart_type = dataview::ChartType(dataview::ChartType::Bar);
  chart.show_chart = true;
  spec.chart_spec = dataview::ChartCarry{chart};
  DataViewPane p = new_pane();
  RequestState r = request_for(spec, shared(tree_rows()), 1);
  p.adopt_build(build_for(r), r, {});
  EXPECT_EQ(p.view_mode, ViewMode::Chart);
  // The split fraction is the table's share of the body: 0 for chart alone, 0.5 for the default
  // split, 1 for table alone. Progress 0 means the move to the chart has just begun.
  EXPECT_EQ(p.split_to, 0.0f);
  EXPECT_EQ(p.split_progress, 0.0f);
  EXPECT_TRUE(p.has_chart_model);  // built on demand for the installed build
  EXPECT_EQ(p.chart_model_id, 1u);

  DataViewPane q = new_pane();
  // Choosing the mode already in effect still marks it as the user's choice, and that mark is what
  // stops the spec's show_chart from switching the view.
  q.set_view_mode(ViewMode::Table);
  q.adopt_build(build_for(r), r, {});
  EXPECT_EQ(q.view_mode, ViewMode::Table);
}

// --- chart on demand, inline builds -------------------------------------------

TEST(PaneInstall, ChartIsBuiltOnceWhenItComesIntoView) {
  DataViewPane p = new_pane();
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 5);
  // build_for asks for no chart by default, so the model has to come from ensure_chart once a mode
  // that shows it is set. It then carries the serial of the installed build, 5.
  p.adopt_build(build_for(r), r, {});
  EXPECT_FALSE(p.has_chart_model);
  EXPECT_FALSE(p.chart_stale());  // table only: no chart wanted
  p.set_view_mode(ViewMode::Split);
  EXPECT_TRUE(p.chart_stale());
  p.ensure_chart();
  EXPECT_TRUE(p.has_chart_model);
  EXPECT_EQ(p.chart_model_id, 5u);
  EXPECT_FALSE(p.chart_stale());
  const auto installed = p.last_build;
  p.set_view_mode(ViewMode::Table);
  p.set_view_mode(ViewMode::Split);
  p.ensure_chart();
  // The pointer is compared, not the contents, so a rebuild that gave an equal result would fail
  // here too.
  EXPECT_EQ(p.last_build, installed);  // not rebuilt
}

TEST(PaneInstall, InlineBuildAdoptsAndPivotAfterTreeSwitchesGrid) {
  DataViewPane p = new_pane();
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 1);
  p.rebuild_inline(r, {"v"});
  EXPECT_EQ(p.grid_kind, GridKind::Tree);
  RequestState q = request_for(pivot_spec(), shared(pivot_rows()), 2);
  p.rebuild_inline(q, {"v"});
  EXPECT_EQ(p.grid_kind, GridKind::Pivot);
  EXPECT_TRUE(p.tree_grid.tree());  // the tree grid keeps its rows, unshown
  RequestState none;
  p.rebuild_inline(none, {"v"});
  EXPECT_EQ(p.status, StatusState::NoData);
}

// --- personal state -------------------------------------------------------------

TEST(PaneState, RestoreCaptureAndRevision) {
  DataViewPane p = new_pane();
  const std::uint64_t r0 = p.state_revision();
  dataview::DataViewViewState s;
  s.mode = dataview::ViewMode::Split;
  s.split_fraction = 0.3f;
  // Out of range on purpose: a stored scale of 5 is clamped to 3 on restore.
  s.scale = 5.0f;
  s.zebra = true;
  s.pinned_columns = 2;
  s.tree.collapsed = {"b", "a"};
  p.restore_view_state(s);
  EXPECT_EQ(p.view_mode, ViewMode::Split);
  EXPECT_TRUE(p.view_mode_set_by_user);
  EXPECT_EQ(p.divider_ratio(), 0.3f);
  EXPECT_EQ(p.split_from, 0.3f);
  EXPECT_EQ(p.split_progress, 1.0f);  // no transition
  EXPECT_EQ(p.zoom, 3.0f);
  EXPECT_TRUE(p.tree_grid.zebra);
  EXPECT_TRUE(p.pivot_grid.zebra);
  EXPECT_NE(p.state_revision(), r0);

  const auto captured = p.capture_state();
  // Collapsed keys go in as b, a and come out sorted, so equal states capture equally whatever the
  // order of the user's clicks.
  EXPECT_EQ(captured.tree.collapsed, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(captured.mode, dataview::ViewMode::Split);
  EXPECT_EQ(captured.split_fraction, 0.3f);
  EXPECT_EQ(captured.zebra, true);
  EXPECT_FALSE(captured.row_lines);
  EXPECT_EQ(captured.pinned_columns, 2u);

  // A fraction of 1 or 0 would leave one side without room, so restore falls back to 0.5. The
  // state names no mode either, which resets the view to Table and clears the user's mark.
  for (float edge : {1.0f, 0.0f}) {
    dataview::DataViewViewState e;
    e.split_fraction = edge;
    p.restore_view_state(e);
    EXPECT_EQ(p.divider_ratio(), 0.5f);
    EXPECT_EQ(p.view_mode, ViewMode::Table);
    EXPECT_FALSE(p.view_mode_set_by_user);
  }
  // Values at their default are left out of the capture instead of being written as 0.5 or 1.
  const auto defaults = p.capture_state();
  EXPECT_FALSE(defaults.split_fraction);
  EXPECT_FALSE(defaults.messages_px);
  EXPECT_FALSE(defaults.scale);
  EXPECT_FALSE(defaults.pinned_columns);

  // Hover, focus and filter leave the revision alone.
  const std::uint64_t r1 = p.state_revision();
  p.focus = FocusRegion::Chart;
  p.set_filter(PaneFilter{"x", {}, {}});
  EXPECT_EQ(p.state_revision(), r1);
}

TEST(PaneState, RemapRenamesPathSegmentsAndPivotKeys) {
  dataview::TableState s;
  const std::string sep(1, table::kKeySeparator);
  s.widths = {{"Qty", 80.0f}, {"Group" + sep + "Qty", 90.0f}, {"Price", 70.0f}};
  s.order = {{"Qty" + sep + "x", {"Qty"}}};
  s.pivot_order = std::vector<std::string>{"Qty", "Qtyish"};
  s.pivot_widths = {{"Qty", 50.0f}};
  s.collapsed = {"Qty"};
  // Renaming works on whole path segments: "Group/Qty" becomes "Group/Amount", writing the
  // separator as a slash, while "Qtyish" is left alone. When a name is mapped twice the first
  // entry wins, so "Ignored" appears nowhere. Order lists and collapsed keys keep their "Qty".
  const auto out = table_state_remap(s, {{"Qty", "Amount"}, {"Qty", "Ignored"}});
  EXPECT_EQ(out.widths, (std::map<std::string, float>{{"Amount", 80.0f}, {"Group" + sep + "Amount", 90.0f},
                                                      {"Price", 70.0f}}));
  EXPECT_EQ(out.order.begin()->first, "Amount" + sep + "x");
  EXPECT_EQ(out.order.begin()->second, (std::vector<std::string>{"Qty"}));  // values stay
  EXPECT_EQ(out.pivot_order, (std::vector<std::string>{"Amount", "Qtyish"}));
  EXPECT_EQ(out.pivot_widths.count("Amount"), 1u);
  EXPECT_EQ(out.collapsed, s.collapsed);
}

// --- hosting operations ------------------------------------------------------------

TEST(PaneHosting, ViewModeZoomAndLook) {
  DataViewPane p = new_pane();
  p.set_view_mode(ViewMode::Table);  // current mode at rest: only the user flag
  EXPECT_TRUE(p.view_mode_set_by_user);
  EXPECT_EQ(p.split_progress, 1.0f);
  p.set_view_mode(ViewMode::Chart);
  // Half the transition time leaves the fraction strictly between 1 and 0. The next mode change
  // must start from that value, or the divider would jump.
  p.tick(kSplitSeconds / 2);
  const float on_screen = p.current_fraction();
  EXPECT_GT(on_screen, 0.0f);
  EXPECT_LT(on_screen, 1.0f);
  p.set_view_mode(ViewMode::Split);
  EXPECT_FLOAT_EQ(p.split_from, on_screen);  // from the fraction on screen
  EXPECT_EQ(p.split_to, 0.5f);

  p.set_zoom(5);
  EXPECT_EQ(p.zoom, 3.0f);
  const auto serial = p.paint_serial;
  // NaN and infinity are ignored outright, not clamped, and the unchanged paint serial shows that
  // no repaint is asked for.
  p.set_zoom(std::numeric_limits<float>::quiet_NaN());
  p.set_zoom(std::numeric_limits<float>::infinity());
  EXPECT_EQ(p.zoom, 3.0f);
  EXPECT_EQ(p.paint_serial, serial);

  p.dirty = false;
  p.apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(1));  // the held preset
  EXPECT_FALSE(p.dirty);
  p.apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(2));
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(p.menu_button.size[0], 18.0f);
  EXPECT_EQ(p.info_badge.size[0], 16.0f);
  EXPECT_EQ(p.view_toggle.total_width(), 3 * 26.0f);  // the large toggle rows
  EXPECT_EQ(p.divider.thickness, 14.0f);              // the large body inset
  EXPECT_EQ(p.divider.hit_thickness, 14.0f);
  p.apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(0));
  EXPECT_EQ(p.divider.thickness, 11.0f);
  EXPECT_EQ(p.divider.hit_thickness, 11.0f);  // never below 11
  EXPECT_EQ(p.divider.min_first, kDividerMin);
  p.apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(2));
  // The pane already holds preset 2, so the NaN gap is the one difference. NaN is unequal even to
  // itself, so the comparison fails again on the second call, when the held look has the same NaN.
  auto broken = pane_metrics::DataViewPaneMetrics::preset(2);
  broken.wide_gap = std::numeric_limits<float>::quiet_NaN();
  p.dirty = false;
  p.apply_look_if_changed(broken);
  EXPECT_TRUE(p.dirty);
  p.dirty = false;
  p.apply_look_if_changed(broken);
  EXPECT_TRUE(p.dirty);  // a NaN field restyles on every call

  p.zoom_open = true;
  EXPECT_FALSE(p.scroll_y(10, false));

  // The accent for the grid: the palette's, unless it is no lighter than
  // the background.
  ui_paint::Palette pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  pal.canvas = {0.01f, 0.01f, 0.01f, 1};
  pal.accent = {0.2f, 0.3f, 0.9f, 1};
  pal.accent_high = {0.9f, 0.9f, 0.2f, 1};
  EXPECT_EQ(DataViewPane::accent_for(pal), pal.accent);
  // With a canvas of 0.95 in each channel, the accent (0.2, 0.3, 0.9) is darker however the
  // channels are weighted, so the high accent is taken.
  pal.canvas = {0.95f, 0.95f, 0.95f, 1};
  EXPECT_EQ(DataViewPane::accent_for(pal), pal.accent_high);
}

// Text is laid out for one look, so kept labels would show old sizes after a change. The menu has
// to be open for prepare to lay out its labels, and the grid is painted directly to fill its own
// cache; otherwise the empty checks would prove nothing.
TEST(PaneHosting, ALookChangeDropsEveryLaidOutText) {
  DataViewPane p = new_pane();
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 1);
  p.adopt_build(build_for(r), r, {});
  ASSERT_TRUE(p.open_context_menu(10, 10));
  p.prepare(test_fonts(), p.style, 1);
  p.tree_grid.paint(test_fonts(), p.style, 1);
  ASSERT_FALSE(p.menu_labels.empty());
  ASSERT_FALSE(p.tree_grid.label_cache.empty());
  ASSERT_FALSE(p.dirty);
  p.apply_look(test_fonts());
  EXPECT_TRUE(p.menu_labels.empty());
  EXPECT_TRUE(p.tree_grid.label_cache.empty());
  EXPECT_TRUE(p.tree_grid.header_labels.empty());
  EXPECT_TRUE(p.dirty);
}

TEST(PaneHosting, AWheelScrollsAnOpenMenuNotTheGrid) {
  DataViewPane p = new_pane();
  p.bounds = {0, 0, 400, 120};  // too short for the menu: it overflows
  RequestState r = request_for(tree_spec(), shared(tree_rows()), 1);
  p.adopt_build(build_for(r), r, {});
  ASSERT_TRUE(p.open_context_menu(10, 10));
  // Taken after the menu opens, so any later difference would come from the wheel. The vertical
  // step moves the menu and the sideways one is not consumed; neither reaches the grid.
  const float grid_before = p.tree_grid.scroll_y.offset;
  EXPECT_TRUE(p.scroll_y(30, false));
  EXPECT_GT(p.menu.scroll, 0.0f);
  EXPECT_FALSE(p.scroll_y(30, true));  // sideways: nothing
  EXPECT_EQ(p.tree_grid.scroll_y.offset, grid_before);
}

// --- messages and drawer ---------------------------------------------------------

TEST(PaneMessages, BadgesUnseenCountsAndTheDrawer) {
  DataViewPane p = new_pane();
  p.set_messages(MessageKind::Warning, {"w1", "w2"});
  EXPECT_TRUE(p.warning_badge.visible);
  // The unseen counts are indexed by message kind, and warnings are at 1. Opening the drawer on
  // that kind sets its count to zero.
  EXPECT_EQ(p.unseen[1], 2u);
  p.open_drawer(MessageKind::Info);  // no info messages: nothing
  EXPECT_FALSE(p.drawer_expanded());
  p.open_drawer(MessageKind::Warning);
  EXPECT_TRUE(p.drawer_expanded());
  EXPECT_EQ(p.unseen[1], 0u);
  EXPECT_TRUE(p.warning_badge.toggled);
  p.set_messages(MessageKind::Error, {});  // another kind cleared: drawer stays
  EXPECT_TRUE(p.drawer_expanded());
  // Setting an equal list again must not count as news, or a rebuild repeating the same warnings
  // would bring the unseen count back.
  p.set_messages(MessageKind::Warning, {"w1", "w2"});  // identical: nothing changes
  EXPECT_EQ(p.unseen[1], 0u);
  p.set_messages(MessageKind::Warning, {});
  EXPECT_FALSE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::NoKind);
  EXPECT_EQ(p.drawer_kind_shown, MessageKind::Warning);  // the heading stays while closing

  p.set_messages(MessageKind::Error, {"e"});
  // The caret opens the drawer without naming a kind. sync_drawer then picks one that has
  // messages, here Error, and closes the drawer again when no kind has any.
  p.expand_drawer(true);  // the caret opened it
  p.sync_drawer();
  EXPECT_EQ(p.drawer_kind, MessageKind::Error);
  p.set_messages(MessageKind::Error, {});
  p.expand_drawer(true);
  p.sync_drawer();
  EXPECT_FALSE(p.drawer_expanded());  // nothing to show
}

}  // namespace
}  // namespace dataview_pane
