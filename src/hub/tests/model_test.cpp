/*
 * Pins down how the model turns conversations, items, people and hub state into what the hub
 * shows. Small builders make the inputs with harmless defaults, and Fixture gathers them and calls
 * build_view for the tests of visibility, ordering, members, questions and attention. The
 * remaining tests call the model's parts directly: flattening the rail, making one rail entry,
 * comparing lists and ranking sections. A view points into the fixture's state, so each fixture
 * has to outlive the views taken from it.
 */
#include "hub/model.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "hub/scan.hpp"

namespace hub {
namespace {

// The user that views are built for. The body "ping @me" in the attention test is a mention of
// this user.
const LocalUser kMe{kPersonKind, "me@example.com", "Me"};
MemberRef me() { return {kMe.kind, kMe.key}; }
MemberRef person(std::string key) { return {kPersonKind, std::move(key)}; }
// Kind and key together identify a member, so an agent and a person with equal key text are
// different references.
MemberRef agent(std::string key) { return {kAgentKind, std::move(key)}; }

// By default the local user is the sole participant and there is no access list, which leaves the
// conversation visible. An empty list is different: it shuts everyone out. The values follow the
// order of Conversation's fields, and conv(3, kChannel) is named "c3".
Conversation conv(std::uint64_t id, std::uint8_t kind, std::vector<MemberRef> participants = {me()},
                  std::optional<std::vector<MemberRef>> access = std::nullopt) {
  return Conversation{"c" + std::to_string(id), std::move(participants), std::move(access), id, 1, kind};
}

TranscriptItem item(std::uint64_t id, std::uint64_t conversation, std::int64_t time, std::string_view kind = "msg",
                    std::string_view body = "") {
  return TranscriptItem::make(id, conversation, time, kind, body);
}

// Keeps the order of the entries, so one comparison checks both which conversations appear and
// where.
std::vector<std::uint64_t> ids_of(const std::vector<RailEntry>& entries) {
  std::vector<std::uint64_t> out;
  for (const RailEntry& e : entries) out.push_back(e.id);
  return out;
}

// Everything starts empty and a test fills in what it needs. A kind without an entry in kinds is
// still shown, so "msg" items need no setup.
struct Fixture {
  ItemStore items;
  std::vector<Conversation> conversations;
  std::vector<Person> people;
  HubState state;
  ItemKindTable kinds;
  std::vector<PendingQuestion> questions;

  HubView view(std::optional<std::uint64_t> selected) const {
    // An absent selection is passed as false and 0, so the flag and not the id tells whether
    // something is selected.
    return model::build_view(items, conversations, people, kMe, state,
                             Selection{selected.has_value(), selected.value_or(0)}, kinds, questions);
  }
};

// ---------------------------------------------------------------------------
// Visibility and selection

TEST(BuildView, InvisibleSelectionShowsNothingAndTheRailSkipsIt) {
  Fixture f;
  // Conversation 2 admits someone else, 3 admits nobody, 4 lists the local user as its second
  // reader, and 1 has no list. That leaves 1 and 4 visible.
  f.conversations = {conv(1, kChannel), conv(2, kChannel, {me()}, std::vector<MemberRef>{person("other@x")}),
                     conv(3, kChannel, {me()}, std::vector<MemberRef>{}),
                     conv(4, kChannel, {me()}, std::vector<MemberRef>{person("other@x"), me()})};
  f.items.upsert(item(10, 2, 0));
  // The item, the waiting question and the draft all belong to the invisible conversation 2.
  // Without them the empty results below would prove nothing.
  f.questions = {{Question{"q", "?", {}, std::nullopt, true}, 2, kWaiting}};
  f.state.drafts[2] = "kept";

  const HubView v = f.view(2);
  EXPECT_FALSE(v.has_selection);
  // The requested id is kept even though has_selection is false, so code reading selected_id must
  // check the flag first.
  EXPECT_EQ(v.selected_id, 2u);
  EXPECT_TRUE(v.items.empty());
  EXPECT_TRUE(v.members.empty());
  EXPECT_EQ(v.activity, kIdle);
  EXPECT_FALSE(v.question);
  EXPECT_EQ(v.draft, "kept");  // the draft follows the selected id
  EXPECT_EQ(ids_of(v.rail_entries), (std::vector<std::uint64_t>{1, 4}));  // 3: an empty access list

  // An agent user with the same key text is someone else.
  const LocalUser agent_me{kAgentKind, kMe.key, "Me"};
  // Conversation 4 admits the local user by kind and key. The same key under the agent kind does
  // not match.
  EXPECT_FALSE(model::visible(f.conversations[3], agent_me));
  EXPECT_FALSE(f.view(std::nullopt).has_selection);
}

TEST(BuildView, ItemsOrderByTimeThenUnsignedIdAndHideUnshownKinds) {
  Fixture f;
  f.conversations = {conv(1, kChannel)};
  // This entry is what hides the kind.
  f.kinds["hidden"] = KindEntry{0, "", 0, 0};
  // The largest unsigned id. Read as signed it would be -1 and sort ahead of 3, but at equal time
  // 5 it has to come last.
  f.items.upsert(item(~0ull, 1, 5));
  f.items.upsert(item(3, 1, 5));
  // Times are signed, so -10 sorts before everything else although this item was added third.
  f.items.upsert(item(4, 1, -10));
  f.items.upsert(item(2, 1, 1, "hidden"));
  f.items.upsert(item(1, 9, 0));  // another conversation
  const HubView v = f.view(1);
  ASSERT_TRUE(v.has_selection);
  std::vector<std::uint64_t> ids;
  for (const TranscriptItem* i : v.items) ids.push_back(i->id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 3, ~0ull}));
  // The view hands out the addresses of the state's own sets and makes no copies, so later changes
  // to the state show through an existing view.
  EXPECT_EQ(v.collapsed, &f.state.collapsed);
  EXPECT_EQ(v.disclosed, &f.state.disclosed);
}

// Items usually come in (time, id) order already and are then taken as
// they are; one out of order anywhere sorts the list.
TEST(BuildView, ItemsInOrderStayAndOneOutOfOrderSortsThem) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::uint64_t, std::int64_t, std::string_view>> items;  // (id, time, kind)
    std::vector<std::uint64_t> want;
  } cases[] = {
      {"rising", {{1, 10, "msg"}, {2, 20, "msg"}, {3, 30, "msg"}}, {1, 2, 3}},
      {"equal times by id", {{1, 10, "msg"}, {2, 10, "msg"}, {3, 10, "msg"}}, {1, 2, 3}},
      {"the last one earlier", {{1, 10, "msg"}, {2, 20, "msg"}, {3, 5, "msg"}}, {3, 1, 2}},
      {"one in the middle earlier", {{1, 10, "msg"}, {2, 0, "msg"}, {3, 30, "msg"}}, {2, 1, 3}},
      {"a hidden one out of order is no disorder", {{1, 10, "msg"}, {2, 0, "hidden"}, {3, 30, "msg"}}, {1, 3}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps the items of earlier cases out of the store.
    Fixture f;
    f.conversations = {conv(1, kChannel)};
    f.kinds["hidden"] = KindEntry{0, "", 0, 0};
    // The order is judged on shown items alone. In the last case item 2 at time 0 is hidden, which
    // leaves times 10 and 30 already in order.
    for (const auto& [id, time, kind] : c.items) f.items.upsert(item(id, 1, time, kind));
    std::vector<std::uint64_t> ids;
    // The loop binds to a member of the temporary view, and that keeps the whole view alive until
    // the loop ends.
    for (const TranscriptItem* i : f.view(1).items) ids.push_back(i->id);
    EXPECT_EQ(ids, c.want) << c.name;
  }
}

TEST(BuildView, MembersDescribedFromThePeopleList) {
  Fixture f;
  // Four ways to get a name: a person without a display text, an agent with a blank one, a person
  // missing from the list, and a person with a display text of their own. The results keep this
  // participant order.
  f.conversations = {conv(1, kChannel, {person("ann@x.com"), agent("bot"), person("@odd"), person("zed@x.com")})};
  f.people = {Person{person("ann@x.com"), "Ann Smith", std::nullopt, true, false, 1},
              Person{agent("bot"), "Helper", std::string("  "), true, false, 1},
              Person{person("zed@x.com"), "Zed", std::string("zz"), false, false, 0}};
  const HubView v = f.view(1);
  ASSERT_EQ(v.members.size(), 4u);
  const Member& ann = v.members[0];
  EXPECT_EQ(ann.name, "Ann Smith");
  // Without a display text, a person is shown by the part of the key before the at-sign, not by
  // the full name.
  EXPECT_EQ(ann.display_name, "ann");
  EXPECT_TRUE(ann.first_flag);
  ASSERT_TRUE(ann.avatar);
  EXPECT_EQ(*ann.avatar, (identity_core::AvatarKey{identity_core::Principal::Kind::User, "ann@x.com"}));
  const Member& bot = v.members[1];
  EXPECT_TRUE(bot.is_agent);
  EXPECT_EQ(bot.display_name, "Helper");  // a blank override does not count
  EXPECT_FALSE(bot.avatar);               // only people have pictures
  const Member& odd = v.members[2];       // not in the list
  EXPECT_EQ(odd.name, "@odd");
  EXPECT_EQ(odd.display_name, "@odd");  // an empty local part keeps the whole key
  EXPECT_FALSE(odd.first_flag);
  // An explicit display text wins over the local part, which would have been "zed".
  EXPECT_EQ(v.members[3].display_name, "zz");
  EXPECT_FALSE(v.members[3].avatar);
}

TEST(BuildView, OnlyTheFirstPendingQuestionOfTheSelectionCounts) {
  Fixture f;
  f.conversations = {conv(1, kChannel), conv(2, kChannel)};
  const Question q{"q-1", "Go?", {{"y", "Yes"}}, std::nullopt, true};
  // The first entry for a conversation decides, even if it has no question. For 1 that is the
  // processing one, so the waiting entry behind it is ignored; for 2 it is the waiting one.
  f.questions = {{q, 2, kWaiting}, {std::nullopt, 1, kProcessing}, {q, 1, kWaiting}};
  HubView v = f.view(1);
  EXPECT_EQ(v.activity, kProcessing);
  EXPECT_FALSE(v.question);
  v = f.view(2);
  EXPECT_EQ(v.activity, kWaiting);
  EXPECT_EQ(v.question, q);
}

// ---------------------------------------------------------------------------
// Rail entries and tree order

TEST(BuildView, SectionsOrderAndFoldersNest) {
  Fixture f;
  f.conversations = {conv(1, kChannel), conv(2, kChannel), conv(3, kChannel), conv(4, kChannel), conv(5, kChannel)};
  // Sections rank Channels, Direct, Agents, then anything else. That gives 2 and 5, then 4, 1 and
  // 3, with 2 ahead of 5 inside their shared folder.
  f.state.paths = {{1, "Agents/x"}, {2, "Channels"}, {3, "Misc"}, {4, "Direct"}, {5, "Channels"}};
  // A stored folder needs no conversation to be listed, and its missing parent Misc/Empty is
  // filled in. Likewise Agents appears only because Agents/x needs it.
  f.state.folders = {"Misc/Empty/Deep"};
  const HubView v = f.view(std::nullopt);
  EXPECT_EQ(ids_of(v.rail_entries), (std::vector<std::uint64_t>{2, 5, 4, 1, 3}));
  EXPECT_EQ(v.folders, (std::vector<std::string>{"Channels", "Direct", "Agents", "Agents/x", "Misc", "Misc/Empty",
                                                 "Misc/Empty/Deep"}));
}

TEST(FlattenRail, OrdersEntriesAndFoldersByTheStoredOrder) {
  HubState s;
  // Orders are kept per parent path, with the empty path for the top level. One list may mix
  // conversations and folders, yet a folder's own conversations precede its subfolders: 5 in A/Z
  // comes after 1 and 2, although A/Z stands before 1 here.
  s.orders["A"] = {OrderEntry::conversation(3), OrderEntry::conversation(99), OrderEntry::folder("A/Z"),
                   OrderEntry::conversation(1)};
  s.orders[""] = {OrderEntry::folder("B")};
  std::vector<RailEntry> entries;
  for (auto [id, path] : std::vector<std::pair<std::uint64_t, std::string>>{
           {1, "A"}, {2, "A"}, {3, "A"}, {4, "A/Y"}, {5, "A/Z"}, {6, "B"}, {7, ""}}) {
    RailEntry e;
    e.id = id;
    e.path = path;
    entries.push_back(e);
  }
  const model::FlatRail flat = model::flatten_rail(entries, s);
  // Top level: entry 7, then B (named by the order) before A; in A: 3, 1
  // (99 names nothing), then 2; Z before Y.
  EXPECT_EQ(ids_of(flat.entries), (std::vector<std::uint64_t>{7, 6, 3, 1, 2, 5, 4}));
  EXPECT_EQ(flat.folders, (std::vector<std::string>{"B", "A", "A/Z", "A/Y"}));
}

TEST(FlattenRail, DeepPathsDoNotDeepenTheCallStack) {
  std::string path = "x";
  // Each turn adds a level, so with the first segment there are 20,001 folders. A walk that called
  // itself once per level would need as many stack frames. The listed paths add up to 20,001
  // squared, about 400 million characters, so a greater depth soon costs a lot of memory.
  for (int i = 0; i < 20000; ++i) path += "/x";
  RailEntry e;
  e.id = 1;
  e.path = path;
  const model::FlatRail flat = model::flatten_rail({e}, HubState{});
  EXPECT_EQ(flat.folders.size(), 20001u);
  EXPECT_EQ(ids_of(flat.entries), (std::vector<std::uint64_t>{1}));
}

TEST(RailEntry, CounterpartStatusPictureAndDefaults) {
  HubState s;
  s.muted = {2};
  // A stored path replaces the default that otherwise comes from the conversation's kind, such as
  // Direct, Agents or Mailboxes.
  s.paths[3] = "Desk";
  const std::vector<Person> people = {Person{person("b@x"), "B", std::nullopt, true, false, 1},
                                      Person{agent("bot"), "Bot", std::nullopt, false, false, 0}};
  const ItemStore items;
  const ItemKindTable kinds;
  const RailEntry direct = model::rail_entry(conv(1, kDirect, {me(), person("b@x")}), people, kMe, s, items, kinds);
  EXPECT_EQ(direct.path, "Direct");
  // The counterpart is the participant who is not the local user, even though the local user is
  // listed first. Status and picture are then looked up for that person in the people list.
  EXPECT_EQ(direct.colour_key, person("b@x"));
  EXPECT_EQ(direct.status, 1);
  EXPECT_TRUE(direct.has_picture);
  EXPECT_EQ(direct.picture.text, "b@x");

  const RailEntry session =
      model::rail_entry(conv(2, kAgentSession, {me(), agent("bot")}), people, kMe, s, items, kinds);
  EXPECT_EQ(session.path, "Agents");
  // A session takes its first agent as counterpart, again skipping the local user ahead of it.
  EXPECT_EQ(session.colour_key, agent("bot"));
  EXPECT_EQ(session.status, 0);
  EXPECT_FALSE(session.has_picture);
  EXPECT_TRUE(session.muted);
  EXPECT_EQ(session.agents, 1u);

  const RailEntry lone = model::rail_entry(conv(5, kAgentSession, {person("c@x")}), people, kMe, s, items, kinds);
  EXPECT_EQ(lone.colour_key, person("c@x"));  // no agent: the first participant
  EXPECT_EQ(lone.status, 0);                  // not in the people list

  const RailEntry channel = model::rail_entry(conv(3, kChannel), people, kMe, s, items, kinds);
  EXPECT_EQ(channel.path, "Desk");
  EXPECT_FALSE(channel.colour_key);
  // A channel has no counterpart, so it gets neither 0 nor 1, the values for a counterpart who is
  // away or present, but a third one.
  EXPECT_EQ(channel.status, 2);
  EXPECT_EQ(model::rail_entry(conv(4, kMailbox), people, kMe, s, items, kinds).path, "Mailboxes");
}

// ---------------------------------------------------------------------------
// Attention

TEST(BuildView, AttentionKeepsTheEarliestEntryPerConversationSorted) {
  Fixture f;
  // The label in a kind's entry becomes the reason of the attention entry, as the expected
  // "approve" shows.
  f.kinds["approval"] = KindEntry{2, "approve", 0, 0};
  f.kinds["msg"] = KindEntry{0, "", 1, 1};
  f.conversations = {conv(1, kChannel), conv(2, kChannel), conv(3, kChannel), conv(4, kChannel),
                     conv(5, kChannel, {me()}, std::vector<MemberRef>{})};
  f.items.upsert(item(10, 1, 500, "approval"));
  f.items.upsert(item(11, 1, 400, "msg", "ping @me"));  // the mention is earlier
  f.items.upsert(item(20, 2, 300, "approval"));
  f.items.upsert(item(30, 3, 300, "approval"));
  // At time 0 this would sort ahead of all the others if conversation 5 were not filtered out.
  f.items.upsert(item(50, 5, 0, "approval"));  // invisible
  const HubView v = f.view(std::nullopt);
  ASSERT_EQ(v.attention.size(), 3u);
  EXPECT_EQ(v.attention[0], (AttentionEntry{"approve", 2, 300}));
  // Conversations 2 and 3 tie at 300 and come out in id order. Conversation 1 has two candidates
  // and keeps the one at 400, which puts it last.
  EXPECT_EQ(v.attention[1], (AttentionEntry{"approve", 3, 300}));
  EXPECT_EQ(v.attention[2], (AttentionEntry{"mention", 1, 400}));
  // Conversation 4 has no items and so is the one visible entry without the mark.
  for (const RailEntry& e : v.rail_entries) EXPECT_EQ(e.attention, e.id != 4) << e.id;
}

TEST(ModelEquality, EveryFieldTakesPart) {
  RailEntry a;
  a.id = 1;
  RailEntry b = a;
  // Equality is shown first, so the failure below can come only from the changed field.
  EXPECT_TRUE(model::same_rail_entries(std::vector{a}, std::vector{b}));
  b.picture.text = "x";
  EXPECT_FALSE(model::same_rail_entries(std::vector{a}, std::vector{b}));
  Member m;
  Member n = m;
  // An avatar that is present but default still differs from having none at all.
  n.avatar = identity_core::AvatarKey{};
  EXPECT_FALSE(model::same_members(std::vector{m}, std::vector{n}));
}

TEST(SectionRank, FirstSegmentByBytes) {
  // Only the text before the first slash counts and case matters, so "channels" gets 4, the same
  // rank as the empty path and unknown names.
  const std::pair<const char*, int> cases[] = {{"Channels", 0}, {"Channels/x", 0}, {"Direct", 1}, {"Mailboxes/a", 2},
                                               {"Agents", 3},   {"channels", 4},   {"", 4},       {"Misc", 4}};
  for (auto [path, rank] : cases) EXPECT_EQ(model::section_rank(path), rank) << path;
}

}  // namespace
}  // namespace hub
