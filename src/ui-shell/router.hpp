#pragma once
// Session event router.
//
// Decides which service slots see which inbound session frames. Lanes are
// registered once at boot; at the head of each event drain the application
// routes the batch that arrived and hands each lane the positions it wants.
// Event notifications match a lane by exact channel, channel prefix or event
// type; other frames go to every lane; heartbeats go nowhere; notifications
// that no lane wants are dropped and reported once per drain.
//
// Payloads come from the server and are untrusted: they are parsed by the
// JSON layer with its nesting limit, and a payload that does not parse
// (deeper ones included) is broadcast for each slot's own checks. A frame
// read where it entered carries that reading, and the router reads the
// reading instead of the payload: a routed frame is never parsed here.
// Frame thread only; routing never changes the router.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "json/value.hpp"

namespace ui_shell {

struct RouterLane {
  std::vector<std::string> prefixes;
  std::vector<std::string> event_types;
  std::string_view name;
  std::unordered_set<std::string> channels;
};

struct Router {
  std::vector<RouterLane> lanes;
};

// What the router reads of a session frame: its message kind (the frame's
// type name) and its JSON payload, or the payload's one reading made where
// the frame entered (then `payload` is not read and may be left empty).
struct SessionEvent {
  std::optional<std::string> kind;
  std::string payload;
  std::shared_ptr<const json::Value> document;
};

struct UndeclaredEvent {
  std::string channel;
  std::string kind;
};

struct RouteResult {
  std::vector<std::vector<std::size_t>> lanes;  // positions, per lane
  std::vector<UndeclaredEvent> undeclared;
};

namespace router {

inline constexpr std::string_view kHeartbeat = "ServerHeartbeat";
inline constexpr std::string_view kNotification = "EventNotificationDTO";

std::size_t register_lane(Router& router, std::string_view name, const std::vector<std::string>& channels);
void add_prefix(Router& router, std::size_t lane, std::string_view prefix);
void add_event_type(Router& router, std::size_t lane, std::string_view event_type);
RouteResult route(const Router& router, const std::vector<SessionEvent>& events);
std::optional<std::string> describe_undeclared(const RouteResult& result);

// The registration line (without its line break).
std::string registration_line(std::string_view name, const std::vector<std::string>& channels);

}  // namespace router
}  // namespace ui_shell
