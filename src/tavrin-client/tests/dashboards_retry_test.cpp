// The live dashboards while the service spoils its first answers: the
// document host's live arm over the dashboard shell, the real REST client
// reaching the loopback back-end's dashboard world through the fault proxy
// (answers held past the client's time-out, dropped, cut or retyped), and
// the main viewer fed by the host step as the drain feeds it. While the
// failed world is fetched again the stage and the browser's list say "The
// dashboards could not be loaded — retrying…"; the line goes once a later
// fetch is whole, and the service's dashboards arrive in the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "auth/rest.hpp"
#include "base/testing/log_capture.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/content.hpp"
#include "document-host/live/live_arm.hpp"
#include "document-host/persist_host.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "machine-shell/ports.hpp"
#include "os/env.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-client/tests/temp_dir.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLine = "The dashboards could not be loaded \u2014 retrying\u2026";

// Restores no panes: each landed dashboard joins the viewer as a placeholder
// under its title.
class TitlesOnly final : public document_host::ContentBuilder {
 public:
  document_host::BuiltContent build_document(std::string title, const dashboard_persist::DefinitionDoc&,
                                             const dashboard_persist::DashboardViewState&,
                                             const document_host::ConfigHalves&) override {
    return {dashboard::dialog::placeholder_content(std::move(title), {}), {}};
  }
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view) override {
    return {dashboard::dialog::placeholder_content(std::move(title), {}), true};
  }
  dashboard::DashboardEntry build_text_lines(std::string title, std::string,
                                             std::vector<document_host::TextLine>) override {
    return dashboard::dialog::placeholder_content(std::move(title), {});
  }
};

struct FaultCase {
  test_support::Fault fault;
  std::size_t first;  // the answers spoilt: one failed fetch, never the third in a row
};
// A held or dropped answer fails every parallel piece of the first fetch
// (and the transport's own second try); a cut or retyped one the piece it
// hits.
constexpr FaultCase kCases[] = {{test_support::Fault::Held, 4},
                                {test_support::Fault::Dropped, 4},
                                {test_support::Fault::Cut, 2},
                                {test_support::Fault::Retyped, 2}};

TEST(DashboardsRetry, TheWindowsSayTheDashboardsAreFetchedAgainUntilTheyArrive) {
  const fake_backend::DashboardWorld world = fake_backend::sample_dashboard_world();
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(std::string(test_support::fault_name(c.fault)));
    base_testing::LogCapture log;
    testing_support::TempDir tmp;
    fake_backend::FakeBackend backend;
    fake_backend::serve_dashboard_world(backend, world);
    test_support::FaultProxy proxy(backend.rest_url());
    proxy.add_rule({c.fault, c.first, 0, "", 3000ms});
    auth::RestConfig config;
    config.base_url = proxy.url();
    // A held answer fails at this time-out; the world's last payload lands
    // 750 ms after its load is asked.
    config.timeout = 1500ms;
    config.stop_wait = 4000ms;
    auto client = std::make_shared<auth::RestClient>(config);
    tavrin_dashboard::DashboardPorts ports;
    ports.rest = machine_shell::rest_port(client);
    ports.connected = [] { return false; };
    auto arm = std::make_unique<document_host::LiveArm>(std::make_unique<tavrin_dashboard::DashboardShell>(std::move(ports)));
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (tmp.path() / "data").string()}});
    TitlesOnly builder;
    document_host::HostContext ctx;
    ctx.builder = &builder;
    auto host = document_host::PersistHost::new_live(env, "TEST", std::move(arm), std::move(ctx));
    tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(*host);
    ASSERT_NE(shell, nullptr);
    // The session signs in (its frames have nowhere to go here): the shell
    // fetches the world, and the host opens what it lists.
    shell->ingest(auth::event::Authenticated{world.me.email, "1.0"});
    RootDashboards main(std::make_unique<dashboard::Viewer>(test_fonts()), test_fonts(), docking::PanelFactory{},
                        std::make_shared<Look>(), std::nullopt);
    const dashboard::Viewer& v = main.viewer();

    // The drain's host step until `done`: whether the step asked for a
    // redraw when the line came or went is kept with the lines seen.
    std::vector<std::string> lines;  // the stage's line, each change once
    bool browser_said = false, redrawn = true;
    auto until = [&](auto done) {
      const auto end = std::chrono::steady_clock::now() + 20s;
      while (std::chrono::steady_clock::now() < end) {
        const std::string before = v.missing_text();
        const bool asked = host_step(*host, main);
        if (v.missing_text() != before && !asked) redrawn = false;
        if (lines.empty() || lines.back() != v.missing_text()) lines.push_back(v.missing_text());
        browser_said = browser_said || v.browser.status_line() == kLine;
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
      }
      return false;
    };
    ASSERT_TRUE(until([&] { return v.missing_text() == kLine; })) << "the line never came";
    EXPECT_TRUE(v.dashboards.empty()) << "nothing arrived while the world was missing";
    ASSERT_TRUE(until([&] { return v.missing_text().empty() && v.dashboards.size() == world.dashboards.size(); }))
        << "the line stayed or the dashboards did not arrive: " << v.dashboards.size();
    std::vector<std::string> names, want;
    for (const dashboard::DashboardEntry& d : v.dashboards) names.push_back(d.name);
    for (const auto& d : world.dashboards) want.push_back(d.name);
    std::sort(names.begin(), names.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << "the service's dashboards, none unavailable";
    EXPECT_GE(proxy.spoilt(c.fault), 1u);
    EXPECT_TRUE(browser_said) << "the browser's list said it too";
    EXPECT_EQ(v.browser.status_line(), "");
    EXPECT_TRUE(redrawn) << "the host step asked for no redraw when the line came or went";
    EXPECT_EQ(lines, (std::vector<std::string>{"", std::string(kLine), ""}));
    EXPECT_TRUE(log.any_contains("[tavrin-dashboard] world fetch failed at "));
    EXPECT_TRUE(host->asks().empty() && !host->dialog()) << "the list was never answered Unavailable: no Retry question";
  }
}

}  // namespace
}  // namespace tavrin_client
