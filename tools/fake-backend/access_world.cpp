// The access world of the loopback back-end, seeded like the client's mock
// access service so that a live run shows the mock's teams and grants, and
// changed by the role requests the access machine sends.
//
// Sections: texts · patches · the routes of a role · seeding · reading back
#include "access_world.hpp"

#include <algorithm>
#include <atomic>
#include <map>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

constexpr std::int64_t kAdmins = kAccessAdmins, kResearch = kAccessResearch, kQuant = kAccessQuant,
                       kPublic = kAccessPublic;
std::int64_t user_role(std::int64_t user_id) { return access_user_role(user_id); }

using G = AccessGrant;

// ---- texts ----------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// The service's refusal: {"message": text}.
Route refusal(unsigned status, std::string_view message) {
  return Route{.status = status, .body = fmt::format(R"({{"message":{}}})", quoted(message))};
}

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

// The three grants on a team that make a person its manager.
std::vector<G> manager_grants(std::int64_t team) {
  std::vector<G> out;
  add_all(out, {"DELETE", "RESOURCE_PERMISSION", "ROLE_MEMBERSHIP"}, "ROLE", std::to_string(team));
  return out;
}

// Display names compare as the service compares them: letter case aside.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_team_name(std::string_view name) { return name.starts_with("group/") && name != "group/superuser"; }

// ---- patches --------------------------------------------------------------------------------

// One operation of a role's patch: grants or members added or removed.
struct PatchOp {
  bool add = false;
  bool members = false;  // "/members/-" (user ids) rather than "/grants/-"
  std::vector<G> grants;
  std::vector<std::int64_t> users;
};

// A whole user id, as a JSON number with no fraction or exponent.
std::optional<std::int64_t> user_id_of(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  const std::string& t = v.number_text();
  if (t.empty() || t.find_first_not_of("-0123456789") != std::string::npos) return std::nullopt;
  try {
    return std::stoll(t);
  } catch (...) {
    return std::nullopt;
  }
}

// The patch body as the service reads it: an array of {"op":"add"|"remove",
// "path":"/grants/-"|"/members/-","value":[...]}, grants as
// {grantType, resourceType, resourceId}, members as user ids. Anything else
// (another path, a grant without its three texts, a member that is no
// number) refuses the whole patch.
std::optional<std::vector<PatchOp>> read_patch(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc || !doc->is_array() || doc->as_array().empty()) return std::nullopt;
  std::vector<PatchOp> ops;
  for (const json::Value& op : doc->as_array()) {
    const json::Value* name = op.is_object() ? op.get("op") : nullptr;
    const json::Value* path = op.is_object() ? op.get("path") : nullptr;
    const json::Value* value = op.is_object() ? op.get("value") : nullptr;
    if (name == nullptr || !name->is_string() || path == nullptr || !path->is_string() || value == nullptr ||
        !value->is_array())
      return std::nullopt;
    PatchOp out;
    if (name->as_string() == "add") {
      out.add = true;
    } else if (name->as_string() != "remove") {
      return std::nullopt;
    }
    if (path->as_string() == "/members/-") {
      out.members = true;
      for (const json::Value& u : value->as_array()) {
        const std::optional<std::int64_t> id = user_id_of(u);
        if (!id) return std::nullopt;
        out.users.push_back(*id);
      }
    } else if (path->as_string() == "/grants/-") {
      for (const json::Value& g : value->as_array()) {
        const json::Value* type = g.is_object() ? g.get("grantType") : nullptr;
        const json::Value* rt = g.is_object() ? g.get("resourceType") : nullptr;
        const json::Value* id = g.is_object() ? g.get("resourceId") : nullptr;
        if (type == nullptr || !type->is_string() || rt == nullptr || !rt->is_string() || id == nullptr ||
            !id->is_string() || type->as_string().empty() || rt->as_string().empty())
          return std::nullopt;
        out.grants.push_back({type->as_string(), rt->as_string(), id->as_string()});
      }
    } else {
      return std::nullopt;
    }
    ops.push_back(std::move(out));
  }
  return ops;
}

template <class T>
void apply_op(std::vector<T>& held, const std::vector<T>& items, bool add) {
  for (const T& g : items) {
    const auto at = std::find(held.begin(), held.end(), g);
    if (add && at == held.end()) held.push_back(g);
    if (!add && at != held.end()) held.erase(at);
  }
}

}  // namespace

// ---- the routes of a role -----------------------------------------------------------------------

struct AccessRoutes {
  using State = std::shared_ptr<AccessWorldState>;

  // A role's members, its grants, its patch and its deletion.
  static void serve_role(FakeBackend& backend, const State& state, std::int64_t role) {
    backend.answer("GET", fmt::format("/api/auth/role/{}/member", role), [state, role](const Recorded&) {
      std::lock_guard lock(state->mu_);
      const auto it = state->roles_.find(role);
      if (it == state->roles_.end()) return refusal(404, "no such role");
      std::string out = "[";
      for (const std::int64_t user : it->second.members) {
        const auto email = state->emails_.find(user);
        if (out.size() > 1) out += ",";
        out += fmt::format(R"({{"id":{},"email":{}}})", user,
                           quoted(email == state->emails_.end() ? std::string() : email->second));
      }
      return Route{.body = out + "]"};
    });
    backend.answer("GET", fmt::format("/api/auth/role/{}/grant", role), [state, role](const Recorded&) {
      std::lock_guard lock(state->mu_);
      const auto it = state->roles_.find(role);
      if (it == state->roles_.end()) return refusal(404, "no such role");
      return Route{.body = grants_json(it->second.grants)};
    });
    backend.answer("PATCH", fmt::format("/api/auth/role/{}", role),
                   [state, role](const Recorded& r) { return patch(state, role, r); });
    backend.answer("DELETE", fmt::format("/api/auth/role/{}", role),
                   [state, role](const Recorded&) { return remove(state, role); });
  }

  static Route patch(const State& state, std::int64_t role, const Recorded& r) {
    const std::optional<std::vector<PatchOp>> ops = read_patch(r.body);
    if (!ops) return refusal(400, "malformed role patch");
    bool grants = false, members = false;
    {
      std::lock_guard lock(state->mu_);
      const auto it = state->roles_.find(role);
      if (it == state->roles_.end()) return refusal(404, "no such role");
      AccessWorldState::Role& held = it->second;
      // Checked whole before anything changes: a refused patch changes nothing.
      for (const PatchOp& op : *ops) {
        if (!op.members) continue;
        if (!is_team_name(held.name) && held.name != "group/superuser")
          return refusal(400, fmt::format("the members of {} cannot change", held.name));
        for (const std::int64_t user : op.users)
          if (!state->emails_.contains(user)) return refusal(400, fmt::format("no user {}", user));
      }
      for (const PatchOp& op : *ops) {
        if (op.members) {
          apply_op(held.members, op.users, op.add);
          members = true;
        } else {
          apply_op(held.grants, op.grants, op.add);
          // The signed-in person's own role: their sum changes with it.
          if (role == user_role(state->me_)) apply_op(state->mine_, op.grants, op.add);
          grants = true;
        }
      }
      ++state->patches_;
    }
    if (grants) state->backend_.push(access_event("ROLE_GRANT_CHANGE", {role}));
    if (members) state->backend_.push(access_event("ROLE_MEMBERSHIP_CHANGE", {role}));
    return Route{.body = "{}"};
  }

  static Route remove(const State& state, std::int64_t role) {
    {
      std::lock_guard lock(state->mu_);
      const auto it = state->roles_.find(role);
      if (it == state->roles_.end()) return refusal(404, "no such role");
      if (it->second.name == "group/superuser") return refusal(403, "the administrators cannot be deleted");
      if (!is_team_name(it->second.name)) return refusal(400, fmt::format("{} is no team", it->second.name));
      state->roles_.erase(it);
      // Every grant on the team goes with it.
      const std::string id = std::to_string(role);
      const auto on_it = [&](const G& g) { return g.resource_type == "ROLE" && g.id == id; };
      for (auto& [other, held] : state->roles_) std::erase_if(held.grants, on_it);
      std::erase_if(state->mine_, on_it);
    }
    FakeBackend& backend = state->backend_;
    for (const auto& [method, path] :
         {std::pair<const char*, std::string>{"GET", fmt::format("/api/auth/role/{}/member", role)},
          {"GET", fmt::format("/api/auth/role/{}/grant", role)},
          {"PATCH", fmt::format("/api/auth/role/{}", role)}})
      (void)backend.take_answer(method, path);
    // This answerer is the one running: it stays until its answer is sent
    // and answers 404 from then on (the role is gone).
    backend.push(access_event("ROLE_DELETED", {role}));
    return Route{.body = "{}"};
  }

  // POST /api/auth/role: a new team, managed by its creator.
  static Route create(FakeBackend& backend, const State& state, const Recorded& r) {
    auto doc = json::parse(r.body);
    const json::Value* name = doc && doc->is_object() ? doc->get("displayName") : nullptr;
    if (name == nullptr || !name->is_string() || name->as_string().empty())
      return refusal(400, "displayName is required");
    const std::string display = name->as_string();
    std::int64_t role = 0;
    std::int64_t creator = 0;
    {
      std::lock_guard lock(state->mu_);
      for (const auto& [id, held] : state->roles_)
        if (folded(held.name) == folded(display))
          return refusal(400, fmt::format("A role named {} already exists", display));
      role = state->next_role_++;
      state->roles_[role].name = display;
      creator = user_role(state->me_);
      for (const G& g : manager_grants(role)) {
        state->roles_[creator].grants.push_back(g);
        state->mine_.push_back(g);
      }
    }
    serve_role(backend, state, role);
    backend.push(access_event("ROLE_ADDED", {role}));
    backend.push(access_event("ROLE_GRANT_CHANGE", {creator}));
    return Route{.body = fmt::format(R"({{"roleId":{}}})", role)};
  }
};

// ---- seeding --------------------------------------------------------------------------------

std::vector<AccessPerson> access_people() {
  return {{7, "ana.lind@tavrin.example", "Ana Lind"},         {12, "tomas.berg@tavrin.example", "Tomas Berg"},
          {13, "lea.moreau@tavrin.example", "L\xC3\xA9" "a Moreau"}, {14, "kenji.sato@tavrin.example", "Kenji Sato"},
          {15, "nadia.haddad@tavrin.example", "Nadia Haddad"}, {16, "piet.de.vries@tavrin.example", "Piet de Vries"},
          {17, "sofia.rossi@tavrin.example", "Sofia Rossi"}};
}

std::shared_ptr<AccessWorldState> serve_access_world(FakeBackend& backend, const std::vector<AccessPerson>& others) {
  const std::vector<AccessPerson> people = access_people();
  auto person = [&](std::size_t n) -> const AccessPerson& { return people.at(n - 1); };
  const AccessPerson& me = person(1);
  // With the names the dashboard world's record carries, so either world
  // may answer last for a client that signs in once.
  backend.route("GET", "/api/auth/user/id/0", Route{.body = fmt::format(R"({{"id":{},"email":"{}","name":"{}","displayName":"{}"}})",
                                                                      me.id, me.email, me.name, me.name)});

  auto state = std::shared_ptr<AccessWorldState>(new AccessWorldState(backend));
  state->me_ = me.id;
  auto& roles = state->roles_;
  // The three teams, PUBLIC ACCESS, one role per person.
  roles[kAdmins] = {"group/superuser", {me.id}, {}};
  roles[kResearch] = {"group/research", {person(1).id, person(2).id, person(3).id, person(4).id}, {}};
  roles[kQuant] = {"group/quant", {person(5).id, person(6).id, person(3).id}, {}};
  roles[kPublic] = {"PUBLIC ACCESS", {}, {}};
  std::vector<AccessPerson> everyone = people;
  for (const AccessPerson& p : others)
    if (std::none_of(everyone.begin(), everyone.end(), [&](const AccessPerson& q) { return q.id == p.id; }))
      everyone.push_back(p);
  for (const AccessPerson& p : everyone) {
    roles[user_role(p.id)] = {"user/" + p.email, {p.id}, {}};
    state->emails_[p.id] = p.email;
  }

  // Grants per role: managers hold their team's three role grants; the
  // resource grants are the mock's seed by level.
  auto grants = [&](std::int64_t role) -> std::vector<G>& { return roles.at(role).grants; };
  const std::string research = std::to_string(kResearch), quant = std::to_string(kQuant);
  add_all(grants(user_role(person(1).id)), {"DELETE", "RESOURCE_PERMISSION", "ROLE_MEMBERSHIP"}, "ROLE", research);
  add_all(grants(user_role(person(5).id)), {"DELETE", "RESOURCE_PERMISSION", "ROLE_MEMBERSHIP"}, "ROLE", quant);
  grants(user_role(person(5).id)).push_back({"CREATE", "ROLE", ""});
  // Channel "42": person 1 Owner, research the middle role, person 4 Viewer, the organisation.
  add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, "CHANNEL", "42");
  add_all(grants(kResearch), {"READ", "WRITE"}, "CHANNEL", "42");
  add_all(grants(user_role(person(4).id)), {"READ"}, "CHANNEL", "42");
  add_all(grants(kPublic), {"READ", "WRITE"}, "CHANNEL", "42");
  // The hub world's channels: general is person 1's with research writing
  // in it and person 4 reading it; fx desk is person 1's alone.
  add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, "CHANNEL", "ch-general");
  add_all(grants(kResearch), {"READ", "WRITE"}, "CHANNEL", "ch-general");
  add_all(grants(user_role(person(4).id)), {"READ"}, "CHANNEL", "ch-general");
  add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, "CHANNEL", "ch-desk");
  // Dashboard "1001": person 1 Owner, quant Viewer, private.
  add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD", "1001");
  add_all(grants(kQuant), {"READ"}, "ASSET_DASHBOARD", "1001");
  // Skill "77": person 1 Owner, quant the middle role, the organisation.
  add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_SKILL", "77");
  add_all(grants(kQuant), {"READ", "VERSION"}, "ASSET_SKILL", "77");
  add_all(grants(kPublic), {"READ"}, "ASSET_SKILL", "77");
  // The dashboard world's dashboards (101 to 103) as the service stamps a
  // new resource: its creator, the signed-in person, and the Administrators
  // as owners, private.
  for (const char* dashboard : {"101", "102", "103"}) {
    add_all(grants(user_role(person(1).id)), {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD",
            dashboard);
    add_all(grants(kAdmins), {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, "ASSET_DASHBOARD", dashboard);
  }

  // The signed-in user's own grants: an administrator's, as the service
  // sums them (every team's membership, every other team's deletion).
  std::vector<G>& mine = state->mine_;
  mine = {{"CREATE", "ROLE", ""}};
  for (std::int64_t t : {kAdmins, kResearch, kQuant}) mine.push_back({"ROLE_MEMBERSHIP", "ROLE", std::to_string(t)});
  for (std::int64_t t : {kResearch, kQuant}) mine.push_back({"DELETE", "ROLE", std::to_string(t)});
  for (const char* channel : {"42", "ch-general", "ch-desk"}) add_all(mine, {"RESOURCE_PERMISSION"}, "CHANNEL", channel);
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", "1001");
  add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_SKILL", "77");
  for (const char* dashboard : {"101", "102", "103"}) add_all(mine, {"RESOURCE_PERMISSION"}, "ASSET_DASHBOARD", dashboard);

  // The role list as it stands (a static route of another world's gives way).
  (void)backend.take_answer("GET", "/api/auth/role");
  backend.answer("GET", "/api/auth/role", [state](const Recorded&) {
    std::lock_guard lock(state->mu_);
    std::string out = "[";
    for (const auto& [id, role] : state->roles_)
      out += fmt::format(R"({}{{"id":{},"displayName":{}}})", out.size() > 1 ? "," : "", id, quoted(role.name));
    return Route{.body = out + "]"};
  });
  backend.answer("POST", "/api/auth/role",
                 [state, &backend](const Recorded& r) { return AccessRoutes::create(backend, state, r); });
  for (const auto& [id, role] : roles) AccessRoutes::serve_role(backend, state, id);
  backend.answer("GET", fmt::format("/api/auth/user/id/{}/grant", me.id), [state](const Recorded&) {
    std::lock_guard lock(state->mu_);
    return Route{.body = grants_json(state->mine_)};
  });
  return state;
}

// ---- reading back ---------------------------------------------------------------------------

std::vector<AccessGrant> AccessWorldState::grants_of(std::int64_t role) const {
  std::lock_guard lock(mu_);
  const auto it = roles_.find(role);
  return it == roles_.end() ? std::vector<AccessGrant>() : it->second.grants;
}

std::vector<std::int64_t> AccessWorldState::members_of(std::int64_t role) const {
  std::lock_guard lock(mu_);
  const auto it = roles_.find(role);
  return it == roles_.end() ? std::vector<std::int64_t>() : it->second.members;
}

std::optional<std::int64_t> AccessWorldState::role_named(std::string_view display_name) const {
  std::lock_guard lock(mu_);
  for (const auto& [id, role] : roles_)
    if (role.name == display_name) return id;
  return std::nullopt;
}

std::size_t AccessWorldState::patches_applied() const {
  std::lock_guard lock(mu_);
  return patches_;
}

void AccessWorldState::created(std::string_view resource_type, std::string_view id) {
  const std::int64_t me = user_role(me_);
  {
    std::lock_guard lock(mu_);
    const bool asset = resource_type.starts_with("ASSET_");
    for (const std::int64_t role : {me, kAdmins}) {
      if (asset) {
        add_all(roles_[role].grants, {"DELETE", "READ", "RESOURCE_PERMISSION", "VERSION"}, resource_type, id);
      } else {
        add_all(roles_[role].grants, {"DELETE", "READ", "RESOURCE_PERMISSION", "WRITE"}, resource_type, id);
      }
    }
    add_all(mine_, {"RESOURCE_PERMISSION"}, resource_type, id);
  }
  backend_.push(access_event("ROLE_GRANT_CHANGE", {me, kAdmins}));
}

std::string access_event(std::string_view auth_event_type, const std::vector<std::int64_t>& role_ids) {
  // Each event has an id of its own: the client may drop an event id it saw.
  static std::atomic<std::uint64_t> serial{0};
  const std::uint64_t n = ++serial;
  std::string ids;
  for (std::size_t i = 0; i < role_ids.size(); ++i) ids += fmt::format(R"({}"{}")", i ? "," : "", role_ids[i]);
  const std::string event = fmt::format(
      R"({{"eventTypeId":"Auth","routingDetails":{{"sourceId":"system","targetId":"admin","topic":"","timestamp":1,)"
      R"("traceId":"tr-auth","eventId":"auth-{}-{}"}},"authEventType":"{}","affectedIds":[{}]}})",
      auth_event_type, n, auth_event_type, ids);
  return event_notification("admin", event);
}

}  // namespace fake_backend
