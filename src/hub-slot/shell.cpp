#include "hub-slot/shell.hpp"

#include <cstdio>

#include "base/log.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/hub.hpp"
#include "pipeline/catalogue.hpp"
#include "tavrin-hub/model.hpp"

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

const hub::Account& HubShell::local_account() const {
  if (const MockHub* m = mock()) return m->local_user;
  return std::get<std::shared_ptr<LiveArm>>(arm)->local_user;
}

std::shared_ptr<ShellCell> mock_corpus(std::span<const hub::Account> people) {
  TAVRIN_ASSERT(!people.empty(), "the corpus has a local user");
  HubShell shell;
  shell.arm = MockHub{people.front(), std::nullopt, hub::mock::item_kind_table()};
  return std::make_shared<ShellCell>("the hub shell", std::move(shell));
}

std::vector<CreatedChannel> drain_shell_events(ShellCell& cell) {
  auto shell = cell.hold();
  if (LiveArm* live = shell->live()) {
    for (auto& [name, id] : live->hub.take_created()) shell->created.push_back({std::move(name), std::move(id)});
  }
  return std::exchange(shell->created, {});
}

std::vector<std::string> take_announced_channels(ShellCell& cell) {
  auto shell = cell.hold();
  LiveArm* live = shell->live();
  if (live == nullptr) return {};
  return std::exchange(live->announced_channels, {});
}

std::optional<std::string> feed_target(ShellCell& cell, std::size_t item_index, std::string_view text) {
  auto shell = cell.hold();
  if (shell->mock() != nullptr) return std::string(text);
  const LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return std::nullopt;
  std::optional<std::string> id = live->hub.model->channel_id_of(item_index);
  if (id && id->empty()) return std::nullopt;
  return id;
}

std::vector<std::string> channel_keys(ShellCell& cell, std::string_view name) {
  auto shell = cell.hold();
  const LiveArm* live = shell->live();
  std::vector<std::string> out;
  if (live == nullptr || !live->hub.model) return out;
  // A new channel is a plain one, listed under its key's last part as the
  // rail titles it.
  for (const auto& v : live->hub.model->channel_views)
    if (v.kind == pipeline::catalogue::ChannelKind::Plain && pipeline::catalogue::parse_key(v.channel_name) == name &&
        !v.channel_id.empty())
      out.push_back(v.channel_id);
  return out;
}

}  // namespace hub_slot
