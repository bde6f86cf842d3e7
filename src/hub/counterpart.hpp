#pragma once
// The scripted counterpart of mock mode: a small state machine that answers
// every message of the assistant conversation (always 9001) with a timed
// script: a holding line streamed into an open item, then a canned reply
// that quotes the message, and after the first message one question with
// two choices. It keeps its own item store. Frame thread only; time comes
// from the caller in epoch milliseconds.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/mock.hpp"
#include "hub/model.hpp"
#include "hub/state.hpp"

namespace hub {

inline constexpr std::uint64_t kCounterpartConversation = 9001;

struct ScriptStep {
  enum Kind : std::uint8_t { Open = 0, Append = 1, Finish = 2, Ask = 3 };
  std::int64_t due_ms = 0;
  std::uint8_t kind = Open;
  std::string text;  // Append
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

using ScriptQuestion = Question;

struct Counterpart {
  Account local_user;
  std::deque<ScriptStep> schedule;  // ordered by due time
  std::string last_message;
  std::optional<ScriptQuestion> question;
  std::uint64_t conversation_id = kCounterpartConversation;
  ItemStore items;
  std::uint64_t next_id = 900002;
  std::uint32_t turn = 0;
  std::uint8_t activity = kIdle;
  bool streaming = false;
  std::uint64_t streaming_id = 0;

  // Records the user's message and schedules the reply; the new turn number.
  std::uint32_t on_message(std::string_view text, std::int64_t now_ms);
  // Runs every step due at or before now; whether any ran.
  bool advance(std::int64_t now_ms);
  // Answers the pending question; false (and nothing changes) when none is
  // pending or the id differs.
  bool on_answer(std::string_view question_id, std::optional<std::string_view> choice,
                 std::optional<std::string_view> free_text, std::int64_t now_ms);
  // The pending question (cloned), the conversation and the activity.
  PendingQuestion snapshot() const;
  // The session's conversation: "Assistant", the user and the agent
  // "counterpart:{id}", open, flag 1, kind 3.
  Conversation conversation() const;
  // The user and the assistant, for describing members.
  std::vector<Person> people() const;

 private:
  void schedule_step(ScriptStep step);
  void run_step(const ScriptStep& step);
  std::uint64_t take_id() { return next_id++; }
};

namespace counterpart {

// A counterpart whose transcript is the greeting (item 900001 at now).
Counterpart greeting(std::uint64_t conversation_id, const Account& local_user, std::int64_t now_ms);
// One assistant item: kind "msg", the assistant's author card.
TranscriptItem make_item(std::uint64_t conversation_id, std::uint64_t item_id, std::int64_t time_ms,
                         std::string_view body);
// The author card of the assistant ("Assistant", no member, first flag).
Person assistant_card();
// The author card of the user's own messages.
Person user_card(const Account& user);

}  // namespace counterpart

}  // namespace hub
