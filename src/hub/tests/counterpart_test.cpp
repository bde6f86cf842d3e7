/*
 * Drives a scripted chat partner on hand-fed timestamps, with no real waiting. Each test builds
 * one with greeting, queues work through on_message, then calls advance with a later time to run
 * the steps that have come due. The results are read back from the item list, the activity and the
 * open question, which on_answer closes. Order matters: an answer is accepted only after advance
 * has reached the step that asks.
 */
#include "hub/counterpart.hpp"

#include <gtest/gtest.h>

namespace hub {
namespace {

const Account kUser{kPersonKind, "alex.morgan@example.com", "alex", "Alex Morgan", 1, false};
constexpr std::int64_t kT = 1'700'000'000'000;

// A missing id gives "<absent>" rather than an empty string, because the first-turn test has to
// tell a removed item from one whose text is still empty.
std::string body(const Counterpart& c, std::uint64_t id) {
  const TranscriptItem* i = c.items.get(id);
  return i ? i->body : "<absent>";
}

TEST(Counterpart, GreetsOnCreation) {
  const Counterpart c = counterpart::greeting(kCounterpartConversation, kUser, kT);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_EQ(body(c, 900001), "How can I help you today?");
  EXPECT_EQ(c.items.get(900001)->extra_as<Person>()->name, "Assistant");
  EXPECT_EQ(c.next_id, 900002u);
  EXPECT_EQ(c.snapshot(), (PendingQuestion{std::nullopt, 9001, kIdle}));
}

TEST(Counterpart, FirstTurnStreamsRepliesAndAsks) {
  Counterpart c = counterpart::greeting(kCounterpartConversation, kUser, kT - 5000);
  EXPECT_EQ(c.on_message("hi", kT), 1u);
  EXPECT_EQ(c.activity, kProcessing);
  EXPECT_EQ(body(c, 900002), "hi");
  EXPECT_EQ(c.items.get(900002)->extra_as<Person>()->member, (MemberRef{kPersonKind, kUser.key}));

  // The pair 349 and 350 pins the boundary: a step is due at exactly its own millisecond, and
  // advance returns false when nothing ran.
  EXPECT_FALSE(c.advance(kT + 349));
  EXPECT_TRUE(c.advance(kT + 350));
  EXPECT_EQ(body(c, 900003), "");
  EXPECT_EQ(c.items.get(900003)->time_ms, kT + 350);
  EXPECT_TRUE(c.advance(kT + 1050));
  EXPECT_EQ(body(c, 900003), "Looking at that for you…");
  EXPECT_EQ(c.items.get(900003)->revision, 0u);  // appended in place

  EXPECT_TRUE(c.advance(kT + 1400));
  EXPECT_EQ(body(c, 900003), "<absent>");
  EXPECT_EQ(body(c, 900004),
            "Here is what I make of “hi” (turn 1): I would start from the dashboard you have open and work outward. "
            "Say **apply** when you want me to make the change.");
  EXPECT_EQ(c.activity, kIdle);

  EXPECT_TRUE(c.advance(kT + 1900));
  ASSERT_TRUE(c.question);
  EXPECT_EQ(c.question->id, "q-1");
  EXPECT_EQ(c.activity, kWaiting);
  EXPECT_EQ(c.snapshot().question, c.question);
  // Nothing is left in the queue, so an open question stays open however long the user takes.
  EXPECT_FALSE(c.advance(kT + 100'000));

  // A wrong id is refused without closing the question; the next line still answers q-1.
  EXPECT_FALSE(c.on_answer("q-2", "apply", std::nullopt, kT + 2000));
  EXPECT_TRUE(c.on_answer("q-1", "preview", std::nullopt, kT + 2000));
  EXPECT_EQ(body(c, 900005), "Understood — Show me first.");
  EXPECT_EQ(c.activity, kIdle);
  EXPECT_FALSE(c.question);
  EXPECT_FALSE(c.on_answer("q-1", "preview", std::nullopt, kT + 2001));
}

TEST(Counterpart, AnswerTexts) {
  struct Case {
    std::optional<std::string_view> choice, text;
    const char* reply;
  };
  const Case cases[] = {
      {"apply", std::nullopt, "Understood — Apply it."},
      {"later", std::nullopt, "Understood — later."},  // no such choice: the key itself
      {std::nullopt, "only the EU book", "Noted: “only the EU book”."},
      {std::nullopt, std::nullopt, "No problem — leaving it as it is."},
  };
  for (const Case& k : cases) {
    Counterpart c = counterpart::greeting(kCounterpartConversation, kUser, kT);
    c.on_message("go", kT);
    // One jump past 1900 ms runs every step of the turn, so q-1 is open when the answer arrives.
    c.advance(kT + 2000);
    ASSERT_TRUE(c.on_answer("q-1", k.choice, k.text, kT + 3000));
    EXPECT_EQ(body(c, c.next_id - 1), k.reply);
  }
}

TEST(Counterpart, QuickMessagesQuoteTheLatestAndAQuestionHoldsTheActivity) {
  Counterpart c = counterpart::greeting(kCounterpartConversation, kUser, kT);
  c.on_message("first", kT);
  c.on_message("second", kT + 100);
  // The replies fall due 1400 ms after their messages, at 1400 and 1500, so this single call runs
  // both.
  c.advance(kT + 1500);
  // Both replies ran after the second message.
  std::vector<std::string> replies;
  for (const auto& [id, item] : c.items) {
    if (item.body.starts_with("Here is")) replies.push_back(item.body);
  }
  ASSERT_EQ(replies.size(), 2u);
  for (const std::string& r : replies) EXPECT_NE(r.find("“second” (turn 2)"), std::string::npos) << r;
  // No holding line is left behind.
  for (const auto& [id, item] : c.items) EXPECT_FALSE(item.body.empty()) << id;
  EXPECT_FALSE(c.streaming);

  c.advance(kT + 1900);
  ASSERT_TRUE(c.question);
  EXPECT_EQ(c.question->id, "q-2");  // the turn counter when the step ran
  c.on_message("third", kT + 2000);
  // With no question open a message switches to kProcessing, as in the first turn; here the wait
  // for an answer wins.
  EXPECT_EQ(c.activity, kWaiting);
  // The third turn's steps would end by 2000 + 1900 = 3900 ms, so 5000 leaves room for a second
  // question to show up.
  c.advance(kT + 5000);
  EXPECT_EQ(c.activity, kWaiting);
  EXPECT_EQ(c.question->id, "q-2");  // asked once per counterpart
}

TEST(Counterpart, ConversationAndPeople) {
  const Counterpart c = counterpart::greeting(kCounterpartConversation, kUser, kT);
  const Conversation conv = c.conversation();
  EXPECT_EQ(conv.name, "Assistant");
  EXPECT_EQ(conv.participants, (std::vector<MemberRef>{{kPersonKind, kUser.key}, {kAgentKind, "counterpart:9001"}}));
  EXPECT_FALSE(conv.access);
  EXPECT_EQ(conv.flag, 1);
  EXPECT_EQ(conv.kind, kAgentSession);
  const std::vector<Person> people = c.people();
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].name, "Alex Morgan");
  EXPECT_TRUE(people[0].first_flag);
  EXPECT_EQ(people[1].member, (MemberRef{kAgentKind, "counterpart:9001"}));
}

}  // namespace
}  // namespace hub
