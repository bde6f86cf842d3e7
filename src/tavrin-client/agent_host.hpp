#pragma once
// The agent feed in the application: its construction (the live feed the
// boot built, else the mock agents with their 1.5 s step, and the build pool
// for its preparations), the slot pump's agent step, the growth of the
// router's agent lane with the feed's watches, its wake plan and the frame
// tick's door on the live shell's job deadline. The feed itself lives in
// agent-slot; this file only wires it to the `App`. Frame thread only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui-shell/router.hpp"
#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"

namespace agent_slot {
class AgentFeed;
}  // namespace agent_slot

namespace tavrin_client {

// `live` (a live run's feed) or the mock-arm feed, given the build pool
// when there is one.
std::shared_ptr<agent_slot::AgentFeed> make_agent_feed(std::shared_ptr<agent_slot::AgentFeed> live,
                                                       const std::optional<ui_shell::WorkerPool>& build_pool);

// The slot pump's agent step: the on-screen flag, then the feed's pump in
// the span "agent.pump"; a move counts as "live.agent.moved".
bool agent_step(agent_slot::AgentFeed& feed, bool studio_on_screen);

inline constexpr std::string_view kAgentLaneAtDrain = "at the head of the drain";
inline constexpr std::string_view kAgentLaneAtPump = "on the agent frame";

// The feed's watch changes (none on the mock arm) grow the router's agent
// lane: a newly watched channel is added to lane `agent_lane` (when the
// router has it), a watch that ended only says so; channels are never
// removed. `print` writes one standard-error line with its line break;
// `place` names the caller in the lines.
void grow_agent_lane(agent_slot::AgentFeed& feed, ui_shell::Router& router, std::size_t agent_lane,
                     std::string_view place, const std::function<void(std::string_view)>& print);

// A frame while the feed has work.
std::optional<ui_shell::Instant> agent_next_wake(agent_slot::AgentFeed& feed, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval);
// The mock tick's due time (Unix ms) while the Run section watches an agent;
// the frame tick counts "run.due" once it has passed and asks the main
// window for the frame whose slot pump takes the step.
std::optional<std::uint64_t> agent_run_due(const agent_slot::AgentFeed& feed);

// The live shell's job deadline (Unix ms; none on the mock arm or when the
// shell is idle), and the frame tick's kick once it has passed
// ("run.job.due").
std::optional<std::uint64_t> agent_door_due(const agent_slot::AgentFeed& feed);
void agent_door_kick(agent_slot::AgentFeed& feed);

}  // namespace tavrin_client
