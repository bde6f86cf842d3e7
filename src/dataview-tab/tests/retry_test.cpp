// A data view tab while the data service spoils its first answers: the
// pane's retry line says the view's data is missing and asked for again,
// and it goes once the retried answer fills the table in. The real REST
// client reaches the loopback back-end's data world through the fault
// proxy; the dashboard shell's data view, the hub and the tab run as the
// dashboards' host runs them (a tab is delivered to when its view has an
// inbox), on the shell's wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/rest.hpp"
#include "base/testing/log_capture.hpp"
#include "data_world.hpp"
#include "dataview-pane/hub.hpp"
#include "dataview-tab/dvhost.hpp"
#include "dataview-tab/dvtab.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "machine-shell/ports.hpp"
#include "mock_hub.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_tab {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLine = "The view's data could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6";

struct FaultCase {
  test_support::Fault fault;
  std::size_t first;  // answers spoilt
  bool line;          // whether the line must come
};

TEST(DvTabRetry, TheLineSaysTheDataIsRetriedUntilItArrives) {
  // The data answer held past the client's time-out, its connection dropped
  // often enough that the transport's own second try fails too, or cut
  // short: each is asked for again. A retyped envelope still reads (the
  // tool's answer is one text), so its data arrives at the first try.
  const FaultCase cases[] = {{test_support::Fault::Held, 1, true},
                             {test_support::Fault::Dropped, 2, true},
                             {test_support::Fault::Cut, 1, true},
                             {test_support::Fault::Retyped, 1, false}};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(test_support::fault_name(c.fault)));
    base_testing::LogCapture log;
    fake_backend::FakeBackend fake;
    fake_backend::serve_data_world(fake, "20260105");
    test_support::FaultProxy proxy(fake.rest_url());
    auth::RestConfig config;
    config.base_url = proxy.url();
    config.timeout = 500ms;
    config.stop_wait = 3000ms;
    tavrin_dashboard::DashboardShell shell{tavrin_dashboard::DashboardPorts{
        .session = nullptr,
        .connected = [] { return true; },
        .rest = machine_shell::rest_port(std::make_shared<auth::RestClient>(config))}};
    dataview::DataViewBackend& live = shell.data_view();
    dataview_pane::DataViewHub hub;
    dvhost::HubDelivery delivery(hub);
    auto step = [&] {
      live.pump();
      hub.pump(live);
    };
    auto until = [&](auto done) {
      for (int i = 0; i < 2000; ++i) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    // The catalogue warm-up lands first; the rule then takes the view's
    // own answers.
    ASSERT_TRUE(until([&] { return shell.routes_in_flight() == 0 && live.retrying() == dataview::Retrying{}; }));
    proxy.add_rule({c.fault, c.first, 0, "/api/mcp", 1500ms});

    auto tab = DvTab::with_spec({"dataview.v1", "t-retry"}, test_fonts(), testing::default_view("Position"));
    tab->set_bounds({0, 0, 1600, 900});
    ui_core_test::Recorder rec;
    const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
    ui_core::PaintContext ctx{rec, test_fonts(), palette};
    std::vector<std::string> lines;  // the retry line's texts, each change once
    bool drawn = false;              // the line was painted, not only chosen
    auto frame = [&] {
      // As the dashboards' host does: a view is delivered to when it has an
      // inbox.
      if (hub.inbox(tab->adapter.view_key) != nullptr) tab->deliver_hub(delivery);
      hub.submit(tab->adapter, live);
      rec.ops.clear();
      tab->paint(ctx, {0, 0, 1600, 900});
      const std::string text = tab->pane.retry_text.value_or("");
      if (lines.empty() || lines.back() != text) lines.push_back(text);
      const auto texts = rec.texts();
      drawn = drawn || std::find(texts.begin(), texts.end(), kLine) != texts.end();
    };
    const bool arrived = until([&] {
      frame();
      return tab->pane.grid_kind == dataview_pane::GridKind::Tree && tab->pane.row_count > 0;
    });
    ASSERT_TRUE(arrived);
    frame();
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_FALSE(tab->pane.retry_text) << "the line goes with the data";
    EXPECT_FALSE(tab->adapter.data_retrying);
    EXPECT_TRUE(tab->adapter.errors.empty());
    const auto painted = rec.texts();
    EXPECT_EQ(std::find(painted.begin(), painted.end(), kLine), painted.end()) << "and is no longer painted";
    EXPECT_EQ(live.retrying(), dataview::Retrying{});
    if (c.line) {
      EXPECT_TRUE(drawn);
      EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kLine)), lines.end());
      EXPECT_TRUE(log.any_contains("[tavrin-dataview] the data of '")) << "the failure's warning";
      EXPECT_TRUE(log.any_contains("[tavrin-dataview] asking for the data of '"));
    } else {
      EXPECT_FALSE(drawn);
    }
  }
}

// The catalogue warm-up's first answers spoilt: a tab whose data arrives
// says the data type catalogue is missing and asked for again, and the line
// goes once the retried warm-up lands.
TEST(DvTabRetry, TheLineSaysTheCatalogueIsRetriedUntilItArrives) {
  constexpr std::string_view kCatalogueLine =
      "The data type catalogue could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6";
  const FaultCase cases[] = {{test_support::Fault::Cut, 1, true}, {test_support::Fault::Dropped, 2, true}};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(test_support::fault_name(c.fault)));
    fake_backend::FakeBackend fake;
    fake_backend::serve_data_world(fake, "20260105");
    test_support::FaultProxy proxy(fake.rest_url());
    // The first answers are the warm-up's: the tab asks for its data later.
    proxy.add_rule({c.fault, c.first, 0, "/api/mcp", 1500ms});
    auth::RestConfig config;
    config.base_url = proxy.url();
    config.timeout = 500ms;
    config.stop_wait = 3000ms;
    tavrin_dashboard::DashboardShell shell{tavrin_dashboard::DashboardPorts{
        .session = nullptr,
        .connected = [] { return true; },
        .rest = machine_shell::rest_port(std::make_shared<auth::RestClient>(config))}};
    dataview::DataViewBackend& live = shell.data_view();
    dataview_pane::DataViewHub hub;
    dvhost::HubDelivery delivery(hub);
    auto until = [&](auto done) {
      for (int i = 0; i < 2000; ++i) {
        live.pump();
        hub.pump(live);
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    ASSERT_TRUE(until([&] { return live.retrying().catalogue; }));
    auto tab = DvTab::with_spec({"dataview.v1", "t-catalogue"}, test_fonts(), testing::default_view("Position"));
    tab->set_bounds({0, 0, 1600, 900});
    ui_core_test::Recorder rec;
    const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
    ui_core::PaintContext ctx{rec, test_fonts(), palette};
    bool drawn = false;
    auto frame = [&] {
      // As the dashboards' host does: a view is delivered to when it has an
      // inbox.
      if (hub.inbox(tab->adapter.view_key) != nullptr) tab->deliver_hub(delivery);
      hub.submit(tab->adapter, live);
      rec.ops.clear();
      tab->paint(ctx, {0, 0, 1600, 900});
      const auto texts = rec.texts();
      drawn = drawn || std::find(texts.begin(), texts.end(), kCatalogueLine) != texts.end();
    };
    ASSERT_TRUE(until([&] {
      frame();
      return drawn;
    })) << "the line comes while the warm-up is retried";
    ASSERT_TRUE(until([&] {
      frame();
      return !tab->pane.retry_text && tab->pane.row_count > 0;
    }));
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_FALSE(tab->adapter.catalogue_retrying);
    EXPECT_EQ(live.retrying(), dataview::Retrying{});
  }
}

}  // namespace
}  // namespace dataview_tab
