/*
 * Checks the hub's demo content twice over: as the raw seeded lists, and as the view that the
 * model builds from them. Demo seeds a complete set for each test that declares one, so a test can
 * change its lists without disturbing the next. The channel operations work in place on those
 * lists and on the hub state, which is why their test reads both after each call. The last test
 * stands apart and covers the text helper for log lines.
 */
#include "hub/mock.hpp"

#include "hub/hub.hpp"

#include <gtest/gtest.h>

#include <set>

#include "hub/scan.hpp"
#include "identity-core/directory.hpp"

namespace hub {
namespace {

// Members are initialised in the order they are declared, so directory has to stay above items:
// seed_items receives it while the struct is still being built.
struct Demo {
  identity_core::Directory directory;
  std::vector<Conversation> conversations = mock::seed_conversations();
  std::vector<Person> people = mock::seed_directory();
  std::vector<Account> accounts = mock::seed_accounts();
  HubState state = mock::seed_state();
  ItemKindTable kinds = mock::item_kind_table();
  ItemStore items = mock::seed_items(directory);

  // The local user is the first account, and no pending questions are passed. An absent selection
  // becomes the pair false and 0. The view refers to its items and disclosed set by pointer, so
  // keep the Demo alive as long as the view is read.
  HubView view(std::optional<std::uint64_t> selected) const {
    return model::build_view(items, conversations, people, accounts.front().local_user(), state,
                             Selection{selected.has_value(), selected.value_or(0)}, kinds, {});
  }
  // Returns a reference into v, valid only while v lives. A missing id throws, which fails the
  // test without handing back a reference to nothing.
  const RailEntry& entry(const HubView& v, std::uint64_t id) const {
    for (const RailEntry& e : v.rail_entries) {
      if (e.id == id) return e;
    }
    throw std::runtime_error("no entry");
  }
};

TEST(MockContent, TenConversationsAndFortyEightItems) {
  Demo d;
  ASSERT_EQ(d.conversations.size(), 10u);
  std::vector<std::uint64_t> ids;
  for (const Conversation& c : d.conversations) {
    ids.push_back(c.id);
    EXPECT_EQ(c.flag, 1);
  }
  // The ids are compared as one list, so this fixes the order of the seeded conversations as well
  // as their numbers.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{101, 102, 103, 104, 105, 106, 201, 202, 301, 401}));
  EXPECT_EQ(d.items.size(), 48u);
  EXPECT_EQ(d.people.size(), 7u);
  EXPECT_EQ(d.accounts.size(), 2u);
  EXPECT_EQ(d.accounts[0].key, mock::person_ref_1().key);
  EXPECT_EQ(d.conversations[2].participants[3].key, "pos-monitor-2");

  for (const auto& [id, item] : d.items) {
    EXPECT_EQ(item.revision, 0u) << id;
    // Item 153 is the one seeded item that resolves another; the comparison demands a value there
    // and none elsewhere.
    EXPECT_EQ(item.resolves.has_value(), id == 153) << id;
  }
  const TranscriptItem* run = d.items.get(106);
  ASSERT_NE(run, nullptr);
  // extra_as gives a pointer that is null when the item carries no such details, so both pointers
  // are asserted before the lines below read through them.
  ASSERT_NE(run->extra_as<RunDetails>(), nullptr);
  EXPECT_EQ(run->extra_as<RunDetails>()->run_number, "64839");
  EXPECT_EQ(run->extra_as<RunDetails>()->acted, 1);
  EXPECT_EQ(state::time_of_day(run->time_ms), "19:01");
  // The extra of item 134 is read as a Person too, but its display text holds a file name and
  // second_flag is set.
  EXPECT_EQ(d.items.get(134)->extra_as<Person>()->display, "cv-senior-developer.pdf");
  EXPECT_TRUE(d.items.get(134)->extra_as<Person>()->second_flag);
  EXPECT_EQ(d.items.get(105)->extra_as<Person>()->member.kind, kNoMemberKind);
  EXPECT_TRUE(d.items.get(105)->extra_as<Person>()->first_flag);
  // Conversation 105 has no day item: its seven messages start at 08:00.
  EXPECT_EQ(d.items.conversation_items(105).size(), 7u);
  // Demo times are plain milliseconds from midnight: 8 * 3,600,000 is 28,800,000, or 08:00.
  EXPECT_EQ(d.items.conversation_items(105).front()->time_ms, 8 * 3'600'000);
}

// The people list names the three demo people by their references, in
// order, with the display name and presence each shows in the rail.
TEST(MockContent, PeopleListHoldsTheThreeDemoPeople) {
  const std::vector<Person> people = mock::seed_directory();
  struct Case {
    MemberRef ref;
    std::string_view name;
    std::optional<std::string> display;
    bool online;
  };
  const Case cases[] = {
      {mock::person_ref_1(), "Ana Ruiz", "ana", true},
      {mock::person_ref_2(), "Sam Lee", "sam", true},
      {mock::person_ref_3(), "Jordan Park", std::nullopt, false},
  };
  // The list holds more people than the cases, so only its first three are compared. The assertion
  // guards the indexing in the loop.
  ASSERT_GE(people.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(people[i].member, cases[i].ref);
    EXPECT_EQ(people[i].member.kind, kPersonKind);
    EXPECT_EQ(people[i].name, cases[i].name);
    EXPECT_EQ(people[i].display, cases[i].display);
    EXPECT_EQ(people[i].first_flag, cases[i].online);
    // email_of returns an optional, and comparing it with the key passes only if it holds a value
    // and that value matches. This ties the name to the reference.
    EXPECT_EQ(mock::email_of(cases[i].name), cases[i].ref.key);
  }
  EXPECT_NE(mock::person_ref_1(), mock::person_ref_2());
  EXPECT_NE(mock::person_ref_2(), mock::person_ref_3());
}

TEST(MockContent, WhatTheDemoShows) {
  Demo d;
  const HubView v = d.view(202);
  EXPECT_TRUE(v.has_selection);
  EXPECT_EQ(d.entry(v, 101).unread, 3);
  EXPECT_EQ(d.entry(v, 104).unread, 0);  // the routing items count nothing
  EXPECT_EQ(d.entry(v, 105).unread, 0);  // muted
  EXPECT_TRUE(d.entry(v, 105).muted);
  EXPECT_EQ(d.entry(v, 201).unread, 2);  // no marker: both messages, not the day item
  EXPECT_EQ(d.entry(v, 202).unread, 0);
  EXPECT_EQ(d.entry(v, 102).unread, 0);
  // The runs channel ends on its positions snapshot, a line of text: no
  // item of the demo is a JSON document a transcript would show raw.
  const HubView runs = d.view(102);
  // back() on an empty list is undefined, so the test must stop here if the channel shows nothing.
  ASSERT_FALSE(runs.items.empty());
  EXPECT_EQ(runs.items.back()->id, 115u);
  EXPECT_EQ(runs.items.back()->body, "positions snapshot");
  for (const auto& [id, item] : d.items) {
    EXPECT_FALSE(item.body.starts_with("{") || item.body.starts_with("[")) << id;
  }
  ASSERT_EQ(v.attention.size(), 2u);
  // Entries are sorted by time and not by conversation: 11:30 is 41,400,000 and comes before
  // 19:30, 70,200,000, although 104 is the higher id.
  EXPECT_EQ(v.attention[0], (AttentionEntry{"route", 104, 11 * 3'600'000 + 30 * 60'000}));
  EXPECT_EQ(v.attention[1], (AttentionEntry{"approve", 101, 19 * 3'600'000 + 30 * 60'000}));
  for (const RailEntry& e : v.rail_entries) EXPECT_NE(e.id, 401u);  // private to person B
  // Ten conversations are seeded and 401 is left out, which leaves nine.
  EXPECT_EQ(v.rail_entries.size(), 9u);
  // Folders come depth first, each parent ahead of its children. Everything under Fixed Income is
  // therefore listed before its sibling Equity.
  EXPECT_EQ(v.folders, (std::vector<std::string>{"Trading Ops", "Trading Ops/Fixed Income",
                                                 "Trading Ops/Fixed Income/Commentary",
                                                 "Trading Ops/Fixed Income/Mailboxes", "Trading Ops/Equity",
                                                 "Direct Messages"}));
  // The approval item of 101 is hidden from the transcript.
  const HubView c = d.view(101);
  for (const TranscriptItem* i : c.items) EXPECT_NE(i->id, 108u);
  EXPECT_EQ(c.items.size(), 7u);
  EXPECT_TRUE(c.disclosed->contains(106));
}

TEST(MockContent, AuthorsReadTheirPictureFromTheDirectory) {
  identity_core::Directory directory;
  identity_core::User b{identity_core::Principal::user(mock::person_ref_2().key), "Sam", std::nullopt, "Sam",
                        identity_core::PhotoState::Present};
  // The user is applied before seeding, because the picture flag is read from the items that
  // seed_items makes out of this directory.
  directory.apply(identity_core::directory_event::Users{{b}});
  const ItemStore items = mock::seed_items(directory);
  EXPECT_EQ(items.get(102)->extra_as<Person>()->third_flag, 1);
  EXPECT_EQ(items.get(172)->extra_as<Person>()->third_flag, 0);  // person C has no picture there
  EXPECT_EQ(mock::email_of("Nobody"), std::nullopt);
}

TEST(MockOperations, CreateAndDeleteAChannel) {
  Demo d;
  const std::uint64_t id =
      mock::create_channel(d.conversations, d.items, d.state, mock::person_ref_1(), "  Desk  ", " Ops / Desk ");
  // The new id is one above the highest seeded conversation id, 401.
  EXPECT_EQ(id, 402u);
  ASSERT_EQ(d.conversations.size(), 11u);
  // c refers into the vector, and the next create_channel may reallocate it, so c must not be used
  // after that call.
  const Conversation& c = d.conversations.back();
  EXPECT_EQ(c.name, "Desk");
  EXPECT_EQ(c.participants, std::vector<MemberRef>{mock::person_ref_1()});
  // No access list is not the same as an empty one: the model shows a conversation without a list
  // and hides one whose list is empty.
  EXPECT_FALSE(c.access);
  EXPECT_EQ(c.flag, 1);
  EXPECT_EQ(c.kind, kChannel);
  // Each segment is trimmed as well as the whole path, so the spaces around the slash go too.
  EXPECT_EQ(d.state.paths.at(402), "Ops/Desk");

  EXPECT_EQ(mock::create_channel(d.conversations, d.items, d.state, mock::person_ref_1(), "x", std::nullopt), 403u);
  EXPECT_FALSE(d.state.paths.contains(403));

  EXPECT_TRUE(mock::delete_channel(d.conversations, 402));
  EXPECT_EQ(d.conversations.size(), 11u);
  // 402 was the last but one, so removing it moves 403 up and leaves it at the end.
  EXPECT_EQ(d.conversations.back().id, 403u);
  EXPECT_EQ(d.state.paths.at(402), "Ops/Desk");  // hub-state entries stay
  const auto before = d.conversations;
  // An unknown id reports false and must leave the list exactly as it was; the copy taken above
  // proves it.
  EXPECT_FALSE(mock::delete_channel(d.conversations, 999));
  EXPECT_EQ(d.conversations, before);

  std::vector<Conversation> none;
  HubState empty;
  // With no conversations and no items to number from, ids start at 1.
  EXPECT_EQ(mock::create_channel(none, ItemStore{}, empty, mock::person_ref_1(), "first", std::nullopt), 1u);
}

// Names and bodies of the corpus reach "[hub] …" lines only through
// `log_text`: escaped and capped.
TEST(LogText, EscapesAndCaps) {
  // The line break turns into a backslash and an n, so one name stays on one log line.
  EXPECT_EQ(log_text("risk-private\n[hub] forged"), "risk-private\\n[hub] forged");
  const std::string long_name(500, 'x');
  const std::string logged = log_text(long_name);
  // The cap counts the text before the ellipsis. The mark's own bytes come on top, three of them
  // in UTF-8, so the limit here is the cap plus that size.
  EXPECT_LE(logged.size(), kLogTextCap + std::string_view("…").size());
  EXPECT_TRUE(logged.ends_with("…"));
}

}  // namespace
}  // namespace hub
