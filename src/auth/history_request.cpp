/*
 * Builds the events request for one channel; the id is encoded first, and a refused id returns its
 * error before any request exists.
 */
#include "auth/history_request.hpp"

#include <fmt/format.h>

namespace auth::history {

std::expected<RestRequest, rest::SegmentError> channel_events_request(std::string_view channel_id) {
  auto segment = rest::path_segment(channel_id);
  if (!segment) return std::unexpected(segment.error());
  RestRequest r;
  r.path = fmt::format("/api/channel/{}/event", *segment);
  r.add_query("limit", std::string(kPageLimit)).add_query("fullEvents", "ScheduledMcpComplete");
  return r;
}

}  // namespace auth::history
