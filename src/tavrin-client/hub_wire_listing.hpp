#pragma once
// The Hub window's view of the wire slot and the main window: what a
// secondary click on a hub channel offers as "Show changes" entries comes
// from the mock wire's publications (mock arm only) and the slot's listing
// of subscriptions publishing on the channel; its "Show on dashboard"
// entries name the main window's dashboards (`dashboards`).
//
// Frame thread only; each call takes the slot for its own length and never
// while another holder has it (the Hub window calls it from its input step,
// outside the wire pump).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hub-slot/hub_window.hpp"

namespace wire_slot {
class WireSlot;
}

namespace tavrin_client {

using DashboardNames = std::function<std::vector<std::pair<std::uint64_t, std::string>>()>;
std::shared_ptr<const hub_slot::WireListing> hub_wire_listing(std::shared_ptr<wire_slot::WireSlot> slot,
                                                              DashboardNames dashboards);

}  // namespace tavrin_client
