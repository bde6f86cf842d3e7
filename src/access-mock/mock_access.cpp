// The mock access service. Sections:
//   1. lookups and the permission predicates
//   2. notification and the listed teams
//   3. the request operations, each with its checks in order
//   4. watch and pump
//   5. the seed
#include "access-mock/mock_access.hpp"

#include <algorithm>

#include "access-core/access_core.hpp"
#include "access-core/sharing.hpp"
#include "identity-core/principal.hpp"

namespace access_mock {

using access_core::AccessError;
using access_core::Outcome;
using Kind = access_core::AccessError::Kind;
namespace ev = access_core::event;

namespace {

std::unexpected<AccessError> refused(Kind k) { return std::unexpected(AccessError::of(k)); }

// `std::unique` drops only neighbours that are equal, so the sort has to come first.
void sort_unique(std::vector<Principal>& v) {
  std::stable_sort(v.begin(), v.end(), access_core::principal_less);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// ---- 1. lookups and the permission predicates ---------------------------------------

Team* MockAccess::find_team(TeamId id) {
  // The pointer aims into `teams_`: don't use it after a team has been added or erased.
  for (Team& t : teams_)
    if (t.id == id) return &t;
  return nullptr;
}

// Null means nothing was ever stored for `r`. Readers treat that like an entry without grants, and
// unlike `entry` this adds nothing.
const ResourceAccess* MockAccess::resource(const ResourceRef& r) const {
  for (const auto& [ref, access] : resources_)
    if (ref == r) return &access;
  return nullptr;
}

// Creates the entry when it is missing, so the request operations call it only after their last
// check; a refused request leaves no empty entry behind.
ResourceAccess& MockAccess::entry(const ResourceRef& r) {
  for (auto& [ref, access] : resources_)
    if (ref == r) return access;
  resources_.push_back({r, ResourceAccess{}});
  return resources_.back().second;
}

// Counts members of the Admins team only. Being listed in `administrators_` is not enough here.
bool MockAccess::admins_member() const {
  if (!local_user_) return false;
  return std::any_of(teams_.begin(), teams_.end(), [&](const Team& t) { return t.admins && t.has_member(*local_user_); });
}

// Wider than `admins_member`, and used only for `create_team` and the `is_admin` flag. In the
// seed, person 5 is an administrator outside Admins: they may create a team, but gain no right
// over other teams or resources from it.
bool MockAccess::administrator() const {
  if (!local_user_) return false;
  return admins_member() ||
         std::find(administrators_.begin(), administrators_.end(), *local_user_) != administrators_.end();
}

bool MockAccess::can_edit_members(const Team& team) const {
  if (!local_user_) return false;
  return admins_member() || team.is_manager(*local_user_);
}

// The Admins team can't be deleted or have its managers changed by anyone, though its members can
// still be edited.
bool MockAccess::can_manage_team(const Team& team) const { return !team.admins && can_edit_members(team); }

bool MockAccess::can_edit(const ResourceRef& r) const {
  if (!local_user_) return false;
  // Comes before the lookup, so a member of Admins can edit even a resource with no entry yet; the
  // first `grant` then creates it.
  if (admins_member()) return true;
  const ResourceAccess* access = resource(r);
  if (!access) return false;
  for (const GrantEntry& g : access->grants) {
    // Only Owner gives the right to edit sharing; the middle role does not.
    if (g.role != access_core::kOwner) continue;
    if (g.holder == *local_user_) return true;
    if (g.holder.is_team()) {
      // One step through a team is enough, because `change_member` refuses a team as a member of a
      // team.
      for (const Team& t : teams_)
        if (t.id == g.holder.team && t.has_member(*local_user_)) return true;
    }
  }
  return false;
}

// ---- 2. notification and the listed teams ---------------------------------------------

ev::Teams MockAccess::listed_teams() const {
  ev::Teams out;
  out.teams.reserve(teams_.size());
  for (const Team& stored : teams_) {
    // Works on a copy: the cleared or sorted managers go out in the event while the stored team
    // keeps its own.
    Team t = stored;
    if (t.admins) {
      t.managers.clear();
    } else {
      sort_unique(t.managers);
    }
    // Asks about `stored`, not `t`, whose managers may just have been cleared. Both flags are for
    // the local user, so the event has to be rebuilt when that user changes.
    t.can_edit_members = can_edit_members(stored);
    t.can_manage_team = can_manage_team(stored);
    out.teams.push_back(std::move(t));
  }
  std::stable_sort(out.teams.begin(), out.teams.end(), access_core::team_less);
  out.is_admin = administrator();
  return out;
}

std::map<std::string, std::vector<Principal>> MockAccess::dashboard_holders() const {
  std::map<std::string, std::vector<Principal>> out;
  for (const auto& [ref, access] : resources_) {
    if (!ref.is_dashboard()) continue;
    for (const GrantEntry& g : access.grants) {
      const bool admins = g.holder.is_team() && std::any_of(teams_.begin(), teams_.end(), [&](const Team& t) {
                            return t.admins && t.id == g.holder.team;
                          });
      // The key is made by the first holder that is kept. A dashboard with no grants, or granted
      // to the Admins team alone, is therefore absent from the map, not present with an empty
      // list.
      if (!admins) out[ref.id].push_back(g.holder);
    }
  }
  return out;
}

ev::Grants MockAccess::grants_event(const ResourceRef& r) const {
  ev::Grants g;
  g.resource = r;
  if (const ResourceAccess* access = resource(r)) {
    for (const GrantEntry& e : access->grants) g.holders.push_back({e.holder, std::nullopt, e.role});
    // Only the lowest bit counts: level 1 is organisation-wide, while 0 and 2 are not.
    g.organisation_wide = (access->level & 1) != 0;
  }
  g.can_edit = can_edit(r);
  return g;
}

// Builds the events at once from the current state, so callers must finish their changes first.
// Grants go out only for the watched resource; for another one nothing is queued.
void MockAccess::notify(bool teams, const std::optional<ResourceRef>& r) {
  if (teams) pending_.push_back(listed_teams());
  if (r && watched_ && *watched_ == *r) pending_.push_back(grants_event(*r));
}

std::uint64_t MockAccess::done(std::uint64_t req, Outcome outcome, TeamId team) {
  // A Derived refusal names the team the access comes through, and the event repeats that id. It
  // has to be read before `outcome` is moved from on the next line.
  if (!outcome && outcome.error().kind == Kind::Derived) team = outcome.error().team;
  pending_.push_back(ev::Done{std::move(outcome), team, req});
  return req;
}

// ---- 3. the request operations ----------------------------------------------------------

std::uint64_t MockAccess::refresh() {
  // Every request takes its number first, so a refused one can be matched to its answer too. The
  // answer is queued after the state events, so a reader has the new state by the time it sees the
  // request completed.
  const std::uint64_t req = take_number();
  notify(true, std::nullopt);
  return done(req, {});
}

std::uint64_t MockAccess::create_team(const std::string& name) {
  const std::uint64_t req = take_number();
  // Creation answers with `Created`, not `Done`. A refusal carries id 0.
  auto answer = [&](Outcome o, TeamId id) {
    pending_.push_back(ev::Created{std::move(o), id, req});
    return req;
  };
  if (!administrator()) return answer(refused(Kind::PermissionDenied), 0);
  std::vector<std::string> names;
  names.reserve(teams_.size());
  for (const Team& t : teams_) names.push_back(t.name);
  auto valid = access_core::validate_team_name(name, names);
  if (!valid) return answer(std::unexpected(access_core::team_name_error(valid.error())), 0);
  // `validate_team_name` returns the trimmed name, and that is what gets stored.
  Team t;
  t.name = std::move(*valid);
  // `administrator()` is false without a local user, so the dereference holds a value here. The
  // creator becomes manager but not member, and so gets no access from grants made to the team.
  t.managers = {*local_user_};
  t.id = next_team_id_++;
  const TeamId id = t.id;
  teams_.push_back(std::move(t));
  notify(true, std::nullopt);
  return answer({}, id);
}

std::uint64_t MockAccess::delete_team(TeamId id) {
  const std::uint64_t req = take_number();
  const Team* team = find_team(id);
  // Checked before the permission, so an unknown id answers NotFound whoever asks.
  if (!team) return done(req, refused(Kind::NotFound));
  if (!can_manage_team(*team)) return done(req, refused(Kind::PermissionDenied));
  // `team` dangles from here on; the rest works from `id`.
  std::erase_if(teams_, [&](const Team& t) { return t.id == id; });
  bool watched_lost = false;
  const Principal holder = Principal::of_team(id);
  // Drops the team's grants everywhere, so no entry is left pointing at an id without a team.
  for (auto& [ref, access] : resources_) {
    const std::size_t removed = std::erase_if(access.grants, [&](const GrantEntry& g) { return g.holder == holder; });
    if (removed && watched_ && *watched_ == ref) watched_lost = true;
  }
  // The watched resource is sent again only if it lost a grant. Otherwise nothing in its event can
  // have changed: the team held no role there, and the Admins team never gets this far.
  notify(true, watched_lost ? watched_ : std::nullopt);
  return done(req, {});
}

std::uint64_t MockAccess::change_member(TeamId id, const Principal& p, bool add) {
  const std::uint64_t req = take_number();
  Team* team = find_team(id);
  if (!team) return done(req, refused(Kind::NotFound));
  if (!can_edit_members(*team)) return done(req, refused(Kind::PermissionDenied));
  if (p.is_team()) return done(req, std::unexpected(AccessError::rejected(std::string(access_core::sharing::kTeamNotPerson))));
  if (add) {
    // The live service adds users only: an agent is not found there.
    if (p.variant == Principal::Variant::Agent) return done(req, refused(Kind::NotFound));
    // Adding someone who is already a member succeeds and changes nothing, whereas removing a
    // person who isn't one is NotFound.
    if (!team->has_member(p)) {
      team->members.push_back(p);
      sort_unique(team->members);
    }
  } else {
    if (!team->has_member(p)) return done(req, refused(Kind::NotFound));
    std::erase(team->members, p);
  }
  // The watched grants go out as well, because `can_edit` may follow from membership: taking the
  // local user out of an owning team can end their right to edit.
  notify(true, watched_);
  return done(req, {});
}

std::uint64_t MockAccess::change_manager(TeamId id, const Principal& p, bool add) {
  const std::uint64_t req = take_number();
  Team* team = find_team(id);
  if (!team) return done(req, refused(Kind::NotFound));
  // Stricter than for members: `can_manage_team` is false for the Admins team, even for its own
  // members.
  if (!can_manage_team(*team)) return done(req, refused(Kind::PermissionDenied));
  if (p.is_team()) return done(req, std::unexpected(AccessError::rejected(std::string(access_core::sharing::kTeamNotPerson))));
  if (add) {
    if (p.variant == Principal::Variant::Agent) return done(req, refused(Kind::NotFound));
    // Appended unsorted, unlike members; `listed_teams` sorts its copy before sending.
    if (!team->is_manager(p)) team->managers.push_back(p);
  } else {
    if (!team->is_manager(p)) return done(req, refused(Kind::NotFound));
    std::erase(team->managers, p);
  }
  notify(true, watched_);
  return done(req, {});
}

std::uint64_t MockAccess::add_member(TeamId team, const Principal& p) { return change_member(team, p, true); }
std::uint64_t MockAccess::remove_member(TeamId team, const Principal& p) { return change_member(team, p, false); }
std::uint64_t MockAccess::make_manager(TeamId team, const Principal& p) { return change_manager(team, p, true); }
std::uint64_t MockAccess::remove_manager(TeamId team, const Principal& p) { return change_manager(team, p, false); }

std::uint64_t MockAccess::grant(const ResourceRef& r, const Principal& p, RoleByte role) {
  const std::uint64_t req = take_number();
  if (!can_edit(r)) return done(req, refused(Kind::PermissionDenied));
  // Only teams are checked for existence. A person is accepted as given, since no directory is
  // consulted here.
  if (p.is_team() && !find_team(p.team)) return done(req, refused(Kind::NotFound));
  if (!access_core::sharing::role_allowed(r, role))
    return done(req, std::unexpected(AccessError::rejected(std::string(access_core::sharing::kRoleRefused))));
  ResourceAccess& access = entry(r);
  // A holder has at most one direct grant per resource. A second `grant` changes the role in place
  // and keeps the position, so 0 followed by 1 leaves a single entry with role 1.
  auto it = std::find_if(access.grants.begin(), access.grants.end(), [&](const GrantEntry& g) { return g.holder == p; });
  if (it != access.grants.end()) {
    it->role = role;
  } else {
    access.grants.push_back({p, role});
  }
  notify(false, r);
  return done(req, {});
}

std::uint64_t MockAccess::revoke(const ResourceRef& r, const Principal& p) {
  const std::uint64_t req = take_number();
  if (!can_edit(r)) return done(req, refused(Kind::PermissionDenied));
  // Searches by hand because `resource` returns a const pointer and `entry` would create what is
  // only being looked for.
  ResourceAccess* access = nullptr;
  for (auto& [ref, a] : resources_)
    if (ref == r) access = &a;
  const bool holds = access && std::any_of(access->grants.begin(), access->grants.end(),
                                           [&](const GrantEntry& g) { return g.holder == p; });
  if (!holds) {
    // No direct grant, but perhaps one through a team: the answer is then Derived with the first
    // such team in grant order, and nothing changes. In the seed, revoking person 2 on channel 42
    // names the research team. Person 4 has a direct Viewer grant there, so revoking it succeeds,
    // although research still lets them in.
    if (p.is_person() && access) {
      for (const GrantEntry& g : access->grants) {
        if (!g.holder.is_team()) continue;
        for (const Team& t : teams_)
          if (t.id == g.holder.team && t.has_member(p)) return done(req, std::unexpected(AccessError::derived(t.id)));
      }
    }
    return done(req, refused(Kind::NotFound));
  }
  std::erase_if(access->grants, [&](const GrantEntry& g) { return g.holder == p; });
  notify(false, r);
  return done(req, {});
}

std::uint64_t MockAccess::set_general_access(const ResourceRef& r, std::uint8_t level) {
  const std::uint64_t req = take_number();
  if (!can_edit(r)) return done(req, refused(Kind::PermissionDenied));
  if (!access_core::is_general_level(level))
    return done(req, std::unexpected(AccessError::rejected(std::string(access_core::sharing::kLevelRefused))));
  entry(r).level = level;
  // Each accepted change is recorded, even one that sets the level already in place.
  if (r.is_dashboard()) dashboard_levels_.push_back({r.id, level == access_core::kOrganisation});
  notify(false, r);
  return done(req, {});
}

// ---- 4. watch and pump ---------------------------------------------------------------------

void MockAccess::watch(const std::optional<ResourceRef>& r) {
  // Watching the same resource again sends nothing. A new one only marks the grants as due; the
  // next `pump` builds the event.
  if (watched_ == r) return;
  watched_ = r;
  grants_dirty_ = r.has_value();
}

void MockAccess::pump(std::int64_t) {
  // The flag goes out once, on the first pump, and straight into `outbox_`, which puts it ahead of
  // everything still waiting in `pending_`.
  if (!flag_sent_) {
    flag_sent_ = true;
    outbox_.push_back(ev::Flag{flag_value_});
  }
  // Several seeding calls between two pumps end in one event. It joins the back of the queue, so
  // the freshest list is also the last one read.
  if (teams_dirty_) {
    teams_dirty_ = false;
    pending_.push_back(listed_teams());
  }
  if (grants_dirty_) {
    // Cleared even when nothing is watched; no update is lost, because `watch` sets it again for
    // the next resource.
    grants_dirty_ = false;
    if (watched_) pending_.push_back(grants_event(*watched_));
  }
  // Request answers reach `outbox_` only here, so `take_events` does not return them until a pump
  // has run.
  while (!pending_.empty()) {
    outbox_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
}

std::vector<AccessEvent> MockAccess::take_events() {
  std::vector<AccessEvent> out;
  out.reserve(outbox_.size());
  for (AccessEvent& e : outbox_) out.push_back(std::move(e));
  // The entries have been moved from but are still in place; without this the next call would hand
  // them out again.
  outbox_.clear();
  return out;
}

// ---- 5. the seed -----------------------------------------------------------------------------

TeamId MockAccess::seed_team(std::string name, bool admins, std::vector<Principal> members,
                             std::vector<Principal> managers) {
  TeamId id = 0;
  // Taken before `name` is moved into the team below. Seeding a name again, ignoring ASCII case,
  // replaces the team but keeps its id, so grants already made to it still resolve.
  const std::string folded = access_core::lower_ascii(name);
  auto same = std::find_if(teams_.begin(), teams_.end(), [&](const Team& t) { return access_core::lower_ascii(t.name) == folded; });
  if (same != teams_.end()) {
    id = same->id;
    teams_.erase(same);
  } else {
    id = next_team_id_++;
  }
  Team t;
  t.name = std::move(name);
  t.members = std::move(members);
  std::stable_sort(t.members.begin(), t.members.end(), access_core::principal_less);
  t.members.erase(std::unique(t.members.begin(), t.members.end()), t.members.end());
  t.managers = std::move(managers);
  t.id = id;
  t.admins = admins;
  teams_.push_back(std::move(t));
  teams_dirty_ = true;
  return id;
}

// Checks neither permission nor role, which lets the seed store what `grant` would refuse, such as
// `kNoRole`. A holder seeded twice keeps one entry, moved to the end.
void MockAccess::seed_grant(const ResourceRef& r, const Principal& holder, RoleByte role) {
  ResourceAccess& access = entry(r);
  std::erase_if(access.grants, [&](const GrantEntry& g) { return g.holder == holder; });
  access.grants.push_back({holder, role});
  grants_dirty_ = true;
}

void MockAccess::add_administrator(const Principal& person) {
  if (std::find(administrators_.begin(), administrators_.end(), person) == administrators_.end())
    administrators_.push_back(person);
  // The teams event carries `is_admin`, which this can change.
  teams_dirty_ = true;
}

void MockAccess::set_local_user(Principal user) {
  local_user_ = std::move(user);
  // Both kinds of event hold flags worked out for the local user, so both are due again.
  teams_dirty_ = true;
  grants_dirty_ = true;
}

void MockAccess::sync_general_access(const ResourceRef& r, std::uint8_t level) {
  ResourceAccess& access = entry(r);
  // Keeps the stored level when the lowest bits agree, unless it is 2, which any other value
  // replaces. Stored 0 with 2 coming in stays 0; stored 2 with 0 coming in becomes 0; stored 0
  // with 1 coming in becomes 1.
  if (access.level != 2 && (access.level & 1) == (level & 1)) return;
  access.level = level;
  grants_dirty_ = true;
}

std::vector<identity_core::User> seed_people() {
  struct Seed {
    const char* email;
    const char* name;
    std::uint32_t id;
  };
  // The client's built-in directory holds the same seven (its first is the
  // signed-in user).
  static constexpr Seed kPeople[] = {
      {"ana.lind@tavrin.example", "Ana Lind", 7},
      {"tomas.berg@tavrin.example", "Tomas Berg", 12},
      {"lea.moreau@tavrin.example", "L\xC3\xA9" "a Moreau", 13},
      {"kenji.sato@tavrin.example", "Kenji Sato", 14},
      {"nadia.haddad@tavrin.example", "Nadia Haddad", 15},
      {"piet.de.vries@tavrin.example", "Piet de Vries", 16},
      {"sofia.rossi@tavrin.example", "Sofia Rossi", 17},
  };

  std::vector<identity_core::User> out;
  // Keeps the table's order, which `seed` relies on to pick people by position.
  for (const Seed& s : kPeople) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(s.email);
    u.name = s.name;
    u.id = identity_core::UserId{s.id};
    u.display = identity_core::first_nonblank(std::string_view(s.name), std::nullopt, s.email);
    out.push_back(std::move(u));
  }
  return out;
}

MockAccess seed() {
  MockAccess m;
  const std::vector<identity_core::User> people = seed_people();
  // Counts from 1: person(1) is the first row of the table. `at` throws for a number past the end,
  // and person(0) wraps to a huge index and throws as well.
  auto person = [&](std::size_t n) { return Principal::user(people.at(n - 1).principal.text); };
  m.seed_team("Admins", true, {person(1)}, {});
  // The ids are kept because grants refer to a team by id, not by name. Person 3 is in both this
  // team and the next.
  const TeamId research = m.seed_team("research", false, {person(1), person(2), person(3), person(4)}, {person(1)});
  const TeamId quant = m.seed_team("quant", false, {person(5), person(6), person(3)}, {person(5)});
  m.add_administrator(person(5));
  const ResourceRef channel = ResourceRef::channel("42");
  m.seed_grant(channel, person(1), access_core::kOwner);
  m.seed_grant(channel, Principal::of_team(research), access_core::kEditor);
  m.seed_grant(channel, person(4), access_core::kViewer);
  m.sync_general_access(channel, 1);
  const ResourceRef dashboard = ResourceRef::asset("DASHBOARD", "1001", 0);
  // Owner is not among the roles `roles_of` lists for a dashboard, so this entry can come only
  // from seeding; `grant` would reject it.
  m.seed_grant(dashboard, person(1), access_core::kOwner);
  m.seed_grant(dashboard, Principal::of_team(quant), access_core::kViewer);
  m.sync_general_access(dashboard, 0);
  const ResourceRef skill = ResourceRef::asset("SKILL", "77", 0);
  m.seed_grant(skill, person(1), access_core::kOwner);
  m.seed_grant(skill, Principal::of_team(quant), access_core::kEditor);
  // A holder listed without a role, which the grant order has to place after those with one.
  m.seed_grant(skill, person(7), access_core::kNoRole);
  m.sync_general_access(skill, 1);
  // Person 1 is in Admins, so the seeded user can edit sharing on every resource. The call also
  // marks teams and grants as due for the first pump.
  m.set_local_user(person(1));
  return m;
}

}  // namespace access_mock
