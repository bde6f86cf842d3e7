#pragma once
// The wire slot in the application: its construction (the mock slot, or the
// live one the boot built, given the pipeline pool for its frame decodes),
// the slot pump's wire step (the wire pump over the application's windows),
// its wake plan and the frame tick's busy question. The slot lives in
// wire-slot and the pump's steps in wire_pump; this file binds them to the
// `App`. Frame thread only.
#include <chrono>
#include <memory>
#include <optional>

#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"

namespace ui_shell {
class App;
}
namespace wire_slot {
class WireSlot;
}

namespace tavrin_client {

// `live_slot` (a live run) or a fresh mock slot, given the pool for its
// decode jobs ("wire.decode#{seq}", label "feed") when there is one.
std::shared_ptr<wire_slot::WireSlot> make_wire_slot(std::shared_ptr<wire_slot::WireSlot> live_slot,
                                                    const std::optional<ui_shell::WorkerPool>& pool);

// The slot pump's wire step: the wire pump over the application's windows.
void wire_step(ui_shell::App& app);

std::optional<ui_shell::Instant> wire_next_wake(wire_slot::WireSlot& slot, ui_shell::Instant now,
                                                std::chrono::nanoseconds interval);
// The mock arm still has work (the tick asks only while the arm is mock).
bool wire_mock_busy(wire_slot::WireSlot& slot);

}  // namespace tavrin_client
