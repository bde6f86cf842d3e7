// The avatar feed over the mock user service: delivery after the delay,
// photos asked once per (key, side) while pending, failures shown as
// initials until the next user list, users without photo never asked
// again, agents never asked, the walk skipped once nothing is left to ask;
// and the mock service's own answers (request ids, one answer per pair,
// resampled tiles, fail_next, the resolved photo states).
#include <gtest/gtest.h>

#include "identity-core/avatar_feed.hpp"
#include "identity-core/mock_user_service.hpp"

namespace identity_core {
namespace {

User listed_user(std::string email, std::string name) { return User{Principal::user(std::move(email)), std::move(name), {}, {}, PhotoState::Unknown}; }

// A service that records its asks and delivers what the test scripts.
class Scripted final : public UserService {
 public:
  std::vector<KeySize> asks;
  std::vector<DirectoryEvent> next;
  std::uint64_t ids = 100;
  std::uint64_t request_directory() override { return ++ids; }
  std::uint64_t request_photo(const AvatarKey& key, std::uint32_t size) override {
    asks.emplace_back(key, size);
    return ++ids;
  }
  void pump() override {}
  std::vector<DirectoryEvent> take_events() override { return std::exchange(next, {}); }
  bool has_pending() const override { return !next.empty(); }
};

class FeedTest : public ::testing::Test {
 protected:
  Directory dir;
  MockUserService mock;
  void SetUp() override {
    mock.upsert_user(listed_user("ann@x.test", "Ann"));
    mock.upsert_user(listed_user("bob@x.test", "Bob"));
    mock.upsert_user(User{Principal::agent("rebalancer"), "Rebalancer", {}, {}, PhotoState::Unknown});
    mock.set_photo(Principal::user("ann@x.test"), AvatarImage::solid(240, {10, 20, 30}));
    mock.set_viewer(Principal::user("ann@x.test"));
  }
  // Pumps until the mock has delivered everything; answers whether any
  // pump reported a change.
  bool settle() {
    bool changed = false;
    for (int i = 0; i < 10; ++i) changed |= avatar_feed::pump(dir, mock);
    return changed;
  }
  PhotoState photo_of(std::string email) { return dir.entry(Principal::user(std::move(email)))->photo; }
};

TEST_F(FeedTest, ListsUsersAndFetchesEachPhotoOnceAtItsSide) {
  mock.request_directory();
  ASSERT_TRUE(settle());
  ASSERT_EQ(dir.people().size(), 3u);
  const std::uint64_t rev = dir.revision();
  EXPECT_GT(rev, 0u);

  // Asked thrice while pending: one request per (key, side).
  for (int i = 0; i < 3; ++i) avatar_feed::request_photos(dir, mock, 40);
  EXPECT_EQ(dir.feed_state().pending.size(), 2u);  // Ann and Bob; the agent never
  EXPECT_TRUE(settle());
  EXPECT_TRUE(dir.feed_state().pending.empty());
  EXPECT_EQ(photo_of("ann@x.test"), PhotoState::Present);
  EXPECT_EQ(photo_of("bob@x.test"), PhotoState::Absent);
  ASSERT_EQ(dir.tiles().size(), 1u);
  EXPECT_EQ(dir.tiles().begin()->second.size, 40u);
  EXPECT_TRUE(dir.absent().contains(AvatarKey::of(Principal::user("bob@x.test"))));

  // Everyone known: nothing more is asked, and pump with nothing moves nothing.
  const std::uint64_t before = dir.revision();
  avatar_feed::request_photos(dir, mock, 40);
  EXPECT_FALSE(mock.has_pending());
  EXPECT_FALSE(avatar_feed::pump(dir, mock));
  EXPECT_EQ(dir.revision(), before);
  // The next list says Bob has none.
  mock.request_directory();
  settle();
  EXPECT_EQ(photo_of("bob@x.test"), PhotoState::Absent);
}

TEST_F(FeedTest, AFailedPhotoShowsInitialsUntilTheNextUserList) {
  mock.request_directory();
  settle();
  mock.fail_next = avatar_error::Unavailable{"down"};
  avatar_feed::request_photos(dir, mock, 40);  // Ann's ask fails, Bob's is answered
  settle();
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));
  EXPECT_TRUE(dir.feed_state().failed.contains(ann));
  EXPECT_TRUE(dir.feed_state().pending.empty());
  EXPECT_EQ(photo_of("ann@x.test"), PhotoState::Unknown);

  Scripted counting;
  avatar_feed::request_photos(dir, counting, 40);
  EXPECT_TRUE(counting.asks.empty());  // failed: not asked again

  mock.request_directory();  // the next list clears the failures
  settle();
  EXPECT_FALSE(dir.feed_state().failed.contains(ann));
  avatar_feed::request_photos(dir, counting, 40);
  ASSERT_EQ(counting.asks.size(), 1u);
  EXPECT_EQ(counting.asks[0].first, ann);
}

TEST(Feed, RefusalsOfUnknownRequestsAndNoPhotoDropPendingAsks) {
  Directory dir;
  Scripted s;
  s.next = {directory_event::Users{{listed_user("ann@x.test", "Ann"), listed_user("cy@x.test", "Cy")}}};
  ASSERT_TRUE(avatar_feed::pump(dir, s));
  avatar_feed::request_photos(dir, s, 40);
  ASSERT_EQ(dir.feed_state().pending.size(), 2u);

  // A failure of no known photo request changes no set.
  s.next = {directory_event::Failed{avatar_error::PermissionDenied{}, 9999}};
  EXPECT_FALSE(avatar_feed::pump(dir, s));
  EXPECT_EQ(dir.feed_state().pending.size(), 2u);
  EXPECT_TRUE(dir.feed_state().failed.empty());

  // NoPhoto for Cy drops Cy's pending ask and Cy is skipped from then on.
  const AvatarKey cy = AvatarKey::of(Principal::user("cy@x.test"));
  s.next = {directory_event::NoPhoto{cy}};
  avatar_feed::pump(dir, s);
  EXPECT_EQ(dir.feed_state().pending.size(), 1u);
  s.asks.clear();
  avatar_feed::request_photos(dir, s, 40);
  EXPECT_TRUE(s.asks.empty());  // Ann's ask is still pending, Cy is Absent

  // A tile clears Ann's pending ask; a second side is a pair of its own.
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));
  s.next = {directory_event::Photo{AvatarImage::solid(40, {1, 2, 3}), ann, 40}};
  EXPECT_TRUE(avatar_feed::pump(dir, s));
  EXPECT_TRUE(dir.feed_state().pending.empty());
  avatar_feed::request_photos(dir, s, 80);
  EXPECT_TRUE(s.asks.empty());  // Present now: never asked at any side
}

TEST(Feed, AWalkIsSkippedOnceNothingIsLeftToAsk) {
  Directory dir;
  Scripted s;
  std::vector<User> people;
  for (int i = 0; i < 5; ++i) {
    User u = listed_user("p" + std::to_string(i) + "@x.test", "P");
    u.photo = PhotoState::Present;
    people.push_back(u);
  }
  s.next = {directory_event::Users{people}};
  avatar_feed::pump(dir, s);
  avatar_feed::request_photos(dir, s, 40);
  ASSERT_TRUE(dir.feed_state().settled.has_value());
  EXPECT_TRUE(s.asks.empty());
  // A new person moves the revision: the walk runs again and asks.
  s.next = {directory_event::Users{{listed_user("new@x.test", "New")}}};
  avatar_feed::pump(dir, s);
  avatar_feed::request_photos(dir, s, 40);
  EXPECT_EQ(s.asks.size(), 1u);
}

TEST(Feed, APumpHandsOverEachArrivedTileOnceAndTheKeysThatLostTheirPhoto) {
  Directory dir;
  Scripted s;
  s.next = {directory_event::Users{{listed_user("ann@x.test", "Ann"), listed_user("bob@x.test", "Bob")}}};
  avatar_feed::pump(dir, s);
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));
  const AvatarKey bob = AvatarKey::of(Principal::user("bob@x.test"));
  // Two tiles of one pair in one pump are handed over once (the later one
  // is the directory's); a NoPhoto of a key without tiles drops nothing.
  s.next = {directory_event::Photo{AvatarImage::solid(40, {1, 1, 1}), ann, 40},
            directory_event::Photo{AvatarImage::solid(40, {2, 2, 2}), ann, 40},
            directory_event::Photo{AvatarImage::solid(80, {3, 3, 3}), ann, 80},
            directory_event::NoPhoto{bob}};
  avatar_feed::Delivery d;
  ASSERT_TRUE(avatar_feed::pump(dir, s, &d));
  EXPECT_EQ(d.photos, (std::vector<KeySize>{{ann, 40}, {ann, 80}}));
  EXPECT_TRUE(d.dropped.empty());
  EXPECT_EQ(dir.tiles().at(KeySize{ann, 40}), AvatarImage::solid(40, {2, 2, 2}));
  // Ann is then found without photo: her key is dropped once, not on a
  // repeated NoPhoto.
  for (const std::size_t want : {1u, 0u}) {
    s.next = {directory_event::NoPhoto{ann}};
    avatar_feed::Delivery again;
    avatar_feed::pump(dir, s, &again);
    EXPECT_EQ(again.dropped.size(), want);
    EXPECT_TRUE(again.photos.empty());
  }
}

TEST(Feed, WantedPhotosAreAskedOnlyForListedUsersAndOncePerPair) {
  Directory dir;
  Scripted s;
  s.next = {directory_event::Users{{listed_user("ann@x.test", "Ann"), listed_user("bob@x.test", "Bob"),
                                    listed_user("cy@x.test", "Cy"),
                                    User{Principal::agent("rebalancer"), "Rebalancer", {}, {}, PhotoState::Unknown}}}};
  avatar_feed::pump(dir, s);
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));
  const AvatarKey bob = AvatarKey::of(Principal::user("bob@x.test"));
  const AvatarKey cy = AvatarKey::of(Principal::user("cy@x.test"));
  s.next = {directory_event::NoPhoto{cy}};
  avatar_feed::pump(dir, s);
  const std::vector<avatar_feed::Wanted> wanted = {
      {ann.hash(), 32},
      {ann.hash(), 32},                                             // the same pair twice
      {bob.hash(), 0},                                              // no side
      {AvatarKey::of(Principal::user("zed@x.test")).hash(), 32},    // not listed
      {AvatarKey::of(Principal::agent("rebalancer")).hash(), 32},   // an agent
      {cy.hash(), 32},                                              // known to have none
      {bob.hash(), 24},
  };
  EXPECT_TRUE(avatar_feed::request_wanted(dir, s, wanted));
  EXPECT_EQ(s.asks, (std::vector<KeySize>{{ann, 32}, {bob, 24}}));
  EXPECT_EQ(dir.feed_state().pending.size(), 2u);
  // Pending, then held: asked no more however often it is wanted.
  s.asks.clear();
  EXPECT_FALSE(avatar_feed::request_wanted(dir, s, wanted));
  s.next = {directory_event::Photo{AvatarImage::solid(32, {1, 2, 3}), ann, 32}};
  avatar_feed::pump(dir, s);
  EXPECT_FALSE(avatar_feed::request_wanted(dir, s, wanted));
  EXPECT_TRUE(s.asks.empty());
  // A failed pair waits for the next user list.
  const std::uint64_t bob_request = dir.feed_state().pending.begin()->first;
  s.next = {directory_event::Failed{avatar_error::Unavailable{"down"}, bob_request}};
  avatar_feed::pump(dir, s);
  EXPECT_FALSE(avatar_feed::request_wanted(dir, s, wanted));
  EXPECT_TRUE(s.asks.empty());
}

// ---- the mock service itself ----

TEST(MockUsers, AnswersAfterTheDelayOncePerPairWithIdsInOrder) {
  MockUserService m;
  m.upsert_user(listed_user("ann@x.test", "Ann"));
  m.upsert_user(listed_user("ann@x.test", "Ann Again"));  // replaced in place
  ASSERT_EQ(m.users().size(), 1u);
  EXPECT_EQ(m.users()[0].name, "Ann Again");
  m.set_photo(Principal::user("ann@x.test"), AvatarImage::solid(240, {9, 9, 9}));
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));

  EXPECT_EQ(m.request_directory(), 1u);  // no viewer: only Users
  EXPECT_EQ(m.request_photo(ann, 40), 2u);
  EXPECT_EQ(m.request_photo(ann, 40), 3u);  // asked before: never answered
  EXPECT_EQ(m.request_photo(ann, 240), 4u);
  m.pump();
  m.pump();
  EXPECT_TRUE(m.take_events().empty());
  m.pump();
  std::vector<DirectoryEvent> ev = m.take_events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<directory_event::Users>(ev[0]));
  EXPECT_EQ(std::get<directory_event::Photo>(ev[1]).tile.size, 40u);
  EXPECT_EQ(std::get<directory_event::Photo>(ev[2]).tile, AvatarImage::solid(240, {9, 9, 9}));
  EXPECT_FALSE(m.has_pending());

  // A viewer not among the people: still only Users; Ann now resolves Present.
  m.set_viewer(Principal::user("zed@x.test"));
  m.request_directory();
  for (int i = 0; i < 3; ++i) m.pump();
  ev = m.take_events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(std::get<directory_event::Users>(ev[0]).users[0].photo, PhotoState::Present);
  m.set_viewer(Principal::user("ann@x.test"));
  m.request_directory();
  for (int i = 0; i < 3; ++i) m.pump();
  ev = m.take_events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(std::get<directory_event::Me>(ev[1]).user.name, "Ann Again");
}

TEST(MockUsers, FailNextAndRefusedResamplesAnswerFailed) {
  MockUserService m;
  const AvatarKey ann = AvatarKey::of(Principal::user("ann@x.test"));
  const AvatarKey bob = AvatarKey::of(Principal::user("bob@x.test"));
  AvatarImage broken;  // 10 px declared, no pixels: resampling refuses it
  broken.size = 10;
  m.set_photo(Principal::user("ann@x.test"), broken);
  m.fail_next = avatar_error::NotAuthenticated{};
  const std::uint64_t first = m.request_photo(bob, 40);
  m.request_photo(bob, 40);  // answered normally: NoPhoto
  m.request_photo(ann, 40);
  m.request_photo(ann, 40);  // a refused resample is not remembered: refused again
  for (int i = 0; i < 3; ++i) m.pump();
  const std::vector<DirectoryEvent> ev = m.take_events();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(std::get<directory_event::Failed>(ev[0]).request, first);
  EXPECT_TRUE(std::holds_alternative<avatar_error::NotAuthenticated>(std::get<directory_event::Failed>(ev[0]).error));
  EXPECT_EQ(std::get<directory_event::NoPhoto>(ev[1]).key, bob);
  for (int i : {2, 3})
    EXPECT_EQ(std::get<directory_event::Failed>(ev[i]).error,
              AvatarError(avatar_error::Malformed{"resample refused"}));
}

}  // namespace
}  // namespace identity_core
