#pragma once
// The mock agents: an in-memory agent service for mock mode, answering the
// model's requests one tick later and walking the watched agent through its
// behaviour tree, one node per `auto_step_ms`. Deterministic apart from the
// times it is given. Owned by the agent feed's mock arm on the frame thread;
// never shared, never locked, never logs.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "agent/records.hpp"

namespace agent {

inline constexpr const char* kMockVersionA = "ostraneasset-llm:TEMPLATE#9001";
inline constexpr const char* kMockVersionB = "ostraneasset-llm:TEMPLATE#9002";

struct MockTemplate {
    std::string name;
    std::string version_id;
    std::string text;
    std::vector<std::string> node_paths;
};

struct MockStep {
    std::string node;
    std::int64_t at = 0;
    NodeStatus status = NodeStatus::None;
};

struct MockAgent {
    AgentRecord record;
    std::vector<std::string> node_paths;
    std::optional<MockStep> last_step;
    json::Value memory;
    std::uint64_t steps = 0;
};

struct DelayedUpdate {
    std::uint32_t remaining = 0;
    AgentUpdate update;
};

// The two seed template texts (documents A and B) and their node paths.
const std::string& mock_template_a();
const std::string& mock_template_b();
const std::vector<std::string>& mock_node_paths_a();
const std::vector<std::string>& mock_node_paths_b();

AgentSubscription mock_subscription(const std::string& name, std::vector<std::string> event_types,
                                    std::optional<json::Value> filter);

class MockAgents final : public AgentBackend {
public:
    MockAgents();  // the initial values, then `seed`

    void seed();
    void add_template(MockTemplate t);
    void add_agent(AgentRecord record, json::Value memory, std::vector<std::string> node_paths);

    Ticket set_paused(const std::string& agent_id, bool paused) override;
    Ticket remove(const std::string& agent_id) override;
    Ticket relaunch(const LaunchSpec& spec) override;
    Ticket fetch_memory(const std::string& agent_id) override;
    Ticket fetch_template(const std::string& version_id) override;
    void watch(const std::optional<std::string>& agent_id) override;
    void tick(std::int64_t now_ms) override;
    std::vector<AgentUpdate> drain_updates() override;
    bool is_ready() const override { return !delayed.empty(); }

    std::optional<std::uint64_t> auto_step_ms;
    std::vector<MockAgent> agents;
    std::vector<MockTemplate> templates;
    std::vector<DelayedUpdate> delayed;
    std::vector<AgentUpdate> outbox;
    std::optional<std::string> watched;
    std::unordered_map<std::string, std::string> texts_by_version;
    std::uint64_t next_ticket = 0;
    std::int64_t last_step_at = 0;
    std::int64_t now = 0;
    std::uint64_t next_session = 100;
    std::uint32_t reply_delay = 1;
    bool connection_sent = false;
    bool list_changed = false;
    ConnectionState connection = 1;

private:
    Ticket take_ticket() { return next_ticket++; }
    void queue(AgentUpdate update);
    void step();
};

}  // namespace agent
