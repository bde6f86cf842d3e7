// LiveHub: the messages the user sent. A message is kept from the moment it
// was entered: shown at once in its channel with the time it was entered,
// issued once the session is Ready (a session that is down keeps it, and it
// goes out after the reconnection, once and in the order entered), and kept
// as failed with its send-again link when the service refuses it or never
// answers. An accepted message stays on show until the service's copy of it
// is in the transcript, so it never blinks out in between.
#include <fmt/format.h>

#include <algorithm>

#include "base/log.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/replies.hpp"

namespace tavrin_hub {
namespace {

constexpr std::string_view kSendType = "SendEventRequestDTO";

std::string status_line(const OutgoingMessage& m) {
  using State = OutgoingMessage::State;
  switch (m.state) {
    case State::Waiting: return fmt::format("*{}*", live::kNotYetSent);
    case State::Sending:
    case State::Sent: return fmt::format("*{}*", live::kSending);
    case State::Failed:
      return fmt::format("*{}* \u00b7 [{}](resend:{})", fmt::format(fmt::runtime(live::kNotSent), m.reason),
                         live::kSendAgain, m.item);
  }
  return {};
}

}  // namespace

void LiveHub::show_outgoing(const OutgoingMessage& m) {
  if (!model) return;
  Author author{0, model->user, model->user, 0, 0};
  for (const User& p : model->people)
    if (p.principal.text == model->user) {
      if (!p.display.empty()) author.name = p.display;
      author.has_photo = p.photo == identity_core::PhotoState::Present ? 1 : 0;
      break;
    }
  model->upsert_live_item(
      hub::TranscriptItem::make(m.item, m.channel, m.entered_at, kind::message, m.text + "\n\n" + status_line(m)),
      LiveAttachment{std::move(author), std::nullopt});
}

bool LiveHub::queue_message(std::uint64_t channel, std::string text, std::uint64_t now_ms) {
  now = now_ms;
  if (!model || !model->channel_id_of(channel)) {
    base::log::warn(kLiveLog, "[tavrin-hub] send to unknown channel {}; dropped", channel);
    return false;
  }
  OutgoingMessage m;
  m.item = model->item_ids.intern_key(fmt::format("outgoing:{}", ++outgoing_counter));
  m.channel = channel;
  m.text = std::move(text);
  m.entered_at = static_cast<std::int64_t>(std::min<std::uint64_t>(now, INT64_MAX));
  if (!kernel.ready())
    base::log::info(kLiveLog, "[tavrin-hub] message of {} bytes to channel {} kept until the session is ready",
                    m.text.size(), channel);
  show_outgoing(m);
  outbox.push_back(std::move(m));
  flush_outbox();
  return true;
}

bool LiveHub::resend_message(std::uint64_t item, std::uint64_t now_ms) {
  now = now_ms;
  auto it = std::find_if(outbox.begin(), outbox.end(), [&](const OutgoingMessage& m) { return m.item == item; });
  if (it == outbox.end() || it->state != OutgoingMessage::State::Failed) {
    base::log::warn(kLiveLog, "[tavrin-hub] send-again of item #{}: no failed message; dropped", item);
    return false;
  }
  it->state = OutgoingMessage::State::Waiting;
  it->reason.clear();
  show_outgoing(*it);
  flush_outbox();
  return true;
}

bool LiveHub::flush_outbox() {
  if (!model || !kernel.ready()) return false;
  bool changed = false;
  for (OutgoingMessage& m : outbox) {
    if (m.state != OutgoingMessage::State::Waiting) continue;
    std::optional<tavrin::Command> cmd = live::send_message(*model, m.channel, m.text, m.entered_at);
    if (!cmd) {
      // The channel left the catalogue while the message waited.
      m.state = OutgoingMessage::State::Failed;
      m.reason = "the channel is gone";
      show_outgoing(m);
      changed = true;
      continue;
    }
    m.frame_body = cmd->body;
    m.ticket = kernel.issue(std::move(*cmd), now);
    m.state = OutgoingMessage::State::Sending;
    show_outgoing(m);
    changed = true;
  }
  return changed;
}

bool LiveHub::outbox_refused(const tavrin::Frame& frame) {
  if (frame.type != kSendType) return false;
  for (OutgoingMessage& m : outbox) {
    if (m.state != OutgoingMessage::State::Sending || m.frame_body != frame.body) continue;
    // Never left the client: it waits for the next Ready, and the command
    // the kernel still waits on is no longer this message's.
    m.state = OutgoingMessage::State::Waiting;
    if (m.ticket) m.refused_tickets.push_back(*m.ticket);
    m.ticket.reset();
    show_outgoing(m);
    return true;
  }
  return false;
}

bool LiveHub::outbox_outcome(const kernel::CommandOutcome& outcome) {
  const auto refused = [&](const OutgoingMessage& m) {
    return std::find(m.refused_tickets.begin(), m.refused_tickets.end(), outcome.ticket) != m.refused_tickets.end();
  };
  auto it = std::find_if(outbox.begin(), outbox.end(),
                         [&](const OutgoingMessage& m) { return m.ticket == outcome.ticket || refused(m); });
  if (it == outbox.end()) return false;
  OutgoingMessage& m = *it;
  const auto* ok = std::get_if<kernel::ReplyOk>(&outcome.reply);
  if (m.ticket != outcome.ticket) {
    // A refused frame's command: it ends here, and only a reply (the
    // service's answer to the message, taken by the older command first)
    // says anything of the message.
    std::erase(m.refused_tickets, outcome.ticket);
    if (!ok) return true;
  }
  m.ticket.reset();
  if (ok) {
    const std::optional<tavrin::commands::SendReply> reply = tavrin::commands::decode_send_reply(ok->type_id, ok->body());
    if (reply && reply->accepted) {
      m.state = OutgoingMessage::State::Sent;
      m.event_id = reply->event_id;
      return settle_outbox();
    }
    m.state = OutgoingMessage::State::Failed;
    m.reason = !reply ? std::string("the reply could not be read")
                      : reply->message.empty() ? std::string("the service refused it") : reply->message;
  } else if (std::holds_alternative<kernel::TimedOut>(outcome.reply)) {
    m.state = OutgoingMessage::State::Failed;
    m.reason = "no reply from the server";
  } else {
    // Refused by a kernel that was not Ready: waits for the next Ready.
    m.state = OutgoingMessage::State::Waiting;
  }
  base::log::info(kLiveLog, "[tavrin-hub] message #{} to channel {}: {}", m.item, m.channel,
                  m.state == OutgoingMessage::State::Failed ? "failed, kept with its send-again link"
                                                            : "waits for the next ready session");
  show_outgoing(m);
  return true;
}

bool LiveHub::settle_outbox() {
  if (!model) return false;
  bool changed = false;
  std::erase_if(outbox, [&](const OutgoingMessage& m) {
    if (m.state != OutgoingMessage::State::Sent) return false;
    if (!m.event_id.empty()) {
      const std::optional<std::uint64_t> handle = model->item_ids.lookup(m.event_id);
      if (!handle || model->items.get(*handle) == nullptr) return false;
    }
    model->items.remove(m.item);
    changed = true;
    return true;
  });
  return changed;
}

}  // namespace tavrin_hub
