#pragma once
// The data slot in the application: its construction (the seeded mock, or
// the live feed the boot built), the slot pump's data step, its wake plan
// and the frame tick's busy question. The slot itself lives in data-slot;
// this file only wires it to the `App`. Frame thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"

namespace data_slot {
class DataSlot;
class DataFeed;
}  // namespace data_slot

namespace tavrin_client {

// The data slot over `live_feed` (a live run) or the seeded mock store,
// given the build pool when there is one.
std::shared_ptr<data_slot::DataSlot> make_data_slot(std::shared_ptr<data_slot::DataFeed> live_feed,
                                                    const std::optional<ui_shell::WorkerPool>& build_pool);

// The slot pump's data step: the slot's pump inside the span "data.pump";
// whether the slot moved. `studio_showing`: the move counts as
// "live.data.moved".
bool data_step(data_slot::DataSlot& slot, bool studio_showing);

std::optional<ui_shell::Instant> data_next_wake(data_slot::DataSlot& slot, ui_shell::Instant now,
                                                std::chrono::nanoseconds interval);
// The mock arm still has work (the tick asks only while the arm is mock).
bool data_mock_busy(data_slot::DataSlot& slot);
// The frame tick's "data" door: the live vask shell's next due time (a
// failed catalogue's retry), and the pump it schedules then.
std::optional<std::uint64_t> data_door_due(data_slot::DataSlot& slot);
void data_door_kick(data_slot::DataSlot& slot);

}  // namespace tavrin_client
