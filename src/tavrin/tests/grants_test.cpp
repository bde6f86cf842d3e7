/*
 * Checks the readers that take grants, users and roles from JSON bodies, and the builders of
 * request paths and bodies. A reader returns either a value or an error text, so the tests assert
 * success before they look inside. One stray entry among readable ones does not fail a list,
 * whereas a body that is not a JSON array does. Builder output is compared as exact text, so a
 * change in key order or spacing fails a test. The tests share no state and can run in any order.
 */
#include "tavrin/grants.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "json/reader.hpp"

namespace tavrin::asset {
namespace {

// An entry counts when grantType and resourceType match exactly, case included, and resourceId is
// a JSON string. The two readers then part ways: one parses the id as a signed 64-bit integer and
// drops what does not parse, the other keeps the text.
TEST(Grants, IdsOfOneKindFromABody) {
  const std::string body = R"([
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+0007"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"-4"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"-9223372036854775808"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"9223372036854775808"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"+-1"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":""},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":" 5"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"12a"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD"},
    {"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":77},
    {"grantType":"read","resourceType":"ASSET_DASHBOARD","resourceId":"88"},
    {"grantType":"READ","resourceType":"ASSET_AGENT","resourceId":"99"},
    {"grantType":"READ","resourceId":"100"},
    "noise", 5, {"resourceId":"101"}
  ])";
  auto ids = dashboard_read_ids(body);
  ASSERT_TRUE(ids);
  // "12" is listed twice and kept once, and "+0007" becomes 7, since one sign and leading zeros
  // are accepted. The smallest 64-bit value must survive: parsing its digits as a positive int64
  // and negating would overflow. 9223372036854775808 is one past the largest value and is dropped.
  EXPECT_EQ(*ids, (std::unordered_set<std::int64_t>{12, 7, -4, INT64_MIN}));
  auto texts = granted_resource_ids(body, "READ", "ASSET_DASHBOARD");
  ASSERT_TRUE(texts);
  // Ids that are no integers stay here, the empty text included, and "+0007" keeps its form. The
  // number 77 is left out of both sets because it is not a string.
  EXPECT_EQ(*texts, (std::unordered_set<std::string>{"12", "+0007", "-4", "-9223372036854775808",
                                                      "9223372036854775808", "+", "+-1", "", " 5", "12a"}));
}

// A grant needs its grantType: {"x":1} is dropped. A resourceType of the wrong kind, here 5,
// merely becomes absent and the grant stays.
TEST(Grants, ListReadsTypesLooselyAndBadBodiesFail) {
  auto list = decode_grant_list(R"([{"grantType":"READ","resourceType":5},{"x":1},{"grantType":"B","resourceType":"T","resourceId":"1"}])");
  ASSERT_TRUE(list);
  // Fatal on purpose, as the next lines index the list.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], (Grant{"READ", std::nullopt, std::nullopt}));
  EXPECT_EQ((*list)[1], (Grant{"B", "T", "1"}));
  // The last body is a JSON string whose content looks like an array; it is not parsed a second
  // time and fails like the others.
  for (std::string_view bad : {"{}", "not json", "", "\"[]\""}) {
    EXPECT_EQ(granted_ids_in_body(bad, "READ", "X").error(), "grants body is not a JSON array") << bad;
    EXPECT_EQ(granted_resource_ids(bad, "READ", "X").error(), "grants body is not a JSON array") << bad;
    EXPECT_EQ(dashboard_read_ids(bad).error(), "grants body is not a JSON array") << bad;
    EXPECT_EQ(decode_user_directory(bad).error(), "user directory body is not a JSON array") << bad;
    EXPECT_EQ(public_access_role_id(bad).error(), "role list body is not a JSON array") << bad;
  }
}

TEST(Grants, QuestionsMatchAllThreeFieldsExactly) {
  // The fourth grant has no resource type and the fifth no id. An absent field matches no
  // question, so c3 is not readable even though its grantType and id fit.
  const std::vector<Grant> g = {{"READ", "CHANNEL", "c1"},     {"DELETE", "CHANNEL", "c2"}, {"READ", "SESSION", "s1"},
                                {"READ", std::nullopt, "c3"}, {"READ", "CHANNEL", std::nullopt}};
  EXPECT_TRUE(can_read_channel(g, "c1"));
  EXPECT_FALSE(can_read_channel(g, "c2"));
  EXPECT_FALSE(can_read_channel(g, "c3"));
  EXPECT_FALSE(can_read_channel(g, "C1"));
  EXPECT_TRUE(can_delete_channel(g, "c2"));
  EXPECT_FALSE(can_delete_channel(g, "c1"));
  EXPECT_TRUE(can_read_session(g, "s1"));
  EXPECT_FALSE(can_read_session(g, "c1"));
}

TEST(Directory, SkipsSystemUserAndEntriesWithoutIntegerId) {
  // The id decides whether an entry reads. With an integer id, an email or name that is absent,
  // null or of another type becomes an empty text, as for 3 and 4; the text "2" and the number 1.5
  // are no integer ids.
  auto users = decode_user_directory(
      R"([{"id":1,"email":"system_user"},{"id":"2","email":"a"},{"id":3},{"id":1.5,"email":"b"},
          {"id":-9,"email":"e@x","name":"N","displayName":"D"},{"id":4,"email":5,"name":null},7])");
  ASSERT_TRUE(users);
  EXPECT_EQ(users->users, (std::vector<DirectoryUser>{{3, "", "", ""}, {-9, "e@x", "N", "D"}, {4, "", "", ""}}));
  // What does not read is named by its place; "system_user" is left out on
  // purpose, not unread.
  EXPECT_EQ(users->listed, 7u);
  // Places count from zero, so the entry with id "2", second in the body, is entry 1.
  EXPECT_EQ(users->unreadable, (std::vector<std::string>{R"(entry 1 has no integer "id")",
                                                         R"(entry 3 has no integer "id")", "entry 6 is not an object"}));
}

// A list none of whose entries reads (its ids retyped to texts) tells
// nothing of the people: it fails, where it once stood as an empty
// directory. An empty list is still an answer, and so is one with a single
// readable entry among unreadable ones.
TEST(Directory, AListNoneOfWhoseEntriesReadsFails) {
  struct Case {
    std::string_view body;
    std::optional<std::size_t> users;  // none: fails with `error`
    std::string_view error;
  };
  // A list fails when it yields no user and has at least one unreadable entry. The system user
  // does not rescue it: beside an unreadable entry the list fails with 2 listed, while alone it
  // gives zero users and succeeds.
  const Case cases[] = {
      {R"([{"id":"7","email":"a@x"},{"id":"8","email":"b@x"}])", std::nullopt,
       "user directory: no entry could be read (2 listed)"},
      {R"([{"id":"7","email":"a@x"},{"id":1,"email":"system_user"}])", std::nullopt,
       "user directory: no entry could be read (2 listed)"},
      {R"(["a@x",null])", std::nullopt, "user directory: no entry could be read (2 listed)"},
      {R"({"items":[{"id":7}]})", std::nullopt, "user directory body is not a JSON array"},
      {"[]", 0, ""},
      {R"([{"id":1,"email":"system_user"}])", 0, ""},
      {R"([{"id":"7","email":"a@x"},{"id":8,"email":"b@x"}])", 1, ""},
  };
  for (const Case& c : cases) {
    const auto got = decode_user_directory(c.body);
    // Tests whether a count is given, not whether it is non-zero; the rows that expect 0 users
    // take this branch too.
    if (c.users) {
      // gtest evaluates the streamed message on failure alone, so error() is not called on a
      // successful result.
      ASSERT_TRUE(got) << c.body << ": " << got.error();
      EXPECT_EQ(got->users.size(), *c.users) << c.body;
    } else {
      ASSERT_FALSE(got) << c.body;
      EXPECT_EQ(got.error(), c.error) << c.body;
    }
  }
  // The lenient read keeps an empty result for the signed-in user's record.
  const auto read = read_user_directory(R"([{"id":"7","email":"a@x"}])");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->users.empty());
  // The entry that did not read is still reported, so a caller can tell this from an empty list.
  EXPECT_EQ(read->unreadable.size(), 1u);
}

// The search stops at the first entry whose displayName is exactly PUBLIC ACCESS. If its id is no
// integer the answer is none, even though a usable role 10 follows in the second row.
TEST(Roles, FirstPublicAccessRoleDecides) {
  struct Case {
    std::string_view body;
    std::optional<std::int64_t> id;
  };
  const Case cases[] = {
      {R"([{"id":3,"displayName":"Team"},{"id":9,"displayName":"PUBLIC ACCESS"}])", 9},
      {R"([{"id":"9","displayName":"PUBLIC ACCESS"},{"id":10,"displayName":"PUBLIC ACCESS"}])", std::nullopt},
      {R"([{"id":11,"displayName":"public access"},{"id":12,"displayName":"PUBLIC ACCESS "}])", std::nullopt},
      {R"([])", std::nullopt},
      {R"([5,"x",{"id":13,"displayName":"PUBLIC ACCESS"}])", 13},
  };
  for (const Case& c : cases) {
    auto id = public_access_role_id(c.body);
    // Two layers: the outer result says whether the body was a list, the inner optional whether a
    // role was found. An empty list is a success without an id.
    ASSERT_TRUE(id) << c.body;
    EXPECT_EQ(*id, c.id) << c.body;
  }
}

// Ids go in as plain decimals with their sign and without a range check, so 0, -3 and the smallest
// 64-bit value all give a path.
TEST(Paths, IdsAreFormattedIntegers) {
  struct Case {
    std::string got;
    std::string_view want;
  };
  const Case cases[] = {
      {std::string(assets_path()), "/api/asset"},
      {asset_path(42), "/api/asset/42"},
      {save_version_path(7), "/api/asset/7/save-version"},
      {latest_version_path(-1), "/api/asset/-1/latest-version"},
      {std::string(asset_payload_path()), "/api/asset-payload"},
      {std::string(users_path()), "/api/auth/user"},
      {user_path(0), "/api/auth/user/id/0"},
      {user_path(-3), "/api/auth/user/id/-3"},
      {user_grant_path(0), "/api/auth/user/id/0/grant"},
      {std::string(roles_path()), "/api/auth/role"},
      {role_path(INT64_MIN), "/api/auth/role/-9223372036854775808"},
      {role_grant_path(5), "/api/auth/role/5/grant"},
      {role_member_path(5), "/api/auth/role/5/member"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The size is text that lands in the path, so it must be digits, a lower-case x and digits from
// start to end. A looser match would let "../1x1" or "1x1?a=b" change what the path names; those
// give no path at all.
TEST(Paths, AvatarSizeMustBeDigitsXDigits) {
  EXPECT_EQ(user_avatar_path(8, "240x240"), "/api/auth/user/id/8/avatar/240x240");
  for (std::string_view bad : {"", "x", "240x", "x240", "240", "240x240x1", "../1x1", "1x1?a=b", "1x1/..", "24 0x240",
                               "240X240", "1x-1"})
    EXPECT_EQ(user_avatar_path(8, bad), std::nullopt) << bad;
}

TEST(Paths, FilterQueryRepeatsTheParameter) {
  const std::string_view types[] = {"AGENT", "ROLE"};
  // One pair per type, in the order given, under the same key. A map would keep one of them.
  EXPECT_EQ(filter_query(types),
            (std::vector<std::pair<std::string, std::string>>{{"filter", "AGENT"}, {"filter", "ROLE"}}));
  // No types means no parameter, not a filter with an empty value.
  EXPECT_TRUE(filter_query({}).empty());
}

TEST(Bodies, CompactTextsInFixedOrder) {
  // The key b stands before a so that a writer which sorted keys would be noticed.
  auto layout = json::parse(R"({"b":1,"a":[true,null]})");
  ASSERT_TRUE(layout);
  auto payload = json::parse(R"({"payloadType":"AGENT","x":"\n"})");
  ASSERT_TRUE(payload);
  // The quote inside the id must come out escaped, or the body would not be valid JSON.
  const GrantSpec grants[] = {{"READ", "CHANNEL", "c\"1"}, {"WRITE", "ASSET_AGENT", "5"}};
  const std::int64_t members[] = {3, -1};
  struct Case {
    std::string got;
    std::string_view want;
  };
  // In rename_body an absent argument leaves its key out instead of writing null, down to "{}"
  // when both are absent. The patch builders put the whole list into the value of one operation,
  // and an empty list still gives that operation with []. 4294967295 is the largest unsigned
  // 32-bit value and must not turn negative.
  const Case cases[] = {
      {create_dashboard_body("N\"", "d", *layout),
       R"({"name":"N\"","description":"d","payload":{"payloadType":"DASHBOARD","layout":{"b":1,"a":[true,null]}}})"},
      {save_dashboard_body(4294967295u, *layout),
       R"({"baseVersion":4294967295,"payload":{"payloadType":"DASHBOARD","layout":{"b":1,"a":[true,null]}}})"},
      {save_version_body(2, *payload), R"({"baseVersion":2,"payload":{"payloadType":"AGENT","x":"\n"}})"},
      {rename_body("a", "b"), R"({"name":"a","description":"b"})"},
      {rename_body(std::nullopt, "b"), R"({"description":"b"})"},
      {rename_body("a", std::nullopt), R"({"name":"a"})"},
      {rename_body(std::nullopt, std::nullopt), "{}"},
      {expected_version_body(1), R"({"expectedVersion":1})"},
      {role_name_body("Desk A"), R"({"displayName":"Desk A"})"},
      {grant_patch_body(grants, PatchOp::Add),
       R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ","resourceType":"CHANNEL","resourceId":"c\"1"},{"grantType":"WRITE","resourceType":"ASSET_AGENT","resourceId":"5"}]}])"},
      {grant_patch_body({}, PatchOp::Remove), R"([{"op":"remove","path":"/grants/-","value":[]}])"},
      {member_patch_body(members, PatchOp::Remove), R"([{"op":"remove","path":"/members/-","value":[3,-1]}])"},
      {dashboard_visibility_patch(42, PatchOp::Add),
       R"([{"op":"add","path":"/grants/-","value":[{"grantType":"READ","resourceType":"ASSET_DASHBOARD","resourceId":"42"}]}])"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace tavrin::asset
