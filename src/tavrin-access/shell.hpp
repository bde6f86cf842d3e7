#pragma once
// `AccessShell`: the thread-safe handle through which the team slot drives
// the access machine. A fed machine shell (the app's router copies session
// items in; the session only sends the admin subscription), pumped as one
// job at a time on the "ctl" pool lane: a reply landing while a pump is
// queued supersedes nothing and queues no second pump. Locks are held only
// to swap a list in or out, so the frame thread never waits on a pump.
#include <memory>
#include <optional>
#include <string>

#include "machine-shell/ports.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-access/machine.hpp"

namespace tavrin_access {

inline constexpr std::string_view kShellLog = "tavrin_access";

class AccessShell {
 public:
  using Core = machine_shell::Shell<AccessMachine>;

  static std::shared_ptr<AccessShell> create(std::shared_ptr<machine_shell::SessionPort> session,
                                             std::shared_ptr<machine_shell::RestPort> rest,
                                             std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                             machine_shell::Clock clock = {});

  // ---- requests; each answered later by the returned id.
  RequestId reload();
  RequestId create_team(std::string name);
  RequestId delete_team(TeamId team);
  RequestId add_member(TeamId team, Principal person);
  RequestId remove_member(TeamId team, Principal person);
  RequestId add_manager(TeamId team, Principal person);
  RequestId remove_manager(TeamId team, Principal person);
  RequestId set_level(Grantee grantee, Resource resource, AccessLevel level);
  RequestId remove_access(Grantee grantee, Resource resource);
  RequestId set_general_access(Resource resource, bool everyone);
  // Applied at once, answered by nothing.
  void focus(std::optional<Resource> resource);
  void set_directory(std::shared_ptr<const identity_core::Directory> directory);

  void queue_request(AccessRequest request) { core_->queue_request(std::move(request)); }
  void ingest(machine_shell::SessionItem item) { core_->ingest(std::move(item)); }
  void pump_if_needed() { core_->pump_if_needed(); }
  void schedule_pump() { core_->schedule_pump(); }
  // Requests queued that no pump has been submitted for (see `machine_shell::Shell::woken`).
  bool woken() const { return core_->woken(); }
  std::vector<AccessOutcome> take_outbox() { return core_->take_outbox(); }
  std::optional<std::int64_t> next_due() const { return core_->next_due(); }
  bool has_pending() const { return core_->has_pending(); }
  Core& core() { return *core_; }

 private:
  AccessShell() = default;
  std::shared_ptr<Core> core_;
};

}  // namespace tavrin_access
