/*
 * Puts a thread-safe front on the explorer machine and supplies the tree chart's node colours.
 * Frame-thread calls queue a request under a fresh id and return that id, while pumps run the
 * machine elsewhere and leave batches of publications in the core. The take and lookup methods
 * lock `published_mu_`, fold those batches into one slot per kind, then either empty a slot or
 * share the snapshot. A first snapshot is in place before the shell is handed out, so lookups work
 * before any pump has run.
 */
#include "tavrin-explorer/lib.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"

namespace tavrin_explorer {

namespace {

// Splits 0xRRGGBB by shifting, with each cast keeping the low byte: 0xE8EAF6 gives 232, 234, 246.
// Alpha is fixed at opaque.
Rgba hex(std::uint32_t rgb) {
  return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), 1.0f};
}

}  // namespace

std::vector<TreeNodeKind> tree_node_kinds() {
  struct Row {
    std::string_view key, icon;
    std::uint32_t lf, li, df, di;
  };
  static constexpr Row kRows[] = {
      {"Repeat", "arrows-clockwise", 0xE8EAF6, 0x3949AB, 0x232A4D, 0xAAB6F0},
      {"WaitForEvent", "clock-counter-clockwise", 0xFFF3E0, 0x8D5A00, 0x3D2E12, 0xF0C070},
      {"Sequence", "rows", 0xE3F2FD, 0x1565C0, 0x1B2A3D, 0x90CAF9},
      {"Selector", "git-branch", 0xE0F2F1, 0x00695C, 0x15302D, 0x80CBC4},
      {"Condition", "check", 0xE8F5E9, 0x2E7D32, 0x1D3320, 0xA5D6A7},
      {"Template", "code", 0xF3E5F5, 0x6A1B9A, 0x2E1D33, 0xCE93D8},
      {"LLM", "robot", 0xFCE4EC, 0xAD1457, 0x3B1F2B, 0xF48FB1},
      {"MCP", "wrench", 0xFBE9E7, 0xBF360C, 0x3A241E, 0xFFAB91},
      {"PublishAgentOutput", "arrow-square-out", 0xE0F7FA, 0x006064, 0x16333A, 0x80DEEA},
  };
  std::vector<TreeNodeKind> out;
  out.reserve(std::size(kRows));
  // The key doubles as the display word. `icon` stays a view, which holds because it points at a
  // string literal.
  for (const Row& r : kRows) {
    out.push_back(TreeNodeKind{std::string(r.key), std::string(r.key), r.icon, hex(r.lf), hex(r.li), hex(r.df),
                               hex(r.di)});
  }
  return out;
}

std::shared_ptr<ExplorerShell> ExplorerShell::create(std::shared_ptr<machine_shell::SessionPort> session,
                                                     std::shared_ptr<machine_shell::RestPort> rest,
                                                     std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                                     machine_shell::Clock clock) {
  machine_shell::ShellConfig config;
  config.tag = "[tavrin-explorer]";
  config.target = std::string(kShellLog);
  config.timing_line = false;
  config.refused_line = [](std::string_view label) {
    return fmt::format("[tavrin-explorer] transport refused {} (guard closed); dropped -- reissues on Ready",
                       base::log_safe(label));
  };
  config.unserialisable_line = [](std::string_view label, std::string_view error) {
    return fmt::format("[tavrin-explorer] unserialisable outbound {}: {}", base::log_safe(label),
                       base::log_safe(error));
  };
  // Every publication (model, texts, snapshot) wakes the event loop.
  config.side_notifies_always = true;
  // An empty clock, the default argument, leaves the config's own clock in place.
  if (clock) config.clock = std::move(clock);
  auto shell = std::shared_ptr<ExplorerShell>(new ExplorerShell());
  ExplorerMachine machine;
  // Taken before the machine is moved into the core. `snapshot_` is never null from here on, since
  // `drain_locked` replaces it only with a non-null one.
  shell->snapshot_ = std::make_shared<const ExplorerSnapshot>(machine.snapshot());
  shell->core_ = Core::create({std::move(session), std::move(rest), std::move(pool)}, std::move(machine),
                              std::move(config));
  return shell;
}

RequestId ExplorerShell::history(std::string node_id) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(request::History{std::move(node_id), id});
  return id;
}

// Without a version the answer is for the head that the service names when the read is served.
RequestId ExplorerShell::request(std::string node_id, std::optional<std::uint32_t> version) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(request::Read{std::move(node_id), version, id});
  return id;
}

RequestId ExplorerShell::save(std::string node_id, std::uint64_t base, std::string text) {
  const RequestId id = core_->next_request_id();
  core_->queue_request(request::Save{std::move(node_id), std::move(text), base, id});
  return id;
}

// The caller holds `published_mu_`. A batch overwrites just the slots it fills, so a notice from
// an earlier batch survives a later one that carries a model alone.
void ExplorerShell::drain_locked() {
  for (ExplorerPublish& p : core_->take_side()) {
    if (p.model) model_ = std::move(p.model);
    if (p.world_failure) world_failure_ = std::move(p.world_failure);
    if (p.notice) notice_ = std::move(p.notice);
    if (p.snapshot) snapshot_ = std::move(p.snapshot);
  }
}

// Hands a model out once; a second call gives nothing until another is published. The drain may
// also fill the other slots, which wait for their own take.
std::optional<Graph> ExplorerShell::take_outcome() {
  std::lock_guard lock(published_mu_);
  drain_locked();
  return std::exchange(model_, std::nullopt);
}

std::optional<std::string> ExplorerShell::take_world_failure() {
  std::lock_guard lock(published_mu_);
  drain_locked();
  return std::exchange(world_failure_, std::nullopt);
}

std::optional<std::string> ExplorerShell::take_notice() {
  std::lock_guard lock(published_mu_);
  drain_locked();
  return std::exchange(notice_, std::nullopt);
}

// Returns a shared pointer, so callers search the immutable snapshot after the lock is released,
// and a later publication cannot change it under them.
std::shared_ptr<const ExplorerSnapshot> ExplorerShell::current_snapshot() {
  std::lock_guard lock(published_mu_);
  drain_locked();
  return snapshot_;
}

std::optional<std::string> ExplorerShell::node_of_asset(std::int64_t asset_id) {
  const auto s = current_snapshot();
  const auto it = s->node_of_asset.find(asset_id);
  // Copied out, since the snapshot may be freed once `s` goes.
  return it == s->node_of_asset.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<NodeRef> ExplorerShell::node_ref(std::string_view node_id) {
  const auto s = current_snapshot();
  const auto it = s->nodes.find(std::string(node_id));
  return it == s->nodes.end() ? std::nullopt : std::optional<NodeRef>(it->second);
}

std::optional<ToolDetails> ExplorerShell::tool_details(std::string_view node_id) {
  const auto s = current_snapshot();
  const auto it = s->tools.find(std::string(node_id));
  return it == s->tools.end() ? std::nullopt : std::optional<ToolDetails>(it->second);
}

bool ExplorerShell::serves_node(std::string_view node_id) { return current_snapshot()->serves_node(node_id); }

std::vector<std::string> ExplorerShell::missing_parts() { return current_snapshot()->missing; }

}  // namespace tavrin_explorer
