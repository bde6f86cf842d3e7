// Data view tabs trading with the run's data view hub over the mock engine,
// as the document host's exchange drives them: tabs that share an instance
// id (stored dashboards reuse them) each get the data of their own request;
// answers reach a tab in the round they land; a feed without a wire service
// is neither sent nor counted as work in flight.
#include "control-host/tabs/host_exchange.hpp"

#include <gtest/gtest.h>

#include "../../../dataview-tab/tests/mock_hub.hpp"
#include "dataview/mock.hpp"
#include "text-engine/testing/fonts.hpp"

namespace control_host::dvtab {
namespace {

using dataview::DataViewSpec;
using dataview_pane::GridKind;
using dataview_tab::DvTab;
using dataview_tab::testing::default_view;

std::unique_ptr<DvTab> view_tab(std::string id, DataViewSpec spec) {
  auto tab = DvTab::with_spec({"dataview.v1", std::move(id)}, test_fonts(), std::move(spec));
  tab->set_bounds({0, 0, 900, 500});
  return tab;
}

// One exchange round in the host's order: the tabs with work trade, the
// service steps (the store arm's pump), the hub is pumped, every tab adopts.
// Answers whether a tab changed.
bool round(HubExchange& ex, dataview::DataViewBackend& engine, const std::vector<DvTab*>& tabs) {
  for (DvTab* t : tabs) {
    if (ex.has_outgoing(*t)) ex.exchange(*t);
  }
  engine.pump();
  ex.pump();
  ex.feed_step();
  bool changed = false;
  for (DvTab* t : tabs) changed = ex.adopt(*t).first || changed;
  ex.route();
  return changed;
}

TEST(HubExchange, TabsSharingAnInstanceIdEachGetTheirOwnData) {
  auto engine = std::make_shared<dataview::mock::MockEngine>("20260105");
  engine->set_delay(3);
  HubExchange ex(engine);
  auto positions = view_tab("i-1", default_view("Position"));
  auto pnl = view_tab("i-1", default_view("DailyPnl"));
  const std::vector<DvTab*> tabs{positions.get(), pnl.get()};
  ASSERT_NE(positions->adapter.view_key, pnl->adapter.view_key);

  // Before the engine answers, both tabs wait; nothing is refused.
  EXPECT_FALSE(round(ex, *engine, tabs));
  EXPECT_EQ(ex.refused(), 0u);
  EXPECT_EQ(ex.views().size(), 2u);
  EXPECT_TRUE(positions->has_pending_work(false));
  const std::uint64_t marker = ex.change_marker();

  bool landed = false;
  for (int i = 0; i < 10 && !landed; ++i) landed = round(ex, *engine, tabs);
  ASSERT_TRUE(landed) << "the engine's answers reach the tabs in the round they are pumped";
  EXPECT_GT(ex.change_marker(), marker);
  for (DvTab* t : tabs) {
    ASSERT_TRUE(t->adapter.data) << t->adapter.view_key;
    EXPECT_FALSE(t->has_pending_work(false)) << t->adapter.view_key;
    EXPECT_NE(t->pane.grid_kind, GridKind::None) << "built inline without a pool";
  }
  // Each tab holds the answer to its own request.
  EXPECT_EQ(positions->adapter.data->second.data_spec.type, "Position");
  EXPECT_EQ(pnl->adapter.data->second.data_spec.type, "DailyPnl");
  EXPECT_EQ(ex.refused(), 0u);
  EXPECT_EQ(ex.unrouted(), 0u);

  // A retired view's lane is released and its key leaves the hub; the other
  // tab keeps its view.
  ex.retire_view(pnl->adapter.view_key);
  EXPECT_EQ(ex.views(), (std::vector<std::string>{positions->adapter.view_key}));
}

TEST(HubExchange, WithoutAWireAFeedTabIsNotWorkInFlight) {
  auto engine = std::make_shared<dataview::mock::MockEngine>("20260105");
  HubExchange ex(engine);
  auto tab = DvTab::following({"dataview.v1", "i-7"}, test_fonts(), {"desk", "pnl"}, {});
  ASSERT_FALSE(tab->adapter.feed_requests.empty());
  // Nothing to send and nothing that will ever answer: not outgoing, not in
  // flight, and the follow stays with the tab for a host that has a wire.
  EXPECT_FALSE(ex.has_outgoing(*tab));
  EXPECT_TRUE(tab->has_pending_work(true));
  EXPECT_EQ(ex.adopt(*tab).second, false);
  EXPECT_FALSE(tab->adapter.feed_requests.empty());
  EXPECT_EQ(ex.hub().issued(), 0u);
}

TEST(TabView, ShowsTheTabToTheHostsQueries) {
  auto engine = std::make_shared<dataview::mock::MockEngine>("20260105");
  HubExchange ex(engine);
  auto tab = view_tab("i-3", default_view("Position"));
  std::vector<std::string> seen;
  // The probe sees a data view tab among a panel's components and nothing
  // else.
  const document_host::DataTabProbe probe = ex.probe();
  probe("i-3", std::any(tab.get()), [&](document_host::DataTab& t) {
    seen.push_back(t.instance_id());
    seen.push_back(t.view_name());
    EXPECT_TRUE(t.has_outgoing()) << "the data request queued for the hub";
  });
  probe("i-4", std::any(std::string("not a tab")), [&](document_host::DataTab&) { seen.push_back("other"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"i-3", tab->adapter.view_key}));
}

}  // namespace
}  // namespace control_host::dvtab
