// The wire machine: state, following, the channel subscriptions, the
// session events and the step.
#include "tavrin-wire/machine.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace tavrin_wire {

namespace {
constexpr std::string_view kHeartbeat = "ServerHeartbeat";

std::uint64_t unsigned_ms(std::int64_t ms) { return ms < 0 ? 0 : static_cast<std::uint64_t>(ms); }
}  // namespace

std::string debug_text(const kernel::CommandReply& reply) {
  if (const auto* ok = std::get_if<kernel::ReplyOk>(&reply)) {
    return base::debug_record("Ok", {{"type_id", base::debug_quote(ok->type_id)}, {"raw", base::debug_quote(ok->raw)}});
  }
  if (std::holds_alternative<kernel::TimedOut>(reply)) return "TimedOut";
  return "Unavailable";
}

WireMachine::WireMachine(DocumentDecoder decode_document) : decode_document_(std::move(decode_document)) {}

// ---- following ------------------------------------------------------------------

void WireMachine::follow(const wire::FeedAddress& feed) {
  if (!followed.insert(feed).second) return;
  live[feed] = feed_is_live(feed);
  if (!channels.contains(feed.channel)) {
    ++generation;
    channels.emplace(feed.channel, ChannelSubscription{std::nullopt, generation, true, false});
  }
  history_wanted.push_back(feed);
}

void WireMachine::unfollow(const wire::FeedAddress& feed) {
  if (followed.erase(feed) == 0) return;
  live.erase(feed);
  fire_ids.erase(feed);
  std::erase(history_wanted, feed);
  for (const wire::FeedAddress& other : followed)
    if (other.channel == feed.channel) return;
  const auto it = channels.find(feed.channel);
  if (it == channels.end()) return;
  std::optional<std::string> id = std::move(it->second.subscription_id);
  channels.erase(it);
  if (id) hang_up(*id);
}

void WireMachine::hang_up(const std::string& subscription_id) {
  ++hang_up_counter;
  std::string correlation = fmt::format("unfollow-{}-{}", subscription_id, hang_up_counter);
  const std::uint64_t id =
      base.issue(tavrin::commands::unsubscribe_channel(subscription_id, std::move(correlation)), unsigned_ms(now_ms));
  commands[id] = PendingCommand{PendingCommand::HangUp{}};
}

// ---- session events ----------------------------------------------------------------

void WireMachine::hand_batch(std::vector<kernel::IngestItem>& batch) {
  if (batch.empty()) return;
  base.ingest(std::exchange(batch, {}), unsigned_ms(now_ms));
}

void WireMachine::on_session_events(std::vector<auth::SessionEvent> incoming) {
  std::vector<kernel::IngestItem> batch;
  for (auth::SessionEvent& event : incoming) {
    if (auto* m = std::get_if<auth::event::Message>(&event)) {
      std::string& type = m->message.type_id;
      if (type == kHeartbeat) continue;
      if (type == tavrin::kEventNotification) {
        on_notification(std::move(m->message.text), std::move(m->message.document));
        continue;
      }
      // The session's reading goes on with the frame: an asset frame is not
      // read again by the kernel.
      batch.emplace_back(kernel::ReadFrame{tavrin::Frame{std::move(type), std::move(m->message.text)},
                                           std::move(m->message.document), std::nullopt});
      continue;
    }
    hand_batch(batch);
    if (auto* a = std::get_if<auth::event::Authenticated>(&event)) {
      on_ready(std::move(a->user_email), std::move(a->server_version));
    } else if (std::holds_alternative<auth::event::Disconnected>(event)) {
      on_lost();
    }
    // Reconnecting: a state event with nothing to do beyond the batch.
  }
  // The last batch goes over even when empty: the base's flush and the
  // expiry of overdue commands run on every pump.
  base.ingest(std::move(batch), unsigned_ms(now_ms));
}

void WireMachine::on_ready(std::string first, std::string second) {
  ready = true;
  std::vector<kernel::IngestItem> one;
  one.emplace_back(kernel::Registered{std::move(first), std::move(second)});
  base.ingest(std::move(one), unsigned_ms(now_ms));
  if (link != wire::LinkState::Up) {
    link = wire::LinkState::Up;
    link_changed = true;
  }
  listing_wanted = true;
  for (auto& [channel, entry] : channels) {
    entry.subscription_id.reset();
    entry.resubscribe = true;
    entry.refused = false;
  }
  history_wanted.assign(followed.begin(), followed.end());
  replay_deferred();
}

void WireMachine::on_lost() {
  ready = false;
  std::vector<kernel::IngestItem> one;
  one.emplace_back(kernel::Break{});
  base.ingest(std::move(one), unsigned_ms(now_ms));
  if (link != wire::LinkState::Down) {
    link = wire::LinkState::Down;
    link_changed = true;
  }
}

// ---- the step ---------------------------------------------------------------------

void WireMachine::tick(std::int64_t now) {
  now_ms = now;
  if (base.ready() && !scheduler_subscribed) {
    base.issue(tavrin::commands::subscribe_channel(kSchedulerChannel, now_ms), unsigned_ms(now_ms));
    scheduler_subscribed = true;
  }
  // The failed listing's retry: asked for as any trigger asks.
  if (listing_retry.take(now_ms)) listing_wanted = true;
  if (ready && listing_wanted) {
    const bool open = std::ranges::any_of(
        jobs, [](const auto& j) { return std::holds_alternative<JobKind::Listing>(j.second.kind); });
    if (!open) {
      listing_wanted = false;
      listing_retry.cancel();
      auth::RestRequest get;
      get.method = auth::RestMethod::Get;
      get.path = scheduled::kSchedulesPath;
      queue_rest(std::move(get), JobKind{JobKind::Listing{}});
    }
  }
  if (base.ready()) {
    static const std::array<std::string, 1> kTypes{std::string(kCompleteEvent)};
    for (auto& [channel, entry] : channels) {
      if (!entry.resubscribe) continue;
      entry.resubscribe = false;
      const std::uint64_t id =
          base.issue(tavrin::commands::subscribe_channel_types(channel, kTypes, now_ms), unsigned_ms(now_ms));
      commands[id] = PendingCommand{PendingCommand::Subscribe{channel, entry.generation}};
    }
  }
  if (ready) request_history();
  for (tavrin::Frame& f : base.take_outbound()) outbound_socket.push_back({std::move(f.type), std::move(f.body)});
  apply_command_replies();
  run_watchdog();
  if (link_changed) {
    link_changed = false;
    events_new.push_back({wire::WireEvent::Connection{link}});
  }
  if (listing_rows) {
    events_new.push_back({std::move(*listing_rows)});
    listing_rows.reset();
  }
  for (wire::WireEvent& e : events_new) events.push_back(std::move(e));
  events_new.clear();
  for (wire::LandedItem& item : staged) landed.push_back(std::move(item));
  staged.clear();
}

void WireMachine::apply_command_replies() {
  for (kernel::CommandOutcome& outcome : base.take_outcomes()) {
    const auto it = commands.find(outcome.ticket);
    if (it == commands.end()) continue;
    PendingCommand command = std::move(it->second);
    commands.erase(it);
    const auto* ok = std::get_if<kernel::ReplyOk>(&outcome.reply);
    if (std::holds_alternative<PendingCommand::HangUp>(command.kind)) {
      if (!ok) continue;
      auto reply = tavrin::commands::decode_unsubscribe_reply(ok->type_id, ok->body());
      if (reply && !reply->accepted) {
        base::log::info(kMachineLog, "[tavrin-wire] the hang-up was refused: {}", base::log_safe(reply->text));
      }
      continue;
    }
    const auto& sub = std::get<PendingCommand::Subscribe>(command.kind);
    const auto entry = channels.find(sub.channel);
    const bool current = entry != channels.end() && entry->second.generation == sub.generation;
    std::optional<tavrin::commands::SubscribeReply> reply;
    if (ok) reply = tavrin::commands::decode_subscribe_reply(ok->type_id, ok->body());
    if (!reply) {
      if (std::holds_alternative<kernel::Unavailable>(outcome.reply)) {
        if (current) entry->second.resubscribe = true;
      } else {
        base::log::warn(kMachineLog, "[tavrin-wire] the feed subscription on {} did not answer: {}",
                        base::log_safe(sub.channel), base::log_safe(debug_text(outcome.reply), 400));
      }
      continue;
    }
    if (reply->accepted) {
      if (current) {
        entry->second.subscription_id = std::move(reply->subscription_id);
      } else {
        base::log::info(kMachineLog, "[tavrin-wire] a stale feed subscription arrived; releasing it");
        hang_up(reply->subscription_id);
      }
      continue;
    }
    base::log::warn(kMachineLog, "[tavrin-wire] the feed subscription on {} was refused: {}",
                    base::log_safe(sub.channel), base::log_safe(reply->message));
    if (current) entry->second.refused = true;
  }
}

std::optional<std::int64_t> WireMachine::next_deadline() const {
  std::optional<std::int64_t> due = machine_shell::earliest(base.pending().next_deadline(), listing_retry.deadline());
  // Only the oldest hand-out holds the lane (`run_watchdog`).
  if (released < handed_out) {
    if (const auto at = handed_at.find(released); at != handed_at.end())
      due = machine_shell::earliest(due, at->second + kDecodeWatchdogMs);
  }
  return due;
}

bool WireMachine::has_pending() const {
  return !jobs.empty() || !outbound_rest.empty() || !outbound_socket.empty() || !commands.empty();
}

}  // namespace tavrin_wire
