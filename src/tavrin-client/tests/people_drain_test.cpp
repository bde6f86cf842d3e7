// People and avatars in the drain: the first listing once the principal is
// known, the principal handed to the users slot once per change, photos
// delivered to every sink in order (damage only when the executor draws
// inline), the photo size from the window's scale, wanted photos asked for
// once, and the built-in user service.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "perf/perf.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/session_drain.hpp"

namespace tavrin_client {
namespace {

namespace de = identity_core::directory_event;
using identity_core::AvatarKey;
using identity_core::Principal;
using identity_core::User;

AvatarKey key_of(std::string_view email) { return AvatarKey{Principal::Kind::User, std::string(email)}; }

User person(std::string_view email, std::string_view name, std::uint32_t id) {
  User u;
  u.principal = Principal::user(std::string(email));
  u.name = std::string(name);
  u.display = std::string(name);
  u.id = identity_core::UserId{id};
  return u;
}

identity_core::AvatarImage tile(std::uint32_t side) { return identity_core::AvatarImage::solid(side, {1, 2, 3}); }

// A users slot that records what it was asked and answers what the test
// queued.
struct FakeUsers final : UsersSlot {
  bool is_live = true;
  std::vector<std::string> calls;
  std::vector<identity_core::DirectoryEvent> replies;
  bool live() const override { return is_live; }
  void open() override { calls.push_back("open"); }
  void refresh() override { calls.push_back("refresh"); }
  void set_principal(const std::string& id) override { calls.push_back("principal " + id); }
  void request(const AvatarKey& key, std::uint32_t size) override {
    calls.push_back("photo " + key.text + " " + std::to_string(size));
  }
  std::vector<identity_core::DirectoryEvent> take_replies() override { return std::exchange(replies, {}); }
  bool busy() const override { return false; }
};

struct FakeSink final : AvatarSink {
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::vector<WantedPhoto> wanted;
  void put_photo(const AvatarKey& key, const identity_core::AvatarImage& photo) override {
    log->push_back(name + " put " + key.text + " " + std::to_string(photo.size));
  }
  void forget_photo(const AvatarKey& key) override { log->push_back(name + " forget " + key.text); }
  std::vector<WantedPhoto> wanted_photos() override { return std::exchange(wanted, {}); }
};

class PeopleStep : public ::testing::Test {
 protected:
  PeopleStep() {
    directory_.apply(de::Users{{person("ana@x", "Ana", 7), person("ben@x", "Ben", 8)}});
    viewer_.name = "viewer";
    viewer_.log = &log_;
    executor_.name = "executor";
    executor_.log = &log_;
  }
  void run(std::optional<std::string> principal) {
    PeopleStepPorts p;
    p.directory = &directory_;
    p.state = &state_;
    p.users = &users_;
    p.principal = std::move(principal);
    p.sinks = {&viewer_, &executor_};
    p.secondary_wanted = {&secondary_};
    p.damage_on_delivery = inline_executor_;
    p.damage_windows = [this] { ++damages_; };
    p.host_directory = [this] { ++host_told_; };
    p.machine_people = [this](const std::vector<User>& people) { machine_people_ = people.size(); };
    p.take_principal_changed = [this] { return std::exchange(principal_changed_, false); };
    p.scale = scale_;
    run_people_step(p);
  }
  std::vector<std::string> take_calls() { return std::exchange(users_.calls, {}); }

  identity_core::Directory directory_;
  PeopleDrain state_;
  FakeUsers users_;
  FakeSink viewer_, executor_;
  std::vector<WantedPhoto> secondary_;
  std::vector<std::string> log_;
  bool inline_executor_ = false;
  bool principal_changed_ = false;
  float scale_ = 1.0f;
  int damages_ = 0;
  int host_told_ = 0;
  std::size_t machine_people_ = 0;
};

TEST_F(PeopleStep, NothingIsAskedBeforeThePrincipalIsKnown) {
  run(std::nullopt);
  run(std::nullopt);
  EXPECT_TRUE(users_.calls.empty());
  EXPECT_FALSE(state_.users_requested);
  EXPECT_FALSE(state_.last_principal);
}

TEST_F(PeopleStep, TheListingIsAskedOnceAndThePrincipalOncePerChange) {
  run(std::string("ana@x"));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"open", "principal ana@x"}));
  run(std::string("ana@x"));
  EXPECT_TRUE(take_calls().empty());
  // A switch in the dashboard machine asks again; a new principal is
  // handed on once.
  principal_changed_ = true;
  run(std::string("ben@x"));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"refresh", "principal ben@x"}));
  run(std::string("ben@x"));
  EXPECT_TRUE(take_calls().empty());
}

TEST_F(PeopleStep, PhotosReachEverySinkInOrderAndDamageOnlyAnInlineExecutor) {
  run(std::string("ana@x"));
  take_calls();
  for (const bool inline_executor : {false, true}) {
    inline_executor_ = inline_executor;
    damages_ = 0;
    log_.clear();
    users_.replies = {de::Photo{tile(40), key_of("ana@x"), 40}, de::Photo{tile(40), key_of("ben@x"), 40}};
    perf::set_enabled(true);
    perf::take_counters();
    run(std::string("ana@x"));
    std::map<std::string, std::uint64_t> counters;
    for (const auto& [name, n] : perf::take_counters()) counters[std::string(name)] += n;
    perf::set_enabled(false);
    EXPECT_EQ(log_, (std::vector<std::string>{"viewer put ana@x 40", "viewer put ben@x 40", "executor put ana@x 40",
                                              "executor put ben@x 40"}));
    EXPECT_EQ(counters["live.users.delivered"], 1u);
    EXPECT_EQ(damages_, inline_executor ? 1 : 0);
  }
  // A person found without a photo: the held photo is forgotten everywhere.
  log_.clear();
  users_.replies = {de::NoPhoto{key_of("ben@x")}};
  run(std::string("ana@x"));
  EXPECT_EQ(log_, (std::vector<std::string>{"viewer forget ben@x", "executor forget ben@x"}));
  // A reply that changes nothing hands nothing out.
  log_.clear();
  users_.replies = {de::NoPhoto{key_of("ben@x")}};
  run(std::string("ana@x"));
  EXPECT_TRUE(log_.empty());
}

TEST_F(PeopleStep, ChangedPeopleAreHandedOnAndTheirPhotosAskedAtTheWindowsScale) {
  struct Case {
    float scale;
    std::uint32_t px;
  };
  for (const Case c : {Case{1.0f, 40}, Case{1.25f, 50}, Case{1.5f, 60}}) {
    EXPECT_EQ(avatar_photo_px(c.scale), c.px);
  }
  scale_ = 1.5f;
  run(std::string("ana@x"));
  take_calls();
  users_.replies = {de::Users{{person("ana@x", "Ana", 7), person("ben@x", "Ben", 8), person("cy@x", "Cy", 9)}}};
  run(std::string("ana@x"));
  EXPECT_EQ(host_told_, 1);
  EXPECT_EQ(machine_people_, 3u);
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"photo ana@x 60", "photo ben@x 60", "photo cy@x 60"}));
  // The same list again: the generation stands, nothing is copied or asked.
  users_.replies = {de::Users{{person("ana@x", "Ana", 7), person("ben@x", "Ben", 8), person("cy@x", "Cy", 9)}}};
  run(std::string("ana@x"));
  EXPECT_EQ(host_told_, 1);
  EXPECT_TRUE(take_calls().empty());
}

TEST_F(PeopleStep, WantedPhotosAreAskedOnceAndSecondaryListsAreTakenWhole) {
  run(std::string("ana@x"));
  take_calls();
  const std::uint64_t ana = key_of("ana@x").hash();
  const std::uint64_t ben = key_of("ben@x").hash();
  viewer_.wanted = {{ana, 32}};
  secondary_ = {{ben, 24}, {12345, 24}};  // an unlisted person is skipped
  run(std::string("ana@x"));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"photo ana@x 32", "photo ben@x 24"}));
  EXPECT_TRUE(secondary_.empty());
  // Asked already, and then held: never asked again.
  viewer_.wanted = {{ana, 32}};
  run(std::string("ana@x"));
  EXPECT_TRUE(take_calls().empty());
  users_.replies = {de::Photo{tile(32), key_of("ana@x"), 32}};
  viewer_.wanted = {{ana, 32}};
  run(std::string("ana@x"));
  EXPECT_TRUE(take_calls().empty());
}

TEST(BuiltInUsers, ListTheBuiltInPeopleSignInAndCutTheirPictures) {
  const BuiltInPeople people = mock_people();
  MockUsers users(people);
  EXPECT_FALSE(users.busy());
  users.set_principal(std::string(kEmailPeople[1].key));
  users.request(key_of(kEmailPeople[0].key), 48);  // has a picture
  users.request(key_of(kEmailPeople[2].key), 48);  // has none
  EXPECT_TRUE(users.busy());
  const auto replies = users.take_replies();
  EXPECT_FALSE(users.busy());
  ASSERT_EQ(replies.size(), 4u);
  ASSERT_TRUE(std::holds_alternative<de::Users>(replies[0]));
  EXPECT_EQ(std::get<de::Users>(replies[0]).users.size(), people.directory.people().size());
  ASSERT_TRUE(std::holds_alternative<de::Me>(replies[1]));
  EXPECT_EQ(std::get<de::Me>(replies[1]).user.principal.text, kEmailPeople[1].key);
  ASSERT_TRUE(std::holds_alternative<de::Photo>(replies[2]));
  EXPECT_EQ(std::get<de::Photo>(replies[2]).tile.size, 48u);
  EXPECT_EQ(std::get<de::Photo>(replies[2]).tile.pixels.size(), 48u * 48u * 4u);
  ASSERT_TRUE(std::holds_alternative<de::NoPhoto>(replies[3]));
  EXPECT_EQ(std::get<de::NoPhoto>(replies[3]).key.text, kEmailPeople[2].key);
}

}  // namespace
}  // namespace tavrin_client
