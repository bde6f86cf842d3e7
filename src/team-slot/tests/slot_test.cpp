#include <gtest/gtest.h>

#include "access-core/sharing.hpp"
#include "access-mock/mock_access.hpp"
#include "fakes.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "team-slot/feed.hpp"

namespace team_slot_test {
namespace {

namespace fk = machine_shell::testing;
using access_pane::intent::CreateTeam;

// Captures standard error around `f` and answers it.
template <class F>
std::string stderr_of(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A seeded mock feed, its slot, and one root window with a modal host.
struct MockRig {
  std::shared_ptr<TeamFeed> feed = TeamFeed::seeded_mock();
  TeamSlot slot{feed};
  FakeHost host;
  FakeWorld world;
  MockRig() { world.hosts = {&host}; }
};

TEST(TeamSlot, MockArmPumpsAndThenLetsTheLoopSleep) {
  MockRig rig;
  auto& [feed, slot, host, world] = rig;
  EXPECT_TRUE(feed->has_work());  // nothing pumped yet
  EXPECT_EQ(feed->next_wake(1000, 0), 1017);  // a zero period counts as 16.667 ms
  EXPECT_EQ(feed->next_wake(1000, 20), 1020);
  slot.pump(world, 1000);
  EXPECT_TRUE(feed->model.flag);
  ASSERT_EQ(feed->model.teams.size(), 3u);
  EXPECT_EQ(feed->model.teams[0].name, "Admins");
  EXPECT_TRUE(feed->directory_sent);
  EXPECT_FALSE(feed->has_work());
  EXPECT_EQ(feed->next_wake(2000, 16.667), std::nullopt);  // an idle mock lets the loop sleep
  feed->model.apply_intent(CreateTeam{"Rates"});
  EXPECT_TRUE(feed->has_work());
  slot.pump(world, 2000);
  EXPECT_FALSE(feed->has_work());
  EXPECT_EQ(feed->model.teams.size(), 4u);
}

TEST(TeamSlot, RefusalLineOncePerRefusalRevision) {
  auto feed = TeamFeed::seeded_mock();
  TeamSlot slot(feed);
  FakeWorld world;
  slot.pump(world, 0);
  feed->model.apply_intent(CreateTeam{"  RESEARCH "});
  const std::string first = stderr_of([&] { slot.pump(world, 1); });
  EXPECT_EQ(first, "[access] refused -- A team with that name exists already.\n");
  EXPECT_EQ(stderr_of([&] { slot.pump(world, 2); }), "");
  // A server text is log-safe in the line.
  feed->model.failure = "bad\nline";
  ++feed->model.failure_revision;
  EXPECT_EQ(stderr_of([&] { slot.pump(world, 3); }), "[access] refused -- bad\\nline\n");
}

TEST(TeamSlot, MockArmDropsSessionEventsWithItsLine) {
  auto feed = TeamFeed::seeded_mock();
  const std::string text = stderr_of([&] { feed->ingest(auth::event::Disconnected{}); });
  EXPECT_EQ(text, "[team-slot] session event on the mock arm; dropped -- no session exists here\n");
  EXPECT_TRUE(feed->model.queue.empty());
}

TEST(TeamSlot, PickerRequestsAreAskedOneAtATimeAndResolved) {
  MockRig rig;
  auto& [feed, slot, host, world] = rig;
  slot.pump(world, 0);
  host.open = true;  // the configure dialog
  world.dashboards.push_back({GeneralAccessRequest::Kind::Dashboard, "1001", "Rates desk", 0});
  world.channels.push_back({GeneralAccessRequest::Kind::Channel, "42", "desk", 0});
  slot.pump(world, 10);
  EXPECT_TRUE(host.picker_titles.empty());
  EXPECT_EQ(slot.requests().size(), 2u);
  host.open = false;
  slot.pump(world, 20);
  EXPECT_EQ(host.picker_titles, std::vector<std::string>{"#desk"});  // channels first
  EXPECT_EQ(world.repaints, std::vector<std::size_t>{0});
  slot.pump(world, 30);  // the picker stays open: the dashboard waits
  EXPECT_EQ(host.picker_titles.size(), 1u);

  // "A team…" on the channel grants the team the channel's middle role.
  host.outcome = {{GeneralAccessRequest::Kind::Channel, "42", "desk", 0}, {1, 3}};
  host.open = false;
  const std::string born = stderr_of([&] { slot.pump(world, 40); });
  EXPECT_NE(born.find("[access] #desk: born Grant { principal: Team(3), resource: Channel(\"42\"), role: 1 }"),
            std::string::npos)
      << born;
  EXPECT_EQ(host.picker_titles.back(), "Rates desk");
  // "Everyone" on the dashboard: the store's flag follows the accepted answer.
  host.outcome = {{GeneralAccessRequest::Kind::Dashboard, "1001", "Rates desk", 0}, {2, std::nullopt}};
  slot.pump(world, 50);
  EXPECT_EQ(world.visible, (std::vector<std::pair<std::string, bool>>{{"1001", true}}));
  EXPECT_FALSE(feed->model.failure);
}

// Each answer of "Who can see this?" as the pump resolves it: the whole line
// written, and whether anything reached the service.
TEST(TeamSlot, EachPickerAnswerSaysWhatBecameOfIt) {
  using Kind = GeneralAccessRequest::Kind;
  const GeneralAccessRequest dashboard{Kind::Dashboard, "1001", "Rates desk", 0};
  const GeneralAccessRequest channel{Kind::Channel, "42", "desk", 0};
  struct Case {
    const char* what;
    GeneralAccessRequest request;
    GeneralAccessChoice choice;
    std::string line;
    bool sent;
  };
  const Case cases[] = {
      {"just me", dashboard, {0, std::nullopt},
       "[access] Rates desk: stays private (mock: no creator stamp -- the Share dialog reads the fixture)\n", false},
      {"a team but none chosen", dashboard, {1, std::nullopt},
       "[access] Rates desk: this kind has no rung for a team -- stays private\n", false},
      {"a team but none chosen, channel", channel, {1, std::nullopt},
       "[access] #desk: this kind has no rung for a team -- stays private\n", false},
      {"an option the picker lacks", channel, {7, std::nullopt},
       "[access] #desk: an answer 7 the picker does not offer; dropped\n", false},
      // A dashboard's only role is Viewer: a team gets that.
      {"a team on a dashboard", dashboard, {1, 3},
       "[access] Rates desk: born Grant { principal: Team(3), resource: Asset(\"DASHBOARD\", \"1001\", 0), role: 0 }\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MockRig rig;
    auto& [feed, slot, host, world] = rig;
    slot.pump(world, 0);
    const std::uint64_t before = feed->model.revision;
    host.outcome = {c.request, c.choice};
    const std::string text = stderr_of([&] { slot.pump(world, 10); });
    EXPECT_EQ(text, c.line);
    // What was sent comes back from the mock service as a changed model.
    EXPECT_EQ(feed->model.revision != before, c.sent);
    EXPECT_TRUE(slot.outcomes().empty());
  }
}

TEST(TeamSlot, ARefusedDashboardChangeNeverReachesTheMockStore) {
  auto mock = std::make_unique<access_mock::MockAccess>(access_mock::seed());
  mock->set_local_user(access_core::Principal::user(access_mock::seed_people()[1].principal.text));  // no owner grant
  auto feed = std::make_shared<TeamFeed>(Arm::Mock, std::move(mock));
  TeamSlot slot(feed);
  FakeHost host;
  FakeWorld world;
  world.hosts = {&host};
  slot.pump(world, 0);
  host.outcome = {{GeneralAccessRequest::Kind::Dashboard, "1001", "Rates desk", 0}, {2, std::nullopt}};
  const std::string text = stderr_of([&] { slot.pump(world, 10); });
  EXPECT_TRUE(world.visible.empty());
  EXPECT_NE(text.find("[access] refused -- You don't have permission to do that."), std::string::npos);
  // The share dialog's own change is held to the same rule.
  host.shown = true;
  host.intents = {access_pane::intent::SetGeneralAccess{access_core::ResourceRef::asset("DASHBOARD", "1001", 0), 1}};
  slot.refresh(host, world.people);
  EXPECT_EQ(host.changes.size(), 1u);
  slot.pump(world, 20);
  EXPECT_TRUE(world.visible.empty());
}

TEST(TeamSlot, ChannelKeysOnlyFromThisSessionsNewChannels) {
  MockRig rig;
  auto& [feed, slot, host, world] = rig;
  slot.pump(world, 0);
  world.created = {{"desk", 5}};  // another channel named "desk", before the question
  world.channels.push_back({GeneralAccessRequest::Kind::Channel, std::nullopt, "desk", 0});
  slot.pump(world, 100);  // asked at 100
  ASSERT_TRUE(host.picker);
  host.outcome = {*host.picker, {2, std::nullopt}};  // the request the picker was opened for
  host.open = false;
  slot.pump(world, 200);
  EXPECT_EQ(slot.outcomes().size(), 1u) << "waits for this session's channel";
  EXPECT_TRUE(feed->model.queue.empty());
  const std::string late = stderr_of([&] { slot.pump(world, 200 + kKeyWaitMs + 1); });
  EXPECT_EQ(late, "[access] #desk: its share key never arrived -- stays private (the lane's deadline)\n");
  EXPECT_TRUE(slot.outcomes().empty());

  // Two new channels of the name: ambiguous, so private.
  world.created = {{"desk", 300}, {"desk", 301}};
  host.outcome = {{GeneralAccessRequest::Kind::Channel, std::nullopt, "desk", 250}, {2, std::nullopt}};
  const std::string two = stderr_of([&] { slot.pump(world, 40000); });
  EXPECT_EQ(two, "[access] #desk: more than one new channel has that name -- stays private\n");
  // One: resolved with that key.
  world.created = {{"desk", 300}};
  host.outcome = {{GeneralAccessRequest::Kind::Channel, std::nullopt, "desk", 250}, {0, std::nullopt}};
  EXPECT_EQ(stderr_of([&] { slot.pump(world, 40001); }),
            "[access] #desk: stays private (mock: no creator stamp -- the Share dialog reads the fixture)\n");
}

// A channel asked without its key takes the key the hub comes to know for
// its name: the one that was not there when the question was asked, never
// the other user's channel of the same name that was.
TEST(TeamSlot, AChannelWithoutItsKeyTakesTheNewcomerOfItsName) {
  MockRig rig;
  auto& [feed, slot, host, world] = rig;
  slot.pump(world, 0);
  world.created = {{"desk", 5}};  // key-0: there before the question
  world.channels.push_back({GeneralAccessRequest::Kind::Channel, std::nullopt, "desk", 0});
  slot.pump(world, 100);
  ASSERT_TRUE(host.picker);
  EXPECT_EQ(host.picker->known_keys, std::vector<std::string>{"key-0"});
  host.outcome = {*host.picker, {2, std::nullopt}};
  host.open = false;
  slot.pump(world, 200);
  ASSERT_EQ(slot.outcomes().size(), 1u);
  world.created.push_back({"desk", 250});  // key-1: the new channel, listed a moment later
  const std::string text = stderr_of([&] { slot.pump(world, 300); });
  EXPECT_NE(text.find("[access] #desk: born "), std::string::npos) << text;
  EXPECT_TRUE(slot.outcomes().empty());
  const auto* sent = feed->mock()->resource(access_core::ResourceRef::channel("key-1"));
  ASSERT_NE(sent, nullptr) << "the grant went to the newcomer";
  EXPECT_EQ(sent->level, access_core::kOrganisation);
  EXPECT_EQ(feed->mock()->resource(access_core::ResourceRef::channel("key-0")), nullptr);
}

TEST(TeamSlot, RefreshDrainsShareIntentsAndRebuildsOnChange) {
  MockRig rig;
  auto& [feed, slot, host, world] = rig;
  world.teams_window = false;
  host.shown = true;
  host.intents = {access_pane::intent::Watch{access_core::ResourceRef::channel("42")},
                  access_pane::intent::ShowTeam{2}};
  slot.refresh(host, world.people);
  EXPECT_TRUE(host.closed);
  EXPECT_EQ(host.open_team, 2u);
  EXPECT_FALSE(feed->model.watched) << "the close's Watch of nothing applied after the first";
  EXPECT_EQ(host.rebuilds, 1);
  slot.refresh(host, world.people);
  EXPECT_EQ(host.rebuilds, 1);  // nothing moved
  ++host.interactions;
  slot.refresh(host, world.people);
  EXPECT_EQ(host.rebuilds, 2);
  EXPECT_EQ(stderr_of([&] { slot.pump(world, 0); }),
            "[access] Teams & people: this session has no Teams window (refused at boot; the layer arm is owed)\n");
}

// ---- the live arm over a fake access shell ----------------------------------------------

struct LiveRig {
  std::shared_ptr<fk::FakeSession> session = std::make_shared<fk::FakeSession>();
  std::shared_ptr<fk::FakeRest> rest = std::make_shared<fk::FakeRest>();
  std::shared_ptr<fk::ManualPool> pool = std::make_shared<fk::ManualPool>();
  std::shared_ptr<TeamFeed> feed;
  LiveRig() {
    testing::internal::CaptureStderr();
    feed = TeamFeed::go_live(session, rest, pool);
    live_line = testing::internal::GetCapturedStderr();
  }
  // A pump still queued holds the shell, and the shell holds the pool.
  ~LiveRig() { pool->discard(); }
  std::string live_line;
};

TEST(TeamSlotLive, DirectoryOncePerVersionAndNoFrameWakes) {
  LiveRig rig;
  EXPECT_EQ(rig.live_line, std::string(kLiveLine) + "\n");
  TeamSlot slot(rig.feed);
  FakeWorld world;
  slot.pump(world, 0);  // the snapshot and the first refresh: one pump job
  EXPECT_EQ(rig.pool->queued(), 1u);
  rig.pool->run_all();
  slot.pump(world, 1);
  EXPECT_EQ(rig.pool->queued(), 0u) << "the same version is not sent again";
  world.version = 2;
  slot.pump(world, 2);
  EXPECT_EQ(rig.pool->queued(), 1u);
  EXPECT_EQ(rig.feed->next_wake(3, 16.667), std::nullopt);  // the live arm never asks for frames
}

// The window loop sleeps until an event: what a window hands the model
// (a new team) is due at once, and stays due until a pump has taken it to
// the shell and submitted the shell's pump job; the request then leaves
// with that job, whether or not anything else wakes the loop.
TEST(TeamSlotLive, AWindowsRequestIsDueAtOnceUntilAPumpHasSentIt) {
  LiveRig rig;
  TeamSlot slot(rig.feed);
  FakeWorld world;
  EXPECT_NE(rig.feed->next_wake(0, 16.667), std::nullopt) << "the first refresh is owed";
  slot.pump(world, 0);
  rig.pool->run_all();
  EXPECT_EQ(rig.feed->next_wake(1, 16.667), std::nullopt) << "the refresh waits for its reply: no frames";
  const std::size_t in_flight = rig.feed->model.in_flight.size();
  rig.feed->model.apply_intent(access_pane::intent::CreateTeam{"desk"});
  EXPECT_EQ(rig.feed->next_wake(2, 16.667), std::optional<std::int64_t>(19));
  slot.pump(world, 2);
  EXPECT_EQ(rig.feed->model.in_flight.size(), in_flight + 1) << "the create is the backend's";
  EXPECT_EQ(rig.feed->next_wake(3, 16.667), std::nullopt) << "handed over with its pump job";
  ASSERT_EQ(rig.pool->queued(), 1u) << "the shell's pump job carries it to the machine";
  rig.pool->run_all();
  EXPECT_FALSE(rig.feed->live()->has_unsent());
}

TEST(TeamSlotLive, RefusedBelowThePanesAndNothingQueuedIsLost) {
  LiveRig rig;
  TeamSlot slot(rig.feed);
  FakeWorld world;
  slot.pump(world, 0);
  const auto chan = access_core::ResourceRef::channel("42");
  auto& m = rig.feed->model;
  m.apply_intent(access_pane::intent::Grant{access_core::Principal::user("A@X"), chan, 7});           // unknown role
  m.apply_intent(access_pane::intent::SetGeneralAccess{chan, 3});                                  // unknown level
  m.apply_intent(access_pane::intent::AddMember{access_core::Principal::of_team(3), 2});            // a team as member
  m.apply_intent(access_pane::intent::Grant{access_core::Principal::user("b@x"), chan, 1});         // fine: to the shell
  const std::string text = stderr_of([&] { slot.pump(world, 1); });
  EXPECT_EQ(count(text, "[access] refused -- "), 1u);
  EXPECT_EQ(m.failure, std::string(access_core::sharing::kTeamNotPerson));  // the last refusal's text
  ASSERT_EQ(m.in_flight.size(), 2u) << "the refresh and the valid grant still wait for the service";
  EXPECT_TRUE(m.grant_pending(chan, access_core::Principal::user("b@x")));
  EXPECT_FALSE(m.grant_pending(chan, access_core::Principal::user("A@X")));
}

TEST(LiveGlue, OutcomesBecomeEventsAndBadEntriesAreDropped) {
  namespace ta = tavrin_access;
  namespace ao = ta::access_outcome;
  const auto schema = access_core::ResourceRef::asset("DATA_SCHEMA", "sales", 1);
  ao::Sharing s;
  s.resource_id = "sales";
  s.kind = {ta::ResourceKind::Kind::Asset, "DATA_SCHEMA"};
  s.entries = {{ta::grantee::User{identity_core::Principal::user("Ann@X")}, ta::AccessLevel::Owner},
               {ta::grantee::Team{3}, std::nullopt},
               {ta::grantee::User{identity_core::Principal{static_cast<identity_core::Principal::Kind>(7), "x"}},
                ta::AccessLevel::Viewer},
               {ta::grantee::Team{4}, static_cast<ta::AccessLevel>(9)}};
  s.everyone = true;
  s.can_manage = true;
  fk::LogCapture log;
  const auto e = access_core::live::to_event(s, schema);
  ASSERT_TRUE(e);
  const auto& g = std::get<access_core::event::Grants>(*e);
  EXPECT_EQ(g.resource, schema) << "the watched reference, write flag included";
  ASSERT_EQ(g.holders.size(), 2u);
  EXPECT_EQ(g.holders[0], (access_core::AccessHolder{access_core::Principal::user("ann@x"), std::nullopt, 2}));
  EXPECT_EQ(g.holders[1].role, access_core::kNoRole);
  EXPECT_EQ(log.matching("dropped").size(), 2u);

  ao::World w;
  w.teams = {{"quant", {identity_core::Principal::user("Q@X")}, {}, 3, false, true, false},
             {"Admins", {}, {}, 1, true, true, false}};
  w.can_create_teams = true;
  const auto t = std::get<access_core::event::Teams>(*access_core::live::to_event(w, std::nullopt));
  ASSERT_EQ(t.teams.size(), 2u);
  EXPECT_TRUE(t.teams[0].admins);
  EXPECT_TRUE(t.teams[1].can_edit_members);   // can-manage
  EXPECT_FALSE(t.teams[1].can_manage_team);   // can-delete
  EXPECT_EQ(t.teams[1].members[0].text, "q@x");
  EXPECT_EQ(std::get<access_core::event::Flag>(*access_core::live::to_event(ao::Status{1}, std::nullopt)).flag, true);
  EXPECT_EQ(access_core::live::to_level(3), std::nullopt);
  EXPECT_EQ(access_core::live::to_level(2), ta::AccessLevel::Owner);
}

}  // namespace
}  // namespace team_slot_test
