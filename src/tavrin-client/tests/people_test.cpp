// The built-in people directory.
#include "tavrin-client/people.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavrin_client;
using identity_core::AvatarKey;
using identity_core::Principal;

// Handles and e-mail addresses alike become User keys here, so the avatar lookups below differ
// only in their text.
AvatarKey key(std::string_view text) { return {Principal::Kind::User, std::string(text)}; }

TEST(BuiltInPeople, ElevenPeopleInOrderWithTheCurrentUser) {
  const BuiltInPeople p = mock_people();
  const auto& people = p.directory.people();
  // Stops the test on a wrong count, since the checks below index up to people[10]: 2 handles, 3
  // addresses and 6 further entries.
  ASSERT_EQ(people.size(), 11u);
  EXPECT_EQ(people[0].principal.text, kHandlePeople[0].key);
  EXPECT_EQ(people[1].principal.text, kHandlePeople[1].key);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(people[2 + i].principal.text, kEmailPeople[i].key);
  // Starts at 1 because entry 0 repeats the first address, already at people[2]; i = 1 lands on
  // people[5] and i = 6 on people[10].
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(people[4 + i].principal.text, kAccessMockPeople[i].key);
  EXPECT_EQ(kAccessMockPeople[0].key, kEmailPeople[0].key);

  const auto by_id = p.directory.by_id(identity_core::UserId{21});
  ASSERT_TRUE(by_id);
  EXPECT_EQ(AvatarKey::of(by_id->principal), p.current);
  ASSERT_TRUE(p.directory.me());
  EXPECT_EQ(p.directory.me()->principal.text, kEmailPeople[0].key);
  EXPECT_EQ(people[0].id, identity_core::UserId{9});
  EXPECT_EQ(people[5].id, identity_core::UserId{12});
  // The directory's photo state stays Unknown even for people whose avatar mock_people() already
  // supplies.
  for (const auto& u : people) EXPECT_EQ(u.photo, identity_core::PhotoState::Unknown);
  EXPECT_EQ(people[0].display, kHandlePeople[0].name);
}

TEST(BuiltInPeople, AvatarsOfTheFirstHandleAndTheFirstTwoAddresses) {
  const BuiltInPeople p = mock_people();
  const auto* solid = p.avatar(key(kHandlePeople[0].key));
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->size, 240u);
  // Four bytes make a pixel, with alpha last, so these checks cover the top left pixel only.
  EXPECT_EQ(solid->pixels[0], 0x8E);
  EXPECT_EQ(solid->pixels[1], 0x4E);
  EXPECT_EQ(solid->pixels[2], 0xC6);
  EXPECT_EQ(solid->pixels[3], 255);
  EXPECT_EQ(p.avatar(key(kHandlePeople[1].key)), nullptr);
  // The first picture is 90 x 60: its avatar is the central 60 x 60 square.
  const auto* wide = p.avatar(key(kEmailPeople[0].key));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->size, 60u);
  ASSERT_NE(p.avatar(key(kEmailPeople[1].key)), nullptr);
  EXPECT_EQ(p.avatar(key(kEmailPeople[1].key))->size, 64u);
  EXPECT_EQ(p.avatar(key(kEmailPeople[2].key)), nullptr);
}

TEST(BuiltInPeople, APictureThatDoesNotDecodeGivesNoAvatar) {
  // Starts like a PNG signature but breaks off at the fifth byte, and seven bytes are too few for
  // the full eight-byte signature.
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(avatar_from_png(junk, sizeof junk));
}

}  // namespace
