#pragma once
// The explorer shell and the tree chart node kinds.
//
// `ExplorerShell` is the thread-safe wrapper around the explorer machine:
// the frame thread queues history, read and save requests (ids from 1, one
// counter for all three), hands over session items and takes what pumps
// publish (the graph model, the world failure and save notice texts, the
// answers) or asks the shared snapshot; a pump job on the "ctl" pool (lane
// "tavrin-explorer", "asset.pump.job") runs the machine. Frame-thread calls
// hold a queue or outbox lock only for a move, and never wait on a pump
// except when queuing a request while a pump hands requests over.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer-core/config.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-explorer/machine.hpp"

namespace tavrin_explorer {

inline constexpr std::string_view kShellLog = "tavrin_explorer";
inline constexpr std::string_view kPumpLane = "tavrin-explorer";
inline constexpr std::string_view kPumpJob = "asset.pump.job";

using explorer_core::explorer_config;
using explorer_core::ExplorerConfig;
using explorer_core::Rgba;

// How the tree chart draws a TEMPLATE node of one type.
struct TreeNodeKind {
  std::string key;
  std::string display;
  std::string_view icon;
  Rgba light_fill, light_ink, dark_fill, dark_ink;
  friend bool operator==(const TreeNodeKind&, const TreeNodeKind&) = default;
};
// The nine known node types, in their fixed order.
std::vector<TreeNodeKind> tree_node_kinds();

class ExplorerShell {
 public:
  using Core = machine_shell::Shell<ExplorerMachine>;

  static std::shared_ptr<ExplorerShell> create(std::shared_ptr<machine_shell::SessionPort> session,
                                               std::shared_ptr<machine_shell::RestPort> rest,
                                               std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                               machine_shell::Clock clock = {});
  // The production form: `Pool` offers `submit_lane(lane, label, job)`.
  template <class Pool>
  static std::shared_ptr<ExplorerShell> create_on_pool(std::shared_ptr<machine_shell::SessionPort> session,
                                                       std::shared_ptr<machine_shell::RestPort> rest, Pool pool) {
    return create(std::move(session), std::move(rest),
                  machine_shell::lane_submitter(std::move(pool), std::string(kPumpLane), kPumpJob));
  }

  // ---- frame thread ----
  // Copies the item in; schedules nothing.
  void ingest(machine_shell::SessionItem item) { core_->ingest(std::move(item)); }
  // Submits a pump when input arrived since the last kick (true at start).
  void kick() { core_->pump_if_needed(); }
  void schedule_pump() { core_->schedule_pump(); }
  // Requests queued that no pump has been submitted for (see `machine_shell::Shell::woken`).
  bool woken() const { return core_->woken(); }
  std::optional<std::int64_t> next_due() const { return core_->next_due(); }
  bool is_busy() const { return core_->has_pending(); }

  RequestId history(std::string node_id);
  RequestId request(std::string node_id, std::optional<std::uint32_t> version);
  RequestId save(std::string node_id, std::uint64_t base, std::string text);

  std::optional<Graph> take_outcome();
  std::optional<std::string> take_world_failure();
  std::optional<std::string> take_notice();
  std::vector<ExplorerAnswer> take_answers() { return core_->take_outbox(); }

  std::optional<std::string> node_of_asset(std::int64_t asset_id);
  std::optional<NodeRef> node_ref(std::string_view node_id);
  std::optional<ToolDetails> tool_details(std::string_view node_id);
  bool serves_node(std::string_view node_id);
  // What the shown library lacks while it is fetched again (the snapshot's
  // `missing`).
  std::vector<std::string> missing_parts();

  // ---- pool thread ----
  static void pump(const std::shared_ptr<ExplorerShell>& shell, const machine_shell::Notify& notify) {
    Core::pump(shell->core_, notify);
  }
  const std::shared_ptr<Core>& core() const { return core_; }

 private:
  // Folds the batches pumps published into the slots below; the newest
  // value of each kind wins.
  void drain_locked();
  std::shared_ptr<const ExplorerSnapshot> current_snapshot();

  std::shared_ptr<Core> core_;
  std::mutex published_mu_;
  std::optional<Graph> model_;
  std::optional<std::string> world_failure_;
  std::optional<std::string> notice_;
  std::shared_ptr<const ExplorerSnapshot> snapshot_;
};

}  // namespace tavrin_explorer
