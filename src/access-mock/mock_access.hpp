#pragma once
// access-mock: `MockAccess`, the access service of mock runs. It keeps
// teams, members, managers, administrators, grants and general-access levels
// in memory, applies the service's permission rules, and answers every
// request with the live arm's kinds of `AccessEvent`, visible only after the
// next `pump`. It stores nothing on disk and reaches no server; everything
// comes from its seed and from the requests of this process.
//
// Owned by the team slot's `TeamFeed` on the frame thread; no locks. It
// refuses below the panes what the service would refuse: roles outside the
// kind's list, levels other than 0 or 1, teams as members or managers.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access-core/backend.hpp"
#include "access-core/model.hpp"
#include "identity-core/principal.hpp"

namespace access_mock {

using access_core::AccessEvent;
using access_core::Principal;
using access_core::ResourceRef;
using access_core::RoleByte;
using access_core::Team;
using access_core::TeamId;

struct GrantEntry {
  Principal holder;
  RoleByte role = access_core::kNoRole;
  friend bool operator==(const GrantEntry&, const GrantEntry&) = default;
};

struct ResourceAccess {
  std::vector<GrantEntry> grants;  // insertion order
  std::uint8_t level = 2;          // 0 only those added, 1 the organisation, 2 never set
};

// A dashboard's general access that the service accepted: the mock
// dashboard store takes it only from here, after the request's success.
struct DashboardLevel {
  std::string dashboard;
  bool organisation = false;
  friend bool operator==(const DashboardLevel&, const DashboardLevel&) = default;
};

class MockAccess final : public access_core::AccessBackend {
 public:
  MockAccess() = default;

  // ---- the backend's operations, in slot order.
  std::uint64_t refresh() override;
  std::uint64_t create_team(const std::string& name) override;
  std::uint64_t delete_team(TeamId team) override;
  std::uint64_t add_member(TeamId team, const Principal& person) override;
  std::uint64_t remove_member(TeamId team, const Principal& person) override;
  std::uint64_t make_manager(TeamId team, const Principal& person) override;
  std::uint64_t remove_manager(TeamId team, const Principal& person) override;
  void watch(const std::optional<ResourceRef>& resource) override;
  std::uint64_t grant(const ResourceRef& r, const Principal& p, RoleByte role) override;
  std::uint64_t revoke(const ResourceRef& r, const Principal& p) override;
  std::uint64_t set_general_access(const ResourceRef& r, std::uint8_t level) override;
  void pump(std::int64_t now_ms) override;
  std::vector<AccessEvent> take_events() override;
  bool is_busy() const override { return !pending_.empty(); }

  // ---- the seed's entry points and the dashboards' sync.
  TeamId seed_team(std::string name, bool admins, std::vector<Principal> members, std::vector<Principal> managers);
  void seed_grant(const ResourceRef& r, const Principal& holder, RoleByte role);
  void add_administrator(const Principal& person);
  void set_local_user(Principal user);
  // Sets a resource's level (creating its entry) only when it was never set
  // or differs in its lowest bit; only then a Grants event is owed.
  void sync_general_access(const ResourceRef& r, std::uint8_t level);
  // The dashboards' levels accepted since the last call, oldest first.
  std::vector<DashboardLevel> take_dashboard_levels() { return std::exchange(dashboard_levels_, {}); }
  // Who holds a grant on each dashboard, in grant order, the
  // administrators' team left out (as the live service's world lists them).
  std::map<std::string, std::vector<Principal>> dashboard_holders() const;

  // ---- readers (tests, the slot's wake test).
  const std::vector<Team>& teams() const { return teams_; }
  const ResourceAccess* resource(const ResourceRef& r) const;
  const std::optional<ResourceRef>& watched() const { return watched_; }
  bool has_undelivered() const { return !pending_.empty() || !outbox_.empty() || owes_events(); }
  bool owes_events() const { return !flag_sent_ || teams_dirty_ || (grants_dirty_ && watched_); }

  // ---- the permission predicates (false without a local user).
  bool admins_member() const;
  bool administrator() const;
  bool can_edit_members(const Team& team) const;
  bool can_manage_team(const Team& team) const;
  bool can_edit(const ResourceRef& r) const;

 private:
  std::uint64_t take_number() { return next_request_++; }
  Team* find_team(TeamId id);
  ResourceAccess& entry(const ResourceRef& r);
  access_core::event::Teams listed_teams() const;
  access_core::event::Grants grants_event(const ResourceRef& r) const;
  void notify(bool teams, const std::optional<ResourceRef>& resource);
  std::uint64_t done(std::uint64_t req, access_core::Outcome outcome, TeamId team = 0);
  std::uint64_t change_member(TeamId team, const Principal& p, bool add);
  std::uint64_t change_manager(TeamId team, const Principal& p, bool add);

  std::optional<Principal> local_user_;
  std::vector<Team> teams_;
  std::vector<Principal> administrators_;
  std::deque<AccessEvent> pending_;
  std::deque<AccessEvent> outbox_;
  std::optional<ResourceRef> watched_;
  std::vector<std::pair<ResourceRef, ResourceAccess>> resources_;
  std::vector<DashboardLevel> dashboard_levels_;
  std::uint64_t next_request_ = 0;
  TeamId next_team_id_ = 1;
  bool flag_sent_ = false;
  bool teams_dirty_ = true;
  bool grants_dirty_ = false;
  bool flag_value_ = true;
};

// The seven people of mock runs: the local user first (user id 7), then
// user ids 12 to 17.
std::vector<identity_core::User> seed_people();
// The seeded service: three teams, grants on channel "42", dashboard "1001"
// and skill "77", the first person signed in.
MockAccess seed();

}  // namespace access_mock
