// Asset records, listings and the DASHBOARD payload document.

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin/assets.hpp"

namespace {

using namespace tavrin::asset;

json::Value doc(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : json::Value();
}

std::string asset_error(std::string_view text) {
  auto r = decode_asset(doc(text));
  return r ? "ok" : r.error();
}

TEST(Assets, MinimalAndFailingAssets) {
  auto r = decode_asset(doc(R"({"id": 7})"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (AssetRecord{7, "", "", "", {}}));
  auto d = decode_dashboard_asset(doc(R"({"id": 7})"));
  ASSERT_TRUE(d.has_value());
  ASSERT_TRUE(std::holds_alternative<NotDashboard>(*d));
  EXPECT_EQ(std::get<NotDashboard>(*d).type, "");

  // The messages say what was wrong and what shape the entry had, never
  // what it held: no name, description or offending value is copied.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"id":"7","name":"Desk secret"})",
       R"(asset without id: "id" a string of 1 bytes, in an object of 2 members (31 bytes))"},
      {R"({"id":1.0})", R"(asset without id: "id" a number of 3 characters, in an object of 1 members (10 bytes))"},
      {R"({"id":9223372036854775808})",
       R"(asset without id: "id" a number of 19 characters, in an object of 1 members (26 bytes))"},
      {R"({"name":"x","description":"quarterly plan"})",
       R"(asset without id: "id" absent, in an object of 2 members (43 bytes))"},
      {R"(["a","b"])", R"(asset without id: "id" absent, in a list of 2 entries (9 bytes))"},
      {R"({"id":3,"versions":[{"version":-1}]})", "asset 3: malformed version (a number of 2 characters)"},
      {R"({"id":3,"versions":[{"version":4294967296}]})", "asset 3: malformed version (a number of 10 characters)"},
      {R"({"id":3,"versions":[{"version":1.5}]})", "asset 3: malformed version (a number of 3 characters)"},
      {R"({"id":3,"versions":[{"version":"secret3"}]})", "asset 3: malformed version (a string of 7 bytes)"},
      {R"({"id":3,"versions":[{"version":true}]})", "asset 3: malformed version (a boolean)"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_error(c.text), c.error) << c.text;

  // A long row is measured, not quoted.
  const std::string long_name(200, 'n');
  const std::string err = asset_error(R"({"name":")" + long_name + "\"}");
  EXPECT_EQ(err, R"(asset without id: "id" absent, in an object of 1 members (211 bytes))");
  EXPECT_EQ(err.find('n', err.find("members")), std::string::npos);
}

TEST(Assets, VersionsAreReadSkippedAndSortedStably) {
  auto r = decode_asset(doc(
      R"({"id":1,"versions":[{"version":2,"id":20},{"version":null},{},7,{"version":1,"payload":"p1"},{"version":2,"id":21}]})"));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->versions.size(), 3u);
  EXPECT_EQ(r->versions[0].version, 1u);
  EXPECT_EQ(r->versions[0].payload, "p1");
  EXPECT_EQ(r->versions[1].id, 20);
  EXPECT_EQ(r->versions[2].id, 21);
}

TEST(Assets, DashboardReadings) {
  auto none = decode_dashboard_asset(doc(R"({"id":4,"type":"DASHBOARD","versions":[{"id":1}]})"));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(std::holds_alternative<NoVersions>(*none));
  auto lower = decode_dashboard_asset(doc(R"({"id":4,"type":"dashboard","versions":[{"version":1}]})"));
  EXPECT_EQ(std::get<NotDashboard>(*lower).type, "dashboard");
  auto full = decode_dashboard_asset(doc(
      R"({"id":4,"type":"DASHBOARD","name":"n","description":"d","createdBy":3,"createdAt":5,"lastModified":6,"versions":[{"version":1}]})"));
  const auto& d = std::get<DashboardAsset>(*full);
  EXPECT_EQ(d.name, "n");
  EXPECT_EQ(d.created_by, 3);
  EXPECT_EQ(d.last_modified, 6);
  EXPECT_FALSE(d.loaded.has_value());
}

TEST(Assets, Listings) {
  EXPECT_EQ(decode_asset_listing("{}").error(), "asset list body is not a JSON array");
  EXPECT_EQ(decode_asset_listing("[").error(), "asset list body is not a JSON array");
  EXPECT_TRUE(decode_asset_listing("[]")->assets.empty());
  auto l = decode_asset_listing(R"([{"id": 1}, {"name": "x"}])");
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->assets.size(), 1u);
  ASSERT_EQ(l->dropped.size(), 1u);
  EXPECT_EQ(l->dropped[0].rfind("asset without id: ", 0), 0u);
}

TEST(Assets, PayloadDocument) {
  EXPECT_EQ(json::to_text(dashboard_payload(doc(R"({"a":1})"))), R"({"payloadType":"DASHBOARD","layout":{"a":1}})");
  EXPECT_TRUE(dashboard_layout(doc(R"({"payloadType":"DASHBOARD","layout":null})"))->is_null());
  EXPECT_EQ(dashboard_layout(doc(R"({"payloadType":3})")).error(), "payload without payloadType");
  EXPECT_EQ(dashboard_layout(doc("[]")).error(), "payload without payloadType");
  EXPECT_EQ(dashboard_layout(doc(R"({"payloadType":"X"})")).error(), "payloadType 'X' is not DASHBOARD");
  EXPECT_EQ(dashboard_layout(doc(R"({"payloadType":"DASHBOARD"})")).error(), "DASHBOARD payload without layout");
}

TEST(Assets, CapabilityKindsAndShapes) {
  EXPECT_TRUE(is_capability_type("SESSION_CONFIGURATION"));
  for (const char* t : {"role", "TOOL", "DASHBOARD", ""}) EXPECT_FALSE(is_capability_type(t)) << t;
  EXPECT_EQ(shape_of(json::Value()), "null");
  EXPECT_EQ(shape_of(json::Value("caf\xC3\xA9")), "a string of 5 bytes");
  EXPECT_EQ(shape_of(doc(R"({"a":[1,2],"b":{}})")), "an object of 2 members (18 bytes)");
}

}  // namespace
