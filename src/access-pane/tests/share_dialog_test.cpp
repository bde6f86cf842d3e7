// The share dialog: opening and closing, the refresh from the model, the
// option cards, each intent it queues, the grant list (order, roles per
// kind, expanded teams, the team note, the role menu) and the search.
#include <gtest/gtest.h>

#include <variant>

#include "access-pane/tests/recording_backend.hpp"
#include "access-pane/tests/share_fixture.hpp"

namespace access_pane::testing {
namespace {

using access_core::ResourceRef;
template <class T>
const T* as(const AccessIntent& i) {
  return std::get_if<T>(&i);
}

// ---- open, close, refresh --------------------------------------------------------------------

TEST_F(ShareWorld, OpenWatchesTheTargetAndCloseWatchesNothing) {
  dialog.open(channel(), fonts);
  EXPECT_TRUE(dialog.is_open());
  EXPECT_EQ(dialog.title(), "Share #desk");
  auto out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(as<intent::Watch>(out[0]));
  EXPECT_EQ(as<intent::Watch>(out[0])->resource, ResourceRef::channel("42"));
  dialog.close();
  EXPECT_FALSE(dialog.is_open());
  out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(as<intent::Watch>(out[0])->resource, std::nullopt);
  dialog.close();  // a second close queues nothing
  EXPECT_TRUE(dialog.take_outbox().empty());
  // Reopening on another target watches it and replaces the target.
  dialog.open(dashboard(), fonts);
  out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(as<intent::Watch>(out[0])->resource, ResourceRef::asset("DASHBOARD", "1001", 0));
  EXPECT_EQ(dialog.title(), "Share Rates");
}

TEST_F(ShareWorld, CardsStayDisabledAndTheListEmptyUntilTheFirstReport) {
  open(channel());
  EXPECT_FALSE(dialog.access_info());
  EXPECT_TRUE(dialog.rows().empty());
  EXPECT_TRUE(dialog.empty_lines().empty());
  EXPECT_FALSE(dialog.search_enabled());
  ASSERT_EQ(dialog.cards().size(), 2u);
  for (const OptionRow& c : dialog.cards()) {
    EXPECT_FALSE(c.enabled);
    EXPECT_FALSE(c.selected);
  }
  // "Private" before the report sends nothing.
  click(dialog.cards()[0].rect);
  click(dialog.cards()[1].rect);
  for (const AccessIntent& i : dialog.take_outbox()) EXPECT_FALSE(as<intent::SetGeneralAccess>(i));
  EXPECT_TRUE(dialog.is_open());

  report(holders(), true, false);
  EXPECT_TRUE(dialog.cards()[0].enabled);
  EXPECT_TRUE(dialog.cards()[0].selected);
  EXPECT_FALSE(dialog.cards()[1].selected);
  EXPECT_EQ(dialog.rows().size(), 5u);
}

TEST_F(ShareWorld, AReportOnAnotherResourceIsIgnored) {
  open(channel());
  model.apply_event(access_core::event::Grants{ResourceRef::channel("42"), holders(), false, true});
  dialog.close();
  drain();
  dialog.open(dashboard(), fonts);
  drain();
  // The channel's report is still the model's last one: it is not this target's.
  model.grants_info = GrantsInfo{ResourceRef::channel("42"), holders(), false, true};
  ++model.grants_revision;
  sync();
  EXPECT_FALSE(dialog.access_info());
  EXPECT_TRUE(dialog.rows().empty());
}

TEST_F(ShareWorld, RefreshRebuildsRowsOnlyWhenTheModelOrTheExpansionMoved) {
  open(channel());
  report(holders());
  const auto builds = dialog.row_builds();
  sync();
  sync();
  EXPECT_EQ(dialog.row_builds(), builds);
  model.apply_event(access_core::event::Grants{*model.watched, {holders()[0]}, false, true});
  sync();
  EXPECT_EQ(dialog.row_builds(), builds + 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"cat"}));
}

// The grid keeps its recorded rows while nothing they show moves; each
// change below must reach the next prepare's recording.
TEST_F(ShareWorld, TheGridsRecordedRowsFollowEveryChangeOfWhatTheyShow) {
  const Rect small{0, 0, 1600, 300};  // a list shorter than its rows, so it scrolls
  // A second of host frames (animate, refresh, layout, prepare): every
  // fade the change started has ended.
  auto prepare = [&](Rect w) {
    for (int i = 0; i < 60; ++i) {
      (void)dialog.animate(1.f / 60);
      dialog.refresh(model, directory, fonts);
      dialog.layout(w, fonts);
      dialog.prepare(fonts, ui_paint::Palette{}, 1);
    }
  };
  // (text, y) of every recorded cell text, in recording order.
  auto recorded = [&] {
    std::vector<std::pair<std::string, float>> out;
    for (const table::DisplayOp& op : dialog.grid.display_list) {
      if (op.kind != table::DisplayOp::CellText) continue;
      const auto it = dialog.grid.label_cache.find(op.key);
      out.emplace_back(it == dialog.grid.label_cache.end() ? std::string("?") : it->second.text, op.y);
    }
    return out;
  };
  auto has = [](const std::vector<std::pair<std::string, float>>& r, std::string_view text) {
    return std::any_of(r.begin(), r.end(), [&](const auto& e) { return e.first == text; });
  };
  open(channel());
  report(holders());
  prepare(small);
  const auto first = recorded();
  ASSERT_FALSE(first.empty());
  prepare(small);
  EXPECT_EQ(recorded(), first);

  // A notch down moves the recorded texts up by three rows; a notch up
  // brings them back.
  auto y_of = [](const std::vector<std::pair<std::string, float>>& r, std::string_view text) {
    for (const auto& e : r)
      if (e.first == text) return e.second;
    return -1.f;
  };
  const Rect list = dialog.list_rect();
  ASSERT_TRUE(dialog.wheel(list.x + 20, list.y + 10, -1));
  prepare(small);
  const auto scrolled = recorded();
  ASSERT_TRUE(has(scrolled, "cat"));
  ASSERT_TRUE(has(first, "zeta"));
  EXPECT_FLOAT_EQ(y_of(scrolled, "zeta"), y_of(first, "zeta") - 3 * share_size::kRowHeight);
  ASSERT_TRUE(dialog.wheel(list.x + 20, list.y + 10, 1));
  prepare(small);
  EXPECT_EQ(recorded(), first);

  // A taller window moves the list down.
  prepare(window);
  const auto tall = recorded();
  ASSERT_FALSE(tall.empty());
  EXPECT_EQ(tall.front().first, first.front().first);

  // Expanding a team records its members.
  ASSERT_FALSE(has(tall, "Dan Dale"));
  click(*zones_of(row_of("zeta"))->expand);
  prepare(window);
  EXPECT_TRUE(has(recorded(), "Dan Dale"));

  // A new report records the new holders only.
  model.apply_event(access_core::event::Grants{*model.watched, {holders()[0]}, false, true});
  prepare(window);
  const auto one = recorded();
  EXPECT_TRUE(has(one, "cat"));
  EXPECT_FALSE(has(one, "bob"));

  // Another look records again, with the same rows.
  dialog.apply_look(fonts);
  prepare(window);
  EXPECT_EQ(recorded(), one);
}

TEST_F(ShareWorld, ALookChangeRebuildsRowsAndSuggestionsKeepingState) {
  open(channel());
  report(holders());
  click(*zones_of(row_of("zeta"))->expand);
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  const auto builds = dialog.row_builds();
  const auto shown = dialog.candidate_rows().size();
  ASSERT_GT(shown, 0u);
  dialog.apply_look(fonts);
  sync();
  EXPECT_EQ(dialog.row_builds(), builds + 1);
  EXPECT_EQ(dialog.rows().size(), 7u);  // zeta stays expanded
  EXPECT_EQ(dialog.candidate_rows().size(), shown);
  EXPECT_EQ(dialog.title(), "Share #desk");
}

// The model keeps one failure for every pane: the dialog says only the
// refusals of what it asked for itself since it opened, and its own notice
// stays until it asks again.
TEST_F(ShareWorld, TheNoticeSaysOnlyTheDialogsOwnRefusals) {
  using access_core::AccessError;
  RecordingBackend backend;
  const auto pump = [&] {
    model.pump(backend, 0);
    sync();
  };
  // The id the backend gave the last request it was sent.
  const auto last_request = [&] { return backend.next - 1; };
  const auto refuse = [&](std::uint64_t request) {
    backend.events.push_back(access_core::event::Done{
        std::unexpected(AccessError::of(AccessError::Kind::PermissionDenied)), 0, request});
    pump();
  };
  const std::string denied = "You don't have permission to do that.";
  // A team change refused in the Teams window before the dialog opened.
  model.apply_intent(intent::AddMember{Principal::user(kBob), kZeta});
  pump();
  refuse(last_request());
  ASSERT_EQ(model.failure, denied);
  open(channel());
  pump();
  report({});
  EXPECT_FALSE(dialog.notice());
  // Another one while the dialog is open.
  model.apply_intent(intent::AddMember{Principal::user(kAl), kZeta});
  pump();
  refuse(last_request());
  EXPECT_FALSE(dialog.notice());
  // The dialog's own grant refused: said below the cards.
  dialog.submit(Principal::user(kBob), fonts);
  drain();
  pump();
  refuse(last_request());
  EXPECT_EQ(dialog.notice(), denied);
  // A team refusal after it leaves the dialog's own in place...
  model.apply_intent(intent::RemoveMember{Principal::user(kDan), kZeta});
  pump();
  EXPECT_EQ(dialog.notice(), denied);
  refuse(last_request());
  EXPECT_EQ(dialog.notice(), denied);
  // ...and the dialog's next change takes it away at once.
  dialog.submit(Principal::user(kCat), fonts);
  EXPECT_FALSE(dialog.notice());
  drain();
  pump();
  refuse(last_request());
  EXPECT_EQ(dialog.notice(), denied);
  // Reopened, on the same resource, it starts without one.
  dialog.close();
  drain();
  open(channel());
  pump();
  EXPECT_FALSE(dialog.notice());
  // A refused change on another resource (the general-access picker's on a
  // new channel) is not this dialog's either.
  report({});
  model.apply_intent(intent::Grant{Principal::of_team(kZeta), ResourceRef::channel("77"), access_core::kEditor});
  pump();
  refuse(last_request());
  EXPECT_FALSE(dialog.notice());
}

// Until the model reports on the target, the list says it is on its way
// (not the empty text, which says nobody was added).
TEST_F(ShareWorld, TheListSaysItIsLoadingUntilTheModelReports) {
  EXPECT_EQ(dialog.loading_text(), "");
  open(channel());
  EXPECT_EQ(dialog.loading_text(), "Loading who has access\u2026");
  EXPECT_TRUE(dialog.empty_lines().empty());
  EXPECT_TRUE(dialog.rows().empty());
  // A report on another resource is not this one's.
  model.apply_event(access_core::event::Grants{ResourceRef::channel("7"), holders(), false, true});
  sync();
  EXPECT_EQ(dialog.loading_text(), "Loading who has access\u2026");
  report({});
  EXPECT_EQ(dialog.loading_text(), "");
  EXPECT_FALSE(dialog.empty_lines().empty());
  // Reopened on another target: loading again until its report.
  dialog.close();
  drain();
  open(dashboard());
  EXPECT_EQ(dialog.loading_text(), "Loading who has access\u2026");
  report(holders());
  EXPECT_EQ(dialog.loading_text(), "");
  EXPECT_EQ(dialog.rows().size(), 5u);
}

// A dashboard's note tells those who do not own it how to get a copy they
// can change: not shown to its owner, nor before the report says who owns
// it. Other kinds' notes are for everyone.
TEST_F(ShareWorld, ADashboardsNoteIsNotShownToItsOwner) {
  const std::vector<std::string> save = {"To change a dashboard, save it as your own."};
  const std::vector<AccessHolder> owned = {{Principal::user(kMe), std::nullopt, access_core::kOwner},
                                           {Principal::user(kBob), std::nullopt, access_core::kViewer}};
  const std::vector<AccessHolder> viewed = {{Principal::user(kMe), std::nullopt, access_core::kViewer},
                                            {Principal::user(kAl), std::nullopt, access_core::kOwner}};
  const std::vector<AccessHolder> others = {{Principal::user(kAl), std::nullopt, access_core::kOwner}};
  open(dashboard());
  EXPECT_TRUE(dialog.note_lines().empty());
  report(owned);
  EXPECT_TRUE(dialog.note_lines().empty());
  // The same dashboard once the user is only a viewer, and once not a holder.
  report(viewed);
  EXPECT_EQ(dialog.note_lines(), save);
  report(others);
  EXPECT_EQ(dialog.note_lines(), save);
  report(owned);
  EXPECT_TRUE(dialog.note_lines().empty());
  // An agent's note, owner or not, from the start.
  dialog.close();
  drain();
  open(access_core::sharing::agent_texts("bot", "Bot"));
  EXPECT_EQ(dialog.note_lines(), (std::vector<std::string>{"Stopping an agent stays with its owners."}));
  report(owned);
  EXPECT_EQ(dialog.note_lines(), (std::vector<std::string>{"Stopping an agent stays with its owners."}));
}

// ---- grant list --------------------------------------------------------------------------------

TEST_F(ShareWorld, GrantOrderIsMeThenRoleThenTeamsThenName) {
  open(channel());
  report(holders());
  EXPECT_EQ(names(), (std::vector<std::string>{"Mia Me", "Al", "zeta", "bob", "cat"}));
  const GrantRow& me = dialog.rows()[0];
  EXPECT_TRUE(me.is_me);
  EXPECT_FALSE(me.role_editable);  // one's own role is read-only
  EXPECT_EQ(dialog.rows()[1].role_text, "Owner");
  EXPECT_EQ(dialog.rows()[2].role_text, "Member");  // the channel's own role-1 label
  EXPECT_EQ(dialog.rows()[2].secondary, "Team \xC2\xB7 2 members");
  EXPECT_EQ(dialog.rows()[3].secondary, kBob);
  EXPECT_EQ(dialog.admins_text(), "Admins always have access \xC2\xB7 1");
}

// A team's line counts its members, "member" in the singular for one: the
// administrators' one-member team as a holder, a one-member team among the
// suggestions, and the empty and two-member teams.
TEST_F(ShareWorld, TeamLinesCountMembersWithTheSingularForOne) {
  Team solo;
  solo.name = "solo";
  solo.id = 7;
  solo.members = {Principal::user(kBob)};
  std::vector<Team> teams = model.teams;
  teams.push_back(solo);
  model.apply_event(access_core::event::Teams{teams, false});
  open(channel());
  report({{Principal::of_team(kAdmins), std::nullopt, access_core::kViewer},
          {Principal::of_team(kZeta), std::nullopt, access_core::kEditor},
          {Principal::of_team(9), std::nullopt, access_core::kViewer},
          {Principal::user(kAl), std::nullopt, access_core::kOwner}});
  const struct {
    std::string_view name, line;
  } grants[] = {{"Admins", "Team \xC2\xB7 1 member"}, {"zeta", "Team \xC2\xB7 2 members"}, {"empty", "Team \xC2\xB7 0 members"}};
  for (const auto& c : grants) EXPECT_EQ(dialog.rows()[row_of(c.name)].secondary, c.line) << c.name;

  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  bool saw_solo = false;
  for (const CandidateRow& r : dialog.candidate_rows())
    if (r.name == "solo") {
      saw_solo = true;
      EXPECT_EQ(r.secondary, "Team \xC2\xB7 1 member");
    }
  EXPECT_TRUE(saw_solo);
}

TEST_F(ShareWorld, RowKeysCarryTheVariant) {
  open(channel());
  // A user whose id reads like a team key, and an agent with a user's id.
  report({{Principal::user("team:5"), std::nullopt, 0},
          {Principal::of_team(kZeta), std::nullopt, 0},
          {Principal::agent(kBob), std::nullopt, 0},
          {Principal::user(kBob), std::nullopt, 0}});
  std::vector<std::string> keys;
  for (const GrantRow& r : dialog.rows()) keys.push_back(r.key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(ShareWorld, ExpandingATeamInsertsItsMembersUnderIt) {
  open(channel());
  report(holders());
  const std::size_t zeta = row_of("zeta");
  EXPECT_TRUE(dialog.rows()[zeta].expandable);
  EXPECT_FALSE(dialog.rows()[row_of("bob")].expandable);
  const RowZones* z = zones_of(zeta);
  ASSERT_TRUE(z && z->expand);
  click(*z->expand);
  sync();
  EXPECT_EQ(names(), (std::vector<std::string>{"Mia Me", "Al", "zeta", "Dan Dale", "cat", "bob", "cat"}));
  const GrantRow& dan = dialog.rows()[3];
  EXPECT_TRUE(dan.via_team);
  EXPECT_EQ(dan.via_text, "via zeta");
  EXPECT_EQ(dan.role, access_core::kEditor);
  EXPECT_FALSE(dan.role_editable);
  EXPECT_TRUE(dan.removable);
  EXPECT_EQ(dan.key, "v:5:user:" + kDan);
  EXPECT_TRUE(dialog.rows()[zeta].expanded);
  // The caret again folds the members away.
  click(*zones_of(row_of("zeta"))->expand);
  sync();
  EXPECT_EQ(dialog.rows().size(), 5u);
}

TEST_F(ShareWorld, ATeamWithoutMembersHasNoCaretAndAGrantWithoutRoleReadsCustom) {
  open(channel());
  report({{Principal::of_team(9), std::nullopt, 0}, {Principal::user(kBob), std::nullopt, access_core::kNoRole}});
  const GrantRow& empty = dialog.rows()[row_of("empty")];
  EXPECT_FALSE(empty.expandable);
  const GrantRow& bob = dialog.rows()[row_of("bob")];
  EXPECT_TRUE(bob.custom_role);
  EXPECT_FALSE(bob.role_text);
  EXPECT_FALSE(bob.role_editable);
}

TEST_F(ShareWorld, ReadOnlyUsersGetNoSearchNoChipsAndTheAdministratorsText) {
  open(channel());
  report({}, false);
  EXPECT_FALSE(dialog.search_enabled());
  ASSERT_FALSE(dialog.empty_lines().empty());
  std::string text;
  for (const std::string& l : dialog.empty_lines()) text += (text.empty() ? "" : " ") + l;
  EXPECT_EQ(text, kEmptyReadOnly);
  for (const OptionRow& c : dialog.cards()) EXPECT_FALSE(c.enabled);
  report(holders(), false);
  for (const GrantRow& r : dialog.rows()) EXPECT_FALSE(r.role_editable);
}

struct RoleCase {
  const char* what;
  ShareTarget target;
  std::vector<std::string> items;
};

TEST_F(ShareWorld, TheRoleMenuOffersTheKindsRolesAndRemoveAccess) {
  const RoleCase cases[] = {
      {"dashboard", dashboard(), {"Viewer", "Remove access"}},
      {"channel", channel(), {"Viewer", "Member", "Owner", "Remove access"}},
      {"agent", access_core::sharing::agent_texts("bot", "Bot"), {"Viewer", "Operator", "Owner", "Remove access"}},
      {"schema", access_core::sharing::schema_texts("rates", "Rates"), {"Viewer", "Editor", "Owner", "Remove access"}},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (dialog.is_open()) dialog.close();
    drain();
    open(c.target);
    report(holders());
    const RowZones* z = zones_of(row_of("cat"));
    ASSERT_TRUE(z && z->chip);
    click(*z->chip);
    ASSERT_TRUE(dialog.role_menu().open);
    std::vector<std::string> items;
    for (const RoleMenuEntry& e : dialog.role_menu().items) items.push_back(e.label);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(dialog.role_menu().checked, 0u);  // cat is a Viewer
    dialog.key(ShareKey::named(ShareKey::Kind::Escape), fonts);
    EXPECT_FALSE(dialog.role_menu().open);
    EXPECT_TRUE(dialog.is_open());
  }
}

// ---- intents by table ------------------------------------------------------------------------

TEST_F(ShareWorld, EachActionQueuesItsIntent) {
  open(channel());
  report(holders());
  dialog.take_outbox();

  // Grant: a role menu choice, with the chosen role.
  click(*zones_of(row_of("cat"))->chip);
  dialog.apply_role_choice(2);
  // Revoke: "Remove access".
  click(*zones_of(row_of("bob"))->chip);
  dialog.apply_role_choice(3);
  // A menu index beyond the items queues nothing.
  click(*zones_of(row_of("bob"))->chip);
  dialog.apply_role_choice(9);
  // General access: the organisation card (not selected yet).
  click(dialog.cards()[1].rect);
  // The selected card queues nothing.
  click(dialog.cards()[0].rect);
  // Open team: expand zeta, press a member's remove button, then the link.
  click(*zones_of(row_of("zeta"))->expand);
  sync();
  click(*zones_of(row_of("Dan Dale"))->remove);
  ASSERT_TRUE(dialog.team_note());
  EXPECT_EQ(dialog.team_note()->lines.size(), 1u);
  EXPECT_EQ(dialog.team_note()->lines[0], "Dan Dale's access comes from zeta. Change the team's membership to remove it.");
  sync();
  click(dialog.team_note()->link_rect);
  EXPECT_FALSE(dialog.team_note());

  const auto out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 4u);
  const auto* grant = as<intent::Grant>(out[0]);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->principal, Principal::user(kCat));
  EXPECT_EQ(grant->role, access_core::kOwner);
  EXPECT_EQ(grant->resource, ResourceRef::channel("42"));
  const auto* revoke = as<intent::Revoke>(out[1]);
  ASSERT_TRUE(revoke);
  EXPECT_EQ(revoke->principal, Principal::user(kBob));
  const auto* level = as<intent::SetGeneralAccess>(out[2]);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->level, 1);
  const auto* show = as<intent::ShowTeam>(out[3]);
  ASSERT_TRUE(show);
  EXPECT_EQ(show->team, kZeta);
}

TEST_F(ShareWorld, AQueuedChangeMarksItsRowPendingUntilTheModelAnswers) {
  open(channel());
  report(holders());
  click(*zones_of(row_of("cat"))->chip);
  dialog.apply_role_choice(1);
  drain();  // the model marks the grant pending at once
  sync();
  EXPECT_TRUE(dialog.rows()[row_of("cat")].pending);
  EXPECT_FALSE(dialog.rows()[row_of("bob")].pending);
}

// A grant still on its way is listed where the holders are: its row reads
// "saving…", dimmed, with the role asked for and no chip; once the service
// refuses it the row stays as "not added" (the notice says why) until the
// next change; once it lands it is a holder like the others.
TEST_F(ShareWorld, AGrantOnItsWayIsListedPendingAndARefusedOneAsNotAdded) {
  RecordingBackend backend;
  const auto pump = [&] {
    drain();
    model.pump(backend, 0);
    sync();
  };
  const auto row_for = [&](const std::string& name) -> const GrantRow* {
    for (const GrantRow& r : dialog.rows())
      if (r.name == name) return &r;
    return nullptr;
  };
  open(channel());
  pump();
  report({{Principal::user(kMe), std::nullopt, access_core::kOwner}});
  dialog.submit(Principal::user(kBob), fonts);
  pump();
  ASSERT_EQ(dialog.rows().size(), 2u);
  const GrantRow* bob = row_for("bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->pending);
  EXPECT_FALSE(bob->refused);
  EXPECT_EQ(bob->role_text, std::optional<std::string>("Member"));
  EXPECT_FALSE(bob->role_editable);
  EXPECT_FALSE(dialog.notice());
  // Refused: still listed, as not added; the notice says why.
  backend.events.push_back(access_core::event::Done{
      std::unexpected(access_core::AccessError::of(access_core::AccessError::Kind::PermissionDenied)), 0,
      backend.next - 1});
  pump();
  bob = row_for("bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_FALSE(bob->pending);
  EXPECT_TRUE(bob->refused);
  EXPECT_FALSE(bob->role_text);
  EXPECT_FALSE(bob->custom_role);
  EXPECT_EQ(dialog.notice(), std::optional<std::string>("You don't have permission to do that."));
  // The next change (cat, landing) clears it; cat is a holder once it lands.
  dialog.submit(Principal::user(kCat), fonts);
  pump();
  EXPECT_EQ(row_for("bob"), nullptr);
  ASSERT_NE(row_for("cat"), nullptr);
  EXPECT_TRUE(row_for("cat")->pending);
  backend.events.push_back(access_core::event::Done{{}, 0, backend.next - 1});
  pump();
  report({{Principal::user(kMe), std::nullopt, access_core::kOwner},
          {Principal::user(kCat), std::nullopt, access_core::kEditor}});
  ASSERT_EQ(dialog.rows().size(), 2u);
  EXPECT_FALSE(row_for("cat")->pending);
  EXPECT_FALSE(row_for("cat")->refused);
  EXPECT_TRUE(row_for("cat")->role_editable);
}

TEST_F(ShareWorld, WithoutATargetAPickOnlyClearsTheQuery) {
  dialog.search.field.insert_text("bob");
  dialog.submit(Principal::user(kBob), fonts);
  EXPECT_TRUE(dialog.take_outbox().empty());
  EXPECT_EQ(dialog.query_text(), "");
  dialog.apply_role_choice(0);
  EXPECT_TRUE(dialog.take_outbox().empty());
}

TEST_F(ShareWorld, TheRoleMenuTakesPressesAndAPressOutsideClosesIt) {
  open(channel());
  report(holders());
  dialog.take_outbox();
  click(*zones_of(row_of("cat"))->chip);
  const RoleMenu& menu = dialog.role_menu();
  ASSERT_TRUE(menu.open);
  const Rect owner = menu.menu.item_rect(2, menu.metrics, window);
  // The menu sits on the chip, within the window.
  const Rect chip = *zones_of(row_of("cat"))->chip;
  EXPECT_FLOAT_EQ(menu.menu.rect(menu.metrics, window).x, chip.x);
  dialog.pointer_down(owner.x + 4, owner.y + 4, fonts);
  dialog.pointer_up(owner.x + 4, owner.y + 4, fonts);
  EXPECT_FALSE(dialog.role_menu().open);
  auto out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(as<intent::Grant>(out[0]));
  EXPECT_EQ(as<intent::Grant>(out[0])->role, access_core::kOwner);
  EXPECT_EQ(as<intent::Grant>(out[0])->principal, Principal::user(kCat));
  // A press outside the menu closes it and queues nothing; the dialog stays.
  click(*zones_of(row_of("bob"))->chip);
  ASSERT_TRUE(dialog.role_menu().open);
  const Rect title = dialog.frame_rect();
  dialog.pointer_down(title.x + 200, title.y + 60, fonts);
  dialog.pointer_up(title.x + 200, title.y + 60, fonts);
  EXPECT_FALSE(dialog.role_menu().open);
  EXPECT_TRUE(dialog.is_open());
  for (const AccessIntent& i : dialog.take_outbox()) {
    EXPECT_FALSE(as<intent::Grant>(i));
    EXPECT_FALSE(as<intent::Revoke>(i));
  }
}

TEST_F(ShareWorld, APressThatMovesOffDoesNothing) {
  open(channel());
  report(holders());
  dialog.take_outbox();
  const Rect chip = *zones_of(row_of("cat"))->chip;
  dialog.pointer_down(chip.x + 2, chip.y + 2, fonts);
  dialog.pointer_move(10, 10);
  dialog.pointer_up(10, 10, fonts);
  EXPECT_FALSE(dialog.role_menu().open);
  const Rect card = dialog.cards()[1].rect;
  dialog.pointer_down(card.x + 2, card.y + 2, fonts);
  dialog.pointer_up(dialog.done_rect().x + 2, dialog.done_rect().y + 2, fonts);
  EXPECT_TRUE(dialog.take_outbox().empty());
  EXPECT_TRUE(dialog.is_open());
}

TEST_F(ShareWorld, EscapeClosesMenuThenListThenNoteThenDialog) {
  open(channel());
  report(holders());
  const auto esc = ShareKey::named(ShareKey::Kind::Escape);
  // The role menu first.
  click(*zones_of(row_of("cat"))->chip);
  ASSERT_TRUE(dialog.role_menu().open);
  dialog.key(esc, fonts);
  EXPECT_FALSE(dialog.role_menu().open);
  EXPECT_TRUE(dialog.is_open());
  // Then the suggestion list, then the team note, then the dialog.
  click(*zones_of(row_of("zeta"))->expand);
  sync();
  click(*zones_of(row_of("Dan Dale"))->remove);
  sync();
  ASSERT_TRUE(dialog.team_note());
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  dialog.key(esc, fonts);
  EXPECT_FALSE(dialog.suggestions());
  EXPECT_FALSE(dialog.search_focused());
  EXPECT_TRUE(dialog.team_note());
  dialog.key(esc, fonts);
  EXPECT_FALSE(dialog.team_note());
  EXPECT_TRUE(dialog.is_open());
  dialog.key(esc, fonts);
  EXPECT_FALSE(dialog.is_open());
}

TEST_F(ShareWorld, DoneEnterAndAPressOutsideClose) {
  open(channel());
  report(holders());
  click(dialog.done_rect());
  EXPECT_FALSE(dialog.is_open());
  open(channel());
  dialog.key(ShareKey::named(ShareKey::Kind::Enter), fonts);
  EXPECT_FALSE(dialog.is_open());
  open(channel());
  report(holders());
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  dialog.pointer_down(2, 2, fonts);
  EXPECT_FALSE(dialog.is_open());
}

// ---- search ------------------------------------------------------------------------------------

TEST_F(ShareWorld, FocusingTheEmptyFieldListsNonHoldersTeamsFirst) {
  open(channel());
  report({{Principal::user(kAl), std::nullopt, access_core::kOwner}});
  ASSERT_TRUE(dialog.search_enabled());
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  // Never the administrators' team, never a holder; teams first.
  EXPECT_EQ(*dialog.suggestions(),
            (std::vector<Principal>{Principal::of_team(9), Principal::of_team(kZeta), Principal::user(kBob),
                                    Principal::user(kCat), Principal::user(kDan), Principal::user(kMe)}));
}

// A pick leaves the list for as long as its grant is on its way (a
// second pick would send nothing: the model keeps one mark per grant), and
// after it landed; a refused one is offered again. The list follows with
// the text it was searched for.
TEST_F(ShareWorld, APickIsNotOfferedAgainWhileItsGrantIsOnItsWayOrAfter) {
  RecordingBackend backend;
  const auto pump = [&] {
    drain();
    model.pump(backend, 0);
    sync();
  };
  const auto offered = [&](const Principal& p) {
    return dialog.suggestions() && std::count(dialog.suggestions()->begin(), dialog.suggestions()->end(), p) > 0;
  };
  open(channel());
  pump();
  report({});
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(offered(Principal::of_team(kZeta)));
  // zeta by its row's "Add": the list comes back without it.
  const auto zeta_button = [&]() -> std::optional<Rect> {
    for (std::size_t i = 0; i < dialog.suggestions()->size(); ++i)
      if ((*dialog.suggestions())[i] == Principal::of_team(kZeta)) return dialog.search.list_geometry().action(i);
    return std::nullopt;
  };
  const std::optional<Rect> button = zeta_button();
  ASSERT_TRUE(button);
  dialog.pointer_move(button->x + 2, button->y + 2);
  dialog.pointer_down(button->x + 2, button->y + 2, fonts);
  dialog.pointer_up(button->x + 2, button->y + 2, fonts);
  pump();
  ASSERT_TRUE(model.grant_pending(ResourceRef::channel("42"), Principal::of_team(kZeta)));
  ASSERT_TRUE(dialog.suggestions());
  EXPECT_FALSE(offered(Principal::of_team(kZeta)));
  EXPECT_TRUE(offered(Principal::of_team(9)));
  const std::uint64_t zeta_request = backend.next - 1;
  // Landed: a holder now, still not offered.
  backend.events.push_back(access_core::event::Done{{}, 0, zeta_request});
  pump();
  report({{Principal::of_team(kZeta), std::nullopt, access_core::kEditor}});
  EXPECT_FALSE(model.grant_pending(ResourceRef::channel("42"), Principal::of_team(kZeta)));
  EXPECT_FALSE(offered(Principal::of_team(kZeta)));
  // bob typed and picked, then refused: offered again for the same text.
  type("bo");
  sync();
  ASSERT_TRUE(offered(Principal::user(kBob)));
  dialog.key(ShareKey::named(ShareKey::Kind::Down), fonts);
  dialog.key(ShareKey::named(ShareKey::Kind::Enter), fonts);
  type("bo");
  pump();
  EXPECT_FALSE(offered(Principal::user(kBob)));
  backend.events.push_back(access_core::event::Done{
      std::unexpected(access_core::AccessError::of(access_core::AccessError::Kind::PermissionDenied)), 0,
      backend.next - 1});
  pump();
  EXPECT_TRUE(offered(Principal::user(kBob)));
  EXPECT_EQ(dialog.query_text(), "bo");
}

TEST_F(ShareWorld, AtMostSixSuggestionsAreShownAndMoreAsksToKeepTyping) {
  std::vector<identity_core::User> people;
  for (int i = 0; i < 12; ++i) people.push_back(person(fmt::format("p{:02}@x", i), fmt::format("Person {:02}", i)));
  directory.apply(identity_core::directory_event::Users{people});
  open(channel());
  report({});
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  EXPECT_GT(dialog.suggestions()->size(), 6u);
  const auto g = dialog.search.list_geometry();
  EXPECT_EQ(g.shown, 6u);
  EXPECT_TRUE(g.more);
  EXPECT_FLOAT_EQ(g.box.height, 2 + 6 * 40 + 32);
  // A window so low there is no room still shows one row.
  dialog.layout({0, 0, 1600, 200}, fonts);
  EXPECT_EQ(dialog.search.list_geometry().shown, 1u);
}

TEST_F(ShareWorld, TheCandidateStepRunsOnlyWhenAQueryIsPosted) {
  open(channel());
  report({});
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  const auto searches = dialog.candidate_searches();
  dialog.pointer_move(300, 300);
  dialog.wheel(800, 450, 1);
  sync();
  sync();
  EXPECT_EQ(dialog.candidate_searches(), searches);
  type("B");
  sync();
  EXPECT_EQ(dialog.candidate_searches(), searches + 1);
  EXPECT_EQ(*dialog.suggestions(), (std::vector<Principal>{Principal::user(kBob)}));
  type(" ");  // trailing white space trims to the same query: one more search, same answer
  sync();
  EXPECT_EQ(*dialog.suggestions(), (std::vector<Principal>{Principal::user(kBob)}));
}

TEST_F(ShareWorld, PickingAddsWithTheKindsDefaultRole) {
  struct Case {
    const char* what;
    ShareTarget target;
    access_core::RoleByte role;
  };
  const Case cases[] = {{"dashboard", dashboard(), access_core::kViewer},
                        {"channel", channel(), access_core::kEditor},
                        {"agent", access_core::sharing::agent_texts("bot", "Bot"), access_core::kEditor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (dialog.is_open()) dialog.close();
    drain();
    open(c.target);
    report({});
    dialog.take_outbox();
    // A person by Down, Enter.
    dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
    type("bob");
    sync();
    dialog.key(ShareKey::named(ShareKey::Kind::Down), fonts);
    dialog.key(ShareKey::named(ShareKey::Kind::Up), fonts);
    dialog.key(ShareKey::named(ShareKey::Kind::Enter), fonts);
    EXPECT_EQ(dialog.query_text(), "");
    EXPECT_TRUE(dialog.is_open());
    // A team by a press on its row.
    type("zeta");
    sync();
    ASSERT_TRUE(dialog.suggestions());
    ASSERT_EQ(dialog.suggestions()->size(), 1u);
    const Rect row = *dialog.search.row_rect(0);
    dialog.pointer_down(row.x + 40, row.y + row.height / 2, fonts);
    dialog.pointer_up(row.x + 40, row.y + row.height / 2, fonts);
    const auto out = dialog.take_outbox();
    ASSERT_EQ(out.size(), 2u);
    const auto* bob = as<intent::Grant>(out[0]);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->principal, Principal::user(kBob));
    EXPECT_EQ(bob->role, c.role);
    const auto* zeta = as<intent::Grant>(out[1]);
    ASSERT_TRUE(zeta);
    EXPECT_EQ(zeta->principal, Principal::of_team(kZeta));
    EXPECT_EQ(zeta->role, c.role);
  }
}

TEST_F(ShareWorld, APressOnARowButtonReleasedElsewherePicksNothing) {
  open(channel());
  report({});
  dialog.take_outbox();
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  const auto button = dialog.search.list_geometry().action(0);
  dialog.pointer_down(button.x + 2, button.y + 2, fonts);
  dialog.pointer_up(button.x - 100, button.y + 2, fonts);
  EXPECT_TRUE(dialog.take_outbox().empty());
  dialog.pointer_down(button.x + 2, button.y + 2, fonts);
  dialog.pointer_up(button.x + 2, button.y + 2, fonts);
  const auto out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(as<intent::Grant>(out[0])->principal, Principal::of_team(9));
}

// Once who has access shows, the dialog keeps its top edge (and the field
// under it) while it grows: the list under the field opening, a holder
// landing, the list closing again. It is placed so that the field's whole
// list fits under it, and moves up only when the window leaves no room.
TEST_F(ShareWorld, TheDialogKeepsItsTopEdgeWhileItGrows) {
  open(channel());
  report({{Principal::user(kMe), std::nullopt, access_core::kOwner}});
  const Rect frame = dialog.frame_rect();
  const Rect field = dialog.search.field.rect;
  ASSERT_GT(field.height, 0.f);
  // The list under the field: the frame grows downward only.
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  EXPECT_GT(dialog.frame_rect().height, frame.height);
  EXPECT_EQ(dialog.frame_rect().y, frame.y);
  EXPECT_EQ(dialog.search.field.rect, field);
  EXPECT_LE(dialog.frame_rect().bottom(), window.bottom());
  // Holders land (a team just added, more): still where it was.
  report(holders());
  EXPECT_EQ(dialog.frame_rect().y, frame.y);
  EXPECT_EQ(dialog.search.field.rect, field);
  dialog.key(ShareKey::named(ShareKey::Kind::Escape), fonts);
  sync();
  EXPECT_EQ(dialog.frame_rect().y, frame.y);
  // A window too low for it: moved up as far as it must, never out.
  dialog.layout({0, 0, 1600, 420}, fonts);
  EXPECT_GE(dialog.frame_rect().y, 0.f);
  EXPECT_LE(dialog.frame_rect().bottom(), 420.f);
  // Opened again: placed anew.
  dialog.close();
  open(dashboard());
  EXPECT_FALSE(dialog.frame.position);
}

// A press on the list under the field acts only on what the last layout
// placed there (what the screen shows): when the list changed since (the
// refresh after an earlier pick of the same burst of input), the press
// picks nothing; once laid out again, a press picks what is shown.
TEST_F(ShareWorld, APressOnTheListActsOnlyOnWhatWasDrawnThere) {
  open(channel());
  report({});
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  sync();
  ASSERT_TRUE(dialog.suggestions());
  ASSERT_GE(dialog.suggestions()->size(), 3u);
  const std::optional<Rect> second = dialog.search.row_rect(1);
  ASSERT_TRUE(second);
  // The first suggestion picked by the keyboard; the refresh searches again
  // (the pick is left out) but nothing is laid out yet.
  dialog.key(ShareKey::named(ShareKey::Kind::Down), fonts);
  dialog.key(ShareKey::named(ShareKey::Kind::Enter), fonts);
  ASSERT_EQ(drain().size(), 1u);
  dialog.refresh(model, directory, fonts);
  const Principal now_second = (*dialog.suggestions())[1];
  dialog.pointer_down(second->x + 20, second->y + second->height / 2, fonts);
  dialog.pointer_up(second->x + 20, second->y + second->height / 2, fonts);
  EXPECT_TRUE(dialog.take_outbox().empty()) << "a grant for a row the screen did not show there";
  // Laid out (drawn): the same press picks the row now shown there.
  dialog.layout(window, fonts);
  const Principal shown = (*dialog.suggestions())[1];
  EXPECT_EQ(shown, now_second);
  dialog.pointer_down(second->x + 20, second->y + second->height / 2, fonts);
  const std::vector<AccessIntent> out = dialog.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<intent::Grant>(out[0]).principal, shown);
}

TEST(ShareTexts, KindIconNamesAreExact) {
  EXPECT_EQ(kind_icon_name("robot"), "robot");
  EXPECT_EQ(kind_icon_name("Robot"), "folder");
  EXPECT_EQ(kind_icon_name("bogus"), "folder");
  EXPECT_EQ(candidate_key_text(Principal::of_team(7)), "team:7");
  EXPECT_EQ(candidate_key_text(Principal::user("a@x")), "a@x");
}

}  // namespace
}  // namespace access_pane::testing
