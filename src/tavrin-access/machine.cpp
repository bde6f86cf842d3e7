// The access machine.
//
// Sections: names and levels; decoding; session items; fetches and jobs;
// the job step; requests and the readiness gate; settle; teams; sharing.
#include "tavrin-access/machine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/events.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_access {

namespace ta = tavrin::asset;
using Kind = AccessError::Kind;
using C = RoleName::Class;

// ---- names and levels -------------------------------------------------------------------

namespace {

std::string req_text(RequestId r) { return fmt::format("RequestId({})", r); }

// The wire name of a dashboard's grants.
constexpr std::string_view kDashboardType = "ASSET_DASHBOARD";

// The grants of a role that the published world shows: a manager's hold on
// a team's role, and a hold on a dashboard.
std::vector<Grant> world_grants(const std::optional<std::vector<Grant>>& grants) {
  // A list not read yet and one without such grants both give an empty result, so the first
  // landing of a list that holds neither kind does not count as a change when on_reply compares
  // before and after. For a dashboard the grant type does not matter, only that a resource id is
  // named.
  std::vector<Grant> out;
  if (!grants) return out;
  for (const Grant& g : *grants) {
    const bool manages = g.grant_type == "ROLE_MEMBERSHIP" && g.resource_type == "ROLE";
    const bool dashboard = g.resource_type && *g.resource_type == kDashboardType && g.resource_id;
    if (manages || dashboard) out.push_back(g);
  }
  return out;
}

std::string grants_text(const std::vector<Grant>& grants) {
  std::vector<std::string> items;
  for (const Grant& g : grants)
    items.push_back(base::debug_record("Grant", {{"grant_type", base::debug_quote(g.grant_type)},
                                                 {"resource_type", base::debug_option(g.resource_type ? std::optional<std::string>(base::debug_quote(*g.resource_type)) : std::nullopt)},
                                                 {"resource_id", base::debug_option(g.resource_id ? std::optional<std::string>(base::debug_quote(*g.resource_id)) : std::nullopt)}}));
  return base::debug_list(items);
}

// Role ids are 64-bit on the wire while a TeamId is narrower or differs in sign. Code that casts a
// role id to TeamId asks this first, because the cast itself would silently wrap.
bool fits_team(std::int64_t id) { return id >= 0 && id <= static_cast<std::int64_t>(std::numeric_limits<TeamId>::max()); }

// from_chars takes a minus but not a plus, so a leading plus is stripped by hand. "+7" gives 7.
// "+-7" is refused here, since after the strip from_chars would read it as -7. The whole text has
// to be consumed, so "12x" gives nullopt, as do an empty text and a number beyond 64 bits.
std::optional<std::int64_t> parse_i64(std::string_view t) {
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (t.empty() || t.front() == '-') return std::nullopt;
  }
  std::int64_t v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
  return v;
}

Grant grant(std::string type, std::string resource_type, std::string id) {
  return Grant{std::move(type), std::move(resource_type), std::move(id)};
}

bool same_grant(const Grant& a, const Grant& b) {
  return a.grant_type == b.grant_type && a.resource_type == b.resource_type && a.resource_id == b.resource_id;
}

}  // namespace

std::string debug_text(const AccessJob& job) {
  struct V {
    std::string operator()(const access_job::Me&) const { return "Me"; }
    std::string operator()(const access_job::Roles&) const { return "Roles"; }
    std::string operator()(const access_job::MyGrants&) const { return "MyGrants"; }
    std::string operator()(const access_job::Members& j) const { return fmt::format("Members({})", j.role); }
    std::string operator()(const access_job::Grants& j) const { return fmt::format("Grants({})", j.role); }
    std::string operator()(const access_job::Create& j) const { return "Create(" + req_text(j.req) + ")"; }
    std::string operator()(const access_job::Delete& j) const { return "Delete(" + req_text(j.req) + ")"; }
    std::string operator()(const access_job::MembersPatch& j) const {
      return base::debug_record("MembersPatch", {{"req", req_text(j.req)}, {"role", std::to_string(j.role)}, {"me", base::debug_bool(j.me)}});
    }
    std::string operator()(const access_job::GrantsPatch& j) const {
      return base::debug_record("GrantsPatch", {{"req", req_text(j.req)}, {"role", std::to_string(j.role)}, {"then", grants_text(j.then)}});
    }
    std::string operator()(const access_job::ManagerPatch& j) const {
      return base::debug_record("ManagerPatch", {{"req", req_text(j.req)}, {"role", std::to_string(j.role)},
                                                 {"then", grants_text(j.then)}, {"me", base::debug_bool(j.me)}});
    }
  };
  return std::visit(V{}, job);
}

// The grant types that make up a level on this resource, in sorted order. The sort is part of the
// contract: level_of compares the result with == and std::includes, and set_level feeds it to
// std::set_difference. An asset's Owner without uses_write comes out as DELETE, READ,
// RESOURCE_PERMISSION, VERSION.
std::vector<std::string> level_set(AccessLevel level, const Resource& r) {
  const bool asset = r.kind.kind == ResourceKind::Kind::Asset;
  std::vector<std::string> s;
  switch (level) {
    case AccessLevel::Viewer: s = {"READ"}; break;
    // What editing means depends on the resource. Something that is not an asset needs WRITE, an
    // asset normally VERSION, and an asset with uses_write needs WRITE instead of VERSION. Only
    // that last kind's Owner holds both.
    case AccessLevel::Editor: s = {"READ", asset && !r.uses_write ? "VERSION" : "WRITE"}; break;
    case AccessLevel::Owner:
      if (!asset) s = {"READ", "WRITE", "DELETE", "RESOURCE_PERMISSION"};
      else if (r.uses_write) s = {"READ", "WRITE", "VERSION", "DELETE", "RESOURCE_PERMISSION"};
      else s = {"READ", "VERSION", "DELETE", "RESOURCE_PERMISSION"};
      break;
  }
  std::sort(s.begin(), s.end());
  return s;
}

// Two methods have to agree on this set: set_general_access adds what is lacking from it, and
// sharing_of reports "everyone" only when all of it is held.
std::vector<std::string> general_access_set(const Resource& r) {
  if (r.kind.kind == ResourceKind::Kind::Asset) return {"READ"};
  return {"READ", "WRITE"};
}

// Expects sorted, distinct types, as types_on returns them. An exact match decides first; after
// that, holding everything an Owner has plus more still counts as Owner. Other mixtures have no
// level: READ with DELETE gives nullopt although access exists, and sharing_of then lists the
// holder without a level.
std::optional<AccessLevel> level_of(const std::vector<std::string>& types, const Resource& r) {
  if (types.empty()) return std::nullopt;
  for (AccessLevel l : {AccessLevel::Viewer, AccessLevel::Editor, AccessLevel::Owner})
    if (level_set(l, r) == types) return l;
  const auto owner = level_set(AccessLevel::Owner, r);
  if (std::includes(types.begin(), types.end(), owner.begin(), owner.end())) return AccessLevel::Owner;
  return std::nullopt;
}

// ---- decoding ---------------------------------------------------------------------------

AccessReply decode_reply(const AccessJob& job, const auth::RestOutcome& reply) {
  // The numbers are positions in the AccessJob variant, so its order of alternatives is fixed by
  // this switch and by the table of reply shapes in on_reply. Inserting or moving an alternative
  // means changing both. The default takes the jobs whose answer carries no data, the deletion and
  // the patches.
  switch (job.index()) {
    case 0: return wire::decode_identity(reply);
    case 1: return wire::decode_role_list(reply);
    case 2: return wire::decode_member_list(reply);
    case 3:
    case 4: return wire::decode_grant_list(reply);
    case 5: return wire::decode_create_reply(reply);
    default: return wire::decode_done(reply);
  }
}

// The step owns a copy of the job, so it can decode after the entry has left jobs_ and touches no
// state of the machine. An id that is not in the table gives nullopt.
std::optional<auth::FinishStep> AccessMachine::job_decoder(std::uint64_t job) const {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) return std::nullopt;
  return auth::FinishStep([j = it->second](auth::RestOutcome outcome) -> std::optional<auth::Payload> {
    return auth::Payload::of(decode_reply(j, outcome));
  });
}

void AccessMachine::on_raw_reply(std::uint64_t job, const auth::RestOutcome& reply) {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) {
    base::log::warn(kMachineLog, "[tavrin-access] rest reply for an unknown job #{}; dropped", job);
    return;
  }
  const AccessJob copy = it->second;
  on_reply(job, decode_reply(copy, reply));
}

// ---- session items ------------------------------------------------------------------------

void AccessMachine::on_items(std::vector<machine_shell::SessionItem> items) {
  for (const machine_shell::SessionItem& item : items) on_event(item);
}

void AccessMachine::on_event(const machine_shell::SessionItem& item) {
  if (std::holds_alternative<auth::event::Authenticated>(item)) {
    tavrin::Command sub = tavrin::commands::subscribe_channel("admin", now_);
    frames_.push_back(machine_shell::OutboundFrame{"admin subscribe", std::move(sub.body)});
    // From here the machine counts as unsettled: worlds, sharing and held answers wait in settle
    // until ready() is true again. Clearing role_list_applied_ and my_grants_ makes ready() false
    // at once. The roles keep their old lists until the new role list arrives, when reload_lists_
    // has apply_role_list drop them.
    settled_ = false;
    role_list_applied_ = false;
    reload_lists_ = true;
    my_grants_.reset();
    // The reload fetches every list again; a retry still waiting would only
    // fetch one twice (a list that fails again is marked again).
    retries_.clear_all();
    me_retry_.cancel();
    const bool me_in_flight =
        std::any_of(jobs_.begin(), jobs_.end(), [](const auto& kv) { return std::holds_alternative<access_job::Me>(kv.second); });
    // Only the identity is asked for here. Its answer, good or bad, starts the role list and the
    // user's own grants, and the role list in turn starts the lists of the roles. A request
    // already under way will start the same chain, so a second one is not sent.
    if (!me_in_flight) issue(access_job::Me{}, wire::get(ta::user_path(0)));
    return;
  }
  if (std::holds_alternative<auth::event::Disconnected>(item) || std::holds_alternative<auth::event::Reconnecting>(item)) {
    // Disconnected and Reconnecting may follow each other many times; the status is marked only on
    // the first step into state 2. State 1 comes back in settle, once the world is whole, not as
    // soon as the link is up.
    if (connection_ != 2) {
      connection_ = 2;
      status_changed_ = true;
    }
    return;
  }
  const auto& m = std::get<auth::event::Message>(item).message;
  if (!std::holds_alternative<auth::session::Other>(m.body)) return;
  if (m.type_id == "ServerHeartbeat") return;
  auto decoded = tavrin::decode_event(m.type_id, m.text, m.document.get());
  const auto* d = std::get_if<tavrin::Decoded>(&decoded);
  if (!d) return;
  const auto* notice = std::get_if<tavrin::AuthWire>(&d->event.payload);
  if (!notice) return;
  std::vector<std::int64_t> ids;
  for (const std::string& t : notice->affected_ids)
    if (auto id = parse_i64(t)) ids.push_back(*id);
  const std::string& type = notice->auth_event_type;
  if (type == "ROLE_ADDED") {
    // Only the role list is asked for. When it lands, fetch_role_lists finds the new role without
    // members or grants and asks for those.
    fetch({FetchKey::Kind::RoleList});
  } else if (type == "ROLE_DELETED") {
    fetch({FetchKey::Kind::RoleList});
    fetch({FetchKey::Kind::MyGrants});
  } else if (type == "ROLE_GRANT_CHANGE") {
    // Set when a change to a role can alter what the user may do: the user is one of its members,
    // or it is the public role, which counts for everybody. The user's own grants are then read
    // once after the loop, however many roles the notice names.
    bool mine = false;
    for (std::int64_t id : ids) {
      const auto it = roles_.find(id);
      if (it == roles_.end()) continue;
      const RoleEntry& e = it->second;
      if (e.cls.cls == C::Public) {
        fetch({FetchKey::Kind::Grants, id});
        mine = true;
        continue;
      }
      // Without a known identity, or with the member list not yet read, membership cannot be told
      // and the role does not count as the user's.
      if (me_ && e.members &&
          std::any_of(e.members->begin(), e.members->end(), [&](const Member& mm) { return mm.id == *me_; }))
        mine = true;
      if (e.cls.cls != C::SystemUser && e.cls.cls != C::Other) fetch({FetchKey::Kind::Grants, id});
    }
    if (mine) fetch({FetchKey::Kind::MyGrants});
  } else if (type == "ROLE_MEMBERSHIP_CHANGE") {
    for (std::int64_t id : ids) {
      const auto it = roles_.find(id);
      if (it == roles_.end()) continue;
      const C c = it->second.cls.cls;
      // These three classes are the ones with members to fetch. Whether the user joined or left is
      // not judged here: the Members branch of on_reply compares before and after, and reads the
      // user's own grants if it changed.
      if (c == C::User || c == C::Team || c == C::Superuser) fetch({FetchKey::Kind::Members, id});
    }
  } else if (type == "USER_CHANGE" || type == "USER_ONLINE" || type == "USER_OFFLINE") {
  } else {
    base::log::info(kMachineLog, "[tavrin-access] unknown Auth event type {}; ignored", base::log_safe(type));
  }
}

// ---- fetches and jobs -------------------------------------------------------------------------

std::uint64_t AccessMachine::issue(AccessJob job, auth::RestRequest request) {
  // The number ties a reply to its job. fetch draws from the same counter for reads it only
  // promises, so numbers are not reused between the two. A job issued directly, such as a patch or
  // the identity, is not entered in in_flight_ and several may run side by side.
  const std::uint64_t id = ++job_counter_;
  jobs_.emplace(id, std::move(job));
  rest_.push_back(machine_shell::OutboundRest{id, std::move(request)});
  return id;
}

std::pair<AccessJob, auth::RestRequest> AccessMachine::fetch_request(FetchKey key) const {
  switch (key.kind) {
    case FetchKey::Kind::RoleList: return {access_job::Roles{}, wire::get(std::string(ta::roles_path()))};
    case FetchKey::Kind::Members: return {access_job::Members{key.role}, wire::get(ta::role_member_path(key.role))};
    case FetchKey::Kind::Grants: return {access_job::Grants{key.role}, wire::get(ta::role_grant_path(key.role))};
    case FetchKey::Kind::MyGrants: break;
  }
  // The path is built when the request is made. Until the identity is known it uses user 0, which
  // the server takes as the caller.
  return {access_job::MyGrants{}, wire::get(ta::user_grant_path(me_.value_or(0)))};
}

// At most one read per key is under way. A caller that asks meanwhile cannot rely on it, since the
// server may have answered it before the change the caller cares about, so it gets the number of a
// later read instead. If read 7 is out, the next two callers both get 8; nothing is sent for 8
// until 7 is answered.
std::uint64_t AccessMachine::fetch(FetchKey key) {
  if (in_flight_.contains(key)) {
    if (const auto p = promised_.find(key); p != promised_.end()) return p->second;
    const std::uint64_t id = ++job_counter_;
    promised_.emplace(key, id);
    return id;
  }
  auto [job, req] = fetch_request(key);
  const std::uint64_t id = issue(std::move(job), std::move(req));
  in_flight_[key] = id;
  return id;
}

// Called when the read for this key has been answered. It frees the key and sends the promised
// read, if there is one, under the number already handed out; going through issue would draw a
// fresh number no waiter knows. True tells on_reply that the list in hand is about to be replaced,
// so it is stored but not published.
bool AccessMachine::refetch_promised(FetchKey key) {
  in_flight_.erase(key);
  const auto p = promised_.find(key);
  if (p == promised_.end()) return false;
  const std::uint64_t id = p->second;
  promised_.erase(p);
  auto [job, req] = fetch_request(key);
  jobs_.emplace(id, std::move(job));
  rest_.push_back(machine_shell::OutboundRest{id, std::move(req)});
  in_flight_[key] = id;
  refetched_.insert(key);
  return true;
}

// Asks for the lists still unset and returns the numbers to wait for. A list that failed is held
// as empty, not unset, and is therefore left to its retry.
std::vector<std::uint64_t> AccessMachine::fetch_role_lists() {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, e] : roles_) {
    const C c = e.cls.cls;
    if (!e.members && (c == C::User || c == C::Team || c == C::Superuser)) ids.push_back(fetch({FetchKey::Kind::Members, id}));
    if (!e.grants && c != C::SystemUser && c != C::Other) ids.push_back(fetch({FetchKey::Kind::Grants, id}));
  }
  return ids;
}

// Brings roles_ in line with the server's list and tells whether ids or display names changed.
// Lists dropped for a reload do not count as a change. Roles no longer listed go together with
// their members and grants.
bool AccessMachine::apply_role_list(const std::vector<Role>& roles) {
  auto note = [&] {
    std::vector<std::pair<std::int64_t, std::string>> n;
    for (const auto& [id, e] : roles_) n.emplace_back(id, e.display_name);
    return n;
  };
  const auto before = note();
  std::set<std::int64_t> listed;
  for (const Role& r : roles) listed.insert(r.id);
  std::erase_if(roles_, [&](const auto& kv) { return !listed.contains(kv.first); });
  for (const Role& r : roles) {
    auto [it, inserted] = roles_.try_emplace(r.id);
    RoleEntry& e = it->second;
    // The class comes from the display name, so a renamed role is classified anew. Its members and
    // grants stay unless a reload is due.
    if (inserted || e.display_name != r.display_name) {
      e.display_name = r.display_name;
      e.cls = access_core::classify_role_name(r.display_name);
    }
    if (reload_lists_) {
      e.members.reset();
      e.grants.reset();
    }
    const C c = e.cls.cls;
    // These classes have lists that are never fetched, so they are set empty here. Left unset,
    // they would keep ready() false for good. The public role has no members but does have grants,
    // hence the two separate tests.
    if (c == C::Public || c == C::SystemUser || c == C::Other) e.members = std::vector<Member>{};
    if (c == C::SystemUser || c == C::Other) e.grants = std::vector<Grant>{};
  }
  role_list_applied_ = true;
  reload_lists_ = false;
  return note() != before;
}

// ---- the job step -------------------------------------------------------------------------------

void AccessMachine::on_reply(std::uint64_t job_id, AccessReply reply) {
  const auto it = jobs_.find(job_id);
  if (it == jobs_.end()) {
    base::log::warn(kMachineLog, "[tavrin-access] reply for an unknown job #{}; dropped", job_id);
    return;
  }
  // The job leaves the table before anything else happens, so a second reply with the same number
  // finds nothing and is dropped.
  AccessJob job = std::move(it->second);
  jobs_.erase(it);
  // Maps the job's position to the position of the reply it must get. Jobs 3 and 4 share the grant
  // list, reply 3, so the creation at 5 expects reply 4, and everything after it the plain "done",
  // reply 5. The std::get calls below rely on this check.
  const std::size_t want = job.index() <= 1 ? job.index() : job.index() == 2 ? 2 : job.index() <= 4 ? 3 : job.index() == 5 ? 4 : 5;
  if (reply.index() != want) {
    base::log::warn(kMachineLog, "[tavrin-access] reply of the wrong shape for {}; dropped", debug_text(job));
    return;
  }

  // Names the key for jobs that came through fetch. The identity, creation, deletion and patches
  // have none, so nothing is ever promised for them.
  auto fetch_key_of = [&]() -> std::optional<FetchKey> {
    if (std::holds_alternative<access_job::Roles>(job)) return FetchKey{FetchKey::Kind::RoleList};
    if (auto* m = std::get_if<access_job::Members>(&job)) return FetchKey{FetchKey::Kind::Members, m->role};
    if (auto* g = std::get_if<access_job::Grants>(&job)) return FetchKey{FetchKey::Kind::Grants, g->role};
    if (std::holds_alternative<access_job::MyGrants>(job)) return FetchKey{FetchKey::Kind::MyGrants};
    return std::nullopt;
  };
  bool was_refetched = false, follow_up = false;
  if (auto key = fetch_key_of()) {
    // The mark has to be taken off before refetch_promised runs, because that sets it again for
    // the next read. was_refetched says this reply is itself such a later read; follow_up says
    // another one is on its way. In the branches below a reply with follow_up publishes nothing,
    // and the one after it publishes even if the list looks unchanged.
    was_refetched = refetched_.erase(*key) > 0;
    follow_up = refetch_promised(*key);
  }
  std::vector<std::uint64_t> follow_ups;

  if (std::holds_alternative<access_job::Me>(job)) {
    auto& whole = std::get<reply::IdentityReply>(reply);
    auto& r = whole.result;
    if (r) {
      // Has to be set before the fetches below, as the path for the user's own grants is built on
      // the spot. After a failure the load goes on all the same, with the identity known from
      // before or with 0.
      me_ = r->id;
      me_retry_.clear();
    } else {
      const std::int64_t due = me_retry_.failed(now_);
      base::log::warn(kMachineLog,
                      "[tavrin-access] the identity fetch failed ({}); grants ride the 0-means-me route -- trying again "
                      "in {} ms",
                      base::log_safe(wire::failure_note(whole.failure, r.error())), due - now_);
    }
    fetch({FetchKey::Kind::RoleList});
    fetch({FetchKey::Kind::MyGrants});
    return advance_waiters(job_id, {});
  }
  if (std::holds_alternative<access_job::Roles>(job)) {
    auto& whole = std::get<reply::RoleList>(reply);
    auto& r = whole.result;
    if (!r) {
      fetch_failed(FetchKey{FetchKey::Kind::RoleList}, "the role list failed", wire::failure_note(whole.failure, r.error()));
      // A failed role list still counts as applied. Otherwise ready() would stay false and parked
      // requests would wait until a retry succeeds. roles_ is left as it was.
      role_list_applied_ = true;
      reload_lists_ = false;
      return advance_waiters(job_id, {});
    }
    // Read before the note is cleared: when the list had failed before, the published world names
    // it as missing, and it must go out again even if the roles are the same.
    const bool was_missing = retries_.missing(FetchKey{FetchKey::Kind::RoleList});
    retries_.clear(FetchKey{FetchKey::Kind::RoleList});
    const bool changed = apply_role_list(*r) || was_missing;
    if ((was_refetched || changed) && !follow_up) {
      republish_world_ = true;
      republish_sharing_ = true;
    }
    // The numbers returned replace this job in whatever waits for it, so during the first load a
    // reload is answered only after the lists of the roles have come in too.
    follow_ups = fetch_role_lists();
    // Once the world has been whole, a role that appears (a team just made)
    // is published at once with its lists on their way: an answer waiting
    // for this role list (the team's creation) does not wait for them too.
    if (settled_) follow_ups.clear();
    return advance_waiters(job_id, follow_ups);
  }
  if (auto* m = std::get_if<access_job::Members>(&job)) {
    auto& whole = std::get<reply::MemberList>(reply);
    auto& r = whole.result;
    std::vector<Member> list;
    const FetchKey key{FetchKey::Kind::Members, m->role};
    const bool was_missing = retries_.missing(key);
    if (r) {
      list = std::move(*r);
      retries_.clear(key);
    } else {
      // The list stays empty and is stored below all the same. That lets ready() become true with
      // one list broken; the missing note is what tells a failed list from a team without members.
      fetch_failed(key, fmt::format("members of role {} failed", m->role), wire::failure_note(whole.failure, r.error()));
    }
    // The missing note changes the published world even when the list
    // (empty either way) does not.
    if (was_missing != retries_.missing(key) && !follow_up) republish_world_ = true;
    const auto it_role = roles_.find(m->role);
    auto holds_me = [&]() {
      if (!me_ || it_role == roles_.end() || !it_role->second.members) return false;
      const auto& ms = *it_role->second.members;
      return std::any_of(ms.begin(), ms.end(), [&](const Member& x) { return x.id == *me_; });
    };
    // Taken before the new list is stored and compared with the same question afterwards. If the
    // user has just been removed from a team, it goes from true to false, and what the team
    // allowed them must be read again.
    const bool before = holds_me();
    if (it_role != roles_.end()) {
      auto& slot = it_role->second.members;
      const bool changed = !slot || *slot != list;
      slot = std::move(list);
      if ((changed || was_refetched) && !follow_up) republish_world_ = true;
    }
    // A waiter on this member list then also waits for the user's own grants, so its answer does
    // not arrive with outdated rights. While the world is still loading this is skipped, since
    // those grants are part of the load anyway.
    if (me_ && before != holds_me() && settled_) follow_ups.push_back(fetch({FetchKey::Kind::MyGrants}));
    return advance_waiters(job_id, follow_ups);
  }
  if (auto* g = std::get_if<access_job::Grants>(&job)) {
    auto& whole = std::get<reply::GrantList>(reply);
    auto& r = whole.result;
    std::vector<Grant> list;
    const FetchKey key{FetchKey::Kind::Grants, g->role};
    const bool was_missing = retries_.missing(key);
    if (r) {
      list = std::move(*r);
      retries_.clear(key);
    } else {
      fetch_failed(key, fmt::format("grants of role {} failed", g->role), wire::failure_note(whole.failure, r.error()));
    }
    if (was_missing != retries_.missing(key) && !follow_up) republish_world_ = true;
    // The old types and the old world grants must be taken before the assignment, as types_on
    // reads the very list that is replaced. Sharing is published again only if this role's hold on
    // the focused resource changed. A role that has left the list meanwhile has nowhere to store
    // the reply.
    if (const auto it_role = roles_.find(g->role); it_role != roles_.end()) {
      std::vector<std::string> old_types, new_types;
      if (focused_) old_types = types_on(g->role, *focused_);
      const std::vector<Grant> old_world = world_grants(it_role->second.grants);
      it_role->second.grants = std::move(list);
      if (focused_) new_types = types_on(g->role, *focused_);
      if (!follow_up && (was_refetched || (focused_ && old_types != new_types))) republish_sharing_ = true;
      // The grants the world shows (who manages a team, who holds a
      // dashboard) changed: the world is published again, also when the
      // change came from another client's notice. A list read again always
      // publishes: the reply it followed was stored unpublished and may
      // already have held the change.
      if (!follow_up && (was_refetched || world_grants(it_role->second.grants) != old_world)) republish_world_ = true;
    }
    return advance_waiters(job_id, {});
  }
  if (std::holds_alternative<access_job::MyGrants>(job)) {
    auto& whole = std::get<reply::GrantList>(reply);
    auto& r = whole.result;
    std::vector<Grant> list;
    const FetchKey key{FetchKey::Kind::MyGrants};
    const bool was_missing = retries_.missing(key);
    if (r) {
      list = std::move(*r);
      retries_.clear(key);
    } else {
      fetch_failed(key, "my grants failed", wire::failure_note(whole.failure, r.error()));
    }
    if (was_missing != retries_.missing(key) && !follow_up) republish_world_ = true;
    const bool changed = !my_grants_ || *my_grants_ != list;
    // A failure stores an empty list, not nothing, so ready() can pass and the user is shown
    // without rights until a retry succeeds. Both outcomes that carry rights depend on this list:
    // the world for creating, managing and deleting teams, the sharing for managing access.
    my_grants_ = std::move(list);
    if ((changed || was_refetched) && !follow_up) {
      republish_world_ = true;
      republish_sharing_ = true;
    }
    return advance_waiters(job_id, {});
  }
  if (auto* c = std::get_if<access_job::Create>(&job)) {
    auto& r = std::get<reply::Created>(reply).result;
    if (!r) {
      // Errors go straight to outcomes_, for there is nothing to wait for. A success below goes
      // through a waiter, so the world that lists the new team is published before the answer
      // naming it.
      outcomes_.push_back(access_outcome::Created{c->req, std::unexpected(r.error())});
    } else if (!fits_team(*r)) {
      outcomes_.push_back(access_outcome::Created{
          c->req, std::unexpected(AccessError::rejected(fmt::format("role id {} does not fit a TeamId", *r)))});
    } else {
      // If a role list is already on its way it may predate the new team; fetch then gives the
      // number of the read after it, and the answer waits for that one.
      waiters_.push_back(Waiter{static_cast<TeamId>(*r), c->req, {fetch({FetchKey::Kind::RoleList})}, true, true});
    }
    return;
  }
  if (auto* d = std::get_if<access_job::Delete>(&job)) {
    auto& r = std::get<reply::Done>(reply).result;
    if (!r) return finish(d->req, std::unexpected(r.error()));
    waiters_.push_back(Waiter{std::nullopt, d->req, {fetch({FetchKey::Kind::RoleList})}, true, true});
    return;
  }
  auto& done = std::get<reply::Done>(reply).result;
  if (auto* p = std::get_if<access_job::MembersPatch>(&job)) {
    if (!done) return finish(p->req, std::unexpected(done.error()));
    Waiter w{std::nullopt, p->req, {fetch({FetchKey::Kind::Members, p->role})}, true, false};
    // A change to the user's own membership changes what they may do, so the answer waits for both
    // lists.
    if (p->me) w.outstanding.insert(fetch({FetchKey::Kind::MyGrants}));
    waiters_.push_back(std::move(w));
    return;
  }
  if (auto* p = std::get_if<access_job::ManagerPatch>(&job)) {
    if (!done) return finish(p->req, std::unexpected(done.error()));
    if (!p->then.empty()) {
      auto req = wire::role_grants_patch(p->role, p->then, false);
      issue(access_job::ManagerPatch{p->req, p->role, {}, p->me}, std::move(req));
      return;
    }
    Waiter w{std::nullopt, p->req, {fetch({FetchKey::Kind::Grants, p->role})}, true, false};
    if (p->me) w.outstanding.insert(fetch({FetchKey::Kind::MyGrants}));
    waiters_.push_back(std::move(w));
    return;
  }
  if (auto* p = std::get_if<access_job::GrantsPatch>(&job)) {
    if (!done) return finish(p->req, std::unexpected(done.error()));
    // The second half of a change of level. The removals kept in the job are sent only once the
    // additions have been accepted. The new job carries an empty list, so its answer falls through
    // to the waiter below and the request ends there.
    if (!p->then.empty()) {
      auto req = wire::role_grants_patch(p->role, p->then, false);
      issue(access_job::GrantsPatch{p->req, p->role, {}}, std::move(req));
      return;
    }
    waiters_.push_back(Waiter{std::nullopt, p->req, {fetch({FetchKey::Kind::Grants, p->role})}, false, true});
  }
}

// ---- requests and the readiness gate --------------------------------------------------------------

bool AccessMachine::ready() const {
  if (!role_list_applied_ || !my_grants_) return false;
  return std::all_of(roles_.begin(), roles_.end(), [](const auto& kv) { return kv.second.members && kv.second.grants; });
}

// Focus and the directory only set state and are taken at once. The others look up roles, so they
// are parked until settle finds the world whole, where they run in the order they came.
void AccessMachine::handle_request(AccessRequest request) {
  if (auto* f = std::get_if<access_request::Focus>(&request)) return focus(std::move(f->resource));
  if (auto* d = std::get_if<access_request::SetDirectory>(&request)) {
    directory_ = std::move(d->directory);
    return;
  }
  // A reload asked while something could not be read (the user's Retry)
  // only fetches again: it runs at once, also before the world is whole,
  // rather than after the lists it is meant to bring.
  const bool retry =
      std::holds_alternative<access_request::Reload>(request) && (!retries_.empty() || me_retry_.waiting());
  if (ready() || retry) run(std::move(request));
  else parked_.push_back(std::move(request));
}

void AccessMachine::focus(std::optional<Resource> r) {
  if (focused_ == r) return;
  focused_ = std::move(r);
  // Assigned, not or-ed: giving up the focus also drops a publication still pending, and a new
  // resource is published at the next settle once the world has been whole.
  republish_sharing_ = focused_.has_value();
}

void AccessMachine::run(AccessRequest request) {
  namespace q = access_request;
  std::visit(
      [&](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, q::Reload>) reload(r.req);
        else if constexpr (std::is_same_v<T, q::CreateTeam>) create_team(r.req, r.name);
        else if constexpr (std::is_same_v<T, q::DeleteTeam>) delete_team(r.req, r.team);
        else if constexpr (std::is_same_v<T, q::AddMember>) change_member(r.req, r.team, r.person, true);
        else if constexpr (std::is_same_v<T, q::RemoveMember>) change_member(r.req, r.team, r.person, false);
        else if constexpr (std::is_same_v<T, q::AddManager>) change_manager(r.req, r.team, r.person, true);
        else if constexpr (std::is_same_v<T, q::RemoveManager>) change_manager(r.req, r.team, r.person, false);
        else if constexpr (std::is_same_v<T, q::SetLevel>) set_level(r.req, r.grantee, r.resource, r.level);
        else if constexpr (std::is_same_v<T, q::RemoveAccess>) remove_access(r.req, r.grantee, r.resource);
        else if constexpr (std::is_same_v<T, q::SetGeneralAccess>) set_general_access(r.req, r.resource, r.everyone);
        else if constexpr (std::is_same_v<T, q::Focus>) focus(std::move(r.resource));
        else directory_ = std::move(r.directory);
      },
      request);
}

void AccessMachine::reload(RequestId req) {
  Waiter w{std::nullopt, req, {fetch({FetchKey::Kind::RoleList})}, true, false};
  // Only the roles that have members (the people's own, the teams and the
  // administrators): PUBLIC ACCESS and the service's own roles have none,
  // and a fetch of theirs would only be one more list that can fail.
  std::vector<std::int64_t> ids;
  for (const auto& [id, e] : roles_)
    if (const C c = e.cls.cls; c == C::User || c == C::Team || c == C::Superuser) ids.push_back(id);
  for (std::int64_t id : ids) {
    // The fetch on the next line takes the place of the waiting retry, which would otherwise come
    // due and read the same list once more.
    retries_.cancel({FetchKey::Kind::Members, id});
    w.outstanding.insert(fetch({FetchKey::Kind::Members, id}));
  }
  // What else failed is asked for now too (the user asked to try again),
  // not when its backoff would have it.
  for (const FetchKey& key : retries_.missing_keys()) {
    if (key.kind == FetchKey::Kind::Members || key.kind == FetchKey::Kind::RoleList) continue;
    retries_.cancel(key);
    w.outstanding.insert(fetch(key));
  }
  if (me_retry_.waiting()) {
    me_retry_.cancel();
    // The waiter does not include the identity's job, so a reload is answered without waiting for
    // it. When the identity does arrive it reads the role list and the user's own grants again.
    const bool me_in_flight = std::any_of(jobs_.begin(), jobs_.end(),
                                          [](const auto& kv) { return std::holds_alternative<access_job::Me>(kv.second); });
    if (!me_in_flight) issue(access_job::Me{}, wire::get(ta::user_path(0)));
  }
  waiters_.push_back(std::move(w));
}

void AccessMachine::finish(RequestId req, std::expected<void, AccessError> result) {
  outcomes_.push_back(access_outcome::Finished{req, std::move(result)});
}

// Replaces the finished job by its follow-ups in each waiter that had it. A waiter on {7} becomes
// {8, 9} when 7 brings those two, and stays; with no follow-ups it is empty and is answered now.
// The insertion must come before the check for empty waiters.
void AccessMachine::advance_waiters(std::uint64_t finished, const std::vector<std::uint64_t>& follow_ups) {
  for (Waiter& w : waiters_)
    if (w.outstanding.erase(finished)) w.outstanding.insert(follow_ups.begin(), follow_ups.end());
  answer_waiters_without_jobs();
}

void AccessMachine::answer_waiters_without_jobs() {
  std::vector<Waiter> done;
  std::vector<Waiter> keep;
  // Splits the waiters without changing their order, so requests that become ready together are
  // answered in the order they were made. Waiters created with no jobs, for changes that had
  // nothing to send, are picked up here too.
  for (Waiter& w : waiters_) (w.outstanding.empty() ? done : keep).push_back(std::move(w));
  waiters_ = std::move(keep);
  for (const Waiter& w : done) answer_waiter(w);
}

// The answer goes to held_, not outcomes_, and only raises the publish flags. settle puts the
// world and the sharing out first and then the held answers.
void AccessMachine::answer_waiter(const Waiter& w) {
  republish_world_ = republish_world_ || w.republish_world;
  republish_sharing_ = republish_sharing_ || w.republish_sharing;
  if (w.created) held_.push_back(access_outcome::Created{w.req, *w.created});
  else held_.push_back(access_outcome::Finished{w.req, {}});
}

// ---- settle ------------------------------------------------------------------------------------------

void AccessMachine::fetch_failed(FetchKey key, std::string_view what, std::string_view failure) {
  const bool was_missing = retries_.missing(key);
  const std::int64_t due = retries_.failed(key, now_);
  base::log::warn(kMachineLog, "[tavrin-access] {} ({}); shown empty -- trying again in {} ms", what,
                  base::log_safe(failure), due - now_);
  // Only the first failure changes what the world names as missing; further failed retries of the
  // same key do not publish it again.
  if (!was_missing) republish_world_ = true;
}

// The identity has no key in in_flight_, so a running request for it is looked for among the jobs.
// The other retries go through fetch, which keeps to one read per key by itself.
void AccessMachine::retry_due(std::int64_t now_ms) {
  if (me_retry_.take(now_ms)) {
    const bool me_in_flight = std::any_of(jobs_.begin(), jobs_.end(),
                                          [](const auto& kv) { return std::holds_alternative<access_job::Me>(kv.second); });
    if (!me_in_flight) issue(access_job::Me{}, wire::get(ta::user_path(0)));
  }
  for (const FetchKey& key : retries_.take_due(now_ms)) {
    // A role that left the list since is not fetched again.
    if ((key.kind == FetchKey::Kind::Members || key.kind == FetchKey::Kind::Grants) && !roles_.contains(key.role)) {
      retries_.clear(key);
      continue;
    }
    // The key stays missing (and keeps its count) until its answer.
    fetch(key);
  }
}

std::vector<std::string> AccessMachine::missing() const {
  std::vector<std::string> out;
  auto role_name = [&](std::int64_t id) {
    const auto it = roles_.find(id);
    if (it == roles_.end()) return fmt::format("role {}", id);
    // A team by the name its row shows (the administrators' is "Admins"),
    // a person's role by the e-mail it stands for.
    if (it->second.cls.cls == C::Superuser) return std::string("Admins");
    return it->second.cls.name.empty() ? it->second.display_name : it->second.cls.name;
  };
  for (const FetchKey& key : retries_.missing_keys()) {
    switch (key.kind) {
      case FetchKey::Kind::RoleList: out.push_back("the team list"); break;
      case FetchKey::Kind::Members: out.push_back("the members of " + role_name(key.role)); break;
      case FetchKey::Kind::Grants: out.push_back("the access of " + role_name(key.role)); break;
      case FetchKey::Kind::MyGrants: out.push_back("your own access"); break;
    }
  }
  return out;
}

// Turns what the replies and requests left behind into published outcomes. The clock is set first
// because failures count their next attempt from now_. Then come due retries and waiters with
// nothing outstanding, and only then the question whether the world is whole. Errors in outcomes_
// and status changes go out even before that; the rest of what piled up waits.
void AccessMachine::settle(std::int64_t now_ms) {
  now_ = now_ms;
  retry_due(now_ms);
  answer_waiters_without_jobs();
  const bool whole = ready();
  if (whole && !settled_) {
    settled_ = true;
    republish_world_ = true;
    republish_sharing_ = focused_.has_value();
    if (connection_ != 1) {
      connection_ = 1;
      status_changed_ = true;
    }
  }
  // Once the world has been whole it is published as it stands: a role that
  // appeared since (a team just made) is listed at once, its members on
  // their way, rather than once its lists have landed.
  if (settled_) {
    // Parked requests run in every ready settle (not only the first after an
    // Authenticated), so a request parked while a new role's lists were
    // loading never waits for a reconnection; waiters they made without jobs
    // are answered in this same settle.
    if (whole) {
      // The requests all run against the lists as held now. The server's answers to one come in
      // later, so the next does not see its effect.
      std::vector<AccessRequest> parked = std::exchange(parked_, {});
      for (AccessRequest& r : parked) run(std::move(r));
      answer_waiters_without_jobs();
    }
    if (status_changed_) {
      status_changed_ = false;
      outcomes_.push_back(access_outcome::Status{connection_});
    }
    if (republish_world_) {
      republish_world_ = false;
      bool can_create = false;
      // Creating teams needs a CREATE grant that names no single resource and is either for roles
      // or for no particular type. A CREATE grant tied to an id does not count.
      if (my_grants_)
        for (const Grant& g : *my_grants_)
          if (g.grant_type == "CREATE" && !g.resource_id && (!g.resource_type || *g.resource_type == "ROLE")) can_create = true;
      published_missing_ = missing();
      world_published_ = true;
      outcomes_.push_back(access_outcome::World{team_snapshot(), can_create, published_missing_, dashboard_holders()});
    }
    if (republish_sharing_) {
      republish_sharing_ = false;
      if (focused_) outcomes_.push_back(sharing_of(*focused_));
    }
    // Held answers come last on purpose: whoever receives "finished" for an added member already
    // has the world with that member in it.
    for (AccessOutcome& o : held_) outcomes_.push_back(std::move(o));
    held_.clear();
  } else {
    if (status_changed_) {
      status_changed_ = false;
      outcomes_.push_back(access_outcome::Status{connection_});
    }
    // Before the first whole world no team is listed, but what failed on
    // the way is said at once (the panes' foot line), not only once every
    // other list has answered too: an empty list with what it lacks. A
    // world that lacks nothing any more waits to be whole (an empty list
    // with nothing missing would read "No teams"). After a sign-in the last
    // world stands until the new one is whole.
    if (std::vector<std::string> lacking = missing();
        !world_published_ && !lacking.empty() && lacking != published_missing_) {
      published_missing_ = lacking;
      outcomes_.push_back(access_outcome::World{{}, false, std::move(lacking)});
    }
  }
  for (AccessOutcome& o : outcomes_) published_.push_back(std::move(o));
  outcomes_.clear();
}

// ---- teams ------------------------------------------------------------------------------------------

std::optional<std::int64_t> AccessMachine::person_user_id(const Principal& person) const {
  // Gives the user id, which member lists need, not the id of the person's role. A person's own
  // role has that person as its one member, so its list holds the id. If the list is unset, failed
  // (held empty) or has several members, the directory is asked; without a match there the result
  // is nullopt.
  if (person.kind != Principal::Kind::User) return std::nullopt;
  const std::string email = access_core::lower_ascii(person.text);
  for (const auto& [id, e] : roles_)
    if (e.cls.cls == C::User && e.cls.name == email && e.members && e.members->size() == 1) return e.members->front().id;
  if (directory_)
    if (auto u = directory_->find(email); u && u->id) return static_cast<std::int64_t>(u->id->value);
  return std::nullopt;
}

// Gives the role that carries the grantee's grants: for a person their own role, for a team the
// role itself. A team id must be listed and belong to a team or the administrators, so the id of a
// person's role passed as a team yields nullopt.
std::optional<std::int64_t> AccessMachine::resolve_grantee(const Grantee& g) const {
  if (const auto* u = std::get_if<grantee::User>(&g)) {
    if (u->person.kind != Principal::Kind::User) return std::nullopt;
    const std::string email = access_core::lower_ascii(u->person.text);
    for (const auto& [id, e] : roles_)
      if (e.cls.cls == C::User && e.cls.name == email) return id;
    return std::nullopt;
  }
  const std::int64_t id = std::get<grantee::Team>(g).team;
  const auto it = roles_.find(id);
  if (it == roles_.end()) return std::nullopt;
  if (it->second.cls.cls != C::Team && it->second.cls.cls != C::Superuser) return std::nullopt;
  return id;
}

// A grant reaches as far as the fields it leaves out. With neither type nor id it covers
// everything, with only a type every resource of that type, with both just the one. An id without
// a type matches nothing. Before the user's own grants are read the answer is false.
bool AccessMachine::holds_grant(std::string_view type, std::string_view resource_type, std::string_view id) const {
  if (!my_grants_) return false;
  for (const Grant& g : *my_grants_) {
    if (g.grant_type != type) continue;
    if (!g.resource_type && !g.resource_id) return true;
    if (g.resource_type && *g.resource_type == resource_type && (!g.resource_id || *g.resource_id == id)) return true;
  }
  return false;
}

void AccessMachine::create_team(RequestId req, const std::string& name) {
  std::vector<std::string> names;
  // The names come from the snapshot, so "Admins" is taken as well whenever the administrators'
  // role is listed.
  for (const TeamEntry& t : team_snapshot()) names.push_back(t.name);
  auto valid = access_core::validate_team_name(name, names);
  if (!valid) {
    outcomes_.push_back(access_outcome::Created{req, std::unexpected(access_core::team_name_error(valid.error()))});
    return;
  }
  auth::RestRequest r = wire::get(std::string(ta::roles_path()));
  r.method = auth::RestMethod::Post;
  // The validated form of the name is sent, not the raw input, behind the prefix that teams carry
  // on the wire: a team "ops" is created as the role "group/ops".
  r.body = ta::role_name_body("group/" + *valid);
  issue(access_job::Create{req}, std::move(r));
}

void AccessMachine::delete_team(RequestId req, TeamId team) {
  const auto role = resolve_grantee(grantee::Team{team});
  if (!role) return finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  // The administrators' role resolves like a team but may not be deleted; this is refused here
  // without asking the server. change_manager does the same, while change_member lets it through,
  // as its members can change.
  if (roles_.at(*role).cls.cls == C::Superuser) return finish(req, std::unexpected(AccessError::of(Kind::PermissionDenied)));
  auth::RestRequest r = wire::get(ta::role_path(*role));
  r.method = auth::RestMethod::Delete;
  issue(access_job::Delete{req}, std::move(r));
}

void AccessMachine::change_member(RequestId req, TeamId team, const Principal& person, bool add) {
  const auto role = resolve_grantee(grantee::Team{team});
  const auto user = person_user_id(person);
  if (!role || !user) return finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  // The flag notes that the user is changing their own membership, which makes on_reply read their
  // own grants again. With the identity unknown it is false.
  issue(access_job::MembersPatch{req, *role, me_ && *me_ == *user}, wire::role_members_patch(*role, *user, add));
}

void AccessMachine::change_manager(RequestId req, TeamId team, const Principal& person, bool add) {
  const auto role = resolve_grantee(grantee::Team{team});
  if (!role) return finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  if (roles_.at(*role).cls.cls == C::Superuser) return finish(req, std::unexpected(AccessError::of(Kind::PermissionDenied)));
  const auto person_role = resolve_grantee(grantee::User{person});
  if (!person_role) return finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  const std::string team_text = std::to_string(*role);
  // Managing a team is not stored on the team: it is these three grants on the team's role, held
  // by the person's own role. Hence the patches below go to person_role.
  const std::vector<Grant> wanted = {grant("ROLE_MEMBERSHIP", "ROLE", team_text), grant("DELETE", "ROLE", team_text),
                                     grant("RESOURCE_PERMISSION", "ROLE", team_text)};
  std::vector<Grant> current;
  if (const auto& gs = roles_.at(*person_role).grants)
    for (const Grant& g : *gs)
      if (g.resource_type == "ROLE" && g.resource_id == team_text) current.push_back(g);
  auto held = [&](const Grant& g) {
    return std::any_of(current.begin(), current.end(), [&](const Grant& c) { return same_grant(c, g); });
  };
  std::vector<Grant> to_add, to_remove;
  // Only the difference is sent. If the person holds just ROLE_MEMBERSHIP, adding sends DELETE and
  // RESOURCE_PERMISSION, and removing sends ROLE_MEMBERSHIP alone.
  for (const Grant& g : wanted) (held(g) ? to_remove : to_add).push_back(g);
  const auto user = person_user_id(person);
  const bool me = me_ && user && *me_ == *user;
  if (add && !to_add.empty()) {
    issue(access_job::ManagerPatch{req, *person_role, {}, me}, wire::role_grants_patch(*person_role, to_add, true));
  } else if (!add && !to_remove.empty()) {
    issue(access_job::ManagerPatch{req, *person_role, {}, me}, wire::role_grants_patch(*person_role, to_remove, false));
  } else if (add) {
    // Already a manager with all three grants: nothing to send, so a waiter without jobs reports
    // success. Removing somebody who holds none of them is NotFound instead.
    waiters_.push_back(Waiter{std::nullopt, req, {}, true, false});
  } else {
    finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  }
}

std::optional<TeamEntry> AccessMachine::team_entry(std::int64_t role,
                                                   const std::map<std::string, std::set<std::string>>& managers) const {
  // The role must be listed, as at() throws otherwise; team_snapshot passes ids it takes from
  // roles_. Roles that are neither a team nor the administrators give nullopt, so the caller can
  // offer every role.
  const RoleEntry& e = roles_.at(role);
  if (e.cls.cls != C::Team && e.cls.cls != C::Superuser) return std::nullopt;
  if (!fits_team(role)) {
    base::log::warn(kMachineLog, "[tavrin-access] role {} has an id no TeamId can hold; skipped", role);
    return std::nullopt;
  }
  TeamEntry t;
  t.superuser = e.cls.cls == C::Superuser;
  t.name = t.superuser ? std::string("Admins") : e.cls.name;
  t.team = static_cast<TeamId>(role);
  const std::string id_text = std::to_string(role);
  if (!t.superuser)
    if (const auto it = managers.find(id_text); it != managers.end())
      for (const std::string& email : it->second) t.managers.push_back(Principal::user(email));
  // A failed member list is held empty while it is fetched again: no count.
  t.members_known = e.members.has_value() && !retries_.missing(FetchKey{FetchKey::Kind::Members, role});
  // Not fetched yet (a role listed since the world was whole).
  t.members_loading = !e.members.has_value();
  if (e.members) {
    // The set drops duplicate addresses and gives the members a fixed alphabetical order, whatever
    // order the server sent.
    std::set<std::string> emails;
    for (const Member& m : *e.members) emails.insert(m.email);
    for (const std::string& email : emails) t.members.push_back(Principal::user(email));
  }
  t.can_manage = holds_grant("ROLE_MEMBERSHIP", "ROLE", id_text);
  t.can_delete = !t.superuser && holds_grant("DELETE", "ROLE", id_text);
  return t;
}

// Turns the grants around, from dashboard id to holders. Somebody with both READ and WRITE on a
// dashboard is listed once. Unlike in sharing_of, the administrators' role is left out, and a role
// whose grants are not read yet adds nothing.
std::map<std::string, std::vector<Grantee>> AccessMachine::dashboard_holders() const {
  std::map<std::string, std::vector<Grantee>> out;
  for (const auto& [id, e] : roles_) {
    if (!e.grants) continue;
    std::optional<Grantee> who;
    if (e.cls.cls == C::User) who = grantee::User{Principal::user(e.cls.name)};
    else if (e.cls.cls == C::Team && fits_team(id)) who = grantee::Team{static_cast<TeamId>(id)};
    if (!who) continue;
    for (const Grant& g : *e.grants) {
      if (!g.resource_type || *g.resource_type != kDashboardType || !g.resource_id) continue;
      std::vector<Grantee>& holders = out[*g.resource_id];
      if (std::find(holders.begin(), holders.end(), *who) == holders.end()) holders.push_back(*who);
    }
  }
  return out;
}

std::vector<TeamEntry> AccessMachine::team_snapshot() const {
  // Managers are found from the other side: the grants of each person's role are gathered by the
  // id of the team they name. This has to be complete before the first team_entry, which only
  // looks its own id up.
  std::map<std::string, std::set<std::string>> managers;
  for (const auto& [id, e] : roles_) {
    if (e.cls.cls != C::User || !e.grants) continue;
    for (const Grant& g : *e.grants)
      if (g.grant_type == "ROLE_MEMBERSHIP" && g.resource_type == "ROLE" && g.resource_id)
        managers[*g.resource_id].insert(e.cls.name);
  }
  std::vector<TeamEntry> out;
  for (const auto& [id, e] : roles_)
    if (auto t = team_entry(id, managers)) out.push_back(std::move(*t));
  std::stable_sort(out.begin(), out.end(), [](const TeamEntry& a, const TeamEntry& b) {
    // The administrators come first, the other teams by name without regard to case.
    if (a.superuser != b.superuser) return a.superuser;
    return access_core::lower_ascii(a.name) < access_core::lower_ascii(b.name);
  });
  return out;
}

// ---- sharing --------------------------------------------------------------------------------------------

std::vector<std::string> AccessMachine::types_on(std::int64_t role, const Resource& r) const {
  std::set<std::string> types;
  const auto it = roles_.find(role);
  if (it != roles_.end() && it->second.grants) {
    const std::string rt = wire::resource_type_of(r.kind);
    for (const Grant& g : *it->second.grants)
      if (g.resource_type && *g.resource_type == rt && g.resource_id && *g.resource_id == r.id) types.insert(g.grant_type);
  }
  return {types.begin(), types.end()};
}

std::vector<Grant> AccessMachine::grants_for(const Resource& r, const std::vector<std::string>& types) const {
  std::vector<Grant> out;
  const std::string rt = wire::resource_type_of(r.kind);
  for (const std::string& t : types) out.push_back(grant(t, rt, r.id));
  return out;
}

std::optional<std::int64_t> AccessMachine::public_role() const {
  for (const auto& [id, e] : roles_)
    if (e.cls.cls == C::Public) return id;
  return std::nullopt;
}

// Additions go first and the removals travel with the job, so a grantee does not lose the old
// types before holding the new ones. Removals alone are sent right away. With neither, the role
// already stands as asked and a waiter without jobs reports success.
void AccessMachine::patch_grants(RequestId req, std::int64_t role, std::vector<Grant> additions,
                                 std::vector<Grant> removals) {
  if (!additions.empty()) {
    auto r = wire::role_grants_patch(role, additions, true);
    issue(access_job::GrantsPatch{req, role, std::move(removals)}, std::move(r));
  } else if (!removals.empty()) {
    auto r = wire::role_grants_patch(role, removals, false);
    issue(access_job::GrantsPatch{req, role, {}}, std::move(r));
  } else {
    waiters_.push_back(Waiter{std::nullopt, req, {}, false, true});
  }
}

void AccessMachine::set_level(RequestId req, const Grantee& g, const Resource& r, AccessLevel level) {
  const auto role = resolve_grantee(g);
  if (!role) return finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
  const auto current = types_on(*role, r);
  // The role ends up with exactly this level, extra types included in the removal. On an asset
  // without uses_write, going from READ and VERSION to Owner adds DELETE and RESOURCE_PERMISSION;
  // going to Viewer removes VERSION.
  const auto wanted = level_set(level, r);
  std::vector<std::string> add, remove;
  std::set_difference(wanted.begin(), wanted.end(), current.begin(), current.end(), std::back_inserter(add));
  std::set_difference(current.begin(), current.end(), wanted.begin(), wanted.end(), std::back_inserter(remove));
  patch_grants(req, *role, grants_for(r, add), grants_for(r, remove));
}

void AccessMachine::remove_access(RequestId req, const Grantee& g, const Resource& r) {
  // Only grants held directly can be taken away. If there are none the code goes on to find out
  // why the person still has access.
  if (const auto role = resolve_grantee(g)) {
    const auto current = types_on(*role, r);
    if (!current.empty()) {
      assert(resolve_grantee(g) == role && "a non-empty current set came from a role");
      return patch_grants(req, *role, {}, grants_for(r, current));
    }
  }
  if (const auto* u = std::get_if<grantee::User>(&g); u && u->person.kind == Principal::Kind::User) {
    const std::string email = access_core::lower_ascii(u->person.text);
    for (const auto& [id, e] : roles_) {
      if ((e.cls.cls != C::Team && e.cls.cls != C::Superuser) || !e.members || !fits_team(id)) continue;
      const bool member =
          std::any_of(e.members->begin(), e.members->end(), [&](const Member& m) { return m.email == email; });
      // The access comes through a team: the error names the first such team found, since only a
      // change to that team or its grants would end it. A person with no such team, and a team
      // without grants here, end in NotFound.
      if (member && !types_on(id, r).empty())
        return finish(req, std::unexpected(AccessError::derived(static_cast<TeamId>(id))));
    }
  }
  finish(req, std::unexpected(AccessError::of(Kind::NotFound)));
}

void AccessMachine::set_general_access(RequestId req, const Resource& r, bool everyone) {
  const auto pub = public_role();
  if (!pub) return finish(req, std::unexpected(AccessError::rejected("the server has no PUBLIC ACCESS role")));
  const auto current = types_on(*pub, r);
  // Turning it on adds just the types that are lacking and leaves others alone. Turning it off
  // removes every type the public role holds on the resource, also those beyond
  // general_access_set. If nothing has to change, patch_grants still answers with success.
  if (everyone) {
    const auto want = general_access_set(r);
    std::vector<std::string> add;
    for (const std::string& t : want)
      if (!std::binary_search(current.begin(), current.end(), t)) add.push_back(t);
    std::sort(add.begin(), add.end());
    patch_grants(req, *pub, grants_for(r, add), {});
  } else {
    patch_grants(req, *pub, {}, grants_for(r, current));
  }
}

access_outcome::Sharing AccessMachine::sharing_of(const Resource& r) const {
  access_outcome::Sharing s;
  s.resource_id = r.id;
  s.kind = r.kind;
  for (const auto& [id, e] : roles_) {
    std::optional<Grantee> g;
    if (e.cls.cls == C::User) g = grantee::User{Principal::user(e.cls.name)};
    else if ((e.cls.cls == C::Team || e.cls.cls == C::Superuser) && fits_team(id)) g = grantee::Team{static_cast<TeamId>(id)};
    if (!g) continue;
    const auto types = types_on(id, r);
    // A holder whose types fit no level is still listed, with an empty level, so the access is not
    // hidden.
    if (!types.empty()) s.entries.push_back(SharingEntry{std::move(*g), level_of(types, r)});
  }
  if (const auto pub = public_role()) {
    const auto types = types_on(*pub, r);
    const auto want = general_access_set(r);
    // The whole set is needed: on a resource that is not an asset, a public role with READ but not
    // WRITE leaves "everyone" false.
    s.everyone = std::all_of(want.begin(), want.end(), [&](const std::string& t) {
      return std::find(types.begin(), types.end(), t) != types.end();
    });
  }
  s.can_manage = holds_grant("RESOURCE_PERMISSION", wire::resource_type_of(r.kind), r.id);
  return s;
}

}  // namespace tavrin_access
