// The data slot's wiring in the application.
#include "tavrin-client/data_host.hpp"

#include "data-slot/slot.hpp"
#include "perf/perf.hpp"
#include "tavrin-vask/shell.hpp"

namespace tavrin_client {

namespace {

// Builds the data slot and answers the frame loop's questions about it. The feed, live or mock, is
// picked once at construction; each later step pumps it with wall-clock milliseconds or asks when
// it next needs a turn. The door pair borrows the same feed to reach the live arm's shell, and
// does nothing without one.
std::int64_t data_pump_now_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace

std::shared_ptr<data_slot::DataSlot> make_data_slot(std::shared_ptr<data_slot::DataFeed> live_feed,
                                                    const std::optional<ui_shell::WorkerPool>& build_pool) {
  std::shared_ptr<data_slot::DataFeed> feed = live_feed ? std::move(live_feed) : data_slot::DataSlot::new_mock();
  // The borrow ends with this block, before the feed is moved into the slot.
  if (build_pool) {
    auto f = feed->borrow();
    f->set_worker(*build_pool);
  }
  return std::make_shared<data_slot::DataSlot>(std::move(feed));
}

bool data_step(data_slot::DataSlot& slot, bool studio_showing) {
  bool moved = false;
  {
    auto span = perf::span("data.pump");
    moved = slot.pump(data_pump_now_ms());
  }
  if (moved && studio_showing) perf::count("live.data.moved", 1);
  return moved;
}

std::optional<ui_shell::Instant> data_next_wake(data_slot::DataSlot& slot, ui_shell::Instant now,
                                                std::chrono::nanoseconds interval) {
  // A negative interval becomes 0; cast to unsigned it would wrap to an enormous wait.
  const auto ns = interval.count() < 0 ? 0 : static_cast<std::uint64_t>(interval.count());
  // Time zero stands for now, so the answer is an offset: 5,000,000 wakes 5 ms after `now`.
  const auto wake = slot.next_wake(0, ns);
  if (!wake) return std::nullopt;
  return now + std::chrono::nanoseconds(static_cast<std::int64_t>(*wake));
}

bool data_mock_busy(data_slot::DataSlot& slot) { return !slot.feed()->is_live() && slot.busy(); }

std::optional<std::uint64_t> data_door_due(data_slot::DataSlot& slot) {
  auto feed = slot.feed()->borrow();
  data_slot::LiveArm* live = feed->live();
  if (live == nullptr) return std::nullopt;
  const auto due = live->shell()->next_due();
  // A negative due time counts as none, since the unsigned cast would wrap it.
  if (!due || *due < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*due);
}

void data_door_kick(data_slot::DataSlot& slot) {
  auto feed = slot.feed()->borrow();
  if (data_slot::LiveArm* live = feed->live()) live->shell()->schedule_pump();
}

}  // namespace tavrin_client
