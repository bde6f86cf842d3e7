#pragma once
// The two user-choice frames, as store changes.
//
// "UserChoiceRequest" opens a session's question in the `user_choice` slot
// (a newer question of the session replaces the older one);
// "tavrin:UserChoiceAnswered" closes it (the hub also routes a locally built
// one right after answering). Pure: reads nothing from the store.

#include <optional>
#include <string_view>

#include "pipeline/client_store.hpp"

namespace pipeline::scheduled {

// Nothing when `type` is neither of the two names; otherwise a batch of
// exactly one change (the put, the removal, or a diagnostic).
std::optional<ChangeBatch> route_user_choice(std::string_view type, std::string_view body);

}  // namespace pipeline::scheduled
