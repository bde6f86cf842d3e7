// Every world of the loopback back-end served together. Sections: names |
// the wire's seed | the library from the built-in catalogue | shared routes |
// serving.
#include "program_worlds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <variant>

#include "access_world.hpp"
#include "agent_world.hpp"
#include "auth/path_segment.hpp"
#include "data_world.hpp"
#include "explorer-core/catalogue.hpp"
#include "explorer-core/config.hpp"
#include "explorer_world.hpp"
#include "hub_world.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "vask_world.hpp"
#include "wire/mock.hpp"

namespace fake_backend {

// ---- names ------------------------------------------------------------------------------

std::string_view program_world_name(ProgramWorld w) {
  switch (w) {
    case ProgramWorld::Dashboards: return "dashboards";
    case ProgramWorld::Data: return "data";
    case ProgramWorld::Access: return "access";
    case ProgramWorld::Hub: return "hub";
    case ProgramWorld::Wire: return "wire";
    case ProgramWorld::Explorer: return "explorer";
    case ProgramWorld::Store: return "store";
    case ProgramWorld::Agents: return "agents";
  }
  return "?";
}

std::optional<ProgramWorld> program_world_named(std::string_view name) {
  for (ProgramWorld w : kProgramWorlds)
    if (program_world_name(w) == name) return w;
  return std::nullopt;
}

WorldList parse_world_list(std::string_view text) {
  WorldList out;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const std::optional<ProgramWorld> w = program_world_named(name);
    if (!w) {
      std::string known;
      for (ProgramWorld k : kProgramWorlds) known += (known.empty() ? "" : ", ") + std::string(program_world_name(k));
      out.error = fmt::format("no world named \"{}\" (the worlds: {})", name, known);
      out.worlds.clear();
      return out;
    }
    out.worlds.insert(*w);
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

// ---- the library from the built-in catalogue ------------------------------------------------

namespace {

constexpr std::int64_t kCatalogueSeededAt = 1785196800000;  // 2026-07-28 00:00 UTC
constexpr std::int64_t kFirstLibraryAsset = 5001;           // clear of the dashboards' and the hub's ids

std::string quoted(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

std::string string_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + quoted(items[i]);
  return out + "]";
}

// The service's type and name of a catalogue entry (the inverse of the
// client's node ids); none for tools, which the tool catalogue lists.
std::optional<std::pair<std::string, std::string>> listed_as(const explorer_core::AssetNode& n) {
  namespace kind = explorer_core::kind;
  const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
    if (!n.id.starts_with(prefix)) return std::nullopt;
    return n.id.substr(prefix.size());
  };
  std::optional<std::string> name;
  std::string type;
  if (n.kind == kind::kAgent || n.kind == kind::kSpecialist) {
    name = after("agent/SYSTEM/");
    type = n.kind == kind::kAgent ? "AGENT" : "SPECIALIST";
  } else if (n.kind == kind::kRole || n.kind == kind::kSkill) {
    name = n.id;
    type = n.kind == kind::kRole ? "ROLE" : "SKILL";
  } else if (n.kind == kind::kPrompt) {
    name = after("prompt/"), type = "PROMPT";
  } else if (n.kind == kind::kTemplate) {
    name = after("template/"), type = "TEMPLATE";
  } else if (n.kind == kind::kRecordSpec) {
    name = after("recordspec/"), type = "RECORD_SPEC";
  } else if (n.kind == kind::kConfiguration) {
    name = after("config/"), type = "SESSION_CONFIGURATION";
  } else if (n.kind == kind::kDataSchema) {
    name = after("dataschema/"), type = "DATA_SCHEMA";
  }
  if (!name || name->empty()) return std::nullopt;
  return std::pair{type, *name};
}

}  // namespace

// The built-in catalogue as the asset service holds it: every entry an
// asset of one version by the signed-in user, its relations written into
// the payloads the way the service's payloads carry them (a role's and a
// skill's "links", an agent's role chain, tools and configuration, a
// configuration's template), the knowledge documents as their texts, and
// the tools as the tool catalogue.
ExplorerWorld catalogue_explorer_world(const WorldUser& me, std::vector<WorldUser> people) {
  namespace edge = explorer_core::edge;
  namespace kind = explorer_core::kind;
  const explorer_core::AssetCatalogue cat = explorer_core::catalogue::seed();
  ExplorerWorld w;
  w.me = me;
  w.people = std::move(people);
  std::map<std::string, std::int64_t, std::less<>> version_ids;  // node id -> its one version's id
  std::vector<std::pair<const explorer_core::AssetNode*, std::pair<std::string, std::string>>> listed;
  std::int64_t next = kFirstLibraryAsset;
  for (const explorer_core::AssetNode& n : cat.nodes) {
    if (auto as = listed_as(n)) {
      version_ids.emplace(n.id, next * 100 + 1);  // the world's version ids: asset id * 100 + version
      listed.emplace_back(&n, std::move(*as));
      ++next;
    }
  }
  const auto targets = [&](std::string_view from, explorer_core::EdgeKindId k) {
    std::vector<std::string> out;
    for (const explorer_core::AssetEdge& e : cat.edges)
      if (e.from == from && e.kind == k) out.push_back(e.to);
    return out;
  };
  const auto bare = [](std::string s, std::string_view prefix) {
    return s.starts_with(prefix) ? s.substr(prefix.size()) : s;
  };
  next = kFirstLibraryAsset;
  for (const auto& [node, as] : listed) {
    const explorer_core::AssetNode& n = *node;
    ExplorerAsset a;
    a.id = next++;
    a.type = as.first;
    a.name = as.second;
    a.description = n.summary;
    ExplorerVersion v{1, me.id, kCatalogueSeededAt, std::string(explorer_core::catalogue::document_text(n.id).value_or(n.summary)), {}};
    std::vector<std::string> members;
    if (n.kind == kind::kRole || n.kind == kind::kSkill) {
      const std::vector<std::string> links = targets(n.id, edge::kDrawsOn);
      if (!links.empty()) members.push_back("\"links\":" + string_list(links));
      if (n.tag) members.push_back("\"layer\":" + quoted(*n.tag));
    } else if (n.kind == kind::kAgent || n.kind == kind::kSpecialist) {
      std::string instructions = "\"roleChain\":" + string_list(targets(n.id, edge::kComposes));
      for (const std::string& p : targets(n.id, edge::kUsesPrompt)) {
        if (auto it = version_ids.find(p); it != version_ids.end())
          instructions += fmt::format(",\"promptVersionId\":{}", it->second);
      }
      members.push_back("\"instructions\":{" + instructions + "}");
      std::vector<std::string> tools;
      bool all = false;
      for (const std::string& t : targets(n.id, edge::kGrantsTool)) {
        if (t == "tool/*all*") all = true;
        else tools.push_back(bare(t, "tool/"));
      }
      if (!all) members.push_back("\"tools\":" + string_list(tools));
      for (const std::string& c : targets(n.id, edge::kUsesConfig))
        members.push_back("\"configuration\":" + quoted(bare(c, "config/")));
      if (n.kind == kind::kSpecialist) members.push_back("\"delivery\":" + quoted(n.summary));
    } else if (n.kind == kind::kConfiguration) {
      for (const std::string& t : targets(n.id, edge::kUsesTemplate)) {
        if (auto it = version_ids.find(t); it != version_ids.end())
          members.push_back(fmt::format("\"templateVersionId\":{}", it->second));
      }
    } else if (n.kind == kind::kRecordSpec) {
      std::string properties;
      for (const std::string& r : targets(n.id, edge::kReferences))
        properties += (properties.empty() ? "" : ",") + quoted(bare(r, "recordspec/")) + ":{\"ref\":" +
                      quoted(bare(r, "recordspec/")) + "}";
      members.push_back("\"shape\":{\"properties\":{" + properties + "}}");
    }
    for (const std::string& m : members) v.members += (v.members.empty() ? "" : ",") + m;
    a.versions.push_back(std::move(v));
    w.assets.push_back(std::move(a));
  }
  std::string tools;
  for (const explorer_core::AssetNode& n : cat.nodes) {
    if (n.kind != kind::kTool || n.id == "tool/*all*") continue;
    tools += fmt::format("{}{{\"name\":{},\"group\":\"tool\"}}", tools.empty() ? "" : ",", quoted(bare(n.id, "tool/")));
  }
  w.tools = "{\"tools\":[" + tools + "]}";
  return w;
}

// ---- shared routes --------------------------------------------------------------------------

namespace {

// Every handler's answer for the path, its JSON lists joined (an element
// twice once); a handler that fails or answers no list adds nothing.
Route joined_lists(const std::vector<FakeBackend::Answerer>& parts, const Recorded& r) {
  std::vector<std::string> seen;
  for (const FakeBackend::Answerer& part : parts) {
    const Route answer = part(r);
    if (answer.status < 200 || answer.status > 299) continue;
    auto doc = json::parse(answer.body);
    if (!doc || !doc->is_array()) continue;
    for (const json::Value& v : doc->as_array()) {
      std::string text = json::to_text(v);
      if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(std::move(text));
    }
  }
  std::string body = "[";
  for (std::size_t i = 0; i < seen.size(); ++i) body += (i ? "," : "") + seen[i];
  return Route{.body = body + "]"};
}

// Takes what answers `path` now into `into`.
void take_into(FakeBackend& backend, std::string_view method, std::string_view path,
               std::vector<FakeBackend::Answerer>& into) {
  if (auto a = backend.take_answer(std::string(method), std::string(path))) into.push_back(std::move(*a));
}

void add_person(std::vector<WorldUser>& people, WorldUser u) {
  for (const WorldUser& p : people)
    if (p.id == u.id) return;
  people.push_back(std::move(u));
}

// Whether connection `connection` asked to subscribe `channel`.
bool subscribed(const std::vector<Frame>& frames, int connection, std::string_view channel) {
  const std::string member = fmt::format("\"channelId\":{}", quoted(channel));
  for (const Frame& f : frames)
    if (f.connection == connection && f.type == "NewSubscriptionRequestDTO" && f.text.find(member) != std::string::npos)
      return true;
  return false;
}

// The highest "id" of the assets a listing answer holds; none when it
// lists none (or is no list).
std::optional<std::int64_t> highest_asset_id(const Route& answer) {
  auto doc = json::parse(answer.body);
  if (answer.status < 200 || answer.status > 299 || !doc || !doc->is_array()) return std::nullopt;
  std::optional<std::int64_t> top;
  for (const json::Value& a : doc->as_array()) {
    const json::Value* id = a.is_object() ? a.get("id") : nullptr;
    if (id == nullptr || !id->is_number()) continue;
    std::int64_t n = 0;
    const std::string& t = id->number_text();
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc{} && end == t.data() + t.size() && (!top || n > *top)) top = n;
  }
  return top;
}

// A call ({"serviceName", "parameters"}) answered by the tool path: the
// tool's reply text, or its refusal (the tool's "failed" text, the route's
// message) as a failed run.
std::optional<WireWorld::RunResult> run_tool_call(const FakeBackend::Answerer& tool, const std::string& call) {
  const Route answer = tool(Recorded{"POST", "/api/mcp", {}, call});
  auto doc = json::parse(answer.body);
  if (!doc || !doc->is_object()) return std::nullopt;
  const json::Value* response = doc->get("response");
  const json::Value* text = response != nullptr && response->is_object() ? response->get("text") : nullptr;
  if (answer.status >= 200 && answer.status <= 299 && text != nullptr && text->if_string() != nullptr)
    return WireWorld::RunResult{*text->if_string(), true};
  for (const char* key : {"failed", "message"}) {
    const json::Value* why = doc->get(key);
    if (why != nullptr && why->if_string() != nullptr) return WireWorld::RunResult{*why->if_string(), false};
  }
  return std::nullopt;
}

class Served final : public ProgramWorlds {
 public:
  ~Served() override {
    done_ = true;
    if (pusher_.joinable()) pusher_.join();
  }
  std::vector<std::string> lines() const override { return lines_; }
  void start_pushing() override {
    if (pusher_.joinable()) return;
    pusher_ = std::thread([this] {
      // Per connection, what was pushed to it: the hub's world, the agents'.
      // A frame names its connection by the number the back-end gave it on
      // accepting it, REST connections counted too: the sessions are the
      // connections the frames name (counting the sessions 1..n missed
      // every client after the first, whose hub then stayed empty).
      std::map<int, std::pair<bool, bool>> pushed;
      while (!done_.load()) {
        const std::vector<Frame> frames = backend->frames();
        std::set<int> connections;
        for (const Frame& f : frames) connections.insert(f.connection);
        for (const int c : connections) {
          auto& [hub_done, agents_done] = pushed[c];
          if (hub && !hub_done && subscribed(frames, c, HubWorld::kChannelTopic)) {
            hub->push_world();
            hub_done = true;
          }
          if (agents && !agents_done && subscribed(frames, c, "agent")) {
            agents->replay(*backend);
            agents_done = true;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  std::string user_email() const override { return email; }
  std::shared_ptr<DashboardWorldState> dashboards() const override { return dashboard_state; }

  FakeBackend* backend = nullptr;
  std::string email;
  std::vector<std::string> lines_;
  std::unique_ptr<HubWorld> hub;
  std::shared_ptr<AgentWorld> agents;
  std::shared_ptr<DashboardWorldState> dashboard_state;
  std::shared_ptr<AccessWorldState> access;
  std::shared_ptr<ExplorerWorldState> explorer;
  std::unique_ptr<WireWorld> wire;

 private:
  std::atomic<bool> done_{false};
  std::thread pusher_;
};

}  // namespace

// ---- serving --------------------------------------------------------------------------------

std::unique_ptr<ProgramWorlds> serve_program_worlds(FakeBackend& backend, ProgramWorldOptions options) {
  auto out = std::make_unique<Served>();
  out->backend = &backend;
  const auto has = [&](ProgramWorld w) { return options.worlds.contains(w); };
  DashboardWorld dashboards = sample_dashboard_world();
  out->email = dashboards.me.email;
  // Everybody any world names, the signed-in user first.
  std::vector<WorldUser> people = dashboards.people;
  for (const AccessPerson& p : access_people()) add_person(people, {p.id, p.email, p.name});
  const WorldUser ravi{23, "ravi.nair@tavrin.example", "Ravi Nair"};  // a schedule owner of the wire's seed
  add_person(people, ravi);

  // Routes more than one world answers, gathered as each world is served.
  std::vector<FakeBackend::Answerer> grants, tools;
  const auto gather_grants = [&] {
    take_into(backend, "GET", "/api/auth/user/id/0/grant", grants);
    take_into(backend, "GET", fmt::format("/api/auth/user/id/{}/grant", dashboards.me.id), grants);
  };
  std::optional<FakeBackend::Answerer> data_tool, store_tool;

  if (has(ProgramWorld::Dashboards)) {
    out->dashboard_state =
        serve_dashboard_world(backend, has(ProgramWorld::Data) ? with_pane_views(dashboards) : dashboards);
    gather_grants();
    out->lines_.push_back(fmt::format("world dashboards: {} dashboards of {}, their panes' views", dashboards.dashboards.size(),
                                      dashboards.me.display_name));
  }
  if (has(ProgramWorld::Data)) {
    serve_data_world(backend, options.today);
    data_tool = backend.take_answer("POST", "/api/mcp");
    out->lines_.push_back(fmt::format(
        "world data: the data view tools (requestData; the catalogue's types, properties, fields, roles and default "
        "views), the mock engine dated {}",
        options.today));
  }
  if (has(ProgramWorld::Access)) {
    // Everybody the directory names may join a team or manage one.
    std::vector<AccessPerson> others;
    for (const WorldUser& u : people) others.push_back({u.id, u.email, u.display_name});
    out->access = serve_access_world(backend, others);
    // A dashboard a client creates is stamped as the service stamps a new
    // resource, so the access world answers its holders and grants.
    if (out->dashboard_state) {
      std::weak_ptr<AccessWorldState> access = out->access;
      out->dashboard_state->on_created([access](std::int64_t id) {
        if (auto a = access.lock()) a->created("ASSET_DASHBOARD", std::to_string(id));
      });
    }
    gather_grants();
    out->lines_.push_back("world access: the teams superuser, research and quant, each person's role, the grants; teams created, deleted and changed");
  }
  if (has(ProgramWorld::Wire)) {
    const std::map<std::uint32_t, std::int64_t> owners{{wire::mock_world::kOwner, dashboards.me.id}, {23, ravi.id}};
    std::vector<WireWorldSchedule> schedules = mock_wire_schedules(owners);
    const std::size_t n = schedules.size();
    out->wire = std::make_unique<WireWorld>(backend, std::move(schedules), [](std::string_view t) {
      return auth::rest::path_segment(t).value_or(std::string(t));
    });
    out->wire->serve();
    out->lines_.push_back(fmt::format("world wire: the mock wire's {} schedules and their channels' history", n));
  }
  if (has(ProgramWorld::Explorer)) {
    ExplorerWorld library = catalogue_explorer_world(dashboards.me, people);
    const std::size_t n = library.assets.size();
    out->explorer = std::make_shared<ExplorerWorldState>(std::move(library));
    serve_explorer_world(backend, out->explorer);
    gather_grants();
    take_into(backend, "GET", "/api/mcp", tools);
    out->lines_.push_back(fmt::format("world explorer: the built-in catalogue's {} assets and its tool catalogue", n));
  }
  std::optional<FakeBackend::Answerer> library_listing = backend.take_answer("GET", "/api/asset");
  if (has(ProgramWorld::Store)) {
    serve_vask_world(backend);
    store_tool = backend.take_answer("POST", "/api/mcp");
    out->lines_.push_back("world store: the mock data store's schemas, its vask tools and SQL");
  }
  if (has(ProgramWorld::Agents)) {
    out->agents = serve_agent_world(backend);
    gather_grants();
    out->lines_.push_back("world agents: the mock agents' six sessions, their memory and templates");
  }
  if (has(ProgramWorld::Hub)) {
    out->hub = sample_hub_world(backend, dashboards);
    if (options.clock) out->hub->set_clock(options.clock);
    gather_grants();
    out->lines_.push_back(fmt::format("world hub: {} channels with history, an assistant session, the people's photos",
                                      out->hub->channel_ids().size()));
  }
  std::optional<FakeBackend::Answerer> assistant_listing = backend.take_answer("GET", "/api/asset");

  // One user record and one directory of everybody, each with a photo.
  serve_people_directory(backend, people);
  // The caller's grants, at its id and at 0 (the service's "me"): every
  // world's.
  if (!grants.empty()) {
    const auto joined = [grants](const Recorded& r) { return joined_lists(grants, r); };
    backend.answer("GET", "/api/auth/user/id/0/grant", joined);
    backend.answer("GET", fmt::format("/api/auth/user/id/{}/grant", dashboards.me.id), joined);
  }
  // The tool path: the data store's tools by their names, the data view's
  // every other.
  if (data_tool || store_tool) {
    backend.answer("POST", "/api/mcp", [data_tool, store_tool](const Recorded& r) {
      auto doc = json::parse(r.body);
      const json::Value* service = doc && doc->is_object() ? doc->get("serviceName") : nullptr;
      const bool store = service != nullptr && service->is_string() && service->as_string().starts_with("vask");
      if (store && store_tool) return (*store_tool)(r);
      if (data_tool) return (*data_tool)(r);
      return Route{404, R"({"message":"no such tool on this service"})"};
    });
  }
  if (!tools.empty()) backend.answer("GET", "/api/mcp", tools.front());
  // The listing: the library answers what it holds; without a library the
  // hub's assistants still find their configurations.
  const std::optional<FakeBackend::Answerer>& listing = library_listing ? library_listing : assistant_listing;
  if (listing) backend.answer("GET", "/api/asset", *listing);
  // The assistants' sessions are named after the configurations the
  // library holds.
  if (library_listing && out->hub) out->hub->set_configuration_lookup(configurations_in(*library_listing));
  // A dashboard created later takes an id no listed asset has.
  if (out->dashboard_state && listing) {
    if (const std::optional<std::int64_t> top = highest_asset_id((*listing)(Recorded{"GET", "/api/asset"})))
      out->dashboard_state->keep_clear_of(*top);
  }
  // A schedule run once runs its data-view call as the tool path answers it.
  if (out->wire && data_tool) {
    out->wire->set_runner([tool = *data_tool](const std::string& call) { return run_tool_call(tool, call); });
    if (options.clock) out->wire->set_clock(options.clock);
  }
  return out;
}

}  // namespace fake_backend
