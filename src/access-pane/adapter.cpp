/*
 * Turns the panes' intents into backend requests and folds the backend's answers back into the
 * model the panes read. An intent passes through request_of into enqueue, which records a pending
 * mark and queues the request; nothing reaches the backend before pump. Pump empties the queue,
 * remembers each request id with its mark in in_flight, then hands the returned events to
 * apply_event. An outcome finds its id there, and same_change decides which pending marks it
 * clears. Changes to the model are counted through bump, which moves one specific counter and the
 * total revision together.
 */
#include "access-pane/adapter.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/overloaded.hpp"

namespace access_pane {

namespace {

using base::Overloaded;

}  // namespace

std::string debug_text(const AccessIntent& i) {
  using access_core::debug_text;
  // std::visit needs one return type from all the lambdas, so each yields a std::string. The
  // using-declaration above makes debug_text in this body mean access_core's overloads for
  // principals and resources, hiding this function's own name. Doubled braces print as single
  // ones.
  return std::visit(
      Overloaded{
          [](const intent::CreateTeam& x) { return "CreateTeam(" + base::debug_quote(x.name) + ")"; },
          [](const intent::DeleteTeam& x) { return fmt::format("DeleteTeam({})", x.team); },
          [](const intent::AddMember& x) { return fmt::format("AddMember {{ person: {}, team: {} }}", debug_text(x.person), x.team); },
          [](const intent::RemoveMember& x) {
            return fmt::format("RemoveMember {{ person: {}, team: {} }}", debug_text(x.person), x.team);
          },
          [](const intent::MakeManager& x) {
            return fmt::format("MakeManager {{ person: {}, team: {} }}", debug_text(x.person), x.team);
          },
          [](const intent::RemoveManager& x) {
            return fmt::format("RemoveManager {{ person: {}, team: {} }}", debug_text(x.person), x.team);
          },
          [](const intent::Watch& x) {
            return x.resource ? "Watch(Some(" + debug_text(*x.resource) + "))" : std::string("Watch(None)");
          },
          [](const intent::Grant& x) {
            return fmt::format("Grant {{ principal: {}, resource: {}, role: {} }}", debug_text(x.principal),
                               debug_text(x.resource), x.role);
          },
          [](const intent::Revoke& x) {
            return fmt::format("Revoke {{ principal: {}, resource: {} }}", debug_text(x.principal), debug_text(x.resource));
          },
          [](const intent::SetGeneralAccess& x) {
            // fmt prints a std::uint8_t as a number, not as a character, so level 2 reads "level:
            // 2".
            return fmt::format("SetGeneralAccess {{ resource: {}, level: {} }}", debug_text(x.resource), x.level);
          },
          [](const intent::Refresh&) { return std::string("Refresh"); },
          [](const intent::ShowTeam& x) { return fmt::format("ShowTeam({})", x.team); },
      },
      i);
}

bool same_change(const PendingChange& a, const PendingChange& b) {
  // The kinds must match first: the std::get calls below would throw std::bad_variant_access on a
  // different alternative.
  if (a.index() != b.index()) return false;
  return std::visit(
      Overloaded{
          [&](const pending::Membership& x) {
            const auto& y = std::get<pending::Membership>(b);
            // The direction counts, so adding and removing the same person are two separate
            // changes and can both be pending.
            return x.adding == y.adding && x.team == y.team && x.person == y.person;
          },
          [&](const pending::Manager& x) {
            const auto& y = std::get<pending::Manager>(b);
            return x.making == y.making && x.team == y.team && x.person == y.person;
          },
          [&](const pending::Grant& x) {
            const auto& y = std::get<pending::Grant>(b);
            // A revoke is marked as a Grant too, so a grant and a revoke for the same principal
            // and resource compare equal, as do two grants with different roles.
            return x.resource == y.resource && x.principal == y.principal;
          },
          [&](const pending::GeneralAccess& x) { return x.resource == std::get<pending::GeneralAccess>(b).resource; },
          [&](const pending::Creating& x) { return x.name == std::get<pending::Creating>(b).name; },
          [&](const pending::Deleting& x) { return x.team == std::get<pending::Deleting>(b).team; },
      },
      a);
}

std::optional<PendingChange> pending_of(const AccessRequest& r) {
  // The optional return type is spelled out in each lambda because std::visit accepts only one
  // common type, and nullopt, Creating and the rest would otherwise differ.
  return std::visit(
      Overloaded{
          [](const request::Refresh&) -> std::optional<PendingChange> { return std::nullopt; },
          [](const request::Watch&) -> std::optional<PendingChange> { return std::nullopt; },
          [](const request::CreateTeam& x) -> std::optional<PendingChange> { return pending::Creating{x.name}; },
          [](const request::DeleteTeam& x) -> std::optional<PendingChange> { return pending::Deleting{x.team}; },
          [](const request::AddMember& x) -> std::optional<PendingChange> {
            // The aggregates are filled by position: the request holds team then person, the mark
            // holds person then team, and the last value is the direction.
            return pending::Membership{x.person, x.team, true};
          },
          [](const request::RemoveMember& x) -> std::optional<PendingChange> {
            return pending::Membership{x.person, x.team, false};
          },
          [](const request::MakeManager& x) -> std::optional<PendingChange> {
            return pending::Manager{x.person, x.team, true};
          },
          [](const request::RemoveManager& x) -> std::optional<PendingChange> {
            return pending::Manager{x.person, x.team, false};
          },
          [](const request::Grant& x) -> std::optional<PendingChange> {
            // The role travels with the mark only for display. The revoke case below leaves it
            // out, so its mark keeps the default kNoRole.
            return pending::Grant{x.principal, x.resource, x.role};
          },
          [](const request::Revoke& x) -> std::optional<PendingChange> { return pending::Grant{x.principal, x.resource}; },
          [](const request::SetGeneralAccess& x) -> std::optional<PendingChange> {
            return pending::GeneralAccess{x.resource};
          },
      },
      r);
}

std::optional<AccessRequest> request_of(const AccessIntent& i) {
  return std::visit(
      Overloaded{
          [](const intent::CreateTeam& x) -> std::optional<AccessRequest> { return request::CreateTeam{x.name}; },
          [](const intent::DeleteTeam& x) -> std::optional<AccessRequest> { return request::DeleteTeam{x.team}; },
          [](const intent::AddMember& x) -> std::optional<AccessRequest> { return request::AddMember{x.team, x.person}; },
          [](const intent::RemoveMember& x) -> std::optional<AccessRequest> {
            // Requests put the team first while intents put the person first, so the order turns
            // round here and in the similar cases.
            return request::RemoveMember{x.team, x.person};
          },
          [](const intent::MakeManager& x) -> std::optional<AccessRequest> {
            return request::MakeManager{x.team, x.person};
          },
          [](const intent::RemoveManager& x) -> std::optional<AccessRequest> {
            return request::RemoveManager{x.team, x.person};
          },
          [](const intent::Watch&) -> std::optional<AccessRequest> { return std::nullopt; },
          [](const intent::Grant& x) -> std::optional<AccessRequest> {
            // Resource and principal change places between the intent and the request; the role
            // stays last.
            return request::Grant{x.resource, x.principal, x.role};
          },
          [](const intent::Revoke& x) -> std::optional<AccessRequest> { return request::Revoke{x.resource, x.principal}; },
          [](const intent::SetGeneralAccess& x) -> std::optional<AccessRequest> {
            return request::SetGeneralAccess{x.resource, x.level};
          },
          [](const intent::Refresh&) -> std::optional<AccessRequest> { return request::Refresh{}; },
          [](const intent::ShowTeam&) -> std::optional<AccessRequest> { return std::nullopt; },
      },
      i);
}

bool AccessAdapter::apply_intent(const AccessIntent& i) {
  // Leaves before anything is touched: no request, no counter, and a shown failure stays.
  if (std::holds_alternative<intent::ShowTeam>(i)) return false;
  // Watching is handled before the failure is cleared, so moving to another resource does not wipe
  // the message about an earlier refusal.
  if (const auto* w = std::get_if<intent::Watch>(&i)) {
    watch(w->resource);
    return true;
  }
  // Any other intent, a refresh included, starts afresh: the old refusal and the change it
  // belonged to go together, and the counter moves only if there was one.
  if (failure) {
    failure.reset();
    failure_change.reset();
    bump(failure_revision);
  }
  if (auto r = request_of(i)) enqueue(std::move(*r));
  return true;
}

void AccessAdapter::enqueue(AccessRequest r) {
  // The mark is taken from the request before the request is moved into the queue, and it is
  // visible to the panes before anything is sent.
  if (auto change = pending_of(r)) {
    bool present = false;
    for (const PendingChange& p : pending)
      if (same_change(p, *change)) present = true;
    // An equal change is marked once. After a grant with role 1, asking for role 2 adds no second
    // mark and does not move pending_revision, yet both requests are queued.
    if (!present) {
      pending.push_back(std::move(*change));
      bump(pending_revision);
    }
  }
  queue.push_back(std::move(r));
}

void AccessAdapter::watch(const std::optional<ResourceRef>& next) {
  // Watching the same resource again keeps the loaded grants and sends nothing.
  if (watched == next) return;
  watched = next;
  // The old grants belong to another resource and must not be shown for the new one. Ending the
  // watch always moves grants_revision; switching moves it only if grants had been loaded.
  if (!next) {
    grants_info.reset();
    bump(grants_revision);
  } else if (grants_info) {
    grants_info.reset();
    bump(grants_revision);
  }
  // Goes straight to the queue, behind edits already waiting, as a watch has no pending mark. An
  // empty resource is queued too, so the backend hears that the watch has ended.
  queue.push_back(request::Watch{next});
}

bool AccessAdapter::pump(AccessBackend& backend, std::int64_t now_ms) {
  // Remembered before any event is applied, so the result covers this call only; marks added
  // earlier by enqueue have already moved the revision and do not count.
  const std::uint64_t start = revision;
  if (!started) {
    started = true;
    // The first refresh goes to the front, ahead of edits queued before the first pump.
    queue.push_front(request::Refresh{});
  }
  while (!queue.empty()) {
    AccessRequest r = std::move(queue.front());
    queue.pop_front();
    // The mark is worked out again from the request, so that the outcome, which carries only an
    // id, can later be matched to it.
    std::optional<PendingChange> change = pending_of(r);
    std::optional<std::uint64_t> id = std::visit(
        Overloaded{
            [&](const request::Refresh&) -> std::optional<std::uint64_t> { return backend.refresh(); },
            [&](const request::CreateTeam& x) -> std::optional<std::uint64_t> { return backend.create_team(x.name); },
            [&](const request::DeleteTeam& x) -> std::optional<std::uint64_t> { return backend.delete_team(x.team); },
            [&](const request::AddMember& x) -> std::optional<std::uint64_t> {
              return backend.add_member(x.team, x.person);
            },
            [&](const request::RemoveMember& x) -> std::optional<std::uint64_t> {
              return backend.remove_member(x.team, x.person);
            },
            [&](const request::MakeManager& x) -> std::optional<std::uint64_t> {
              return backend.make_manager(x.team, x.person);
            },
            [&](const request::RemoveManager& x) -> std::optional<std::uint64_t> {
              return backend.remove_manager(x.team, x.person);
            },
            [&](const request::Watch& x) -> std::optional<std::uint64_t> {
              // A watch yields no id, so it never enters in_flight and no outcome is awaited for
              // it; its result arrives as Grants events.
              backend.watch(x.resource);
              return std::nullopt;
            },
            [&](const request::Grant& x) -> std::optional<std::uint64_t> {
              return backend.grant(x.resource, x.principal, x.role);
            },
            [&](const request::Revoke& x) -> std::optional<std::uint64_t> {
              return backend.revoke(x.resource, x.principal);
            },
            [&](const request::SetGeneralAccess& x) -> std::optional<std::uint64_t> {
              return backend.set_general_access(x.resource, x.level);
            },
        },
        r);
    // The entry must exist before the events below are applied, because complete ignores an id it
    // does not find.
    if (id) in_flight.push_back({*id, std::move(change)});
  }
  backend.pump(now_ms);
  for (AccessEvent& e : backend.take_events()) apply_event(std::move(e));
  // Read after the pump. It moves no counter, so a change of busy alone does not make this return
  // true.
  busy = backend.is_busy();
  return revision != start;
}

void AccessAdapter::apply_event(AccessEvent e) {
  namespace ev = access_core::event;
  if (auto* t = std::get_if<ev::Teams>(&e)) {
    teams = std::move(t->teams);
    is_admin = t->is_admin;
    missing = std::move(t->missing);
    dashboard_holders = std::move(t->dashboard_holders);
    bump(teams_revision);
  } else if (auto* g = std::get_if<ev::Grants>(&e)) {
    // Grants for a resource that is no longer watched may still arrive after a switch; they are
    // dropped so that they cannot replace the current view.
    if (!watched || !(*watched == g->resource)) return;
    grants_info = GrantsInfo{std::move(g->resource), std::move(g->holders), g->organisation_wide, g->can_edit};
    bump(grants_revision);
  } else if (const auto* c = std::get_if<ev::Created>(&e)) {
    complete(c->request, c->outcome);
  } else if (const auto* d = std::get_if<ev::Done>(&e)) {
    complete(d->request, d->outcome);
  } else if (const auto* f = std::get_if<ev::Flag>(&e)) {
    // Only a real change counts here, whereas a Teams event moves its counter even when the lists
    // are the same.
    if (f->flag != flag) {
      flag = f->flag;
      bump(flag_revision);
    }
  }
}

void AccessAdapter::complete(std::uint64_t request, const access_core::Outcome& outcome) {
  auto it = std::find_if(in_flight.begin(), in_flight.end(), [&](const InFlight& f) { return f.request == request; });
  if (it == in_flight.end()) return;
  // Moved out before the erase, which destroys the entry; the change is still needed for the
  // pending list and the failure.
  const std::optional<PendingChange> change = std::move(it->change);
  in_flight.erase(it);
  if (change) {
    // The mark goes whether the request succeeded or was refused. On success the model itself
    // changes only through later Teams or Grants events.
    const std::size_t removed = std::erase_if(pending, [&](const PendingChange& p) { return same_change(p, *change); });
    if (removed) bump(pending_revision);
  }
  // A success leaves an earlier failure standing; a newer refusal replaces it. For a refused
  // refresh the change is empty.
  if (!outcome) {
    failure = outcome.error().message();
    failure_change = change;
    bump(failure_revision);
  }
}

// Gives 1 for an addition under way, 0 for a removal and 2 for none, so callers must compare with
// 2 rather than test for truth. The oldest mark wins: after add then remove it gives 1 until the
// add is answered, then 0, then 2.
std::uint8_t AccessAdapter::membership_pending(TeamId team, const Principal& person) const {
  for (const PendingChange& p : pending)
    if (const auto* m = std::get_if<pending::Membership>(&p); m && m->team == team && m->person == person)
      return m->adding ? 1 : 0;
  return 2;
}

// Same three values as membership_pending, with 1 for making a manager and 0 for taking the role
// away.
std::uint8_t AccessAdapter::manager_pending(TeamId team, const Principal& person) const {
  for (const PendingChange& p : pending)
    if (const auto* m = std::get_if<pending::Manager>(&p); m && m->team == team && m->person == person)
      return m->making ? 1 : 0;
  return 2;
}

// True for a revoke on its way as well as for a grant, since both are kept as the same kind of
// mark.
bool AccessAdapter::grant_pending(const ResourceRef& resource, const Principal& principal) const {
  for (const PendingChange& p : pending)
    if (const auto* g = std::get_if<pending::Grant>(&p); g && g->resource == resource && g->principal == principal)
      return true;
  return false;
}

}  // namespace access_pane
