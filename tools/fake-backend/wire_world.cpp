/*
 * Keeps a list of schedules and, per channel, the texts of the events fired so far, and publishes
 * both as fixed route texts on the back-end. Those texts are rendered when a route is set, so each
 * change to the state has to set its route again. A fire, whether a test's or a run-once's, takes
 * one path: event text, history, history route, push. The mutex guards the histories and the run
 * counter, which back-end threads also reach; the schedule list is not behind it.
 */
#include "wire_world.hpp"

#include <fmt/format.h>

#include <chrono>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

std::string quoted(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

// The tool whose runs this world publishes as a feed's fire (its fires name
// it); other calls (a signal's echo) publish no fire here.
constexpr std::string_view kDataViewTool = "Keld:dataview:requestData";

// Null stands for every miss: no object, a value of another type, no such key, or a member that is
// not a string. Callers can so chain lookups and test once.
const std::string* text_member(const json::Value* object, const char* key) {
  const json::Value* v = object != nullptr && object->is_object() ? object->get(key) : nullptr;
  return v != nullptr ? v->if_string() : nullptr;
}

// The published document as the feed carries it: the view it answers
// ("dataViewSpecDTO", the call's request) ahead of the tool's reply.
std::string published_document(const json::Value& parameters, const std::string& reply) {
  // With requestBody {"a":1}, the reply {"rows":[]} becomes {"dataViewSpecDTO":{"a":1},"rows":[]}.
  // A reply that is not a JSON object, or that already names its view, goes out unchanged, as does
  // one whose call had no requestBody.
  auto doc = json::parse(reply);
  const json::Value* request = parameters.is_object() ? parameters.get("requestBody") : nullptr;
  if (!doc || !doc->is_object() || request == nullptr || doc->get("dataViewSpecDTO") != nullptr) return reply;
  json::Object out;
  out.insert("dataViewSpecDTO", *request);
  for (const auto& [key, value] : doc->as_object()) out.insert(key, value);
  return json::to_text(json::Value(std::move(out)));
}

}  // namespace

WireWorld::WireWorld(FakeBackend& backend, std::vector<WireWorldSchedule> schedules, Segment segment)
    : backend_(backend), schedules_(std::move(schedules)), segment_(std::move(segment)) {}

// `parameters` goes in as it stands because it is JSON already; the other texts pass through
// quoted(), which escapes them.
std::string WireWorld::entry_json(const WireWorldSchedule& s) {
  std::string props = "{\"topic\":" + quoted(s.topic);
  if (s.signal) props += ",\"signal\":\"true\"";
  props += "}";
  std::string call = fmt::format(
      R"({{"scheduleId":{},"call":{{"serviceName":{},"parameters":{}}},"frequency":{},"destinationChannelId":{},"eventProperties":{},"frequencyProperties":{{"cron":{}}})",
      quoted(s.id), quoted(s.service), s.parameters, quoted(s.frequency), quoted(s.channel), props, quoted(s.cron));
  // The format above leaves the call's object open, so that userId can be added when there is one;
  // the brace after this closes it.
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
  // history_text expects the lock to be held, and the mutex is not recursive, so code that already
  // holds it must call history_text directly.
  std::lock_guard lock(mu_);
  return history_text(channel);
}

std::string WireWorld::history_text(std::string_view channel) const {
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

// The result is quoted, so the event carries it as a string holding JSON text and not as a nested
// object. The request's service is the data-view tool whatever was fired.
std::string WireWorld::fire_event(std::string_view channel, std::string_view topic, std::string_view fire_id,
                                  std::int64_t fired_at, std::string_view result_json, bool success) {
  return fmt::format(
      R"({{"eventTypeId":"ScheduledMcpComplete","channelId":{},"routingDetails":{{"eventId":{},"timestamp":{}}},"result":{},"success":{},"properties":{{"topic":{}}},"request":{{"serviceName":{}}}}})",
      quoted(channel), quoted(fire_id), fired_at, quoted(result_json), success ? "true" : "false", quoted(topic),
      quoted(kDataViewTool));
}

void WireWorld::route_listing() { backend_.route("GET", "/api/mcp/scheduled", Route{200, listing_json()}); }

void WireWorld::route_history(const std::string& channel) {
  backend_.route("GET", "/api/channel/" + segment_(channel) + "/event", Route{200, history_text(channel)});
}

void WireWorld::serve() {
  route_listing();
  // Rendered once, here: `created` must be filled in before serve(), and later changes to it do
  // not reach the POST's answer.
  const std::string answer = entry_json(created);
  // The handler keeps `this`, so the world must live as long as the back-end may serve the route.
  // run_once finishes before the answer is returned, so the fire is pushed ahead of the POST's
  // reply.
  backend_.answer("POST", "/api/mcp/scheduled", [this, answer](const Recorded& r) {
    run_once(r.body);
    return Route{200, answer};
  });
  std::lock_guard lock(mu_);
  for (const WireWorldSchedule& s : schedules_) {
    // The DELETE only answers; the listing changes when remove() is called.
    backend_.route("DELETE", "/api/mcp/scheduled/" + segment_(s.id), Route{200, ""});
    route_history(s.channel);
  }
}

// The service runs a call scheduled ONCE at once and publishes its result on
// the call's channel, as any fire of the feed: a pane that follows the feed
// shows it (without it, a Publish now was answered and nothing came).
void WireWorld::run_once(const std::string& body) {
  if (!runner_) return;
  auto doc = json::parse(body);
  if (!doc || !doc->is_object()) return;
  const std::string* frequency = text_member(&*doc, "frequency");
  const json::Value* call = doc->get("call");
  const std::string* service = text_member(call, "serviceName");
  const std::string* channel = text_member(&*doc, "destinationChannelId");
  // Creating a CRON or PUSH schedule ends here and gets just the answer. The null tests come
  // before the dereferences they protect.
  if (frequency == nullptr || *frequency != "ONCE" || service == nullptr || *service != kDataViewTool ||
      channel == nullptr)
    return;
  const json::Value* parameters = call->get("parameters");
  const std::optional<RunResult> result = runner_(json::to_text(*call));
  if (!result) return;
  const std::string* topic = text_member(doc->get("eventProperties"), "topic");
  const std::int64_t at = clock_ ? clock_()
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
  std::string fire_id;
  {
    // The lock is held for the counter alone and released before fire(), which takes it again;
    // holding it across that call would deadlock. The ids run "run-once-1", "run-once-2" and so
    // on.
    std::lock_guard lock(mu_);
    fire_id = fmt::format("run-once-{}", ++runs_);
  }
  // A failed run's text is an error and not a view's reply, so it is published as it is.
  const std::string published =
      result->success && parameters != nullptr ? published_document(*parameters, result->text) : result->text;
  fire(*channel, topic != nullptr ? *topic : std::string(), fire_id, at, published, result->success);
}

void WireWorld::remove(std::string_view id) {
  std::erase_if(schedules_, [&](const WireWorldSchedule& s) { return s.id == id; });
  // The route holds the old listing as text until it is set again. An unknown id leaves the
  // listing as it was, but the event below is still pushed.
  route_listing();
  backend_.push(event_notification(
      "schedulerEvents",
      fmt::format(R"({{"eventTypeId":"ScheduledMcpInfo","routingDetails":{{"eventId":"info-{}","timestamp":1}},"scheduleId":{},"verb":"Remove"}})",
                  id, quoted(id))));
}

void WireWorld::fire(std::string_view channel, std::string_view topic, std::string_view fire_id,
                     std::int64_t fired_at, std::string_view result_json, bool success) {
  std::string event = fire_event(channel, topic, fire_id, fired_at, result_json, success);
  {
    // The event enters the history and its route before it is pushed, so a client that reads the
    // page on seeing the push finds it there. The push itself needs no lock.
    std::lock_guard lock(mu_);
    history_[std::string(channel)].push_back(event);
    route_history(std::string(channel));
  }
  backend_.push(event_notification(channel, event));
}

}  // namespace fake_backend
