#pragma once
// The hub's share of the router in the application: the channels the live
// hub subscribed reach its lane. The live hub's channel, subscription and
// input events are notified on the channel's own id, which no lane claims
// until the hub slot announces it; without this growth the router drops
// them as undeclared and a live run shows no hub channels. Frame thread
// only; the slot pump's hub step calls it after the hub slot's service step.
#include <cstddef>
#include <functional>
#include <string_view>

#include "hub-slot/shell.hpp"
#include "ui-shell/router.hpp"

namespace tavrin_client {

// Takes the channel ids the hub's live arm announced since the last call
// (none on the mock arm) and adds each to lane `hub_lane`'s channel set
// (when the router has that lane); an id already there is dropped. Each
// added id says so in one standard-error line through `print` (with its
// line break). Answers how many ids were added.
std::size_t grow_hub_lane(hub_slot::ShellCell& shell, ui_shell::Router& router, std::size_t hub_lane,
                          const std::function<void(std::string_view)>& print);

}  // namespace tavrin_client
