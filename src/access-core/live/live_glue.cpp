/*
 * Translates between the panes' access vocabulary and that of the access machine, whose shell does
 * the real work. Requests go down with their principals, resources and roles converted; those that
 * the machine has no form for are refused here and answered later like any other. On the way back,
 * take_events turns the shell's outcomes into events and adds the local refusals, which pump must
 * first have released. The watched resource is kept on this side because outcomes do not carry its
 * flag.
 */
#include "access-core/live/live_glue.hpp"

#include <algorithm>

#include "access-core/sharing.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"

namespace access_core::live {

namespace ta = tavrin_access;
namespace ao = tavrin_access::access_outcome;

// Agents are called sessions on the machine's side; resource_of maps them back. The flag survives
// only as uses_write, and only for assets, so it cannot be read back from an outcome.
ta::Resource to_machine(const ResourceRef& r) {
  ta::Resource out;
  out.id = r.id;
  switch (r.kind) {
    case ResourceRef::Kind::Channel: out.kind = {ta::ResourceKind::Kind::Channel, {}}; break;
    case ResourceRef::Kind::Agent: out.kind = {ta::ResourceKind::Kind::Session, {}}; break;
    case ResourceRef::Kind::Asset:
      out.kind = {ta::ResourceKind::Kind::Asset, r.asset_kind};
      out.uses_write = r.flag == 1;
      break;
  }
  return out;
}

// No role and unknown bytes give nullopt, which grant() takes as a refusal, so neither reaches the
// machine as a level.
std::optional<ta::AccessLevel> to_level(RoleByte role) {
  switch (role) {
    case kViewer: return ta::AccessLevel::Viewer;
    case kEditor: return ta::AccessLevel::Editor;
    case kOwner: return ta::AccessLevel::Owner;
    default: return std::nullopt;
  }
}

// The cast relies on AccessLevel and the role bytes sharing their numbers. It checks no range, so
// to_event drops levels above kOwner before calling it.
RoleByte to_role(std::optional<ta::AccessLevel> level) {
  if (!level) return kNoRole;
  return static_cast<RoleByte>(*level);
}

// Every kind but Agent becomes a user here, so callers filter with known_person first. E-mails are
// lower-cased to compare equal whatever their source; agent ids keep their case.
Principal person_of(const identity_core::Principal& p) {
  if (p.kind == identity_core::Principal::Kind::Agent) return Principal::agent(p.text);
  return Principal::user(lower_ascii(p.text));
}

namespace {

// For people only: a team would come out as a user named by its text. Each caller tests is_team()
// first.
identity_core::Principal machine_person(const Principal& p) {
  if (p.variant == Principal::Variant::Agent) return identity_core::Principal::agent(p.text);
  return identity_core::Principal::user(lower_ascii(p.text));
}

ta::Grantee grantee_of(const Principal& p) {
  if (p.is_team()) return ta::grantee::Team{p.team};
  return ta::grantee::User{machine_person(p)};
}

bool known_person(const identity_core::Principal& p) {
  return p.kind == identity_core::Principal::Kind::User || p.kind == identity_core::Principal::Kind::Agent;
}

// The watched reference when the outcome is about it, flag included; else
// the outcome's own resource with flag 0.
ResourceRef resource_of(const ao::Sharing& s, const std::optional<ResourceRef>& watched) {
  ResourceRef r;
  r.id = s.resource_id;
  switch (s.kind.kind) {
    case ta::ResourceKind::Kind::Channel: r.kind = ResourceRef::Kind::Channel; break;
    case ta::ResourceKind::Kind::Session: r.kind = ResourceRef::Kind::Agent; break;
    case ta::ResourceKind::Kind::Asset:
      r.kind = ResourceRef::Kind::Asset;
      r.asset_kind = s.kind.asset_kind;
      break;
  }
  // Kind, id and asset kind must all match before the flag is taken over, so that the event's
  // reference equals the one the pane watches. An outcome about another resource keeps flag 0.
  if (watched && watched->kind == r.kind && watched->id == r.id && watched->asset_kind == r.asset_kind)
    r.flag = watched->flag;
  return r;
}

// Members and managers of a kind the panes cannot show are left out without a log line, so the
// lists can be shorter than the machine's.
Team team_of(const ta::TeamEntry& t) {
  Team out;
  out.name = t.name;
  for (const auto& m : t.members)
    if (known_person(m)) out.members.push_back(person_of(m));
  for (const auto& m : t.managers)
    if (known_person(m)) out.managers.push_back(person_of(m));
  out.id = t.team;
  out.admins = t.superuser;
  out.can_edit_members = t.can_manage;  // can-manage is the members' edit right
  out.can_manage_team = t.can_delete;   // can-delete is the team's own management
  out.members_known = t.members_known;
  out.members_loading = t.members_loading;
  return out;
}

}  // namespace

// Takes the outcome by value so that parts of it can be moved out. An outcome of a type not
// handled here gives nullopt, and take_events passes over it.
std::optional<AccessEvent> to_event(ta::AccessOutcome outcome, const std::optional<ResourceRef>& watched) {
  if (auto* w = std::get_if<ao::World>(&outcome)) {
    event::Teams t;
    for (const ta::TeamEntry& e : w->teams) t.teams.push_back(team_of(e));
    // Stable, so teams that team_less ranks equal keep the machine's order and do not swap places
    // between refreshes.
    std::stable_sort(t.teams.begin(), t.teams.end(), team_less);
    t.is_admin = w->can_create_teams;
    t.missing = std::move(w->missing);
    for (auto& [dashboard, holders] : w->dashboard_holders) {
      // Indexing before the filter gives the dashboard its entry even when all its holders are
      // dropped: it is then listed with no holders rather than absent.
      std::vector<Principal>& to = t.dashboard_holders[dashboard];
      for (const ta::Grantee& g : holders) {
        if (const auto* u = std::get_if<ta::grantee::User>(&g)) {
          if (known_person(u->person)) to.push_back(person_of(u->person));
        } else {
          to.push_back(Principal::of_team(std::get<ta::grantee::Team>(g).team));
        }
      }
    }
    return t;
  }
  if (auto* s = std::get_if<ao::Sharing>(&outcome)) {
    event::Grants g;
    g.resource = resource_of(*s, watched);
    for (const ta::SharingEntry& e : s->entries) {
      // An entry without a level passes and becomes kNoRole. Only a level above kOwner is dropped,
      // as to_role would cast it to a byte that is no role; the other entries still go out.
      if (e.level && static_cast<std::uint8_t>(*e.level) > kOwner) {
        base::log::warn(kGlueLog, "[access] a grant of level {} on {}; dropped", static_cast<int>(*e.level),
                        debug_text(g.resource));
        continue;
      }
      if (const auto* u = std::get_if<ta::grantee::User>(&e.grantee)) {
        if (!known_person(u->person)) {
          base::log::warn(kGlueLog, "[access] a grantee of variant {} on {}; dropped", static_cast<int>(u->person.kind),
                          debug_text(g.resource));
          continue;
        }
        g.holders.push_back({person_of(u->person), std::nullopt, to_role(e.level)});
      } else {
        g.holders.push_back({Principal::of_team(std::get<ta::grantee::Team>(e.grantee).team), std::nullopt, to_role(e.level)});
      }
    }
    g.organisation_wide = s->everyone;
    g.can_edit = s->can_manage;
    return g;
  }
  if (auto* c = std::get_if<ao::Created>(&outcome)) {
    // The new team's id travels beside an empty success value; on failure the id is 0 and the
    // error says why.
    if (c->result) return event::Created{{}, *c->result, c->req};
    return event::Created{std::unexpected(c->result.error()), 0, c->req};
  }
  if (auto* f = std::get_if<ao::Finished>(&outcome)) {
    // Names the team that the access comes through, so the pane can point to it: Derived with team
    // 7 gives 7, while success and every other error give 0.
    const TeamId via = (!f->result && f->result.error().kind == AccessError::Kind::Derived) ? f->result.error().team : 0;
    return event::Done{f->result, via, f->req};
  }
  if (const auto* st = std::get_if<ao::Status>(&outcome)) return event::Flag{st->connection == 1};
  return std::nullopt;
}

// The id comes from the machine's own counter, so it cannot clash with the id of a request that
// was sent. The caller gets it at once and the answer waits in refused_, as if the request had
// gone out.
std::uint64_t LiveAccess::refuse(std::string_view text) {
  const std::uint64_t id = shell_->core().next_request_id();
  refused_.push_back(event::Done{std::unexpected(AccessError::rejected(std::string(text))), 0, id});
  return id;
}

std::uint64_t LiveAccess::refuse_kind(AccessError::Kind kind) {
  const std::uint64_t id = shell_->core().next_request_id();
  refused_.push_back(event::Done{std::unexpected(AccessError::of(kind)), 0, id});
  return id;
}

std::uint64_t LiveAccess::refresh() { return shell_->reload(); }
std::uint64_t LiveAccess::create_team(const std::string& name) { return shell_->create_team(name); }
std::uint64_t LiveAccess::delete_team(TeamId team) { return shell_->delete_team(team); }

std::uint64_t LiveAccess::add_member(TeamId team, const Principal& p) {
  if (p.is_team()) return refuse(sharing::kTeamNotPerson);
  return shell_->add_member(team, machine_person(p));
}
std::uint64_t LiveAccess::remove_member(TeamId team, const Principal& p) {
  // A team is never a member of a team, so there is nothing to remove: the answer is NotFound,
  // where adding one explains that a team is not a person.
  if (p.is_team()) return refuse_kind(AccessError::Kind::NotFound);
  return shell_->remove_member(team, machine_person(p));
}
std::uint64_t LiveAccess::make_manager(TeamId team, const Principal& p) {
  if (p.is_team()) return refuse(sharing::kTeamNotPerson);
  return shell_->add_manager(team, machine_person(p));
}
std::uint64_t LiveAccess::remove_manager(TeamId team, const Principal& p) {
  if (p.is_team()) return refuse_kind(AccessError::Kind::NotFound);
  return shell_->remove_manager(team, machine_person(p));
}

void LiveAccess::watch(const std::optional<ResourceRef>& r) {
  // Kept whole, flag included, for resource_of. It is read when events are taken, so an outcome
  // still waiting is matched against the newest watch.
  watched_ = r;
  shell_->focus(r ? std::optional(to_machine(*r)) : std::nullopt);
}

std::uint64_t LiveAccess::grant(const ResourceRef& r, const Principal& p, RoleByte role) {
  const auto level = to_level(role);
  // The level test comes first, so role_allowed is asked only about real roles; it then decides
  // whether this resource takes that role.
  if (!level || !sharing::role_allowed(r, role)) return refuse(sharing::kRoleRefused);
  return shell_->set_level(grantee_of(p), to_machine(r), *level);
}

std::uint64_t LiveAccess::revoke(const ResourceRef& r, const Principal& p) {
  return shell_->remove_access(grantee_of(p), to_machine(r));
}

std::uint64_t LiveAccess::set_general_access(const ResourceRef& r, std::uint8_t level) {
  if (!is_general_level(level)) return refuse(sharing::kLevelRefused);
  // The machine knows only on or off for the whole organisation: kOrganisation switches it on, any
  // other valid level switches it off.
  return shell_->set_general_access(to_machine(r), level == kOrganisation);
}

void LiveAccess::pump(std::int64_t) {
  // Refusals made here answer at this pump, after anything sent before them.
  shell_->pump_if_needed();
  // Until this move a refusal is invisible to take_events, so its answer never arrives before the
  // next pump, just as with a request that was sent.
  for (AccessEvent& e : refused_) ready_.push_back(std::move(e));
  refused_.clear();
}

std::vector<AccessEvent> LiveAccess::take_events() {
  std::vector<AccessEvent> out;
  // Outcomes from the machine go out before the released refusals, so a refusal does not overtake
  // an answer that is already there.
  for (ta::AccessOutcome& o : shell_->take_outbox())
    if (auto e = to_event(std::move(o), watched_)) out.push_back(std::move(*e));
  for (AccessEvent& e : ready_) out.push_back(std::move(e));
  ready_.clear();
  return out;
}

// Refusals count as work until they are taken; a caller that pumps only while busy would otherwise
// never collect them.
bool LiveAccess::is_busy() const { return !refused_.empty() || !ready_.empty() || shell_->has_pending(); }

void LiveAccess::set_directory(const identity_core::Directory& directory) {
  // An immutable snapshot for the "ctl" thread, e-mails as the service keeps them.
  auto snapshot = std::make_shared<identity_core::Directory>();
  if (const auto me = directory.me()) {
    identity_core::User u = *me;
    // Only user principals are lower-cased; an agent's text is an id and stays as it is. The
    // change is made on a copy, so the caller's directory is untouched.
    if (u.principal.kind == identity_core::Principal::Kind::User) u.principal.text = lower_ascii(u.principal.text);
    snapshot->apply(identity_core::directory_event::Me{std::move(u)});
  }
  std::vector<identity_core::User> people = directory.people();
  for (identity_core::User& u : people)
    if (u.principal.kind == identity_core::Principal::Kind::User) u.principal.text = lower_ascii(u.principal.text);
  snapshot->apply(identity_core::directory_event::Users{std::move(people)});
  // Moved away, so this side keeps no pointer through which it could change what the other thread
  // reads. A later change needs a new call, which builds a new snapshot.
  shell_->set_directory(std::move(snapshot));
}

}  // namespace access_core::live
