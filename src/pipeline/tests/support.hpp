#pragma once
// Helpers of the store tests: recorded frames, event bodies, the store's
// diagnostics as texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/client_store.hpp"
#include "tavrin/command.hpp"

namespace pipeline_test {

// The frames of a recorded drain in tests/data (type TAB body per line).
std::vector<tavrin::Frame> load_frames(std::string_view file_name);

// An "EventNotificationDTO" body for an event of `type` with the routing
// details given and `payload_members` (a JSON object's inner text, possibly
// empty) beside them.
std::string event_body(std::string_view channel, std::string_view type, std::string_view source,
                       std::string_view event_id, std::int64_t timestamp, std::string_view payload_members = "");

// The diagnostics' messages in slot order.
std::vector<std::string> diagnostics(const pipeline::ClientStore& store);

}  // namespace pipeline_test
