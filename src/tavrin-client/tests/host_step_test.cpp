// The drain's host step over the mock run: the store's principal at the
// rail's foot; a switch asked for completes in a later pump (the old user's
// dashboards leave, the next user is shown and their dashboards arrive),
// after which the quit flow still ends; the windows' titles follow the
// user and the flat dashboard; restored dashboards go to their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dashboard/dialog.hpp"
#include "mock_client_run.hpp"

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

}  // namespace
}  // namespace tavrin_client
