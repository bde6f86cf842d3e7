// The asset slot's wiring in the application: the mock slot, the pump's
// asset step, its wake plan, the tick's busy question and the door.
#include <gtest/gtest.h>

#include "asset-slot/slot.hpp"
#include "tavrin-client/asset_host.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;

TEST(AssetHost, TheMockSlotWakesOneFrameAheadUntilItsRepliesAreTaken) {
  auto slot = make_asset_slot(nullptr);
  ASSERT_FALSE(slot->is_live());
  const ui_shell::Instant now{};
  EXPECT_FALSE(asset_next_wake(*slot, now, 0ns));
  EXPECT_FALSE(asset_mock_busy(*slot));
  EXPECT_FALSE(asset_door_due(*slot));

  slot->open_edit("system/role/orchestrator");
  EXPECT_EQ(asset_next_wake(*slot, now, 0ns), now + 16'667'000ns);
  EXPECT_EQ(asset_next_wake(*slot, now, 8ms), now + 8ms);
  EXPECT_TRUE(asset_mock_busy(*slot));
  EXPECT_TRUE(asset_step(*slot, false));
  EXPECT_EQ(slot->take_editor_asks().size(), 1u);
  EXPECT_FALSE(asset_mock_busy(*slot));

  // The commit keeps the loop one frame ahead until its answer is taken.
  slot->commit_reported(asset_slot::CommitReport{"edited", 3});
  EXPECT_EQ(asset_next_wake(*slot, now, 0ns), now + 16'667'000ns);
  EXPECT_TRUE(asset_step(*slot, true));
  EXPECT_EQ(slot->take_editor_asks(),
            std::vector<asset_slot::EditorAsk>{asset_slot::EditorAsk{asset_slot::EditorAsk::CommitDone{}}});
  EXPECT_FALSE(asset_next_wake(*slot, now, 0ns));
  EXPECT_FALSE(asset_step(*slot, true));
}

}  // namespace
}  // namespace tavrin_client
