// The dashboard world of the loopback back-end: what the dashboard machine
// fetches at sign-in (the signed-in user, roles, grants, the listing), each
// dashboard's record and payload, and the user service's directory.
#include <fmt/format.h>

#include "fake_backend.hpp"

namespace fake_backend {

namespace {

constexpr std::int64_t kPublicRole = 9;

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string asset_record(const WorldDashboard& d, std::int64_t owner) {
  return fmt::format(
      R"({{"id":{},"type":"DASHBOARD","name":{},"description":{},"createdBy":{},"createdAt":1754352000000,)"
      R"("lastModified":1754395200000,"versions":[{{"version":1,"createdBy":{},"createdAt":1754395200000,)"
      R"("payload":"p/{}/1"}}]}})",
      d.id, quoted(d.name), quoted(d.description), owner, owner, d.id);
}

std::string user_record(const WorldUser& u) {
  return fmt::format(R"({{"id":{},"email":{},"name":{},"displayName":{}}})", u.id, quoted(u.email),
                     quoted(u.display_name), quoted(u.display_name));
}

// A card around one component, as the older layout writes it.
std::string card(std::string_view title, std::string_view type, std::string_view instance) {
  return fmt::format(R"({{"type":"card","title":{},"child":{{"type":"component","typeId":{},"instanceId":{}}}}})",
                     quoted(title), quoted(type), quoted(instance));
}

}  // namespace

DashboardWorld sample_dashboard_world() {
  DashboardWorld w;
  w.me = WorldUser{7, "ana.lind@tavrin.example", "Ana Lind"};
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
  for (std::size_t i = 0; i < w.dashboards.size(); ++i) w.dashboards[i].payload_delay = std::chrono::milliseconds(250 * i);
  return w;
}

void serve_dashboard_world(FakeBackend& backend, const DashboardWorld& world) {
  backend.route("GET", "/api/auth/user/id/0", Route{.body = user_record(world.me)});
  backend.route("GET", "/api/auth/role", Route{.body = fmt::format(R"([{{"id":{},"displayName":"PUBLIC ACCESS"}}])", kPublicRole)});
  backend.route("GET", fmt::format("/api/auth/role/{}/grant", kPublicRole), Route{.body = "[]"});
  // An answer, not a static route: a world served after this one (the
  // hub's channel grants) answers the caller's grants in its place.
  backend.answer("GET", "/api/auth/user/id/0/grant", [](const Recorded&) { return Route{.body = "[]"}; });
  std::string listing = "[";
  std::string directory = "[";
  for (std::size_t i = 0; i < world.people.size(); ++i) {
    if (i > 0) directory += ",";
    directory += user_record(world.people[i]);
  }
  directory += "]";
  for (std::size_t i = 0; i < world.dashboards.size(); ++i) {
    const WorldDashboard& d = world.dashboards[i];
    const std::string record = asset_record(d, world.me.id);
    if (i > 0) listing += ",";
    listing += record;
    backend.route("GET", fmt::format("/api/asset/{}", d.id), Route{.body = record});
    backend.route("GET", fmt::format("/api/asset-payload?payloadURI=p%2F{}%2F1", d.id),
                  Route{.body = fmt::format(R"({{"payloadType":"DASHBOARD","layout":{}}})", d.layout),
                        .delay_before_headers = d.payload_delay});
  }
  listing += "]";
  // On the machine's whole target (its one DASHBOARD filter): the bare path
  // stays free for another world's listing (the explorer's library types),
  // so one back-end serves both.
  backend.route("GET", "/api/asset?filter=DASHBOARD", Route{.body = listing});
  backend.route("GET", "/api/auth/user", Route{.body = directory});
}

}  // namespace fake_backend
