#pragma once
// The asset slot in the application: its construction (the seeded mock, or
// the live slot the boot built), the slot pump's asset step, its wake plan,
// the frame tick's busy question and its "asset.job.due" door. The slot
// itself lives in asset-slot; this file only wires it to the `App`. Frame
// thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui-shell/shell_types.hpp"

namespace asset_slot {
class AssetSlot;
}
namespace ui_shell {
class App;
}

namespace tavrin_client {

// The live slot of a live run, or the mock slot over the built-in store.
std::shared_ptr<asset_slot::AssetSlot> make_asset_slot(std::shared_ptr<asset_slot::AssetSlot> live);

// The slot pump's asset step: the slot's pump at `now_ms` (the wall clock,
// ms since 1970) inside the span "asset.pump"; whether the slot moved. A
// move while the Studio shows counts "live.asset.moved". Without a clock it
// reads the system's.
bool asset_step(asset_slot::AssetSlot& slot, bool studio_showing, std::uint64_t now_ms);
bool asset_step(asset_slot::AssetSlot& slot, bool studio_showing);

// The Studio condition: the main window's deck rests on the Studio's slide.
bool studio_showing(ui_shell::App& app);
// The slot pump's asset step in the application: the step above on the
// application's wall clock, "sweep" on the main window for a move while the
// Studio shows, and the editor window's asks after any move.
void run_asset_step(ui_shell::App& app, asset_slot::AssetSlot& slot);

// A commit the editor just handed to the slot. The slot starts a commit's
// 30 s clock at the first pump after it was sent; the mock arm's pump is
// due on the next frame while it has work, but nothing makes the live
// arm's due (its wake plan knows only the clocks already started), so on
// the live arm the hand-over pumps the slot at once on the application's
// clock. Without that, an idle client left the commit unstamped until some
// unrelated wake, and its time-out ran from there.
void start_commit_clock(ui_shell::App& app, asset_slot::AssetSlot& slot);

// One frame ahead while the mock arm has work (its replies are ready at the
// next pump); the oldest pending commit's time-out on either arm, measured
// from `wall_ms` (the wall clock that goes with `now`; the system's when
// not given).
std::optional<ui_shell::Instant> asset_next_wake(const asset_slot::AssetSlot& slot, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval, std::uint64_t wall_ms);
std::optional<ui_shell::Instant> asset_next_wake(const asset_slot::AssetSlot& slot, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval);
bool asset_mock_busy(const asset_slot::AssetSlot& slot);
// The live shell's own deadline, and the kick when it elapsed.
std::optional<std::uint64_t> asset_door_due(const asset_slot::AssetSlot& slot);
void asset_door_kick(asset_slot::AssetSlot& slot);

}  // namespace tavrin_client
