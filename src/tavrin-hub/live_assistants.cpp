// LiveHub: the assistant sessions, one per kind: claims, launches, renewals,
// the replies the hub slot fetched for them, and the step that carries out
// what a session queued.
#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/user_choice.hpp"

namespace tavrin_hub {
// Finds or creates the single session of an assistant kind, passes it launches, listings and
// prompts, and carries out what it queues in response. Most entry points change the session
// through its own methods and then call `run_command`, which moves its orders, notes and commands
// into the hub's shared lists, the kernel or the transport. `listing_failed` is the exception: it
// sets the failed state directly and runs no step. Sessions live by value in `assistants`, so a
// pointer or reference to one holds only until `claim_assistant` appends another.
AssistantSession* LiveHub::assistant_session(Assistant kind) {
  for (auto& [k, s] : assistants)
    if (k == kind) return &s;
  return nullptr;
}

const AssistantSession* LiveHub::assistant_session(Assistant kind) const {
  for (const auto& [k, s] : assistants)
    if (k == kind) return &s;
  return nullptr;
}

// Empty when the session is not live, when there is no model, or when the model's channel table
// does not know the input channel; `run_command` treats all three as no open question.
std::optional<std::uint64_t> LiveHub::live_input_handle(const AssistantSession& s) const {
  const auto* l = s.live();
  if (l == nullptr || !model) return std::nullopt;
  return model->channel_ids.lookup(l->input_channel);
}

// The first claim of a kind fixes its profile: an equal profile later gets the same index back, a
// different one is refused. The index of a refusal is a plain 0, which may be another kind's
// session, so the flag must be checked first.
std::pair<bool, std::size_t> LiveHub::claim_assistant(Assistant kind, const AssistantProfile& profile) {
  for (std::size_t i = 0; i < assistants.size(); ++i) {
    if (assistants[i].first != kind) continue;
    const AssistantProfile& mine = assistants[i].second.profile;
    if (mine == profile) return {true, i};
    base::log::warn(kLiveLog,
                    "[tavrin-hub] assistant {} already launches '{}'; an open under '{}' was refused (one launcher "
                    "per kind)",
                    assistant_name(kind), mine.session_configuration, profile.session_configuration);
    return {false, 0};
  }
  // A session is built from the user's name, so no new kind can be claimed until `user` is set;
  // existing sessions are still found without it.
  if (!user) return {false, 0};
  assistants.emplace_back(kind, AssistantSession(*user, profile));
  return {true, assistants.size() - 1};
}

// True means the claim held, not that anything visible changed: the result of `run_command` is
// dropped.
bool LiveHub::open_assistant(Assistant kind, const AssistantProfile& profile, AssistantLaunch launch,
                             std::optional<std::string> opening, std::uint64_t now_ms) {
  now = now_ms;
  const auto [claimed, index] = claim_assistant(kind, profile);
  if (!claimed) return false;
  assistants[index].second.open(std::move(launch), std::move(opening));
  run_command(index, now);
  return true;
}

bool LiveHub::renew_assistant(Assistant kind, const AssistantProfile& profile, AssistantLaunch launch,
                              std::optional<std::string> opening, std::uint64_t now_ms) {
  now = now_ms;
  const auto [claimed, index] = claim_assistant(kind, profile);
  if (!claimed) return false;
  // Orders of the previous launch that the slot has not taken yet must go, or their fetches would
  // be made for the new launch.
  std::erase_if(assistant_orders, [&](const auto& o) { return o.first == kind; });
  AssistantSession& s = assistants[index].second;
  s.reset();
  s.open(std::move(launch), std::move(opening));
  run_command(index, now);
  return true;
}

bool LiveHub::assistant_listing(Assistant kind, const std::vector<tavrin::asset::AssetRecord>& listing,
                                std::uint64_t now_ms) {
  now = now_ms;
  for (std::size_t i = 0; i < assistants.size(); ++i) {
    if (assistants[i].first != kind) continue;
    // A copy, because `start_interactive` and the commands may both replace the state, and
    // `run_command` does not report state changes.
    const AssistantState before = assistants[i].second.state;
    assistants[i].second.start_interactive(listing, static_cast<std::int64_t>(now));
    const bool stepped = run_command(i, now);
    return stepped || assistants[i].second.state != before;
  }
  return false;
}

bool LiveHub::assistant_prompt_landed(Assistant kind, std::string prompt, std::uint64_t now_ms) {
  now = now_ms;
  for (std::size_t i = 0; i < assistants.size(); ++i) {
    if (assistants[i].first != kind) continue;
    assistants[i].second.prompt_landed(std::move(prompt));
    run_command(i, now);
    return true;
  }
  return false;
}

// Has no time argument, so the step runs on the hub's last stored `now`.
bool LiveHub::assistant_prompt_failed(Assistant kind, std::string_view reason) {
  for (std::size_t i = 0; i < assistants.size(); ++i) {
    if (assistants[i].first != kind) continue;
    assistants[i].second.creator_unavailable(reason);
    run_command(i, now);
    return true;
  }
  return false;
}

bool LiveHub::listing_failed(Assistant kind, std::string_view error) {
  AssistantSession* s = assistant_session(kind);
  if (s == nullptr) return false;
  const auto* r = std::get_if<assistant_state::Resolving>(&s->state);
  // Only a context launch that is still resolving can fail this way; a late failure leaves any
  // other state untouched.
  if (r == nullptr || !std::holds_alternative<launch::Context>(r->launch)) return false;
  s->state = assistant_state::Failed{fmt::format("{}{}", assistant_state::failure::kListing, error)};
  return true;
}

// True only when a welcome was set or the views applied a change; sent answers, notices and issued
// commands do not count.
bool LiveHub::run_command(std::size_t index, std::uint64_t now_ms) {
  if (index >= assistants.size()) return false;
  const Assistant kind = assistants[index].first;
  bool changed = false;

  // 1. The deadline of a live session's open question; at its expiry the
  //    question is cancelled by an empty answer.
  if (model && assistants[index].second.is_live()) {
    AssistantSession& s = assistants[index].second;
    std::optional<LiveQuestion> q;
    if (auto handle = live_input_handle(s)) q = model->open_question_for(*handle);
    auto& live_state = std::get<assistant_state::Live>(s.state);
    if (q) {
      live_state.deadline = q->expires_at;
      // The expiry instant counts as expired: with `expires_at` 5000, a step at 4999 leaves the
      // question open and one at 5000 cancels it.
      if (now_ms >= q->expires_at) {
        const bool was_posting = s.posting_answer.has_value();
        s.answer_choice(q->correlation_id, std::nullopt, std::nullopt);
        // The deadline is cleared only when this call started the post; an answer already being
        // posted leaves it in place.
        if (!was_posting && s.posting_answer) std::get<assistant_state::Live>(s.state).deadline.reset();
      }
    } else {
      live_state.deadline.reset();
    }
  }

  // 2. Fetch orders go to the slot, tagged with the kind.
  for (PromptOrder& o : assistants[index].second.take_orders()) assistant_orders.emplace_back(kind, std::move(o));
  // 3. Notes.
  for (const std::string& n : assistants[index].second.take_notes())
    base::log::warn(kLiveLog, "[tavrin-hub] assistant {}: {}", assistant_name(kind), base::log_safe(n, kLiveLogCap));

  // 4. Commands, until handling them queues no more.
  std::vector<kernel::IngestItem> echoes;
  // Handling a command can make the session queue more, so batches are taken until one comes back
  // empty.
  for (;;) {
    std::vector<AssistantCommand> cmds = assistants[index].second.take_commands();
    if (cmds.empty()) break;
    for (AssistantCommand& c : cmds) {
      AssistantSession& s = assistants[index].second;
      if (auto* post = std::get_if<assistant_command::Post>(&c)) {
        // Sent at once behind the queue, so `answer_posted` hears whether
        // the session took it, not merely that it was queued.
        bool sent = false;
        // While the kernel is not ready nothing is tried, and the answer takes the same path as a
        // refused one: a notice, and `answer_posted(false)`.
        if (kernel.ready()) {
          send();
          sent = transmit(post->frame);
        }
        if (!sent) notices.emplace_back(live::kAnswerNotSent);
        s.answer_posted(sent);
      } else if (auto* sub = std::get_if<assistant_command::Subscribe>(&c)) {
        // `insert` reports true only for a new id, so a channel already followed is not subscribed
        // again.
        if (subscribed.insert(sub->channel_id).second) follow_channel(sub->channel_id, now_ms);
      } else if (auto* w = std::get_if<assistant_command::Welcome>(&c)) {
        if (model) {
          model->set_welcome(std::move(w->session_id), std::move(w->channel_id), std::move(w->text),
                             static_cast<std::int64_t>(now_ms));
          changed = true;
        }
      } else if (auto* a = std::get_if<assistant_command::Answered>(&c)) {
        // Held back until the loop ends, so all echoes go through one `ingest`.
        echoes.emplace_back(tavrin::scheduled::user_choice_answered(a->session_id));
      } else if (auto* issue = std::get_if<assistant_command::Issue>(&c)) {
        const std::uint64_t seq = kernel.issue(std::move(issue->command), now_ms);
        // The sequence number is kept only if the session is still requesting.
        if (auto* r = std::get_if<assistant_state::Requesting>(&s.state)) {
          r->sent = true;
          r->sequence = seq;
        }
      }
    }
    // Notes the commands caused (an answer that was not sent).
    for (const std::string& n : assistants[index].second.take_notes())
      base::log::warn(kLiveLog, "[tavrin-hub] assistant {}: {}", assistant_name(kind), base::log_safe(n, kLiveLogCap));
  }

  // 5. The answered-question echoes.
  if (!echoes.empty()) {
    const std::uint64_t saved = now;
    now = now_ms;
    ingest(std::move(echoes));
    now = saved;
    // `|=` does not short-circuit, so the views are applied even when `changed` is already true.
    changed |= apply_views();
  }
  // 6. The lapse deadline.
  const std::uint64_t saved = now;
  // Runs on every step, after the work above. The helper takes no time argument, so `now` is set
  // to the step's time for the call and then restored.
  now = now_ms;
  recompute_lapse_deadline();
  now = saved;
  return changed;
}

// The lookup of `live_input_handle`, by kind and for callers outside the class; `is_live` is
// checked before `live()` is dereferenced.
std::optional<std::uint64_t> live::assistant_handle(const LiveHub& hub, Assistant kind) {
  const AssistantSession* s = hub.assistant_session(kind);
  if (s == nullptr || !s->is_live() || !hub.model) return std::nullopt;
  return hub.model->channel_ids.lookup(s->live()->input_channel);
}

}  // namespace tavrin_hub
