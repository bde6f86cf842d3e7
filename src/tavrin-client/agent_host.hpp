#pragma once
// The agent feed in the application: its construction (the mock agents
// with their 1.5 s step, and the build pool for its preparations), the slot
// pump's agent step and its wake plan. The feed itself lives in agent-slot;
// this file only wires it to the `App`. Frame thread only.
#include <chrono>
#include <memory>
#include <optional>

#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"

namespace agent_slot {
class AgentFeed;
}  // namespace agent_slot

namespace tavrin_client {

// The mock-arm feed, given the build pool when there is one.
std::shared_ptr<agent_slot::AgentFeed> make_agent_feed(const std::optional<ui_shell::WorkerPool>& build_pool);

// The slot pump's agent step: the on-screen flag, then the feed's pump in
// the span "agent.pump"; a move counts as "live.agent.moved".
bool agent_step(agent_slot::AgentFeed& feed, bool studio_on_screen);

// A frame while the feed has work, and the mock tick's due time ("run.due"
// once it has passed).
std::optional<ui_shell::Instant> agent_next_wake(agent_slot::AgentFeed& feed, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval);

}  // namespace tavrin_client
