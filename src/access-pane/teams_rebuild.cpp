// The Teams pane's view rebuild: the model copy, the left list, the page of
// the selection and the member search's suggestions, each rebuilt only when
// its stamp moved, and the directory fingerprint the stamps compare.
//
// Sections: helpers · fingerprint and texts · model · list · page ·
// suggestions
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "access-pane/option_rows.hpp"
#include "access-pane/teams_pane.hpp"
#include "base/debug.hpp"
#include "base/hash.hpp"
#include "ui-core/retry_line.hpp"

namespace access_pane {

namespace {

constexpr std::string_view kAdding = "adding\xE2\x80\xA6";
constexpr std::string_view kRemoving = "removing\xE2\x80\xA6";
constexpr std::string_view kSaving = "saving\xE2\x80\xA6";
constexpr std::string_view kMembersNote =
    "Members gain access to whatever the team is added to \xE2\x80\x94 channels, dashboards, skills.";
constexpr std::string_view kAdminsNote = "Administrators manage every team and every resource.";
// The people list's part of the status line.
constexpr std::string_view kPeopleMissing = "the people directory";

bool same_principal(const Principal& a, const Principal& b) { return a == b; }

template <class Row>
std::unique_ptr<table::Tree<Row>> tree_of(const std::vector<Row>& rows) {
  auto tree = std::make_unique<table::Tree<Row>>();
  table::TreeColumn<Row> id;
  id.title = "id";
  id.hidden = true;
  id.width = 110;
  id.value_of = [](const Row& r) { return table::CellValue::text(r.key); };
  tree->value_columns.push_back(std::move(id));
  for (const Row& r : rows) tree->push_row(0, r);
  return tree;
}

}  // namespace

// ---- fingerprint and texts --------------------------------------------------------------------

std::uint64_t directory_fingerprint(const identity_core::Directory& directory) {
  base::SipHasher13 h;
  for (const identity_core::User& u : directory.people()) {
    h.write_u64(static_cast<std::uint64_t>(u.principal.kind));
    h.write_str(u.principal.text);
    h.write_str(u.display);
    h.write_bool(u.photo == identity_core::PhotoState::Present);
  }
  if (const auto& me = directory.viewer()) {
    h.write_u64(1);
    h.write_u64(static_cast<std::uint64_t>(me->kind));
    h.write_str(me->text);
  } else {
    h.write_u64(0);
  }
  return h.finish();
}

namespace {

std::string with_admins(std::string text, bool admins) {
  if (admins) text = fmt::format("{} \xC2\xB7 administrators", text);
  return text;
}

}  // namespace

std::string team_member_text(std::size_t count, bool admins) { return with_admins(member_count_text(count), admins); }

std::string team_member_text(const Team& team) { return with_admins(team_count_text(team), team.admins); }

bool team_matches_query(const Team& team, std::string_view folded_query) {
  return access_core::matches_query(access_core::fold(team.name), folded_query);
}

std::string principal_key_text(const Principal& p) { return access_core::principal_row_key(p); }

const ui_core::Label* TeamsPane::person_note_label() const {
  if (!selection_ || !selection_->is_person() || !heading_ || !page_rows_.empty()) return nullptr;
  // While a team's members are on their way (or could not be read) the
  // person may be among them, so the page says so rather than "no team".
  if (memberships_unknown_) return &teams_not_known_note_;
  return memberships_loading_ ? &loading_teams_note_ : &no_teams_note_;
}

std::string TeamsPane::person_note_text() const {
  const ui_core::Label* note = person_note_label();
  return note ? note->text : std::string();
}

const ui_core::Label& TeamsPane::empty_list_label() const {
  // A list still on its way says so; "No teams" and "No people" only once
  // a listing has landed empty.
  if (people_) return people_loading_ ? loading_people_ : empty_people_;
  return teams_loading_ ? loading_teams_ : empty_teams_;
}

std::string TeamsPane::empty_list_text() const { return empty_list_label().text; }

// ---- the rebuild ------------------------------------------------------------------------------

void TeamsPane::rebuild(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts) {
  const std::uint64_t fingerprint = directory_fingerprint(directory);
  // Step 1: the model.
  const std::optional<identity_core::Principal>& me = directory.viewer();
  if (!model_stamp_.valid || model_stamp_.teams_revision != model.teams_revision || model_stamp_.me != me) {
    teams_.clear();
    teams_.reserve(model.teams.size());
    // A team listed twice (a bad listing) is kept once, with a line.
    for (const Team& t : model.teams) {
      const bool twice = std::any_of(teams_.begin(), teams_.end(), [&](const Team& o) { return o.id == t.id; });
      if (twice) {
        std::fprintf(stderr, "[teams] team %u (%s) listed twice; the second dropped\n", t.id,
                     base::log_safe(t.name, 80).c_str());
        continue;
      }
      teams_.push_back(t);
    }
    // Whether the user may create teams comes with the listing: while it
    // is on its way "New team…" stays, unable to act (a name cannot be
    // checked against teams not listed yet).
    teams_loading_ = model.teams_revision == 0 || (model.teams.empty() && !model.missing.empty());
    // A team whose member list has not been read may hold anyone: until
    // every list is in, a person is never said to be in no team.
    memberships_loading_ =
        teams_loading_ || std::any_of(teams_.begin(), teams_.end(), [](const Team& t) { return !t.members_known; });
    // A list that could not be read is not one on its way: the person's
    // teams are not known (the team's row says "members not known yet").
    memberships_unknown_ = std::any_of(teams_.begin(), teams_.end(),
                                       [](const Team& t) { return !t.members_known && !t.members_loading; });
    new_team_shown_ = model.is_admin || teams_loading_;
    new_team.enabled = !teams_loading_;
    model_stamp_ = {true, model.teams_revision, me};
    me_ = me;
    if (selection_ && selection_->is_team() && selected_team() == nullptr) {
      selection_.reset();
      selected_member_.reset();
    }
    // An open New team prompt checks its name against the new list: a
    // name taken meanwhile is said, and "Create team" waits for another.
    refresh_name_hint(fonts);
    needs_paint = true;
  }
  // The status line: a refusal of the user's last team action, then what
  // the access model lacks, then the people when their list is being
  // fetched again. It comes and goes with them; the body below it is laid
  // out again around it.
  follow_failure(model, directory, fonts);
  const bool people_loading = !directory.listed() || (directory.people().empty() && directory.listing_missing());
  if (people_loading != people_loading_) {
    people_loading_ = people_loading;
    needs_paint = true;
  }
  std::vector<std::string> missing = model.missing;
  directory_missing_ = directory.listing_missing();
  if (directory_missing_) missing.emplace_back(kPeopleMissing);
  if (missing != missing_) {
    missing_ = std::move(missing);
    restate_status(fonts);
  }
  // Step 2: the list.
  if (list_stamp_.forced || !list_stamp_.valid || list_stamp_.people != people_ ||
      list_stamp_.teams_revision != model.teams_revision || list_stamp_.fingerprint != fingerprint) {
    rebuild_list(directory, fingerprint);
    list_stamp_ = {true, false, people_, model.teams_revision, fingerprint};
  }
  // Step 3: the page.
  if (!page_stamp_.valid || page_stamp_.teams_revision != model.teams_revision ||
      page_stamp_.pending_revision != model.pending_revision || page_stamp_.fingerprint != fingerprint ||
      page_stamp_.selection != selection_) {
    rebuild_page(model, directory, fingerprint, fonts);
    page_stamp_ = {true, model.teams_revision, model.pending_revision, fingerprint, selection_};
  }
  // Step 4: the member search.
  rebuild_suggestions(directory, fonts);
}

// ---- refusals ---------------------------------------------------------------------------------

namespace {

std::string team_name_of(const std::vector<Team>& teams, TeamId id) {
  for (const Team& t : teams)
    if (t.id == id) return t.name;
  return "the team";
}

// What a refused team action did not do, and why ("why" is the service's
// refusal in the user's words); empty for what is no team action (the
// Share dialog's grants say their own).
std::string refusal_line(const PendingChange& change, std::string_view why, const std::vector<Team>& teams,
                         const identity_core::Directory& directory) {
  const auto person = [&](const Principal& p) { return directory.display_name(p.person()); };
  const auto admins = [&](TeamId id) {
    const Team* a = access_core::admins_team(teams);
    return a != nullptr && a->id == id;
  };
  if (const auto* c = std::get_if<pending::Creating>(&change))
    return fmt::format("The team \xE2\x80\x9C{}\xE2\x80\x9D was not created: {}", c->name, why);
  if (const auto* d = std::get_if<pending::Deleting>(&change))
    return fmt::format("The team \xE2\x80\x9C{}\xE2\x80\x9D was not deleted: {}", team_name_of(teams, d->team), why);
  if (const auto* m = std::get_if<pending::Membership>(&change)) {
    const std::string who = person(m->person);
    if (admins(m->team))
      return m->adding ? fmt::format("{} was not made an admin: {}", who, why)
                       : fmt::format("{} is still an admin: {}", who, why);
    const std::string team = team_name_of(teams, m->team);
    return m->adding ? fmt::format("{} was not added to {}: {}", who, team, why)
                     : fmt::format("{} was not removed from {}: {}", who, team, why);
  }
  if (const auto* m = std::get_if<pending::Manager>(&change)) {
    const std::string who = person(m->person), team = team_name_of(teams, m->team);
    return m->making ? fmt::format("{} was not made a manager of {}: {}", who, team, why)
                     : fmt::format("{} is still a manager of {}: {}", who, team, why);
  }
  return {};
}

}  // namespace

void TeamsPane::follow_failure(const AccessAdapter& model, const identity_core::Directory& directory,
                               FontSystem& fonts) {
  if (failure_seen_ == model.failure_revision) return;
  failure_seen_ = model.failure_revision;
  std::string refusal;
  if (model.failure && model.failure_change)
    refusal = refusal_line(*model.failure_change, *model.failure, teams_, directory);
  // A refused creation keeps what was typed: the prompt comes back with the
  // name in its field and the refusal under it, to be tried again or
  // changed. Never over another prompt the user has opened since.
  if (!refusal.empty() && !prompt.open)
    if (const auto* c = std::get_if<pending::Creating>(&*model.failure_change)) {
      open_new_team(fonts, c->name);
      refused_hint_ = *model.failure;
      refresh_name_hint(fonts);
    }
  if (refusal != refusal_) {
    refusal_ = std::move(refusal);
    restate_status(fonts);
  }
}

void TeamsPane::restate_status(FontSystem& fonts) {
  const std::string missing = ui_core::missing_line(missing_);
  status_ = refusal_.empty() ? missing : missing.empty() ? refusal_ : refusal_ + "\n" + missing;
  status_lines_.clear();
  if (body_.width > 0) layout(body_, fonts);
  needs_paint = true;
}

// ---- list -------------------------------------------------------------------------------------

void TeamsPane::rebuild_list(const identity_core::Directory& directory, std::uint64_t fingerprint) {
  const std::string query = access_core::fold_query(list_search.input.text());
  list_rows_.clear();
  if (!people_) {
    std::vector<const Team*> shown;
    for (const Team& t : teams_)
      if (team_matches_query(t, query)) shown.push_back(&t);
    std::stable_sort(shown.begin(), shown.end(), [](const Team* a, const Team* b) { return access_core::team_less(*a, *b); });
    for (const Team* t : shown) {
      TeamListRow row;
      row.principal = Principal::of_team(t->id);
      row.admins = t->admins;
      row.key = principal_key_text(row.principal);
      row.first = t->name;
      row.second = team_member_text(*t);
      row.face.team = true;
      row.face.admins = t->admins;
      list_rows_.push_back(std::move(row));
    }
  } else {
    if (!people_index_valid_ || people_index_fingerprint_ != fingerprint) {
      people_index_ = access_core::PeopleIndex::build(directory);
      people_index_fingerprint_ = fingerprint;
      people_index_valid_ = true;
    }
    for (const access_core::PersonRow& p : access_core::people_rows(query, teams_, people_index_)) {
      TeamListRow row;
      row.principal = p.variant == 1 ? Principal::agent(p.id) : Principal::user(p.id);
      row.key = principal_key_text(row.principal);
      row.first = p.label;
      row.label = p.label;
      std::string names;
      for (const TeamId id : p.teams) {
        const auto it = std::find_if(teams_.begin(), teams_.end(), [&](const Team& t) { return t.id == id; });
        if (it == teams_.end()) {
          std::fprintf(stderr, "[teams] person %s lists unknown team %u; dropped from the row\n",
                       base::log_safe(p.id, 80).c_str(), id);
          continue;
        }
        if (!names.empty()) names += " \xC2\xB7 ";
        names += it->name;
      }
      if (names.empty())
        names = memberships_unknown_ ? kTheirTeamsNotKnown : memberships_loading_ ? kLoadingTheirTeams : "no teams";
      row.second = std::move(names);
      row.admin_badge = p.is_admin;
      const auto entry = directory.entry(row.principal.person());
      row.has_image = entry && entry->photo == identity_core::PhotoState::Present;
      row.face = avatar_face(row.principal, teams_, directory);
      list_rows_.push_back(std::move(row));
    }
  }
  install_list_rows();
  ++list_builds_;
  needs_paint = true;
}

void TeamsPane::install_list_rows() {
  list_grid.set_model(tree_of(list_rows_));
  std::optional<std::string> selected;
  if (selection_)
    for (const TeamListRow& r : list_rows_)
      if (same_principal(r.principal, *selection_)) selected = r.key;
  list_grid.view.select_row(selected);
}

// ---- page -------------------------------------------------------------------------------------

void TeamsPane::rebuild_page(const AccessAdapter& model, const identity_core::Directory& directory,
                             std::uint64_t, FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  page_rows_.clear();
  chips_.clear();
  avatar_.reset();
  initials_.reset();
  heading_.reset();
  summary_.reset();
  section_.reset();
  note_.reset();
  bool search_shown = false;
  for (TeamsButton* b : {&delete_team, &admin_button, &manager_button}) {
    b->shown = false;
    b->enabled = true;
  }
  const auto heading = [&](std::string_view text) {
    return fixed(text, m.text.body_size + 2, m.text.body_line + 2, fonts, 600);
  };
  const auto small = [&](std::string_view text) { return fixed(text, m.text.small_size, m.text.small_line, fonts); };
  const auto body = [&](std::string_view text) { return fixed(text, m.text.body_size, m.text.body_line, fonts); };
  const auto section = [&](std::string_view text) {
    return fixed(text, m.bar.heading_size, m.bar.heading_line, fonts, m.bar.heading_weight);
  };
  const std::optional<Principal> me =
      me_ ? std::optional<Principal>(Principal::of_person(PersonKey::of(*me_))) : std::nullopt;

  if (selection_ && selection_->is_person()) {
    const Principal& person = *selection_;
    avatar_ = avatar_face(person, teams_, directory);
    heading_ = heading(directory.display_name(person.person()));
    const bool admin = access_core::is_admins_member(person, teams_);
    summary_ = small(admin ? fmt::format("{} \xC2\xB7 Admin", person.text) : person.text);
    section_ = section("TEAMS");
    for (const Team& t : teams_) {
      if (!t.has_member(person)) continue;
      TeamPageRow row;
      row.team = true;
      row.team_id = t.id;
      row.admins = t.admins;
      row.key = principal_key_text(Principal::of_team(t.id));
      row.name = t.name;
      row.second = team_member_text(t);
      row.face.team = true;
      row.face.admins = t.admins;
      page_rows_.push_back(std::move(row));
    }
    // can-manage is `can_edit_members`: the administrators' team never
    // has `can_manage_team` set, so reading that flag would hide this
    // button for good.
    // One's own role is read-only: nobody makes or unmakes themselves an
    // administrator here (so an administrator cannot drop the last one by
    // accident).
    const bool own = me && *me == person;
    // Whether they are an administrator is known only once the
    // administrators' members are: "Make admin" waits for them.
    if (const Team* admins = access_core::admins_team(teams_);
        admins && admins->members_known && admins->can_edit_members && !own) {
      admin_button.shown = true;
      const bool pending = model.membership_pending(admins->id, person) != 2;
      admin_button.enabled = !pending;
      admin_button.label = body(pending ? kSaving : (admins->has_member(person) ? "Remove admin" : "Make admin"));
    }
  } else if (const Team* team = selected_team()) {
    avatar_ = avatar_face(Principal::of_team(team->id), teams_, directory);
    heading_ = heading(team->name);
    std::string count = team_member_text(*team);
    if (const std::size_t cut = count.find(" \xC2\xB7 "); cut != std::string::npos) count.resize(cut);
    summary_ = small(fmt::format("Team \xC2\xB7 {}{}", count, team->can_edit_members ? " \xC2\xB7 you manage this team" : ""));
    section_ = section("MEMBERS");
    search_shown = team->can_edit_members;
    if (team->can_manage_team && !team->admins) {
      delete_team.shown = true;
      delete_team.label = body("Delete team");
    }
    std::vector<Principal> people;
    for (const Principal& p : team->members) {
      if (!p.is_person()) {
        std::fprintf(stderr, "[teams] team %u lists a team as a member; dropped\n", team->id);
        continue;
      }
      people.push_back(p);
    }
    for (const PendingChange& c : model.pending) {
      const auto* mm = std::get_if<pending::Membership>(&c);
      if (!mm || !mm->adding || mm->team != team->id || team->has_member(mm->person)) continue;
      if (std::find(people.begin(), people.end(), mm->person) == people.end()) people.push_back(mm->person);
    }
    const Team* admins = access_core::admins_team(teams_);
    for (const Principal& p : people) {
      TeamPageRow row;
      row.person = p.key();
      row.key = principal_key_text(p);
      row.name = directory.display_name(p.person());
      row.second = p.text;
      const auto entry = directory.entry(p.person());
      row.has_image = entry && entry->photo == identity_core::PhotoState::Present;
      const std::uint8_t pending = model.membership_pending(team->id, p);
      if (pending == 1) row.pending = kAdding;
      if (pending == 0) row.pending = kRemoving;
      row.me = me && *me == p;
      row.is_admin = admins && admins->has_member(p);
      row.is_manager = team->is_manager(p);
      // One's own membership is read-only: no remove chip on one's own row.
      row.removable = pending == 2 && team->can_edit_members && !row.me;
      row.face = avatar_face(p, teams_, directory);
      row.first_line = row.me ? fmt::format("{} (you)", row.name) : row.name;
      page_rows_.push_back(std::move(row));
    }
    if (selected_member_) {
      const Principal member = Principal::of_person(selected_member_->second);
      const bool kept = selected_member_->first == team->id &&
                        std::any_of(page_rows_.begin(), page_rows_.end(),
                                    [&](const TeamPageRow& r) { return Principal::of_person(r.person) == member; });
      if (!kept) selected_member_.reset();
    }
    if (selected_member_ && team->can_edit_members && !team->admins) {
      const Principal member = Principal::of_person(selected_member_->second);
      if (model.membership_pending(team->id, member) == 2 && !(me && *me == member)) {
        manager_button.shown = true;
        const bool pending = model.manager_pending(team->id, member) != 2;
        manager_button.enabled = !pending;
        manager_button.label =
            body(pending ? kSaving : (team->is_manager(member) ? "Remove manager" : "Make manager"));
      }
    }
    note_ = small(team->admins ? kAdminsNote : kMembersNote);
  }
  if (avatar_ && !avatar_->team && !avatar_->has_image) {
    const float size = std::max(8.f, std::round(m.page_avatar * 0.42f));
    initials_ = initials_run(initials_of(avatar_->label), size, 1.2f * size, 600, fonts);
  }
  member_search_shown_ = search_shown;
  if (!search_shown) {
    member_search.set_focus(false);
    if (!member_search.field.input.text().empty()) clear_member_search_text(fonts);
    member_search.suggestions.reset();
    member_search.query.reset();
    if (focus_ == TeamsFocus::MemberSearch) focus_ = TeamsFocus::None;
  }
  install_page_rows();
  chip_target_.reset();
  chip_hovered_ = chip_pressed_ = false;
  ++page_builds_;
  needs_paint = true;
  layout_page(fonts);
}

void TeamsPane::install_page_rows() {
  member_grid.set_model(tree_of(page_rows_));
  std::optional<std::string> selected;
  if (selected_member_ && selection_ && selection_->is_team() && selected_member_->first == selection_->team)
    selected = principal_key_text(Principal::of_person(selected_member_->second));
  member_grid.view.select_row(selected);
}

// ---- suggestions ------------------------------------------------------------------------------

void TeamsPane::rebuild_suggestions(const identity_core::Directory& directory, FontSystem& fonts) {
  if (!member_search_shown_) return;
  if (auto query = member_search.take_query()) {
    const std::uint64_t fingerprint = directory_fingerprint(directory);
    if (!people_index_valid_ || people_index_fingerprint_ != fingerprint) {
      people_index_ = access_core::PeopleIndex::build(directory);
      people_index_fingerprint_ = fingerprint;
      people_index_valid_ = true;
    }
    std::vector<AccessHolder> holders;
    if (const Team* team = selected_team())
      for (const Principal& p : team->members) holders.push_back(AccessHolder{p, std::nullopt, 0});
    member_search.suggestions =
        access_core::search_candidates(*query, false, true, teams_, people_index_, holders, 7);
    member_search.hovered.reset();
    member_search.cursor_row.reset();
    needs_paint = true;
  }
  const std::vector<Principal> empty;
  const std::vector<Principal>& now = member_search.suggestions ? *member_search.suggestions : empty;
  if (now != suggestion_copy_) {
    suggestion_copy_ = now;
    build_suggestion_rows(directory, fonts);
    needs_paint = true;
  }
}

// Each suggestion's face and its two lines, shaped here once: the name (the
// directory's label) in the body font and, for a user, the e-mail address
// in the small font. The paint only places them.
void TeamsPane::build_suggestion_rows(const identity_core::Directory& directory, FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  suggestion_rows_.clear();
  suggestion_rows_.reserve(suggestion_copy_.size());
  for (const Principal& p : suggestion_copy_) {
    SuggestionRow row{p, avatar_face(p, teams_, directory),
                      fixed(directory.display_name(p.person()), m.text.body_size, m.text.body_line, fonts),
                      std::nullopt};
    if (p.variant == Principal::Variant::User && !p.text.empty())
      row.email = fixed(p.text, m.text.small_size, m.text.small_line, fonts);
    if (!row.face.has_image) {
      const float size = initials_size(m.row_avatar);
      row.initials = initials_run(initials_of(row.face.label), size, 1.2f * size, 600, fonts);
    }
    suggestion_rows_.push_back(std::move(row));
  }
  ++suggestion_label_builds_;
}

}  // namespace access_pane
