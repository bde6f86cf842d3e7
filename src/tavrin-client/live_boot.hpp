#pragma once
// The live services of a LIVE or CAPTURE run: the one WebSocket session, the
// REST clients of the consumers this build has, the dashboard machine's
// shell with its data client and capture, the event router's eight lanes,
// the session link and the user machine that resamples avatars.
//
// `start_live_services` builds them at boot, on the frame thread, in a fixed
// order; it writes its diagnostic lines to standard error and answers the
// refusal that must end the start instead of exiting itself. In MOCK and
// REPLAY runs it builds nothing and writes nothing. The session and REST
// threads start here and run until the services are dropped; their results
// reach the frame thread only through the notifiers bound to the shell's
// wake-up sender and through the pumps. Never: connect before every refusal
// of the live settings is decided, or bind a notifier without a sender.
//
// Heavy headers stay out: the services' types are forward declared, and the
// application keeps the record behind a shared handle.
#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.hpp"
#include "os/env.hpp"
#include "tavrin-client/boot_settings.hpp"
#include "tavrin-client/refusal.hpp"
#include "tavrin-client/wakers.hpp"
#include "ui-shell/router.hpp"
#include "ui-shell/worker.hpp"

namespace auth {
class RestClient;
}
namespace tavrin_dashboard {
class DashboardShell;
}
namespace tavrin_user {
class UserShell;
}
namespace control_host {
class RpcAsks;
}
namespace machine_shell {
class PumpSubmitter;
}
namespace team_slot {
class TeamFeed;
}
namespace data_slot {
class DataFeed;
}
namespace agent_slot {
class AgentFeed;
}

namespace wire_slot {
class WireSlot;
}

namespace asset_slot {
class AssetSlot;
}

namespace tavrin_client {

struct SessionDrainState;  // session_drain.hpp

// The router's lanes in registration order; a lane's index is its position.
struct LaneSpec {
  std::string_view name;
  std::vector<std::string> channels;
};
const std::vector<LaneSpec>& live_lanes();
inline constexpr std::string_view kDataLanePrefix = "data/";
inline constexpr std::string_view kDataLaneEvent = "DataChanged";

struct LaneIndices {
  std::size_t dashboard = 0, hub = 1, agent = 2, asset = 3, team = 4, data = 5, wire = 6, rpc = 7;
};

// Registers the eight lanes on a new router (each writes its "[router] lane
// ... registered over ..." line), with the data lane's prefix and event.
ui_shell::Router register_live_lanes(LaneIndices& indices);

// The session as the drain reaches it: a handle to the run's session and
// the entries taken from it that the lanes have not been handed yet.
struct SessionLink {
  std::shared_ptr<auth::SessionShared> session;
  std::vector<auth::SessionEvent> pending;  // taken, not yet handed to their lanes
  // Drops the pending entries and holds `session` from now on.
  void reset(std::shared_ptr<auth::SessionShared> to);
};

// The REST clients this build has consumers for, all from one
// configuration and differing in their worker count.
struct LiveRest {
  std::shared_ptr<auth::RestClient> data;       // DASH_DATA_WORKERS, with its admission
  std::shared_ptr<auth::RestClient> dashboard;  // the configuration's own
  std::shared_ptr<auth::RestClient> users;      // a second configuration, same endpoint
  std::shared_ptr<auth::RestClient> team;       // the access machine's, four workers
  std::shared_ptr<auth::RestClient> store;      // the data store's (vask), four workers
  std::shared_ptr<auth::RestClient> agent;      // the agent machine's, four workers
  std::shared_ptr<auth::RestClient> wire;       // the wire shell's, two workers
  std::shared_ptr<auth::RestClient> hub;        // the hub slot's, two workers
  std::shared_ptr<auth::RestClient> asset;      // the explorer machine's, two workers
};

struct LiveServices {
  LiveServices();
  ~LiveServices();
  LiveServices(const LiveServices&) = delete;
  LiveServices& operator=(const LiveServices&) = delete;

  std::string env_name;
  // The session's address as the status line names it (host:port).
  std::string service_where;
  // The owning handle: dropping it stops the session thread.
  std::optional<auth::AuthSession> session;
  SessionLink link;
  LiveRest rest;
  // Until the document host takes it into its `Live` arm.
  std::unique_ptr<tavrin_dashboard::DashboardShell> dashboard;
  ui_shell::Router router;
  LaneIndices lanes;
  // Absent when the user service's configuration failed.
  std::unique_ptr<tavrin_user::UserShell> users;
  // The connection status and the one last shown (the drain's).
  std::unique_ptr<SessionDrainState> drain;
  // The dashboard calls' ask queue over the session (answers go back over
  // it); the first drain hands it to the control step, whose queue the
  // "rpc" lane offers every frame.
  std::unique_ptr<control_host::RpcAsks> asks;
  // The fed shells' four pump submitters on the "ctl" pool, in boot order
  // (agents, explorer, access, data store); each shell's slot takes its own.
  std::array<std::shared_ptr<machine_shell::PumpSubmitter>, 4> submitters;
  // The team slot's live feed over the access machine's shell; the boot
  // puts it in place of the mock feed before any modal host takes a handle.
  std::shared_ptr<team_slot::TeamFeed> team_feed;
  // The data slot's live feed over the vask machine's shell; the boot puts
  // it in place of the mock feed.
  std::shared_ptr<data_slot::DataFeed> data_feed;
  // The agent feed's live arm over the agent machine's shell; the boot puts
  // it in place of the mock agents before the Studio could take a handle.
  std::shared_ptr<agent_slot::AgentFeed> agent_feed;
  // The asset slot's live arm over the explorer shell; the boot puts it in
  // place of the mock slot before the Studio or the editor takes a handle.
  std::shared_ptr<asset_slot::AssetSlot> asset_slot;
  // The wire slot's live arm over the wire shell; the boot puts it in
  // place of the mock slot before the Studio or any dashboard hosts it.
  std::shared_ptr<wire_slot::WireSlot> wire_slot;
};

struct LiveBootInputs {
  const os::Env* env = nullptr;
  std::string env_name;
  std::optional<CaptureSetting> capture;  // CAPTURE runs
  bool has_ctl_pool = false;
  // The shell's wake-up sender; none: no notifier is bound.
  std::optional<EventPost> sender;
  // The control-plane pool the fed shells' pumps ride.
  std::optional<ui_shell::WorkerPool> ctl_pool;
};

// MOCK and REPLAY: nothing (a null handle). LIVE and CAPTURE: the services,
// or the first refusal (configurations, data admission, capture store,
// control-plane pool).
std::expected<std::shared_ptr<LiveServices>, Refusal> start_live_services(RunMode mode, const LiveBootInputs& in);

}  // namespace tavrin_client
