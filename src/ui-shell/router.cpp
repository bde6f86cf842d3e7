/*
 * Sorts a batch of session events into one list of positions per lane, plus a list of
 * notifications that matched no lane. A lane's index in the router is also its index in the
 * result, so registration appends and hands that index back for the later prefix and event type
 * calls. Each notification is first reduced to a channel and an optional event type, and where
 * that reduction fails the event goes to each lane instead. Turning the undeclared list into text
 * is a separate call that leaves the result untouched.
 */
#include "ui-shell/router.hpp"

#include "base/debug.hpp"
#include "json/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

namespace ui_shell::router {
namespace {

std::string debug_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& t : texts) quoted.push_back(base::debug_quote(t));
  return base::debug_list(quoted);
}

void add_unique(std::vector<std::string>& list, std::string_view text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

// Channel and event type of a notification payload; none when the payload
// does not parse or has no usable channel.
struct Addressed {
  std::string channel;
  std::optional<std::string> event_type;
};

std::optional<Addressed> address_in(const json::Value& doc) {
  const json::Value* channel = doc.get("channelId");
  if (channel == nullptr || !channel->is_string() || channel->as_string().empty()) return std::nullopt;
  Addressed out{channel->as_string(), std::nullopt};
  if (const json::Value* event = doc.get("event")) {
    // A missing or non-string event type does not reject the event; it can still match by channel
    // or prefix.
    if (const json::Value* type = event->get("eventTypeId"); type != nullptr && type->is_string())
      out.event_type = type->as_string();
  }
  return out;
}

std::optional<Addressed> address_of(const SessionEvent& ev) {
  if (ev.document) return address_in(*ev.document);
  auto doc = json::parse(ev.payload);
  if (!doc) return std::nullopt;
  return address_in(*doc);
}

bool matches(const RouterLane& lane, const Addressed& a) {
  if (lane.channels.contains(a.channel)) return true;
  if (a.event_type &&
      std::find(lane.event_types.begin(), lane.event_types.end(), *a.event_type) != lane.event_types.end())
    return true;
  for (const auto& p : lane.prefixes)
    if (a.channel.starts_with(p)) return true;
  return false;
}

}  // namespace

std::string registration_line(std::string_view name, const std::vector<std::string>& channels) {
  return fmt::format("[router] lane {} registered over {}", name, debug_texts(channels));
}

std::size_t register_lane(Router& router, std::string_view name, const std::vector<std::string>& channels) {
  std::string line = registration_line(name, channels);
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
  RouterLane lane;
  // The lane stores a view, so the characters behind the name must outlive the router.
  lane.name = name;
  lane.channels.insert(channels.begin(), channels.end());
  router.lanes.push_back(std::move(lane));
  return router.lanes.size() - 1;
}

void add_prefix(Router& router, std::size_t lane, std::string_view prefix) {
  // An index past the last lane is ignored, and adding the same prefix twice keeps one entry.
  if (lane < router.lanes.size()) add_unique(router.lanes[lane].prefixes, prefix);
}

void add_event_type(Router& router, std::size_t lane, std::string_view event_type) {
  if (lane < router.lanes.size()) add_unique(router.lanes[lane].event_types, event_type);
}

RouteResult route(const Router& router, const std::vector<SessionEvent>& events) {
  RouteResult out;
  out.lanes.resize(router.lanes.size());
  auto broadcast = [&](std::size_t i) {
    for (auto& list : out.lanes) list.push_back(i);
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SessionEvent& ev = events[i];
    // An event without a kind or with an unfamiliar one is left for each lane to judge, and its
    // payload is not read.
    if (!ev.kind || (*ev.kind != kHeartbeat && *ev.kind != kNotification)) {
      broadcast(i);
      continue;
    }
    if (*ev.kind == kHeartbeat) continue;
    auto addressed = address_of(ev);
    if (!addressed) {
      broadcast(i);
      continue;
    }
    bool taken = false;
    for (std::size_t l = 0; l < router.lanes.size(); ++l) {
      if (matches(router.lanes[l], *addressed)) {
        // There is no break after a match, so several lanes can receive the same event. Positions
        // within a lane stay ascending because events are visited in order.
        out.lanes[l].push_back(i);
        taken = true;
      }
    }
    if (!taken) out.undeclared.push_back(UndeclaredEvent{std::move(addressed->channel), *ev.kind});
  }
  return out;
}

std::optional<std::string> describe_undeclared(const RouteResult& result) {
  if (result.undeclared.empty()) return std::nullopt;
  std::vector<std::string> channels;
  channels.reserve(result.undeclared.size());
  for (const auto& u : result.undeclared) channels.push_back(u.channel);
  std::stable_sort(channels.begin(), channels.end());
  // unique removes only neighbouring duplicates, hence the sort before it. Three events on
  // channels b, a, b are reported as 3 events on the two channels a and b.
  channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
  return fmt::format(
      "[router] {} event(s) on undeclared channel(s) {} dropped -- no lane wants them (Q4: drop-loudly)",
      result.undeclared.size(), debug_texts(channels));
}

}  // namespace ui_shell::router
