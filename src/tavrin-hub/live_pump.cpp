// LiveHub: the outbound queue onto the session, the command outcomes and
// what the user and the log are told of them, the store's diagnostics, and
// the next deadline.
#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/replies.hpp"

namespace tavrin_hub {
namespace {

// The frame type whose refusal is worded differently in transmit(): nothing sends an answer again
// by itself, so its log line must not promise a reissue.
constexpr std::string_view kAnswerType = "UserChoiceResponse";
// Upper limit on the outcomes kept for take_creation_outcome(); past it, entries are dropped even
// if nobody took them.
constexpr std::size_t kKeptCreationOutcomes = 32;

// A diagnostic that records a dropped inbound frame: the one warning that
// frame gets.
bool is_frame_drop(std::string_view text) {
  // Matches on the wording of the message, so a change to these texts in the store changes the log
  // level of such diagnostics and nothing else.
  return text.starts_with("undecodable frame") || text.starts_with("unknown event type");
}

}  // namespace

// Returns true only when the session took the frame. A body that cannot be serialised, a missing
// session and a refused send all give false, each with its own log line, and the caller decides
// what becomes of the frame.
bool LiveHub::transmit(const tavrin::Frame& frame) {
  if (auto checked = json::value_text(frame.body); !checked) {
    base::log::warn(kLiveLog, "[tavrin-hub] unserialisable outbound {}: {}", base::log_safe(frame.type, kLiveLogCap),
                    checked.error().display());
    return false;
  }
  if (session && session->send(frame.body)) return true;
  if (frame.type == kAnswerType) {
    // Answers leave only through here, and their echo waits for this
    // answer: a refused one is not lost, its question stays open.
    base::log::warn(kLiveLog,
                    "[tavrin-hub] transport refused {} (guard closed); the answer was not sent -- the question stands",
                    frame.type);
  } else {
    base::log::info(kLiveLog, "[tavrin-hub] transport refused {} (guard closed); dropped -- reissues on Ready",
                    base::log_safe(frame.type, kLiveLogCap));
  }
  return false;
}

// Empties the kernel's queue in order. A refused frame does not stop those after it.
// outbox_refused() puts a user's message back to waiting, and ignores frames of other types.
void LiveHub::send() {
  for (const tavrin::Frame& frame : kernel.take_outbound())
    if (!transmit(frame)) outbox_refused(frame);
}

// Builds the whole pane view with an empty selection to read the name as the rail shows it.
// Without a model, a known handle or a matching row, the id itself is returned, so callers always
// have something to print.
std::string LiveHub::channel_display_name(const std::string& channel_id) const {
  if (model) {
    if (auto handle = model->channel_ids.lookup(channel_id)) {
      const hub::HubView view = model->pane_view(hub_state, hub::Selection{}, kind_styles);
      for (const hub::RailEntry& row : view.rail_entries)
        if (row.id == *handle) return row.name;
    }
  }
  return channel_id;
}

// Offers one outcome in turn to the pending creations, the pending deletions, the outbox and every
// assistant. With no ReplyOk there are two cases: timed_out, or a command issued while the kernel
// was not ready. That is why each chain tests timed_out before !ok.
void LiveHub::on_outcome(const kernel::CommandOutcome& outcome, bool& changed) {
  const auto* ok = std::get_if<kernel::ReplyOk>(&outcome.reply);
  const bool timed_out = std::holds_alternative<kernel::TimedOut>(outcome.reply);

  // extract() takes the entry out, so a ticket is reported once. The node owns the entry, which
  // keeps c valid throughout this branch.
  if (auto node = pending_creations.extract(outcome.ticket)) {
    const PendingCreation& c = node.mapped();
    std::optional<std::uint64_t> made;
    if (timed_out) {
      notices.push_back(fmt::format("Could not create channel '{}': no reply from the server", c.name));
    } else if (!ok) {
      notices.push_back(fmt::format("Could not create channel '{}': not connected", c.name));
    } else if (auto reply = tavrin::commands::decode_new_channel_reply(ok->type_id, ok->body()); !reply) {
      notices.push_back(fmt::format("Could not create channel '{}': the reply could not be read", c.name));
    } else if (reply->accepted) {
      channels_changed = true;
      base::log::info(kLiveLog, "[tavrin-hub] channel '{}' created", base::log_safe(c.name, kLiveLogCap));
      created.emplace_back(c.name, reply->channel_id);
      // An accepted reply may carry no channel id. The creation still counts as a success, but
      // made stays empty and the channel is not placed on a path.
      if (reply->channel_id && model) {
        const std::uint64_t handle = model->channel_ids.intern(*reply->channel_id);
        made = handle;
        if (c.text) changed |= hub_state.apply(hub::change::SetPath{*c.text, handle});
      }
    } else {
      notices.push_back(fmt::format("Could not create channel '{}': {}", c.name,
                                    reply->text.empty() ? std::string("the server refused") : reply->text));
    }
    // Kept for the hosting that asked, a few at most: a hosting closed
    // before the answer never takes its own.
    creation_outcomes[outcome.ticket] = made;
    ++creations_answered;
    while (creation_outcomes.size() > kKeptCreationOutcomes) creation_outcomes.erase(creation_outcomes.begin());
  } else if (auto del = pending_deletions.extract(outcome.ticket)) {
    // Looked up when the outcome arrives, before the branches, because success and failure both
    // print it.
    const std::string name = channel_display_name(del.mapped());
    if (timed_out) {
      notices.push_back(fmt::format("Could not delete channel '{}': no reply from the server", name));
    } else if (!ok) {
      notices.push_back(fmt::format("Could not delete channel '{}': not connected", name));
    } else if (auto reply = tavrin::commands::decode_remove_channel_reply(ok->type_id, ok->body()); !reply) {
      notices.push_back(fmt::format("Could not delete channel '{}': the reply could not be read", name));
    } else if (reply->accepted) {
      channels_changed = true;
      base::log::info(kLiveLog, "[tavrin-hub] channel '{}' deleted", base::log_safe(name, kLiveLogCap));
    } else {
      std::string reason = reply->text.empty() ? std::string("the server refused") : reply->text;
      // One downstream and two upstream sessions add " (3 sessions still wired to it)" to the
      // reason, a single one gives "1 session", and none adds nothing.
      const std::size_t wired = reply->downstream_session_ids.size() + reply->upstream_session_ids.size();
      if (wired != 0) reason += fmt::format(" ({} session{} still wired to it)", wired, wired == 1 ? "" : "s");
      notices.push_back(fmt::format("Could not delete channel '{}': {}", name, reason));
    }
  }

  // Asked for every outcome. When the outbox claims it, the "dropped" warning below is held back,
  // since the message is kept and goes out on the next Ready.
  const bool message = outbox_outcome(outcome);
  changed |= message;
  if (ok) {
    if (auto sent = tavrin::commands::decode_send_reply(ok->type_id, ok->body()); sent && !sent->accepted)
      base::log::warn(kLiveLog, "[tavrin-hub] send rejected: {}", base::log_safe(sent->message, kLiveLogCap));
  } else if (timed_out) {
    base::log::warn(kLiveLog, "[tavrin-hub] command '{}' timed out", outcome.verb);
  } else if (!message) {
    base::log::warn(kLiveLog, "[tavrin-hub] command '{}' issued while not ready; dropped", outcome.verb);
  }

  for (auto& [kind, s] : assistants) {
    // Read before session_reply(), which may move the session to another state. Leaving Requesting
    // is what counts as a change here, and a session that came out live also marks the channels as
    // changed.
    const bool was_requesting = std::holds_alternative<assistant_state::Requesting>(s.state);
    s.session_reply(outcome);
    if (was_requesting && !std::holds_alternative<assistant_state::Requesting>(s.state)) {
      changed = true;
      if (s.is_live()) channels_changed = true;
    }
  }
}

// Logs each diagnostic once, using two marks: diag_generation ends the call early when the store
// has recorded nothing new, and diag_next is the first sequence number not yet logged.
void LiveHub::log_diagnostics() {
  const pipeline::ClientStore& store = kernel.store();
  if (store.next_diagnostic_seq == diag_generation) return;
  diag_generation = store.next_diagnostic_seq;
  std::vector<std::pair<std::uint64_t, const pipeline::Diagnostic*>> fresh;
  store.diagnostics.for_each([&](std::uint64_t seq, const pipeline::Diagnostic& d) {
    if (seq >= diag_next) fresh.emplace_back(seq, &d);
  });
  // Sorting puts the log in order and lets diag_next end one past the highest number. With
  // diag_next at 5 and entries visited as 7, 5, 6, it logs 5, 6, 7 and ends at 8.
  std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [seq, d] : fresh) {
    // A dropped frame is a warning (its one line, naming why); every other
    // diagnostic is routine.
    const std::string text = base::log_safe(d->message, kLiveLogCap);
    if (is_frame_drop(d->message)) {
      base::log::warn(kLiveLog, "[tavrin-hub] [diag] {}", text);
    } else {
      base::log::info(kLiveLog, "[tavrin-hub] [diag] {}", text);
    }
    diag_next = seq + 1;
  }
}

// The outer optional is empty when no outcome is held for the ticket: not answered yet, already
// taken, or dropped by the limit. The inner one is empty when the answer came but gave no channel
// handle. Taking an outcome removes it, so a second call finds nothing.
std::optional<std::optional<std::uint64_t>> LiveHub::take_creation_outcome(std::uint64_t ticket) {
  auto node = creation_outcomes.extract(ticket);
  if (!node) return std::nullopt;
  return node.mapped();
}

// Sends what is queued, handles the outcomes, then lets the assistants act on them. The second
// send() carries the commands queued by those steps out in the same pump instead of leaving them
// for the next one. The result tells the caller whether something on show changed.
bool LiveHub::pump() {
  send();
  bool changed = false;
  const std::vector<kernel::CommandOutcome> outcomes = kernel.take_outcomes();
  for (const kernel::CommandOutcome& o : outcomes) on_outcome(o, changed);
  if (!outcomes.empty()) {
    for (std::size_t i = 0; i < assistants.size(); ++i) changed |= run_command(i, now);
    send();
  }
  log_diagnostics();
  return changed;
}

std::vector<std::string> LiveHub::missing_parts() const {
  // Each conversation once, by the name the rail shows (an agent's input and
  // output channels are one conversation); what the model cannot name is
  // counted, never shown by its id.
  std::vector<std::string> out;
  std::vector<std::string> named;
  std::size_t unnamed = 0;
  for (const std::string& key : history_retry.missing_keys()) {
    std::optional<std::string> title = model ? model->rail_title(key) : std::nullopt;
    if (!title) {
      ++unnamed;
      continue;
    }
    // Compares titles, not keys, so two channels of one conversation give a single line.
    if (std::find(named.begin(), named.end(), *title) != named.end()) continue;
    out.push_back(fmt::format("the history of {}", *title));
    named.push_back(std::move(*title));
  }
  // The word "other" appears only beside named entries: two unnamed channels give "the history of
  // 2 channels" alone, and "the history of 2 other channels" after a named one.
  if (unnamed == 1) {
    out.emplace_back(named.empty() ? "the history of a channel" : "the history of one other channel");
  } else if (unnamed > 1) {
    out.push_back(fmt::format("the history of {} {}channels", unnamed, named.empty() ? "" : "other "));
  }
  if (grants_retry.failures() > 0) out.emplace_back("your channel access");
  return out;
}

// The same missing histories as handles. Keys the model has no handle for are left out, so this
// list can be shorter than the failures behind it. Sorting makes the result independent of the
// order in which the keys are listed.
std::vector<std::uint64_t> LiveHub::missing_conversations() const {
  std::vector<std::uint64_t> out;
  if (!model) return out;
  for (const std::string& key : history_retry.missing_keys())
    if (const std::optional<std::uint64_t> handle = model->channel_ids.lookup(key)) out.push_back(*handle);
  std::sort(out.begin(), out.end());
  return out;
}

// Returns the earliest of the lapse deadline, the kernel's two pending deadlines and the two retry
// deadlines, or nothing when none is set.
std::optional<std::uint64_t> LiveHub::next_deadline() const {
  std::optional<std::uint64_t> out = lapse_deadline;
  const auto earliest = [&](std::optional<std::int64_t> d) {
    if (!d) return;
    // A negative time becomes 0 and so wins as already due. Cast directly it would turn into a
    // huge value and lose to every real deadline.
    const std::uint64_t at = *d < 0 ? 0 : static_cast<std::uint64_t>(*d);
    if (!out || at < *out) out = at;
  };
  earliest(kernel.pending().next_deadline());
  earliest(kernel.pending().next_answer_deadline());
  earliest(grants_retry.deadline());
  earliest(history_retry.deadline());
  return out;
}

}  // namespace tavrin_hub
