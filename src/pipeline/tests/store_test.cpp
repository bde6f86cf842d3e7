// The keyed slot, the store's flush and the diagnostics rule.

#include <gtest/gtest.h>

#include "pipeline/client_store.hpp"
#include "support.hpp"

namespace {

using pipeline::ChangedSlots;
using pipeline::ClientStore;
using pipeline::StoreSlot;

std::vector<std::string> keys_of(const StoreSlot<std::string, int>& s) { return s.keys(); }

// take_changed clears the mark it reads, so a second call with no write in between returns false.
// The order of the checks is therefore part of the test.
TEST(StoreSlot, KeepsFirstInsertionOrderAndMarksEveryEffectiveWrite) {
  StoreSlot<std::string, int> s;
  EXPECT_FALSE(s.take_changed());
  s.upsert("A", 1);
  s.upsert("B", 2);
  // Overwriting a key keeps its place: A now holds 3 but still comes before B.
  s.upsert("A", 3);
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{"A", "B"}));
  ASSERT_NE(s.get("A"), nullptr);
  EXPECT_EQ(*s.get("A"), 3);  // seen at once, before any flush
  EXPECT_TRUE(s.take_changed());
  EXPECT_FALSE(s.take_changed());

  s.upsert("A", 3);  // unchanged value still marks
  EXPECT_TRUE(s.take_changed());

  s.remove("A");
  s.upsert("A", 4);  // removed and inserted again: goes to the end
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{"B", "A"}));
  // The mark checked after these entries covers the removal and the new insertion together, since
  // nothing reads it in between.
  auto entries = s.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, int>{"B", 2}));
  EXPECT_EQ(entries[1], (std::pair<std::string, int>{"A", 4}));
  EXPECT_TRUE(s.take_changed());
}

TEST(StoreSlot, RemovingAnAbsentKeyDoesNothingAtAll) {
  StoreSlot<std::string, int> s;
  s.upsert("A", 1);
  // Clears the mark left by the insertion, so a true from here on could come only from the calls
  // on the absent key.
  ASSERT_TRUE(s.take_changed());
  s.remove("Z");
  EXPECT_FALSE(s.take_changed());
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.get("Z"), nullptr);
  // Like get, touch answers null for an absent key, and it neither inserts the key nor marks the
  // slot.
  EXPECT_EQ(s.touch("Z"), nullptr);
  EXPECT_FALSE(s.take_changed());
}

TEST(ClientStore, FlushNumbersEveryFlushAndNamesEachWrittenSlotOnce) {
  ClientStore store;
  // A flush with nothing written still takes a number, and the count starts at 1.
  ChangedSlots first = store.flush();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(first.flush_number(), 1u);

  // Two keys written to one slot must give that slot's name once. The removal from session finds
  // no such key, so session must not be named at all.
  store.channel_transcript.upsert({"c", "e1"}, {});
  store.channel_transcript.upsert({"c", "e2"}, {});
  store.session.remove("absent");
  ChangedSlots second = store.flush();
  EXPECT_EQ(second.flush_number(), 2u);
  EXPECT_EQ(second.names(), (std::vector<std::string_view>{"channel_transcript"}));
  EXPECT_FALSE(second.contains("file_upload"));
  // Slot names are compared with case, so a capital first letter is another name.
  EXPECT_FALSE(second.contains("Channel_transcript"));
  EXPECT_EQ(store.flush().flush_number(), 3u);
}

TEST(ClientStore, FlushReportsSlotsInSlotOrder) {
  ClientStore store;
  // The writes go capability_asset, channel, diagnostics, but the flush must name capability_asset
  // last. The reported order is thus neither that of the writes nor alphabetical.
  store.capability_asset.upsert(1, {});
  store.channel.upsert("c", {});
  store.diagnostics.upsert(0, {});
  EXPECT_EQ(store.flush().names(), (std::vector<std::string_view>{"channel", "diagnostics", "capability_asset"}));
}

TEST(ChangedSlots, ContainsIsExact) {
  ChangedSlots set(4);
  set.insert("channel_subscription");
  // Inserting a name again leaves one entry. The later check with "channel" shows that a mere
  // prefix of a stored name does not match.
  set.insert("channel_subscription");
  EXPECT_EQ(set.size(), 1u);
  EXPECT_FALSE(set.contains("channel"));
  EXPECT_TRUE(set.contains("channel_subscription"));
  EXPECT_FALSE(ChangedSlots(1).contains(""));
}

TEST(ClientStore, DiagnosticsKeepTheNewestThousand) {
  ClientStore store;
  // Sequence numbers start at 0, so these fill keys 0 to 999, exactly the limit, and nothing is
  // dropped yet.
  for (int i = 0; i < 1000; ++i) store.record_diagnostic("d" + std::to_string(i), 50);
  EXPECT_EQ(store.diagnostics.size(), 1000u);
  EXPECT_EQ(store.diagnostics.keys().front(), 0u);
  // Takes away the marks of the first thousand, so the names checked below come from the one
  // record that follows.
  store.flush();

  store.record_diagnostic("d1000", 77);  // key 1000 drops key 0
  EXPECT_EQ(store.diagnostics.size(), 1000u);
  EXPECT_EQ(store.diagnostics.keys().front(), 1u);
  EXPECT_EQ(store.diagnostics.keys().back(), 1000u);
  EXPECT_EQ(store.diagnostics.get(0), nullptr);
  ASSERT_NE(store.diagnostics.get(1000), nullptr);
  EXPECT_EQ(store.diagnostics.get(1000)->message, "d1000");
  EXPECT_EQ(store.diagnostics.get(1000)->at, 77u);
  EXPECT_EQ(store.flush().names(), (std::vector<std::string_view>{"diagnostics"}));

  // Keys 0 to 1000 are used by now, so these records take 1001 to 3500. The newest thousand are
  // 2501 to 3500, and the next number is 3501.
  for (int i = 0; i < 2500; ++i) store.record_diagnostic("more", 1);
  EXPECT_EQ(store.diagnostics.size(), 1000u);
  EXPECT_EQ(store.diagnostics.keys().front(), 2501u);
  EXPECT_EQ(store.next_diagnostic_seq, 3501u);
}

TEST(ApplyChanges, LaterChangesOfABatchSeeTheEarlierOnes) {
  using namespace pipeline;
  ClientStore store;
  ChangeBatch batch;
  batch.push_back(LiveTurnPut{"s", LiveTurn{"", "out", 5}});
  // The put before it has already opened a turn for "s", so only the text is taken: the channel
  // stays "out" and the start stays 5.
  batch.push_back(LiveTurnText{"s", "abc", "ignored", 9});
  batch.push_back(ChannelPut{ChannelEntry{std::nullopt, "c", "first", tavrin::ChannelType::Other}});
  batch.push_back(ChannelPut{ChannelEntry{std::nullopt, "d", "other", tavrin::ChannelType::Other}});
  // Replaces the entry put for "c" two changes earlier. The key keeps its place ahead of "d", and
  // the later name wins.
  batch.push_back(ChannelPut{ChannelEntry{std::nullopt, "c", "second", tavrin::ChannelType::Direct}});
  // Removing a channel that was never put must pass without a diagnostic: the note "why" is the
  // only one expected below.
  batch.push_back(ChannelGone{"never-put"});
  // The last field is the receive time. It is 0 here and must read 1234 afterwards, the time
  // handed to apply_changes, which also stamps the diagnostic.
  batch.push_back(UserChoicePut{"s", UserChoiceEntry{"q", 0, "?", {}, std::nullopt, std::nullopt, 0}});
  batch.push_back(DashboardPayload{json::Value("layout"), 99, 1});  // unknown: dropped silently
  batch.push_back(DiagnosticNote{"why"});
  ingest::apply_changes(store, std::move(batch), 1234);

  const LiveTurn* turn = store.live_turn.get("s");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->text, "abc");
  EXPECT_EQ(turn->channel_id, "out");
  EXPECT_EQ(turn->started_at, 5);
  EXPECT_EQ(store.channel.keys(), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(store.channel.get("c")->channel_name, "second");
  EXPECT_EQ(store.user_choice.get("s")->received_at, 1234u);
  EXPECT_TRUE(store.dashboard.empty());
  EXPECT_EQ(pipeline_test::diagnostics(store), (std::vector<std::string>{"why"}));
  EXPECT_EQ(store.diagnostics.get(0)->at, 1234u);
  // The dropped dashboard payload leaves no mark, so dashboard is missing from the names.
  EXPECT_EQ(store.flush().names(),
            (std::vector<std::string_view>{"channel", "diagnostics", "live_turn", "user_choice"}));
}

TEST(ApplyChanges, LiveTurnTextStartsATurnWhenTheSessionHasNone) {
  using namespace pipeline;
  ClientStore store;
  ChangeBatch batch;
  // The counterpart of the test above: with no turn to extend, the channel and start time carried
  // by the text change are used to open one.
  batch.push_back(LiveTurnText{"s", "first words", "out", 42});
  ingest::apply_changes(store, std::move(batch), 0);
  ASSERT_NE(store.live_turn.get("s"), nullptr);
  EXPECT_EQ(store.live_turn.get("s")->text, "first words");
  EXPECT_EQ(store.live_turn.get("s")->channel_id, "out");
  EXPECT_EQ(store.live_turn.get("s")->started_at, 42);
}

}  // namespace
