#include "tavrin-access/wire.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/testing/log_capture.hpp"

namespace tavrin_access {
namespace {

using Kind = AccessError::Kind;
namespace out = auth::outcome;

TEST(Wire, HttpErrorsByTable) {
  struct Case {
    std::uint16_t status;
    std::string_view body;
    AccessError want;
  };
  const Case cases[] = {
      {401, R"({"message":"already exists"})", AccessError::of(Kind::PermissionDenied)},
      {403, "", AccessError::of(Kind::PermissionDenied)},
      {404, R"({"message":"x"})", AccessError::of(Kind::NotFound)},
      {400, R"({"message":"Role Already Exists"})", AccessError::of(Kind::NameExists)},
      {400, R"({"message":"violates UNIQUE key"})", AccessError::of(Kind::NameExists)},
      {400, R"({"message":"Duplicate"})", AccessError::of(Kind::NameExists)},
      {409, R"({"message":"Role Already Exists"})", AccessError::rejected("Role Already Exists")},
      {400, R"({"message":"  bad name \n"})", AccessError::rejected("bad name")},
      {500, "", AccessError::unexplained(500)},
      {500, R"({"message":"   "})", AccessError::unexplained(500)},
      {502, "<html>", AccessError::unexplained(502)},
      {422, R"({"error":"no message"})", AccessError::unexplained(422)},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::http_error(c.status, c.body), c.want) << c.status << " " << c.body;
  // An answer without the service's words is Rejected with that text (the
  // logs say it) and keeps its status (the panes word it for the user).
  const AccessError unexplained = wire::http_error(500, "");
  EXPECT_EQ(unexplained.kind, Kind::Rejected);
  EXPECT_EQ(unexplained.text, "server answered HTTP 500");
  EXPECT_EQ(unexplained.status, 500u);
  EXPECT_EQ(wire::http_error(409, R"({"message":"Role Already Exists"})").status, 0u);
  EXPECT_EQ(wire::check_status(out::Binary{200, "x"}).error(), AccessError::unexplained(200));
  EXPECT_EQ(wire::check_status(out::Binary{200, "x"}).error().text, "server answered HTTP 200");
  base_testing::LogCapture log;
  EXPECT_EQ(wire::check_status(out::Failed{"refused"}).error(), AccessError::of(Kind::Unavailable));
  EXPECT_TRUE(log.any_contains("[tavrin-access] transport failure: refused"));
  EXPECT_EQ(*wire::check_status(out::Reply{204, "b"}), "b");
  // A redirect is said as one, with where it pointed, whatever its body.
  const AccessError moved =
      wire::check_status(out::Reply{302, R"({"message":"Found"})", "https://sso.example/login?t=9"}).error();
  EXPECT_EQ(moved.kind, Kind::Rejected);
  EXPECT_EQ(moved.message(),
            "The server sent the request on to https://sso.example/login \u2014 a redirect this client does not "
            "follow.");
  EXPECT_EQ(wire::check_status(out::Reply{307, ""}).error().message(),
            "The server sent the request on elsewhere without saying where \u2014 a redirect this client does not "
            "follow.");
}

TEST(Wire, ListsAndRecords) {
  auto roles = wire::decode_role_list(out::Reply{200, R"([{"id":"3"},{"id":7},{"id":8,"displayName":"group/a"},5])"});
  ASSERT_TRUE(roles.result);
  EXPECT_EQ(*roles.result, (std::vector<Role>{{7, ""}, {8, "group/a"}}));
  EXPECT_EQ(wire::decode_role_list(out::Reply{200, "{}"}).result.error(), AccessError::rejected("role list body is not a JSON array"));
  EXPECT_EQ(wire::decode_grant_list(out::Reply{200, "nope"}).result.error(), AccessError::rejected("grants body is not a JSON array"));
  EXPECT_TRUE(wire::decode_role_list(out::Reply{200, "[]"}).result->empty());
  auto members = wire::decode_member_list(
      out::Reply{200, R"([{"id":5,"email":"B"},{"id":3,"email":"z"},{"id":5,"email":"a"},{"id":9,"email":"System_User"}])"});
  ASSERT_TRUE(members.result);
  EXPECT_EQ(*members.result, (std::vector<Member>{{3, "z"}, {5, "a"}, {5, "b"}}));
  auto grants = wire::decode_grant_list(out::Reply{200, R"([{"resourceId":"1"},{"grantType":"READ","resourceId":5}])"});
  ASSERT_TRUE(grants.result);
  EXPECT_EQ(*grants.result, (std::vector<Grant>{{"READ", std::nullopt, std::nullopt}}));
  EXPECT_EQ(*wire::decode_identity(out::Reply{200, R"({"id":4,"email":"Me@X"})"}).result, (Identity{4, "me@x"}));
  EXPECT_EQ(wire::decode_identity(out::Reply{200, R"({"id":4})"}).result.error(),
            AccessError::rejected("the identity reply named no id"));
  EXPECT_EQ(wire::decode_identity(out::Reply{200, "x"}).result.error().kind, Kind::Rejected);
  EXPECT_EQ(*wire::decode_create_reply(out::Reply{201, R"({"roleId":12})"}).result, 12);
  EXPECT_EQ(wire::decode_create_reply(out::Reply{201, R"({"id":12})"}).result.error(),
            AccessError::rejected("the create reply carried no roleId"));
}

// A list of which no entry reads is a failed fetch, so that it is retried;
// one readable entry, an entry skipped on purpose, or an empty list is an
// answer.
TEST(Wire, AListNoneOfWhoseEntriesReadsFailsAsAWhole) {
  using Decode = std::function<std::expected<std::size_t, AccessError>(std::string)>;
  const auto count = [](auto decoded) -> std::expected<std::size_t, AccessError> {
    if (!decoded.result) return std::unexpected(decoded.result.error());
    return decoded.result->size();
  };
  const Decode roles = [&](std::string b) { return count(wire::decode_role_list(out::Reply{200, b})); };
  const Decode members = [&](std::string b) { return count(wire::decode_member_list(out::Reply{200, b})); };
  const Decode grants = [&](std::string b) { return count(wire::decode_grant_list(out::Reply{200, b})); };
  struct Case {
    const char* what;
    Decode decode;
    std::string body;
    std::expected<std::size_t, AccessError> want;
    bool warned;  // the dropped entries counted in the log
  };
  const Case cases[] = {
      {"roles retyped", roles, R"([{"id":"3"},{"id":"4"}])",
       std::unexpected(AccessError::rejected("role list: no entry could be read (2 listed)")), false},
      {"members retyped", members, R"([{"id":"5","email":"a@x"},7])",
       std::unexpected(AccessError::rejected("member list: no entry could be read (2 listed)")), false},
      {"grants retyped", grants, R"([{"grantType":true}])",
       std::unexpected(AccessError::rejected("grants: no entry could be read (1 listed)")), false},
      {"one good member", members, R"([{"id":"5"},{"id":6,"email":"b@x"}])", 1u, true},
      {"the system user skipped", members, R"([{"id":9,"email":"system_user"}])", 0u, false},
      {"an empty grant list", grants, "[]", 0u, false},
  };
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    EXPECT_EQ(c.decode(c.body), c.want) << c.what;
    EXPECT_EQ(log.any_contains("entries could not be read; dropped"), c.warned) << c.what;
    EXPECT_FALSE(log.any_contains("a@x") || log.any_contains("b@x")) << c.what;
  }
}

TEST(Wire, PatchesAndResourceTypes) {
  const Grant g[] = {{"READ", std::nullopt, std::nullopt}};
  auto r = wire::role_grants_patch(9, g, true);
  EXPECT_EQ(r.method, auth::RestMethod::Patch);
  EXPECT_EQ(r.path, "/api/auth/role/9");
  EXPECT_EQ(*r.body, R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ","resourceType":"","resourceId":""}]}])");
  EXPECT_EQ(*wire::role_members_patch(9, 42, false).body, R"([{"op":"remove","path":"/members/-","value":[42]}])");
  EXPECT_EQ(wire::resource_type_of({ResourceKind::Kind::Channel, ""}), "CHANNEL");
  EXPECT_EQ(wire::resource_type_of({ResourceKind::Kind::Session, ""}), "SESSION");
  EXPECT_EQ(wire::resource_type_of({ResourceKind::Kind::Asset, "DASHBOARD"}), "ASSET_DASHBOARD");
}

}  // namespace
}  // namespace tavrin_access
