// The data slot's wiring in the application: the mock slot with the build
// pool, the pump's data step, its wake plan and the tick's busy question.
#include <gtest/gtest.h>

#include <thread>

#include "data-slot/slot.hpp"
#include "tavrin-client/data_host.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;

TEST(DataHost, TheMockSlotPreparesOnTheBuildPoolAndSleepsWhenSettled) {
  auto pool = ui_shell::WorkerPool::create(2, "dataview-pipeline", [] {});
  auto slot = make_data_slot(nullptr, pool);
  ASSERT_FALSE(slot->feed()->is_live());
  const ui_shell::Instant now{};
  EXPECT_EQ(data_next_wake(*slot, now, 0ns), now + 16'667'000ns);  // the first catalogue request
  EXPECT_TRUE(data_mock_busy(*slot));
  bool moved = false;
  for (int i = 0; i < 2000 && (data_mock_busy(*slot) || !slot->feed()->in_flight.empty()); ++i) {
    moved = data_step(*slot, false) || moved;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(moved);
  const auto& m = slot->feed()->adapter;
  ASSERT_TRUE(m.active_tab());
  ASSERT_TRUE(m.state(*m.active_tab())->rows);
  EXPECT_EQ(m.state(*m.active_tab())->rows->row_count(), 400u);
  EXPECT_FALSE(data_next_wake(*slot, now, 0ns));
  EXPECT_FALSE(data_mock_busy(*slot));
  EXPECT_FALSE(data_step(*slot, true));
}

}  // namespace
}  // namespace tavrin_client
