/*
 * Turns each operation of the agent slot into an `AgentRequest` queued on the generic shell core,
 * which runs the `AgentMachine` when it is pumped. An operation that gets an answer draws its id
 * from the core first, puts it in the request and returns it, so the caller can match the later
 * update from `take_outbox` by that id. The remaining methods pass straight through to the core.
 * `create` is what sets `core_`, which the operations dereference, so a shell must come from
 * there.
 */
#include "tavrin-agent/shell.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"

namespace tavrin_agent {

std::shared_ptr<AgentShell> AgentShell::create(std::shared_ptr<machine_shell::SessionPort> session,
                                               std::shared_ptr<machine_shell::RestPort> rest,
                                               std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                               machine_shell::Clock clock) {
  machine_shell::ShellConfig config;
  config.tag = "[tavrin-agent]";
  config.target = std::string(kShellLog);
  // Labels and errors can hold outside text, so both line builders pass them through `log_safe`
  // before they reach the log.
  config.refused_line = [](std::string_view label) {
    return fmt::format("[tavrin-agent] transport refused {} (guard closed); dropped -- reissues on Ready",
                       base::log_safe(label));
  };
  config.unserialisable_line = [](std::string_view label, std::string_view error) {
    return fmt::format("[tavrin-agent] unserialisable outbound {}: {}", base::log_safe(label), base::log_safe(error));
  };
  // Every batch of watch notices wakes the loop, so the router learns of a
  // channel in the same frame.
  config.side_notifies_always = true;
  // An empty clock, the default argument, leaves `config.clock` as `ShellConfig` set it up.
  if (clock) config.clock = std::move(clock);
  auto shell = std::shared_ptr<AgentShell>(new AgentShell());
  shell->core_ = Core::create({std::move(session), std::move(rest), std::move(pool)}, AgentMachine{}, std::move(config));
  return shell;
}

// True asks for a pause, false for a resume; either way the answer is an `agent_update::Done`.
RequestId AgentShell::set_paused(std::string session_id, bool paused) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(agent_request::RunningState{std::move(session_id), id, paused});
  return id;
}

// Answered by the same `Done` type as `set_paused`, so only the id tells the two answers apart.
RequestId AgentShell::remove(std::string session_id) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(agent_request::Remove{std::move(session_id), id});
  return id;
}

RequestId AgentShell::deploy(std::string agent_name, std::string session_name, std::string description,
                             bool allow_multiple) {
  const RequestId id = core_->next_request_id();
  // The braces fill fields by position, and `id` comes last in `Deploy` but second in
  // `RunningState`.
  core_->queue_request(
      agent_request::Deploy{std::move(agent_name), std::move(session_name), std::move(description), allow_multiple, id});
  return id;
}

RequestId AgentShell::memory(std::string session_id) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(agent_request::Memory{std::move(session_id), id});
  return id;
}

RequestId AgentShell::payload(std::string payload_uri) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(agent_request::Payload{std::move(payload_uri), id});
  return id;
}

// No id is drawn, because a watch yields a stream of updates named by session, not one answer.
void AgentShell::watch(std::optional<std::string> session_id) {
  core_->queue_request(agent_request::Watch{std::move(session_id)});
}
// The request goes on as it stands, so the caller must already have set any id in it.
void AgentShell::queue_request(AgentRequest request) { core_->queue_request(std::move(request)); }
void AgentShell::ingest(machine_shell::SessionItem item) { core_->ingest(std::move(item)); }
void AgentShell::pump_if_needed() { core_->pump_if_needed(); }
void AgentShell::schedule_pump() { core_->schedule_pump(); }
bool AgentShell::woken() const { return core_->woken(); }
std::vector<AgentUpdate> AgentShell::take_outbox() { return core_->take_outbox(); }
std::vector<WatchNotice> AgentShell::take_watch_notices() { return core_->take_side(); }
std::optional<std::int64_t> AgentShell::next_due() const { return core_->next_due(); }
bool AgentShell::has_pending() const { return core_->has_pending(); }

void AgentShell::pump(const std::shared_ptr<AgentShell>& shell, const machine_shell::Notify& notify) {
  Core::pump(shell->core_, notify);
}

}  // namespace tavrin_agent
