#pragma once
// Channel history replayed as live frames.
//
// A history page's events become "EventNotificationDTO" frames of exactly
// the shape a live push has, so history goes through the same router and
// ingest as the live session and an event already received live is written
// again under the same key rather than doubled. Pure; any thread.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/command.hpp"

namespace tavrin::history {

// The replay body: {"subscriptionId":"history-replay","channelId":<id>,
// "event":<raw event>}, the event text inserted unchanged. `channel_id_json`
// is the channel id already written as a JSON string. Appends one frame per
// event, in the order given; the event texts are only read.
void replay_frames(std::string_view channel_id_json, std::span<const std::string_view> events,
                   std::vector<Frame>& out);

// A history page body → its replay frames, oldest first: the events are put
// in ascending order of their routing "timestamp" (stable, so a page that is
// already oldest-first keeps its order; an event whose timestamp does not
// read counts as 0, as the decoder reads it). Replaying newest-first would
// let an old state event overwrite a newer one (an "LLMStart" after its
// "LLMComplete" would leave a turn open for good). A body that does not read
// gives "bad ChannelHistoryPage: {}" and no frames.
std::expected<std::vector<Frame>, std::string> decode_page(std::string_view body, std::string_view channel_id);

}  // namespace tavrin::history
