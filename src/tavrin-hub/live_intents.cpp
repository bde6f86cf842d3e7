// LiveHub: the hub pane's intents, and answers to questions.
//
// An answer's local echo (the frame that closes the question at once) is
// ingested only after the session accepted the answer: a refused answer
// leaves the question open and tells the user, so an approval never looks
// decided when it was not sent.
#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/white_space.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/user_choice.hpp"

namespace tavrin_hub {
// Works through the batch in order and returns whether a redraw is due. An intent that cannot be
// carried out is logged and skipped, and the rest still run. Inspect and WhoHasAccess leave their
// result in inspect and access_request and do not raise the return value. issued_creations is
// cleared on entry, so it holds the tickets of the latest batch only and has to be read before the
// next call. Channel commands are only queued in the kernel here; send() moves them to the
// session.
bool LiveHub::handle_intent(std::vector<hub::HubIntent> intents, std::uint64_t now_ms) {
  now = now_ms;
  bool changed = false;
  issued_creations.clear();
  const auto snow = static_cast<std::int64_t>(now);
  for (hub::HubIntent& intent : intents) {
    if (auto* send_i = std::get_if<hub::intent::Send>(&intent)) {
      // Kept and shown at once, whether or not the session is Ready.
      changed |= queue_message(send_i->conversation, std::move(send_i->text), now);
    } else if (const auto* again = std::get_if<hub::intent::Resend>(&intent)) {
      changed |= resend_message(again->item, now);
    } else if (auto* ins = std::get_if<hub::intent::Inspect>(&intent)) {
      // Assigned to inspect only on success, so asking for an unknown event leaves the payload of
      // an earlier request in place.
      std::optional<InspectPayload> payload;
      if (model) payload = live::inspect_payload(*model, ins->event);
      if (payload) {
        inspect = std::move(payload);
      } else {
        base::log::warn(kLiveLog, "[tavrin-hub] inspect asked for unknown event #{}; dropped", ins->event);
      }
    } else if (auto* apply = std::get_if<hub::intent::Apply>(&intent)) {
      changed |= hub_state.apply(std::move(apply->change));
    } else if (std::holds_alternative<hub::intent::LayoutChanged>(intent)) {
      changed = true;
    } else if (auto* answer = std::get_if<hub::intent::Answer>(&intent)) {
      changed |= handle_answer(*answer);
    } else if (auto* create = std::get_if<hub::intent::CreateChannel>(&intent)) {
      // The counter is shared with deletions and goes up before the model check. Numbers may
      // therefore skip but do not repeat: a dropped creation takes 1, and a deletion after it
      // becomes "delete-channel-2".
      const std::string correlation = fmt::format("new-channel-{}", ++request_counter);
      if (!model) {
        base::log::warn(kLiveLog, "[tavrin-hub] create channel '{}' before sign-in; dropped",
                        base::log_safe(create->name, kLiveLogCap));
        continue;
      }
      // The ticket that issue() returns is the key under which on_outcome later finds this
      // creation, to word its notice and place the new channel.
      const std::uint64_t seq = kernel.issue(tavrin::commands::new_channel(create->name, correlation), now);
      pending_creations[seq] =
          PendingCreation{std::string(base::trim_white_space(create->name)), std::move(create->section)};
      issued_creations.push_back(seq);
    } else if (auto* del = std::get_if<hub::intent::DeleteChannel>(&intent)) {
      const std::string correlation = fmt::format("delete-channel-{}", ++request_counter);
      // Both lookups need the model, so before sign-in they stay empty and the intent is dropped
      // by the same check as an unknown channel.
      std::optional<std::string> id;
      std::optional<tavrin::Command> cmd;
      if (model) {
        id = model->channel_id_of(del->channel);
        cmd = live::remove_channel(*model, del->channel, correlation, snow);
      }
      if (!id || !cmd) {
        base::log::warn(kLiveLog, "[tavrin-hub] delete of unknown channel {}; dropped", del->channel);
        continue;
      }
      const std::uint64_t seq = kernel.issue(std::move(*cmd), now);
      // The id text is kept rather than the handle, because on_outcome needs it to find the name
      // for its messages.
      pending_deletions[seq] = std::move(*id);
    } else if (auto* who = std::get_if<hub::intent::WhoHasAccess>(&intent)) {
      std::optional<std::string> id;
      if (model) id = model->channel_id_of(who->channel);
      if (id) {
        access_request = AccessRequest{std::move(*id), std::move(who->label)};
      } else {
        base::log::warn(kLiveLog, "[tavrin-hub] who-has-access on unknown channel {}; dropped", who->channel);
      }
    } else if (auto* row = std::get_if<hub::intent::HostRow>(&intent)) {
      base::log::warn(kLiveLog,
                      "[tavrin-hub] host row {} on channel {} reached the shell -- the host's lane should have "
                      "taken it (dropped)",
                      base::log_safe(row->key, kLiveLogCap), row->channel);
    }
    // FollowChannel (0) and MemberPick (3) are the pane's own: dropped
    // without a word.
  }
  return changed;
}

// Offers the answer first to the live assistant sessions, matching on the correlation id of the
// question each has open, and falls back to the hub's own session when none matches. A true result
// means the answer took effect; false means it was refused or unknown.
bool LiveHub::handle_answer(const hub::intent::Answer& answer) {
  if (model) {
    for (std::size_t i = 0; i < assistants.size(); ++i) {
      AssistantSession& s = assistants[i].second;
      if (!s.is_live()) continue;
      const auto handle = live_input_handle(s);
      if (!handle) continue;
      const auto q = model->open_question_for(*handle);
      if (!q || q->correlation_id != answer.question) continue;
      s.answer_choice(answer.question, answer.choice, answer.reply);
      // run_command acts on what answer_choice left in the session, and the result comes back in
      // last_answer, where unset counts as false. It is reset after reading, so a later answer
      // cannot pick up this result. Indexing assistants again, instead of using s, holds even if
      // the vector was reallocated in between.
      run_command(i, now);
      const bool had = assistants[i].second.last_answer.value_or(false);
      assistants[i].second.last_answer.reset();
      return had;
    }
  }
  auto item = answer_open_question(answer.question, answer.choice, answer.reply, true);
  if (!item) return false;
  std::vector<kernel::IngestItem> items;
  items.push_back(std::move(*item));
  ingest(std::move(items));
  // The views are rebuilt after the echo is ingested, so that they show the question closed. The
  // lapse deadline follows, since next_deadline() starts from it.
  const bool applied = apply_views();
  recompute_lapse_deadline();
  return applied;
}

// Returns the echo to ingest, or nothing when the answer did not go out. The caller has to ingest
// it; this method does not change the question. by_user decides only whether a refusal also
// becomes a notice, and an unknown question is logged without one.
std::optional<kernel::IngestItem> LiveHub::answer_open_question(std::string_view correlation_id,
                                                                const std::optional<std::string>& choice,
                                                                const std::optional<std::string>& reason,
                                                                bool by_user) {
  std::optional<std::pair<tavrin::Frame, std::string>> answer;
  if (model) answer = live::choice_response(*model, correlation_id, choice, reason);
  if (!answer) {
    base::log::warn(kLiveLog, "[tavrin-hub] answer for unknown question {}; dropped",
                    base::log_safe(correlation_id, kLiveLogCap));
    return std::nullopt;
  }
  if (!kernel.ready()) {
    base::log::warn(kLiveLog, "[tavrin-hub] answer {} refused (not ready); the question stands",
                    base::log_safe(correlation_id, kLiveLogCap));
    if (by_user) notices.emplace_back(live::kAnswerNotSent);
    return std::nullopt;
  }
  // Sent at once, behind whatever the kernel queued before it, so the echo
  // below is only made for an answer the session took.
  send();
  // The frame bypasses the kernel's queue, so no ticket or later outcome reports on it. This
  // return value is the one sign that the session took the answer.
  if (!transmit(answer->first)) {
    if (by_user) notices.emplace_back(live::kAnswerNotSent);
    return std::nullopt;
  }
  return kernel::IngestItem{tavrin::scheduled::user_choice_answered(answer->second)};
}

}  // namespace tavrin_hub
