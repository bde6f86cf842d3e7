#include "dataview-tab/dvtab.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "../../dataview-pane/tests/fixture.hpp"
#include "mock_hub.hpp"
#include "text-engine/testing/fonts.hpp"
#include "json/reader.hpp"
#include "perf/perf.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_tab {
namespace {

using dataview_pane::GridKind;
using dataview_pane::StatusState;
using namespace dataview_pane::testing;
using testing::MockHub;

std::unique_ptr<DvTab> spec_tab(DataViewSpec spec, std::string id = "t-1") {
  auto tab = DvTab::with_spec({"dataview.v1", std::move(id)}, test_fonts(), std::move(spec));
  tab->set_bounds({0, 0, 1000, 600});
  return tab;
}

// Adopts until `done` holds or a few seconds pass.
template <class F>
bool settle(DvTab& tab, F done) {
  for (int i = 0; i < 500; ++i) {
    tab.adopt_jobs();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// --- jobs ---------------------------------------------------------------------

TEST(DvTabJobs, BuildsRunOnThePoolAndAreAdopted) {
  auto pool = ui_shell::WorkerPool::create(2, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  EXPECT_TRUE(tab->has_pending_work());  // the data request waits for the hub
  ASSERT_TRUE(tab->deliver_hub(hub));
  ASSERT_TRUE(tab->last_request);
  EXPECT_TRUE(tab->pane.build_pending);
  EXPECT_EQ(tab->pane.status, StatusState::Requesting);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind != GridKind::None; }));
  EXPECT_FALSE(tab->pane.build_pending);
  EXPECT_FALSE(tab->has_pending_work());
  EXPECT_EQ(tab->pane.status, StatusState::DataAsOf);
  EXPECT_GT(tab->pane.row_count, 0u);

  // Unchanged inputs submit nothing.
  const auto* before = &*tab->last_request;
  const auto data = tab->last_request->data;
  tab->request_build();
  tab->request_build();
  EXPECT_EQ(&*tab->last_request, before);
  EXPECT_EQ(tab->last_request->data, data);
  EXPECT_FALSE(tab->pane.build_pending);

  // Turning the chart on asks again with the chart; off again asks nothing.
  tab->pane.set_view_mode(dataview_pane::ViewMode::Split);
  tab->request_build();
  EXPECT_TRUE(tab->last_request->want_chart);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.has_chart_model; }));
  tab->pane.set_view_mode(dataview_pane::ViewMode::Table);
  tab->request_build();
  EXPECT_TRUE(tab->last_request->want_chart);
}

// The pool's build and capture jobs record under their off-thread names,
// and the build counts its start.
TEST(DvTabJobs, BuildAndCaptureJobsRecordTheirOffThreadNames) {
  perf::set_enabled(true);
  perf::take_counters();
  perf::take_spans();
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  ASSERT_TRUE(tab->deliver_hub(hub));
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind != GridKind::None; }));
  tab->personal_json();
  ASSERT_TRUE(tab->capture_in_flight) << "a capture went to the pool";
  ASSERT_TRUE(settle(*tab, [&] { return !tab->capture_in_flight; }));
  std::uint64_t started = 0;
  for (const auto& [name, n] : perf::take_counters())
    if (name == "build.started (off-thread)") started += n;
  std::vector<std::string> spans;
  for (const perf::SpanStat& s : perf::take_spans()) spans.emplace_back(s.name);
  perf::set_enabled(false);
  EXPECT_EQ(started, 1u);
  EXPECT_NE(std::find(spans.begin(), spans.end(), "pipeline.build (off-thread)"), spans.end());
  EXPECT_NE(std::find(spans.begin(), spans.end(), "pipeline.capture (off-thread)"), spans.end());
}

// The build a newer one replaced goes to the back of the pool's queue as a
// free job that releases it: with the only worker busy it is still held,
// and it goes once the worker is free.
TEST(DvTabJobs, AReplacedBuildIsReleasedByAJobOnThePool) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  tab->deliver_hub(hub);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind != GridKind::None; }));
  std::weak_ptr<const dataview_pane::BuiltView> first = tab->pane.last_build;
  ASSERT_FALSE(first.expired());
  // A later serial builds on the worker; a job queued behind it starts once
  // it is done and holds the worker.
  tab->adapter.submit();
  tab->deliver_hub(hub);
  std::promise<void> started, go;
  std::shared_future<void> gate = go.get_future().share();
  pool.submit_free("busy", [&started, gate](const ui_shell::Waker&) {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  tab->adopt_jobs();  // the new build lands; the first is retired
  ASSERT_NE(tab->pane.last_build.get(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(first.expired()) << "queued behind the busy job, not released elsewhere";
  go.set_value();
  for (int i = 0; i < 500 && !first.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(first.expired());
}

TEST(DvTabJobs, APanickedBuildEndsTheWait) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  tab->deliver_hub(hub);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind != GridKind::None; }));
  // A later serial whose build panics: the wait ends and the rows stay.
  tab->adapter.submit();
  tab->deliver_hub(hub);
  const std::uint64_t serial = tab->last_request->model_serial;
  tab->build_mailbox.take();  // the real result, if it came already
  ASSERT_TRUE(tab->pane.build_pending || tab->last_request->model_serial != tab->pane.adopted_serial);
  tab->build_mailbox.put(BuildPanicked{serial});
  tab->adopt_jobs();
  EXPECT_TRUE(tab->build_panicked);
  EXPECT_FALSE(tab->pane.build_pending);
  EXPECT_FALSE(tab->has_pending_work());
  EXPECT_NE(tab->pane.status, StatusState::Refreshing);
  EXPECT_NE(tab->pane.grid_kind, GridKind::None);
}

TEST(DvTabJobs, AStaleBuildIsRejectedAndResubmittedOnlyWhenNothingIsQueued) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  tab->deliver_hub(hub);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind != GridKind::None; }));
  auto stale = [&] {
    const auto r = tab->adapter.request_state();
    dataview_pane::BuildRequest b{*r.spec_in_effect, r.data, nullptr, r.model_serial - 1, false, false, {},
                                  nullptr, false, "t"};
    return dataview_pane::build::run(b);
  };
  ::testing::internal::CaptureStderr();
  tab->build_mailbox.put(stale());
  tab->adopt_jobs();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("rejected (model serial"), std::string::npos) << err;
  EXPECT_NE(err.find("is queued"), std::string::npos) << err;
  ASSERT_TRUE(tab->last_request);

  tab->last_request->model_serial = 0;  // nothing queued for the model's serial
  ::testing::internal::CaptureStderr();
  tab->build_mailbox.put(stale());
  tab->adopt_jobs();
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("NOT queued -- resubmitting"), std::string::npos) << err;
  ASSERT_TRUE(tab->last_request);
  EXPECT_EQ(tab->last_request->model_serial, tab->adapter.request_state().model_serial);
}

// The grid takes the palette's accent, or the alternative accent where the
// accent is no lighter than the background (the light theme's blue on white).
TEST(DvTabPaint, TheGridAccentFallsBackWhereTheAccentIsNotLighterThanTheBackground) {
  auto tab = spec_tab(testing::default_view("Position"));
  ui_core_test::Recorder rec;
  auto rgba = [](const ui_paint::Linear& c) { return table::colour::from_linear({c[0], c[1], c[2], c[3]}); };
  const struct {
    const char* theme;
    ui_paint::Palette palette;
    bool alternative;
  } cases[] = {
      {"light", ui_paint::Palette::from_theme(ui_paint::Theme::light()), true},
      {"dark", ui_paint::Palette::from_theme(ui_paint::Theme::dark()), false},
  };
  for (const auto& c : cases) {
    ui_core::PaintContext ctx{rec, test_fonts(), c.palette};
    tab->paint(ctx, {0, 0, 1000, 600});
    EXPECT_EQ(tab->pane.style.accent, rgba(c.alternative ? c.palette.accent_high : c.palette.accent)) << c.theme;
  }
  // The two differ in both themes, so the pick is seen.
  for (const auto& c : cases) EXPECT_NE(c.palette.accent[3], c.palette.accent_high[3]) << c.theme;
}

// With a pool, "Fit all columns" leaves the grid's frame and goes out as a
// fit job; its answer lands through the fit mailbox, and only the current
// answer changes a width.
TEST(DvTabJobs, ColumnFitsRunOnThePoolAndLandOnce) {
  auto pool = ui_shell::WorkerPool::create(2, "dataview-pipeline", [] {});
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->attach_pool(pool);
  tab->deliver_hub(hub);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind == GridKind::Tree; }));
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext ctx{rec, test_fonts(), palette};
  tab->paint(ctx, {0, 0, 1000, 600});

  table::Table& grid = tab->pane.tree_grid;
  const auto before = grid.view.generation();
  grid.fit_queue.push_back(std::nullopt);
  tab->paint(ctx, {0, 0, 1000, 600});
  EXPECT_EQ(grid.fit_queue.size(), 1u) << "the frame leaves the fit to the pool";
  EXPECT_EQ(grid.view.generation(), before);
  const auto deliveries = tab->delivery_count();
  EXPECT_TRUE(tab->has_pending_work()) << "a fit waiting to go out keeps the host trading";
  ASSERT_TRUE(settle(*tab, [&] { return grid.view.generation() != before; }));
  EXPECT_FALSE(tab->fit_in_flight);
  EXPECT_FALSE(tab->has_pending_work());
  EXPECT_FALSE(grid.view.widths().empty());
  EXPECT_TRUE(grid.fit_queue.empty());
  EXPECT_GT(tab->delivery_count(), deliveries);

  // A failed fit (no answer) and a stale one leave the widths.
  const auto fitted = grid.view.generation();
  tab->fit_mailbox.put(FitResult());
  EXPECT_FALSE(tab->adopt_jobs());
  EXPECT_EQ(grid.view.generation(), fitted);
  tab->fit_mailbox.put(FitResult(FitAnswer{false, table::fit::Result{}}));
  EXPECT_FALSE(tab->adopt_jobs());
  EXPECT_EQ(grid.view.generation(), fitted);

  // Without a pool the grid fits inside its own frame again.
  tab->detach_pool();
  grid.fit_queue.push_back(std::nullopt);
  tab->paint(ctx, {0, 0, 1000, 600});
  EXPECT_TRUE(grid.fit_queue.empty());
  tab->request_fit();  // nothing to submit without a pool
  EXPECT_FALSE(tab->fit_mailbox.take());
}

// --- reprojection ---------------------------------------------------------------

// The tree grid's visible rows as keys, indexed up to date.
std::vector<std::string> shown_keys(table::Table& grid) {
  grid.ensure_rows();
  std::vector<std::string> keys;
  for (const auto& r : grid.rank()->rows_from(*grid.tree(), 0, grid.rank()->total()))
    keys.push_back(grid.tree()->node_key(r.node));
  return keys;
}

// The first group the tree shows expanded, collapsed here (a collapse on
// its own applies at once).
std::string collapse_first_group(table::Table& grid) {
  grid.ensure_rows();
  const auto rows = grid.rank()->rows_from(*grid.tree(), 0, grid.rank()->total());
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i + 1].depth <= rows[i].depth) continue;
    std::string key = grid.tree()->node_key(rows[i].node);
    EXPECT_FALSE(grid.toggle(key)) << "collapsed";
    grid.ensure_rows();
    return key;
  }
  ADD_FAILURE() << "the tree shows no expanded group";
  return {};
}

// With a pool an expand waits for its row index from a "reproject" job on
// the tab's lane and lands once, showing what an inline expand shows; a
// stale index changes nothing and the newer expansion still lands.
TEST(DvTabJobs, ExpansionsAreIndexedOnThePoolAndLandOnce) {
  auto pool = ui_shell::WorkerPool::create(2, "dataview-pipeline", [] {});
  MockHub hub, inline_hub;
  auto tab = spec_tab(testing::default_view("Position"));
  auto here = spec_tab(testing::default_view("Position"), "t-2");
  tab->attach_pool(pool);
  tab->deliver_hub(hub);
  here->deliver_hub(inline_hub);
  ASSERT_TRUE(settle(*tab, [&] { return tab->pane.grid_kind == GridKind::Tree; }));
  ASSERT_EQ(here->pane.grid_kind, GridKind::Tree);
  table::Table& grid = tab->pane.tree_grid;
  table::Table& inline_grid = here->pane.tree_grid;
  ASSERT_EQ(shown_keys(grid), shown_keys(inline_grid));
  const std::string group = collapse_first_group(grid);
  ASSERT_EQ(collapse_first_group(inline_grid), group);
  const auto collapsed = shown_keys(grid);
  ASSERT_EQ(collapsed, shown_keys(inline_grid));

  // Inline: the expand is indexed in the grid's own frame, nothing asked.
  ASSERT_TRUE(inline_grid.toggle(group));
  const auto expanded = shown_keys(inline_grid);
  ASSERT_GT(expanded.size(), collapsed.size());
  EXPECT_FALSE(here->pane.reprojection_request());
  EXPECT_FALSE(here->adopt_jobs());
  EXPECT_FALSE(here->reprojection_mailbox.take());

  // Pooled: the frame keeps the old rows and indexes nothing itself.
  const auto builds = grid.rank_builds();
  const auto deliveries = tab->delivery_count();
  ASSERT_TRUE(grid.toggle(group));
  EXPECT_EQ(shown_keys(grid), collapsed) << "the rows wait for their index";
  EXPECT_TRUE(tab->has_pending_work()) << "an expansion waiting to go out keeps the host trading";
  ASSERT_TRUE(settle(*tab, [&] { return !grid.deferral; }));
  EXPECT_EQ(shown_keys(grid), expanded) << "the same rows as an inline expand";
  EXPECT_EQ(grid.rank_builds(), builds) << "the index was built on the pool";
  EXPECT_GT(tab->delivery_count(), deliveries);
  EXPECT_FALSE(tab->reprojection_mailbox.take()) << "one answer";
  EXPECT_FALSE(tab->reprojection_in_flight);
  EXPECT_FALSE(tab->has_pending_work());
  EXPECT_FALSE(tab->pane.reprojection_request()) << "nothing more to ask";
  tab->adopt_jobs();
  EXPECT_EQ(shown_keys(grid), expanded);

  // A stale index: its request was asked, then the expansion moved on.
  ASSERT_FALSE(grid.toggle(group));  // collapse: applies at once
  ASSERT_TRUE(grid.toggle(group));  // expand: deferred
  auto old = tab->pane.reprojection_request();
  ASSERT_TRUE(old);
  dataview_pane::ReprojectionOutcome stale = dataview_pane::reproject_view(*old);
  ASSERT_FALSE(grid.toggle(group));  // the collapse joins the deferral
  ASSERT_TRUE(grid.toggle(group));  // and the expand again: a new generation
  const auto waiting = shown_keys(grid);
  EXPECT_EQ(waiting, collapsed);
  // The current request is held back here, so that no job of the tab's can
  // land its fresh index in the mailbox before the stale one is read.
  auto held = tab->pane.reprojection_request();
  ASSERT_TRUE(held);
  tab->reprojection_mailbox.put(std::move(stale));
  tab->adopt_jobs();
  EXPECT_EQ(shown_keys(grid), waiting) << "the stale index changes nothing";
  tab->reprojection_mailbox.put(dataview_pane::reproject_view(*held));
  ASSERT_TRUE(settle(*tab, [&] { return !grid.deferral; })) << "the current expansion still lands";
  EXPECT_EQ(shown_keys(grid), expanded);
  EXPECT_EQ(grid.rank_builds(), builds);

  // A failed job for the expansion the grid waits for collapses the tree
  // here rather than leaving the expand hanging.
  ASSERT_FALSE(grid.toggle(group));
  ASSERT_TRUE(grid.toggle(group));
  auto current = tab->pane.reprojection_request();
  ASSERT_TRUE(current);
  tab->reprojection_mailbox.put(dataview_pane::reprojection_failed(current->id));
  tab->adopt_jobs();
  EXPECT_FALSE(grid.deferral);
  EXPECT_FALSE(grid.view.is_expanded(group));

  // Detached, expands are indexed in the grid's frame again.
  tab->detach_pool();
  ASSERT_TRUE(grid.toggle(group));
  EXPECT_FALSE(grid.deferral);
  EXPECT_FALSE(tab->pane.reprojection_request());
}

TEST(DvTabJobs, WithoutAPoolFilterEditsBuildInline) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  EXPECT_NE(tab->pane.grid_kind, GridKind::None);
  tab->set_fronted(true);
  window_loop::KeyEvent enter;
  enter.pressed = true;
  enter.named = window_loop::key::kEnter;
  EXPECT_FALSE(tab->key(enter));
  window_loop::KeyEvent typed;
  typed.pressed = true;
  typed.text = "zzzz";
  const auto rows = tab->pane.row_count;
  EXPECT_TRUE(tab->key(typed));
  EXPECT_FALSE(tab->last_request);
  EXPECT_EQ(tab->noted_filter_generation, tab->pane.filter_generation);
  EXPECT_LT(tab->pane.row_count, rows);  // rebuilt under the filter at once
}

// --- configuration ----------------------------------------------------------

TEST(DvTabIdentity, TabsOfOneInstanceIdKeepTheirOwnViewAndLane) {
  // Stored dashboards reuse instance ids ("i-1" in several documents): the
  // tab's label, not its instance id, names its view and its pool lane.
  auto a = spec_tab(testing::default_view("Position"), "i-1");
  auto b = spec_tab(testing::default_view("Position"), "i-1");
  EXPECT_EQ(a->instance_id, b->instance_id);
  EXPECT_NE(a->label, b->label);
  for (const DvTab* t : {a.get(), b.get()}) {
    EXPECT_EQ(t->label.rfind("i-1@", 0), 0u) << t->label;
    EXPECT_EQ(t->adapter.view_key, t->label);
    EXPECT_EQ(t->adapter.preview_key, t->label + "#preview");
    EXPECT_EQ(t->job_lane(), t->label);
    ASSERT_EQ(t->adapter.requests.size(), 1u);
    const auto* data = std::get_if<dataview_pane::HubRequest::Data>(&t->adapter.requests[0].kind);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->lane, t->label);
  }
  // The label never reaches what the tab stores.
  const ui_core::SharedText config = a->config_json();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->find(a->label), std::string::npos) << *config;
  EXPECT_EQ(*config, *b->config_json());
}

TEST(DvTabConfig, ReadingRulesAndRoundTrips) {
  struct Case {
    const char* config;
    const char* line;  // part of the expected line, or "" for none
    bool spec, feed;
  };
  const Case cases[] = {
      {R"({"source":"table"})", "config names a source this build does not know (\"table\")", false, false},
      {R"({"source":"feed"})", "", false, false},
      {R"({"source":"feed","feed":{"channel":"c"}})", "carries no channel + topic", false, false},
      {R"({"source":3})", "", false, false},
      {R"({})", "", false, false},
      {R"({"source":"feed","feed":{"channel":"c","topic":"t"},"presentation":5})", "presentation did not decode",
       false, true},
      {"not json", "config is not JSON", false, false},
      {R"({"dataViewSpec":{"name":3}})", "dataViewSpec did not decode", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ::testing::internal::CaptureStderr();
    auto tab = DvTab::from_config({"dataview.v1", "x"}, test_fonts(), c.config);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (*c.line) {
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(tab->adapter.spec.has_value(), c.spec);
    EXPECT_EQ(tab->adapter.feed.has_value(), c.feed);
  }

  // An unreadable source keeps answering its stored text until a new source.
  auto unknown = DvTab::from_config({"dataview.v1", "x"}, test_fonts(), R"({"source":"table","x":1})");
  ASSERT_TRUE(unknown->config_json());
  EXPECT_EQ(*unknown->config_json(), R"({"source":"table","x":1})");
  unknown->adapter.set_spec(tree_spec());
  EXPECT_EQ(unknown->config_json()->rfind(R"({"dataViewSpec":)", 0), 0u);

  auto feed = DvTab::following({"dataview.v1", "f"}, test_fonts(), {"c", "t"}, {});
  EXPECT_EQ(*feed->config_json(), R"({"source":"feed","feed":{"channel":"c","topic":"t"}})");
  const auto first = feed->config_json();
  EXPECT_EQ(feed->config_json(), first);  // encoded once

  auto spec = spec_tab(tree_spec());
  auto again = DvTab::from_config({"dataview.v1", "y"}, test_fonts(), *spec->config_json());
  ASSERT_TRUE(again->adapter.spec);
  EXPECT_EQ(*again->adapter.spec, tree_spec());
}

// A proposal carries a column's width over to its new caption only for a
// field renamed within its own list: a field moved to another list under a
// new caption, and a field that is new, take nothing over.
TEST(DvTabProposal, OnlyAFieldRenamedInItsOwnListKeepsItsWidthUnderTheNewCaption) {
  struct Case {
    const char* what;
    void (*edit)(DataViewSpec&);
    const char* kept_under;
  };
  const Case cases[] = {
      {"renamed in place", [](DataViewSpec& s) { s.columns[0].name = "Quantity"; }, "Quantity"},
      {"moved to the row groupings and renamed",
       [](DataViewSpec& s) {
         dataview::FieldSpec moved = s.columns[0];
         moved.name = "Quantity";
         s.columns.erase(s.columns.begin());
         s.row_groupings.push_back(moved);
       },
       "Qty"},
      {"a new field", [](DataViewSpec& s) { s.columns.push_back(field("new", "Quantity")); }, "Qty"},
  };
  for (const Case& c : cases) {
    auto tab = spec_tab(tree_spec());
    dataview::DataViewViewState state;
    state.tree.widths["Qty"] = 137;
    tab->pane.restore_view_state(state);
    DataViewSpec next = tree_spec();
    c.edit(next);
    tab->apply_proposal(next);
    const auto widths = dataview_pane::DataViewPane::capture(tab->pane.capture_input()).tree.widths;
    ASSERT_TRUE(widths.contains(c.kept_under)) << c.what;
    EXPECT_EQ(widths.at(c.kept_under), 137.0f) << c.what;
    EXPECT_EQ(widths.size(), 1u) << c.what;
  }
}

TEST(DvTabConfig, RevisionFollowsItsFormula) {
  EXPECT_EQ(DvTab::revision_of(0, 0, false, std::nullopt), 0x1da819b749a4d95eULL);
  EXPECT_EQ(DvTab::revision_of(0, 0, true, std::nullopt), 0xb81aa454175cc0c8ULL);
  EXPECT_NE(DvTab::revision_of(0, 0, false, 0), DvTab::revision_of(0, 0, false, std::nullopt));
}

TEST(DvTabPersonal, RestoreLegacyZoomAndAnswersUntilACaptureLands) {
  struct Case {
    const char* text;
    float scale;
    bool migrated;
    bool zoom_kept;
  };
  const Case cases[] = {
      {R"({"zoom":1.5})", 1.5f, true, false},
      {R"({"zoom":1.5,"scale":2})", 2.0f, false, false},
      {R"({"zoom":"x"})", 1.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto tab = spec_tab(tree_spec());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(tab->restore_personal(c.text));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tab->pane.zoom, c.scale);
    EXPECT_EQ(err.find("legacy table.v1 zoom 1.5 migrated") != std::string::npos, c.migrated) << err;
    EXPECT_EQ(tab->base_view_state.extras.count("zoom") == 1, c.zoom_kept);
  }

  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  auto tab = spec_tab(tree_spec());
  tab->attach_pool(pool);
  EXPECT_FALSE(tab->personal_json());  // fresh: nothing yet
  tab->restore_personal(R"({"mode":"split"})");
  ASSERT_TRUE(tab->personal_json());
  EXPECT_EQ(*tab->personal_json(), R"({"mode":"split"})");  // the restored text until a capture lands
  ASSERT_TRUE(settle(*tab, [&] { return !tab->capture_in_flight; }));
  ASSERT_TRUE(tab->personal_json());
  EXPECT_NE(tab->personal_json()->find("split"), std::string::npos);
  EXPECT_TRUE(tab->has_personal);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(tab->restore_personal("{oops"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("undecodable personal value ignored"), std::string::npos);
}

TEST(DvTabPersonal, ForeignStateIsTranslatedOnce) {
  struct Case {
    std::string text;
    std::optional<float> scale;
    std::optional<dataview_pane::ViewMode> mode;
    const char* line;
  };
  const Case cases[] = {
      {R"({"scale":1.0})", std::nullopt, std::nullopt, ""},
      {R"({"scale":0})", std::nullopt, std::nullopt, ""},
      {R"({"tableChartDividerPosition":0.3})", std::nullopt, dataview_pane::ViewMode::Split, "mode Some(split)"},
      {R"({"tableChartDividerPosition":1})", std::nullopt, dataview_pane::ViewMode::Table, "translated once"},
      {R"({"tableChartDividerPosition":-2,"scale":2})", 2.0f, dataview_pane::ViewMode::Chart, "scale Some(2)"},
      {R"({"tableDisplayState":{"columnWidths":{"qty\u001f2":50}}})", std::nullopt, std::nullopt,
       "foreign width for 'qty' with delimIdx '2' has no home here -- skipped"},
      {R"({"tableDisplayState":{"columnWidths":{"qty":-5}}})", std::nullopt, std::nullopt, "not a usable size"},
      {R"({"tableDisplayState":{"columnWidths":{"nope":50}}})", std::nullopt, std::nullopt,
       "which the spec's columns do not name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto tab = spec_tab(tree_spec());
    ::testing::internal::CaptureStderr();
    tab->import_foreign_state(c.text);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (*c.line) {
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.scale) {
      EXPECT_EQ(tab->pane.zoom, *c.scale);
    }
    if (c.mode) {
      EXPECT_EQ(tab->pane.view_mode, *c.mode);
    }
    EXPECT_EQ(tab->has_personal, c.scale.has_value() || c.mode.has_value());
  }
  auto tab = spec_tab(tree_spec());
  tab->import_foreign_state(R"({"tableDisplayState":{"columnWidths":{"qty":80}}})");
  EXPECT_EQ(tab->pane.tree_grid.view.width("Qty"), 80.0f);
}

// --- the tab's source ---------------------------------------------------------

std::unique_ptr<DvTab> feed_tab() {
  auto tab = DvTab::following({"dataview.v1", "t-2"}, test_fonts(), {"desk", "pnl"}, {});
  tab->set_bounds({0, 0, 1000, 600});
  return tab;
}

// A feed whose first event landed with `spec` (what the hub's delivery
// leaves in the adapter).
void land(DvTab& tab, const DataViewSpec& spec) {
  tab.adapter.feed->spec = spec;
  tab.adapter.feed->outcome = dataview_pane::FeedAttachment::Outcome::Fired;
  tab.adapter.feed->events_landed = 1;
  tab.adapter.spec = spec;
  tab.adapter.feed_requests.clear();  // the hub took the follow
  tab.adapter.refresh_status();
}

TEST(DvTabSource, AFeedSourceFollowsTheFeed) {
  auto tab = spec_tab(tree_spec());
  const auto before = tab->adapter.generation;
  dataview::Presentation p;
  p.show_changes = true;
  tab->set_source({TabSource::Feed{{"desk", "pnl"}, p}});
  ASSERT_TRUE(tab->adapter.feed);
  EXPECT_EQ(tab->adapter.feed->address.topic, "pnl");
  EXPECT_EQ(tab->adapter.feed->presentation.show_changes, std::optional<bool>(true));
  EXPECT_GT(tab->adapter.generation, before);
  ASSERT_FALSE(tab->adapter.feed_requests.empty());
  using dataview_pane::FeedRequest;
  EXPECT_EQ(tab->adapter.feed_requests.back(), (FeedRequest{FeedRequest::Kind::Follow, {"desk", "pnl"}}));
}

TEST(DvTabSource, TheCardsOwnSpecOverAFeedDetachesOrReplaces) {
  struct Case {
    const char* what;
    bool same;
  };
  for (const Case c : {Case{"the card's current spec", true}, Case{"another spec", false}}) {
    SCOPED_TRACE(c.what);
    auto tab = feed_tab();
    land(*tab, tree_spec());
    DataViewSpec next = tree_spec();
    if (!c.same) next.columns.pop_back();
    tab->set_source({TabSource::Spec{next}});
    EXPECT_FALSE(tab->adapter.feed) << "the card no longer follows the feed";
    ASSERT_TRUE(tab->adapter.spec);
    EXPECT_EQ(*tab->adapter.spec, next);
    EXPECT_EQ(tab->adapter.feed_requests.back().kind, dataview_pane::FeedRequest::Kind::Unfollow);
    if (c.same) {
      EXPECT_EQ(tab->adapter.feed_text, "feed: detached -- the view is this card's own request now");
    } else {
      EXPECT_NE(tab->adapter.feed_text, "feed: detached -- the view is this card's own request now");
    }
  }
}

// The line the pane's banner carries for a followed feed, by the follow's
// outcome; none while the follow is fine, and none without a feed.
TEST(DvTabSource, TheFeedsNoteFollowsItsOutcome) {
  using Outcome = dataview_pane::FeedAttachment::Outcome;
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_core::PaintContext ctx{rec, test_fonts(), palette};
  auto own = spec_tab(tree_spec());
  own->paint(ctx, {0, 0, 1000, 600});
  EXPECT_FALSE(own->pane.identity[3]) << "no feed, no note";
  struct Case {
    Outcome outcome;
    std::optional<std::string> text;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {Outcome::Waiting, std::nullopt, std::nullopt},
      {Outcome::Fired, std::nullopt, std::nullopt},
      {Outcome::Ended, "cancelled", "This feed has ended \xE2\x80\x94 its schedule was cancelled."},
      {Outcome::Ended, "access", "This feed has ended for you \xE2\x80\x94 you no longer have access to its channel."},
      {Outcome::Ended, "boom", "This feed has ended \xE2\x80\x94 its last run failed: boom"},
      {Outcome::Unavailable, "no channel", "The feed could not be followed: no channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.value_or("none"));
    auto tab = feed_tab();
    land(*tab, tree_spec());
    tab->adapter.feed->events_landed = 4;
    tab->adapter.feed->outcome = c.outcome;
    tab->adapter.feed->outcome_text = c.text;
    tab->adapter.refresh_status();
    tab->paint(ctx, {0, 0, 1000, 600});
    EXPECT_EQ(tab->pane.identity[3], c.want);
    EXPECT_EQ(tab->adapter.status.counter, 3u) << "the events after the first";
  }
}

// --- tab operations --------------------------------------------------------

// --- proposals and the per-user text ---------------------------------------------

std::size_t data_requests(const DvTab& tab) {
  std::size_t n = 0;
  for (const dataview_pane::HubRequest& r : tab.adapter.requests) {
    n += std::holds_alternative<dataview_pane::HubRequest::Data>(r.kind) ? 1 : 0;
  }
  return n;
}

TEST(DvTabProposal, ClassifiedAgainstTheCurrentSpec) {
  using dataview_pane::SubmitOutcome;
  struct Case {
    const char* what;
    void (*edit)(DataViewSpec&);
    SubmitOutcome want;
    bool asks_again;
  };
  const Case cases[] = {
      {"the same spec", [](DataViewSpec&) {}, SubmitOutcome::Unchanged, false},
      {"a new view name", [](DataViewSpec& s) { s.name = "Desks by region"; }, SubmitOutcome::Local, false},
      {"a column caption", [](DataViewSpec& s) { s.columns[0].name = "Quantity"; }, SubmitOutcome::Local, false},
      {"a dropped column", [](DataViewSpec& s) { s.columns.pop_back(); }, SubmitOutcome::Resubmitted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tab = spec_tab(tree_spec());
    tab->adapter.requests.clear();
    DataViewSpec next = tree_spec();
    c.edit(next);
    EXPECT_EQ(tab->apply_proposal(next), c.want);
    EXPECT_EQ(*tab->adapter.spec, next) << "the proposal becomes the card's request";
    EXPECT_EQ(data_requests(*tab) > 0, c.asks_again);
  }
}

TEST(DvTabProposal, OverAFeedOnlyThePresentationTakesEffect) {
  auto tab = feed_tab();
  // Before the first event the proposal waits for it.
  EXPECT_EQ(tab->apply_proposal(tree_spec()), dataview_pane::SubmitOutcome::Local);
  ASSERT_TRUE(tab->adapter.feed);
  EXPECT_TRUE(tab->adapter.feed->held_spec);

  auto landed = feed_tab();
  land(*landed, tree_spec());
  landed->adapter.requests.clear();
  DataViewSpec hidden = tree_spec();
  hidden.columns[1].hidden = true;
  hidden.columns.front().aggregation_type = dataview::AggregationType::from_wire("MAX");  // not the card's to change
  EXPECT_EQ(landed->apply_proposal(hidden), dataview_pane::SubmitOutcome::Local);
  ASSERT_TRUE(landed->adapter.feed) << "the card still follows the feed";
  EXPECT_EQ(landed->adapter.feed->presentation.hidden, std::optional<std::vector<std::string>>({"px"}));
  ASSERT_TRUE(landed->adapter.feed->spec);
  EXPECT_EQ(landed->adapter.feed->spec->columns[0].aggregation_type, tree_spec().columns[0].aggregation_type)
      << "what the card computes stays the feed's";
  EXPECT_EQ(data_requests(*landed), 0u);
}

TEST(DvTabPersonal, TheRebuiltTextIsNoneInTheDefaultState) {
  auto tab = spec_tab(tree_spec());
  tab->rebuild_personal();
  ASSERT_TRUE(tab->personal_cache);
  EXPECT_EQ(tab->personal_cache->first, tab->pane.state_revision());
  EXPECT_FALSE(tab->personal_cache->second);
  EXPECT_FALSE(tab->has_personal);
  dataview::DataViewViewState s;
  s.scale = 1.5f;
  tab->pane.restore_view_state(s);
  tab->rebuild_personal();
  ASSERT_TRUE(tab->personal_cache && tab->personal_cache->second);
  EXPECT_EQ(tab->personal_cache->first, tab->pane.state_revision());
  EXPECT_NE(tab->personal_cache->second->find("1.5"), std::string::npos) << *tab->personal_cache->second;
  EXPECT_TRUE(tab->has_personal);
}

TEST(DvTabOps, WheelHiddenAndClock) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  tab->set_hidden(true);
  EXPECT_TRUE(tab->pane.reduced_motion);
  tab->pane.state_dirty = false;
  tab->set_hidden(true);
  EXPECT_FALSE(tab->pane.state_dirty);  // unchanged: nothing
  EXPECT_TRUE(tab->pointer_move(-10000, -10000));
  EXPECT_EQ(clock_text(253402207200000 + 1), "");
  EXPECT_EQ(clock_text(-377705023201000 - 1), "");
  EXPECT_EQ(clock_text(0).size(), 8u);
  EXPECT_EQ(tab->ids(), (std::pair<std::string, std::string>{"dataview.v1", "t-1"}));
  EXPECT_EQ(std::any_cast<DvTab*>(tab->as_any()), tab.get());
}

}  // namespace
}  // namespace dataview_tab

#include "dataview-tab/factory.hpp"

namespace dataview_tab {
namespace {

TEST(DvTabFactory, RegisteredKindsMakeTabsWithTheHostsLookAndPool) {
  auto factory = std::make_shared<DataViewFactory>();
  factory->fonts = &test_fonts();
  factory->look->density = 2;
  ui_core::ComponentRegistry registry;
  for (const char* kind : {"dataview.v1", "table.v1"}) {
    ui_core::ComponentKind k;
    k.type_id = kind;
    k.factory = component_factory(factory, kind);
    registry.register_kind(std::move(k));
  }
  for (const char* kind : {"dataview.v1", "table.v1"}) {
    auto content = registry.create(kind, "t-9", std::make_shared<const std::string>(R"({"dataViewSpec":{"name":"x"}})"),
                                   ui_core::TabMetrics{}, nullptr, test_fonts());
    auto* tab = std::any_cast<DvTab*>(content->as_any());
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->type_id, kind);
    EXPECT_EQ(tab->look, factory->look);
    ASSERT_TRUE(tab->adapter.spec);
    EXPECT_EQ(tab->adapter.spec->name, "x");
  }
}

window_loop::KeyEvent typed_key(std::optional<std::string> text, std::string character,
                                std::uint32_t named = window_loop::key::kNone) {
  window_loop::KeyEvent k;
  k.pressed = true;
  k.named = named;
  k.character = std::move(character);
  k.text = std::move(text);
  return k;
}

TEST(DvTabCalls, TheWheelZoomsWithTheFlagAndScrollsWithoutIt) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  tab->set_bounds({0, 0, 1000, 200});  // fewer rows shown than the data has
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext ctx{rec, test_fonts(), palette};
  tab->paint(ctx, {0, 0, 1000, 200});
  const float zoom = tab->pane.zoom;
  const float offset = tab->pane.tree_grid.scroll_y.offset;
  EXPECT_TRUE(tab->wheel(10, 10, 2, true));
  EXPECT_FLOAT_EQ(tab->pane.zoom, zoom * 1.1f * 1.1f);
  EXPECT_EQ(tab->pane.tree_grid.scroll_y.offset, offset);  // zooming does not scroll
  tab->pane.zoom = 1;
  EXPECT_TRUE(tab->wheel(10, 10, -1, false));
  EXPECT_EQ(tab->pane.zoom, 1.0f);
  EXPECT_NEAR(tab->pane.tree_grid.scroll_y.offset - offset, 3 * tab->pane.tree_grid.row_height, 0.01);
}

// The header's ⋮ asks for Configure; a tab is configured through its
// host's strip, so the tab says so (it used to swallow the release, and the
// button showed a hover and did nothing at all).
TEST(DvTabCalls, TheMenuButtonSaysATabIsConfiguredThroughItsStrip) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  tab->set_bounds({0, 0, 1000, 400});
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext ctx{rec, test_fonts(), palette};
  tab->paint(ctx, {0, 0, 1000, 400});
  const ui_core::Rect b = tab->pane.menu_button.rect;
  ASSERT_GT(b.width, 0);
  const float x = b.x + b.width / 2, y = b.y + b.height / 2;
  ::testing::internal::CaptureStderr();
  tab->pointer_move(x, y);
  tab->pointer_down(x, y);
  tab->pointer_up(x, y);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the pane's own Configure\xe2\x80\xa6 door is off in a tab (the strip's \xe2\x8b\xaf is the route)"),
            std::string::npos)
      << err;
  // The context menu's "Configure…" entry is drawn disabled: enabled, it
  // did nothing but that line (the strip's ⋯ menu is the way in).
  const ui_core::MenuItem configure = tab->pane.build_menu()[0][0];
  EXPECT_EQ(configure.id, "configure");
  EXPECT_FALSE(configure.enabled);
}

TEST(DvTabCalls, SelectAllReachesTheFilterStrip) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  tab->set_fronted(true);
  ASSERT_TRUE(tab->key(typed_key("zq", "z")));
  const auto typed = tab->pane.filter.text;
  // Backspace alone takes one character; after Select All it takes all.
  ASSERT_TRUE(tab->key(typed_key(std::nullopt, "", window_loop::key::kBackspace)));
  EXPECT_EQ(tab->pane.filter.text.size() + 1, typed.size());
  struct Case {
    std::optional<std::string> text;
    std::string character;
    bool select_all;
  };
  for (const Case& c : {Case{std::nullopt, "a", true}, Case{std::nullopt, "A", true}, Case{"a", "a", false},
                        Case{std::nullopt, "b", false}}) {
    EXPECT_EQ(is_select_all(typed_key(c.text, c.character)), c.select_all) << c.character;
  }
  const auto gen = tab->pane.filter_generation;
  EXPECT_TRUE(tab->key(typed_key(std::nullopt, "a")));
  EXPECT_EQ(tab->pane.filter_generation, gen);  // selecting changes no filter
  ASSERT_TRUE(tab->key(typed_key(std::nullopt, "", window_loop::key::kBackspace)));
  EXPECT_EQ(tab->pane.filter.text, "");
  EXPECT_EQ(tab->noted_filter_generation, tab->pane.filter_generation);
}

TEST(DvTabCalls, SentBackTheTabDropsItsMarks) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  tab->set_fronted(true);
  tab->pane.menu_button.pressed = true;
  tab->pane.tooltip_state = dataview_pane::DataViewPane::Tooltip::Hovering;
  tab->set_fronted(true);  // unchanged: nothing
  EXPECT_TRUE(tab->pane.menu_button.pressed);
  tab->set_fronted(false);
  EXPECT_FALSE(tab->pane.menu_button.pressed);
  EXPECT_EQ(tab->pane.tooltip_state, dataview_pane::DataViewPane::Tooltip::None);
  EXPECT_FALSE(tab->pane.fronted);
}

TEST(DvTabCalls, ALookChangeRemakesTheTextsAndTheNextFrameFollowsThePane) {
  MockHub hub;
  auto tab = spec_tab(testing::default_view("Position"));
  tab->deliver_hub(hub);
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext ctx{rec, test_fonts(), palette};
  tab->paint(ctx, {0, 0, 1000, 600});
  ASSERT_FALSE(tab->pane.tree_grid.header_labels.empty());
  tab->pane.dirty = false;
  tab->apply_look(ui_core::TabMetrics{});
  EXPECT_TRUE(tab->pane.tree_grid.header_labels.empty());
  EXPECT_TRUE(tab->pane.dirty);
  EXPECT_FALSE(tab->look_applied);

  // At rest the pane wants no frame; a turning spinner wants its next step
  // after the tick, on the process clock in ms; a hidden one none.
  tab->paint(ctx, {0, 0, 1000, 600});
  EXPECT_FALSE(tab->next_frame_at());
  tab->pane.status = StatusState::Requesting;
  tab->tick(0.016f);
  ASSERT_TRUE(tab->pane.ticked_at && tab->pane.next_frame_at());
  ASSERT_TRUE(tab->next_frame_at());
  EXPECT_NEAR(*tab->next_frame_at(), *tab->pane.next_frame_at() * 1000.0, 1e-6);
  EXPECT_GT(*tab->next_frame_at(), *tab->pane.ticked_at * 1000.0);
  tab->set_hidden(true);
  EXPECT_FALSE(tab->next_frame_at());
}

}  // namespace
}  // namespace dataview_tab
