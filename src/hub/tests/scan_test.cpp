#include "hub/scan.hpp"

#include <gtest/gtest.h>

namespace hub {
namespace {

TranscriptItem item(std::uint64_t id, std::uint64_t conversation, std::int64_t time, std::string_view kind,
                    std::string_view body = "") {
  return TranscriptItem::make(id, conversation, time, kind, body);
}

ItemKindTable kinds() {
  ItemKindTable t;
  t["msg"] = KindEntry{0, "", 1, 1};
  t["run"] = KindEntry{0, "", 1, 0};
  t["hidden"] = KindEntry{0, "", 0, 1};
  t["approval"] = KindEntry{2, "approve", 0, 0};
  t["routing"] = KindEntry{1, "route", 1, 0};
  t["always"] = KindEntry{7, "look", 1, 0};
  return t;
}

// The rail's one walk over a conversation, as `build_view` makes it: the
// unread count, the mention and the attention entry together.
model::ConversationScan rail_scan(const ItemStore& s, const HubState& st, const ItemKindTable& table,
                           const LocalUser& user = LocalUser{}) {
  const std::vector<std::string> needles = model::mention_needles(user, {});
  return model::scan_conversation(s, 1, st, table, model::ScanParts{true, &needles, true});
}

TEST(UnreadCount, CountsItemsAfterTheMarkerByKind) {
  ItemStore s;
  s.upsert(item(1, 1, 100, "msg"));
  s.upsert(item(2, 1, 100, "run"));      // counts nothing
  s.upsert(item(3, 1, 100, "unknown"));  // unlisted: counts 1
  s.upsert(item(4, 1, 200, "msg"));
  s.upsert(item(5, 2, 300, "msg"));
  HubState st;
  EXPECT_EQ(model::unread_count(s, 1, st, kinds()), 3u);  // no marker: all unread

  st.mark_read(1, 100, 2);  // same time: the ids decide
  EXPECT_EQ(model::unread_count(s, 1, st, kinds()), 2u);
  st.mark_read(1, 200, 4);
  EXPECT_EQ(model::unread_count(s, 1, st, kinds()), 0u);

  st.muted.insert(2);
  EXPECT_EQ(model::unread_count(s, 2, st, kinds()), 0u);
  EXPECT_EQ(model::unread_count(s, 9, st, kinds()), 0u);
}

TEST(Mentions, AtSignStartsAWordAndTheNameEndsOne) {
  const LocalUser ann{kPersonKind, "ann@example.com", "Ann"};
  const std::pair<const char*, bool> cases[] = {
      {"hey @ann", true},
      {"@ann, can you look", true},
      {"(cc @ann)", true},
      {"thanks @ann.", true},
      {"@ANN please", true},                   // case-folded
      {"@ann-", true},                         // a joiner at the end
      {"@ann-b", false},
      {"@ann.b", false},
      {"@ann_x", false},
      {"@anna", false},
      {"mail x@ann", false},                   // an address, not a mention
      {"x.@ann", false},
      {"@ann@example.com", true},              // the key
      {"write to @ann@example.com.", true},
      {"no at-sign ann", false},
      {"@@ann", false},
      {"@ann\xC3\xA9", false},                 // followed by a letter beyond ASCII
      {"\xC3\xA9@ann", false},                 // preceded by one
      {"first @bob then @ann", true},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(model::mentions(text, ann, {}), expected) << text;
}

TEST(Mentions, NeedlesComeFromTheDisplayName) {
  const LocalUser me{kPersonKind, "ann.smith@example.com", "Ann"};
  const std::vector<Person> people = {Person{{kPersonKind, "ann.smith@example.com"}, "Ann Smith", std::string("Annie"),
                                             true, false, 0}};
  EXPECT_TRUE(model::mentions("@annie!", me, people));
  EXPECT_FALSE(model::mentions("@ann.smith", me, people));  // only the whole key or the display name
  EXPECT_TRUE(model::mentions("@ann.smith@example.com", me, people));

  const LocalUser bot{kAgentKind, "helper-bot", "Helper"};
  EXPECT_TRUE(model::mentions("ask @helper", bot, {}));
  EXPECT_FALSE(model::mentions("ask @helper-bot", bot, {}));  // an agent only by its display name
  const LocalUser nobody{kAgentKind, "", ""};
  EXPECT_FALSE(model::mentions("@ here", nobody, {}));  // no needle at all
}

TEST(FirstMention, EarliestUnreadUnresolvedShownItem) {
  const LocalUser me{kPersonKind, "me@x.com", "Me"};
  ItemStore s;
  s.upsert(item(1, 1, 50, "msg", "old @me"));
  s.upsert(item(2, 1, 400, "msg", "later @me"));
  s.upsert(item(3, 1, 300, "hidden", "@me hidden kind"));
  s.upsert(item(4, 1, 200, "msg", "@me answered"));
  TranscriptItem answer = item(5, 1, 210, "msg", "done");
  answer.resolves = 4;
  s.upsert(std::move(answer));
  s.upsert(item(6, 1, 350, "other", "@me unlisted"));
  HubState st;
  st.mark_read(1, 100, 1);
  EXPECT_EQ(rail_scan(s, st, kinds(), me).mention, (AttentionEntry{"mention", 1, 350}));
  st.mark_read(1, 400, 2);
  EXPECT_EQ(rail_scan(s, st, kinds(), me).mention, std::nullopt);
}

// The scans read the store's compact rows; they must follow appends and
// replacements of the bodies.
TEST(FirstMention, FollowsAppendedAndReplacedBodies) {
  const LocalUser me{kPersonKind, "me@x.com", "Me"};
  ItemStore s;
  s.upsert(item(1, 1, 10, "msg", "Looking"));
  HubState st;
  EXPECT_FALSE(rail_scan(s, st, kinds(), me).mention);
  s.append_body(1, " at that, @me");
  EXPECT_EQ(rail_scan(s, st, kinds(), me).mention, (AttentionEntry{"mention", 1, 10}));
  s.upsert(item(1, 1, 10, "msg", "edited away"));
  EXPECT_FALSE(rail_scan(s, st, kinds(), me).mention);
  s.upsert(item(1, 1, 10, "approval", "@me"));  // a hidden kind never mentions
  EXPECT_FALSE(rail_scan(s, st, kinds(), me).mention);
  EXPECT_EQ(rail_scan(s, st, kinds()).attention, (AttentionEntry{"approve", 1, 10}));
}

TEST(FirstAttention, RulesOneAndTwoAndResolvedItems) {
  ItemStore s;
  s.upsert(item(1, 1, 100, "routing"));
  s.upsert(item(2, 1, 200, "approval"));
  s.upsert(item(3, 1, 50, "approval"));
  TranscriptItem answer = item(4, 2, 60, "msg", "Approved.");  // resolves across conversations too
  answer.resolves = 3;
  s.upsert(std::move(answer));
  s.upsert(item(5, 1, 10, "unknown"));
  s.upsert(item(7, 1, 20, "msg"));  // rule 0
  HubState st;
  // Rule 1 while unread: the routing item is earliest.
  EXPECT_EQ(rail_scan(s, st, kinds()).attention, (AttentionEntry{"route", 1, 100}));
  // Read past it: the rule-2 approval stays.
  st.mark_read(1, 1000, 0);
  EXPECT_EQ(rail_scan(s, st, kinds()).attention, (AttentionEntry{"approve", 1, 200}));
  // Rule values above 2 count as always.
  s.upsert(item(6, 1, 150, "always"));
  EXPECT_EQ(rail_scan(s, st, kinds()).attention, (AttentionEntry{"look", 1, 150}));
  EXPECT_EQ(rail_scan(s, st, ItemKindTable{}).attention, std::nullopt);
}

}  // namespace
}  // namespace hub
