#include <gtest/gtest.h>

#include "tavrin-hub/model.hpp"
#include "tavrin-hub/tests/fixture.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

std::vector<std::string> titles(const HubModel& m) {
  std::vector<std::string> out;
  for (const auto& r : m.channel_rows) out.push_back(r.title);
  return out;
}

TEST(ChannelRows, ListingRulesAndGrants) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("c1", "general"), channel("c2", "data/feed"), channel("c3", "/system/email/me@x.com"),
                       channel("c4", "/system/email/you@x.com"), channel("c5", "hidden", 0, 0),
                       channel("c6", "team/desk@fx")});
  EXPECT_EQ(titles(m), (std::vector<std::string>{"general", "me", "desk"}));
  // Once grants are known a channel needs "READ" "CHANNEL"; the own mailbox
  // does not.
  m.set_grants({grant("READ", "CHANNEL", "c6")});
  EXPECT_EQ(titles(m), (std::vector<std::string>{"me", "desk"}));
}

TEST(ChannelRows, DirectConversationsAreTitledAfterTheOtherParty) {
  HubModel m("me@x.com");
  m.set_people({person("me@x.com", "Me", 9), person("five@x.com", "Five", 5)});
  m.set_channel_views({channel("d1", "DIRECT_5_9", 2), channel("d2", "DIRECT_x_9", 2), channel("d3", "DIRECT_5_7", 2)});
  ASSERT_EQ(m.channel_rows.size(), 1u);
  const ChannelRow& r = m.channel_rows[0];
  EXPECT_EQ(r.title, "Five");
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.members, (std::vector<std::pair<std::uint64_t, std::string>>{{0, "five@x.com"}, {0, "me@x.com"}}));
}

TEST(ChannelRows, SessionChannelsNeedTheirSessionAndAGrantUnlessOwn) {
  HubModel m("me@x.com");
  m.set_people({person("me@x.com", "Me", 9)});
  m.set_sessions({session("s1", "Mine", "in1", "out1", 9), session("s2", "", "in2")});
  m.set_grants({});
  m.set_channel_views({channel("in1", "x", 3), channel("out1", "y", 3), channel("in2", "z", 3)});
  EXPECT_EQ(titles(m), (std::vector<std::string>{"Mine"}));
  m.set_grants({grant("READ", "SESSION", "s2")});
  EXPECT_EQ(titles(m), (std::vector<std::string>{"Mine", "z"}));
}

// What the retry band calls a channel is what the rail calls it: a row's
// title; an agent's input and output channels its row's title, or its name
// while it has no row; a listed channel without a row its key; nothing for
// a channel the model does not know (never its id).
TEST(ChannelRows, RailTitlesOfChannelsWithAndWithoutRows) {
  HubModel m("me@x.com");
  m.set_people({person("me@x.com", "Me", 9)});
  m.set_sessions({session("s1", "Invoice Triage", "ch-in-1001", "ch-out-1001", 9),
                  session("s2", "Rates Watch", "ch-in-1002", "ch-out-1002", 4), session("s3", "", "ch-in-1003")});
  m.set_grants({grant("READ", "CHANNEL", "c1")});
  m.set_channel_views({channel("c1", "team/desk@fx"), channel("c2", "data/feed"), channel("ch-in-1001", "x", 3),
                       channel("ch-out-1001", "y", 3), channel("ch-in-1002", "z", 3)});
  const struct {
    const char* channel;
    std::optional<std::string> title;
  } cases[] = {
      {"c1", "desk"},                     // its row
      {"c2", "feed"},                     // listed, no row without a grant: its key
      {"ch-in-1001", "Invoice Triage"},   // the agent's row
      {"ch-out-1001", "Invoice Triage"},  // the agent's output: the same row
      {"ch-out-1002", "Rates Watch"},     // an agent without a row (no grant): its name
      {"ch-in-1003", std::nullopt},       // an agent without row or name
      {"ch-out-9999", std::nullopt},      // unknown
  };
  for (const auto& c : cases) EXPECT_EQ(m.rail_title(c.channel), c.title) << c.channel;
}

TEST(SessionRows, ActivityFromConversationStateAndOpenQuestions) {
  HubModel m("me@x.com");
  m.set_sessions({session("s0", "", "i0"), session("s1", "", "i1"), session("s2", "", "i2"), session("s3", "", "i3"),
                  session("s4", "", "unknown-channel")});
  for (auto c : {"i0", "i1", "i2", "i3"}) m.channel_ids.intern(c);
  using CS = tavrin::ConversationStatus;
  const std::vector<std::pair<std::string, CS>> states = {{"s0", CS::Busy}, {"s1", CS::WaitingOnUser},
                                                          {"s2", CS::Idle}};
  m.set_conversation_states(states);
  auto rows = m.session_rows();
  ASSERT_EQ(rows.size(), 2u);  // s2 idle, s3 without state idle, s4's channel unknown
  EXPECT_EQ(rows[0].activity, 1);
  EXPECT_EQ(rows[1].activity, 2);
  pipeline::UserChoiceEntry q;
  q.correlation_id = "q";
  m.set_user_choices({{"s2", q}});
  rows = m.session_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].activity, 0);
  EXPECT_EQ(rows[2].question->correlation_id, "q");
}

TEST(PaneView, BuildsTheRailAndTranscriptFromTheModel) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("c1", "general")});
  m.set_events(std::vector{event("e1", "c1", input("hello"))});
  hub::HubState state;
  const std::uint64_t c1 = *m.channel_ids.lookup("c1");
  KindStyles styles;
  const hub::HubView v = m.pane_view(state, hub::Selection{true, c1}, styles);
  ASSERT_EQ(v.rail_entries.size(), 1u);
  EXPECT_EQ(v.rail_entries[0].name, "general");
  ASSERT_EQ(v.items.size(), 1u);
  EXPECT_EQ(v.items[0]->body, "hello");
}

}  // namespace
}  // namespace tavrin_hub
