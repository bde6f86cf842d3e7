// The people directory: lookups, the viewer, and applying the user service's
// events (lists, photos, unchanged resends), also when keys collide.
#include <gtest/gtest.h>

#include "identity-core/directory.hpp"

namespace identity_core {
namespace {

User user(std::string email, std::string display, std::optional<std::uint32_t> id = std::nullopt,
          PhotoState photo = PhotoState::Unknown) {
  User u;
  u.principal = Principal::user(email);
  u.name = email;
  u.display = std::move(display);
  if (id) u.id = UserId{*id};
  u.photo = photo;
  return u;
}

DirectoryEvent users(std::vector<User> list) { return directory_event::Users{std::move(list)}; }

TEST(Directory, LookupsAndTheViewer) {
  Directory d;
  EXPECT_FALSE(d.me());
  EXPECT_EQ(d.display_name(Principal::agent("Scout")), "Scout");
  EXPECT_TRUE(d.apply(users({user("a@x", "Ana", 1), user("b@x", "", 2), user("c@x", "Cy", 2)})));
  EXPECT_EQ(d.find("a@x")->display, "Ana");
  EXPECT_EQ(d.display_name(Principal::user("b@x")), "");  // listed: its display even when empty
  EXPECT_EQ(d.by_id(UserId{2})->display, "Cy");            // the later of two equal ids
  EXPECT_FALSE(d.entry(Principal::agent("a@x")));           // same text, other variant
  // The viewer's own record stands in until the viewer is listed.
  const User me = user("z@x", "Zed");
  EXPECT_TRUE(d.apply(directory_event::Me{me}));
  EXPECT_FALSE(d.apply(directory_event::Me{me}));
  EXPECT_EQ(d.me()->display, "Zed");
  EXPECT_EQ(d.viewer(), Principal::user("z@x"));
  EXPECT_TRUE(d.apply(users({user("z@x", "Zed Listed", 9)})));
  EXPECT_EQ(d.me()->display, "Zed Listed");
}

// A listing that could not be fetched marks the people missing, the last
// listing kept, until a list lands (even one equal to the kept one).
TEST(Directory, AMissingListingLastsUntilTheNextList) {
  Directory d;
  EXPECT_FALSE(d.listing_missing());
  EXPECT_TRUE(d.apply(directory_event::ListingMissing{}));
  EXPECT_FALSE(d.apply(directory_event::ListingMissing{}));
  EXPECT_TRUE(d.listing_missing());
  EXPECT_TRUE(d.apply(users({user("a@x", "Ana", 1)})));
  EXPECT_FALSE(d.listing_missing());
  EXPECT_TRUE(d.apply(directory_event::ListingMissing{}));
  EXPECT_EQ(d.people().size(), 1u);
  EXPECT_TRUE(d.listing().listing_missing());
  EXPECT_TRUE(d.apply(users({user("a@x", "Ana", 1)})));  // the same people: the mark still goes
  EXPECT_FALSE(d.listing_missing());
  EXPECT_FALSE(d.apply(users({user("a@x", "Ana", 1)})));
}

// The first list lands even when it is empty (an empty directory is then
// one without people, no longer one on its way); the copy keeps that.
TEST(Directory, TheFirstListLandsEvenEmpty) {
  Directory d;
  EXPECT_FALSE(d.listed());
  EXPECT_TRUE(d.apply(directory_event::ListingMissing{}));
  EXPECT_FALSE(d.listed());
  EXPECT_TRUE(d.apply(users({})));
  EXPECT_TRUE(d.listed());
  EXPECT_TRUE(d.listing().listed());
  EXPECT_FALSE(d.apply(users({})));
}

TEST(Directory, ResendsPhotosAndFailures) {
  Directory d;
  ASSERT_TRUE(d.apply(users({user("a@x", "Ana", 1), user("b@x", "Bo", 2)})));
  const AvatarKey a = AvatarKey::of(Principal::user("a@x"));
  EXPECT_TRUE(d.apply(directory_event::Photo{AvatarImage::solid(2, {0, 0, 0}), a, 2}));
  EXPECT_FALSE(d.apply(directory_event::Photo{AvatarImage::solid(2, {0, 0, 0}), a, 2}));
  // A resent list says Unknown; the known photo state is kept, and the list
  // then equals what is held: no change.
  EXPECT_FALSE(d.apply(users({user("a@x", "Ana", 1), user("b@x", "Bo", 2)})));
  EXPECT_EQ(d.find("a@x")->photo, PhotoState::Present);
  EXPECT_TRUE(d.apply(users({user("a@x", "Ana L", 1), user("b@x", "Bo", 2)})));
  EXPECT_EQ(d.find("a@x")->photo, PhotoState::Present);
  EXPECT_TRUE(d.apply(directory_event::NoPhoto{AvatarKey::of(Principal::user("b@x"))}));
  EXPECT_EQ(d.find("b@x")->photo, PhotoState::Absent);
  EXPECT_FALSE(d.apply(directory_event::Failed{avatar_error::PermissionDenied{}, 4}));
  EXPECT_FALSE(d.apply(directory_event::NoPhoto{AvatarKey::of(Principal::user("nobody@x"))}));
}

// With every key hashing alike, principals still find only themselves: a
// crafted name never takes a colleague's entry or photo.
TEST(Directory, KeysOfOneHashStayApart) {
  Directory d(AvatarKeyHash{[](const AvatarKey&) -> std::uint64_t { return 42; }});
  ASSERT_TRUE(d.apply(users({user("boss@x", "Boss", 1), user("intruder@x", "Intruder", 2)})));
  EXPECT_EQ(d.find("boss@x")->display, "Boss");
  EXPECT_EQ(d.find("intruder@x")->display, "Intruder");
  EXPECT_FALSE(d.find("third@x"));
  EXPECT_TRUE(d.apply(directory_event::Photo{AvatarImage::solid(1, {1, 1, 1}),
                                             AvatarKey::of(Principal::user("intruder@x")), 1}));
  EXPECT_EQ(d.find("boss@x")->photo, PhotoState::Unknown);
  EXPECT_EQ(d.find("intruder@x")->photo, PhotoState::Present);
  EXPECT_FALSE(d.apply(directory_event::NoPhoto{AvatarKey::of(Principal::user("third@x"))}));
  EXPECT_EQ(d.find("boss@x")->photo, PhotoState::Unknown);
}

}  // namespace
}  // namespace identity_core
