#pragma once
// The data-store shell: the fed shell of the data-store machine for the data
// slot. Typed requests with a `RequestId` each, three outboxes (replies,
// notices, retired replies), forgetting a request, and no deadline.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine-shell/shell.hpp"
#include "tavrin-vask/machine.hpp"

namespace tavrin_vask {

inline constexpr std::string_view kShellLog = "tavrin_vask";

class VaskShell {
 public:
  using Core = machine_shell::Shell<VaskMachine>;

  // Builds the machine and the shell and installs the REST notifier (weak).
  // The submitter runs every pump on the lane "tavrin-vask", label "pump"
  // (`machine_shell::lane_submitter`).
  static std::shared_ptr<VaskShell> create(std::shared_ptr<machine_shell::RestPort> rest,
                                           std::shared_ptr<machine_shell::SessionPort> session,
                                           std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                           machine_shell::Clock clock = {});

  // ---- frame thread ----
  RequestId catalogue();
  RequestId describe(std::string schema);
  RequestId query(QueryArgs args);
  RequestId explain(QueryArgs args);
  RequestId execute(ExecuteArgs args);
  RequestId history(std::string schema, std::string table, std::string row_id);
  // A drop; with the token of a `DropConfirm` notice, the confirmed drop.
  RequestId drop_schema(std::string schema, std::optional<std::string> confirm_token = std::nullopt);
  // The id's replies waiting for the slot move to the retired outbox, its
  // drop notices go, and a reply that lands later is retired too: it never
  // reaches the slot.
  RequestId forget(RequestId id);
  void ingest(machine_shell::SessionItem item) { core_->ingest(std::move(item)); }
  void pump_if_needed() { core_->pump_if_needed(); }
  void schedule_pump() { core_->schedule_pump(); }
  // Requests queued that no pump has been submitted for (see `machine_shell::Shell::woken`).
  bool woken() const { return core_->woken(); }
  std::vector<StoreReply> take_replies() { return core_->take_outbox(); }
  std::vector<VaskNotice> take_notices() { return core_->take_side(); }
  std::vector<StoreReply> take_retired();
  // The failed catalogue's retry: the frame tick's "data" door pumps then.
  std::optional<std::int64_t> next_due() const { return core_->next_due(); }
  bool has_pending() const { return core_->has_pending(); }

  // ---- pool thread ----
  static void pump(const std::shared_ptr<VaskShell>& shell, const machine_shell::Notify& notify) {
    Core::pump(shell->core_, notify);
  }

  const std::shared_ptr<Core>& core() const { return core_; }

 private:
  struct Retired {
    std::mutex mu;
    std::vector<StoreReply> replies;
    std::mutex forgotten_mu;
    std::set<RequestId> forgotten;
    bool is_forgotten(std::optional<RequestId> id) {
      if (!id) return false;
      std::lock_guard lock(forgotten_mu);
      return forgotten.contains(*id);
    }
  };

  RequestId ask(VaskRequest request);

  std::shared_ptr<Core> core_;
  std::shared_ptr<Retired> retired_;
};

}  // namespace tavrin_vask
