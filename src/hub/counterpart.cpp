// The scripted counterpart of mock mode.
#include "hub/counterpart.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/num.hpp"

namespace hub {

namespace counterpart {

// Plays a fixed chat partner on a clock the caller supplies in milliseconds. on_message stores the
// user's item and schedules timed steps; advance runs the ones that are due, in order of time, and
// run_step turns them into items, a question and an activity. Nothing moves between calls to
// advance. Once asked, a question keeps the activity at kWaiting until on_answer arrives with its
// id, even if more messages come in.
Person assistant_card() { return Person{{kNoMemberKind, ""}, "Assistant", std::nullopt, true, false, 0}; }

Person user_card(const Account& user) {
  return Person{{user.kind, user.key}, user.name, std::nullopt, false, false, 0};
}

// Only for the assistant's side: the author is fixed here, so on_message builds the user's item
// itself.
TranscriptItem make_item(std::uint64_t conversation_id, std::uint64_t item_id, std::int64_t time_ms,
                         std::string_view body) {
  TranscriptItem item = TranscriptItem::make(item_id, conversation_id, time_ms, item_kind::kMsg, body);
  item.extra = assistant_card();
  return item;
}

Counterpart greeting(std::uint64_t conversation_id, const Account& local_user, std::int64_t now_ms) {
  Counterpart c;
  c.local_user = local_user;
  c.conversation_id = conversation_id;
  c.items.upsert(make_item(conversation_id, 900001, now_ms, "How can I help you today?"));
  // One past the greeting's own id, so that a later item does not replace the greeting.
  c.next_id = 900002;
  return c;
}

}  // namespace counterpart

namespace counterpart_detail {

// Conversation 7 gives "counterpart:7". conversation() and people() both build the key here, which
// lets the member be matched to its person.
std::string agent_key(std::uint64_t conversation_id) { return fmt::format("counterpart:{}", conversation_id); }

}  // namespace counterpart_detail

void Counterpart::schedule_step(ScriptStep step) {
  // Before the first step due strictly later: equal due times run in the
  // order they were scheduled.
  auto at = std::upper_bound(schedule.begin(), schedule.end(), step.due_ms,
                             [](std::int64_t due, const ScriptStep& s) { return due < s.due_ms; });
  schedule.insert(at, std::move(step));
}

std::uint32_t Counterpart::on_message(std::string_view text, std::int64_t now_ms) {
  TranscriptItem item = TranscriptItem::make(take_id(), conversation_id, now_ms, item_kind::kMsg, text);
  item.extra = counterpart::user_card(local_user);
  items.upsert(std::move(item));
  last_message = std::string(text);
  // A pending question keeps its kWaiting; a new message does not hide that an answer is awaited.
  if (!question) activity = kProcessing;
  // A time close to the largest value stays at that limit instead of overflowing to a negative
  // one, which would be due at once.
  auto after = [&](std::int64_t ms) { return base::saturating_add(now_ms, ms); };
  schedule_step({after(350), ScriptStep::Open, {}});
  schedule_step({after(700), ScriptStep::Append, "Looking at that"});
  schedule_step({after(1050), ScriptStep::Append, " for you…"});
  schedule_step({after(1400), ScriptStep::Finish, {}});
  // Tested before turn is raised, so only the first message leads to a question.
  if (turn == 0) schedule_step({after(1900), ScriptStep::Ask, {}});
  ++turn;
  return turn;
}

void Counterpart::run_step(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::Open: {
      // A second message opens a second holding line before the first reply
      // closed the first one; only the newest is ever closed, so the older
      // one goes now rather than stay behind as an empty message.
      if (streaming) items.remove(streaming_id);
      const std::uint64_t id = take_id();
      // Stamped with the time the step was due, not the time it ran, so a late advance gives the
      // same transcript.
      items.upsert(counterpart::make_item(conversation_id, id, step.due_ms, ""));
      streaming = true;
      streaming_id = id;
      break;
    }
    case ScriptStep::Append:
      // Messages at 0 and 1000 open lines at 350 and 1350. The first Finish, at 1400, removes the
      // second line, so the second message's text at 1700 finds no open line and is skipped; its
      // reply still comes at 2400.
      if (streaming) items.append_body(streaming_id, step.text);
      break;
    case ScriptStep::Finish: {
      // The holding line is removed and the full reply enters under a new id, even when no line
      // was open.
      if (streaming) items.remove(streaming_id);
      streaming = false;
      const std::string reply = fmt::format(
          "Here is what I make of “{}” (turn {}): I would start from the dashboard you have open and work outward. "
          "Say **apply** when you want me to make the change.",
          last_message, turn);
      items.upsert(counterpart::make_item(conversation_id, take_id(), step.due_ms, reply));
      if (!question) activity = kIdle;
      break;
    }
    case ScriptStep::Ask:
      // turn was raised when the message came in: the first question is "q-1", or "q-2" if a
      // second message arrived within the 1900 ms.
      question = ScriptQuestion{fmt::format("q-{}", turn),
                                "Shall I stage that change on the dashboard now?",
                                {{"apply", "Apply it"}, {"preview", "Show me first"}},
                                std::nullopt,
                                true};
      activity = kWaiting;
      break;
    default:
      break;
  }
}

bool Counterpart::advance(std::int64_t now_ms) {
  bool ran = false;
  while (!schedule.empty() && schedule.front().due_ms <= now_ms) {
    // Taken out of the queue before it runs, so run_step holds no reference into the schedule.
    // After a long pause one call works through everything due.
    const ScriptStep step = std::move(schedule.front());
    schedule.pop_front();
    run_step(step);
    ran = true;
  }
  return ran;
}

bool Counterpart::on_answer(std::string_view question_id, std::optional<std::string_view> choice,
                            std::optional<std::string_view> free_text, std::int64_t now_ms) {
  // An answer to an older question, or a second answer to the same one, changes nothing and
  // returns false.
  if (!question || question->id != question_id) return false;
  std::string reply;
  if (choice) {
    // A key that matches no choice is repeated in the reply as it came; "apply" matches and gives
    // "Understood — Apply it."
    std::string_view label = *choice;
    for (const QuestionChoice& c : question->choices) {
      if (c.key == *choice) {
        label = c.label;
        break;
      }
    }
    reply = fmt::format("Understood — {}.", label);
  } else if (free_text) {
    reply = fmt::format("Noted: “{}”.", *free_text);
  } else {
    reply = "No problem — leaving it as it is.";
  }
  // Only now, after the reply is built: label may point into the question's choices, which this
  // destroys.
  question.reset();
  activity = kIdle;
  items.upsert(counterpart::make_item(conversation_id, take_id(), now_ms, reply));
  return true;
}

PendingQuestion Counterpart::snapshot() const { return PendingQuestion{question, conversation_id, activity}; }

Conversation Counterpart::conversation() const {
  return Conversation{"Assistant",
                      {MemberRef{local_user.kind, local_user.key},
                       MemberRef{kAgentKind, counterpart_detail::agent_key(conversation_id)}},
                      std::nullopt,
                      conversation_id,
                      1,
                      kAgentSession};
}

std::vector<Person> Counterpart::people() const {
  return {
      Person{{local_user.kind, local_user.key}, local_user.name, std::nullopt, true, false, 0},
      Person{{kAgentKind, counterpart_detail::agent_key(conversation_id)}, "Assistant", std::nullopt, true, false, 0},
  };
}

}  // namespace hub
