#pragma once
// The access world of the loopback back-end: the role, member, grant and
// user-grant routes the access machine fetches, seeded like the client's
// mock access service (the same seven people, the Admins, research and
// quant teams, and the grants on channel "42", dashboard "1001", skill "77"
// and the hub world's channels "ch-general" and "ch-desk"; the dashboard
// world's dashboards 101 to 103 carry the service's create stamp), signed
// in as its first person, and the admin channel's Auth event frames that
// make the machine fetch again.
//
// The world changes as the service changes it, each change answered 200 and
// followed by the admin channel's event for the roles it touched:
// - a team is created by "POST /api/auth/role" with {"displayName":
//   "group/<name>"}, answered {"roleId": id}; its creator manages it (the
//   three role grants on it in the creator's own role) and the event is
//   ROLE_ADDED. A name already taken (letter case aside) answers 400 with
//   the service's message, which says it "already exists";
// - a team is deleted by "DELETE /api/auth/role/{id}" (ROLE_DELETED); every
//   grant on it goes with it. The Administrators and the people's own roles
//   are not deleted (403 and 400);
// - a role's patch ("PATCH /api/auth/role/{id}", an array of operations
//   "add" or "remove" on "/grants/-" with grant objects, or on "/members/-"
//   with user ids) changes its grants (ROLE_GRANT_CHANGE) or its members
//   (ROLE_MEMBERSHIP_CHANGE; teams only). A manager is a person whose own
//   role holds the three role grants on the team, so making one is a grant
//   patch of that person's role. Sharing with everyone is the same patch on
//   PUBLIC ACCESS;
// - a malformed request answers 400, an unknown role 404, and neither
//   changes anything. A resource the service creates (a new dashboard) gets
//   its creator's stamp through `AccessWorldState::created`.
//
// The signed-in person's own grants are kept as the service sums them: a
// patch of their own role, and the teams they create, change them too.
//
// The world is held behind a lock and answered on the connections'
// threads; the test reads it back through `AccessWorldState`.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.hpp"

namespace fake_backend {

struct AccessPerson {
  std::int64_t id = 0;
  std::string email;
  std::string name;
};
// The seven people, the signed-in one first (ids 7, 12 to 17).
std::vector<AccessPerson> access_people();

// Role ids: the teams keep the mock's team ids; PUBLIC ACCESS sits apart,
// each person's own role at 100 + the person's id, and the teams the
// clients create from 1000 on.
inline constexpr std::int64_t kAccessAdmins = 1, kAccessResearch = 2, kAccessQuant = 3, kAccessPublic = 50;
inline constexpr std::int64_t kAccessFirstCreated = 1000;
inline constexpr std::int64_t access_user_role(std::int64_t user_id) { return 100 + user_id; }

struct AccessGrant {
  std::string type;           // "READ", "RESOURCE_PERMISSION", ...
  std::string resource_type;  // "ASSET_DASHBOARD", "CHANNEL", "ROLE", ...
  std::string id;             // empty: every resource of the type
  friend bool operator==(const AccessGrant&, const AccessGrant&) = default;
};

class AccessWorldState {
 public:
  // The grants a role holds now (patches included); none for an unknown role.
  std::vector<AccessGrant> grants_of(std::int64_t role) const;
  // The user ids of a role's members now; none for an unknown role.
  std::vector<std::int64_t> members_of(std::int64_t role) const;
  // The role whose display name is `display_name` exactly ("group/desk").
  std::optional<std::int64_t> role_named(std::string_view display_name) const;
  // The patches applied so far (refused ones not counted).
  std::size_t patches_applied() const;
  // The service's stamp on a resource it created for the signed-in person:
  // owner grants for that person and the Administrators, the person's right
  // to share it; private. Pushes ROLE_GRANT_CHANGE for the two roles.
  void created(std::string_view resource_type, std::string_view id);

 private:
  friend std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend,
                                                              const std::vector<AccessPerson>& others);
  friend struct AccessRoutes;
  struct Role {
    std::string name;  // the display name
    std::vector<std::int64_t> members;
    std::vector<AccessGrant> grants;
  };
  explicit AccessWorldState(FakeBackend& backend) : backend_(backend) {}
  FakeBackend& backend_;
  mutable std::mutex mu_;
  std::map<std::int64_t, Role> roles_;
  std::map<std::int64_t, std::string> emails_;  // the people the service knows, by user id
  std::vector<AccessGrant> mine_;  // the signed-in user's own, as the service sums them
  std::int64_t me_ = 0;            // the signed-in user's id
  std::int64_t next_role_ = kAccessFirstCreated;
  std::size_t patches_ = 0;
};

// Routes the signed-in identity, the role list, every role's members and
// grants, the signed-in user's own grants, and the creation, deletion and
// patches of roles. `others`: people the user service knows besides the
// seven (each gets a role of their own, so they may join a team or manage
// one).
std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend,
                                                     const std::vector<AccessPerson>& others = {});
// An "Auth" event on the "admin" channel ("ROLE_GRANT_CHANGE",
// "ROLE_MEMBERSHIP_CHANGE", "ROLE_ADDED", ...) naming the affected role ids.
std::string access_event(std::string_view auth_event_type, const std::vector<std::int64_t>& role_ids);

}  // namespace fake_backend
