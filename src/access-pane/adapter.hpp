#pragma once
// access-pane: the access panes' shared model and helpers. This header is
// its core, `AccessAdapter`: the client-side access model between the panes
// and the access service. Panes queue `AccessIntent`s; the adapter turns
// each into a request, marks it pending at once, sends the queue through an
// `AccessBackend` when pumped, applies the events that come back and counts
// every change in revision counters from which the panes decide to rebuild.
//
// Owned by the team slot's `TeamFeed`, on the frame thread only; each caller
// holds the feed exclusively for one call. It never validates intents: name
// rules, permissions and existence are the service's, whose refusals come
// back as outcomes.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "access-core/backend.hpp"
#include "access-core/model.hpp"

namespace access_pane {

using access_core::AccessBackend;
using access_core::AccessEvent;
using access_core::AccessHolder;
using access_core::Principal;
using access_core::ResourceRef;
using access_core::RoleByte;
using access_core::Team;
using access_core::TeamId;

namespace intent {
struct CreateTeam {
  std::string name;
};
struct DeleteTeam {
  TeamId team = 0;
};
struct AddMember {
  Principal person;
  TeamId team = 0;
};
struct RemoveMember {
  Principal person;
  TeamId team = 0;
};
struct MakeManager {
  Principal person;
  TeamId team = 0;
};
struct RemoveManager {
  Principal person;
  TeamId team = 0;
};
struct Watch {
  std::optional<ResourceRef> resource;
};
struct Grant {
  Principal principal;
  ResourceRef resource;
  RoleByte role = 0;
};
struct Revoke {
  Principal principal;
  ResourceRef resource;
};
struct SetGeneralAccess {
  ResourceRef resource;
  std::uint8_t level = 0;
};
struct Refresh {};
struct ShowTeam {
  TeamId team = 0;
};
}  // namespace intent

using AccessIntent = std::variant<intent::CreateTeam, intent::DeleteTeam, intent::AddMember, intent::RemoveMember,
                                  intent::MakeManager, intent::RemoveManager, intent::Watch, intent::Grant,
                                  intent::Revoke, intent::SetGeneralAccess, intent::Refresh, intent::ShowTeam>;

// "Grant { principal: Team(3), resource: Channel(\"42\"), role: 1 }"; texts log-safe.
std::string debug_text(const AccessIntent& i);

namespace request {
struct Refresh {};
struct CreateTeam {
  std::string name;
};
struct DeleteTeam {
  TeamId team = 0;
};
struct AddMember {
  TeamId team = 0;
  Principal person;
};
struct RemoveMember {
  TeamId team = 0;
  Principal person;
};
struct MakeManager {
  TeamId team = 0;
  Principal person;
};
struct RemoveManager {
  TeamId team = 0;
  Principal person;
};
struct Watch {
  std::optional<ResourceRef> resource;
};
struct Grant {
  ResourceRef resource;
  Principal principal;
  RoleByte role = 0;
};
struct Revoke {
  ResourceRef resource;
  Principal principal;
};
struct SetGeneralAccess {
  ResourceRef resource;
  std::uint8_t level = 0;
};
}  // namespace request

using AccessRequest = std::variant<request::Refresh, request::CreateTeam, request::DeleteTeam, request::AddMember,
                                   request::RemoveMember, request::MakeManager, request::RemoveManager,
                                   request::Watch, request::Grant, request::Revoke, request::SetGeneralAccess>;

namespace pending {
struct Membership {
  Principal person;
  TeamId team = 0;
  bool adding = false;
};
struct Manager {
  Principal person;
  TeamId team = 0;
  bool making = false;
};
struct Grant {
  Principal principal;
  ResourceRef resource;
  // The role asked for (none for a revoke): what a grant on its way shows;
  // it takes no part in equality.
  RoleByte role = access_core::kNoRole;
};
struct GeneralAccess {
  ResourceRef resource;
};
struct Creating {
  std::string name;
};
struct Deleting {
  TeamId team = 0;
};
}  // namespace pending

using PendingChange = std::variant<pending::Membership, pending::Manager, pending::Grant, pending::GeneralAccess,
                                   pending::Creating, pending::Deleting>;

// The role of a grant and the level of a general-access change take no part.
bool same_change(const PendingChange& a, const PendingChange& b);
// The optimistic mark of a request; none for refresh and watch.
std::optional<PendingChange> pending_of(const AccessRequest& r);
// The request an intent becomes; none for Watch and ShowTeam (handled apart).
std::optional<AccessRequest> request_of(const AccessIntent& i);

struct GrantsInfo {
  ResourceRef resource;
  std::vector<AccessHolder> holders;
  bool organisation_wide = false;
  bool can_edit = false;
};

struct InFlight {
  std::uint64_t request = 0;
  std::optional<PendingChange> change;
};

class AccessAdapter {
 public:
  // False for ShowTeam (the window that drains its pane opens the team's
  // page), true otherwise.
  bool apply_intent(const AccessIntent& intent);
  // Sends the queue (a refresh first on the first pump), pumps the backend,
  // applies its events, stores its busy answer; whether `revision` moved.
  bool pump(AccessBackend& backend, std::int64_t now_ms);
  // The adding (making) flag of the first equal pending change, or 2.
  std::uint8_t membership_pending(TeamId team, const Principal& person) const;
  std::uint8_t manager_pending(TeamId team, const Principal& person) const;
  bool grant_pending(const ResourceRef& resource, const Principal& principal) const;

  // Applies one event (the pump's step 4).
  void apply_event(AccessEvent event);

  // The model, read directly by the panes.
  std::vector<Team> teams;
  std::vector<PendingChange> pending;
  std::optional<GrantsInfo> grants_info;
  std::optional<std::string> failure;
  // The change the refused request would have made (none for a refresh),
  // kept and cleared with `failure`: the Teams window says what was not done.
  std::optional<PendingChange> failure_change;
  // What the service's last world lacked while it is fetched again (see
  // `event::Teams::missing`); empty when whole.
  std::vector<std::string> missing;
  // Who holds each dashboard, from the last world (see
  // `event::Teams::dashboard_holders`).
  std::map<std::string, std::vector<Principal>> dashboard_holders;
  std::uint64_t revision = 0;
  std::uint64_t teams_revision = 0;
  std::uint64_t grants_revision = 0;
  std::uint64_t pending_revision = 0;
  std::uint64_t flag_revision = 0;
  std::uint64_t failure_revision = 0;
  bool is_admin = false;
  bool flag = false;
  std::deque<AccessRequest> queue;
  std::vector<InFlight> in_flight;
  std::optional<ResourceRef> watched;
  bool started = false;
  bool busy = false;

 private:
  void enqueue(AccessRequest r);
  void watch(const std::optional<ResourceRef>& next);
  void complete(std::uint64_t request, const access_core::Outcome& outcome);
  void bump(std::uint64_t& counter) {
    ++counter;
    ++revision;
  }
};

}  // namespace access_pane
