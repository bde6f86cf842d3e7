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

// The hub feed knows its user by one text, which is both the id and the
// name: the display name is that text trimmed, or the text itself when
// nothing but blanks remain; the name is kept as given.
TEST(HubModel, TheViewersDisplayNameIsItsTextTrimmedOrTheTextWhenBlank) {
  const struct {
    std::string user, display;
  } cases[] = {
      {"  me@x.com ", "me@x.com"},
      {"Ana Ruiz", "Ana Ruiz"},
      {" \t Ana Ruiz \t", "Ana Ruiz"},
      {"   ", "   "},
  };
  for (const auto& c : cases) {
    const HubModel m(c.user);
    EXPECT_EQ(m.viewer.display, c.display) << '"' << c.user << '"';
    EXPECT_EQ(m.viewer.name, c.user);
    EXPECT_EQ(m.viewer.principal.text, c.user);
  }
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

// Two sessions of one assistant go by one name (the agent's): the later
// one's Agents row is told apart by its number, in the order the sessions
// started, however the service orders its list; another name stays as it is.
TEST(HubModel, AgentsRowsOfOneNameAreNumberedInTheOrderTheyStarted) {
  HubModel m("me@x.com");
  m.set_channel_views({channel("in-1", "in-1", 3), channel("in-2", "in-2", 3), channel("in-3", "in-3", 3),
                       channel("c1", "general")});
  m.set_sessions({session("s1", "Agent Creator", "in-1"), session("s2", "Vezevuru RA", "in-2")});
  m.set_sessions({session("s3", "Agent Creator", "in-3"), session("s1", "Agent Creator", "in-1"),
                  session("s2", "Vezevuru RA", "in-2")});
  const auto title = [&](std::string_view id) { return m.rail_title(id).value_or("(none)"); };
  EXPECT_EQ(title("in-1"), "Agent Creator");
  EXPECT_EQ(title("in-3"), "Agent Creator (2)");
  EXPECT_EQ(title("in-2"), "Vezevuru RA");
  EXPECT_EQ(title("c1"), "general");
  // The first one gone, the second keeps a name of its own.
  m.set_sessions({session("s3", "Agent Creator", "in-3"), session("s2", "Vezevuru RA", "in-2")});
  EXPECT_EQ(title("in-3"), "Agent Creator");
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

TEST(HubModel, SetEventsKeepsTheHandleOfEachUnchangedRowAndCopiesChangedOnes) {
  HubModel m("me@x.com");
  tavrin::LlmCompleteWire reply;
  reply.text = "done";
  reply.mcp_call = tavrin::McpCall{};
  reply.mcp_call->parameters = json::Value(json::Object{});
  m.set_events(std::vector<TranscriptEvent>{event("e1", "c1", input("hi")), event("e2", "c1", input("yo")),
                                            event("e3", "c1", reply, 3000), event("e4", "c1", input("old"))});
  const EventList first = m.events;
  const auto handle_of = [&](std::string_view id) -> EventPtr {
    for (const EventPtr& p : *m.events)
      if (p->event_id == id) return p;
    ADD_FAILURE() << id;
    return nullptr;
  };
  const auto old_handle = [&](std::string_view id) -> EventPtr {
    for (const EventPtr& p : *first)
      if (p->event_id == id) return p;
    return nullptr;
  };
  // e2 moved to the front (found by its id), e1 changed its text, e3 stays
  // in place with a changed tool call's parameters, e4 kept its place but
  // changed its time, e5 is new.
  tavrin::LlmCompleteWire reply2 = reply;
  reply2.mcp_call->parameters = json::Value(json::Array{});
  std::vector<TranscriptEvent> next = {event("e2", "c1", input("yo")), event("e1", "c1", input("hi!")),
                                       event("e3", "c1", reply2, 3000), event("e4", "c1", input("old"), 4000),
                                       event("e5", "c1", input("new"))};
  m.set_events(next);
  struct Case {
    const char* id;
    bool kept;
  };
  for (const Case c : {Case{"e1", false}, Case{"e2", true}, Case{"e3", false}, Case{"e4", false}, Case{"e5", false}}) {
    EXPECT_EQ(handle_of(c.id) == old_handle(c.id), c.kept) << c.id;
  }
  for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ(*(*m.events)[i], next[i]) << i;
  // The rendered item of a kept event holds that same handle.
  const hub::TranscriptItem* e2 = m.items.get(*m.item_ids.lookup("e2"));
  ASSERT_NE(e2, nullptr);
  ASSERT_NE(e2->extra_as<EventAttachment>(), nullptr);
  EXPECT_EQ(e2->extra_as<EventAttachment>()->event, old_handle("e2"));

  // The same rows again keep every handle, also with the tool call restored.
  const EventList second = m.events;
  m.set_events(next);
  for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ((*m.events)[i], (*second)[i]) << i;
  next[2] = event("e3", "c1", reply, 3000);
  m.set_events(next);
  EXPECT_NE((*m.events)[2], (*second)[2]);
  EXPECT_EQ((*m.events)[0], (*second)[0]);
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
