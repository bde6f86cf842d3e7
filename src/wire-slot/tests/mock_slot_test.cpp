// The wire slot on its mock arm: the pump's hand-overs, the fire labels, the
// wake plan and the on-demand queries.
#include <gtest/gtest.h>

#include "wire-slot/wire_slot.hpp"

namespace {

TEST(MockSlot, TheFirstPumpAsksForTheListingAndLandsIt) {
  auto slot = wire_slot::WireSlot::start_mock([](std::string_view) {});
  EXPECT_TRUE(slot->wants_frame());
  EXPECT_TRUE(slot->pump(1000));
  EXPECT_FALSE(slot->wants_frame());
  EXPECT_EQ(slot->model().rows.size(), 4u);
}

}  // namespace
