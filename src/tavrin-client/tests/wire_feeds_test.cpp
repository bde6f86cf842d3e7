// The published feeds the configure-view dialogs list, over the mock run:
// each feed's owner is named from the people directory, and a directory
// that moves after the listing (live: the people land after the schedules)
// rebuilds the list, so an owner shown as "—" gets their name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mock_client_run.hpp"
#include "tavrin-client/wire_host.hpp"
#include "wire-slot/feedcat.hpp"
#include "wire-slot/wire_slot.hpp"

namespace tavrin_client {
namespace {

struct WireFeeds : testing_support::MockClientRun {
  WireFeeds() : MockClientRun(false) {}
  void SetUp() override {
    ASSERT_TRUE(settle());
    state->wire = wire_slot::WireSlot::start_mock([](std::string_view) {});
  }
  // The owners of the published feeds, in their order.
  std::vector<std::string> owners() const {
    std::vector<std::string> out;
    if (!state->feeds || !state->feeds->content) return out;
    for (const dataview::FeedListing& f : state->feeds->content->feeds) out.push_back(f.owner);
    return out;
  }
  // The directory's people replaced, as a user listing that lands does.
  void list_people(std::vector<identity_core::User> people) {
    state->people.directory.apply(identity_core::directory_event::Users{std::move(people)});
    state->people.directory.bump_revision();
  }
};

TEST_F(WireFeeds, ADirectoryThatMovesAfterTheListingNamesTheOwners) {
  const std::vector<identity_core::User> people = state->people.directory.people();
  ASSERT_FALSE(people.empty()) << "the mock run's people";
  // The listing lands before the people.
  list_people({});
  wire_step(app);
  std::vector<std::string> before = owners();
  ASSERT_FALSE(before.empty()) << "the mock wire publishes feeds";
  for (const std::string& o : before) EXPECT_EQ(o, "\u2014");
  list_people(people);
  wire_step(app);
  const std::vector<std::string> after = owners();
  ASSERT_EQ(after.size(), before.size());
  for (const std::string& o : after) EXPECT_NE(o, "\u2014") << "the owner is named once the people are listed";
  // Nothing moved: the list is not built again.
  const std::uint64_t built = state->feeds->revision;
  wire_step(app);
  EXPECT_EQ(state->feeds->revision, built);
}

}  // namespace
}  // namespace tavrin_client
