// People and avatars in the drain: the first listing once the principal is
// known, the principal handed to the mock service once per change, photos
// delivered to every sink in order (damage only when the executor draws
// inline), the photo size from the window's scale, wanted photos asked for
// once, the mock user service over the built-in and the hub's people with
// their pictures, and the whole step on a mock client (the hub's shared
// directory gets the photo flags).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "identity-core/avatar_feed.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-client/tests/mock_client_run.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/shell.hpp"
#include "hub/mock.hpp"
#include "asset-slot/slot.hpp"
#include "dashboard-persist/mock.hpp"
#include "wire-slot/wire_slot.hpp"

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

// A user service that records what it was asked and delivers what the
// test queued.
struct FakeUsers final : identity_core::UserService {
  std::vector<std::string> calls;
  std::vector<identity_core::DirectoryEvent> replies;
  std::uint64_t ids = 0;
  std::uint64_t request_directory() override {
    calls.push_back("directory");
    return ++ids;
  }
  std::uint64_t request_photo(const AvatarKey& key, std::uint32_t size) override {
    calls.push_back("photo " + key.text + " " + std::to_string(size));
    return ++ids;
  }
  void pump() override {}
  std::vector<identity_core::DirectoryEvent> take_events() override { return std::exchange(replies, {}); }
  bool has_pending() const override { return !replies.empty(); }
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
    p.users = mock_ ? static_cast<identity_core::UserService*>(mock_) : &users_;
    p.mock = mock_;
    p.principal = std::move(principal);
    p.sinks = {&viewer_, &executor_};
    p.secondary_wanted = {&secondary_};
    p.damage_on_delivery = inline_executor_;
    p.damage_windows = [this] { ++damages_; };
    p.host_directory = [this] { ++host_told_; };
    p.people_windows = [this] { ++people_redraws_; };
    p.machine_people = [this](const std::vector<User>& people) { machine_people_ = people.size(); };
    p.take_principal_changed = [this] { return std::exchange(principal_changed_, false); };
    p.hub_people = [this](const identity_core::Directory&, const std::vector<User>& people) {
      hub_people_.push_back(people.size());
    };
    p.scale = scale_;
    run_people_step(p);
  }
  std::vector<std::string> take_calls() { return std::exchange(users_.calls, {}); }

  identity_core::Directory directory_;
  PeopleDrain state_;
  FakeUsers users_;
  identity_core::MockUserService* mock_ = nullptr;  // set: the mock arm
  FakeSink viewer_, executor_;
  std::vector<WantedPhoto> secondary_;
  std::vector<std::string> log_;
  bool inline_executor_ = false;
  bool principal_changed_ = false;
  float scale_ = 1.0f;
  int damages_ = 0;
  int host_told_ = 0;
  int people_redraws_ = 0;
  std::size_t machine_people_ = 0;
  std::vector<std::size_t> hub_people_;
};

TEST_F(PeopleStep, NothingIsAskedBeforeThePrincipalIsKnown) {
  run(std::nullopt);
  run(std::nullopt);
  EXPECT_TRUE(users_.calls.empty()) << "neither the listing nor a photo";
  EXPECT_FALSE(state_.users_requested);
  EXPECT_FALSE(state_.last_principal);
}

TEST_F(PeopleStep, TheListingIsAskedOnceThenTheListedPeoplesPhotos) {
  run(std::string("ana@x"));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"directory", "photo ana@x 40", "photo ben@x 40"}));
  run(std::string("ana@x"));
  EXPECT_TRUE(take_calls().empty()) << "asked photos stay pending";
  // A switch in the dashboard machine asks for the listing again; the live
  // service is not told the principal.
  principal_changed_ = true;
  run(std::string("ben@x"));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"directory"}));
  EXPECT_EQ(state_.last_principal, std::optional<std::string>("ben@x"));
  run(std::string("ben@x"));
  EXPECT_TRUE(take_calls().empty());
}

TEST_F(PeopleStep, OnTheMockArmAUserSwitchSignsTheNewPrincipalIn) {
  identity_core::MockUserService mock;
  for (const User& u : directory_.people()) mock.upsert_user(u);
  mock_ = &mock;
  const auto me = [this] { return directory_.me() ? directory_.me()->principal.text : std::string(); };
  for (const char* who : {"ben@x", "ana@x"}) {
    for (int i = 0; i < 4; ++i) run(std::string(who));
    EXPECT_EQ(me(), who);
  }
  EXPECT_EQ(state_.last_principal, std::optional<std::string>("ana@x"));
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
  // The windows that read the people at their draw are redrawn whatever the
  // executor: the first two photos changed the people, the same again not.
  EXPECT_EQ(people_redraws_, 1);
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
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"directory", "photo ana@x 60", "photo ben@x 60"}));
  users_.replies = {de::Users{{person("ana@x", "Ana", 7), person("ben@x", "Ben", 8), person("cy@x", "Cy", 9)}}};
  run(std::string("ana@x"));
  EXPECT_EQ(host_told_, 1);
  EXPECT_EQ(people_redraws_, 1);
  EXPECT_EQ(machine_people_, 3u);
  EXPECT_EQ(hub_people_, (std::vector<std::size_t>{3}));
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"photo cy@x 60"})) << "the others are still pending";
  // The same list again: the generation stands, nothing is copied or asked.
  users_.replies = {de::Users{{person("ana@x", "Ana", 7), person("ben@x", "Ben", 8), person("cy@x", "Cy", 9)}}};
  run(std::string("ana@x"));
  EXPECT_EQ(host_told_, 1);
  EXPECT_EQ(people_redraws_, 1);
  EXPECT_EQ(hub_people_.size(), 1u);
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

// The mock arm over the built-in people and the hub's three, driven through
// the avatar feed as the drain drives it: the people with built-in pictures
// are answered with tiles cut to the asked side, the others with no photo.
TEST(MockPeopleService, ListsTheBuiltInAndTheHubsPeopleAndCutsTheirPictures) {
  const BuiltInPeople people = mock_people();
  MockUsers mock(people);
  identity_core::Directory directory = people.directory;
  const auto settle = [&] {
    for (int i = 0; i < 4; ++i) identity_core::avatar_feed::pump(directory, mock.service);
  };
  EXPECT_FALSE(mock.busy());
  mock.refresh();
  EXPECT_TRUE(mock.busy());
  settle();
  EXPECT_FALSE(mock.busy());
  // The eleven built-in people first, in order, then the hub's three.
  const std::vector<User>& listed = directory.people();
  ASSERT_EQ(listed.size(), 14u);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(listed[i].principal, people.directory.people()[i].principal) << i;
  EXPECT_EQ(listed[11].name, "Ana Ruiz");
  EXPECT_EQ(listed[11].principal.text, "ana.ruiz@example.com");
  EXPECT_EQ(listed[13].name, "Jordan Park");
  ASSERT_TRUE(directory.me());
  EXPECT_EQ(directory.me()->principal.text, kEmailPeople[0].key) << "the built-in current user is signed in";

  identity_core::avatar_feed::request_photos(directory, mock.service, 48);
  EXPECT_EQ(directory.feed_state().pending.size(), 14u);
  settle();
  EXPECT_TRUE(directory.feed_state().pending.empty()) << "every request answered";
  const auto photo = [&](std::string_view key) { return directory.entry(Principal::user(std::string(key)))->photo; };
  struct Row {
    std::string_view key;
    identity_core::PhotoState state;
  } rows[] = {
      {kHandlePeople[0].key, identity_core::PhotoState::Present},  // the solid square
      {kHandlePeople[1].key, identity_core::PhotoState::Absent},
      {kEmailPeople[0].key, identity_core::PhotoState::Present},
      {kEmailPeople[1].key, identity_core::PhotoState::Present},
      {kEmailPeople[2].key, identity_core::PhotoState::Absent},
      {kAccessMockPeople[1].key, identity_core::PhotoState::Absent},
      {"ana.ruiz@example.com", identity_core::PhotoState::Absent},  // the signed-in user keeps initials
      {"sam.lee@example.com", identity_core::PhotoState::Present},
      {"jordan.park@example.com", identity_core::PhotoState::Absent},
  };
  for (const Row& r : rows) EXPECT_EQ(photo(r.key), r.state) << r.key;
  ASSERT_EQ(directory.tiles().size(), 4u);
  const identity_core::AvatarImage& ana = directory.tiles().at({key_of(kEmailPeople[0].key), 48});
  EXPECT_EQ(ana.size, 48u);
  EXPECT_EQ(ana.pixels.size(), 48u * 48u * 4u);
  EXPECT_FALSE(directory.tiles().contains({key_of("ana.ruiz@example.com"), 48}));
  EXPECT_EQ(directory.tiles().at({key_of("sam.lee@example.com"), 48}).pixels,
            directory.tiles().at({key_of(kEmailPeople[1].key), 48}).pixels);
  // What is still on its way is taken at once.
  mock.refresh();
  EXPECT_EQ(mock.take_replies().size(), 2u);  // the people and the signed-in one
  EXPECT_FALSE(mock.busy());
}

// The whole step on a mock client: the hub's shared directory is published
// with the photo flags (what the hub's hostings draw from), and every photo
// request is answered, so the pump goes idle.
struct MockClientPeople : testing_support::MockClientRun {
  MockClientPeople() : MockClientRun(false) {
    state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
    state->hub_directory = hub_slot::make_directory_cell(state->people.directory);
  }
};

TEST_F(MockClientPeople, TheHubsDirectoryIsPublishedAndEveryPhotoRequestAnswered) {
  ASSERT_TRUE(state->host->principal_id().has_value()) << "the mock host names its user at once";
  const std::uint64_t published = state->hub_directory->hold()->revision;
  for (int i = 0; i < 12; ++i) drain_session_and_people(app);
  EXPECT_FALSE(state->people.drain->mock->busy()) << "every request answered";
  const auto hub_photo = [&](std::string_view key) {
    auto shared = state->hub_directory->hold();
    const auto entry = shared->directory.entry(Principal::user(std::string(key)));
    return entry ? std::optional(entry->photo) : std::nullopt;
  };
  EXPECT_GT(state->hub_directory->hold()->revision, published);
  EXPECT_EQ(hub_photo(kEmailPeople[0].key), identity_core::PhotoState::Present);
  EXPECT_EQ(hub_photo(kEmailPeople[2].key), identity_core::PhotoState::Absent) << "answered: initials";
  EXPECT_EQ(hub_photo("sam.lee@example.com"), identity_core::PhotoState::Present) << "the hub's own people";
  EXPECT_EQ(hub_photo("ana.ruiz@example.com"), identity_core::PhotoState::Absent) << "the signed-in user: initials";
  EXPECT_EQ(hub_photo("jordan.park@example.com"), identity_core::PhotoState::Absent);
  EXPECT_TRUE(state->hub_directory->hold()->directory.tiles().empty()) << "the hub reads the listing only";
  EXPECT_TRUE(state->people.directory.feed_state().pending.empty()) << "no photo request left open";
  // The tiles went to the viewer (the signed-in user's among them).
  EXPECT_TRUE(main->viewer().avatar_images.contains(key_of(kEmailPeople[0].key).hash()));
}

// The Studio of a mock run acts as the signed-in user, and as the next one
// after a switch: a commit in Define is theirs, and a new Wire subscription
// is owned by an id the people directory names them by.
TEST_F(MockClientPeople, TheStudioActsAsTheSignedInUserAndFollowsASwitch) {
  state->assets = asset_slot::AssetSlot::new_mock();
  state->wire = wire_slot::WireSlot::start_mock();
  const auto owner_of_a_new_subscription = [&] {
    wire::NewSubscription request;
    request.channel = "ch-desk";
    request.topic = "eu";
    state->wire->with_service([&](wire::WireService& service) { return service.create_subscription(request); });
    return state->wire->arm().mock()->schedules().back().owner;
  };
  const auto named = [&](std::optional<std::uint32_t> id) -> std::string {
    if (!id) return "nobody";
    const auto user = state->people.directory.by_id(identity_core::UserId{*id});
    return user ? user->name : "no one listed";
  };
  const struct {
    const char* principal;  // the store's signed-in user
    const char* name;       // as the Wire names the owner
  } cases[] = {{"ana.ruiz@example.com", "Ana Ruiz"}, {"ben", "Ben Okafor"}, {"chloe", "Chlo\u00e9 Martin"}};
  for (const auto& c : cases) {
    state->host->arm().store()->set_principal(c.principal);
    for (int i = 0; i < 12; ++i) drain_session_and_people(app);
    EXPECT_EQ(state->assets->mock_store()->user(), c.principal);
    EXPECT_EQ(named(owner_of_a_new_subscription()), c.name) << c.principal;
  }
}

}  // namespace
}  // namespace tavrin_client
