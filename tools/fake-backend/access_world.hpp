#pragma once
// The access world of the loopback back-end: the role, member, grant and
// user-grant routes the access machine fetches, seeded like the client's
// mock access service (the same seven people, the Admins, research and
// quant teams, and the grants on channel "42", dashboard "1001" and skill
// "77"; the dashboard world's dashboards 101 to 103 carry the service's
// create stamp), signed in as its first person, and the admin channel's
// Auth event frames that make the machine fetch again.
#include <cstdint>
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
// Routes the signed-in identity, the role list, every role's members and
// grants, and the signed-in user's own grants.
void serve_access_world(FakeBackend& backend);
// An "Auth" event on the "admin" channel ("ROLE_GRANT_CHANGE",
// "ROLE_MEMBERSHIP_CHANGE", "ROLE_ADDED", ...) naming the affected role ids.
std::string access_event(std::string_view auth_event_type, const std::vector<std::int64_t>& role_ids);

}  // namespace fake_backend
