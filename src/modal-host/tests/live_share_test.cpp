// The Share dialog of a modal host on the live arm: against the loopback
// back-end's access world, which is seeded like the mock, a dashboard's
// dialog shows the same holders, in the same order and with the same
// roles, as the dialog over the mock access service.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "access-mock/mock_access.hpp"
#include "access-pane/share_dialog.hpp"
#include "access_world.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "host_fixture.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "team-slot/feed.hpp"

namespace modal_host::testing {
namespace {

using namespace std::chrono_literals;

// The first seeded person is also applied as Me, so the seed list must not be empty. Both hosts
// borrow the one directory built from it, which keeps differences in people data out of the
// comparison.
identity_core::Directory seeded_directory() {
  identity_core::Directory d;
  const auto people = access_mock::seed_people();
  d.apply(identity_core::directory_event::Me{people[0]});
  d.apply(identity_core::directory_event::Users{people});
  return d;
}

// What is compared of a dialog row. The defaulted equality lets whole vectors be compared, so a
// different order fails as well as a different role; a row without a role prints as "name/-".
struct Shown {
  std::string name;
  std::optional<std::string> role;
  bool is_me = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};
void PrintTo(const Shown& s, std::ostream* os) { *os << s.name << "/" << s.role.value_or("-") << (s.is_me ? "/me" : ""); }

// Reads the rows as the dialog's last refresh left them, so a frame must have run since the model
// changed.
std::vector<Shown> shown(const ModalHost& host) {
  std::vector<Shown> out;
  for (const access_pane::GrantRow& r : host.share_dialog()->rows()) out.push_back({r.name, r.role_text, r.is_me});
  return out;
}

TEST(LiveShare, ADashboardsShareDialogShowsTheMocksHolders) {
  const auto target = access_core::sharing::dashboard_texts("1001", "Rates");
  const identity_core::Directory directory = seeded_directory();

  // The mock's dialog.
  auto mock_feed = team_slot::TeamFeed::seeded_mock();
  Host mock(mock_feed, directory);
  settle(*mock_feed);
  ASSERT_TRUE(mock.host.open_share(target));
  // Opening only hands the model a Watch: settling lets the mock answer it, and the frame then
  // brings the report into the dialog.
  settle(*mock_feed);
  mock.frame();
  ASSERT_TRUE(mock.host.share_dialog()->access_info());
  const std::vector<Shown> want = shown(mock.host);
  // Without this, two empty dialogs would compare equal and the test would prove nothing.
  ASSERT_FALSE(want.empty());

  fake_backend::FakeBackend fake;
  fake_backend::serve_access_world(fake);
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "modal-host-live"});
  auth::AuthSession& session = live_session.session();
  auto pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  ::testing::internal::CaptureStderr();
  {
    // The feed, host and slot live in this inner block, so they are destroyed before the session
    // and back-end declared outside it.
    auto live_feed = team_slot::TeamFeed::go_live(machine_shell::session_port(session.shared()),
                                                  machine_shell::rest_port(live_session.rest()), pool);
    Host live(live_feed, directory);
    team_slot::TeamSlot slot(live_feed);
    World world;
    world.hosts = {&live.host};
    world.people = &directory;
    auto run_until = [&](auto done) {
      // Events go into the feed before the slot's pump, and the frame comes last so the dialog
      // sees this pass's result. With 5 ms of sleep a pass, a condition that never holds gives up
      // after at least 10 s.
      for (int i = 0; i < 2000 && !done(); ++i) {
        for (auto& e : session.take_events()) live_feed->ingest(std::move(e));
        // The pump's clock is the pass number, not real time: it moves 1 per pass.
        slot.pump(world, i);
        live.frame();
        std::this_thread::sleep_for(5ms);
      }
      // Asked once more, since the last pass may have met the condition.
      return done();
    };
    ASSERT_TRUE(run_until([&] { return !live_feed->model.teams.empty(); }));
    ASSERT_TRUE(live.host.open_share(target));
    ASSERT_TRUE(run_until([&] { return live.host.share_dialog()->access_info().has_value(); }));
    live.frame();
    EXPECT_EQ(shown(live.host), want);
    EXPECT_EQ(live.host.share_dialog()->access_info()->organisation_wide,
              mock.host.share_dialog()->access_info()->organisation_wide);
    // The cards follow the report, as the mock's do.
    ASSERT_EQ(live.host.share_dialog()->cards().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(live.host.share_dialog()->cards()[i].enabled, mock.host.share_dialog()->cards()[i].enabled) << i;
      EXPECT_EQ(live.host.share_dialog()->cards()[i].selected, mock.host.share_dialog()->cards()[i].selected) << i;
    }
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace modal_host::testing
