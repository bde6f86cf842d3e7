#pragma once
// The REST request for a channel's recent events (its history page), which
// the hub and the subscriptions machine send when they start following a
// channel. The answer becomes live-shaped frames through
// `tavrin::history::decode_page`.
//
// The channel id comes from the service, so it enters the path as one
// percent-encoded segment: a "/", "?", "#" or ".." inside it cannot retarget
// the request. Real ids (unreserved characters) are unchanged. Pure.
#include <expected>
#include <string_view>

#include "auth/path_segment.hpp"
#include "auth/rest.hpp"

namespace auth::history {

// Events asked for per page.
inline constexpr std::string_view kPageLimit = "50";

// GET "/api/channel/{id}/event?limit=50&fullEvents=ScheduledMcpComplete" at
// normal priority; refused for an empty id, "." and "..".
std::expected<RestRequest, rest::SegmentError> channel_events_request(std::string_view channel_id);

}  // namespace auth::history
