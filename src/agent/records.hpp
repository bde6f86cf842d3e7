#pragma once
// The agent library: what the agent monitor knows about agent sessions and
// how it talks to whichever service reports them.
//
// The records here are plain values owned by whoever holds them; the model
// (agent-pane `AgentAdapter`) and the mock agents live on the frame thread
// that pumps the agent feed and take no locks. `AgentBackend` is the one
// door to a service: every request answers a `Ticket` at once and the
// answer comes back later as an `AgentUpdate` carrying it. Nothing here
// blocks, logs outside text unescaped, or trusts an update to match a
// request: the model checks every ticket.
//
//   agent/records.hpp   records, updates, `AgentBackend`, `NodeStatus`
//   agent/memory.hpp    `flatten_memory` and the Memory tab's helpers
//   agent/rows.hpp      `agent_rows`, `EventLog`, `filter_events`, `parse_node_path`
//   agent/mock.hpp      `MockAgents`, the mock arm's service
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.hpp"

namespace agent {

using Ticket = std::uint64_t;

struct AgentSubscription {
    std::string channel_id;
    std::string name;
    std::vector<std::string> event_types;
    std::optional<json::Value> filter;
};

struct AgentRecord {
    std::optional<std::uint64_t> number_a;
    std::optional<std::uint64_t> number_b;
    std::string id;
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<AgentSubscription> input_subscriptions;
    std::vector<AgentSubscription> output_subscriptions;
    std::optional<std::string> source_asset;
    std::optional<std::string> source_version;
    std::optional<std::string> configuration;
    std::optional<std::string> input_channel;
    std::optional<std::string> output_channel;
    std::optional<std::string> inline_prompt;
    std::optional<std::vector<std::string>> tools;
    std::optional<json::Value> flow_control;
    bool paused = false;
    bool may_manage = false;
    bool may_operate = false;
};

struct AgentEvent {
    std::string event_id;
    std::string kind;
    std::string text;
    std::int64_t at = 0;
    bool flag = false;
    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

// Why a request failed. `text` is used by `Other` only.
struct AgentError {
    enum class Kind : std::uint8_t { Gone, NotAuthorised, Other, Unreachable, Unsupported };
    Kind kind = Kind::Other;
    std::string text;

    static AgentError gone() { return {Kind::Gone, {}}; }
    static AgentError other(std::string text) { return {Kind::Other, std::move(text)}; }
    friend bool operator==(const AgentError&, const AgentError&) = default;
};

// "no longer there", "not authorised", the text itself, ...
std::string agent_error_text(const AgentError& error);

struct LaunchSpec {
    std::string source_asset;
    std::string session_name;
    std::string description;
    bool allow_multiple = false;
};

// 0 connecting (initial), 1 connected, 2 lost.
using ConnectionState = std::uint8_t;

enum class NodeStatus : std::uint8_t { Success = 0, Failure = 1, Running = 2, None = 3 };
const char* node_status_text(NodeStatus status);

namespace update {
struct AgentList {
    std::vector<AgentRecord> records;  // ordered by name, then id
    // What the user may do to each agent could not be fetched and is being
    // tried again: no record may be managed or operated meanwhile.
    bool rights_missing = false;
};
struct Ack {
    std::optional<AgentError> error;  // none: success
    Ticket ticket = 0;
};
struct Launched {
    bool failed = false;
    std::string session_id;  // on success
    AgentError error;        // on failure
    Ticket ticket = 0;
};
struct Memory {
    std::variant<json::Value, AgentError> result;
    Ticket ticket = 0;
};
struct Template {
    bool failed = false;
    std::string text;  // on success
    AgentError error;  // on failure
    Ticket ticket = 0;
};
struct AgentState {
    std::string agent_id;
    std::string node_path;
    std::int64_t at = 0;
    std::uint8_t status = 0;
};
struct Event {
    std::string agent_id;
    AgentEvent event;
};
struct Connection {
    ConnectionState state = 0;
};
}  // namespace update

using AgentUpdate = std::variant<update::AgentList, update::Ack, update::Launched, update::Memory,
                                 update::Template, update::AgentState, update::Event, update::Connection>;

// The nine operations through which the model drives a service, in the
// interface's order. Request operations return at once; none blocks.
class AgentBackend {
public:
    virtual ~AgentBackend() = default;
    virtual Ticket set_paused(const std::string& agent_id, bool paused) = 0;
    virtual Ticket remove(const std::string& agent_id) = 0;
    virtual Ticket relaunch(const LaunchSpec& spec) = 0;
    virtual Ticket fetch_memory(const std::string& agent_id) = 0;
    virtual Ticket fetch_template(const std::string& reference) = 0;
    virtual void watch(const std::optional<std::string>& agent_id) = 0;
    virtual void tick(std::int64_t now_ms) = 0;
    virtual std::vector<AgentUpdate> drain_updates() = 0;
    virtual bool is_ready() const = 0;
};

}  // namespace agent
