#include "tavrin/history.hpp"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <numeric>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin/envelope.hpp"

namespace tavrin::history {

namespace {

constexpr std::string_view kOpen = R"({"subscriptionId":"history-replay","channelId":)";
constexpr std::string_view kEvent = R"(,"event":)";

// The routing timestamp of a raw event, 0 when it does not read. Walks the
// text without building it: only "routingDetails" is entered.
std::int64_t event_timestamp(std::string_view raw) {
  json::Reader r(raw, json::NumberWording::Plain);
  if (r.skip_ws() != '{' || r.enter()) return 0;
  bool first = true;
  bool has = false;
  std::string_view key;
  while (!r.next_key(first, has, key) && has) {
    const bool routing = key == "routingDetails";
    if (r.object_colon()) return 0;
    if (!routing) {
      if (r.skip_value()) return 0;
      continue;
    }
    if (r.skip_ws() != '{' || r.enter()) return 0;
    bool inner_first = true;
    bool inner_has = false;
    while (!r.next_key(inner_first, inner_has, key) && inner_has) {
      const bool stamp = key == "timestamp";
      if (r.object_colon()) return 0;
      if (!stamp) {
        if (r.skip_value()) return 0;
        continue;
      }
      std::int64_t t = 0;
      return r.read_i64(t) ? 0 : t;
    }
    return 0;
  }
  return 0;
}

}  // namespace

void replay_frames(std::string_view channel_id_json, std::span<const std::string_view> events,
                   std::vector<Frame>& out) {
  out.reserve(out.size() + events.size());
  for (std::string_view e : events) {
    Frame f;
    f.type = "EventNotificationDTO";
    f.body.reserve(kOpen.size() + channel_id_json.size() + kEvent.size() + e.size() + 1);
    f.body.append(kOpen).append(channel_id_json).append(kEvent).append(e).push_back('}');
    out.push_back(std::move(f));
  }
}

std::expected<std::vector<Frame>, std::string> decode_page(std::string_view body, std::string_view channel_id) {
  auto page = read_page(body);
  if (!page) return std::unexpected(fmt::format("bad ChannelHistoryPage: {}", page.error().display()));

  std::string id_json;
  json::write_string(id_json, channel_id);

  const std::vector<std::string_view>& events = page->events;
  std::vector<std::int64_t> stamps(events.size());
  std::transform(events.begin(), events.end(), stamps.begin(), event_timestamp);
  std::vector<std::size_t> order(events.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return stamps[a] < stamps[b]; });
  std::vector<std::string_view> sorted;
  sorted.reserve(events.size());
  for (std::size_t i : order) sorted.push_back(events[i]);

  std::vector<Frame> frames;
  replay_frames(id_json, sorted, frames);
  return frames;
}

}  // namespace tavrin::history
