#include "hub-slot/shell.hpp"

#include <cstdio>

#include "base/log.hpp"
#include "hub/hub.hpp"

namespace hub_slot {

void stderr_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void HubShell::post_notices(std::span<const std::string> texts) {
  for (const std::string& text : texts) {
    base::log::warn("tavrin_client::hub_slot", "[hub] {}", hub::log_text(text));
    notice = text;
    notice_serial = ++notice_count;
    ++version;
  }
}

void HubShell::set_inspection(std::optional<Inspection> next) {
  inspect_request.reset();
  inspection = std::move(next);
}

std::shared_ptr<ShellCell> mock_corpus(std::span<const hub::Account> people) {
  TAVRIN_ASSERT(!people.empty(), "the corpus has a local user");
  HubShell shell;
  shell.arm = MockHub{people.front(), std::nullopt, hub::mock::item_kind_table()};
  return std::make_shared<ShellCell>("the hub shell", std::move(shell));
}

std::vector<CreatedChannel> drain_shell_events(ShellCell& cell) {
  auto shell = cell.hold();
  return std::exchange(shell->created, {});
}

std::optional<std::string> feed_target(ShellCell& cell, std::size_t, std::string_view text) {
  return feed_target_by_text(cell, text);
}

std::optional<std::string> feed_target_by_text(ShellCell& cell, std::string_view text) {
  auto shell = cell.hold();
  if (shell->mock() != nullptr) return std::string(text);
  return std::nullopt;
}

}  // namespace hub_slot
