#include "wire_world.hpp"

#include <fmt/format.h>

#include "json/writer.hpp"

namespace fake_backend {

namespace {
std::string quoted(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}
}  // namespace

WireWorld::WireWorld(FakeBackend& backend, std::vector<WireWorldSchedule> schedules, Segment segment)
    : backend_(backend), schedules_(std::move(schedules)), segment_(std::move(segment)) {}

std::string WireWorld::entry_json(const WireWorldSchedule& s) {
  std::string props = "{\"topic\":" + quoted(s.topic);
  if (s.signal) props += ",\"signal\":\"true\"";
  props += "}";
  std::string call = fmt::format(
      R"({{"scheduleId":{},"call":{{"serviceName":{},"parameters":{}}},"frequency":{},"destinationChannelId":{},"eventProperties":{},"frequencyProperties":{{"cron":{}}})",
      quoted(s.id), quoted(s.service), s.parameters, quoted(s.frequency), quoted(s.channel), props, quoted(s.cron));
  if (s.user_id) call += fmt::format(",\"userId\":{}", *s.user_id);
  call += "}";
  return fmt::format(R"({{"scheduledCall":{},"nextTriggerTimestamp":{},"infoStatus":{},"infoText":{}}})", call,
                     s.next_trigger, quoted(s.status), quoted(s.info_text));
}

std::string WireWorld::listing_json() const {
  std::string out = "[";
  for (std::size_t i = 0; i < schedules_.size(); ++i) {
    if (i > 0) out += ",";
    out += entry_json(schedules_[i]);
  }
  return out + "]";
}

std::string WireWorld::history_json(std::string_view channel) const {
  std::string out = R"({"events":[)";
  const auto it = history_.find(std::string(channel));
  if (it != history_.end()) {
    for (std::size_t i = 0; i < it->second.size(); ++i) {
      if (i > 0) out += ",";
      out += it->second[i];
    }
  }
  return out + "]}";
}

std::string WireWorld::fire_event(std::string_view channel, std::string_view topic, std::string_view fire_id,
                                  std::int64_t fired_at, std::string_view result_json, bool success) {
  return fmt::format(
      R"({{"eventTypeId":"ScheduledMcpComplete","channelId":{},"routingDetails":{{"eventId":{},"timestamp":{}}},"result":{},"success":{},"properties":{{"topic":{}}},"request":{{"serviceName":"Keld:dataview:requestData"}}}})",
      quoted(channel), quoted(fire_id), fired_at, quoted(result_json), success ? "true" : "false", quoted(topic));
}

void WireWorld::route_listing() { backend_.route("GET", "/api/mcp/scheduled", Route{200, listing_json()}); }

void WireWorld::route_history(const std::string& channel) {
  backend_.route("GET", "/api/channel/" + segment_(channel) + "/event", Route{200, history_json(channel)});
}

void WireWorld::serve() {
  route_listing();
  backend_.route("POST", "/api/mcp/scheduled", Route{200, entry_json(created)});
  for (const WireWorldSchedule& s : schedules_) {
    backend_.route("DELETE", "/api/mcp/scheduled/" + segment_(s.id), Route{200, ""});
    route_history(s.channel);
  }
}

void WireWorld::remove(std::string_view id) {
  std::erase_if(schedules_, [&](const WireWorldSchedule& s) { return s.id == id; });
  route_listing();
  backend_.push(event_notification(
      "schedulerEvents",
      fmt::format(R"({{"eventTypeId":"ScheduledMcpInfo","routingDetails":{{"eventId":"info-{}","timestamp":1}},"scheduleId":{},"verb":"Remove"}})",
                  id, quoted(id))));
}

void WireWorld::fire(std::string_view channel, std::string_view topic, std::string_view fire_id,
                     std::int64_t fired_at, std::string_view result_json, bool success) {
  std::string event = fire_event(channel, topic, fire_id, fired_at, result_json, success);
  history_[std::string(channel)].push_back(event);
  route_history(std::string(channel));
  backend_.push(event_notification(channel, event));
}

}  // namespace fake_backend
