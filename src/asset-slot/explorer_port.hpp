#pragma once
// The asset slot's live arm as the slot reaches it: the few operations of
// the explorer shell (tavrin-explorer) that the slot and the Define section
// use, behind a small interface so that tests can stand a scripted shell in
// its place. `shell_port` is the production form over `ExplorerShell`.
//
// Frame thread only; every call goes through the shell's own locks and
// returns at once (the shell's pump job runs on the "ctl" pool).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer-core/graph.hpp"
#include "machine-shell/ports.hpp"
#include "tavrin-explorer/graph.hpp"
#include "tavrin-explorer/machine.hpp"

namespace tavrin_explorer {
class ExplorerShell;
}

namespace asset_slot {

class ExplorerPort {
 public:
  virtual ~ExplorerPort() = default;

  // ---- the shell's pump and the session ----
  virtual void ingest(machine_shell::SessionItem item) = 0;
  // Submits the shell's pump job when input arrived since the last kick.
  virtual void kick() = 0;
  // Submits the pump job now (its deadline, "asset.job.due", elapsed).
  virtual void schedule_pump() = 0;
  virtual std::optional<std::int64_t> next_due() const = 0;
  virtual bool is_busy() const = 0;
  // Whether input arrived that no kick has submitted a pump for yet.
  virtual bool woken() const = 0;

  // ---- requests (one counter for all three; ids from 1) ----
  virtual machine_shell::RequestId history(std::string node_id) = 0;
  virtual machine_shell::RequestId request(std::string node_id, std::optional<std::uint32_t> version) = 0;
  virtual machine_shell::RequestId save(std::string node_id, std::uint64_t base, std::string text) = 0;

  // ---- what pumps published ----
  virtual std::vector<tavrin_explorer::ExplorerAnswer> take_answers() = 0;
  // The detail of the last failed save (or other notice), taken once.
  virtual std::optional<std::string> take_notice() = 0;
  // The newest world graph, taken once (the Define section's).
  virtual std::optional<explorer_core::Graph> take_outcome() = 0;
  // The newest world fetch failure, taken once (the Define section's).
  virtual std::optional<std::string> take_world_failure() = 0;

  // ---- the world's snapshot ----
  virtual bool serves_node(std::string_view node_id) = 0;
  virtual std::optional<std::string> node_of_asset(std::int64_t asset_id) = 0;
  virtual std::optional<tavrin_explorer::NodeRef> node_ref(std::string_view node_id) = 0;
  virtual std::optional<tavrin_explorer::ToolDetails> tool_details(std::string_view node_id) = 0;
  // The parts of the world that failed and are fetched again, as the
  // missing line names them; empty when nothing is missing.
  virtual std::vector<std::string> missing_parts() = 0;
};

// The production port over the explorer shell.
std::shared_ptr<ExplorerPort> shell_port(std::shared_ptr<tavrin_explorer::ExplorerShell> shell);

}  // namespace asset_slot
