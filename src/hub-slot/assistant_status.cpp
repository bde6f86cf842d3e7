/*
 * Answers questions about one assistant's conversation and starts or restarts it. Each function
 * takes the shell with `hold()` and keeps it until it returns, then branches on `live()`: the live
 * arm reads or opens the hub's session for the kind, while the mock arm has one `counterpart` to
 * go by. Only `start_assistant` changes anything, and it raises `shell->version` on every path,
 * which is how a hub window's `tick` notices.
 */
#include "hub-slot/assistant_status.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/counterpart.hpp"

namespace hub_slot {

using tavrin_hub::Assistant;
namespace st = tavrin_hub::assistant_state;

std::optional<std::string> assistant_status_line(ShellCell& cell, Assistant kind) {
  auto shell = cell.hold();
  if (LiveArm* live = shell->live()) {
    const tavrin_hub::AssistantSession* s = live->hub.assistant_session(kind);
    // No session yet reads as connecting here, while `assistant_failure` takes it as no failure
    // and `start_assistant` as free to open.
    if (s == nullptr) return std::string("Connecting…");
    if (std::holds_alternative<st::NotStarted>(s->state)) return std::string("Not started");
    if (std::holds_alternative<st::Resolving>(s->state) || std::holds_alternative<st::Requesting>(s->state))
      return std::string("Starting the conversation…");
    if (const auto* f = std::get_if<st::Failed>(&s->state))
      return "Could not start: " + tavrin_hub::failure_words(f->message);
    if (const auto* e = std::get_if<st::Ended>(&s->state)) return "Ended: " + e->message;
    // Any other state needs no line above the conversation.
    return std::nullopt;
  }
  if (kind == Assistant::AgentCreator) return std::string("Not available on the mock feed — run with TAVRIN_LIVE=1");
  if (!shell->mock()->counterpart) return std::string("Not started");
  return std::nullopt;
}

std::optional<std::string> assistant_failure(ShellCell& cell, Assistant kind) {
  auto shell = cell.hold();
  LiveArm* live = shell->live();
  if (live == nullptr) return std::nullopt;
  const tavrin_hub::AssistantSession* s = live->hub.assistant_session(kind);
  if (s == nullptr) return std::nullopt;
  // Only `Failed` counts. An `Ended` session gives none here, although `start_assistant` would
  // reopen it just the same.
  if (const auto* f = std::get_if<st::Failed>(&s->state)) return f->message;
  return std::nullopt;
}

bool assistant_available(ShellCell& cell, Assistant kind) {
  auto shell = cell.hold();
  return shell->live() != nullptr || kind == Assistant::Orchestrator;
}

bool start_assistant(ShellCell& cell, Assistant kind, const tavrin_hub::AssistantProfile& profile,
                     tavrin_hub::AssistantLaunch launch, std::optional<std::string> opening, std::uint64_t now,
                     bool restart) {
  auto shell = cell.hold();
  if (LiveArm* live = shell->live()) {
    tavrin_hub::LiveHub& hub = live->hub;
    bool started = false;
    if (restart) {
      started = hub.renew_assistant(kind, profile, std::move(launch), std::move(opening), now);
    } else {
      const tavrin_hub::AssistantSession* s = hub.assistant_session(kind);
      // A session that is resolving, requesting or already running is left alone, so a repeated
      // call without `restart` launches nothing and returns false.
      const bool openable = s == nullptr || std::holds_alternative<st::NotStarted>(s->state) ||
                            std::holds_alternative<st::Failed>(s->state) ||
                            std::holds_alternative<st::Ended>(s->state);
      if (openable) started = hub.open_assistant(kind, profile, std::move(launch), std::move(opening), now);
    }
    // If nothing was started, the fetches still pending belong to the session that goes on, so
    // they stay.
    if (started) {
      // The kind's earlier fetches are forgotten: their replies are dropped.
      std::erase_if(live->pending_listings, [kind](const auto& e) { return e.second == kind; });
      std::erase_if(live->pending_prompts, [kind](const auto& e) { return e.second == kind; });
    }
    hub.pump();
    ++shell->version;
    return started;
  }
  MockHub& mock = *shell->mock();
  if (kind == Assistant::AgentCreator) {
    base::log::warn(kSlotLog,
                    "[hub] {} has no conversation on the MOCK feed (there is one scripted counterpart, the "
                    "orchestrator's) -- run with TAVRIN_LIVE=1",
                    tavrin_hub::assistant_name(kind));
    ++shell->version;
    return false;
  }
  // Without `restart` an existing counterpart keeps its transcript, and the call still returns
  // true.
  if (restart || !mock.counterpart)
    mock.counterpart = hub::counterpart::greeting(hub::kCounterpartConversation, mock.local_user, std::int64_t(now));
  ++shell->version;
  return true;
}

}  // namespace hub_slot
