#include "tavrin-hub/model.hpp"

#include <gtest/gtest.h>

#include "tavrin-hub/tests/fixture.hpp"

namespace tavrin_hub {
namespace {

using namespace testing;

TEST(HubModel, StartsWithTheUserAsItsOnlyMemberAndADistinctInstance) {
  HubModel a("  me@x.com "), b("me@x.com");
  ASSERT_EQ(a.members.size(), 1u);
  EXPECT_EQ(a.members[0], (MemberEntry{0, "  me@x.com ", "  me@x.com ", std::nullopt, 1, 0}));
  EXPECT_EQ(a.viewer.display, "me@x.com");
  EXPECT_NE(a.instance, b.instance);
  EXPECT_EQ(a.events_generation, 0u);
  EXPECT_FALSE(a.grants_known);
  EXPECT_FALSE(a.channel_id_of(0));
  // No feed index was built yet: an empty index, no stamp, so not current.
  ASSERT_TRUE(a.feed_index);
  EXPECT_TRUE(a.feed_index->empty());
  EXPECT_FALSE(a.feed_stamp);
  EXPECT_FALSE(feed_index::is_current(a));
  ASSERT_TRUE(a.events);
  EXPECT_TRUE(a.events->empty());
}

TEST(HubModel, MembersPutTheUserAfterPeopleAndBeforeSessions) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1")});
  m.set_people({person("ann@x.com", "Ann", 1, identity_core::PhotoState::Present)});
  ASSERT_EQ(m.members.size(), 3u);
  EXPECT_EQ(m.members[0], (MemberEntry{0, "ann@x.com", "Ann", std::nullopt, 1, 1}));
  EXPECT_EQ(m.members[1].key, "me@x.com");
  EXPECT_EQ(m.members[2], (MemberEntry{1, "s1", "Helper", std::nullopt, 1, 0}));
  // A directory that holds the user leaves one entry for them; agents are
  // not people members.
  User agent = person("bot", "Bot");
  agent.principal.kind = identity_core::Principal::Kind::Agent;
  m.set_people({person("me@x.com", "Me"), agent});
  ASSERT_EQ(m.members.size(), 2u);
  EXPECT_EQ(m.members[0].name, "Me");
  EXPECT_EQ(m.members[1].key, "s1");
}

TEST(HubModel, GrantsReportOnlyChangesOfARowsChannelOrDeletable) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("c1", "general"), channel("c2", "random")});
  ASSERT_EQ(m.channel_rows.size(), 2u);  // grants unknown: listed
  const std::vector<Grant> read = {grant("READ", "CHANNEL", "c1"), grant("READ", "CHANNEL", "c2")};
  EXPECT_FALSE(m.set_grants(read));  // same rows, same deletable
  EXPECT_TRUE(m.grants_known);
  EXPECT_FALSE(m.set_grants(read));  // the same list again
  auto with_delete = read;
  with_delete.push_back(grant("DELETE", "CHANNEL", "c2"));
  EXPECT_TRUE(m.set_grants(with_delete));
  EXPECT_TRUE(m.channel_rows[1].deletable);
  EXPECT_TRUE(m.set_grants({grant("READ", "CHANNEL", "c1")}));  // hides c2
  ASSERT_EQ(m.channel_rows.size(), 1u);
  EXPECT_EQ(m.channel_rows[0].title, "general");
}

TEST(HubModel, SetEventsRaisesTheGenerationEvenForIdenticalRows) {
  HubModel m("me@x.com");
  const std::vector<TranscriptEvent> rows = {event("e1", "c1", input("hi"))};
  m.set_events(rows);
  const EventList first = m.events;
  m.set_events(rows);
  EXPECT_EQ(m.events_generation, 2u);
  EXPECT_NE(m.events.get(), first.get());
  EXPECT_EQ(first->size(), 1u);  // a holder keeps the older list alive
}

TEST(HubModel, QueriesResolveHandlesAndNames) {
  HubModel m("me@x.com");
  m.set_sessions({session("s1", "Helper", "in1", "out1")});
  m.set_channel_views({channel("c1", "general"), channel("in1", "sess", 3)});
  EXPECT_EQ(m.channel_id_for_name("general"), "c1");
  EXPECT_FALSE(m.channel_id_for_name("nope"));
  const std::uint64_t c1 = *m.channel_ids.lookup("c1");
  EXPECT_EQ(m.channel_id_of(c1), "c1");
  EXPECT_FALSE(m.channel_id_of(c1 + 100));
  // Only plain channels are collected, never session channels.
  const auto listed = live::collect_sessions(m);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (std::pair<std::string, std::string>{"c1", "general"}));
  EXPECT_EQ(m.session_author("s1"), (Author{1, "s1", "Helper", 1, 0}));
  EXPECT_EQ(m.session_author("zz").name, "zz");
}

}  // namespace
}  // namespace tavrin_hub
