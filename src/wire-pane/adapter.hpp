#pragma once
// The wire pane model's adapter: once per wake, sends the queued intents
// through the service, pumps it, and folds its events back into the model.
//
// Frame thread, called by the wire slot's pump with exclusive access to the
// model and the service. Never blocks: every service call answers at once.
#include <cstdint>

#include "wire-pane/model.hpp"
#include "wire/service.hpp"

namespace wire_pane::adapter {

// True when the model changed (its revision moved). The first run asks for
// the listing before any other intent.
bool run(WireModel& model, wire::WireService& service, std::uint64_t now_ms);

// Folds one service event into the model (run's step 5).
void apply_event(WireModel& model, wire::WireEvent event);

}  // namespace wire_pane::adapter
