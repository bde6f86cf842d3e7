/*
 * Drives MockAccess from the outside with GoogleTest: a test sends a request, pumps, then checks
 * what take_events hands out. The seed supplies the starting teams, grants and people, and settled
 * also drains the first flag and team list, so that later events come from the test's own steps.
 * answer_of pumps and looks up one request's outcome, dropping the other events it meets, so tests
 * that check event order pump by hand. The expected ids, counts and positions are tied to the
 * seed, and a change there has to be carried through here.
 */
#include <gtest/gtest.h>

#include "access-core/sharing.hpp"
#include "access-mock/mock_access.hpp"

namespace access_mock {
namespace {

using access_core::AccessError;
using access_core::Outcome;
using Kind = access_core::AccessError::Kind;
namespace ev = access_core::event;

// Counts people from 1: person(1) is index 0 of seed_people and person(7) is index 6. An n of 0
// wraps to a huge index, so at throws std::out_of_range, as it does for 8.
Principal person(std::size_t n) { return Principal::user(seed_people().at(n - 1).principal.text); }

// Pumps once and answers the outcome of request `req`.
Outcome answer_of(MockAccess& m, std::uint64_t req) {
  m.pump(0);
  for (const AccessEvent& e : m.take_events()) {
    // Creating a team is answered by Created and the other requests by Done, so both kinds are
    // searched for the number.
    if (const auto* d = std::get_if<ev::Done>(&e); d && d->request == req) return d->outcome;
    if (const auto* c = std::get_if<ev::Created>(&e); c && c->request == req) return c->outcome;
  }
  // The empty Outcome returned below counts as a success, so an EXPECT_TRUE around the call would
  // still pass; this recorded failure is what makes the test fail.
  ADD_FAILURE() << "no answer for " << req;
  return {};
}

// A seeded mock with its first events taken.
MockAccess settled() {
  MockAccess m = seed();
  m.pump(0);
  // Drops the seed's Flag and Teams. Left in, they would come before the first answer, and a check
  // for one event would find three.
  m.take_events();
  return m;
}

TEST(MockAccess, SeedThenPumpGivesFlagThenTeams) {
  MockAccess m = seed();
  // Events are owed right after seeding, but nothing is visible until the first pump.
  EXPECT_TRUE(m.take_events().empty());
  m.pump(0);
  const auto events = m.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(access_core::debug_text(events[0]), "Flag(true)");
  // The list is not in id order: quant, id 3, stands before research, id 2. Indexes into teams
  // below follow this order, so teams[0] is Admins.
  EXPECT_EQ(access_core::debug_text(events[1]), "Teams([Admins#1, quant#3, research#2], is_admin=true)");
  const auto& teams = std::get<ev::Teams>(events[1]).teams;
  EXPECT_TRUE(teams[0].managers.empty());
  EXPECT_FALSE(teams[0].can_manage_team);  // never for the administrators team
  EXPECT_TRUE(teams[0].can_edit_members);
  m.pump(0);
  EXPECT_TRUE(m.take_events().empty());  // the flag goes out once
}

TEST(MockAccess, RefusalsByTable) {
  const ResourceRef channel = ResourceRef::channel("42");
  const ResourceRef dashboard = ResourceRef::asset("DASHBOARD", "1001", 0);
  // The call takes the mock as a parameter, so the table is built once while each case runs on its
  // own fresh instance.
  struct Case {
    const char* what;
    std::function<std::uint64_t(MockAccess&)> call;
    Outcome want;
  };
  // "  RESEARCH " collides with research, so names are compared without outer blanks and without
  // regard to case. Ids 9 and 99 belong to no seeded team, and are answered NotFound both as a
  // target and as a grant's holder.
  const Case cases[] = {
      {"revoke derived", [&](MockAccess& m) { return m.revoke(channel, person(3)); },
       std::unexpected(AccessError::derived(2))},
      {"revoke nobody", [&](MockAccess& m) { return m.revoke(channel, person(6)); },
       std::unexpected(AccessError::of(Kind::NotFound))},
      {"name exists", [](MockAccess& m) { return m.create_team("  RESEARCH "); },
       std::unexpected(AccessError::of(Kind::NameExists))},
      {"slash", [](MockAccess& m) { return m.create_team("x / y"); },
       std::unexpected(AccessError::rejected("Team names can't contain '/'"))},
      {"blank", [](MockAccess& m) { return m.create_team("   "); },
       std::unexpected(AccessError::rejected("Enter a team name"))},
      {"delete admins", [](MockAccess& m) { return m.delete_team(1); },
       std::unexpected(AccessError::of(Kind::PermissionDenied))},
      {"manager on admins", [](MockAccess& m) { return m.make_manager(1, person(2)); },
       std::unexpected(AccessError::of(Kind::PermissionDenied))},
      {"missing team grant", [&](MockAccess& m) { return m.grant(dashboard, Principal::of_team(99), 0); },
       std::unexpected(AccessError::of(Kind::NotFound))},
      {"remove non-member", [](MockAccess& m) { return m.remove_member(3, person(2)); },
       std::unexpected(AccessError::of(Kind::NotFound))},
      {"remove non-manager", [](MockAccess& m) { return m.remove_manager(3, person(2)); },
       std::unexpected(AccessError::of(Kind::NotFound))},
      {"deleted team", [](MockAccess& m) { return m.add_member(9, person(2)); },
       std::unexpected(AccessError::of(Kind::NotFound))},
      // Refused below the panes: roles outside the kind's list, levels
      // other than 0 and 1, teams as members or managers, agents (which the
      // live service does not find).
      {"editor on a dashboard", [&](MockAccess& m) { return m.grant(dashboard, person(2), 1); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kRoleRefused)))},
      {"role 3", [&](MockAccess& m) { return m.grant(channel, person(2), 3); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kRoleRefused)))},
      {"role 255", [&](MockAccess& m) { return m.grant(channel, person(2), 255); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kRoleRefused)))},
      {"level 3", [&](MockAccess& m) { return m.set_general_access(channel, 3); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kLevelRefused)))},
      {"team as member", [](MockAccess& m) { return m.add_member(2, Principal::of_team(3)); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kTeamNotPerson)))},
      {"team as manager", [](MockAccess& m) { return m.make_manager(2, Principal::of_team(3)); },
       std::unexpected(AccessError::rejected(std::string(access_core::sharing::kTeamNotPerson)))},
      {"agent as member", [](MockAccess& m) { return m.add_member(2, Principal::agent("bot")); },
       std::unexpected(AccessError::of(Kind::NotFound))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh mock for each case keeps the request number at 0 and stops one case from changing
    // the state of the next.
    MockAccess m = settled();
    // This has to be a copy: teams() returns a reference, and comparing that with itself after the
    // call would hold whatever the call had changed.
    const auto before = m.teams();
    const std::uint64_t req = c.call(m);
    EXPECT_EQ(req, 0u);  // numbers start at 0, refusals take one too
    m.pump(0);
    const auto events = m.take_events();
    ASSERT_EQ(events.size(), 1u) << "a refusal queues only its answer";
    // Points into events, which outlives it here; it stays null if the single event is neither
    // Done nor Created.
    const Outcome* got = nullptr;
    if (const auto* d = std::get_if<ev::Done>(&events[0])) got = &d->outcome;
    if (const auto* cr = std::get_if<ev::Created>(&events[0])) got = &cr->outcome;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, c.want);
    EXPECT_EQ(m.teams(), before);
  }
  MockAccess m = settled();
  const auto derived = answer_of(m, m.revoke(channel, person(3)));
  // The escapes spell an em dash in UTF-8. The space after them matters: a hex escape takes in all
  // following hex digits, so the c of "change" would otherwise be read as part of it.
  EXPECT_EQ(derived.error().message(),
            "Their access comes from a team \xE2\x80\x94 change the team's membership to remove it.");
}

// Signs in person 5, who may create a team without being allowed to delete team 2, then person 2,
// who may not even create one.
TEST(MockAccess, AdministratorThroughTheListCreatesButCannotDelete) {
  MockAccess m = settled();
  m.set_local_user(person(5));
  m.pump(0);
  // Clears whatever the change of user made due, so the two events counted below belong to
  // create_team.
  m.take_events();
  const std::uint64_t req = m.create_team("Rates");
  m.pump(0);
  const auto events = m.take_events();
  ASSERT_EQ(events.size(), 2u);
  const auto& teams = std::get<ev::Teams>(events[0]).teams;
  const auto rates = std::find_if(teams.begin(), teams.end(), [](const Team& t) { return t.name == "Rates"; });
  ASSERT_NE(rates, teams.end());
  // The creator becomes the new team's only manager.
  EXPECT_EQ(rates->managers, std::vector<Principal>{person(5)});
  // The seed uses ids 1 to 3, so the new team gets 4. The Teams list comes before this answer, so
  // a reader that handles Created already has the team.
  EXPECT_EQ(std::get<ev::Created>(events[1]), (ev::Created{{}, 4, req}));
  EXPECT_EQ(answer_of(m, m.delete_team(2)), std::unexpected(AccessError::of(Kind::PermissionDenied)));
  m.set_local_user(person(2));
  EXPECT_EQ(answer_of(m, m.create_team("Other")), std::unexpected(AccessError::of(Kind::PermissionDenied)));
}

TEST(MockAccess, GrantsFollowTheWatchAndTeamDeletion) {
  MockAccess m = settled();
  const ResourceRef skill = ResourceRef::asset("SKILL", "77", 0);
  m.watch(skill);
  // A watch is no request: it has no number and leaves pending_ empty, yet the next pump delivers
  // Grants.
  EXPECT_FALSE(m.is_busy());
  m.pump(0);
  auto events = m.take_events();
  ASSERT_EQ(events.size(), 1u);
  const auto& g = std::get<ev::Grants>(events[0]);
  ASSERT_EQ(g.holders.size(), 3u);
  EXPECT_EQ(g.holders[2], (access_core::AccessHolder{person(7), std::nullopt, 255}));  // only the seed stores 255
  EXPECT_TRUE(g.organisation_wide);
  EXPECT_TRUE(g.can_edit);
  m.watch(skill);  // the same resource: nothing owed
  m.pump(0);
  EXPECT_TRUE(m.take_events().empty());

  // Team 3 holds grants on the watched skill and on dashboard 1001, so one deletion has to clean
  // up both.
  const std::uint64_t req = m.delete_team(3);  // quant
  EXPECT_TRUE(m.is_busy());
  EXPECT_TRUE(m.take_events().empty());
  m.pump(0);
  EXPECT_FALSE(m.is_busy());
  events = m.take_events();
  // State first, answer last: Teams, then Grants for the watched resource, then Done. The skill's
  // holders fall from 3 to 2.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ev::Teams>(events[0]));
  EXPECT_EQ(std::get<ev::Grants>(events[1]).holders.size(), 2u);
  EXPECT_EQ(std::get<ev::Done>(events[2]), (ev::Done{{}, 0, req}));
  // The dashboard is not watched, so no event tells of its change; its stored grants fall from 2
  // to 1 all the same.
  EXPECT_EQ(m.resource(ResourceRef::asset("DASHBOARD", "1001", 0))->grants.size(), 1u);

  // A watch cleared before the pump cancels the owed Grants.
  m.watch(ResourceRef::channel("42"));
  // owes_events counts a Grants event only while something is watched, so clearing the watch
  // leaves nothing to deliver.
  m.watch(std::nullopt);
  m.pump(0);
  EXPECT_TRUE(m.take_events().empty());
}

TEST(MockAccess, GrantAgainKeepsThePositionAndLevelsReadByTheirLowBit) {
  MockAccess m = settled();
  const ResourceRef channel = ResourceRef::channel("42");
  ASSERT_TRUE(answer_of(m, m.grant(channel, person(4), 2)));
  const auto* access = m.resource(channel);
  // A second entry for the same holder would raise this count, and a moved one would not be found
  // at index 2.
  ASSERT_EQ(access->grants.size(), 3u);
  EXPECT_EQ(access->grants[2], (GrantEntry{person(4), 2}));
  // Nothing was stored for this channel, so its level reads as 2, never set. The lowest bit of 2
  // is 0, hence not organisation-wide; a plain test for non-zero would get this wrong.
  const ResourceRef fresh = ResourceRef::channel("new");
  m.watch(fresh);
  m.pump(0);
  const auto events = m.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(std::get<ev::Grants>(events[0]).organisation_wide);
  EXPECT_TRUE(std::get<ev::Grants>(events[0]).holders.empty());
}

TEST(MockAccess, DashboardLevelsOnlyAfterSuccess) {
  MockAccess m = settled();
  const ResourceRef dashboard = ResourceRef::asset("DASHBOARD", "1001", 0);
  ASSERT_TRUE(answer_of(m, m.set_general_access(dashboard, 1)));
  // Level 1 becomes organisation = true. Taking the list also empties it, so the last check sees
  // only what the refused request might have added.
  EXPECT_EQ(m.take_dashboard_levels(), (std::vector<DashboardLevel>{{"1001", true}}));
  m.set_local_user(person(2));  // no owner grant on the dashboard
  EXPECT_FALSE(answer_of(m, m.set_general_access(dashboard, 0)));
  EXPECT_TRUE(m.take_dashboard_levels().empty());
}

// Who holds each dashboard, as the Sharing column reads it: the seed's
// dashboard is held by person 1 and quant; a grant to the administrators'
// team is no share (they hold every dashboard); a channel is no dashboard.
TEST(MockAccess, DashboardHoldersLeaveTheAdministratorsOut) {
  MockAccess m = settled();
  const ResourceRef dashboard = ResourceRef::asset("DASHBOARD", "1001", 0);
  const TeamId quant = 3, admins = 1;
  EXPECT_EQ(m.dashboard_holders(),
            (std::map<std::string, std::vector<Principal>>{{"1001", {person(1), Principal::of_team(quant)}}}));
  ASSERT_TRUE(answer_of(m, m.grant(dashboard, Principal::of_team(admins), access_core::kViewer)));
  // The seed has no dashboard d-9; the grant alone makes it appear in the map.
  ASSERT_TRUE(answer_of(m, m.grant(ResourceRef::asset("DASHBOARD", "d-9", 0), person(4), access_core::kViewer)));
  ASSERT_TRUE(answer_of(m, m.grant(ResourceRef::channel("42"), person(5), access_core::kViewer)));
  EXPECT_EQ(m.dashboard_holders(),
            (std::map<std::string, std::vector<Principal>>{{"1001", {person(1), Principal::of_team(quant)}},
                                                           {"d-9", {person(4)}}}));
}

TEST(MockAccess, SyncGeneralAccessOwesGrantsOnlyOnChange) {
  MockAccess m = settled();
  const ResourceRef dashboard = ResourceRef::asset("DASHBOARD", "1001", 0);
  m.watch(dashboard);
  m.pump(0);
  m.take_events();
  // The dashboard already has a level whose lowest bit is 0, so 0 changes nothing. On a resource
  // whose level was never set, the same call would count as a change.
  m.sync_general_access(dashboard, 0);  // unchanged
  m.pump(0);
  EXPECT_TRUE(m.take_events().empty());
  m.sync_general_access(dashboard, 1);
  m.pump(0);
  const auto events = m.take_events();
  // One event, not two: sync_general_access is no request, so no Done comes with the Grants.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::get<ev::Grants>(events[0]).organisation_wide);
}

TEST(MockAccess, SeedPeople) {
  const auto people = seed_people();
  ASSERT_EQ(people.size(), 7u);
  EXPECT_EQ(people[0].id->value, 7u);
  // Ids are not consecutive, going from 7 to 12 after the first person, so index 6 has 17 and not
  // 13.
  EXPECT_EQ(people[6].id->value, 17u);
  EXPECT_EQ(people[1].display, people[1].name);
}

}  // namespace
}  // namespace access_mock
