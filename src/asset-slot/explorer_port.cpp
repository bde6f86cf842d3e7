// The production port over the explorer shell: every call forwards.
#include "asset-slot/explorer_port.hpp"

#include "tavrin-explorer/lib.hpp"

namespace asset_slot {

namespace {

// Adapts an ExplorerShell to the port interface by passing calls straight on, with no state, lock
// or check of its own. Arguments taken by value are moved into the shell, and results come back
// unchanged. The factory returns the adapter as the base type, so users of the port need not know
// the shell's class.
class ShellPort final : public ExplorerPort {
 public:
  explicit ShellPort(std::shared_ptr<tavrin_explorer::ExplorerShell> shell) : shell_(std::move(shell)) {}

  void ingest(machine_shell::SessionItem item) override { shell_->ingest(std::move(item)); }
  void kick() override { shell_->kick(); }
  void schedule_pump() override { shell_->schedule_pump(); }
  std::optional<std::int64_t> next_due() const override { return shell_->next_due(); }
  bool is_busy() const override { return shell_->is_busy(); }
  bool woken() const override { return shell_->woken(); }

  machine_shell::RequestId history(std::string node_id) override { return shell_->history(std::move(node_id)); }
  // The version is already 32 bits wide here; AssetSlot::request_text() refuses larger numbers
  // before it narrows them.
  machine_shell::RequestId request(std::string node_id, std::optional<std::uint32_t> version) override {
    return shell_->request(std::move(node_id), version);
  }
  // The base keeps 64 bits in this signature, and AssetSlot::commit_reported() holds it to the
  // 32-bit range before calling.
  machine_shell::RequestId save(std::string node_id, std::uint64_t base, std::string text) override {
    return shell_->save(std::move(node_id), base, std::move(text));
  }

  std::vector<tavrin_explorer::ExplorerAnswer> take_answers() override { return shell_->take_answers(); }
  std::optional<std::string> take_notice() override { return shell_->take_notice(); }
  std::optional<explorer_core::Graph> take_outcome() override { return shell_->take_outcome(); }
  std::optional<std::string> take_world_failure() override { return shell_->take_world_failure(); }

  bool serves_node(std::string_view node_id) override { return shell_->serves_node(node_id); }
  std::optional<std::string> node_of_asset(std::int64_t asset_id) override { return shell_->node_of_asset(asset_id); }
  std::optional<tavrin_explorer::NodeRef> node_ref(std::string_view node_id) override {
    return shell_->node_ref(node_id);
  }
  std::optional<tavrin_explorer::ToolDetails> tool_details(std::string_view node_id) override {
    return shell_->tool_details(node_id);
  }
  std::vector<std::string> missing_parts() override { return shell_->missing_parts(); }

 private:
  // Shared, so the shell lives at least as long as the port. It must not be null, since the
  // methods dereference it unchecked.
  std::shared_ptr<tavrin_explorer::ExplorerShell> shell_;
};

}  // namespace

std::shared_ptr<ExplorerPort> shell_port(std::shared_ptr<tavrin_explorer::ExplorerShell> shell) {
  return std::make_shared<ShellPort>(std::move(shell));
}

}  // namespace asset_slot
