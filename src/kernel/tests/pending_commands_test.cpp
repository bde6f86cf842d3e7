// Pairing replies with waiting commands, time-outs, kept frames, handles.

#include <gtest/gtest.h>

#include "kernel/pending_commands.hpp"
#include "tavrin/replies.hpp"

namespace {

using kernel::CommandOutcome;
using kernel::PendingCommands;
using kernel::ReplyOk;
using kernel::TimedOut;

tavrin::Command command(std::string_view verb, std::string_view reply_type, std::string correlation_id,
                        std::uint64_t timeout_ms) {
  tavrin::Command c;
  c.request_type = "Req";
  c.body = "{}";
  c.verb = verb;
  c.matcher = tavrin::commands::reply_matcher(reply_type, std::move(correlation_id));
  c.timeout_ms = timeout_ms;
  return c;
}

std::string reply(std::string_view correlation_id) {
  return R"({"responseType":"Accept","correlationId":")" + std::string(correlation_id) + "\"}";
}

TEST(PendingCommands, AReplyAnswersTheCommandItCorrelatesWith) {
  PendingCommands p;
  EXPECT_FALSE(p.complete("NewSubscriptionResponseDTO", reply("a")).has_value());  // empty list
  p.push(1, command("subscribe_channel", "NewSubscriptionResponseDTO", "subscribe-a", 15000), 0);
  p.push(2, command("subscribe_channel", "NewSubscriptionResponseDTO", "subscribe-b", 15000), 0);

  EXPECT_FALSE(p.complete("SendEventResponseDTO", reply("subscribe-b")).has_value());  // wrong type
  EXPECT_FALSE(p.complete("NewSubscriptionResponseDTO", R"({"correlationId":7})").has_value());
  EXPECT_EQ(p.complete("NewSubscriptionResponseDTO", reply("subscribe-b")), 2u);

  ASSERT_EQ(p.in_flight().size(), 1u);
  EXPECT_EQ(p.in_flight()[0].ticket, 1u);
  auto outcomes = p.take_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].ticket, 2u);
  EXPECT_EQ(outcomes[0].verb, "subscribe_channel");
  EXPECT_EQ(std::get<ReplyOk>(outcomes[0].reply),
            (ReplyOk{"NewSubscriptionResponseDTO", reply("subscribe-b")}));
  EXPECT_TRUE(p.take_outcomes().empty());
}

TEST(PendingCommands, TheOlderOfTwoClaimantsWins) {
  PendingCommands p;
  p.push(1, command("send_input", "SendEventResponseDTO", "same", 30000), 0);
  p.push(2, command("send_input", "SendEventResponseDTO", "same", 30000), 0);
  EXPECT_EQ(p.complete("SendEventResponseDTO", reply("same")), 1u);
  EXPECT_EQ(p.in_flight().size(), 1u);
  EXPECT_EQ(p.complete("SendEventResponseDTO", reply("same")), 2u);
}

TEST(PendingCommands, ExpiresAtTheDeadlineInListOrder) {
  PendingCommands p;
  p.push(1, command("subscribe_channel", "X", "a", 15000), 1000);
  EXPECT_EQ(p.next_deadline(), 16000);
  p.expire(15999);
  EXPECT_EQ(p.in_flight().size(), 1u);
  p.expire(16000);
  EXPECT_TRUE(p.in_flight().empty());
  EXPECT_FALSE(p.next_deadline().has_value());

  p.push(3, command("a", "X", "1", 10), 0);
  p.push(4, command("b", "X", "2", 50), 0);
  p.push(5, command("c", "X", "3", 5), 0);
  p.push(6, command("d", "X", "4", 20), 0);
  EXPECT_EQ(p.next_deadline(), 5);
  p.expire(20);
  ASSERT_EQ(p.in_flight().size(), 1u);
  EXPECT_EQ(p.in_flight()[0].ticket, 4u);
  auto outcomes = p.take_outcomes();
  std::vector<std::uint64_t> tickets;
  for (const CommandOutcome& o : outcomes) {
    if (std::holds_alternative<TimedOut>(o.reply)) tickets.push_back(o.ticket);
  }
  EXPECT_EQ(tickets, (std::vector<std::uint64_t>{1, 3, 5, 6}));
}

TEST(PendingCommands, KeptFramesFollowTheirSubscription) {
  PendingCommands p;
  p.retain(1, {"Sub", "a-1"}, "a");
  p.retain(2, {"Sub", "b-2"}, "b");
  p.retain(3, {"Sub", "c-3"}, "c");
  p.retain(4, {"Sub", "a-4"}, "a");  // same subscription again: replaces in place
  ASSERT_EQ(p.retained().size(), 3u);
  EXPECT_EQ(p.retained()[0].frame.body, "a-4");

  p.bind_subscription(4, "sub-a");
  p.bind_subscription(2, "sub-b");
  p.release_ticket(3);                // refused
  p.release_subscription("sub-b");    // ended
  p.release_subscription("");         // an unbound frame is never released by accident
  ASSERT_EQ(p.retained().size(), 1u);
  EXPECT_EQ(p.retained()[0].frame.body, "a-4");
  EXPECT_EQ(p.retained()[0].subscription_id, "sub-a");
}

TEST(NameTable, HandlesShareOneCounterAcrossBothKeySpaces) {
  kernel::NameTable t;
  EXPECT_EQ(t.intern("alpha"), 1u);
  EXPECT_EQ(t.intern("alpha"), 1u);
  EXPECT_EQ(t.intern_key("question:q1"), 2u);
  EXPECT_FALSE(t.lookup("question:q1").has_value());
  EXPECT_EQ(t.intern_key("alpha"), 3u);  // the same text in the other space
  EXPECT_EQ(t.intern_key("question:q1"), 2u);
  EXPECT_EQ(t.lookup("alpha"), 1u);
  EXPECT_EQ(t.intern("beta"), 4u);
}

// Thousands of texts, names and keys of the same texts mixed, interned
// across many growths of the table (and reserves in between): each keeps
// its first handle, resolves back to its text only as a name, and a key
// never answers a name's lookup.
TEST(NameTable, ManyTextsKeepTheirHandlesAcrossGrowth) {
  kernel::NameTable t;
  std::vector<std::pair<std::string, bool>> texts;  // (text, interned as a key), by handle - 1
  for (int i = 0; i < 3000; ++i) {
    std::string text = (i % 3 == 0 ? "event-" : "channel-") + std::to_string(i / 2);
    const bool key = i % 2 == 1;
    if (i == 1000) t.reserve(5);
    if (i == 2000) t.reserve(4000);
    // Every (text, space) here is new; many texts come in both spaces.
    const std::uint64_t h = key ? t.intern_key(text) : t.intern(text);
    texts.emplace_back(text, key);
    EXPECT_EQ(h, texts.size()) << text;
  }
  ASSERT_EQ(t.size(), texts.size());
  for (std::size_t j = 0; j < texts.size(); ++j) {
    const auto& [text, key] = texts[j];
    const std::uint64_t handle = j + 1;
    EXPECT_EQ(key ? t.intern_key(text) : t.intern(text), handle) << text;
    const std::string* name = t.name_of(handle);
    if (key) {
      EXPECT_EQ(name, nullptr) << text;
    } else {
      ASSERT_NE(name, nullptr) << text;
      EXPECT_EQ(*name, text);
      EXPECT_EQ(t.lookup(text), handle);
    }
  }
  EXPECT_EQ(t.size(), texts.size());  // the second pass added nothing
  EXPECT_FALSE(t.lookup("event-99999").has_value());
  for (std::uint64_t h : {std::uint64_t{0}, std::uint64_t(texts.size() + 1), ~std::uint64_t{0}})
    EXPECT_EQ(t.name_of(h), nullptr) << h;
}

// A name hashed ahead and interned later is the same name: same handle as
// the plain intern, in both orders, and never a key's handle.
TEST(NameTable, HashedNamesInternAsTheirText) {
  kernel::NameTable t;
  const std::uint64_t key = t.intern_key("shared");
  const auto ahead = kernel::NameTable::hashed("shared");
  t.warm(ahead);
  const std::uint64_t name = t.intern(ahead);
  EXPECT_NE(name, key);
  EXPECT_EQ(t.intern("shared"), name);
  EXPECT_EQ(t.intern(kernel::NameTable::hashed("shared")), name);
  const std::uint64_t fresh = t.intern("fresh");
  EXPECT_EQ(t.intern(kernel::NameTable::hashed("fresh")), fresh);
  EXPECT_EQ(t.intern(kernel::NameTable::hashed("")), t.intern(""));
  kernel::NameTable empty;
  empty.warm(kernel::NameTable::hashed("x"));  // nothing to warm yet: no fault
  EXPECT_EQ(empty.intern(kernel::NameTable::hashed("x")), 1u);
  ASSERT_NE(t.name_of(name), nullptr);
  EXPECT_EQ(*t.name_of(name), "shared");
}

}  // namespace
