#pragma once
// The agent machine: its own client kernel fed with the agent lane's frames,
// the list of agent sessions the user may see (with what the user may do to
// each), the connection state, the REST jobs (identity, grants, running
// state, deploy, memory, payload), the socket commands (remove, watch,
// unwatch) and the watch on one session's channel.
//
// Single-threaded: touched only under the shell's machine lock, except
// `decode`, which runs on REST workers over the job's kind and the reply
// alone. Client-side visibility (the READ set) shapes only what is listed;
// no server call is skipped for it. Server ids enter REST paths only as
// `auth::rest::path_segment`s.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "json/value.hpp"
#include "kernel/kernel.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "pipeline/catalogue.hpp"
#include "tavrin-agent/wire.hpp"
#include "tavrin/commands.hpp"

namespace tavrin_agent {

inline constexpr std::string_view kMachineLog = "tavrin_agent::machine";

using machine_shell::RequestId;

namespace agent_request {
struct RunningState {
  std::string session_id;
  RequestId id = 0;
  bool paused = false;
};
struct Remove {
  std::string session_id;
  RequestId id = 0;
};
struct Deploy {
  std::string agent_name, session_name, description;
  bool allow_multiple = false;
  RequestId id = 0;
};
struct Memory {
  std::string session_id;
  RequestId id = 0;
};
struct Payload {
  std::string payload_uri;
  RequestId id = 0;
};
struct Watch {
  std::optional<std::string> session_id;
};
}  // namespace agent_request

using AgentRequest = std::variant<agent_request::RunningState, agent_request::Remove, agent_request::Deploy,
                                  agent_request::Memory, agent_request::Payload, agent_request::Watch>;

// One listed session: the store's record, the name of its output channel
// when the channel is known, and what the user may do to it.
struct AgentSessionRow {
  tavrin::SessionEntry session;
  std::string output_channel_name;
  bool deletable = false;
  bool operable = false;
};

namespace agent_update {
struct Sessions {
  std::vector<AgentSessionRow> rows;
  // What the user may do to each session could not be fetched and is being
  // tried again: no row is deletable or operable meanwhile.
  bool grants_missing = false;
};
struct Done {
  RequestId id = 0;
  std::expected<void, AgentError> result;
};
struct Deployed {
  RequestId id = 0;
  std::expected<std::string, AgentError> result;
};
struct Memory {
  RequestId id = 0;
  std::expected<json::Value, AgentError> result;
};
struct Payload {
  RequestId id = 0;
  std::expected<std::string, AgentError> result;
};
struct WatchState {
  std::string session_id;
  std::string text;  // the node path
  std::int64_t number = 0;  // the node's time stamp
  std::uint8_t flag = 0;  // the node status
};
struct WatchEvent {
  std::string session_id;
  std::string event_id, event_type, summary;
  std::int64_t timestamp = 0;
  bool is_status = false;
};
struct Connection {
  std::uint8_t state = 0;  // 0 connecting, 1 connected, 2 lost
};
}  // namespace agent_update

using AgentUpdate = std::variant<agent_update::Sessions, agent_update::Done, agent_update::Deployed,
                                 agent_update::Memory, agent_update::Payload, agent_update::WatchState,
                                 agent_update::WatchEvent, agent_update::Connection>;

// A watch notice: the channel the app's router must route to the agent lane,
// or none when the watch ended.
using WatchNotice = std::optional<std::string>;

enum class AgentJob : std::uint8_t { Identity = 0, Grants = 1, RunningState = 2, Deploy = 3, Memory = 4, Payload = 5 };
enum class AgentCommand : std::uint8_t { Remove = 0, Watch = 1, Unwatch = 2 };

using SessionIdSet = std::set<std::string>;
struct GrantSets {
  SessionIdSet read, del, write;
};

namespace agent_outcome {
struct Identity {
  std::optional<std::int64_t> user_id;
};
struct Grants {
  std::optional<GrantSets> sets;  // none when the fetch failed
};
struct RunningState {
  RequestId id = 0;
  std::expected<void, AgentError> result;
};
struct Deploy {
  RequestId id = 0;
  std::expected<std::string, AgentError> result;
};
struct Memory {
  RequestId id = 0;
  std::expected<json::Value, AgentError> result;
};
struct Payload {
  RequestId id = 0;
  std::expected<std::string, AgentError> result;
};
}  // namespace agent_outcome

using AgentOutcome = std::variant<agent_outcome::Identity, agent_outcome::Grants, agent_outcome::RunningState,
                                  agent_outcome::Deploy, agent_outcome::Memory, agent_outcome::Payload>;

class AgentMachine {
 public:
  using Request = AgentRequest;
  using Update = AgentUpdate;
  using Side = WatchNotice;
  using Outcome = AgentOutcome;

  // Pure; any thread.
  static AgentOutcome decode(AgentJob kind, RequestId id, const auth::RestOutcome& reply);

  // ---- the shell's pump ----
  void set_now(std::int64_t now) { now_ = now; }
  void on_items(std::vector<machine_shell::SessionItem> items);
  void on_request(AgentRequest request);
  void tick(std::int64_t now);
  std::optional<auth::FinishStep> job_decoder(std::uint64_t job) const;
  void on_job_outcome(std::uint64_t job, AgentOutcome outcome);
  void decode_inline(std::uint64_t job, const auth::RestReply& reply);
  std::vector<machine_shell::OutboundFrame> take_frames() { return std::exchange(frames_, {}); }
  std::vector<machine_shell::OutboundRest> take_rest() { return std::exchange(rest_, {}); }
  bool pending() const;
  // The earliest pending command's time-out, or the failed grants fetch's
  // retry.
  std::optional<std::int64_t> next_deadline() const {
    return machine_shell::earliest(kernel_.pending().next_deadline(), grants_retry_.deadline());
  }
  // Whether the identity or grants fetch failed and waits for its retry
  // (what the user may do to each session is not known meanwhile).
  bool grants_missing() const { return grants_retry_.failures() > 0; }
  std::vector<AgentUpdate> take_outbox() { return std::exchange(published_, {}); }
  std::vector<WatchNotice> take_side() { return std::exchange(notices_, {}); }

  // ---- reads for tests and benchmarks ----
  kernel::Kernel& kernel() { return kernel_; }
  bool ready() const { return ready_; }
  std::optional<std::int64_t> principal() const { return principal_; }
  const std::optional<SessionIdSet>& read_set() const { return read_; }
  std::size_t jobs() const { return jobs_.size(); }
  std::size_t deferred() const { return deferred_.size(); }
  const std::optional<std::string>& watch_channel() const { return watch_channel_; }
  const std::optional<std::string>& watch_subscription() const { return watch_subscription_; }
  // The session rows as the next `Sessions` update would list them.
  std::vector<AgentSessionRow> session_rows() const;

 private:
  void ingest_frames(std::vector<kernel::IngestItem>& batch);
  void note_changes(const kernel::IngestReport& report);
  void on_authenticated();
  void execute(AgentRequest request);
  void queue_job(AgentJob kind, RequestId id, auth::RestRequest request);
  // A REST path with one server id as its segment; a refused id answers the
  // request at once.
  std::optional<std::string> session_path(std::string_view session_id, std::string_view suffix, AgentJob kind,
                                          RequestId id);
  void fail_request(AgentJob kind, RequestId id, AgentError error);
  void set_watch(std::optional<std::string> target);
  void resolve_watch();
  void release_subscription(std::string subscription_id);
  // `document`: the frame's reading where it entered, if it was read.
  void watched_event(const tavrin::Frame& frame, const json::Value* document);
  void publish_watch_state();
  void on_completion(kernel::CommandOutcome outcome);
  void apply_grants(std::optional<GrantSets> sets);
  bool identity_in_flight() const;
  std::uint64_t issue(tavrin::Command command);

  struct Job {
    AgentJob kind = AgentJob::Identity;
    RequestId id = 0;
  };
  struct CommandEntry {
    AgentCommand kind = AgentCommand::Remove;
    std::uint64_t value = 0;
  };

  kernel::Kernel kernel_;
  tavrin::commands::CorrelationStamp stamps_;
  std::optional<std::int64_t> principal_;
  std::vector<WatchNotice> notices_;
  std::vector<AgentRequest> deferred_;
  std::vector<machine_shell::OutboundRest> rest_;
  std::vector<machine_shell::OutboundFrame> frames_;
  std::vector<AgentUpdate> pending_updates_;
  std::vector<AgentUpdate> published_;
  std::optional<std::string> watch_target_;
  std::optional<std::string> watch_channel_;
  std::optional<std::string> watch_subscription_;
  std::optional<std::tuple<std::string, std::int64_t, std::uint8_t>> last_watch_state_;
  // The behaviour-tree states view: the catalogue's entry and its rows (by
  // session id), built again whenever an ingest changes a slot it reads.
  pipeline::catalogue::CatalogueEntry bt_view_ = pipeline::catalogue::bt_states_key();
  pipeline::catalogue::BtStateRows bt_rows_;
  std::optional<SessionIdSet> read_;
  SessionIdSet delete_;
  SessionIdSet write_;
  std::map<std::uint64_t, Job> jobs_;
  std::map<std::uint64_t, CommandEntry> commands_;
  std::int64_t now_ = 0;
  std::uint64_t watch_generation_ = 0;
  std::uint64_t next_job_ = 0;
  std::uint64_t correlation_ = 0;
  bool ready_ = false;
  bool sessions_changed_ = false;
  bool watch_state_changed_ = false;
  bool agent_channel_subscribed_ = false;
  bool identity_wanted_ = false;
  // The identity and grants fetch that failed: fetched again with backoff
  // (through the identity, which names the grants' user) until it succeeds.
  machine_shell::Retry grants_retry_{0x6167'656e'74ull};
  bool watch_wanted_ = false;
  bool connection_changed_ = true;
  std::uint8_t connection_ = 0;
};

}  // namespace tavrin_agent
