// The drain's host step over the mock run: the store's principal at the
// rail's foot; a switch asked for completes in a later pump (the old user's
// dashboards leave, the next user is shown and their dashboards arrive),
// after which the quit flow still ends; the windows' titles follow the
// user and the flat dashboard; restored dashboards go to their places.
#include <gtest/gtest.h>

#include "access-pane/share_dialog.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "dashboard/dialog.hpp"
#include "hub/mock.hpp"
#include "mock_client_run.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/modal_hook.hpp"

namespace tavrin_client {
namespace {

using Who = std::pair<std::string, std::string>;

struct SwitchRun : testing_support::MockClientRun {
  SwitchRun() : MockClientRun(true) {}
  void SetUp() override { ASSERT_TRUE(settle()); }

  std::optional<Who> shown() const {
    const auto& v = main->viewer();
    if (!v.identity) return std::nullopt;
    return Who{v.identity->id, v.identity->display};
  }
  // Pumps until `done` holds; false when it never does.
  template <class Done>
  bool pump_until(Done done) {
    for (int i = 0; i < 4000; ++i) {
      hooks->pump_slots(app);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

// The user signed in at the rail's foot is the Hub's local user: what the
// user sends in the Hub is credited to the person shown signed in.
TEST_F(SwitchRun, TheSignedInUserIsTheHubsLocalUser) {
  hooks->pump_slots(app);
  const hub::Account local = hub::mock::seed_accounts().front();
  EXPECT_EQ(shown(), std::optional<Who>(Who{local.key, local.name}));
}

TEST_F(SwitchRun, TheSwitchCompletesForTheNextUserAndTheQuitFlowStillEnds) {
  hooks->pump_slots(app);
  EXPECT_EQ(shown(), std::optional<Who>(Who{"ana.ruiz@example.com", "Ana Ruiz"}));
  std::vector<std::uint64_t> before;
  for (const auto& e : main->viewer().dashboards) before.push_back(e.id);
  ASSERT_FALSE(before.empty());

  // The avatar clicked: the switcher's request becomes the next drain's
  // switch, which completes once the old world is written.
  main->viewer().avatar_clicked = true;
  ASSERT_TRUE(pump_until([&] { return shown() == std::optional<Who>(Who{"ben", "Ben Okafor"}); }))
      << printed;
  EXPECT_FALSE(main->viewer().avatar_clicked);
  for (const auto& e : main->viewer().dashboards) {
    EXPECT_EQ(std::count(before.begin(), before.end(), e.id), 0) << "an old user's dashboard stayed: " << e.name;
  }
  // The new user's dashboards arrive.
  ASSERT_TRUE(settle());

  // A switch in flight used to hold every later flow back: the quit flow
  // must still end.
  app.pending_host_request = ui_shell::HostRequest{ui_shell::HostRequest::Kind::CloseFlow, {}, {}};
  EXPECT_TRUE(pump_until([&] { return printed.find(kCloseFlowDoneLine) != std::string::npos; })) << printed;
}

TEST_F(SwitchRun, AWindowsTitleIsSetOnlyWhenItChanges) {
  std::vector<std::string> set;
  const SetTitle record = [&](ui_shell::RootWindow&, std::string_view t) { set.emplace_back(t); };
  sync_window_titles(app, *state->host, record);
  sync_window_titles(app, *state->host, record);
  const std::string user = state->host->user_display();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], "dashboard \xE2\x80\x94 " + user);
  // A dashboard shown flat names it.
  dashboard::Viewer& v = main->viewer();
  v.select_now(0);
  ASSERT_TRUE(v.flat_focus());
  sync_window_titles(app, *state->host, record);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[1], "dashboard \xE2\x80\x94 " + user + " \xE2\x80\x94 " + v.dashboards[0].name);
  sync_window_titles(app, *state->host, record);
  EXPECT_EQ(set.size(), 2u);
}

// A dashboard restored to a satellite place opens a window of its own
// where it stood (at least 300 x 200); one for the main window, or any
// place while no window can be opened, joins the main viewer.
TEST_F(SwitchRun, ARestoredDashboardGoesToItsPlace) {
  const std::size_t before = main->dashboards();
  std::vector<std::pair<std::string, window_loop::WindowAttributes>> opened;
  const OpenSatellite open = [&](dashboard::DashboardEntry e, window_loop::WindowAttributes a) {
    opened.emplace_back(e.name, std::move(a));
  };
  auto arrival = [&](std::string name, document_host::Place place, std::optional<document_host::Rect4> rect) {
    document_host::Arrival a;
    a.content = dashboard::dialog::placeholder_content(std::move(name), state->kit->panels);
    a.place = place;
    a.rect = rect;
    return a;
  };
  using P = document_host::Place;
  EXPECT_FALSE(place_arrival(arrival("Rates", P::Satellite, document_host::Rect4{10, 20, 120, 900}), *main, open, 2.0));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "Rates");
  EXPECT_EQ(opened[0].second.title, "Rates");
  ASSERT_TRUE(opened[0].second.inner_size.has_value());
  EXPECT_EQ(opened[0].second.inner_size->width, 300.0);
  EXPECT_EQ(opened[0].second.inner_size->height, 900.0);
  EXPECT_EQ(opened[0].second.position, (std::optional<std::pair<int, int>>({20, 40})));
  EXPECT_EQ(main->dashboards(), before);
  EXPECT_TRUE(place_arrival(arrival("FX", P::Main, std::nullopt), *main, open, 1.0));
  EXPECT_TRUE(place_arrival(arrival("Credit", P::Satellite, document_host::Rect4{0, 0, 400, 300}), *main, {}, 1.0));
  EXPECT_EQ(main->dashboards(), before + 2);
  EXPECT_EQ(opened.size(), 1u);
}

// The host's close list over real windows: each dashboard leaves the last
// window holding it; a satellite left empty closes, the main window never;
// a key no window holds changes nothing.
TEST_F(SwitchRun, TheHostsCloseListTakesEachDashboardFromTheLastWindowHoldingIt) {
  dashboard::Viewer& v = main->viewer();
  ASSERT_GE(v.dashboards.size(), 2u);
  const std::uint64_t shared_key = v.dashboards[0].id;
  // A satellite holding a second copy under the same key (as a dashboard
  // open in two windows).
  auto payload = std::make_shared<SatellitePayload>();
  payload->dashboard = dashboard::dialog::placeholder_content("copy", state->kit->panels);
  payload->dashboard->id = shared_key;
  ui_shell::WindowRequest request;
  request.kind = ui_shell::request_kinds::kRestoredSatellite;
  request.payload = payload;
  ui_shell::RootWindow w;
  w.window_id = 2;
  w.content = hooks->build_satellite(app, request, nullptr);
  ASSERT_NE(w.content, nullptr);
  app.roots.push_back(std::move(w));
  auto& satellite = dynamic_cast<RootDashboards&>(*client_root(app.roots[1])->viewer);
  ASSERT_EQ(satellite.viewer().dashboards.size(), 1u);
  const std::size_t before = v.dashboards.size();

  close_listed_dashboards(app, {shared_key, 999'999});
  // The satellite's copy went and the emptied satellite closed.
  ASSERT_EQ(app.roots.size(), 1u);
  EXPECT_EQ(v.dashboards.size(), before);
  const auto closes = std::count_if(app.shell_commands.begin(), app.shell_commands.end(), [](const ui_shell::ShellCommand& c) {
    return c.kind == ui_shell::ShellCommand::Kind::Close;
  });
  EXPECT_EQ(closes, 1);
  // Now the main window's: removed, and the main window stays.
  app.roots[0].redraw_reasons.clear();
  close_listed_dashboards(app, {shared_key});
  EXPECT_EQ(v.dashboards.size(), before - 1);
  EXPECT_TRUE(std::none_of(v.dashboards.begin(), v.dashboards.end(),
                           [&](const dashboard::DashboardEntry& e) { return e.id == shared_key; }));
  EXPECT_EQ(app.roots[0].redraw_reasons, (std::vector<ui_shell::Reason>{"sweep"}));
  ASSERT_EQ(app.roots.size(), 1u);
}

// The host's close list reaches the windows through the drain: a key the
// host lists (as its reload of a dashboard does) takes that dashboard off
// the main window at the next pump, once.
TEST_F(SwitchRun, TheDrainTakesTheDashboardsTheHostListsOffTheScreen) {
  dashboard::Viewer& v = main->viewer();
  ASSERT_GE(v.dashboards.size(), 2u);
  const std::uint64_t key = v.dashboards[1].id;
  const std::size_t before = v.dashboards.size();
  state->host->reload_keys().push_back(key);
  hooks->pump_slots(app);
  EXPECT_EQ(v.dashboards.size(), before - 1);
  EXPECT_TRUE(std::none_of(v.dashboards.begin(), v.dashboards.end(),
                           [&](const dashboard::DashboardEntry& e) { return e.id == key; }));
  EXPECT_TRUE(state->host->reload_keys().empty());
}

// The gallery in the running client: the drawer's actions never reach the
// host and its samples stay while it lasts; closing the drawer ends it,
// with its sample dialog.
TEST_F(SwitchRun, TheGallerysDrawerKeepsItsSamplesAndEndsWhenClosed) {
  hooks->pump_slots(app);
  toggle_gallery(app, 0);
  ASSERT_TRUE(state->gallery);
  dashboard::Browser& b = main->viewer().browser;
  b.select_by_id("g-1");
  b.open_selected();
  hooks->pump_slots(app);
  EXPECT_NE(printed.find(kGalleryInertLine), std::string::npos) << printed;
  for (int i = 0; i < 4; ++i) hooks->pump_slots(app);
  EXPECT_NE(b.row_by_id("g-1"), nullptr);
  EXPECT_NE(b.row_by_id("g-7"), nullptr);
  EXPECT_TRUE(state->gallery);
  b.set_open(false);
  hooks->pump_slots(app);
  EXPECT_FALSE(state->gallery);
  EXPECT_FALSE(root->prompt.open);
}

// A Share… in the browser: the host records it and the drain takes it once,
// with the row's name; the main window's Share dialog opens on that
// dashboard, a second request while it is open is refused with its line,
// and before the boot completed a request is dropped without a word.
TEST_F(SwitchRun, AShareChosenInTheBrowserIsTakenOnceAndOpensTheShareDialog) {
  // The team feed the boot gives every modal host.
  state->teams = make_team_host(nullptr);
  root->modal.with_access(state->teams->feed, &state->people.directory);
  state->host->set_browser_open(true);
  ASSERT_TRUE(pump_until([&] { return !state->host->listing().empty(); })) << printed;
  const dashboard_persist::DashboardSummary row = state->host->listing().front();
  std::unique_ptr<DrainHost> host = bind_drain_host(app, *state->host);
  EXPECT_FALSE(host->take_share().has_value());
  dashboard::BrowserAction share;
  share.kind = dashboard::BrowserAction::Kind::Share;
  share.id = row.id;
  EXPECT_FALSE(host->browser_action(share).has_value());
  EXPECT_EQ(host->take_share(), (std::optional<std::pair<std::string, std::string>>({row.id, row.name})));
  EXPECT_FALSE(host->take_share().has_value());

  printed.clear();
  deliver_share_request(app, dashboard_share_subject(row.id, row.name));
  EXPECT_EQ(printed, "[access] Share\xE2\x80\xA6 on " + row.name + "\n");
  ClientRoot* main = client_root(app.roots[0]);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->modal.share_open());
  ASSERT_TRUE(main->modal.share_dialog()->target());
  EXPECT_EQ(main->modal.share_dialog()->target()->resource, access_core::ResourceRef::asset("DASHBOARD", row.id, 0));
  EXPECT_EQ(main->modal.share_dialog()->title(), "Share " + row.name);
  printed.clear();
  deliver_share_request(app, dashboard_share_subject(row.id, row.name));
  EXPECT_EQ(printed, "[access] Share\xE2\x80\xA6 on " + row.name +
                         ": another room is open (one modal per window; close it first)\n");
  main->modal.close_share_dialog();
  auto init = std::move(app.init);
  printed.clear();
  deliver_share_request(app, dashboard_share_subject(row.id, row.name));
  EXPECT_TRUE(printed.empty());
  app.init = std::move(init);
}

// A share dialog opened for another window (the Dashboards window's
// Share…) brings the main window forward, and once it closes the window
// that asked gets the keys back, when it still shows; a dialog the main
// window asked for itself hands nothing on.
TEST_F(SwitchRun, TheWindowThatAskedForTheShareDialogTakesTheKeysBackOnceItCloses) {
  state->teams = make_team_host(nullptr);
  root->modal.with_access(state->teams->feed, &state->people.directory);
  state->host->set_browser_open(true);
  ASSERT_TRUE(pump_until([&] { return !state->host->listing().empty(); })) << printed;
  const dashboard_persist::DashboardSummary row = state->host->listing().front();
  constexpr ui_shell::WindowId kBrowser = 77;
  app.browser.emplace();
  app.browser->window_id = kBrowser;
  const auto focused = [&] {
    std::vector<ui_shell::WindowId> out;
    for (const ui_shell::ShellCommand& c : std::exchange(app.shell_commands, {}))
      if (c.kind == ui_shell::ShellCommand::Kind::Focus) out.push_back(c.window);
    return out;
  };
  struct Case {
    const char* name;
    std::optional<ui_shell::WindowId> from;
    bool shown_at_close;  // the Dashboards window still shows when the dialog closes
    std::vector<ui_shell::WindowId> after_close;
  };
  const Case cases[] = {
      {"asked by the Dashboards window", kBrowser, true, {kBrowser}},
      {"the Dashboards window gone meanwhile", kBrowser, false, {}},
      {"asked by the main window", std::nullopt, true, {}},
  };
  ClientRoot* main = client_root(app.roots[0]);
  ASSERT_NE(main, nullptr);
  for (const Case& c : cases) {
    app.browser->visible = true;
    (void)focused();
    deliver_share_request(app, dashboard_share_subject(row.id, row.name), c.from);
    ASSERT_TRUE(main->modal.share_open()) << c.name;
    EXPECT_EQ(focused(), std::vector<ui_shell::WindowId>{app.roots[0].window_id}) << c.name;
    return_from_dialog(app);  // still open: the keys stay
    EXPECT_TRUE(focused().empty()) << c.name;
    app.browser->visible = c.shown_at_close;
    main->modal.close_share_dialog();
    return_from_dialog(app);
    EXPECT_EQ(focused(), c.after_close) << c.name;
    return_from_dialog(app);  // once only
    EXPECT_TRUE(focused().empty()) << c.name;
  }
}

}  // namespace
}  // namespace tavrin_client
