// Reading the user service's replies: directory, own record, photos, and
// the classification of replies the decoder leaves.
#include "tavrin-user/wire.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace tavrin_user {
namespace {

using namespace identity_core;

// Listings and single records go through the same call with the binary flag off; which one a body
// is depends on its first character. The listing below packs one edge case into each entry.
TEST(UserWire, DirectoryAndOwnRecordBodies) {
  // Seven entries are listed, counted from 0. Entry 1, the `system_user`, is left out without a
  // reason; entries 2 and 6 are dropped with one; the other four become users.
  const auto users = wire::decode_user_reply(
      false, auth::outcome::Reply{200, R"( [{"email":"a@x","name":"ana","displayName":"  Ana  ","id":7},
        {"email":"system_user","id":1},{"email":"noid@x"},{"email":"b@x","id":-1,"displayName":" "},
        {"email":"c@x","id":4294967296},{"email":"d@x","id":4294967295,"name":7},{"email":"e@x","id":1.5}])"});
  ASSERT_TRUE(users);
  const auto& list = std::get<user_outcome::Users>(*users).users;
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0].display, "Ana");
  EXPECT_EQ((*list)[0].id, UserId{7});
  EXPECT_EQ((*list)[0].principal, Principal::user("a@x"));
  // The display name is blank and there is no name, so the email stands in.
  EXPECT_EQ((*list)[1].display, "b@x");
  // An integer outside 0 to 4294967295 costs the entry its id but not its place in the list: here
  // -1, next 4294967296, one past the top.
  EXPECT_FALSE((*list)[1].id);
  EXPECT_FALSE((*list)[2].id);
  EXPECT_EQ((*list)[3].id, UserId{4294967295u});
  // A name of the wrong type reads as empty and does not drop the entry.
  EXPECT_EQ((*list)[3].name, "");
  // The entries that did not read go with the listing, for the machine's log.
  EXPECT_EQ(std::get<user_outcome::Users>(*users).dropped,
            (std::vector<std::string>{R"(entry 2 has no integer "id")", R"(entry 6 has no integer "id")"}));

  struct Case {
    std::string body;
    std::string want;  // debug form
  };
  // An opening `[` selects a `Users` outcome, even when broken as in `[1,`. Everything else, blank
  // bodies included, is reported as `Me`.
  const Case cases[] = {
      {"[]", "Users(Ok([]))"},
      {R"({"email":"me@x","name":"Me","id":3})",
       R"(Me(Ok(User { principal: User("me@x"), name: "Me", id: Some(UserId(3)), display: "Me", photo: Unknown })))"},
      {"", R"(Me(Err("no user in the reply")))"},
      {"  ", R"(Me(Err("no user in the reply")))"},
      {R"({"email":"me@x"})", R"(Me(Err("no user in the reply")))"},
      {"{oops", R"(Me(Err("user directory body is not a JSON array")))"},
      {"[1,", R"(Users(Err("user directory body is not a JSON array")))"},
      // Retyped: every id a text. The listing fails (and is fetched again)
      // instead of standing as nobody.
      {R"([{"email":"a@x","id":"7"},{"email":"b@x","id":"8"}])",
       R"x(Users(Err("user directory: no entry could be read (2 listed)")))x"},
      {R"({"email":"me@x","id":"3"})", R"(Me(Err("no user in the reply")))"},
  };
  for (const Case& c : cases) {
    const auto got = wire::decode_user_reply(false, auth::outcome::Reply{200, c.body});
    ASSERT_TRUE(got) << c.body;
    EXPECT_EQ(debug_text(*got), c.want) << c.body;
  }
}

TEST(UserWire, PhotosAndClassification) {
  // The picture is wider than tall, so the square takes the shorter side, 20.
  const auto photo = wire::decode_user_reply(true, auth::outcome::Binary{200, test::png_bytes(30, 20, 9, 8, 7)});
  ASSERT_TRUE(photo);
  const auto& img = std::get<user_outcome::Photo>(*photo).image;
  ASSERT_TRUE(img);
  EXPECT_EQ(*img, AvatarImage::solid(20, {9, 8, 7}));  // the centred square at its own side

  struct Case {
    bool binary;
    auth::RestOutcome reply;
    std::string want;  // debug form of the decoder's outcome, or of classify_reply
  };
  // The first two rows are settled by the decoder: a missing photo and bytes that don't decode
  // both mean no photo. The rest come back empty and go on to `classify_reply`, including a text
  // reply to a photo request, whose status 200 still ends as a failure.
  const Case cases[] = {
      {true, auth::outcome::Binary{404, ""}, "Photo(None)"},
      {true, auth::outcome::Binary{200, "not an image"}, "Photo(None)"},
      {true, auth::outcome::Binary{500, ""}, R"(Failed(Unavailable("HTTP 500")))"},
      {false, auth::outcome::Reply{401, ""}, "Failed(NotAuthenticated)"},
      {false, auth::outcome::Reply{403, ""}, "Failed(PermissionDenied)"},
      {true, auth::outcome::Reply{200, "[]"}, R"(Failed(Unavailable("HTTP 200")))"},
      {false, auth::outcome::Failed{"connection reset"}, R"(Failed(Unavailable("connection reset")))"},
  };
  for (const Case& c : cases) {
    auto got = wire::decode_user_reply(c.binary, c.reply);
    // The same order a caller follows: decode first, classify what is left.
    if (!got) got = wire::classify_reply(c.reply);
    EXPECT_EQ(debug_text(*got), c.want);
  }
}

TEST(UserWire, DebugFormCutsLongLists) {
  std::vector<User> many(20);
  for (int i = 0; i < 20; ++i) many[i].principal = Principal::user("u" + std::to_string(i));
  const std::string text = debug_text(UserOutcome{user_outcome::Users{many}}, 2);
  // The closing quote is part of the search, so `u10` to `u19` could not match in place of `u1`.
  EXPECT_NE(text.find("\"u1\""), std::string::npos);
  EXPECT_EQ(text.find("\"u2\""), std::string::npos);
  EXPECT_NE(text.find("... 18 more"), std::string::npos);
}

}  // namespace
}  // namespace tavrin_user
