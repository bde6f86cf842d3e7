/*
 * Checks the share dialog's texts and roles, and the lookups that order, name and search holders,
 * teams and people. The helpers `directory_of`, `user` and `team` build small fixtures, and each
 * test makes its own, so none depends on another. Many fixtures list their entries out of order or
 * use names beyond ASCII, so that sorting and case folding have something to get wrong. Expected
 * texts and role bytes are mostly written as literals, which makes a changed constant fail here.
 */
#include <gtest/gtest.h>

#include "access-core/lookups.hpp"
#include "access-core/sharing.hpp"

namespace access_core {
namespace {

using identity_core::Directory;
using identity_core::User;

// `me` is sent as a user with a principal but no name, ahead of the list. A test that wants a name
// for that person lists them in `users` too, as the grant order test does.
Directory directory_of(std::vector<User> users, std::optional<std::string> me = std::nullopt) {
  Directory d;
  if (me) {
    User u;
    u.principal = identity_core::Principal::user(*me);
    d.apply(identity_core::directory_event::Me{u});
  }
  d.apply(identity_core::directory_event::Users{std::move(users)});
  return d;
}

User user(std::string email, std::string name, std::string display = {}) {
  User u;
  u.principal = identity_core::Principal::user(std::move(email));
  u.name = std::move(name);
  // Reads `u.name`, not `name`, which has been moved from by now. A blank name such as "  " is not
  // empty, so a test that wants another display for it must pass one.
  u.display = display.empty() ? u.name : std::move(display);
  return u;
}

// Managers stay empty, so no test built on this helper depends on them.
Team team(std::string name, TeamId id, std::vector<Principal> members = {}, bool admins = false) {
  Team t;
  t.name = std::move(name);
  t.id = id;
  t.members = std::move(members);
  t.admins = admins;
  return t;
}

TEST(ShareTargets, SchemaTextsAsStated) {
  const ShareTarget t = sharing::schema_texts("sales", "Sales data");
  EXPECT_EQ(t.resource, ResourceRef::asset("DATA_SCHEMA", "sales", 1));
  EXPECT_NE(t.resource, ResourceRef::asset("DATA_SCHEMA", "sales", 0));  // the write flag takes part
  EXPECT_EQ(t.title, "Sales data");
  EXPECT_EQ(t.icon, "database");
  EXPECT_EQ(t.kind_label, "Data schema");
  // The bytes are spelled out, so this also pins Viewer, the middle role and Owner to 0, 1 and 2.
  EXPECT_EQ(t.roles, (std::vector<RoleByte>{0, 1, 2}));
  EXPECT_EQ(t.role1_label, std::nullopt);
  EXPECT_EQ(t.note, "Sharing the schema shares its data channel too.");
  ASSERT_EQ(t.access_options.size(), 2u);
  EXPECT_EQ(t.access_options[0], (AccessOption{"Only people and teams added here", false}));
  EXPECT_EQ(t.access_options[1],
            (AccessOption{"Everyone in the organisation can view \xC2\xB7 editing stays with those added here", true}));
}

// The rows run the agent, channel, dashboard and default builders, the channel twice so that empty
// arguments are seen to be accepted. The schema has its own test above.
TEST(ShareTargets, FiveConstructorsByTable) {
  struct Case {
    ShareTarget t;
    ResourceRef resource;
    std::string title, icon, kind_label;
    std::vector<RoleByte> roles;
    std::optional<std::string> role1, note;
    std::string org;
  };
  // Written out instead of taken from `kViewEditText`, so an edit to that constant shows up as a
  // failure.
  const std::string view_edit = "Everyone in the organisation can view \xC2\xB7 editing stays with those added here";
  const Case cases[] = {
      {sharing::agent_texts("bot-1", "Ledger bot"), ResourceRef::agent("bot-1"), "Ledger bot", "robot", "Agent",
       {0, 1, 2}, "Operator", "Stopping an agent stays with its owners.",
       "Everyone in the organisation can watch and operate this agent"},
      {sharing::channel_texts("42", "desk"), ResourceRef::channel("42"), "#desk", "hash", "Channel", {0, 1, 2},
       "Member", std::nullopt, "Everyone in the organisation can view and post"},
      {sharing::channel_texts("", ""), ResourceRef::channel(""), "#", "hash", "Channel", {0, 1, 2}, "Member",
       std::nullopt, "Everyone in the organisation can view and post"},
      {sharing::dashboard_texts("1001", "Rates"), ResourceRef::asset("DASHBOARD", "1001", 0), "Rates",
       "squares-four", "Dashboard", {0}, std::nullopt, "To change a dashboard, save it as your own.",
       "Everyone in the organisation can open this dashboard"},
      {sharing::default_texts("SKILL", "77", "Pricer", "Skill", "sparkle"), ResourceRef::asset("SKILL", "77", 0),
       "Pricer", "sparkle", "Skill", {0, 1, 2}, std::nullopt, std::nullopt, view_edit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.t.resource, c.resource);
    EXPECT_EQ(c.t.title, c.title);
    EXPECT_EQ(c.t.icon, c.icon);
    EXPECT_EQ(c.t.kind_label, c.kind_label);
    EXPECT_EQ(c.t.roles, c.roles);
    EXPECT_EQ(c.t.role1_label, c.role1);
    EXPECT_EQ(c.t.note, c.note);
    // An assertion that stops the test, because the next lines index both entries.
    ASSERT_EQ(c.t.access_options.size(), 2u);
    EXPECT_EQ(c.t.access_options[0].text, "Only people and teams added here");
    EXPECT_EQ(c.t.access_options[1], (AccessOption{c.org, true}));
    // Asks again from the finished reference: the list stored in the target must equal what
    // `role_allowed` will search.
    EXPECT_EQ(sharing::roles_of(c.t.resource), c.roles);
  }
}

// Gives the role preselected for a new grant. {0} leaves only Viewer, while {0, 1, 2} gives
// Editor, not the strongest role. {2, 0} gives 0 although 2 stands first, so the answer is not
// simply the first entry. With nothing to offer the result is `kNoRole`.
TEST(ShareTargets, DefaultGrantRole) {
  EXPECT_EQ(default_grant_role(std::vector<RoleByte>{}), kNoRole);
  EXPECT_EQ(default_grant_role(sharing::dashboard_texts("1", "d").roles), kViewer);
  EXPECT_EQ(default_grant_role(sharing::agent_texts("a", "b").roles), kEditor);
  EXPECT_EQ(default_grant_role(std::vector<RoleByte>{2, 0}), 0);
}

TEST(ShareTargets, RolesRefusedOutsideTheKindsList) {
  const ResourceRef dash = ResourceRef::asset("DASHBOARD", "1", 0);
  const ResourceRef chan = ResourceRef::channel("1");
  EXPECT_TRUE(sharing::role_allowed(dash, 0));
  EXPECT_FALSE(sharing::role_allowed(dash, 1));
  EXPECT_FALSE(sharing::role_allowed(dash, 2));
  EXPECT_TRUE(sharing::role_allowed(chan, 2));
  // 3 lies just past Owner. `kNoRole` can stand in a holder's entry, but it is not something to
  // grant.
  EXPECT_FALSE(sharing::role_allowed(chan, 3));
  EXPECT_FALSE(sharing::role_allowed(chan, kNoRole));
}

// É and é differ in their second UTF-8 byte, 0x89 against 0xA9, so lowering ASCII letters alone
// would miss this match. " / " is trimmed to "/", which is refused for its slash and not as empty.
TEST(TeamNames, UnicodeFoldingFindsATakenName) {
  const std::vector<std::string> teams = {"\xC3\x89quipe", "research"};  // Équipe
  EXPECT_EQ(validate_team_name("\xC3\xA9QUIPE", teams), std::unexpected(TeamNameRefusal::Taken));  // éQUIPE
  EXPECT_EQ(validate_team_name("  RESEARCH ", teams), std::unexpected(TeamNameRefusal::Taken));
  EXPECT_EQ(validate_team_name(" / ", teams), std::unexpected(TeamNameRefusal::Slash));
}

TEST(Lookups, GrantOrderAsStated) {
  const Directory dir = directory_of({user("me@x", "Me"), user("bob@x", "bob"), user("al@x", "Al"), user("cat@x", "cat")},
                                     "me@x");
  const std::vector<Team> teams = {team("zeta", 5)};
  // Listed out of order on purpose of the check: no holder but the last stands at its sorted
  // place.
  std::vector<AccessHolder> holders = {
      {Principal::user("bob@x"), std::nullopt, 1},  {Principal::of_team(5), std::nullopt, 1},
      {Principal::user("al@x"), std::nullopt, 2},   {Principal::user("me@x"), std::nullopt, kNoRole},
      {Principal::user("cat@x"), std::nullopt, kNoRole},
  };
  const HolderOrder ctx{Principal::user("me@x"), teams, &dir};
  const auto sorted = sorted_holders(holders, ctx);
  std::vector<std::string> names;
  for (const AccessHolder& h : sorted) names.push_back(holder_display_name(h.principal, teams, dir));
  // Me comes first even without a role. Then roles fall: Al with 2, then zeta and bob with 1, the
  // team ahead of the person. cat has `kNoRole` and comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"Me", "Al", "zeta", "bob", "cat"}));
  // Team before person at one role, whichever comes first.
  EXPECT_EQ(sorted_holders({holders[0], holders[1]}, ctx)[0].principal, Principal::of_team(5));
  EXPECT_EQ(sorted_holders({holders[1], holders[0]}, ctx)[0].principal, Principal::of_team(5));
  // Holders that compare equal keep their order (a strict, stable order).
  const std::vector<AccessHolder> twins = {{Principal::user("bob@x"), std::nullopt, 1},
                                           {Principal::user("bob@x"), std::optional<TeamId>(5), 1}};
  // The twins differ only in the optional team id, 5 against none, which the order must ignore.
  // Both input orders are tried, since a sort that wrongly looked at the id would still pass one
  // of them.
  EXPECT_EQ(sorted_holders(twins, ctx), twins);
  const std::vector<AccessHolder> twins_swapped = {twins[1], twins[0]};
  EXPECT_EQ(sorted_holders(twins_swapped, ctx), twins_swapped);
  // An agent is not "me" though its text is the same: the user me@x then
  // sorts by name, after cat.
  const HolderOrder agent_ctx{Principal::agent("me@x"), teams, &dir};
  // Both holders have `kNoRole`, so with the "me" rule out of play only the name is left to
  // decide.
  const auto as_agent = sorted_holders({holders[3], holders[4]}, agent_ctx);
  EXPECT_EQ(as_agent[0].principal, Principal::user("cat@x"));
  EXPECT_EQ(as_agent[1].principal, Principal::user("me@x"));
}

TEST(Lookups, HolderNamesAndAdmins) {
  const Directory dir = directory_of({user("a@x", "Ann")});
  const std::vector<Team> teams = {team("Admins", 1, {Principal::user("a@x")}, true), team("desk", 2)};
  EXPECT_EQ(holder_display_name(Principal::of_team(2), teams, dir), "desk");
  // An unknown team has no text to fall back on and gives an empty name, whereas an unknown user
  // below is shown by the principal's own text.
  EXPECT_EQ(holder_display_name(Principal::of_team(9), teams, dir), "");
  EXPECT_EQ(holder_display_name(Principal::user("a@x"), teams, dir), "Ann");
  EXPECT_EQ(holder_display_name(Principal::user("z@x"), teams, dir), "z@x");
  EXPECT_EQ(holder_display_name(Principal::agent("a@x"), teams, dir), "a@x");  // the variant is part of the key
  EXPECT_EQ(admins_member_count(teams), 1u);
  // Without an Admins team the count is 0, not an error.
  EXPECT_EQ(admins_member_count(std::vector<Team>{team("desk", 2)}), 0u);
  EXPECT_TRUE(is_admins_member(Principal::user("a@x"), teams));
  EXPECT_FALSE(is_admins_member(Principal::agent("a@x"), teams));
  // Expands a team into one holder per member. Each takes the role of the team's own entry, 1, and
  // carries the team's id, 4, which marks the access as coming through the team.
  const auto members = team_member_holders(team("t", 4, {Principal::user("a@x"), Principal::user("b@x")}),
                                           {Principal::of_team(4), std::nullopt, 1});
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1], (AccessHolder{Principal::user("b@x"), 4, 1}));
}

TEST(Lookups, RowKeysCarryTheVariant) {
  EXPECT_NE(principal_row_key(Principal::user("x")), principal_row_key(Principal::agent("x")));
  // A user whose text happens to be "team:3" must not share a key with team 3, or two rows would
  // be taken for one.
  EXPECT_NE(principal_row_key(Principal::user("team:3")), principal_row_key(Principal::of_team(3)));
  EXPECT_EQ(principal_row_key(Principal::of_team(3)), "team:3");
}

TEST(Lookups, MatchesQuery) {
  EXPECT_TRUE(matches_query("", ""));
  // The query is trimmed and folded to "strass", which is found inside the folded "strasse". The
  // literal is split after \x9F because a hex escape takes in every hex digit that follows, and
  // "e" is one.
  EXPECT_TRUE(matches_query("Stra\xC3\x9F" "e", fold_query(" STRASS ")));  // ß folds to ss
  EXPECT_FALSE(matches_query("Desk", "risk"));
}

TEST(Lookups, SearchCandidatesByTable) {
  const Directory dir = directory_of({
      user("zoe@x", "Zo\xC3\xAB Ng"),  // Zoë
      user("adam@x", "Adam Ek"),
      user("eve@x", "\xC3\x89ve Lu"),  // Éve
      user("held@x", "Held One"),
  });
  // Same people plus one agent. The "robo" row then shows that agents are not offered, even on an
  // exact name.
  Directory with_agent = dir;
  {
    User a;
    a.principal = identity_core::Principal::agent("robo");
    a.name = "Robo";
    a.display = "Robo";
    std::vector<User> all = dir.people();
    all.push_back(a);
    with_agent.apply(identity_core::directory_event::Users{all});
  }
  // Two of these can never be offered below: team 1 is the Admins team, and team 4 already holds a
  // grant.
  const std::vector<Team> teams = {team("Admins", 1, {}, true), team("zeta desk", 2), team("\xC3\x89quipe", 3),
                                   team("alpha", 4)};
  const std::vector<AccessHolder> holders = {{Principal::of_team(4), std::nullopt, 1},
                                             {Principal::user("held@x"), std::nullopt, 0}};
  struct Case {
    std::string query;
    bool teams, people;
    std::vector<Principal> want;
  };
  // Teams come before people, each group by folded name. Team 2 "zeta desk" precedes team 3
  // "équipe" because é starts with byte 0xC3, above "z" at 0x7A. "adam@" matches through the
  // email, as the name has no "@". "held" finds nothing because that person is already a holder.
  const Case cases[] = {
      {"", true, true,
       // folded names compare bytewise: "éve" after "zoë"
       {Principal::of_team(2), Principal::of_team(3), Principal::user("adam@x"), Principal::user("zoe@x"),
        Principal::user("eve@x")}},
      {"  \xC3\xA9  ", true, true, {Principal::of_team(3), Principal::user("eve@x")}},  // é
      {"ZO", false, true, {Principal::user("zoe@x")}},
      {"desk", true, false, {Principal::of_team(2)}},
      {"held", true, true, {}},
      {"admins", true, true, {}},
      {"robo", true, true, {}},
      {"adam@", true, true, {Principal::user("adam@x")}},
      {"x\xC3\xA9", true, true, {}},  // never across two people's texts ("…adam@x" then "éve…")
      {"ng\x1fz", true, true, {}},     // a separator in the query reads each text apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(search_candidates(c.query, c.teams, c.people, teams, with_agent, holders), c.want);
  }
  // A limit keeps the first candidates, teams first.
  const PeopleIndex index = PeopleIndex::build(with_agent);
  // The limit counts teams and people together: with 3, two teams leave room for one person; with
  // 1, no person is reached.
  EXPECT_EQ(search_candidates("", true, true, teams, index, holders, 3),
            (std::vector<Principal>{Principal::of_team(2), Principal::of_team(3), Principal::user("adam@x")}));
  EXPECT_EQ(search_candidates("", true, true, teams, index, holders, 1), std::vector<Principal>{Principal::of_team(2)});
}

TEST(Lookups, PeopleRowsByTable) {
  // The literal is split after \x81 so that "da" is not read as more hex digits. The third user
  // has a blank name, and the label expected below is the display text.
  const Directory dir = directory_of({user("b@x", "Bea"), user("a@x", "\xC3\x81" "da"), user("c@x", "  ", "c@x")});
  // Ids and input order both disagree with the alphabet here: Alpha is 9 and zeta is 7. The {9, 7}
  // expected for a@x can therefore come only from the team order.
  const std::vector<Team> teams = {team("zeta", 7, {Principal::user("a@x")}), team("Alpha", 9, {Principal::user("a@x")}),
                                   team("Admins", 1, {Principal::user("b@x")}, true)};
  const auto rows = people_rows("", teams, dir);
  ASSERT_EQ(rows.size(), 3u);
  // Folded labels compare bytewise: "bea", "c@x", then "áda".
  EXPECT_EQ(rows[0], (PersonRow{0, "b@x", "Bea", "b@x", {}, true}));
  EXPECT_EQ(rows[1].label, "c@x");
  EXPECT_EQ(rows[2], (PersonRow{0, "a@x", "\xC3\x81" "da", "a@x", {9, 7}, false}));  // teams in team order
  EXPECT_EQ(people_rows(" \xC3\xA1" "DA ", teams, dir).size(), 1u);
  EXPECT_TRUE(people_rows("nobody", teams, dir).empty());
}

}  // namespace
}  // namespace access_core
