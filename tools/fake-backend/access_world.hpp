#pragma once
// The access world of the loopback back-end: the role, member, grant and
// user-grant routes the access machine fetches, seeded like the client's
// mock access service (the same seven people, the Admins, research and
// quant teams, and the grants on channel "42", dashboard "1001" and skill
// "77"; the dashboard world's dashboards 101 to 103 carry the service's
// create stamp), signed in as its first person, and the admin channel's
// Auth event frames that make the machine fetch again.
//
// Grants are written as the service writes them: a role's grant patch
// ("PATCH /api/auth/role/{id}", ops "add" and "remove" on "/grants/-") adds
// or removes its grants, answers 200 and pushes the admin channel's
// ROLE_GRANT_CHANGE for that role; sharing with everyone is the same patch
// on PUBLIC ACCESS. A malformed patch answers 400, an unknown role 404, and
// neither changes anything. A resource the service creates (a new
// dashboard) gets its creator's stamp through `AccessWorldState::created`.
//
// The grants are held behind a lock and answered on the connections'
// threads; the test reads them back through `AccessWorldState`.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
// each person's own role at 100 + the person's id.
inline constexpr std::int64_t kAccessAdmins = 1, kAccessResearch = 2, kAccessQuant = 3, kAccessPublic = 50;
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
  // The grant patches applied so far (refused ones not counted).
  std::size_t patches_applied() const;
  // The service's stamp on a resource it created for the signed-in person:
  // owner grants for that person and the Administrators, the person's right
  // to share it; private. Pushes ROLE_GRANT_CHANGE for the two roles.
  void created(std::string_view resource_type, std::string_view id);

 private:
  friend std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend);
  explicit AccessWorldState(FakeBackend& backend) : backend_(backend) {}
  FakeBackend& backend_;
  mutable std::mutex mu_;
  std::map<std::int64_t, std::vector<AccessGrant>> grants_;
  std::vector<AccessGrant> mine_;  // the signed-in user's own, as the service sums them
  std::size_t patches_ = 0;
};

// Routes the signed-in identity, the role list, every role's members and
// grants, the signed-in user's own grants and the roles' grant patches.
std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend);
// An "Auth" event on the "admin" channel ("ROLE_GRANT_CHANGE",
// "ROLE_MEMBERSHIP_CHANGE", "ROLE_ADDED", ...) naming the affected role ids.
std::string access_event(std::string_view auth_event_type, const std::vector<std::int64_t>& role_ids);

}  // namespace fake_backend
