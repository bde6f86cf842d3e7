#include "tavrin/grants.hpp"

#include <gtest/gtest.h>

namespace tavrin::asset {
namespace {

TEST(Grants, ResourceIdsOfOneKind) {
  const std::string body = R"([
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+0007"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"-0"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"-9223372036854775808"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"9223372036854775808"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+-1"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":""},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":" 5"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"5 "},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"5x"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":77},
    {"grantType":"read","resourceType":"ASSET_DASHBOARD","resourceId":"88"},
    {"grantType":"READ","resourceType":"ASSET_AGENT","resourceId":"99"},
    {"grantType":"READ","resourceId":"100"},
    "noise", 5, {"resourceId":"101"}
  ])";
  auto ids = granted_resource_ids(body, "READ", "ASSET_DASHBOARD");
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::unordered_set<std::int64_t>{12, 7, 0, INT64_MIN}));
}

TEST(Grants, ListKeepsOrderAndSkipsOddElements) {
  auto list = decode_grant_list(R"([{"grantType":"A","resourceId":5},{"x":1},{"grantType":"B","resourceType":"T","resourceId":"1"}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].grant_type, "A");
  EXPECT_FALSE((*list)[0].resource_id);
  EXPECT_EQ((*list)[1].resource_type, "T");
  for (std::string_view bad : {"{}", "not json", "", "\"[]\""}) {
    auto r = granted_resource_ids(bad, "READ", "X");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "grants body is not a JSON array");
  }
  EXPECT_EQ(roles_path(), "/api/auth/role");
  EXPECT_EQ(users_path(), "/api/auth/user");
}

}  // namespace
}  // namespace tavrin::asset
