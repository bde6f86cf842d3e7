// The asset and capability frames against the store.

#include <gtest/gtest.h>

#include "pipeline/asset_events.hpp"
#include "pipeline/ingest.hpp"
#include "support.hpp"
#include "tavrin/user_choice.hpp"

namespace {

using namespace pipeline;
using pipeline_test::diagnostics;

// Each test gets its own fixture, so the store starts empty. There are two ways in: `route` sends
// a frame through the router and applies the result, while `batch` asks the asset handler alone,
// so a test can assert that a frame would change nothing.
class AssetFrames : public ::testing::Test {
 protected:
  void route(std::string_view type, std::string_view body) { ingest::route_frame(store, type, body, 1); }
  // The batch a frame would produce, without applying it.
  ChangeBatch batch(std::string_view type, std::string_view body) {
    // An empty optional means the name is no asset frame; an empty batch means it is one that
    // changes nothing. The miss is recorded as a failure before the fallback, otherwise an
    // emptiness check could pass on an unclaimed name.
    auto b = asset::apply_event(type, body, store);
    EXPECT_TRUE(b.has_value()) << type;
    return b ? std::move(*b) : ChangeBatch{};
  }
  ClientStore store;
};

TEST_F(AssetFrames, OnlyTheEightExactNamesAreClaimed) {
  // Near misses: the first two have the same length as a real name and differ in one letter, the
  // others in case, a plural or everything.
  for (const char* name : {"tavrin:AssetLisT", "tavrin:AssetXone", "tavrin:asset", "tavrin:Assets", ""}) {
    EXPECT_FALSE(asset::apply_event(name, "[]", store).has_value()) << name;
  }
  // The claim rests on the name alone, so an unreadable body is still this handler's to report.
  EXPECT_TRUE(asset::apply_event("tavrin:AssetList", "not json", store).has_value());
}

TEST_F(AssetFrames, ListingIsCompleteAndUnchangedListingsChangeNothing) {
  const std::string listing =
      R"([{"id":1,"type":"DASHBOARD","name":"a","versions":[{"version":1}]},)"
      R"({"id":2,"type":"DASHBOARD","name":"b","versions":[{"version":1}]}])";
  route("tavrin:AssetList", listing);
  EXPECT_EQ(store.dashboard.keys(), (std::vector<std::int64_t>{1, 2}));
  store.flush();
  // `StoreSlot::upsert` marks the slot even for an unchanged value, so equal records have to be
  // left out while the batch is built.
  EXPECT_TRUE(batch("tavrin:AssetList", listing).empty());

  // An entry that turned into another type leaves the slot.
  route("tavrin:AssetList",
        R"([{"id":1,"type":"DASHBOARD","name":"a","versions":[{"version":1}]},{"id":2,"type":"AGENT"}])");
  EXPECT_EQ(store.dashboard.keys(), (std::vector<std::int64_t>{1}));
  // An empty array is a valid listing with no dashboards and clears the slot, unlike a body that
  // is not an array, which is only reported.
  route("tavrin:AssetList", "[]");
  EXPECT_TRUE(store.dashboard.empty());
}

// A listing naming an id twice stands for its last record of that id, so
// the same listing leaves the same store whatever the store held before.
TEST_F(AssetFrames, AListingNamingAnIdTwiceKeepsItsLastRecordEveryTime) {
  // Loads version 1 so that the listing has something to lose: its first record of id 5 names only
  // version 2, its last names version 1 again.
  route("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":1}]})");
  route("tavrin:AssetPayload", R"({"assetId":5,"version":1,"payload":{"payloadType":"DASHBOARD","layout":{"k":1}}})");
  const std::string dashboards = R"([{"id":5,"type":"DASHBOARD","name":"first","versions":[{"version":2}]},)"
                                 R"({"id":5,"type":"DASHBOARD","name":"last","versions":[{"version":1}]}])";
  const std::string capabilities = R"([{"id":7,"type":"SKILL","name":"first"},{"id":7,"type":"SKILL","name":"last"},)"
                                   R"({"id":7,"type":"DASHBOARD","name":"not a capability"}])";
  // The second pass meets the listing's own result. Comparing record by record would go wrong
  // there: "first" differs from the stored "last" and is written, then "last" equals what was
  // stored before and is skipped, leaving "first".
  for (int pass = 0; pass < 2; ++pass) {
    route("tavrin:AssetList", dashboards);
    route("tavrin:CapabilityList", capabilities);
    ASSERT_NE(store.dashboard.get(5), nullptr);
    EXPECT_EQ(store.dashboard.get(5)->name, "last") << "pass " << pass;
    ASSERT_TRUE(store.dashboard.get(5)->loaded.has_value()) << "pass " << pass;
    EXPECT_EQ(store.dashboard.get(5)->loaded->version, 1u);
    ASSERT_NE(store.capability_asset.get(7), nullptr);
    // The third record of id 7 is no capability, so it does not count as the last one.
    EXPECT_EQ(store.capability_asset.get(7)->record.name, "last") << "pass " << pass;
  }
  EXPECT_TRUE(batch("tavrin:AssetList", dashboards).empty());
  EXPECT_TRUE(batch("tavrin:CapabilityList", capabilities).empty());
}

TEST_F(AssetFrames, LoadedPayloadSurvivesARereadThatStillListsItsVersion) {
  route("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":3}]})");
  route("tavrin:AssetPayload", R"({"assetId":5,"version":3,"payload":{"payloadType":"DASHBOARD","layout":{"k":1}}})");
  ASSERT_TRUE(store.dashboard.get(5)->loaded.has_value());
  EXPECT_EQ(store.dashboard.get(5)->loaded->version, 3u);

  EXPECT_TRUE(batch("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":3}]})").empty());
  // Only version 4 is listed now, so the payload loaded for version 3 goes while the dashboard
  // itself stays.
  route("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":4}]})");
  EXPECT_FALSE(store.dashboard.get(5)->loaded.has_value());

  // A re-read with another type removes a stored dashboard; for id 77, which is not stored, there
  // is nothing to remove.
  route("tavrin:Asset", R"({"id":5,"type":"TEMPLATE"})");
  EXPECT_TRUE(store.dashboard.empty());
  EXPECT_TRUE(batch("tavrin:Asset", R"({"id":77,"type":"TEMPLATE"})").empty());
}

TEST_F(AssetFrames, PayloadAndGoneFramesReportWhatTheyDrop) {
  route("tavrin:Asset", R"({"id":5,"type":"DASHBOARD","versions":[{"version":1}]})");
  route("tavrin:AssetPayload", R"({"assetId":5,"version":-1,"payload":{}})");
  route("tavrin:AssetPayload", R"({"version":1,"payload":{}})");
  // 4294967296 is 2^32, one more than a 32-bit unsigned version can hold, and is reported like a
  // missing version.
  route("tavrin:AssetPayload", R"({"assetId":5,"version":4294967296,"payload":{}})");
  route("tavrin:AssetPayload", R"({"assetId":5,"version":1})");
  // Asset 9 is unknown too, but the payload type is checked first, so that is what the diagnostic
  // names. The next frame has the right type and gets as far as the lookup.
  route("tavrin:AssetPayload", R"({"assetId":9,"version":1,"payload":{"payloadType":"TEMPLATE"}})");
  route("tavrin:AssetPayload", R"({"assetId":9,"version":1,"payload":{"payloadType":"DASHBOARD","layout":null}})");
  // An id given as text is not converted to a number; it counts as missing.
  route("tavrin:AssetGone", R"({"id":"5"})");
  route("tavrin:CapabilityGone", "nope");
  route("tavrin:CapabilityPayload", R"({"assetId":3,"version":1,"payload":7})");
  EXPECT_EQ(diagnostics(store),
            (std::vector<std::string>{
                "tavrin:AssetPayload without assetId/version; dropped",
                "tavrin:AssetPayload without assetId/version; dropped",
                "tavrin:AssetPayload without assetId/version; dropped",
                "tavrin:AssetPayload for asset 5 without payload; dropped",
                "tavrin:AssetPayload for asset 9: payloadType 'TEMPLATE' is not DASHBOARD; dropped",
                "tavrin:AssetPayload for unknown asset 9; dropped",
                "tavrin:AssetGone without id; dropped",
                "tavrin:CapabilityGone without id; dropped",
                "tavrin:CapabilityPayload for unknown asset 3; dropped",
            }));
  // The removal is produced without looking the id up, since removing an absent key leaves a slot
  // unmarked.
  EXPECT_EQ(batch("tavrin:AssetGone", R"({"id":12345})").size(), 1u);  // even when unknown
  route("tavrin:AssetGone", R"({"id":5})");
  EXPECT_TRUE(store.dashboard.empty());
}

TEST_F(AssetFrames, Capabilities) {
  route("tavrin:CapabilityList",
        R"([{"id":1,"type":"SKILL","name":"s"},{"id":2,"type":"DASHBOARD"},{"id":3,"type":"role"},{"type":"PROMPT"}])");
  EXPECT_EQ(store.capability_asset.keys(), (std::vector<std::int64_t>{1}));
  // The record without an id costs only itself, and record 1 is still stored. The 17 bytes are the
  // length of {"type":"PROMPT"}.
  EXPECT_EQ(diagnostics(store).back(),
            "asset in capability listing dropped: asset without id: \"id\" absent, in an object of 1 members (17 bytes)");
  // Capability payloads need no "payloadType": this array is kept as the JSON value it is.
  route("tavrin:CapabilityPayload", R"({"assetId":1,"version":2,"payload":[1,2]})");
  ASSERT_TRUE(store.capability_asset.get(1)->loaded.has_value());
  EXPECT_TRUE(store.capability_asset.get(1)->loaded->value.is_array());
  route("tavrin:CapabilityAsset", R"({"id":1,"type":"TOOL"})");
  EXPECT_TRUE(store.capability_asset.empty());
}

TEST_F(AssetFrames, UserChoiceFrames) {
  route("UserChoiceRequest", R"({"sessionId":"s","correlationId":"q1","choices":null})");
  // The slot holds one question per session, so q2 replaces q1. The repeated name "a" yields two
  // choices because they are kept as a list of pairs, not as a map.
  route("UserChoiceRequest", R"({"sessionId":"s","correlationId":"q2","choices":{"a":"x","a":"y"}})");
  ASSERT_NE(store.user_choice.get("s"), nullptr);
  EXPECT_EQ(store.user_choice.get("s")->correlation_id, "q2");
  EXPECT_EQ(store.user_choice.get("s")->choices.size(), 2u);
  // Null choices were accepted above, but an array is a decoding error, so session t gets no
  // entry.
  route("UserChoiceRequest", R"({"sessionId":"t","choices":[]})");
  route("tavrin:UserChoiceAnswered", "{}");
  route("tavrin:UserChoiceAnswered", "][");
  const tavrin::Frame answered = tavrin::scheduled::user_choice_answered("s");
  route(answered.type, answered.body);
  EXPECT_TRUE(store.user_choice.empty());
  const auto d = diagnostics(store);
  ASSERT_EQ(d.size(), 3u);
  // `rfind` with position 0 can match only at the start, which makes this a prefix test that
  // leaves the rest of the message open.
  EXPECT_EQ(d[0].rfind("undecodable UserChoiceRequest: invalid type: sequence, expected an object of string values", 0),
            0u);
  EXPECT_EQ(d[1], "tavrin:UserChoiceAnswered without a sessionId; dropped");
  EXPECT_EQ(d[2].rfind("undecodable tavrin:UserChoiceAnswered: ", 0), 0u);
}

}  // namespace
