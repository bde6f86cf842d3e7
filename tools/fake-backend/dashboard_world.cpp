// The dashboard world of the loopback back-end: what the dashboard machine
// fetches at sign-in (the signed-in user, roles, grants, the listing), each
// dashboard's record and payloads, the user service's directory, and every
// write the client makes on its dashboards (create and its commit, save,
// rename, describe, delete, the organisation-wide grant), answered over
// the state the world holds, so a second client (or a second start) sees
// what the first wrote.
//
// Sections: texts; the state; one dashboard's routes; the world's routes.
#include <fmt/format.h>

#include <algorithm>

#include "fake_backend.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

// Stands for the whole organisation: its grants, listed and patched under this role, are what make
// a dashboard public.
constexpr std::int64_t kPublicRole = 9;
// Created dashboards are numbered from here, above the seeded ones, and
// above every asset another world serves (`keep_clear_of`).
constexpr std::int64_t kFirstCreatedId = 5001;
// The seeded dashboards' dates, and the service's clock for the writes.
constexpr std::int64_t kSeedCreatedAt = 1754352000000, kSeedVersionAt = 1754395200000;
// Every write carries this same time, so answers are repeatable. Two saves cannot be told apart by
// date, only by version number.
constexpr std::int64_t kWrittenAt = 1785922200000;

// ---- texts ---------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
  std::string out;
  json::Writer(out).string(text);
  return out;
}

// The one display name fills both "name" and "displayName". Used for the signed-in user as well as
// the directory, so both show the same record.
std::string user_record(const WorldUser& u) {
  return fmt::format(R"({{"id":{},"email":{},"name":{},"displayName":{}}})", u.id, quoted(u.email),
                     quoted(u.display_name), quoted(u.display_name));
}

// A card around one component, as the older layout writes it.
std::string card(std::string_view title, std::string_view type, std::string_view instance) {
  return fmt::format(R"({{"type":"card","title":{},"child":{{"type":"component","typeId":{},"instanceId":{}}}}})",
                     quoted(title), quoted(type), quoted(instance));
}

// The slashes of the payload URI are escaped because it travels as a query value. Dashboard 101 at
// version 1 gives "p%2F101%2F1", which must stay in step with the "p/101/1" that record_of writes.
std::string payload_target(std::int64_t id, std::uint32_t version) {
  return fmt::format("/api/asset-payload?payloadURI=p%2F{}%2F{}", id, version);
}

// Ignores case for ASCII letters only, so "fx desk" equals "FX Desk", while other bytes must match
// exactly. Passing both ends to std::equal makes names of different lengths unequal.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The message is quoted as JSON because some refusals repeat a name the client sent, which may
// hold quotes or backslashes.
Route refusal(unsigned status, std::string_view message) {
  return Route{.status = status, .body = fmt::format(R"({{"message":{}}})", quoted(message))};
}

// The grant patch's operations on READ of a dashboard: (add, dashboard id)
// for each; none when the body is not such a patch.
std::optional<std::vector<std::pair<bool, std::int64_t>>> read_grants(std::string_view body) {
  // Reads the whole patch before anything is applied: one malformed operation or grant gives an
  // empty result, and the handler then changes nothing.
  auto doc = json::parse(body);
  if (!doc || !doc->is_array()) return std::nullopt;
  std::vector<std::pair<bool, std::int64_t>> out;
  for (const json::Value& op : doc->as_array()) {
    const json::Value* kind = op.get("op");
    const json::Value* value = op.get("value");
    if (kind == nullptr || !kind->is_string() || value == nullptr || !value->is_array()) return std::nullopt;
    for (const json::Value& g : value->as_array()) {
      const json::Value* type = g.get("grantType");
      const json::Value* resource = g.get("resourceType");
      const json::Value* id = g.get("resourceId");
      if (type == nullptr || resource == nullptr || id == nullptr || !id->is_string()) return std::nullopt;
      // Well-formed grants of another type or on another resource are skipped, not refused, so a
      // mixed patch still takes effect for its dashboards.
      if (!type->is_string() || type->as_string() != "READ" || !resource->is_string() ||
          resource->as_string() != "ASSET_DASHBOARD")
        continue;
      std::int64_t n = 0;
      for (char c : id->as_string()) {
        // The limit is tested before the multiplication, so n is at most 100,000,000,000 there and
        // the result at most 1,000,000,000,009, far inside 64 bits. A sign, a space or a letter
        // refuses the patch.
        if (c < '0' || c > '9' || n > 100'000'000'000) return std::nullopt;
        n = n * 10 + (c - '0');
      }
      // The flag is true for "add" only, so any other operation name comes out as a removal.
      out.emplace_back(kind->as_string() == "add", n);
    }
  }
  return out;
}

}  // namespace

// ---- the state -------------------------------------------------------------------------------

struct DashboardWorldState::Version {
  std::uint32_t version = 0;
  std::int64_t created_by = 0;
  std::int64_t created_at = 0;
  // Holds the full document as served, with its "payloadType", and not just the layout.
  std::string payload;  // the payload document's text
};

// One dashboard as the world keeps it. Versions are only appended, each numbered one above the
// last, so the last element is the head that saves and commits are checked against.
struct DashboardWorldState::Stored {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  // Names must be unique among one owner's dashboards, not across the world.
  std::int64_t owner = 0;
  std::int64_t created_at = 0;
  std::int64_t modified_at = 0;
  // Created but not committed yet: listed without versions.
  bool committed = true;
  std::vector<Version> versions;  // ascending
};

DashboardWorldState::DashboardWorldState(DashboardWorld world) : world_(std::move(world)) {}
// Defined after Stored and Version, because destroying the stored dashboards needs both types
// complete.
DashboardWorldState::~DashboardWorldState() = default;

// Takes no lock: a caller passing a stored dashboard must hold mu_. An uncommitted one is written
// with an empty "versions" array although its first version is already stored.
std::string DashboardWorldState::record_of(const Stored& d) const {
  std::string versions = "[";
  if (d.committed) {
    for (const Version& v : d.versions) {
      // The text starts as "[", so a length above 1 means that an entry is already there and a
      // comma is due.
      if (versions.size() > 1) versions += ",";
      versions += fmt::format(R"({{"version":{},"createdBy":{},"createdAt":{},"payload":"p/{}/{}"}})", v.version,
                              v.created_by, v.created_at, d.id, v.version);
    }
  }
  versions += "]";
  return fmt::format(
      R"({{"id":{},"type":"DASHBOARD","name":{},"description":{},"createdBy":{},"createdAt":{},"lastModified":{},)"
      R"("versions":{}}})",
      d.id, quoted(d.name), quoted(d.description), d.owner, d.created_at, d.modified_at, versions);
}

// Call with mu_ held and drop the pointer before releasing it, since other requests add and erase
// dashboards. Null means that the id was never stored or has been deleted.
DashboardWorldState::Stored* DashboardWorldState::find(std::int64_t id) {
  for (Stored& d : stored_)
    if (d.id == id) return &d;
  return nullptr;
}

// `except` leaves one dashboard out of the search: a rename passes its own id, so "FX Desk" may
// become "fx desk" without clashing with itself. A create passes 0. Uncommitted dashboards count
// too, so their names are already reserved. The caller holds mu_.
bool DashboardWorldState::name_taken(std::string_view name, std::int64_t owner, std::int64_t except) const {
  return std::any_of(stored_.begin(), stored_.end(), [&](const Stored& d) {
    return d.id != except && d.owner == owner && same_name(d.name, name);
  });
}

// A snapshot for callers outside the routes: the entries are copies and do not follow later
// writes. An uncommitted dashboard is listed with 0 versions, as in its record.
std::vector<DashboardWorldState::Listed> DashboardWorldState::dashboards() const {
  std::lock_guard lock(mu_);
  std::vector<Listed> out;
  for (const Stored& d : stored_)
    out.push_back(Listed{d.id, d.name, d.description, d.committed ? std::uint32_t(d.versions.size()) : 0u,
                         public_.contains(d.id)});
  return out;
}

// Does not look at `committed`, so a new dashboard's payload can be fetched before its commit.
// Empty means that the dashboard or that version is not there.
std::optional<std::string> DashboardWorldState::payload(std::int64_t id, std::uint32_t version) const {
  std::lock_guard lock(mu_);
  for (const Stored& d : stored_) {
    if (d.id != id) continue;
    for (const Version& v : d.versions)
      if (v.version == version) return v.payload;
  }
  return std::nullopt;
}

// Keeps one hook, so a second call replaces the first. It gets the new dashboard's id, after its
// routes are served.
void DashboardWorldState::on_created(std::function<void(std::int64_t)> hook) {
  std::lock_guard lock(mu_);
  created_hook_ = std::move(hook);
}

void DashboardWorldState::keep_clear_of(std::int64_t id) {
  std::lock_guard lock(mu_);
  // Only ever raises the counter. With the next id at 5001, passing 6000 moves it to 6001, while
  // passing 200 changes nothing.
  next_id_ = std::max(next_id_, id + 1);
}

// ---- one dashboard's routes -----------------------------------------------------------------

void DashboardWorldState::serve_payload(FakeBackend& backend, const std::shared_ptr<DashboardWorldState>& self,
                                        std::int64_t id, std::uint32_t version, std::chrono::milliseconds delay) {
  // The handler captures this shared pointer by value, so the state lives as long as the route
  // does.
  std::shared_ptr<DashboardWorldState> state = self;
  backend.answer("GET", payload_target(id, version), [state, id, version, delay](const Recorded&) {
    // Looked up on each request and not stored with the route, so the payloads of a deleted
    // dashboard turn into 404. The delay applies only to a payload that is found.
    std::optional<std::string> body = state->payload(id, version);
    if (!body) return refusal(404, "no such payload");
    return Route{.body = std::move(*body), .delay_before_headers = delay};
  });
}

void DashboardWorldState::serve_dashboard(FakeBackend& backend, const std::shared_ptr<DashboardWorldState>& self,
                                          std::int64_t id) {
  std::shared_ptr<DashboardWorldState> state = self;
  // The handlers below keep the id and look the dashboard up each time. They stay registered after
  // a delete and then answer 404, so deleting needs no route to be removed.
  const std::string path = fmt::format("/api/asset/{}", id);
  backend.answer("GET", path, [state, id](const Recorded&) {
    std::lock_guard lock(state->mu_);
    const Stored* d = state->find(id);
    return d ? Route{.body = state->record_of(*d)} : refusal(404, "no such asset");
  });
  // Rename and describe: the members given, the name unique per owner.
  backend.answer("PUT", path, [state, id](const Recorded& r) {
    auto body = json::parse(r.body);
    if (!body || !body->is_object()) return refusal(400, "malformed asset update");
    const json::Value* name = body->get("name");
    const json::Value* description = body->get("description");
    // Both members are checked before anything is stored, and a missing one is allowed, which
    // leaves that field as it was.
    if ((name != nullptr && !name->is_string()) || (description != nullptr && !description->is_string()))
      return refusal(400, "malformed asset update");
    std::lock_guard lock(state->mu_);
    Stored* d = state->find(id);
    if (d == nullptr) return refusal(404, "no such asset");
    if (name != nullptr) {
      if (name->as_string().empty()) return refusal(400, "a dashboard needs a name");
      // The name goes first because it can still be refused. Returning here leaves the description
      // and the date untouched, so an update is applied whole or not at all.
      if (state->name_taken(name->as_string(), d->owner, id))
        return refusal(400, fmt::format("You already have a dashboard named '{}'", name->as_string()));
      d->name = name->as_string();
    }
    if (description != nullptr) d->description = description->as_string();
    d->modified_at = kWrittenAt;
    return Route{.body = fmt::format(R"({{"asset":{}}})", state->record_of(*d))};
  });
  backend.answer("DELETE", path, [state, id](const Recorded&) {
    std::lock_guard lock(state->mu_);
    const auto before = state->stored_.size();
    std::erase_if(state->stored_, [id](const Stored& d) { return d.id == id; });
    // An unchanged count means that nothing had this id, so a second delete of the same dashboard
    // gets 404.
    if (state->stored_.size() == before) return refusal(404, "no such asset");
    // Drops the public grant with the dashboard, otherwise the role's grant listing would go on
    // naming it.
    state->public_.erase(id);
    return Route{.body = "{}"};
  });
  // A new version on the latest: a stale base is a conflict.
  backend.answer("POST", path + "/save-version", [state, id, &backend](const Recorded& r) {
    auto body = json::parse(r.body);
    const json::Value* base = body ? body->get("baseVersion") : nullptr;
    const json::Value* payload = body ? body->get("payload") : nullptr;
    if (base == nullptr || !base->is_number() || payload == nullptr || !payload->is_object())
      return refusal(400, "malformed save");
    std::uint32_t next = 0;
    {
      std::lock_guard lock(state->mu_);
      Stored* d = state->find(id);
      if (d == nullptr) return refusal(404, "no such asset");
      // The version the client must have built on, or 0 when there is none.
      const std::uint32_t head = d->versions.empty() ? 0 : d->versions.back().version;
      // The base is compared as text with the head's decimal form. If two clients both save on
      // version 1, the first makes version 2 and the second gets 409, so neither overwrites the
      // other. A dashboard that is not yet committed also answers 409.
      if (!d->committed || base->number_text() != std::to_string(head)) return refusal(409, "stale base version");
      next = head + 1;
      d->versions.push_back(Version{next, state->world_.me.id, kWrittenAt, json::to_text(*payload)});
      d->modified_at = kWrittenAt;
    }
    // Runs after the block has released mu_, so the back-end is not called under the lock, and
    // before the answer is returned, so the new version can be fetched as soon as the client
    // learns its number.
    serve_payload(backend, state, id, next, {});
    return Route{.body = fmt::format(R"({{"version":{{"version":{},"createdAt":{}}}}})", next, kWrittenAt)};
  });
  // The commit of a created dashboard's first version.
  backend.answer("POST", path + "/latest-version", [state, id](const Recorded& r) {
    auto body = json::parse(r.body);
    const json::Value* expected = body ? body->get("expectedVersion") : nullptr;
    // Only the expected version is needed, as the payload was stored by the create.
    if (expected == nullptr || !expected->is_number()) return refusal(400, "malformed commit");
    std::lock_guard lock(state->mu_);
    Stored* d = state->find(id);
    if (d == nullptr) return refusal(404, "no such asset");
    const std::uint32_t head = d->versions.empty() ? 0 : d->versions.back().version;
    // A created dashboard has version 1 as its head, so its commit must expect 1. Repeating the
    // commit with the right number succeeds again and changes nothing.
    if (expected->number_text() != std::to_string(head)) return refusal(409, "stale expected version");
    d->committed = true;
    return Route{.body = state->record_of(*d)};
  });
}

// ---- the world's routes ---------------------------------------------------------------------

DashboardWorld sample_dashboard_world() {
  DashboardWorld w;
  w.me = WorldUser{7, "ana.lind@tavrin.example", "Ana Lind"};
  // The signed-in user is among the people too, because the directory route lists this vector
  // alone.
  w.people = {w.me, {12, "tomas.berg@tavrin.example", "Tomas Berg"}, {14, "kenji.sato@tavrin.example", "Kenji Sato"}};
  w.dashboards = {
      {101, "Risk Overview", "Exposure and alerts by desk",
       fmt::format(R"({{"name":"Risk Overview","child":{{"type":"hsplit","divider":0.55,"left":{},)"
                   R"("right":{{"type":"vsplit","divider":0.5,"top":{},"bottom":{}}}}}}})",
                   card("Exposure", "Data View", "risk-exposure"), card("Alerts", "Data View", "risk-alerts"),
                   card("P&L", "Data View", "risk-pnl"))},
      {102, "Flow Monitor", "Client flow today",
       fmt::format(R"({{"name":"Flow Monitor","child":{}}})", card("Flow", "Data View", "flow-main"))},
      {103, "FX Desk", "Spot and forwards",
       fmt::format(R"({{"name":"FX Desk","child":{{"type":"vsplit","divider":0.4,"top":{},"bottom":{}}}}})",
                   card("Spot", "Data View", "fx-spot"), card("Forwards", "Data View", "fx-forwards"))},
  };
  // Gives the three dashboards delays of 0, 250 and 500 milliseconds, so their payloads do not all
  // arrive together.
  for (std::size_t i = 0; i < w.dashboards.size(); ++i) w.dashboards[i].payload_delay = std::chrono::milliseconds(250 * i);
  return w;
}

// Seeds the state, registers the routes that answer from it and returns it, so the caller can look
// at what clients wrote. The routes share ownership, so the caller may also drop the pointer.
std::shared_ptr<DashboardWorldState> serve_dashboard_world(FakeBackend& backend, const DashboardWorld& world) {
  using Stored = DashboardWorldState::Stored;
  using Version = DashboardWorldState::Version;
  auto state = std::make_shared<DashboardWorldState>(world);
  state->next_id_ = kFirstCreatedId;
  for (const WorldDashboard& d : world.dashboards) {
    Stored s;
    s.id = d.id;
    s.name = d.name;
    s.description = d.description;
    s.owner = world.me.id;
    s.created_at = kSeedCreatedAt;
    s.modified_at = kSeedVersionAt;
    // The layout goes in as it is, without quoting, so a seeded world must supply valid JSON
    // there. Seeds start as version 1 and committed, so the first save on one must name base 1.
    s.versions.push_back(
        Version{1, world.me.id, kSeedVersionAt, fmt::format(R"({{"payloadType":"DASHBOARD","layout":{}}})", d.layout)});
    state->stored_.push_back(std::move(s));
    // Keeps created ids above the seeds even if one is numbered past the starting point: a seed
    // with id 7000 makes the first created dashboard 7001.
    state->next_id_ = std::max(state->next_id_, d.id + 1);
    DashboardWorldState::serve_dashboard(backend, state, d.id);
    DashboardWorldState::serve_payload(backend, state, d.id, 1, d.payload_delay);
  }

  backend.route("GET", "/api/auth/user/id/0", Route{.body = user_record(world.me)});
  backend.route("GET", "/api/auth/role", Route{.body = fmt::format(R"([{{"id":{},"displayName":"PUBLIC ACCESS"}}])", kPublicRole)});
  // The organisation-wide grants, as the visibility patches leave them.
  backend.answer("GET", fmt::format("/api/auth/role/{}/grant", kPublicRole), [state](const Recorded&) {
    std::string out = "[";
    std::lock_guard lock(state->mu_);
    for (const std::int64_t id : state->public_) {
      if (out.size() > 1) out += ",";
      out += fmt::format(R"({{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"{}"}})", id);
    }
    return Route{.body = out + "]"};
  });
  backend.answer("PATCH", fmt::format("/api/auth/role/{}", kPublicRole), [state](const Recorded& r) {
    // Parsed before the lock is taken, as it needs only the request.
    const auto ops = read_grants(r.body);
    if (!ops) return refusal(400, "malformed grant patch");
    std::lock_guard lock(state->mu_);
    // Operations apply in the order sent, so the last one on a dashboard wins. Adding twice or
    // removing what is not there changes nothing, and ids are not checked against the stored
    // dashboards.
    for (const auto& [add, id] : *ops) {
      if (add) state->public_.insert(id);
      else state->public_.erase(id);
    }
    return Route{.body = "{}"};
  });
  // An answer, not a static route: a world served after this one (the
  // hub's channel grants) answers the caller's grants in its place.
  backend.answer("GET", "/api/auth/user/id/0/grant", [](const Recorded&) { return Route{.body = "[]"}; });
  // Built once here, since no route in this file changes the people.
  std::string directory = "[";
  for (std::size_t i = 0; i < world.people.size(); ++i) {
    if (i > 0) directory += ",";
    directory += user_record(world.people[i]);
  }
  backend.route("GET", "/api/auth/user", Route{.body = directory + "]"});
  // On the machine's whole target (its one DASHBOARD filter): the bare path
  // stays free for another world's listing (the explorer's library types),
  // so one back-end serves both.
  backend.answer("GET", "/api/asset?filter=DASHBOARD", [state](const Recorded&) {
    std::string out = "[";
    std::lock_guard lock(state->mu_);
    // Uncommitted dashboards are listed as well, recognisable by their empty "versions".
    for (const Stored& d : state->stored_) {
      if (out.size() > 1) out += ",";
      out += state->record_of(d);
    }
    return Route{.body = out + "]"};
  });
  // The create: a new dashboard with its first version, uncommitted until
  // the client commits it; its routes are served from then on.
  backend.answer("POST", "/api/asset", [state, &backend](const Recorded& r) {
    auto body = json::parse(r.body);
    const json::Value* name = body ? body->get("name") : nullptr;
    const json::Value* description = body ? body->get("description") : nullptr;
    const json::Value* payload = body ? body->get("payload") : nullptr;
    // "payloadType" is read only once the payload is known to be an object. A null here fails the
    // check below like any other malformed create.
    const json::Value* type = payload && payload->is_object() ? payload->get("payloadType") : nullptr;
    if (name == nullptr || !name->is_string() || name->as_string().empty() || payload == nullptr ||
        !payload->is_object() || type == nullptr || !type->is_string() || type->as_string() != "DASHBOARD")
      return refusal(400, "malformed create");
    std::int64_t id = 0;
    std::string answer;
    std::function<void(std::int64_t)> hook;
    {
      std::lock_guard lock(state->mu_);
      // Checked under the same lock that stores the dashboard, so two creates at once cannot both
      // take one name.
      if (state->name_taken(name->as_string(), state->world_.me.id, 0))
        return refusal(400, fmt::format("You already have a dashboard named '{}'", name->as_string()));
      // Taken only after the refusals, so a rejected create uses up no id.
      id = state->next_id_++;
      Stored s;
      s.id = id;
      s.name = name->as_string();
      // A missing description, or one that is not a string, becomes empty instead of refusing the
      // create.
      s.description = description != nullptr && description->is_string() ? description->as_string() : std::string();
      s.owner = state->world_.me.id;
      s.created_at = s.modified_at = kWrittenAt;
      s.committed = false;
      s.versions.push_back(Version{1, state->world_.me.id, kWrittenAt, json::to_text(*payload)});
      // Must come before the move on the next line, which empties s. The answer shows no versions
      // yet, since the dashboard is uncommitted.
      answer = fmt::format(R"({{"asset":{}}})", state->record_of(s));
      state->stored_.push_back(std::move(s));
      // Copied under the lock and called after it is released, so the hook may itself call
      // dashboards() or payload(), which lock mu_.
      hook = state->created_hook_;
    }
    // The new dashboard's routes are in place before the hook runs and before the client gets the
    // id, so either can use it straight away.
    DashboardWorldState::serve_dashboard(backend, state, id);
    DashboardWorldState::serve_payload(backend, state, id, 1, {});
    if (hook) hook(id);
    return Route{.body = std::move(answer)};
  });
  return state;
}

}  // namespace fake_backend
