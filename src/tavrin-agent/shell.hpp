#pragma once
// The agent shell: the agent machine behind the generic machine shell, with
// the agent slot's operations (each but the watch answers a `RequestId`),
// the updates outbox and the watch notices for the app's frame router.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine-shell/shell.hpp"
#include "tavrin-agent/machine.hpp"

namespace tavrin_agent {

inline constexpr std::string_view kShellLog = "tavrin_agent";

class AgentShell {
 public:
  using Core = machine_shell::Shell<AgentMachine>;

  static std::shared_ptr<AgentShell> create(std::shared_ptr<machine_shell::SessionPort> session,
                                            std::shared_ptr<machine_shell::RestPort> rest,
                                            std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                            machine_shell::Clock clock = {});

  // ---- frame thread ----
  RequestId set_paused(std::string session_id, bool paused);
  RequestId remove(std::string session_id);
  RequestId deploy(std::string agent_name, std::string session_name, std::string description, bool allow_multiple);
  RequestId memory(std::string session_id);
  RequestId payload(std::string payload_uri);
  // These forward to the core in the source, so that a file naming the
  // shell does not compile the generic shell's pump over the agent machine.
  void watch(std::optional<std::string> session_id);
  void queue_request(AgentRequest request);
  void ingest(machine_shell::SessionItem item);
  void pump_if_needed();
  void schedule_pump();
  // Requests queued that no pump has been submitted for (see `machine_shell::Shell::woken`).
  bool woken() const;
  std::vector<AgentUpdate> take_outbox();
  std::vector<WatchNotice> take_watch_notices();
  std::optional<std::int64_t> next_due() const;
  bool has_pending() const;

  // ---- pool thread ----
  static void pump(const std::shared_ptr<AgentShell>& shell, const machine_shell::Notify& notify);

  const std::shared_ptr<Core>& core() const { return core_; }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace tavrin_agent
