// Sections:
//   1. lanes and the session link
//   2. decisions before anything connects
//   3. start_live_services, in the order of its steps
//
// A live run switches the service slots to their live arms (hub, agent
// feed, asset slot, team feed, data slot, wire slot), each over the run's
// one session and a REST client of its own.
#include "tavrin-client/live_boot.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "auth/rest.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "agent-slot/feed.hpp"
#include "asset-slot/slot.hpp"
#include "control-host/rpc_slot.hpp"
#include "data-slot/slot.hpp"
#include "wire-slot/wire_slot.hpp"
#include "machine-shell/ports.hpp"
#include "tavrin-client/app_mode.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-dataview/capture.hpp"
#include "team-slot/feed.hpp"
#include "tavrin-user/shell.hpp"
#include "ui-shell/shell_types.hpp"

namespace tavrin_client {

namespace {

constexpr std::string_view kLiveLogTarget = "tavrin_client";

// The dashboard calls' answers go out over the session (refused while it is
// not connected and authenticated).
class SessionRpc final : public control_host::RpcSession {
 public:
  explicit SessionRpc(std::shared_ptr<auth::SessionShared> session) : session_(std::move(session)) {}
  bool send(std::string_view json) override { return session_->send(std::string(json)); }

 private:
  std::shared_ptr<auth::SessionShared> session_;
};

// A notifier that posts one wake-up of `kind` on the sender.
std::function<void()> live_waker(const EventPost& sender, std::uint64_t kind) {
  return [sender, kind] { sender(kind, 0); };
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. lanes and the session link

const std::vector<LaneSpec>& live_lanes() {
  static const std::vector<LaneSpec> lanes = {
      {"dashboard", {"asset", "admin"}},
      {"hub", {"agent", "sessionEvents", "channel", "admin", "schedulerEvents"}},
      {"agent", {"agent"}},
      {"asset", {"asset", "admin"}},
      {"team", {"admin"}},
      {"data", {}},
      {"wire", {"schedulerEvents"}},
      {"rpc", {}},
  };
  return lanes;
}

ui_shell::Router register_live_lanes(LaneIndices& indices) {
  ui_shell::Router router;
  std::vector<std::size_t> at;
  for (const LaneSpec& lane : live_lanes()) at.push_back(ui_shell::router::register_lane(router, lane.name, lane.channels));
  indices = LaneIndices{at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]};
  ui_shell::router::add_prefix(router, indices.data, kDataLanePrefix);
  ui_shell::router::add_event_type(router, indices.data, kDataLaneEvent);
  return router;
}

void SessionLink::reset(std::shared_ptr<auth::SessionShared> to) {
  pending.clear();
  session = std::move(to);
}

LiveServices::LiveServices() : drain(std::make_unique<SessionDrainState>()) {}
LiveServices::~LiveServices() {
  // The machines that borrow the session and the clients go first; the
  // session itself (its thread joined) last.
  asks.reset();
  asset_slot.reset();
  users.reset();
  dashboard.reset();
  rest = {};
  link = {};
  session.reset();
}

// ---------------------------------------------------------------------------
// 2. decisions before anything connects

namespace {

// Whether the capture store can be opened in `dir`: the same directories and
// files the dashboard shell's capture makes (kept; the shell opens them
// again), without anything that connects.
std::optional<std::string> live_capture_probe(const std::filesystem::path& dir) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec.message();
  if (!existed && ::chmod(dir.c_str(), 0700) != 0) return std::string("cannot set mode 0700");
  auto store = tavrin_dataview::CaptureStore::open(dir);
  if (!store) return store.error();
  return std::nullopt;
}

struct LiveDecided {
  Endpoints endpoints;
  auth::SessionConfig session;
  auth::RestConfig rest;
  Reading<std::uint32_t> workers;
  Reading<std::optional<std::uint32_t>> prep;
};

std::expected<LiveDecided, Refusal> live_decide(const LiveBootInputs& in) {
  const os::Env& env = *in.env;
  // Plain http and ws only to a loopback host: the credential travels on both.
  auto endpoints = live_endpoints(env, in.env_name);
  if (!endpoints) return std::unexpected(endpoints.error());
  write_lines(endpoints->lines);
  auto session = auth::SessionConfig::from_env(endpoints->chat, in.env_name, env);
  auto rest = auth::RestConfig::make(endpoints->rest, in.env_name);
  if (!session || !rest) {
    LiveConfigRefusal r = live_config_refusal(session ? std::nullopt : std::optional<std::string>(session.error().text),
                                              rest ? std::nullopt : std::optional<std::string>(rest.error().text));
    for (const std::string& e : r.errors) base::log::error(kLiveLogTarget, "{}", e);
    return std::unexpected(std::move(r.refusal));
  }
  auto prep = data_prep_limit_from_env(env);
  if (!prep) return std::unexpected(prep.error());
  if (in.capture) {
    if (auto error = live_capture_probe(in.capture->dir)) return std::unexpected(capture_store_refusal(in.capture->dir, *error));
  }
  if (!in.has_ctl_pool) return std::unexpected(no_control_pool_refusal());
  return LiveDecided{std::move(*endpoints), std::move(*session), std::move(*rest), data_workers_from_env(env),
                     std::move(*prep)};
}

}  // namespace

// ---------------------------------------------------------------------------
// 3. start_live_services

std::expected<std::shared_ptr<LiveServices>, Refusal> start_live_services(RunMode mode, const LiveBootInputs& in) {
  if (mode != RunMode::Live && mode != RunMode::Capture) return std::shared_ptr<LiveServices>();
  // 1 (and every refusal of 3, 6 and 11): the configurations, the data
  // admission, the capture store and the control-plane pool.
  auto decided = live_decide(in);
  if (!decided) return std::unexpected(std::move(decided.error()));
  LiveDecided& d = *decided;
  auto live = std::make_shared<LiveServices>();
  live->env_name = in.env_name;
  if (const auto address = auth::session::parse_ws_address(d.endpoints.chat))
    live->service_where = fmt::format("{}:{}", address->host, address->port);

  // 2. The session; its thread connects and registers on its own.
  auth::AuthSession session = auth::AuthSession::spawn(std::move(d.session));
  std::shared_ptr<auth::SessionShared> shared = session.shared();

  // 3. The data client: its worker count and its response admission.
  write_lines(d.workers.lines);
  write_lines(d.prep.lines);
  auth::RestConfig data_config = d.rest;
  data_config.workers = d.workers.value;
  live->rest.data = d.prep.value
                        ? std::make_shared<auth::RestClient>(auth::RestClient::with_admission_limit(data_config, *d.prep.value))
                        : std::make_shared<auth::RestClient>(data_config);

  // 4. The team, data store and agent clients (four workers each); the
  // asset, wire and hub clients (two workers each) are built with their
  // slots below.
  auth::RestConfig team_config = d.rest;
  team_config.workers = 4;
  live->rest.team = std::make_shared<auth::RestClient>(team_config);
  // The data store client (the vask machine's, four workers).
  auth::RestConfig store_config = d.rest;
  store_config.workers = 4;
  live->rest.store = std::make_shared<auth::RestClient>(store_config);
  // The agent machine's client (four workers).
  auth::RestConfig agent_config = d.rest;
  agent_config.workers = 4;
  live->rest.agent = std::make_shared<auth::RestClient>(agent_config);

  // 5. The dashboard client and the dashboard machine's shell over the
  // session, with the data client. The shell is fed: the drain hands it the
  // dashboard lane's frames.
  live->rest.dashboard = std::make_shared<auth::RestClient>(d.rest);
  tavrin_dashboard::DashboardPorts ports;
  ports.session = machine_shell::session_port(shared);
  ports.connected = [shared] { return shared->is_connected(); };
  ports.rest = machine_shell::rest_port(live->rest.dashboard);
  live->dashboard = std::make_unique<tavrin_dashboard::DashboardShell>(std::move(ports));
  live->dashboard->with_data_pool(machine_shell::rest_port(live->rest.data));

  // 6. The capture (its directory was found writable before connecting; a
  // failure now still refuses).
  if (in.capture) {
    const std::filesystem::path dir(in.capture->dir);
    auto opened = in.capture->passive ? live->dashboard->with_passive_capture(dir) : live->dashboard->with_capture(dir);
    if (!opened) return std::unexpected(capture_store_refusal(in.capture->dir, opened.error()));
    write_line(fmt::format("[app] DASH_CAPTURE: recording the dashboards' world to {}", base::log_safe(in.capture->dir)));
  }

  // 7. The dashboard shell's and the session's notifiers.
  if (in.sender) {
    live->dashboard->set_notifier(live_waker(*in.sender, ui_shell::user_event::kRest));
    session.set_notifier(live_waker(*in.sender, ui_shell::user_event::kSocket));
  }

  // 8. The router's eight lanes.
  live->router = register_live_lanes(live->lanes);

  // 9. The session link, reset to the new session; the ask queue answers
  // over it.
  live->link.reset(shared);
  live->asks = std::make_unique<control_host::RpcAsks>(std::make_shared<SessionRpc>(shared));

  // 10-13. The fed shells' four pump submitters on the control-plane pool
  // (checked before connecting), in their table's order, then the slots'
  // live arms in their order: the agent feed ("tavrin-agent"), the asset
  // slot ("tavrin-explorer"), the team feed ("tavrin-access") and the data
  // feed ("tavrin-vask").
  if (in.ctl_pool) {
    live->submitters = machine_shell::boot_submitters(*in.ctl_pool);
    // The agent feed's live arm: the agent shell with its "agent.pump.job"
    // (it writes its live line).
    live->agent_feed = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::go_live(
        machine_shell::session_port(shared), machine_shell::rest_port(live->rest.agent), live->submitters[0]));
    // The asset slot's live arm: the explorer shell with its
    // "asset.pump.job" (it writes its live line).
    auth::RestConfig asset_config = d.rest;
    asset_config.workers = 2;
    live->rest.asset = std::make_shared<auth::RestClient>(asset_config);
    live->asset_slot = asset_slot::AssetSlot::connect_live(
        machine_shell::session_port(shared), machine_shell::rest_port(live->rest.asset), live->submitters[1]);
    live->team_feed = team_slot::TeamFeed::go_live(machine_shell::session_port(shared),
                                                   machine_shell::rest_port(live->rest.team), live->submitters[2]);
    // The data slot's live arm: the vask shell with its "data.pump.job".
    live->data_feed = data_slot::DataSlot::connect_live(machine_shell::rest_port(live->rest.store),
                                                        machine_shell::session_port(shared), live->submitters[3]);
  }
  // The wire slot's live arm: the wire shell over the session with its own
  // REST client (two workers); it needs no pump job (it writes its live line).
  auth::RestConfig wire_config = d.rest;
  wire_config.workers = 2;
  live->rest.wire = std::make_shared<auth::RestClient>(wire_config);
  live->wire_slot = wire_slot::WireSlot::connect_live(machine_shell::session_port(shared),
                                                      machine_shell::rest_port(live->rest.wire));
  // A reply that lands for the wire shell wakes the loop ("rest"): a live
  // slot asks the frame loop for no deadline of its own.
  if (in.sender) live->wire_slot->set_reply_notifier(live_waker(*in.sender, ui_shell::user_event::kRest));
  // The hub slot's client: history pages, grants and the assistants'
  // fetches, decoded on its workers; a reply wakes the loop ("rest").
  auth::RestConfig hub_config = d.rest;
  hub_config.workers = 2;
  live->rest.hub = std::make_shared<auth::RestClient>(hub_config);
  if (in.sender) live->rest.hub->set_notifier(live_waker(*in.sender, ui_shell::user_event::kRest));

  // 14. The run's session.
  live->session.emplace(std::move(session));

  // 15.
  write_line(fmt::format("[app] LIVE: production service, env {} -- signing in\xE2\x80\xA6 (the one-session spine drains here)",
                        in.env_name));

  // 16. The user service over its own configuration.
  auto users_config = auth::RestConfig::make(d.endpoints.rest, in.env_name);
  if (!users_config) {
    write_line(fmt::format("[app] the user service's REST config failed ({}); avatars keep their initials",
                          users_config.error().text));
    return live;
  }
  live->rest.users = std::make_shared<auth::RestClient>(std::move(*users_config));
  auto users = tavrin_user::UserShell::spawn(machine_shell::rest_port(live->rest.users));
  if (!users) {
    // The worker thread did not start: the avatars keep their initials.
    base::log::error(kLiveLogTarget, "{}", users.error());
    return live;
  }
  if (in.sender) users->set_notifier(live_waker(*in.sender, ui_shell::user_event::kUsers));
  live->users = std::make_unique<tavrin_user::UserShell>(std::move(*users));
  return live;
}

}  // namespace tavrin_client
