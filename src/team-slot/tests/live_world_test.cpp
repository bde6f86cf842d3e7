// The team slot's live arm end to end: the access machine over a real
// session and REST client against the loopback back-end's access world,
// which is seeded like the mock. The live slot's teams and grants must come
// out as the mock's do.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "access-core/lookups.hpp"
#include "access_world.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "fakes.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "team-slot/feed.hpp"

namespace team_slot_test {
namespace {

using namespace std::chrono_literals;
namespace fk = machine_shell::testing;

// `Me` makes the first seeded person the local user, whom ordered() needs. Both worlds get a
// directory built here, so a difference in the holders comes from the services and not from the
// people.
identity_core::Directory seeded_directory() {
  identity_core::Directory d;
  const auto people = access_mock::seed_people();
  d.apply(identity_core::directory_event::Me{people[0]});
  d.apply(identity_core::directory_event::Users{people});
  return d;
}

// Sorts the holders before they are compared, so that the order in which each service lists them
// does not matter. The directory must have had its `Me` event, since d.me() is dereferenced.
std::vector<access_core::AccessHolder> ordered(const access_pane::GrantsInfo& g, const access_pane::AccessAdapter& m,
                                               const identity_core::Directory& d) {
  return access_core::sorted_holders(g.holders, {access_core::Principal::user(d.me()->principal.text), m.teams, &d});
}

TEST(TeamSlotLiveWorld, TeamsAndGrantsMatchTheMock) {
  const auto chan = access_core::ResourceRef::channel("42");
  const auto dash = access_core::ResourceRef::asset("DASHBOARD", "1001", 0);

  // The mock's answers.
  FakeWorld mock_world;
  mock_world.people = seeded_directory();
  auto mock_feed = TeamFeed::seeded_mock();
  TeamSlot mock_slot(mock_feed);
  mock_slot.pump(mock_world, 0);

  fake_backend::FakeBackend fake;
  fake_backend::serve_access_world(fake);
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "team-slot-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  // Declared outside the block below, as are the session and the fake back-end, so the live slot
  // and feed handles are released before these are.
  auto pool = std::make_shared<fk::LaneThread>([] {});
  {
    testing::internal::CaptureStderr();
    auto live_feed =
        TeamFeed::go_live(machine_shell::session_port(session.shared()), machine_shell::rest_port(client), pool);
    TeamSlot live_slot(live_feed);
    FakeWorld live_world;
    live_world.people = seeded_directory();
    // Repeats ingest and pump until `done` holds, for at most 2000 rounds of 5 ms sleep, so about
    // 10 s or more before it gives up. Events go in first so that the same round's pump can see
    // their effect. The round number serves as the slot's clock and starts again at 0 with each
    // call.
    auto run_until = [&](auto done) {
      for (int i = 0; i < 2000 && !done(); ++i) {
        for (auto& e : session.take_events()) live_feed->ingest(std::move(e));
        live_slot.pump(live_world, i);
        std::this_thread::sleep_for(5ms);
      }
      return done();
    };
    ASSERT_TRUE(run_until([&] { return live_feed->model.teams_revision > 0 && !live_feed->model.teams.empty(); }));
    EXPECT_TRUE(live_feed->model.flag);
    EXPECT_EQ(live_feed->model.is_admin, mock_feed->model.is_admin);
    EXPECT_EQ(live_feed->model.teams, mock_feed->model.teams);

    for (const auto& resource : {chan, dash}) {
      SCOPED_TRACE(access_core::debug_text(resource));
      for (auto* feed : {mock_feed.get(), live_feed.get()}) feed->model.apply_intent(access_pane::intent::Watch{resource});
      // One pump is enough for the mock, as the assertion after it requires; the live arm needs
      // rounds of run_until, because its answer crosses the session and REST client.
      mock_slot.pump(mock_world, 1);
      ASSERT_TRUE(mock_feed->model.grants_info);
      ASSERT_TRUE(run_until([&] { return live_feed->model.grants_info.has_value(); }));
      const auto& want = *mock_feed->model.grants_info;
      const auto& got = *live_feed->model.grants_info;
      // Grants left over from the channel's round would show up here as a mismatch in the
      // dashboard's.
      EXPECT_EQ(got.resource, want.resource);
      EXPECT_EQ(ordered(got, live_feed->model, live_world.people), ordered(want, mock_feed->model, mock_world.people));
      EXPECT_EQ(got.organisation_wide, want.organisation_wide);
      EXPECT_EQ(got.can_edit, want.can_edit);
    }
    // The admin channel's Auth event makes the machine fetch the role's
    // members again.
    auto member_fetches = [&] {
      std::size_t n = 0;
      for (const auto& r : fake.requests()) n += r.target == "/api/auth/role/2/member";
      return n;
    };
    // Loading the teams may already have fetched these members, so the test looks for a rise and
    // not for a first request. The count is taken before the push: taken later, it could include
    // the very fetch that run_until waits for.
    const std::size_t before = member_fetches();
    fake.push(fake_backend::access_event("ROLE_MEMBERSHIP_CHANGE", {2}));
    EXPECT_TRUE(run_until([&] { return member_fetches() > before; }));
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
}  // namespace team_slot_test
