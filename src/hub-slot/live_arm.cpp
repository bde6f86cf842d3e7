// The live shell, its feed-index link, the live refresh and the live pass of
// the intent drain.
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/pane.hpp"

#include <atomic>

#include <fmt/format.h>

namespace hub_slot {

std::shared_ptr<ShellCell> live_shell(std::shared_ptr<auth::SessionShared> session,
                                      std::shared_ptr<auth::RestClient> rest, hub::Account local, LineSink lines) {
  lines(
      "[hub] live: every hosting reads the ONE fed shell -- history replays on follow, selection and reconnect (one "
      "page per channel/session); read state not persisted (OPEN.md)\n");
  HubShell shell;
  shell.arm = std::make_shared<LiveArm>(std::move(session), std::move(rest), std::move(local));
  shell.lines = std::move(lines);
  return std::make_shared<ShellCell>("the hub shell", std::move(shell));
}

std::string attach(ShellCell& cell, ui_shell::WorkerPool pool) {
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t n = counter.fetch_add(1);
  auto link = std::make_shared<FeedIndexLink>(FeedIndexLink{fmt::format("hub.feed-index#{}", n), std::move(pool), {},
                                                            std::nullopt, nullptr});
  auto shell = cell.hold();
  if (LiveArm* live = shell->live(); live != nullptr && live->hub.model) link->installed = live->hub.model->feed_index;
  shell->feed_index = link;
  return link->key;
}

void live_refresh(LiveArm& arm, hub::HubPane& pane) {
  std::optional<std::uint64_t> selected = pane.selected_channel();
  // Only a pane that follows its rail (conversation kind 0) takes a channel
  // the user did not choose: an assistant's pane before its session shows
  // none, so its composer has nowhere to send.
  const bool follows_rail = pane.conversation_kind() == 0;
  if (std::optional<tavrin_hub::PaneRefresh> refreshed = arm.hub.pane_refresh(selected, follows_rail)) {
    // A pane with no selection takes the rail's first row first, so the
    // view adopted is that channel's.
    if (refreshed->select_first) {
      pane.select_channel(true, *refreshed->select_first);
      selected = pane.selected_channel();
    }
    pane.adopt_view(refreshed->view);
  }
  if (!std::holds_alternative<tavrin_hub::connection::Ready>(arm.hub.connection)) return;
  if (!selected) {
    arm.selection_followed.reset();
    return;
  }
  if (arm.selection_followed == *selected || !arm.hub.model) return;
  const std::string* key = arm.hub.model->channel_ids.text_of(*selected);
  if (key == nullptr || key->empty()) return;
  arm.selection_followed = *selected;
  request_history(arm, *key);
}

bool live_drain_pass(HubShell& shell, LiveArm& arm, std::vector<hub::HubIntent> intents, std::uint64_t now) {
  const std::uint64_t creations_answered = arm.hub.creations_answered;
  bool changed = arm.hub.handle_intent(std::move(intents), now);
  changed |= arm.hub.pump();
  changed |= arm.hub.creations_answered != creations_answered;
  std::vector<std::string> notices = arm.hub.take_notices();
  if (std::optional<tavrin_hub::InspectPayload> inspect = arm.hub.take_inspect()) {
    shell.inspect_request = InspectRequest{inspect->item_id, 0,
                                           inspect->time,    std::move(inspect->kind),
                                           std::move(inspect->document), std::move(inspect->channel),
                                           inspect->run_state};
    shell.inspection.reset();
  }
  if (std::optional<tavrin_hub::AccessRequest> access = arm.hub.take_access_request())
    shell.access_request = std::pair{std::move(access->channel_id), std::move(access->text)};
  if (changed) ++shell.version;
  shell.post_notices(notices);
  return changed;
}

}  // namespace hub_slot
