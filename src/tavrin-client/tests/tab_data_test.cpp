// The mock run's data path end to end, as the slot pump drives it: the
// seeded corpus (whose dashboards reuse tab instance ids) lands in the main
// viewer and every data view tab gets the data of its own request from the
// mock engine through the document host's hub; a dashboard that leaves the
// viewer takes its tabs' views out of the hub.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "control-host/tabs/host_exchange.hpp"
#include "dashboard-persist/mock.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/look.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/factory.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "temp_dir.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace tavrin_client {
namespace {

using dataview_tab::DvTab;

struct MockRun {
  testing_support::TempDir dir;
  std::shared_ptr<ui_core::ComponentRegistry> registry = std::make_shared<ui_core::ComponentRegistry>();
  std::shared_ptr<Look> look = std::make_shared<Look>();
  DashboardKit kit;
  std::unique_ptr<document_host::DockContentBuilder> builder;
  std::unique_ptr<document_host::PersistHost> host;
  std::unique_ptr<RootDashboards> main;
  os::Env env = os::Env::from_map({{"HOME", dir.path().string()},
                                   {"XDG_DATA_HOME", (dir.path() / "data").string()},
                                   {"DASH_TODAY", "20260805"}});

  // `replay`: a capture directory holding the seeded corpus and no data
  // documents, replayed instead of the mock run.
  explicit MockRun(bool replay = false) {
    // No build pool: every tab builds on this thread.
    kit = build_dashboard_kit(*registry, test_fonts(), look, 0, std::nullopt, 0x1234);
    builder = std::make_unique<document_host::DockContentBuilder>(*registry, kit.kit, kit.ctx, kit.panels);
    if (replay) {
      const auto capture = dir.path() / "capture";
      std::filesystem::create_directories(capture);
      EXPECT_TRUE(dashboard_persist::mock::seed_corpus().write(capture / "mock-store.json"));
      auto started = start_replay_host(ReplaySpec{capture.string(), std::nullopt}, env, context());
      EXPECT_TRUE(started) << started.error();
      if (started) host = std::move(*started);
    } else {
      host = start_mock_host(env, "test", context());
    }
    dashboard::ViewerMetrics vm;
    vm.v = viewer_metrics(look->size, true);
    main = std::make_unique<RootDashboards>(dashboard::Viewer::create(test_fonts(), {}, vm, kit.panels), test_fonts(),
                                            kit.panels, look, std::nullopt);
  }

  document_host::HostContext context() {
    document_host::HostContext ctx;
    ctx.builder = builder.get();
    ctx.registry = registry.get();
    return ctx;
  }

  control_host::dvtab::HubExchange& hub() {
    auto* h = dynamic_cast<control_host::dvtab::HubExchange*>(host->data_hub());
    EXPECT_NE(h, nullptr) << "the mock host trades data through the run's hub";
    return *h;
  }

  // The slot pump's dashboard work until the corpus has landed and no data
  // is in flight (bounded).
  bool settle() {
    for (int i = 0; i < 5000; ++i) {
      host_step(*host, *main);
      exchange_step(*host, *main);
      if (main->dashboards() >= 2 && !host->busy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Every data view tab of every open dashboard, by dashboard id.
  std::multimap<std::uint64_t, DvTab*> tabs() {
    std::multimap<std::uint64_t, DvTab*> out;
    for (dashboard::DashboardEntry& e : main->viewer().dashboards) {
      if (!e.content) continue;
      for (auto id : e.content->panel_ids()) {
        docking::PanelContent* panel = e.content->content_of_mut(id);
        if (panel == nullptr) continue;
        panel->for_each_component([&](std::string_view, std::any c) {
          if (DvTab* const* t = std::any_cast<DvTab*>(&c)) out.emplace(e.id, *t);
        });
      }
    }
    return out;
  }
};

TEST(MockRunData, EveryTabOfTheSeededCorpusGetsTheDataOfItsOwnRequest) {
  MockRun run;
  ASSERT_TRUE(run.settle()) << "the corpus landed and its data arrived";
  const auto tabs = run.tabs();
  std::set<std::uint64_t> dashboards_with_i1;
  std::set<std::string> keys;
  for (const auto& [dashboard, tab] : tabs) {
    if (tab->instance_id == "i-1") dashboards_with_i1.insert(dashboard);
    keys.insert(tab->adapter.view_key);
    ASSERT_TRUE(tab->adapter.spec) << tab->instance_id;
    ASSERT_TRUE(tab->adapter.data) << tab->adapter.view_key << " never got its data";
    // The answer to its own request: a Position view never shows P&L rows.
    EXPECT_EQ(tab->adapter.data->second.data_spec.type, tab->adapter.spec->data_spec.type) << tab->adapter.view_key;
    EXPECT_NE(tab->pane.grid_kind, dataview_pane::GridKind::None) << tab->adapter.view_key;
  }
  EXPECT_GE(dashboards_with_i1.size(), 2u) << "the corpus reuses the instance id i-1 across dashboards";
  EXPECT_EQ(keys.size(), tabs.size()) << "one view key per tab";
  EXPECT_EQ(run.hub().refused(), 0u);
  const std::vector<std::string> views = run.hub().views();
  EXPECT_EQ(std::set<std::string>(views.begin(), views.end()), keys);
  EXPECT_FALSE(run.host->data_hub_busy());
}

TEST(MockRunData, ADashboardThatLeavesTakesItsViewsOutOfTheHub) {
  MockRun run;
  ASSERT_TRUE(run.settle());
  const std::uint64_t leaving = run.main->viewer().dashboards[0].id;
  std::set<std::string> gone, kept;
  for (const auto& [dashboard, tab] : run.tabs()) (dashboard == leaving ? gone : kept).insert(tab->adapter.view_key);
  ASSERT_FALSE(gone.empty());
  ASSERT_FALSE(kept.empty());
  ASSERT_TRUE(run.main->viewer().remove_dashboard(0));

  exchange_step(*run.host, *run.main);
  const std::vector<std::string> views = run.hub().views();
  EXPECT_EQ(std::set<std::string>(views.begin(), views.end()), kept);
  // The other dashboards' tabs keep their data and trade on.
  for (const auto& [dashboard, tab] : run.tabs()) EXPECT_TRUE(tab->adapter.data) << tab->adapter.view_key;
  EXPECT_FALSE(exchange_step(*run.host, *run.main)) << "nothing moves once settled";
}

TEST(ReplayRunData, RequestsWithoutACapturedAnswerEndAndTheHostSettles) {
  // The replay's data replies come from its worker thread; a view the
  // capture holds no document for is answered (a failure) rather than left
  // waiting, so no tab keeps the host busy.
  MockRun run(true);
  ASSERT_NE(run.host, nullptr);
  EXPECT_EQ(run.host->mode(), document_host::HostMode::Replay);
  ASSERT_NE(data_exchange(*run.host), nullptr);
  ASSERT_TRUE(run.settle());
  const auto tabs = run.tabs();
  ASSERT_FALSE(tabs.empty());
  for (const auto& [dashboard, tab] : tabs) EXPECT_FALSE(tab->has_pending_work(false)) << tab->adapter.view_key;
  EXPECT_EQ(run.hub().refused(), 0u);

  const auto missing = start_replay_host(ReplaySpec{(run.dir.path() / "nothing").string(), std::nullopt}, run.env,
                                         run.context());
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace tavrin_client

namespace tavrin_client {
namespace {

// Paints every data view tab of the open dashboards once (a tab takes its
// look when it prepares its frame).
void paint_tabs(MockRun& run) {
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  ui_paint::UiPainter painter{mesh, lists, icons, {0, 0, 800, 600}, {0, 0, 0, 1}, 1};
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(dashboard::theme_preset(0));
  ui_core::PaintContext pc{painter, test_fonts(), palette};
  for (const auto& [dashboard, tab] : run.tabs()) {
    tab->set_bounds({0, 0, 600, 400});
    tab->paint(pc, {0, 0, 600, 400});
  }
}

TEST(MockRunData, ASizeChangeReachesEveryDataViewTabAndTheBrowserAtOnce) {
  MockRun run;
  ASSERT_TRUE(run.settle());
  paint_tabs(run);
  ASSERT_FALSE(run.tabs().empty());
  for (const auto& [dashboard, tab] : run.tabs())
    ASSERT_EQ(tab->pane.metrics, pane_metrics::DataViewPaneMetrics::preset(1)) << tab->adapter.view_key;

  // What `apply_look` does for a size change to S, on this viewer: the
  // tabs' shared density, then the viewer's and the browser's presets.
  run.look->size = 0;
  run.kit.dataview->look->density = 0;
  run.main->set_metrics(viewer_metrics(0, true));
  run.main->set_browser_metrics(browser_metrics(0));
  // The next frame of every tab is drawn at the new density, whether or
  // not anything else about it changed.
  paint_tabs(run);
  for (const auto& [dashboard, tab] : run.tabs())
    EXPECT_EQ(tab->pane.metrics, pane_metrics::DataViewPaneMetrics::preset(0)) << tab->adapter.view_key;
  // The browser takes the S type scale's body and detail pairs and spacing.
  const dashboard::BrowserMetrics& b = run.main->viewer().browser.metrics;
  EXPECT_EQ(b.text_size, 11.5f);
  EXPECT_EQ(b.line_height, 16.0f);
  EXPECT_EQ(b.small_text_size, 11.0f);
  EXPECT_EQ(b.small_line_height, 15.0f);
  EXPECT_EQ(b.space_xs, 3.0f);
  EXPECT_EQ(b.inset, 11.0f);  // spacing l
  EXPECT_EQ(b.row_height, 16.0f + 15.0f + 7.0f);
}

TEST(BrowserLook, EachSizeTakesItsTypeScalePairsAndMediumIsTheBrowsersDefault) {
  struct Case {
    std::uint32_t size;
    float text, line, small, small_line, space_l;
  };
  for (const Case& c : {Case{0, 11.5f, 16, 11, 15, 11}, Case{1, 13, 18, 12, 17, 12}, Case{2, 15, 21, 13.5f, 19, 14}}) {
    const dashboard::BrowserLook look = browser_look(browser_metrics(c.size));
    EXPECT_EQ(look.text_size, c.text) << c.size;
    EXPECT_EQ(look.line_height, c.line) << c.size;
    EXPECT_EQ(look.small_text_size, c.small) << c.size;
    EXPECT_EQ(look.small_line_height, c.small_line) << c.size;
    EXPECT_EQ(look.spacing[4], c.space_l) << c.size;
  }
  const dashboard::BrowserMetrics medium = dashboard::browser_metrics_for(browser_look(browser_metrics(1)));
  const dashboard::BrowserMetrics defaults;
  EXPECT_EQ(medium.text_size, defaults.text_size);
  EXPECT_EQ(medium.row_height, defaults.row_height);
  EXPECT_EQ(medium.title_row_height, defaults.title_row_height);
  EXPECT_EQ(medium.footer_height, defaults.footer_height);
}

}  // namespace
}  // namespace tavrin_client
