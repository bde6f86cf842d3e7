#pragma once
// The agent monitor's model: the agents a service reports, the user's
// selection, the selected agent's template, memory, current node and
// events, the notices, and every request not yet answered.
//
// Passive and single-threaded: it lives on the frame thread inside the
// agent feed, changes only through the operations below and publishes
// change as counters (`revision` plus one per area). Only `prepare` may run
// elsewhere, and it touches nothing of the model. It never trusts a reply:
// anything whose ticket nothing awaits is dropped and counted, and a
// malformed update is dropped with one logged reason. The service stays the
// authority on rights; the model only refuses early what the record already
// forbids.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "agent/memory.hpp"
#include "agent/records.hpp"
#include "agent/rows.hpp"
#include "treechart/model.hpp"

namespace agent_pane {

using agent::AgentBackend;
using agent::AgentEvent;
using agent::AgentRecord;
using agent::AgentUpdate;
using agent::LaunchSpec;
using agent::MemoryEntry;
using agent::Ticket;

using SharedDoc = std::shared_ptr<const treechart::TreeDoc>;

namespace command {
struct SetPaused {
    std::string agent_id;
    bool paused = false;
};
struct Watch {
    std::optional<std::string> agent_id;
};
struct FetchTemplate {
    std::string reference;
};
struct FetchMemory {
    std::string agent_id;
};
struct Remove {
    std::string agent_id;
};
struct Relaunch {
    std::unique_ptr<LaunchSpec> spec;
};
}  // namespace command
using AgentCommand = std::variant<command::SetPaused, command::Watch, command::FetchTemplate, command::FetchMemory,
                                  command::Remove, command::Relaunch>;

namespace op {
struct FetchTemplate {};
struct FetchMemory {};
struct SetPaused {
    std::string agent_id;
    bool paused = false;
    std::string name;
};
struct Remove {
    std::string name;
    std::unique_ptr<LaunchSpec> spec;
};
struct Relaunch {
    std::string session_name;
    std::string source_asset;
};
}  // namespace op
using PendingOp = std::variant<op::FetchTemplate, op::FetchMemory, op::SetPaused, op::Remove, op::Relaunch>;

namespace prep {
struct Template {
    std::string text;
    Ticket ticket = 0;
};
struct Memory {
    json::Value value;
    Ticket ticket = 0;
};
}  // namespace prep
using PrepRequest = std::variant<prep::Template, prep::Memory>;

inline constexpr std::uint8_t kPrepTemplate = 0;
inline constexpr std::uint8_t kPrepMemory = 1;

struct PrepResult {
    std::uint8_t kind = kPrepTemplate;
    Ticket ticket = 0;
    SharedDoc document;                // template, parsed
    std::optional<std::string> failure;  // template that did not parse; a memory preparation that failed
    std::vector<MemoryEntry> entries;  // memory
};

namespace state {
struct None {};
struct Loading {};
struct TemplateReady {
    SharedDoc document;
};
struct MemoryReady {
    std::vector<MemoryEntry> entries;
    std::uint64_t at = 0;
};
struct Failed {
    std::string text;
};
}  // namespace state
using TemplateState = std::variant<state::None, state::Loading, state::TemplateReady, state::Failed>;
using MemoryState = std::variant<state::None, state::Loading, state::MemoryReady, state::Failed>;

struct PausePending {
    std::string agent_id;
    bool paused = false;
    std::string name;
};
struct RemovePending {
    std::string agent_id;
    std::string name;
    std::unique_ptr<LaunchSpec> spec;
};
struct AwaitedPrep {
    Ticket ticket = 0;
    std::uint8_t kind = kPrepTemplate;
};

class AgentAdapter {
public:
    AgentAdapter() = default;

    void select(const std::optional<std::string>& agent_id);
    void set_paused(const std::string& agent_id, bool paused);
    void pause(const std::string& agent_id) { set_paused(agent_id, true); }
    void resume(const std::string& agent_id) { set_paused(agent_id, false); }
    void restart(const std::string& agent_id);
    void remove(const std::string& agent_id);
    void reload_memory();
    void remove_at(std::size_t notice_index);

    // Sends, ticks, drains and applies; true when `revision` moved.
    bool sync(AgentBackend& backend, std::uint64_t now);
    // Pure: any thread. Consumes one request.
    static PrepResult prepare(PrepRequest request);
    // The same preparation over a request the caller keeps (the feed holds
    // submitted requests so that a change of pool can send them again).
    static PrepResult prepare_ref(const PrepRequest& request);
    // Applies a result if it is still awaited; true when the model changed.
    bool adopt(PrepResult result);
    // Prepares and adopts every queued request on the calling thread.
    bool prepare_inline();
    // The requests waiting for the feed (the list is left empty).
    std::vector<PrepRequest> take_prep_requests();
    // Whether a preparation of this kind is still awaited.
    bool awaits_prep(Ticket ticket) const;

    const AgentRecord* record(const std::string& agent_id) const;

    std::optional<Ticket> template_ticket;
    std::optional<Ticket> memory_ticket;
    std::vector<AgentRecord> records;
    // The paused values asked for that the list does not show yet; the
    // pane shows an agent paused by its override when it has one.
    std::vector<std::pair<std::string, bool>> pause_overrides;
    std::vector<AgentEvent> event_rows;
    std::vector<std::string> notices;
    std::optional<std::string> selected;
    std::optional<std::string> current_node;
    TemplateState template_state;
    MemoryState memory;
    std::uint64_t revision = 0;
    std::uint64_t agents_rev = 0;
    std::uint64_t selection_rev = 0;
    std::uint64_t template_rev = 0;
    std::uint64_t node_rev = 0;
    std::uint64_t memory_rev = 0;
    std::uint64_t events_rev = 0;
    std::uint64_t notices_rev = 0;
    std::uint64_t connection_rev = 0;
    agent::ConnectionState connection = 0;
    // The service's word that the agents' rights are missing and retried
    // (moves `connection_rev`: it shares the banner).
    bool rights_missing = false;
    std::vector<AgentCommand> commands;
    std::vector<PausePending> pending_pause;
    std::vector<RemovePending> pending_remove;
    std::vector<PrepRequest> prep_requests;
    std::vector<AwaitedPrep> awaited_preps;
    std::optional<std::string> watched;
    std::unordered_map<Ticket, PendingOp> in_flight;
    agent::EventLog event_log;
    std::uint64_t now = 0;
    std::uint64_t stale_replies = 0;

private:
    void apply(AgentUpdate update);
    void forget_prep_kind(std::uint8_t kind);
    void queue_prep(PrepRequest request, std::uint8_t kind);
    void store_op(Ticket ticket, PendingOp op);
    std::optional<PendingOp> take_op(Ticket ticket);
    void add_notice(std::string text);
    void bump_agents();

    bool events_changed_ = false;
};

}  // namespace agent_pane
