#pragma once
// The agent feed's live arm: the agent machine's fed shell (tavrin-agent)
// behind the model's `AgentBackend`. Requests go to the shell's queue and
// answer its request id as their ticket; the shell's updates come back in
// the machine's order, each turned into the model's vocabulary here. The
// session list is what the agent channel's replayed history built.
//
// Frame thread only: the shell's request, take and ingest operations never
// wait on a running pump. Never: build a second client or session, or pass
// on an update the model cannot represent (it is dropped with one logged,
// escaped reason).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/records.hpp"
#include "tavrin-agent/shell.hpp"

namespace agent_slot {

inline constexpr std::string_view kLiveLine =
    "[agent] live: the Run section reads the FED shell over the app's one session (the agent channel's replayed "
    "history IS the list); the pump is a job on the ctl pool";

// One listed session as the model's record: `configuration` is never known
// here; the output channel is named by its channel's name when the machine
// knows it, else by its id; the input channel and the subscriptions by their
// channel ids. `number_a` is the source agent's version id and `number_b`
// the session configuration's asset id (none when negative).
agent::AgentRecord record_of(const tavrin_agent::AgentSessionRow& row);
agent::AgentError error_of(const tavrin_agent::AgentError& error);
// One machine update as the model's; none, with a logged reason, when it
// cannot be represented (a node status outside 0..3).
std::optional<agent::AgentUpdate> update_of(tavrin_agent::AgentUpdate update);

class LiveAgents final : public agent::AgentBackend {
public:
    explicit LiveAgents(std::shared_ptr<tavrin_agent::AgentShell> shell) : shell_(std::move(shell)) {}

    agent::Ticket set_paused(const std::string& agent_id, bool paused) override;
    agent::Ticket remove(const std::string& agent_id) override;
    agent::Ticket relaunch(const agent::LaunchSpec& spec) override;
    agent::Ticket fetch_memory(const std::string& agent_id) override;
    agent::Ticket fetch_template(const std::string& reference) override;
    void watch(const std::optional<std::string>& agent_id) override;
    // Submits one pump when the shell has work (at most one pending).
    void tick(std::int64_t now_ms) override;
    std::vector<agent::AgentUpdate> drain_updates() override;
    // Whether the session is ready, as the machine's connection updates
    // last said.
    bool is_ready() const override { return ready_; }

    // The channels the machine started watching (none: a watch ended).
    std::vector<std::optional<std::string>> take_watch_changes() { return shell_->take_watch_notices(); }
    void ingest(machine_shell::SessionItem item) { shell_->ingest(std::move(item)); }
    std::optional<std::int64_t> next_due() const { return shell_->next_due(); }
    void schedule_pump() { shell_->schedule_pump(); }
    bool woken() const { return shell_->woken(); }
    const std::shared_ptr<tavrin_agent::AgentShell>& shell() const { return shell_; }

private:
    std::shared_ptr<tavrin_agent::AgentShell> shell_;
    bool ready_ = false;
};

}  // namespace agent_slot
