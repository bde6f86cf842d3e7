// The catalogue's views and channel-name rules.

#include <gtest/gtest.h>

#include "pipeline/catalogue.hpp"

namespace {

using namespace pipeline;
using namespace pipeline::catalogue;
using tavrin::ChannelType;

TEST(Catalogue, ParseDirect) {
  using P = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(parse_direct("DIRECT_7_42"), P({7, 42}));
  // A leading plus is accepted, a minus is not.
  EXPECT_EQ(parse_direct("DIRECT_+7_42"), P({7, 42}));
  // The largest 32-bit unsigned value still parses; 4294967296 in the list below is one too many.
  EXPECT_EQ(parse_direct("DIRECT_4294967295_0"), P({4294967295u, 0}));
  // The prefix must match in case and with its underscore, and exactly two numbers must follow,
  // each with at least one digit and nothing after it.
  for (const char* bad : {"DIRECT_7", "DIRECT_7_42_1", "DIRECT__42", "DIRECT_-7_42", "DIRECT_4294967296_1",
                          "DIRECT7_42", "direct_7_42", "DIRECT_7_", "DIRECT_7_4x", "DIRECT_+_1"}) {
    EXPECT_FALSE(parse_direct(bad).has_value()) << bad;
  }
}

TEST(Catalogue, ParseKey) {
  // The key is what follows the last slash, cut at its last @: "a@b@c" gives "a@b".
  EXPECT_EQ(parse_key("/system/email/a@b@c"), "a@b");
  // The cut at @ does not apply to every name: without a path this one comes back whole.
  EXPECT_EQ(parse_key("x@y"), "x@y");
  EXPECT_EQ(parse_key("/a/b/"), "");
  EXPECT_EQ(parse_key("/system/email/alice@firm.com"), "alice");
  EXPECT_EQ(parse_key("team/research"), "research");
}

TEST(Catalogue, Visibility) {
  struct Case {
    std::string_view name;
    ChannelType type;
    bool listed;
  } cases[] = {
      {"/system/mailbox/x", ChannelType::Other, true}, {"/system/other", ChannelType::Other, false},
      {"data/x", ChannelType::Other, false},           {"ab", ChannelType::Other, true},
      {"research", ChannelType::Other, true},          {"research", ChannelType::Transient, false},
      {"research", ChannelType::System, false},        {"DIRECT_3_9", ChannelType::Direct, true},
      {"DIRECT_3_8", ChannelType::Direct, false},      {"DIRECT_x_9", ChannelType::Direct, false},
      {"/system/email/9", ChannelType::Transient, true}, {"/system/email/8", ChannelType::Other, false},
  };
  // Every case is asked as user 9, given both as text and as a number. The name can outweigh the
  // type: /system/email/9 is listed although Transient, while "research" of that type is not.
  for (const Case& c : cases) {
    EXPECT_EQ(channel_visible(c.name, c.type, std::string_view("9"), 9u), c.listed) << c.name;
  }
  // Without a known user no end of a direct channel can match.
  EXPECT_FALSE(channel_visible("DIRECT_3_9", ChannelType::Direct, std::nullopt, std::nullopt));

  EXPECT_TRUE(email_visible(ChannelType::Other, "data", std::nullopt));
  // In UTF-8 this name is six bytes long, so a length taken in bytes would differ from that of
  // "data".
  EXPECT_TRUE(email_visible(ChannelType::Other, "dätä", std::nullopt));  // four characters
  EXPECT_FALSE(email_visible(ChannelType::Other, "data/x", std::string_view("u")));
  // `channel_visible` hides this same name above; the two rules are separate and must not be
  // merged.
  EXPECT_TRUE(email_visible(ChannelType::Other, "/system/other", std::nullopt));
  EXPECT_TRUE(email_visible(ChannelType::Other, "/system/email/u", std::string_view("u")));
  EXPECT_FALSE(email_visible(ChannelType::Other, "/system/email/u", std::string_view("v")));
  EXPECT_FALSE(email_visible(ChannelType::Other, "/system/email/u", std::nullopt));
  EXPECT_FALSE(email_visible(ChannelType::Direct, "abc", std::nullopt));
}

class Views : public ::testing::Test {
 protected:
  void channel(std::string id, std::string name, ChannelType type = ChannelType::Other) {
    // The id is needed twice, as the key and inside the entry. Copying it first avoids reading and
    // moving `id` in one argument list, where the order of evaluation is unspecified.
    std::string key = id;
    store.channel.upsert(std::move(key), ChannelEntry{std::nullopt, std::move(id), std::move(name), type});
  }
  void session(std::string id, std::string name, std::optional<std::string> in, std::optional<std::string> out) {
    SessionEntry s;
    // Copied, not moved, because `id` becomes the slot key at the end.
    s.session_id = id;
    s.name = std::move(name);
    s.input_channel_id = std::move(in);
    s.output_channel_id = std::move(out);
    store.session.upsert(std::move(id), std::move(s));
  }
  ClientStore store;
};

TEST_F(Views, ChannelViewsMembersAndKinds) {
  EXPECT_TRUE(channel_views(store).empty());
  channel("c1", "research");
  channel("c2", "/system/email/u");
  channel("c3", "DIRECT_1_2", ChannelType::Direct);
  channel("c4", "plain");
  // Session s1 reaches c1 twice, as the destination of this subscription and through its input
  // channel.
  store.channel_subscription.upsert({"c1", "sub1"}, {tavrin::SubscriptionDestination::Kind::Session, "s1"});
  store.channel_subscription.upsert({"c4", "sub2"}, {tavrin::SubscriptionDestination::Kind::WebSocket, "ws"});
  session("s1", "A", "c1", std::nullopt);
  session("s2", "B", std::nullopt, "c1");

  const ChannelRows rows = channel_views(store);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].channel_id, "c1");
  // s1 appears once in spite of its two routes, and s2 joins through its output channel. The flag
  // tells a session from a web socket.
  EXPECT_EQ(rows[0].members, (std::vector<ChannelMember>{{true, "s1"}, {true, "s2"}}));
  EXPECT_EQ(rows[0].kind, ChannelKind::Bound);
  EXPECT_EQ(rows[0].listed, 1);
  EXPECT_EQ(rows[1].kind, ChannelKind::Mailbox);
  EXPECT_EQ(rows[2].kind, ChannelKind::Direct);
  // No user is known here, so the direct channel is in the rows but not listed.
  EXPECT_EQ(rows[2].listed, 0);
  EXPECT_EQ(rows[3].members, (std::vector<ChannelMember>{{false, "ws"}}));
  EXPECT_EQ(rows[3].kind, ChannelKind::Plain);  // a destination alone does not bind
}

TEST_F(Views, SortedViews) {
  session("s2", "same", std::nullopt, std::nullopt);
  session("s1", "same", std::nullopt, std::nullopt);
  session("s0", "later", std::nullopt, std::nullopt);
  std::vector<std::string> ids;
  for (const SessionEntry& s : session_list(store)) ids.push_back(s.session_id);
  // Sorted by name, then by id where names are equal; the insertion order s2, s1, s0 plays no
  // part.
  EXPECT_EQ(ids, (std::vector<std::string>{"s0", "s1", "s2"}));

  auto event = [](std::string channel, std::string id, std::int64_t ts) {
    tavrin::InboundEvent e;
    e.channel_id = std::move(channel);
    e.event_id = std::move(id);
    e.timestamp = ts;
    return e;
  };
  store.channel_transcript.upsert({"b", "e1"}, event("b", "e1", 5));
  store.channel_transcript.upsert({"a", "e1"}, event("a", "e1", 5));
  store.channel_transcript.upsert({"a", "e0"}, event("a", "e0", 5));
  store.channel_transcript.upsert({"a", "e9"}, event("a", "e9", -1));
  std::vector<std::string> order;
  for (const TranscriptEntry& e : transcript_events(store)) order.push_back(e.channel_id + "/" + e.event_id);
  // Sorted by timestamp, then event id. The two e1 events tie on both, and the channel is not
  // compared, so they keep their slot order with b first.
  EXPECT_EQ(order, (std::vector<std::string>{"a/e9", "a/e0", "b/e1", "a/e1"}));

  store.live_turn.upsert("zz", {});
  store.live_turn.upsert("a", {});
  store.live_turn.upsert("ab", {});
  std::vector<std::string> turns;
  for (const auto& [id, t] : live_turns(store)) turns.push_back(id);
  // Ordered by session id as text, not by insertion.
  EXPECT_EQ(turns, (std::vector<std::string>{"a", "ab", "zz"}));
}

TEST(Catalogue, EntriesNameTheirSlots) {
  const CatalogueEntry e = channel_views_key();
  EXPECT_EQ(e.name, "channel_views");
  EXPECT_TRUE(e.param.empty());
  EXPECT_EQ(e.reads, (std::vector<std::string_view>{"channel", "channel_subscription", "session"}));
  ClientStore store;
  store.bt_state.upsert("s", BtStateEntry{"p", 1, tavrin::NodeStatus::Failure});
  const CatalogueRows rows = bt_states_key().build(store);
  // The rows are a variant, and `std::get` throws on the wrong alternative, so the test stops here
  // if it does not match.
  ASSERT_TRUE(std::holds_alternative<BtStateRows>(rows));
  EXPECT_EQ(std::get<BtStateRows>(rows).size(), 1u);
  // Unlike `channel_views`, each of these views is built from a single slot. The braced list
  // compiles only while all six functions share one signature.
  for (auto make : {live_turns_key, session_list_key, user_choices_key, transcript_events_key,
                    conversation_states_key, bt_states_key}) {
    const CatalogueEntry entry = make();
    ASSERT_EQ(entry.reads.size(), 1u) << entry.name;
    EXPECT_NE(entry.build, nullptr);
  }
}

}  // namespace
