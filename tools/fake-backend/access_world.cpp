// The access world of the loopback back-end, seeded like the client's mock
// access service so that a live run shows the mock's teams and grants.
#include "access_world.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "json/reader.hpp"

namespace fake_backend {

namespace {

constexpr std::int64_t kAdmins = kAccessAdmins, kResearch = kAccessResearch, kQuant = kAccessQuant,
                       kPublic = kAccessPublic;
std::int64_t user_role(std::int64_t user_id) { return access_user_role(user_id); }

using G = AccessGrant;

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
  for (std::string_view t : types) to.push_back({std::string(t), std::string(rt), std::string(id)});
}

// One operation of a role's grant patch.
struct GrantOp {
  bool add = false;
  std::vector<G> grants;
};

// The patch body as the service reads it: an array of {"op":"add"|"remove",
// "path":"/grants/-","value":[{grantType, resourceType, resourceId}, ...]}.
// Anything else (another path, a grant without its three texts) refuses the
// whole patch.
std::optional<std::vector<GrantOp>> read_grant_patch(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array() || doc->as_array().empty()) return std::nullopt;
  std::vector<GrantOp> ops;
  for (const json::Value& op : doc->as_array()) {
    const json::Value* name = op.is_object() ? op.get("op") : nullptr;
    const json::Value* path = op.is_object() ? op.get("path") : nullptr;
    const json::Value* value = op.is_object() ? op.get("value") : nullptr;
    if (name == nullptr || !name->is_string() || path == nullptr || !path->is_string() || value == nullptr ||
        !value->is_array())
      return std::nullopt;
    if (path->as_string() != "/grants/-") return std::nullopt;
    GrantOp out;
    if (name->as_string() == "add") {
      out.add = true;
    } else if (name->as_string() != "remove") {
      return std::nullopt;
    }
    for (const json::Value& g : value->as_array()) {
      const json::Value* type = g.is_object() ? g.get("grantType") : nullptr;
      const json::Value* rt = g.is_object() ? g.get("resourceType") : nullptr;
      const json::Value* id = g.is_object() ? g.get("resourceId") : nullptr;
      if (type == nullptr || !type->is_string() || rt == nullptr || !rt->is_string() || id == nullptr ||
          !id->is_string() || type->as_string().empty() || rt->as_string().empty())
        return std::nullopt;
      out.grants.push_back({type->as_string(), rt->as_string(), id->as_string()});
    }
    ops.push_back(std::move(out));
  }
  return ops;
}

void apply_grant_op(std::vector<G>& held, const GrantOp& op) {
  for (const G& g : op.grants) {
    const auto at = std::find(held.begin(), held.end(), g);
    if (op.add && at == held.end()) held.push_back(g);
    if (!op.add && at != held.end()) held.erase(at);
  }
}

}  // namespace

std::vector<AccessPerson> access_people() {
  return {{7, "ana.lind@tavrin.example", "Ana Lind"},         {12, "tomas.berg@tavrin.example", "Tomas Berg"},
          {13, "lea.moreau@tavrin.example", "L\xC3\xA9" "a Moreau"}, {14, "kenji.sato@tavrin.example", "Kenji Sato"},
          {15, "nadia.haddad@tavrin.example", "Nadia Haddad"}, {16, "piet.de.vries@tavrin.example", "Piet de Vries"},
          {17, "sofia.rossi@tavrin.example", "Sofia Rossi"}};
}

std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend) {
  const std::vector<AccessPerson> people = access_people();
  auto person = [&](std::size_t n) -> const AccessPerson& { return people.at(n - 1); };
  const AccessPerson& me = person(1);
  // With the names the dashboard world's record carries, so either world
  // may answer last for a client that signs in once.
  backend.route("GET", "/api/auth/user/id/0", Route{.body = fmt::format(R"({{"id":{},"email":"{}","name":"{}","displayName":"{}"}})",
                                                                      me.id, me.email, me.name, me.name)});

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
  auto state = std::shared_ptr<AccessWorldState>(new AccessWorldState(backend));
  std::map<std::int64_t, std::vector<G>>& grants = state->grants_;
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
    grants[role];  // every role answers its grants, none for most
    backend.route("GET", fmt::format("/api/auth/role/{}/member", role), Route{.body = list});
    backend.answer("GET", fmt::format("/api/auth/role/{}/grant", role), [state, role = role](const Recorded&) {
      std::lock_guard lock(state->mu_);
      return Route{.body = grants_json(state->grants_.at(role))};
    });
    backend.answer("PATCH", fmt::format("/api/auth/role/{}", role), [state, &backend, role = role](const Recorded& r) {
      const std::optional<std::vector<GrantOp>> ops = read_grant_patch(r.body);
      if (!ops) return Route{.status = 400, .body = R"({"message":"malformed grant patch"})"};
      {
        std::lock_guard lock(state->mu_);
        for (const GrantOp& op : *ops) apply_grant_op(state->grants_.at(role), op);
        ++state->patches_;
      }
      backend.push(access_event("ROLE_GRANT_CHANGE", {role}));
      return Route{.body = "{}"};
    });
  }

  // The signed-in user's own grants: an administrator's, as the service
  // sums them (every team's membership, every other team's deletion).
  std::vector<G>& mine = state->mine_;
  mine = {{"CREATE", "ROLE", ""}};
  for (std::int64_t t : {kAdmins, kResearch, kQuant}) mine.push_back({"ROLE_MEMBERSHIP", "ROLE", std::to_string(t)});
  for (std::int64_t t : {kResearch, kQuant}) mine.push_back({"DELETE", "ROLE", std::to_string(t)});
  add_all(mine, {"RESOURCE_PERMISSION"}, "CHANNEL", "42");
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", "1001");
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_SKILL", "77");
  for (const char* dashboard : {"101", "102", "103"}) add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", dashboard);
  backend.answer("GET", fmt::format("/api/auth/user/id/{}/grant", me.id), [state](const Recorded&) {
    std::lock_guard lock(state->mu_);
    return Route{.body = grants_json(state->mine_)};
  });
  return state;
}

std::vector<AccessGrant> AccessWorldState::grants_of(std::int64_t role) const {
  std::lock_guard lock(mu_);
  const auto it = grants_.find(role);
  return it == grants_.end() ? std::vector<AccessGrant>() : it->second;
}

std::size_t AccessWorldState::patches_applied() const {
  std::lock_guard lock(mu_);
  return patches_;
}

void AccessWorldState::created(std::string_view resource_type, std::string_view id) {
  const std::int64_t me = user_role(access_people().front().id);
  {
    std::lock_guard lock(mu_);
    const bool asset = resource_type.starts_with("ASSET_");
    for (const std::int64_t role : {me, kAdmins}) {
      if (asset) {
        add_all(grants_[role], {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, resource_type, id);
      } else {
        add_all(grants_[role], {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, resource_type, id);
      }
    }
    add_all(mine_, {"RESOURCE_PERMISSION"}, resource_type, id);
  }
  backend_.push(access_event("ROLE_GRANT_CHANGE", {me, kAdmins}));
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
