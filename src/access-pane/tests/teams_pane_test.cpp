// The Teams pane: its model and actions, the view rebuild and its stamps,
// the layout and paint on a recording painter, and its input.
#include <gtest/gtest.h>

#include <variant>

#include "access-pane/option_rows.hpp"
#include "recording_backend.hpp"
#include "teams_fixture.hpp"

namespace access_pane {
namespace {

using namespace access_pane::testing;
using K = TeamsKey::Kind;

std::string describe(const AccessIntent& i) { return debug_text(i); }

std::vector<std::string> drain(TeamsPane& pane) {
  std::vector<std::string> out;
  for (const AccessIntent& i : pane.take_outbox()) out.push_back(describe(i));
  return out;
}

// ---- helpers --------------------------------------------------------------------------------

TEST(TeamsTexts, FingerprintOfEmptyDirectoryAndWhatMovesIt) {
  const identity_core::Directory empty;
  EXPECT_EQ(directory_fingerprint(empty), 13646096770106105413ull);
  identity_core::Directory d = seeded_directory(false);
  const std::uint64_t base = directory_fingerprint(d);
  EXPECT_NE(base, directory_fingerprint(empty));
  identity_core::Directory signed_in = seeded_directory(true);
  EXPECT_NE(directory_fingerprint(signed_in), base);
  auto people = access_mock::seed_people();
  people[2].display = "Lea M.";
  d.apply(identity_core::directory_event::Users{people});
  EXPECT_NE(directory_fingerprint(d), base);
  EXPECT_EQ(directory_fingerprint(d), directory_fingerprint(d));
}

TEST(TeamsTexts, MemberTextsAndMatching) {
  struct Case {
    std::size_t n;
    bool admins;
    const char* text;
  };
  for (const Case& c : {Case{1, false, "1 member"}, Case{0, false, "0 members"}, Case{3, false, "3 members"},
                        Case{2, true, "2 members \xC2\xB7 administrators"}})
    EXPECT_EQ(team_member_text(c.n, c.admins), c.text);
  // A team whose member list was not read has no count, never "0 members".
  Team unread{"quant", {}, {}, 3, false, false, false, false};
  EXPECT_EQ(team_member_text(unread), "members not known yet");
  EXPECT_EQ(team_count_text(unread), "members not known yet");
  unread.admins = true;
  EXPECT_EQ(team_member_text(unread), "members not known yet \xC2\xB7 administrators");
  unread.members_known = true;
  EXPECT_EQ(team_member_text(unread), "0 members \xC2\xB7 administrators");
  const Team quant{"quant", {}, {}, 3, false, false, false};
  EXPECT_TRUE(team_matches_query(quant, ""));
  EXPECT_TRUE(team_matches_query(quant, access_core::fold_query("UAN")));
  EXPECT_FALSE(team_matches_query(quant, "research"));
  EXPECT_EQ(principal_key_text(Principal::of_team(3)), "team:3");
  EXPECT_NE(principal_key_text(Principal::user("x")), principal_key_text(Principal::agent("x")));
}

// ---- model and actions ------------------------------------------------------------------------

struct TeamsModel : TeamsWorld {};

TEST_F(TeamsModel, SelectShowPeopleAndTheListsByTable) {
  // An empty search lists every team, the administrators first.
  ASSERT_EQ(pane.list_rows().size(), 3u);
  EXPECT_EQ(pane.list_rows()[0].first, "Admins");
  EXPECT_EQ(pane.list_rows()[0].second, "1 member \xC2\xB7 administrators");
  EXPECT_EQ(pane.list_rows()[1].first, "quant");
  EXPECT_TRUE(pane.new_team_shown());

  const std::uint64_t before = pane.input_revision();
  select_team("quant");
  EXPECT_GT(pane.input_revision(), before);
  EXPECT_EQ(pane.heading_text(), "quant");
  EXPECT_EQ(pane.summary_text(), "Team \xC2\xB7 3 members \xC2\xB7 you manage this team");
  EXPECT_EQ(pane.section_text(), "MEMBERS");
  EXPECT_EQ(pane.list_grid.view.selected(), std::optional<std::string>("team:" + std::to_string(team_id("quant"))));
  ASSERT_EQ(pane.page_rows().size(), 3u);
  EXPECT_TRUE(page_row(kNadia)->is_manager);

  // The administrators' page summary stops before its first " · ".
  select_team("Admins");
  EXPECT_EQ(pane.summary_text(), "Team \xC2\xB7 1 member \xC2\xB7 you manage this team");
  EXPECT_EQ(pane.note_text(), "Administrators manage every team and every resource.");

  pane.show_people(true);
  frame();
  EXPECT_TRUE(pane.showing_people());
  EXPECT_EQ(pane.segments.selected, std::optional<std::size_t>(1));
  ASSERT_EQ(pane.list_rows().size(), 7u);
  const auto sofia = std::find_if(pane.list_rows().begin(), pane.list_rows().end(),
                                  [](const TeamListRow& r) { return r.principal.text == kSofia; });
  ASSERT_NE(sofia, pane.list_rows().end());
  EXPECT_EQ(sofia->second, "no teams");
  select_person(kSofia);
  EXPECT_EQ(pane.section_text(), "TEAMS");
  EXPECT_TRUE(pane.page_rows().empty());
  select_person(kLea);
  EXPECT_EQ(pane.page_rows().size(), 2u);  // research, quant in team order
}

TEST_F(TeamsModel, NewTeamPromptChecksTheNameAndSendsItTrimmed) {
  pane.open_new_team(fonts);
  ASSERT_TRUE(pane.prompt_open());
  ASSERT_EQ(pane.prompt.buttons.size(), 2u);
  EXPECT_EQ(pane.prompt.buttons[1].enabled, 0);  // starts disabled, no hint
  EXPECT_FALSE(pane.name_hint_text());
  struct Case {
    const char* text;
    std::optional<std::string> hint;
    bool enabled;
  };
  for (const Case& c : {Case{"a/b", "Team names can't contain '/'", false},
                        Case{"QUANT", "A team with that name exists already", false}, Case{"", std::nullopt, false},
                        Case{"  desk  ", std::nullopt, true}}) {
    SCOPED_TRACE(c.text);
    pane.prompt.input->select_all();
    pane.prompt.input->delete_forward();
    pane.refresh_name_hint(fonts);
    type(c.text);
    EXPECT_EQ(pane.name_hint_text(), c.hint);
    EXPECT_EQ(pane.prompt.buttons[1].enabled != 0, c.enabled);
  }
  key(K::Enter);
  EXPECT_FALSE(pane.prompt_open());
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::CreateTeam{"desk"})});
  // A result that still carries an invalid name is dropped.
  pane.open_new_team(fonts);
  pane.on_prompt_result({1, std::string("x/y")});
  EXPECT_TRUE(drain(pane).empty());
}

TEST_F(TeamsModel, DeleteConfirmationCountsAndSendsOnDelete) {
  struct Case {
    std::string team;
    const char* count;
  };
  for (const Case& c : {Case{"Admins", "1 member"}, Case{"quant", "3 members"}}) {
    pane.confirm_delete_team(team_id(c.team), c.team, fonts);
    ASSERT_TRUE(pane.prompt.spec);
    EXPECT_EQ(pane.prompt.spec->title, "Delete " + c.team + "?");
    EXPECT_NE(pane.prompt.spec->message.find(c.count), std::string::npos) << pane.prompt.spec->message;
    key(K::Escape);
    EXPECT_TRUE(drain(pane).empty());
  }
  pane.confirm_delete_team(999, "gone", fonts);
  EXPECT_NE(pane.prompt.spec->message.find("0 members"), std::string::npos);
  pane.on_prompt_result({1, std::nullopt});
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::DeleteTeam{999})});
  // A team whose members were not read names no count it does not know.
  access_core::event::Teams partial{model.teams, model.is_admin, {"the members of quant"}};
  for (Team& t : partial.teams)
    if (t.name == "quant") t.members.clear(), t.members_known = false;
  model.apply_event(std::move(partial));
  frame();
  pane.confirm_delete_team(team_id("quant"), "quant", fonts);
  EXPECT_EQ(pane.prompt.spec->message.find("0 members"), std::string::npos) << pane.prompt.spec->message;
  EXPECT_TRUE(pane.prompt.spec->message.starts_with("Everything its members reach")) << pane.prompt.spec->message;
}

// The people directory fetched again joins the status line after what the
// access model lacks, and goes with it once a listing lands; the band below
// the lists grows with the line's wrapped lines.
TEST_F(TeamsModel, TheStatusLineNamesTheMissingPeopleDirectory) {
  EXPECT_TRUE(pane.status_text().empty());
  directory.apply(identity_core::directory_event::ListingMissing{});
  frame();
  EXPECT_EQ(pane.status_text(), "The people directory could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6");
  EXPECT_EQ(pane.status_lines().size(), 1u);
  model.apply_event(access_core::event::Teams{model.teams, model.is_admin, {"the team list"}});
  frame();
  EXPECT_EQ(pane.status_text(),
            "The team list and the people directory could not be loaded \xE2\x80\x94 retrying\xE2\x80\xA6");
  const float one = pane.status_rect().height;
  pane.layout({0, 40, 200, 580}, fonts);
  EXPECT_GT(pane.status_lines().size(), 1u);
  EXPECT_EQ(pane.status_rect().height,
            one + float(pane.status_lines().size() - 1) * pane.metrics().text.small_line);
  directory.apply(identity_core::directory_event::Users{directory.people()});
  model.apply_event(access_core::event::Teams{model.teams, model.is_admin, {}});
  frame();
  EXPECT_TRUE(pane.status_text().empty());
  EXPECT_EQ(pane.status_rect().height, 0.f);
}

// While something could not be read the foot line offers Retry at its
// right end, the text wrapped before it: a release on it asks the access
// model's lists again (a Refresh) and, when the people directory is among
// what is missing, the directory too; a press that leaves it does nothing.
// A refusal alone (nothing missing) offers no Retry.
TEST_F(TeamsModel, TheStatusLineOffersRetryWhileSomethingCouldNotBeRead) {
  EXPECT_FALSE(pane.retry().shown);
  model.apply_event(access_core::event::Teams{model.teams, model.is_admin, {"the members of quant"}});
  frame();
  const TeamsButton& retry = pane.retry();
  ASSERT_TRUE(retry.shown);
  EXPECT_EQ(retry.label.text, "Retry");
  const ui_paint::Rect band = pane.status_rect();
  EXPECT_GE(retry.rect.y, band.y);
  EXPECT_LE(retry.rect.bottom(), band.bottom());
  EXPECT_LE(retry.rect.right(), band.right());
  EXPECT_GT(retry.rect.x, band.x + band.width / 2);
  // Pressed, released elsewhere: nothing.
  pane.pointer_down(retry.rect.x + 2, retry.rect.y + 2, fonts);
  pane.pointer_up(band.x + 5, band.y + 2, fonts);
  EXPECT_TRUE(drain(pane).empty());
  click(retry.rect);
  EXPECT_EQ(drain(pane), std::vector<std::string>{"Refresh"});
  EXPECT_FALSE(pane.take_directory_retry());
  // The directory missing too: Retry asks for it as well, once.
  directory.apply(identity_core::directory_event::ListingMissing{});
  frame();
  click(pane.retry().rect);
  EXPECT_EQ(drain(pane), std::vector<std::string>{"Refresh"});
  EXPECT_TRUE(pane.take_directory_retry());
  EXPECT_FALSE(pane.take_directory_retry());
  // Everything landed: the line and its Retry go.
  directory.apply(identity_core::directory_event::Users{directory.people()});
  model.apply_event(access_core::event::Teams{model.teams, model.is_admin, {}});
  frame();
  EXPECT_FALSE(pane.retry().shown);
  EXPECT_EQ(pane.retry().rect.width, 0.f);
}

// A team made a moment ago is listed before its members: its row and its
// page say they are loading, never a count or "not known".
TEST_F(TeamsModel, ATeamListedBeforeItsMembersSaysTheyAreLoading) {
  std::vector<Team> teams = model.teams;
  Team desk;
  desk.name = "desk";
  desk.id = 40;
  desk.members_known = false;
  desk.members_loading = true;
  desk.can_edit_members = desk.can_manage_team = true;
  teams.push_back(desk);
  std::stable_sort(teams.begin(), teams.end(), access_core::team_less);
  model.apply_event(access_core::event::Teams{teams, model.is_admin, {}});
  frame();
  const auto row = std::find_if(pane.list_rows().begin(), pane.list_rows().end(),
                                [](const TeamListRow& r) { return r.first == "desk"; });
  ASSERT_NE(row, pane.list_rows().end());
  EXPECT_EQ(row->second, "loading members\u2026");
  select_team("desk");
  EXPECT_EQ(pane.summary_text(), "Team \xC2\xB7 loading members\u2026 \xC2\xB7 you manage this team");
  EXPECT_TRUE(pane.status_text().empty());
  EXPECT_FALSE(pane.retry().shown);
}

// A row sliding to its place (a team listed between two others) is painted
// where it comes to rest: the tick that ends the movement reports none but
// still asks for paint, and the next one does not.
TEST_F(TeamsModel, TheTickThatEndsARowsMovementIsPainted) {
  for (int i = 0; i < 200 && pane.tick(1.f / 60); ++i) {
  }
  pane.tick(1.f / 60);
  ASSERT_FALSE(pane.repaint());
  std::vector<Team> teams = model.teams;
  Team desk;
  desk.name = "desk";
  desk.id = 40;
  teams.push_back(desk);
  std::stable_sort(teams.begin(), teams.end(), access_core::team_less);
  model.apply_event(access_core::event::Teams{teams, model.is_admin, {}});
  frame();
  int moving_ticks = 0;
  while (pane.tick(1.f / 60) && moving_ticks < 200) ++moving_ticks;
  ASSERT_GT(moving_ticks, 0) << "the rows did not slide";
  EXPECT_TRUE(pane.repaint()) << "the tick that ended the movement was not painted";
  pane.tick(1.f / 60);
  EXPECT_FALSE(pane.repaint());
}

// A team action the service refuses is said along the foot in the user's
// words, naming what was not done, until the next action; a refused
// creation brings its prompt back with the name as typed and the refusal
// under it. The Share dialog's refusals are its own.
TEST_F(TeamsModel, ARefusedTeamActionIsSaidAndARefusedNameIsKept) {
  using access_core::AccessError;
  const TeamId quant = team_id("quant"), admins = team_id("Admins");
  const Principal tomas = Principal::user(kTomas);
  // Each intent queued and sent (to a service that answers nothing of its
  // own), then refused.
  testing::RecordingBackend service;
  const auto refuse = [&](AccessIntent i, AccessError why) {
    model.apply_intent(i);
    model.pump(service, 0);
    ASSERT_FALSE(model.in_flight.empty());
    const std::uint64_t id = model.in_flight.back().request;
    if (std::holds_alternative<intent::CreateTeam>(i))
      model.apply_event(access_core::event::Created{std::unexpected(why), 0, id});
    else
      model.apply_event(access_core::event::Done{std::unexpected(why), 0, id});
    frame();
  };
  const AccessError denied = AccessError::of(AccessError::Kind::PermissionDenied);
  struct Case {
    AccessIntent intent;
    const char* says;
  };
  const Case cases[] = {
      {intent::DeleteTeam{quant}, "The team \xE2\x80\x9Cquant\xE2\x80\x9D was not deleted: "},
      {intent::AddMember{tomas, quant}, "Tomas Berg was not added to quant: "},
      {intent::RemoveMember{Principal::user(kNadia), quant}, "Nadia Haddad was not removed from quant: "},
      {intent::AddMember{tomas, admins}, "Tomas Berg was not made an admin: "},
      {intent::RemoveMember{Principal::user(kAna), admins}, "Ana Lind is still an admin: "},
      {intent::MakeManager{tomas, quant}, "Tomas Berg was not made a manager of quant: "},
      {intent::RemoveManager{Principal::user(kNadia), quant}, "Nadia Haddad is still a manager of quant: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    refuse(c.intent, denied);
    EXPECT_EQ(pane.refusal_text(), std::string(c.says) + "You don't have permission to do that.");
    EXPECT_EQ(pane.status_text(), pane.refusal_text());
    EXPECT_GT(pane.status_rect().height, 0.f);
    EXPECT_FALSE(pane.prompt_open());
  }
  // The next action clears it.
  model.apply_intent(intent::Refresh{});
  frame();
  EXPECT_TRUE(pane.refusal_text().empty());
  EXPECT_EQ(pane.status_rect().height, 0.f);

  // A refused creation: said, and its prompt back with the name kept.
  refuse(intent::CreateTeam{"Desk Ops"}, AccessError::rejected("The role service is down for maintenance"));
  EXPECT_EQ(pane.refusal_text(),
            "The team \u201cDesk Ops\xE2\x80\x9D was not created: The role service is down for maintenance");
  ASSERT_TRUE(pane.prompt_open());
  EXPECT_EQ(pane.prompt.spec->title, "New team");
  EXPECT_EQ(pane.prompt.input->text(), "Desk Ops");
  EXPECT_EQ(pane.name_hint_text(), "The role service is down for maintenance");
  EXPECT_NE(pane.prompt.buttons[1].enabled, 0);  // to be tried again as it stands
  // Tried again: the line goes, and what the prompt sends is the name kept.
  key(K::Enter);
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::CreateTeam{"Desk Ops"})});
  model.apply_intent(intent::CreateTeam{"Desk Ops"});
  frame();
  EXPECT_TRUE(pane.refusal_text().empty());
  // Refused again, and the name listed meanwhile (another client made it):
  // the prompt says it is taken and waits for another name; an edit drops
  // the service's refusal.
  refuse(intent::CreateTeam{"Desk Ops"}, AccessError::rejected("busy"));
  ASSERT_TRUE(pane.prompt_open());
  EXPECT_EQ(pane.name_hint_text(), "busy");
  access_core::event::Teams more{model.teams, model.is_admin, {}};
  more.teams.push_back(Team{"Desk Ops", {}, {}, 77, false, true, true});
  model.apply_event(std::move(more));
  frame();
  EXPECT_EQ(pane.name_hint_text(), "A team with that name exists already");
  EXPECT_EQ(pane.prompt.buttons[1].enabled, 0);
  type(" 2");
  EXPECT_FALSE(pane.name_hint_text());
  EXPECT_NE(pane.prompt.buttons[1].enabled, 0);
  key(K::Escape);
  EXPECT_TRUE(drain(pane).empty());
  // A refusal that lands while another prompt is open leaves that prompt.
  pane.confirm_delete_team(quant, "quant", fonts);
  refuse(intent::CreateTeam{"Desk B"}, AccessError::of(AccessError::Kind::NameExists));
  EXPECT_EQ(pane.prompt.spec->title, "Delete quant?");
  EXPECT_EQ(pane.refusal_text(),
            "The team \u201cDesk B\xE2\x80\x9D was not created: A team with that name exists already.");
  key(K::Escape);
  // The Share dialog's refusal is no team action: the line says nothing.
  access_core::ResourceRef channel;
  channel.id = "42";
  refuse(intent::Grant{tomas, channel, 0}, denied);
  EXPECT_TRUE(model.failure.has_value());
  EXPECT_TRUE(pane.refusal_text().empty());
}

TEST_F(TeamsModel, ReleasesQueueMembershipManagerAndAdministratorChanges) {
  select_team("quant");
  const TeamId quant = team_id("quant");
  // Delete team: a press dragged off opens nothing.
  ASSERT_TRUE(pane.delete_team.shown);
  const Rect del = pane.delete_team.rect;
  pane.pointer_down(del.x + 2, del.y + 2, fonts);
  pane.pointer_up(del.x - 50, del.y - 200, fonts);
  EXPECT_FALSE(pane.prompt_open());
  click(del);
  EXPECT_TRUE(pane.prompt_open());
  key(K::Escape);

  // Manager button: Piet is no manager, Nadia is.
  for (const auto& [who, want] : {std::pair{kPiet, describe(intent::MakeManager{Principal::user(kPiet), quant})},
                                  std::pair{kNadia, describe(intent::RemoveManager{Principal::user(kNadia), quant})}}) {
    SCOPED_TRACE(who);
    const auto row = pane.member_grid.row_rect(page_row(who)->key);
    ASSERT_TRUE(row);
    click({row->x + 40, row->y, 10, row->height});
    frame();
    ASSERT_TRUE(pane.manager_button.shown);
    EXPECT_EQ(pane.manager_button.label.text, who == kPiet ? "Make manager" : "Remove manager");
    click(pane.manager_button.rect);
    EXPECT_EQ(drain(pane), std::vector<std::string>{want});
  }

  // The remove chip of a member: RemoveMember.
  frame();
  ASSERT_FALSE(pane.chips().empty());
  const Rect chip = pane.chips().front().second;
  const std::string who = pane.page_rows()[pane.chips().front().first].person.text;
  pane.pointer_move(chip.x + 2, chip.y + 2, fonts);
  click(chip);
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::RemoveMember{Principal::user(who), quant})});

  // The admin button: Tomas is not an administrator, Nadia is.
  const TeamId admins = team_id("Admins");
  for (const auto& [person, want] :
       {std::pair{kTomas, describe(intent::AddMember{Principal::user(kTomas), admins})}}) {
    select_person(person);
    ASSERT_TRUE(pane.admin_button.shown);
    EXPECT_EQ(pane.admin_button.label.text, "Make admin");
    click(pane.admin_button.rect);
    EXPECT_EQ(drain(pane), std::vector<std::string>{want});
  }
}

TEST_F(TeamsModel, AdminButtonRemovesAnExistingAdministrator) {
  // Sofia joins the administrators' team in the service; the button then
  // reads "Remove admin" and asks to remove her.
  const TeamId admins = team_id("Admins");
  model.apply_intent(intent::AddMember{Principal::user(kSofia), admins});
  model.pump(backend, 0);
  model.pump(backend, 0);
  select_person(kSofia);
  ASSERT_TRUE(pane.admin_button.shown);
  EXPECT_EQ(pane.admin_button.label.text, "Remove admin");
  EXPECT_EQ(pane.summary_text(), kSofia + " \xC2\xB7 Admin");
  click(pane.admin_button.rect);
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::RemoveMember{Principal::user(kSofia), admins})});
}

TEST_F(TeamsModel, OwnRoleIsReadOnly) {
  // Ana, signed in, manages research: her own row has no chip and no
  // manager button, and her own page no admin button.
  select_team("research");
  const TeamPageRow* ana = page_row(kAna);
  ASSERT_NE(ana, nullptr);
  EXPECT_TRUE(ana->me);
  EXPECT_FALSE(ana->removable);
  EXPECT_TRUE(page_row(kTomas)->removable);
  const auto row = pane.member_grid.row_rect(ana->key);
  click({row->x + 40, row->y, 10, row->height});
  frame();
  EXPECT_FALSE(pane.manager_button.shown);
  select_person(kAna);
  EXPECT_FALSE(pane.admin_button.shown);
}

// can-manage is `can_edit_members`, can-delete `can_manage_team`: read the
// other way, the administrators' team (never `can_manage_team`) would hide
// its admin button for good.
TEST_F(TeamsModel, EachTeamsFlagsGateItsButtonsAndMemberSearch) {
  struct Case {
    bool can_edit, can_manage, admins;
    bool search, remove, delete_shown, admin_button;
  };
  for (const Case& c : {Case{true, true, false, true, true, true, true}, Case{true, false, false, true, true, false, true},
                        Case{false, true, false, false, false, true, true}, Case{false, false, false, false, false, false, true},
                        Case{true, false, true, true, true, false, true}, Case{false, false, true, false, false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.can_edit << c.can_manage << c.admins);
    AccessAdapter m;
    Team admins{"Admins", {Principal::user(kAna), Principal::user(kPiet)}, {}, 1, true, c.admins ? c.can_edit : true,
                false};
    Team desk{"desk", {Principal::user(kTomas), Principal::user(kLea)}, {}, 2, false, c.can_edit, c.can_manage};
    m.apply_event(access_core::event::Teams{{admins, desk}, true});
    TeamsPane p(fonts);
    p.layout(body, fonts);
    p.select(c.admins ? 1 : 2);
    p.rebuild(m, directory, fonts);
    p.layout(body, fonts);
    p.prepare(fonts, palette, 1);
    EXPECT_EQ(p.member_search_shown(), c.search);
    const bool any_removable = std::any_of(p.page_rows().begin(), p.page_rows().end(),
                                           [](const TeamPageRow& r) { return r.removable; });
    EXPECT_EQ(any_removable, c.remove);
    EXPECT_EQ(!p.chips().empty(), c.remove);
    EXPECT_EQ(p.delete_team.shown, c.delete_shown && !c.admins);
    // The admin button on a person's page follows the administrators'
    // team's can-manage flag.
    p.show_people(true);
    p.rebuild(m, directory, fonts);
    for (const TeamListRow& r : p.list_rows())
      if (r.principal.text == kTomas) {
        p.layout(body, fonts);
        p.prepare(fonts, palette, 1);
        const auto rect = p.list_grid.row_rect(r.key);
        p.pointer_down(rect->x + 5, rect->y + 5, fonts);
        p.pointer_up(rect->x + 5, rect->y + 5, fonts);
      }
    p.rebuild(m, directory, fonts);
    EXPECT_EQ(p.admin_button.shown, c.admin_button);
  }
}

// ---- the view rebuild -------------------------------------------------------------------------

struct TeamsRebuild : TeamsWorld {};

TEST_F(TeamsRebuild, RunsOnlyWhenRevisionDirectoryOrViewCounterMoved) {
  select_team("quant");
  const auto lists = pane.list_builds(), pages = pane.page_builds();
  frame();
  frame();
  EXPECT_EQ(pane.list_builds(), lists);
  EXPECT_EQ(pane.page_builds(), pages);
  // A pending change alone rebuilds the page only.
  model.apply_intent(intent::AddMember{Principal::user(kSofia), team_id("quant")});
  frame();
  EXPECT_EQ(pane.list_builds(), lists);
  EXPECT_EQ(pane.page_builds(), pages + 1);
  // The directory moved (a new display name): both.
  auto people = access_mock::seed_people();
  people[5].display = "Piet dV";
  directory.apply(identity_core::directory_event::Users{people});
  frame();
  EXPECT_EQ(pane.list_builds(), lists + 1);
  EXPECT_EQ(pane.page_builds(), pages + 2);
  // The teams revision: both again.
  model.pump(backend, 0);
  model.pump(backend, 0);
  frame();
  EXPECT_EQ(pane.list_builds(), lists + 2);
  // The view counter: switching lists forces the list.
  pane.show_people(true);
  frame();
  EXPECT_EQ(pane.list_builds(), lists + 3);
}

TEST_F(TeamsRebuild, PendingMarksLiveAsLongAsTheModelsChange) {
  select_team("quant");
  const TeamId quant = team_id("quant");
  model.apply_intent(intent::AddMember{Principal::user(kSofia), quant});
  model.apply_intent(intent::RemoveMember{Principal::user(kPiet), quant});
  frame();
  const TeamPageRow* sofia = page_row(kSofia);
  ASSERT_NE(sofia, nullptr);
  EXPECT_EQ(&pane.page_rows().back(), sofia);  // the pending add comes last
  EXPECT_EQ(sofia->pending, "adding\xE2\x80\xA6");
  EXPECT_FALSE(sofia->removable);
  EXPECT_EQ(page_row(kPiet)->pending, "removing\xE2\x80\xA6");
  EXPECT_FALSE(page_row(kPiet)->removable);
  // Selecting a member with a pending change shows no manager button.
  const auto row = pane.member_grid.row_rect(page_row(kPiet)->key);
  click({row->x + 40, row->y, 10, row->height});
  frame();
  EXPECT_FALSE(pane.manager_button.shown);
  model.pump(backend, 0);
  model.pump(backend, 0);
  frame();
  EXPECT_TRUE(page_row(kSofia)->pending.empty());
  EXPECT_EQ(page_row(kPiet), nullptr);

  // A manager change shows "saving…" on a disabled button.
  const auto lea = pane.member_grid.row_rect(page_row(kLea)->key);
  click({lea->x + 40, lea->y, 10, lea->height});
  frame();
  click(pane.manager_button.rect);
  settle_intents_without_pump();
  EXPECT_EQ(pane.manager_button.label.text, "saving\xE2\x80\xA6");
  EXPECT_FALSE(pane.manager_button.enabled);
  pane.pointer_down(pane.manager_button.rect.x + 2, pane.manager_button.rect.y + 2, fonts);
  EXPECT_FALSE(pane.manager_button.pressed);
}

TEST_F(TeamsRebuild, VanishedSelectionAndBadRowsAreDropped) {
  select_team("quant");
  // A listing without quant, and one that lists a team twice.
  std::vector<Team> teams = model.teams;
  teams.erase(std::remove_if(teams.begin(), teams.end(), [](const Team& t) { return t.name == "quant"; }), teams.end());
  teams.push_back(teams.front());
  ::testing::internal::CaptureStderr();
  model.apply_event(access_core::event::Teams{teams, true});
  frame();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[teams] team 1 (Admins) listed twice"), std::string::npos) << err;
  EXPECT_FALSE(pane.selection());
  EXPECT_EQ(pane.list_rows().size(), 2u);
  EXPECT_TRUE(pane.heading_text().empty());
}

// ---- layout and paint -------------------------------------------------------------------------

struct TeamsLayout : TeamsWorld {};

TEST_F(TeamsLayout, SplitFractionFromListWidth) {
  struct Case {
    float width;
    float fraction;
  };
  for (const Case& c : {Case{200, 0.9f}, Case{4000, 0.1f}, Case{900, 280.f / 900}}) {
    TeamsPane p(fonts);
    p.layout({0, 0, 0, 500}, fonts);  // a zero width leaves it alone
    EXPECT_EQ(p.splitter.fraction, 0.5f);
    p.layout({0, 0, c.width, 500}, fonts);
    EXPECT_FLOAT_EQ(p.splitter.fraction, c.fraction);
    p.layout({0, 0, 1200, 500}, fonts);  // later layouts keep it
    EXPECT_FLOAT_EQ(p.splitter.fraction, c.fraction);
  }
}

TEST_F(TeamsLayout, EachPresetChipsOnlyInsideTheViewportLabelsOnlyOnMetricsChange) {
  // Research with many members, scrolled: chips only for whole rows inside.
  for (int i = 0; i < 30; ++i)
    model.apply_intent(intent::AddMember{Principal::user("p" + std::to_string(i) + "@x"), team_id("research")});
  model.pump(backend, 0);
  model.pump(backend, 0);
  for (std::uint8_t size = 0; size < 3; ++size) {
    SCOPED_TRACE(int(size));
    const AccessMetrics m = AccessMetrics::preset(size);
    const auto labels = pane.label_builds();
    pane.set_metrics(m, fonts);
    pane.set_metrics(m, fonts);  // equal: nothing
    EXPECT_EQ(pane.label_builds(), labels + 1);  // the pane starts at M; every step changes
    select_team("research");
    pane.member_grid.scroll_y.scroll_by(m.row_height * 2.5f);
    pane.member_grid.scroll_y.clamp();
    frame();
    const Rect v = pane.member_grid.rect;
    ASSERT_GT(v.height, 0);
    ASSERT_FALSE(pane.chips().empty());
    const std::size_t fits = std::size_t(std::floor(v.height / m.row_height));
    EXPECT_LE(pane.chips().size(), fits + 1);
    EXPECT_LT(pane.chips().size(), pane.page_rows().size());
    for (const auto& [index, chip] : pane.chips()) {
      EXPECT_GE(chip.y, pane.member_grid.body_top());
      EXPECT_LE(chip.bottom(), v.bottom());
      EXPECT_EQ(chip.width, m.row_height);
    }
    // Painting records one "x" per chip and rebuilds no label.
    RecordingPaint rec;
    const auto before = pane.label_builds();
    pane.paint(rec, palette, fonts);
    EXPECT_EQ(rec.count("icon:x"), pane.chips().size());
    EXPECT_EQ(pane.label_builds(), before);
    // The segment switch sits at the left column's inset.
    EXPECT_EQ(pane.segments.rect.x, body.x + m.pad_x());
    EXPECT_EQ(pane.segments.rect.height, m.control_height);
  }
  // A NaN field always restyles.
  AccessMetrics nan = pane.metrics();
  nan.row_height = std::nanf("");
  const auto labels = pane.label_builds();
  pane.set_metrics(nan, fonts);
  pane.set_metrics(nan, fonts);
  EXPECT_EQ(pane.label_builds(), labels + 2);
}

TEST_F(TeamsLayout, WithoutNewTeamTheListReachesTheBottom) {
  const Rect with = pane.list_grid.rect;
  model.apply_event(access_core::event::Teams{model.teams, false});
  frame();
  const AccessMetrics& m = pane.metrics();
  EXPECT_FALSE(pane.new_team_shown());
  EXPECT_FLOAT_EQ(pane.list_grid.rect.bottom(), body.bottom() - m.pad_x());
  EXPECT_GT(pane.list_grid.rect.height, with.height);
}

// Before a listing lands the lists say they are loading (an empty list
// then is one on its way), and "New team…" stays, unable to act until the
// listing says whether the user may create teams; "No teams" and "No
// people" only once a listing has landed empty. A listing that failed
// (the line says it is retried) has not landed either.
TEST(TeamsLoading, AListStillOnItsWaySaysSoAndNoneOnlyOnceLandedEmpty) {
  text_engine::FontSystem& fonts = test_fonts();
  AccessAdapter model;
  identity_core::Directory directory;
  directory.apply(identity_core::directory_event::Me{access_mock::seed_people()[0]});
  TeamsPane pane{fonts};
  const auto frame = [&] {
    pane.rebuild(model, directory, fonts);
    pane.layout({0, 40, 900, 580}, fonts);
  };
  const auto people_says = [&] {
    pane.show_people(true);
    frame();
    const std::string text = pane.empty_list_text();
    pane.show_people(false);
    frame();
    return text;
  };
  frame();
  EXPECT_EQ(pane.empty_list_text(), "Loading teams\u2026");
  EXPECT_TRUE(pane.new_team_shown());
  EXPECT_GT(pane.new_team.rect.width, 0.f);
  EXPECT_FALSE(pane.new_team.enabled);
  EXPECT_EQ(people_says(), "Loading people\u2026");
  // Failed and retried: still not landed.
  directory.apply(identity_core::directory_event::ListingMissing{});
  model.apply_event(access_core::event::Teams{{}, false, {"the team list"}});
  frame();
  EXPECT_EQ(pane.empty_list_text(), "Loading teams\u2026");
  EXPECT_FALSE(pane.new_team.enabled);
  EXPECT_EQ(people_says(), "Loading people\u2026");
  // Landed empty: none, and "New team…" as the listing says.
  directory.apply(identity_core::directory_event::Users{{}});
  model.apply_event(access_core::event::Teams{{}, true, {}});
  frame();
  EXPECT_EQ(pane.empty_list_text(), "No teams");
  EXPECT_TRUE(pane.new_team_shown());
  EXPECT_TRUE(pane.new_team.enabled);
  EXPECT_EQ(people_says(), "No people");
  model.apply_event(access_core::event::Teams{{}, false, {}});
  frame();
  EXPECT_FALSE(pane.new_team_shown());
}

// While the teams' member lists are on their way (nothing listed yet, or
// listed with a member list still being fetched) nobody is said to be in no
// team: a person's row and page say the teams are loading, and "Make
// admin" waits until the administrators' members are known. A list that
// could not be read says the teams are not known (as the team's row says
// its members are not). Once every list is in, a person in no team reads
// so.
TEST(TeamsLoading, APersonIsInNoTeamOnlyOnceEveryMemberListIsIn) {
  text_engine::FontSystem& fonts = test_fonts();
  AccessAdapter model;
  identity_core::Directory directory = seeded_directory();
  TeamsPane pane{fonts};
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const auto frame = [&] {
    pane.rebuild(model, directory, fonts);
    pane.layout({0, 40, 900, 580}, fonts);
    pane.prepare(fonts, palette, 1);
  };
  const auto row_of = [&](const std::string& email) -> std::string {
    for (const TeamListRow& r : pane.list_rows())
      if (r.principal.text == email) return r.second;
    return "(no row)";
  };
  // Sofia, in no team, on her page.
  const auto sofias_page = [&] {
    pane.show_people(true);
    frame();
    const auto rect = pane.list_grid.row_rect(principal_key_text(Principal::user(kSofia)));
    ASSERT_TRUE(rect);
    pane.pointer_down(rect->x + rect->width / 2, rect->y + rect->height / 2, fonts);
    pane.pointer_up(rect->x + rect->width / 2, rect->y + rect->height / 2, fonts);
    frame();
    ASSERT_EQ(pane.heading_text(), "Sofia Rossi");
  };
  sofias_page();
  EXPECT_TRUE(pane.memberships_loading());
  EXPECT_EQ(row_of(kSofia), "loading teams\u2026");
  EXPECT_EQ(pane.person_note_text(), "Loading teams\u2026");
  EXPECT_FALSE(pane.admin_button.shown);
  // Listed, every member list but the administrators' in.
  Team admins;
  admins.name = "Admins";
  admins.id = 1;
  admins.admins = true;
  admins.members_known = false;
  admins.members_loading = true;
  admins.can_edit_members = true;
  Team quant;
  quant.name = "quant";
  quant.id = 3;
  quant.members = {Principal::user(kNadia)};
  quant.can_edit_members = true;
  model.apply_event(access_core::event::Teams{{admins, quant}, true, {}});
  frame();
  EXPECT_TRUE(pane.memberships_loading());
  EXPECT_FALSE(pane.memberships_unknown());
  EXPECT_EQ(row_of(kSofia), "loading teams\u2026");
  EXPECT_EQ(row_of(kNadia), "quant");
  EXPECT_EQ(pane.person_note_text(), "Loading teams\u2026");
  EXPECT_FALSE(pane.admin_button.shown);
  // The administrators' list could not be read: not known, not loading.
  admins.members_loading = false;
  model.apply_event(access_core::event::Teams{{admins, quant}, true, {"the members of Admins"}});
  frame();
  EXPECT_TRUE(pane.memberships_loading());
  EXPECT_TRUE(pane.memberships_unknown());
  EXPECT_EQ(row_of(kSofia), "teams not known yet");
  EXPECT_EQ(row_of(kNadia), "quant");
  EXPECT_EQ(pane.person_note_text(), "Teams not known yet");
  EXPECT_FALSE(pane.admin_button.shown);
  // Every list in.
  admins.members_known = true;
  admins.members = {Principal::user(kAna)};
  model.apply_event(access_core::event::Teams{{admins, quant}, true, {}});
  frame();
  EXPECT_FALSE(pane.memberships_loading());
  EXPECT_EQ(row_of(kSofia), "no teams");
  EXPECT_EQ(pane.person_note_text(), "Not a member of any team. Add them from a team's page.");
  EXPECT_TRUE(pane.admin_button.shown);
  EXPECT_EQ(pane.admin_button.label.text, "Make admin");
}

// ---- input ------------------------------------------------------------------------------------

struct TeamsInput : TeamsWorld {};

// The splitter's handle fades in while the pointer is over it, at the
// rate dt / 0.15 s, and out again once the pointer leaves it.
TEST_F(TeamsLayout, TheSplitterHandleFadesInOnHoverAndOutOnLeave) {
  const Rect d = pane.splitter.divider_rect();
  const double x = d.x + d.width / 2, y = d.y + d.height / 2;
  pane.tick(1);
  ASSERT_EQ(pane.handle_fade(), 0);
  pane.pointer_move(x, y, fonts);
  EXPECT_TRUE(pane.splitter_hot());
  EXPECT_TRUE(pane.tick(0.05f));
  EXPECT_NEAR(pane.handle_fade(), 1.0f / 3, 1e-5);
  EXPECT_TRUE(pane.tick(1));
  EXPECT_EQ(pane.handle_fade(), 1);
  EXPECT_FALSE(pane.tick(0.05f)) << "at rest at the target";
  pane.pointer_move(x + 200, y, fonts);
  EXPECT_FALSE(pane.splitter_hot());
  pane.tick(0.05f);
  EXPECT_NEAR(pane.handle_fade(), 2.0f / 3, 1e-5);
  pane.pointer_move(x, y, fonts);
  pane.tick(1);
  pane.pointer_leave();
  EXPECT_FALSE(pane.splitter_hot());
  pane.tick(1);
  EXPECT_EQ(pane.handle_fade(), 0);
}

// A suggestion row shows the person's name and, under it, the e-mail, as a
// block centred in the row; both lines are shaped when the suggestions
// change, never by a paint.
TEST_F(TeamsInput, SuggestionRowsShowNameOverEmailShapedOnce) {
  select_team("quant");
  click(pane.member_search.field.rect);
  type("so");
  frame();
  ASSERT_EQ(pane.suggestion_rows().size(), 1u);
  const TeamsPane::SuggestionRow& row = pane.suggestion_rows()[0];
  EXPECT_EQ(row.name.text, "Sofia Rossi");
  ASSERT_TRUE(row.email);
  EXPECT_EQ(row.email->text, kSofia);
  const std::uint64_t builds = pane.suggestion_label_builds();
  const auto geometry = pane.member_search.list_geometry();
  const Rect r = *geometry.row(0);
  const AccessMetrics& m = pane.metrics();
  const float top = r.y + (r.height - m.text.body_line - m.text.small_line) / 2;
  for (int i = 0; i < 3; ++i) {
    RecordingPaint rec;
    pane.paint(rec, palette, fonts);
    std::vector<float> ys;
    for (const auto& c : rec.calls)
      if (c.what == "text" && c.rect.y >= r.y && c.rect.y < r.bottom()) ys.push_back(c.rect.y);
    EXPECT_NE(std::find(ys.begin(), ys.end(), top), ys.end()) << "the name at the block's top";
    EXPECT_NE(std::find(ys.begin(), ys.end(), top + m.text.body_line), ys.end()) << "the e-mail under it";
    frame();
  }
  EXPECT_EQ(pane.suggestion_label_builds(), builds) << "painting and idle frames shape nothing";
  type("f");
  frame();
  EXPECT_EQ(pane.suggestion_label_builds(), builds) << "a longer query with the same suggestions keeps them";
  for (int i = 0; i < 3; ++i) pane.key(TeamsKey::editing(ui_core::FieldKey::of(ui_core::FieldKey::Kind::Backspace)), fonts);
  type("ken");
  frame();
  EXPECT_EQ(pane.suggestion_label_builds(), builds + 1) << "new suggestions, new labels";
  ASSERT_FALSE(pane.suggestion_rows().empty());
  EXPECT_EQ(pane.suggestion_rows()[0].email->text, kKenji);
}

TEST_F(TeamsInput, EscapeUnwindsOneStepAtATime) {
  select_team("quant");
  click(pane.list_search.rect);
  type("q");
  frame();
  click(pane.member_search.field.rect);
  type("s");
  frame();
  ASSERT_TRUE(pane.suggestions());
  EXPECT_TRUE(key(K::Escape));  // the suggestion list
  EXPECT_FALSE(pane.suggestions());
  EXPECT_EQ(pane.focus(), TeamsFocus::None);
  click(pane.list_search.rect);
  EXPECT_TRUE(key(K::Escape));  // the focus
  EXPECT_EQ(pane.focus(), TeamsFocus::None);
  EXPECT_TRUE(key(K::Escape));  // the list search text
  EXPECT_EQ(pane.list_search_text(), "");
  EXPECT_TRUE(key(K::Escape));  // the selection
  EXPECT_FALSE(pane.selection());
  EXPECT_FALSE(key(K::Escape));  // the window's
}

TEST_F(TeamsInput, UpDownTabAndTyping) {
  EXPECT_FALSE(pane.key(TeamsKey::typed("x"), fonts));  // no focus: the window's key
  EXPECT_TRUE(key(K::Up));  // nothing selected: the first row
  EXPECT_EQ(pane.selection(), std::optional<Principal>(Principal::of_team(team_id("Admins"))));
  EXPECT_TRUE(key(K::Up));  // stays on the first
  EXPECT_EQ(pane.selection(), std::optional<Principal>(Principal::of_team(team_id("Admins"))));
  EXPECT_TRUE(key(K::Down));
  EXPECT_EQ(pane.selection(), std::optional<Principal>(Principal::of_team(team_id("quant"))));
  // Tab: the member search only when shown (nothing selected: hidden).
  key(K::Escape);
  pane.show_people(true);
  frame();
  ASSERT_FALSE(pane.member_search_shown());
  key(K::Tab);
  EXPECT_EQ(pane.focus(), TeamsFocus::ListSearch);
  key(K::Tab);
  EXPECT_EQ(pane.focus(), TeamsFocus::ListSearch);
  type("so");
  frame();
  ASSERT_EQ(pane.list_rows().size(), 1u);
  EXPECT_EQ(pane.list_rows()[0].principal.text, kSofia);
}

TEST_F(TeamsInput, AddFromSearchPresserAndEnter) {
  select_team("quant");
  click(pane.member_search.field.rect);
  type("so");
  frame();
  ASSERT_TRUE(pane.suggestions());
  ASSERT_EQ(pane.suggestions()->size(), 1u);
  EXPECT_EQ((*pane.suggestions())[0].text, kSofia);
  EXPECT_TRUE(key(K::Enter));  // no highlight: nobody
  EXPECT_TRUE(drain(pane).empty());
  key(K::Down);
  key(K::Enter);
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::AddMember{Principal::user(kSofia), team_id("quant")})});
  EXPECT_EQ(pane.member_search_text(), "");
  // A press on a suggestion row adds at once; a team outcome adds nothing.
  type("ken");
  frame();
  ASSERT_TRUE(pane.suggestions() && !pane.suggestions()->empty());
  const auto row = pane.member_search.row_rect(0);
  ASSERT_TRUE(row);
  pane.pointer_down(row->x + 4, row->y + 4, fonts);
  EXPECT_EQ(drain(pane), std::vector<std::string>{describe(intent::AddMember{Principal::user(kKenji), team_id("quant")})});
  pane.add_from_search(Principal::of_team(1), fonts);
  EXPECT_TRUE(drain(pane).empty());
}

TEST_F(TeamsInput, PressesMovesAndTheWheel) {
  select_team("quant");
  // A press on a team row of a person's page selects it in the teams list.
  select_person(kLea);
  ASSERT_FALSE(pane.page_rows().empty());
  const auto team_row = pane.member_grid.row_rect(pane.page_rows()[0].key);
  ASSERT_TRUE(team_row);
  pane.pointer_down(team_row->x + 40, team_row->y + 4, fonts);
  EXPECT_FALSE(pane.showing_people());
  EXPECT_TRUE(pane.selection() && pane.selection()->is_team());
  frame();
  // Hover follows the buttons; leaving clears every mark.
  const Rect nt = pane.new_team.rect;
  EXPECT_TRUE(pane.pointer_move(nt.x + 2, nt.y + 2, fonts));
  EXPECT_TRUE(pane.new_team.hovered);
  pane.pointer_down(nt.x + 2, nt.y + 2, fonts);
  EXPECT_TRUE(pane.new_team.pressed);
  EXPECT_TRUE(pane.pointer_leave());
  EXPECT_FALSE(pane.new_team.pressed || pane.new_team.hovered);
  // The wheel: over the list handled, over the page's header not.
  const Rect list = pane.list_grid.rect;
  EXPECT_TRUE(pane.wheel(list.x + 5, list.y + 5, 1));
  EXPECT_FALSE(pane.wheel(pane.member_grid.rect.x + 5, body.y + 5, 1));
  // With a prompt open every press and the wheel go to it.
  pane.open_new_team(fonts);
  EXPECT_TRUE(pane.wheel(list.x + 5, list.y + 5, 1));
  EXPECT_EQ(pane.cursor_at(pane.splitter.divider_rect().x, 300), kTeamsCursorDefault);
  key(K::Escape);
  EXPECT_EQ(pane.cursor_at(pane.splitter.divider_rect().x + 0.5, 300), kTeamsCursorColumn);
}

}  // namespace
}  // namespace access_pane

namespace access_pane {
namespace {

// The list search takes select-all and Shift-selections as every field
// does, the list follows its text; Shift+Tab goes back between the searches.
TEST_F(TeamsInput, TheSearchesTakeSelectionsAndShiftTabGoesBack) {
  using F = ui_core::FieldKey;
  select_team("quant");
  click(pane.list_search.rect);
  type("zz");
  frame();
  EXPECT_TRUE(pane.list_rows().empty());
  ASSERT_TRUE(pane.key(TeamsKey::editing(F::of(F::Kind::SelectAll)), fonts));
  type("qu");
  frame();
  EXPECT_EQ(pane.list_search_text(), "qu");
  ASSERT_EQ(pane.list_rows().size(), 1u);
  ASSERT_TRUE(pane.key(TeamsKey::editing(F::move(text_engine::Motion::Home, true)), fonts));
  ASSERT_TRUE(pane.key(TeamsKey::editing(F::of(F::Kind::Delete)), fonts));
  frame();
  EXPECT_EQ(pane.list_search_text(), "");
  EXPECT_GT(pane.list_rows().size(), 1u) << "an emptied search lists every team again";
  ASSERT_TRUE(pane.member_search_shown());
  TeamsKey back = TeamsKey::named(K::Tab);
  back.shift = true;
  ASSERT_TRUE(pane.key(back, fonts));
  EXPECT_EQ(pane.focus(), TeamsFocus::MemberSearch) << "back from the first search, round to the last";
  ASSERT_TRUE(pane.key(back, fonts));
  EXPECT_EQ(pane.focus(), TeamsFocus::ListSearch);
}

}  // namespace
}  // namespace access_pane
