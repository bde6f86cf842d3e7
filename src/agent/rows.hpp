#pragma once
// The agents table's rows, the per-agent event logs and behaviour-tree node
// paths. Pure values; the model and pane use them on the frame thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/records.hpp"

namespace agent {

struct AgentRow {
    std::string id;
    std::vector<std::string> path;  // folder segments; ("Others") without a folder
    std::string label;
    bool paused = false;
    std::uint8_t state = 1;  // 2 × paused + 1
    friend bool operator==(const AgentRow&, const AgentRow&) = default;
};

// Groups the records into folders by the "/" segments of their names and
// sorts them: "Others" last, then path, label (Unicode lower case, bytes)
// and id (bytes). Stable.
std::vector<AgentRow> agent_rows(const std::vector<AgentRecord>& records);

inline constexpr std::size_t kEventsPerAgent = 200;

class EventLog {
public:
    // True when appended, false when an event with the same id was replaced
    // in place. Beyond 200 events the oldest are dropped.
    bool push(const std::string& agent_id, AgentEvent event);
    // Whether that agent's events hold one equal to `event` (same id, same
    // fields): a repeat of what is shown, which changes nothing.
    bool has(const std::string& agent_id, const AgentEvent& event) const;
    // A copy of that agent's events, oldest first; empty when it has none.
    std::vector<AgentEvent> events(const std::string& agent_id) const;

private:
    std::unordered_map<std::string, std::vector<AgentEvent>> by_agent_;
};

// Positions of the events the Events tab shows for `query` (trimmed,
// lower-cased; matched against kind and text); flagged (system) events
// only when `include_flagged`.
std::vector<std::size_t> filter_events(const std::vector<AgentEvent>& events, std::string_view query,
                                       bool include_flagged);

// "Repeat/0:WaitForEvent/1:LLM" -> 0, 0, 1; none when any piece is malformed.
std::optional<std::vector<std::uint64_t>> parse_node_path(std::string_view text);

}  // namespace agent
