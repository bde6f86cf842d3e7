// The inspector's fire-pair decode: two stored notifications or two decoded
// fires become the changes between their documents, or the first failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support.hpp"
#include "tavrin-dataview/feed_document.hpp"
#include "json/writer.hpp"
#include "tavrin-wire/fire_pair.hpp"

namespace tavrin_wire::inspect {
namespace {

// Checks that two fires become the changes between their documents, or the first failure met. The
// helpers build a document, wrap it in a pushed frame and decode that into a shared stored event,
// so the pair decode starts from an event in its stored form. The tests then cover the outcomes,
// the release of the event handles, the stored events staying untouched, and decoded fires giving
// the same answer as their events.
constexpr std::string_view kTool = "Keld:dataview:requestData";

// A published tree document: one key column "k" and a numeric column "v"
// shown with one decimal, one leaf per (key, value).
std::string document(std::vector<std::pair<std::string, double>> leaves) {
  // Keys are inserted without escaping, so they must not contain quotes or backslashes. An empty
  // list gives an empty `leaves` array, which is still valid JSON.
  std::string rows;
  for (const auto& [k, v] : leaves) {
    if (!rows.empty()) rows += ",";
    rows += fmt::format(R"({{"values":["{}",{}]}})", k, v);
  }
  return fmt::format(
      R"({{"dataViewSpecDTO":{{"name":"Desk view","dataSpec":{{"type":"T"}},)"
      R"("columns":[{{"id":"v","format":"DP1"}}]}},)"
      R"("tree":{{"columns":[{{"id":"k"}},{{"id":"v"}}],"root":{{"leaves":[{}]}}}}}})",
      rows);
}

// Returns the text as a JSON string literal with its quotes; a document is full of quotes itself
// and would break the frame if inserted bare.
std::string quoted(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// Returns null after recording a test failure when the frame does not decode. The event is shared
// as const, so holders of a handle can read but not change it.
StoredEvent stored(std::string_view service, std::string_view result, bool success, std::string_view id,
                   long long at) {
  // The result travels as a JSON string holding the document text.
  const std::string frame =
      test::fire_frame(service, quoted(result), success, R"({"topic":"eu"})", "Desk", id, at);
  auto decoded = tavrin::decode_event(tavrin::kEventNotification, frame);
  auto* event = std::get_if<tavrin::Decoded>(&decoded);
  EXPECT_NE(event, nullptr) << "the fixture frame decodes";
  if (event == nullptr) return nullptr;
  return std::make_shared<const tavrin::InboundEvent>(std::move(event->event));
}

// An empty `failure` means that the pair must decode, and `changed` is checked in that case alone.
struct PairCase {
  const char* name;
  // previous: tool, result, success; current likewise
  std::string_view prev_tool;
  std::string prev_result;
  bool prev_success;
  std::string_view curr_tool;
  std::string curr_result;
  bool curr_success;
  // expected: a failure text, or the number of changed row paths
  std::string failure;
  std::size_t changed = 0;
};

// From a to b, y goes from 2.0 to 2.5 and z is added while x stays, which makes two changed rows.
// 1.04 and 1.0 both show as 1.0 at one decimal, so that pair counts as unchanged.
TEST(FirePairDecode, SelectedEventsByTable) {
  const std::string a = document({{"x", 1.0}, {"y", 2.0}});
  const std::string b = document({{"x", 1.0}, {"y", 2.5}, {"z", 3.0}});
  const std::string a_hidden_change = document({{"x", 1.04}, {"y", 2.0}});  // invisible at one decimal
  const std::vector<PairCase> cases = {
      {"equal documents", kTool, a, true, kTool, a, true, "", 0},
      {"a changed and an added row", kTool, a, true, kTool, b, true, "", 2},
      {"a change below the shown precision", kTool, a, true, kTool, a_hidden_change, true, "", 0},
      {"previous is no data feed", "some_other_tool", a, true, kTool, b, true, std::string(kNotAPublication)},
      {"current is no data feed", kTool, a, true, "", b, true, std::string(kNotAPublication)},
      {"previous run failed", kTool, "boom", false, kTool, b, true, "the publisher's run failed: boom"},
      {"current is no document", kTool, a, true, kTool, R"({"tree":{}})", true,
       "the published result is not a data document (11 bytes; the run reported success)"},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The two events carry different ids and times, so a decode that mixed up previous and current
    // would fail the checks below.
    FirePair pair{FirePair::Events{stored(c.prev_tool, c.prev_result, c.prev_success, "fire-1", 1000),
                                   stored(c.curr_tool, c.curr_result, c.curr_success, "fire-2", 5000)}};
    auto out = decode_fire_pair(std::move(pair));
    if (!c.failure.empty()) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.failure);
      // A failed pair has no result, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->previous_id, "fire-1");
    EXPECT_EQ(out->current_id, "fire-2");
    EXPECT_EQ(out->previous_at, 1000u);
    EXPECT_EQ(out->current_at, 5000u);
    EXPECT_EQ(out->spec.name, "Desk view");
    ASSERT_TRUE(out->changes);
    EXPECT_EQ(out->changes->rows.size(), c.changed);
  }
}

// The previous event is refused for its tool name before its document is looked at, and that ends
// the decode, hence a count of zero for both events.
TEST(FirePairDecode, FailingPreviousLeavesTheCurrentUndecodedAndEveryHandleReleased) {
  int decodes = 0;
  DocumentDecoder counting = [&](std::string_view text) {
    ++decodes;
    return decode_data_document(text);
  };
  StoredEvent prev = stored("other_tool", document({{"x", 1}}), true, "p", 1);
  StoredEvent curr = stored(kTool, document({{"x", 2}}), true, "c", 2);
  // The weak handles are taken before the events are moved away. They do not keep the events
  // alive, so if they have expired afterwards, nothing has held on to a share.
  std::weak_ptr<const tavrin::InboundEvent> wp = prev, wc = curr;
  auto out = decode_fire_pair(FirePair{FirePair::Events{std::move(prev), std::move(curr)}}, counting);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), kNotAPublication);
  EXPECT_EQ(decodes, 0) << "the current event is not decoded once the previous failed";
  EXPECT_TRUE(wp.expired());
  EXPECT_TRUE(wc.expired());
}

TEST(FirePairDecode, StoredNotificationsAreCopiedNotConsumed) {
  // The frame thread keeps its share: the stored event is read, never moved from.
  StoredEvent prev = stored(kTool, document({{"x", 1}}), true, "p", 1);
  StoredEvent curr = stored(kTool, document({{"x", 2}}), true, "c", 2);
  // Second shares stand in for the frame thread's own. The deep copy taken next is the baseline,
  // since comparing two handles to the same event would prove nothing.
  const StoredEvent keep_prev = prev, keep_curr = curr;
  const tavrin::InboundEvent before = *keep_curr;
  auto out = decode_fire_pair(FirePair{FirePair::Events{std::move(prev), std::move(curr)}});
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->changes->rows.size(), 1u);
  EXPECT_EQ(keep_curr->event_id, before.event_id);
  const auto* payload = std::get_if<tavrin::ScheduledWire>(&keep_curr->payload);
  const auto* was = std::get_if<tavrin::ScheduledWire>(&before.payload);
  ASSERT_TRUE(payload && was);
  EXPECT_EQ(payload->result, was->result);
  // The other share was moved into the pair, which is gone by now, so a count of one shows that
  // none was kept.
  EXPECT_EQ(keep_prev.use_count(), 1);
}

// Decoding each event first and then comparing the fires must equal handing over the events. x
// moves from 1.0 to 1.5 and y stays, so one row changes on either path.
TEST(FirePairDecode, DecodedFiresGiveWhatTheirEventsGive) {
  const std::string a = document({{"x", 1.0}, {"y", 2.0}});
  const std::string b = document({{"x", 1.5}, {"y", 2.0}});
  auto prev = fire_of_event(stored(kTool, a, true, "fire-1", 10));
  auto curr = fire_of_event(stored(kTool, b, true, "fire-2", 20));
  ASSERT_TRUE(prev && curr);
  auto from_fires = decode_fire_pair(
      FirePair{std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(std::move(*prev), std::move(*curr))});
  // Built afresh with the same ids and times, because the fires above were moved into their pair.
  auto from_events =
      decode_fire_pair(FirePair{FirePair::Events{stored(kTool, a, true, "fire-1", 10), stored(kTool, b, true, "fire-2", 20)}});
  ASSERT_TRUE(from_fires && from_events);
  EXPECT_EQ(*from_fires->changes, *from_events->changes);
  EXPECT_EQ(from_fires->changes->rows.size(), 1u);
  EXPECT_EQ(from_fires->previous_id, from_events->previous_id);
  EXPECT_EQ(from_fires->current_id, from_events->current_id);
  EXPECT_EQ(from_fires->previous_at, from_events->previous_at);
  EXPECT_EQ(from_fires->current_at, from_events->current_at);
  EXPECT_EQ(from_fires->spec, from_events->spec);
}

// An exception from the decoder must come back as a failure value and not escape the call.
TEST(FirePairDecode, ThrowingDecoderLandsAsNoPublicationAndAnEmptyPairIsRefused) {
  DocumentDecoder throwing = [](std::string_view) -> std::optional<DecodedDocument> {
    throw std::runtime_error("decoder broke");
  };
  auto out = decode_fire_pair(
      FirePair{FirePair::Events{stored(kTool, document({{"x", 1}}), true, "p", 1), stored(kTool, document({}), true, "c", 2)}},
      throwing);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), kDecodePanicked);

  // A null event is reported as no publication, and a pair without its two fires is refused, so
  // neither is dereferenced.
  EXPECT_EQ(fire_of_event(nullptr).error(), kNotAPublication);
  EXPECT_FALSE(decode_fire_pair(FirePair{FirePair::Decoded{}}));
}

}  // namespace
}  // namespace tavrin_wire::inspect
