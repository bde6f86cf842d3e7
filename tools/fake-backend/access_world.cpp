// The access world of the loopback back-end, seeded like the client's mock
// access service so that a live run shows the mock's teams and grants.
#include "access_world.hpp"

#include <map>

#include <fmt/format.h>

namespace fake_backend {

namespace {

// Role ids: the teams keep the mock's team ids; the users' own roles and
// PUBLIC ACCESS sit apart.
constexpr std::int64_t kAdmins = 1, kResearch = 2, kQuant = 3, kPublic = 50;
std::int64_t user_role(std::int64_t user_id) { return 100 + user_id; }

struct G {
  std::string_view type;
  std::string resource_type;
  std::string id;
};

std::string grants_json(const std::vector<G>& grants) {
  std::string out = "[";
  for (std::size_t i = 0; i < grants.size(); ++i) {
    if (i) out += ",";
    // A grant without a resource id is about every resource of its type.
    out += grants[i].id.empty()
               ? fmt::format(R"({{"grantType":"{}","resourceType":"{}"}})", grants[i].type, grants[i].resource_type)
               : fmt::format(R"({{"grantType":"{}","resourceType":"{}","resourceId":"{}"}})", grants[i].type,
                             grants[i].resource_type, grants[i].id);
  }
  return out + "]";
}

void add_all(std::vector<G>& to, std::initializer_list<std::string_view> types, std::string_view rt, std::string_view id) {
  for (std::string_view t : types) to.push_back({t, std::string(rt), std::string(id)});
}

}  // namespace

std::vector<AccessPerson> access_people() {
  return {{7, "ana.lind@tavrin.example", "Ana Lind"},         {12, "tomas.berg@tavrin.example", "Tomas Berg"},
          {13, "lea.moreau@tavrin.example", "L\xC3\xA9" "a Moreau"}, {14, "kenji.sato@tavrin.example", "Kenji Sato"},
          {15, "nadia.haddad@tavrin.example", "Nadia Haddad"}, {16, "piet.de.vries@tavrin.example", "Piet de Vries"},
          {17, "sofia.rossi@tavrin.example", "Sofia Rossi"}};
}

void serve_access_world(FakeBackend& backend) {
  const std::vector<AccessPerson> people = access_people();
  auto person = [&](std::size_t n) -> const AccessPerson& { return people.at(n - 1); };
  const AccessPerson& me = person(1);
  backend.route("GET", "/api/auth/user/id/0", Route{.body = fmt::format(R"({{"id":{},"email":"{}"}})", me.id, me.email)});

  // The role list: the three teams, PUBLIC ACCESS, one role per user.
  std::string roles = fmt::format(R"([{{"id":{},"displayName":"group/superuser"}},{{"id":{},"displayName":"group/research"}},)"
                                  R"({{"id":{},"displayName":"group/quant"}},{{"id":{},"displayName":"PUBLIC ACCESS"}})",
                                  kAdmins, kResearch, kQuant, kPublic);
  for (const AccessPerson& p : people) roles += fmt::format(R"(,{{"id":{},"displayName":"user/{}"}})", user_role(p.id), p.email);
  roles += "]";
  backend.route("GET", "/api/auth/role", Route{.body = roles});

  auto members = [&](std::initializer_list<std::size_t> who) {
    std::string out = "[";
    bool first = true;
    for (std::size_t n : who) {
      out += fmt::format(R"({}{{"id":{},"email":"{}"}})", first ? "" : ",", person(n).id, person(n).email);
      first = false;
    }
    return out + "]";
  };
  std::map<std::int64_t, std::string> member_lists = {
      {kAdmins, members({1})}, {kResearch, members({1, 2, 3, 4})}, {kQuant, members({5, 6, 3})}, {kPublic, "[]"}};
  for (std::size_t n = 1; n <= people.size(); ++n) member_lists[user_role(person(n).id)] = members({n});

  // Grants per role: managers hold their team's three role grants; the
  // resource grants are the mock's seed by level.
  std::map<std::int64_t, std::vector<G>> grants;
  const std::string research = std::to_string(kResearch), quant = std::to_string(kQuant);
  add_all(grants[user_role(person(1).id)], {"DELETE", "RESOURCE_PERMISSION", "ROLE_MEMBERSHIP"}, "ROLE", research);
  add_all(grants[user_role(person(5).id)], {"DELETE", "RESOURCE_PERMISSION", "ROLE_MEMBERSHIP"}, "ROLE", quant);
  grants[user_role(person(5).id)].push_back({"CREATE", "ROLE", ""});
  // Channel "42": person 1 Owner, research the middle role, person 4 Viewer, the organisation.
  add_all(grants[user_role(person(1).id)], {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, "CHANNEL", "42");
  add_all(grants[kResearch], {"READ", "WRITE"}, "CHANNEL", "42");
  add_all(grants[user_role(person(4).id)], {"READ"}, "CHANNEL", "42");
  add_all(grants[kPublic], {"READ", "WRITE"}, "CHANNEL", "42");
  // Dashboard "1001": person 1 Owner, quant Viewer, private.
  add_all(grants[user_role(person(1).id)], {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD", "1001");
  add_all(grants[kQuant], {"READ"}, "ASSET_DASHBOARD", "1001");
  // Skill "77": person 1 Owner, quant the middle role, the organisation.
  add_all(grants[user_role(person(1).id)], {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_SKILL", "77");
  add_all(grants[kQuant], {"READ", "VERSION"}, "ASSET_SKILL", "77");
  add_all(grants[kPublic], {"READ"}, "ASSET_SKILL", "77");
  // The dashboard world's dashboards (101 to 103) as the service stamps a
  // new resource: its creator, the signed-in person, and the Administrators
  // as owners, private.
  for (const char* dashboard : {"101", "102", "103"}) {
    add_all(grants[user_role(person(1).id)], {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD",
            dashboard);
    add_all(grants[kAdmins], {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD", dashboard);
  }
  for (const auto& [role, list] : member_lists) {
    backend.route("GET", fmt::format("/api/auth/role/{}/member", role), Route{.body = list});
    backend.route("GET", fmt::format("/api/auth/role/{}/grant", role), Route{.body = grants_json(grants[role])});
  }

  // The signed-in user's own grants: an administrator's, as the service
  // sums them (every team's membership, every other team's deletion).
  std::vector<G> mine = {{"CREATE", "ROLE", ""}};
  for (std::int64_t t : {kAdmins, kResearch, kQuant}) mine.push_back({"ROLE_MEMBERSHIP", "ROLE", std::to_string(t)});
  for (std::int64_t t : {kResearch, kQuant}) mine.push_back({"DELETE", "ROLE", std::to_string(t)});
  add_all(mine, {"RESOURCE_PERMISSION"}, "CHANNEL", "42");
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", "1001");
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_SKILL", "77");
  for (const char* dashboard : {"101", "102", "103"}) add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", dashboard);
  backend.route("GET", fmt::format("/api/auth/user/id/{}/grant", me.id), Route{.body = grants_json(mine)});
}

std::string access_event(std::string_view auth_event_type, const std::vector<std::int64_t>& role_ids) {
  std::string ids;
  for (std::size_t i = 0; i < role_ids.size(); ++i) ids += fmt::format(R"({}"{}")", i ? "," : "", role_ids[i]);
  const std::string event = fmt::format(
      R"({{"eventTypeId":"Auth","routingDetails":{{"sourceId":"system","targetId":"admin","topic":"","timestamp":1,)"
      R"("traceId":"tr-auth","eventId":"auth-{}"}},"authEventType":"{}","affectedIds":[{}]}})",
      auth_event_type, auth_event_type, ids);
  return event_notification("admin", event);
}

}  // namespace fake_backend
