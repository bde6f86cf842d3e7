#include "tavrin-wire/scheduled.hpp"

#include <array>

#include <fmt/format.h>

#include "auth/path_segment.hpp"
#include "json/document.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/white_space.hpp"

namespace tavrin_wire::scheduled {
namespace {

// The listing's records, read straight from the reply text. No field is
// required: an empty object or array reads as the all-default record.
struct CallWire {
  std::string service_name;
  std::optional<json::Value> parameters;
};

struct FrequencyPropertiesWire {
  std::optional<std::string> cron;
};

struct ScheduledWire {
  std::optional<std::string> schedule_id;
  std::optional<CallWire> call;
  std::string frequency;
  std::string destination_channel_id;
  std::optional<json::Value> event_properties;
  std::optional<FrequencyPropertiesWire> frequency_properties;
  std::optional<std::int64_t> user_id;
};

struct EnrichedWire {
  std::optional<ScheduledWire> scheduled_call;
  std::int64_t next_trigger_timestamp = 0;
  std::string info_status;
  std::string info_text;
};

}  // namespace
}  // namespace tavrin_wire::scheduled

namespace sw = tavrin_wire::scheduled;
namespace jk = json::kind;
using json::Presence;

template <>
struct json::Schema<sw::CallWire> {
  static constexpr std::string_view name = "CallWire";
  static constexpr std::array fields{
      json::field<jk::Text, &sw::CallWire::service_name>("serviceName", Presence::Defaulted),
      json::field<jk::Opt<jk::Any>, &sw::CallWire::parameters>("parameters", Presence::OptionalDefaulted),
  };
};

template <>
struct json::Schema<sw::FrequencyPropertiesWire> {
  static constexpr std::string_view name = "FrequencyPropertiesWire";
  static constexpr std::array fields{
      json::field<jk::Opt<jk::Text>, &sw::FrequencyPropertiesWire::cron>("cron", Presence::OptionalDefaulted),
  };
};

template <>
struct json::Schema<sw::ScheduledWire> {
  static constexpr std::string_view name = "ScheduledWire";
  static constexpr std::array fields{
      json::field<jk::Opt<jk::Text>, &sw::ScheduledWire::schedule_id>("scheduleId", Presence::OptionalDefaulted),
      json::field<jk::Opt<jk::Record<sw::CallWire>>, &sw::ScheduledWire::call>("call", Presence::OptionalDefaulted),
      json::field<jk::Text, &sw::ScheduledWire::frequency>("frequency", Presence::Defaulted),
      json::field<jk::Text, &sw::ScheduledWire::destination_channel_id>("destinationChannelId",
                                                                         Presence::Defaulted),
      json::field<jk::Opt<jk::Any>, &sw::ScheduledWire::event_properties>("eventProperties",
                                                                          Presence::OptionalDefaulted),
      json::field<jk::Opt<jk::Record<sw::FrequencyPropertiesWire>>, &sw::ScheduledWire::frequency_properties>(
          "frequencyProperties", Presence::OptionalDefaulted),
      json::field<jk::Opt<jk::I64>, &sw::ScheduledWire::user_id>("userId", Presence::OptionalDefaulted),
  };
};

template <>
struct json::Schema<sw::EnrichedWire> {
  static constexpr std::string_view name = "EnrichedWire";
  static constexpr std::array fields{
      json::field<jk::Opt<jk::Record<sw::ScheduledWire>>, &sw::EnrichedWire::scheduled_call>(
          "scheduledCall", Presence::OptionalDefaulted),
      json::field<jk::I64, &sw::EnrichedWire::next_trigger_timestamp>("nextTriggerTimestamp", Presence::Defaulted),
      json::field<jk::Text, &sw::EnrichedWire::info_status>("infoStatus", Presence::Defaulted),
      json::field<jk::Text, &sw::EnrichedWire::info_text>("infoText", Presence::Defaulted),
  };
};

namespace tavrin_wire::scheduled {
namespace {

constexpr std::string_view kListingLog = "tavrin_wire::wire";

json::Value object_or_empty(std::optional<json::Value> v) {
  return v ? std::move(*v) : json::Value(json::Object{});
}

ScheduledCall model_of(EnrichedWire&& entry) {
  ScheduledWire& s = *entry.scheduled_call;
  ScheduledCall c;
  c.schedule_id = std::move(*s.schedule_id);
  if (s.call) {
    c.service_name = std::move(s.call->service_name);
    c.parameters = object_or_empty(std::move(s.call->parameters));
  } else {
    c.parameters = json::Value(json::Object{});
  }
  c.frequency = FrequencyKind::parse(s.frequency);
  if (s.frequency_properties && s.frequency_properties->cron && !s.frequency_properties->cron->empty()) {
    c.cron = std::move(*s.frequency_properties->cron);
  }
  c.destination_channel_id = std::move(s.destination_channel_id);
  c.event_properties = object_or_empty(std::move(s.event_properties));
  c.user_id = s.user_id;
  c.status = ScheduleStatus::parse(entry.info_status);
  c.info_text = std::move(entry.info_text);
  c.next_trigger_timestamp = entry.next_trigger_timestamp;
  return c;
}

json::Value one_member(std::string_view name, json::Value v) {
  json::Object o;
  o.insert(std::string(name), std::move(v));
  return json::Value(std::move(o));
}

// An entry is kept only when it names its schedule.
bool names_a_schedule(const EnrichedWire& e) {
  return e.scheduled_call && e.scheduled_call->schedule_id && !e.scheduled_call->schedule_id->empty();
}

// The logged reason of an entry that reads but names no schedule.
void say_nameless(const EnrichedWire& e, std::size_t index) {
  base::log::warn(kListingLog, "[tavrin-wire] schedule listing entry {} names no schedule (no {}); dropped", index,
                  e.scheduled_call ? "scheduleId" : "scheduledCall");
}

// One entry read from its own text by the listing's rules: none when it
// does not read or names no schedule (logged with its place in the
// listing, `unread` counted: a schedule the client cannot name is one it
// cannot show or act on, so it is missing from the list, not absent from
// the service).
std::optional<ScheduledCall> entry_from_text(std::string_view text, std::size_t index, std::size_t& unread) {
  json::Reader r(text, json::NumberWording::Plain);
  EnrichedWire e;
  json::Failure bad = jk::Record<EnrichedWire>::read(r, e);
  if (!bad) bad = r.finish();
  if (bad) {
    base::log::warn(kListingLog, "[tavrin-wire] schedule listing entry {} did not read ({}); dropped", index,
                    base::log_safe(r.fix(std::move(*bad)).display(), 400));
    ++unread;
    return std::nullopt;
  }
  if (!names_a_schedule(e)) {
    say_nameless(e, index);
    ++unread;
    return std::nullopt;
  }
  return model_of(std::move(e));
}

// The text of the one value in `body`, whose syntax was checked: JSON's
// four whitespace characters stripped from both ends.
std::string_view value_span(std::string_view body) {
  constexpr std::string_view kSpace = " \t\n\r";
  const std::size_t first = body.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return body.substr(first, body.find_last_not_of(kSpace) - first + 1);
}

auth::RestRequest post(std::string body) {
  auth::RestRequest r;
  r.method = auth::RestMethod::Post;
  r.path = kSchedulesPath;
  r.body = std::move(body);
  return r;
}

}  // namespace

FrequencyKind FrequencyKind::parse(std::string_view text) {
  if (text == "ONCE") return {Once{}};
  if (text == "CRON") return {Cron{}};
  if (text == "PUSH") return {Push{}};
  return {Other{std::string(text)}};
}

ScheduleStatus ScheduleStatus::parse(std::string_view text) {
  if (text == "PENDING") return {Kind::Pending, {}};
  if (text == "OK") return {Kind::Ok, {}};
  if (text == "ERROR") return {Kind::Error, {}};
  return {Kind::Other, std::string(text)};
}

bool ScheduledCall::is_data_feed() const {
  return service_name == kVaskRequestData || service_name == kScriptRequestData ||
         service_name == kDataviewRequestData;
}

std::optional<json::Value> ScheduledCall::request_body() const {
  if (!is_data_feed()) return std::nullopt;
  const json::Value* body = parameters.get("requestBody");
  if (body == nullptr || body->is_null()) return std::nullopt;
  return *body;
}

std::string ScheduledCall::topic() const { return property_text(event_properties, "topic"); }
std::string ScheduledCall::input() const { return property_text(parameters, "input"); }

bool ScheduledCall::is_signal() const {
  const json::Value* v = event_properties.get("signal");
  if (v == nullptr) return false;
  if (const bool* b = v->if_bool()) return *b;
  if (const std::string* s = v->if_string()) return *s == "true";
  return false;
}

std::string property_text(const json::Value& object, std::string_view name) {
  const json::Value* v = object.get(name);
  if (v == nullptr || v->is_null()) return {};
  if (const std::string* s = v->if_string()) return *s;
  return json::to_text(*v);
}

std::expected<ListingRead, std::string> decode_listing(std::string_view body) {
  // The list's syntax is checked whole; each entry is then read on its own,
  // so one entry the service wrote in an unexpected shape costs that entry
  // (dropped with its reason) and not the whole listing.
  json::Reader r(body, json::NumberWording::Plain);
  std::vector<std::string_view> raw;
  json::Failure failure;
  const int c = r.skip_ws();
  if (c < 0) {
    failure = r.error_next("EOF while parsing a value");
  } else if (c != '[') {
    failure = r.invalid_type_here("a sequence");
  } else if (!(failure = r.enter())) {
    bool first = true;
    bool has = false;
    for (;;) {
      if ((failure = r.next_element(first, has)) || !has) break;
      std::string_view text;
      if ((failure = r.raw_value(text))) break;
      raw.push_back(text);
    }
    r.leave();
    json::Failure end = r.end_array();
    if (!failure) failure = std::move(end);
  }
  if (!failure) failure = r.finish();
  if (failure) {
    return std::unexpected(fmt::format("bad EnrichedScheduledMcpCall list: {}", r.fix(std::move(*failure)).display()));
  }
  ListingRead out;
  out.calls.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (auto call = entry_from_text(raw[i], i, out.unread)) out.calls.push_back(std::move(*call));
  }
  // A listing none of whose entries reads tells nothing of the schedules:
  // it fails as a whole (and is asked again) instead of standing as an
  // empty list. Each entry's reason is in the log above.
  if (!raw.empty() && out.unread == raw.size()) {
    return std::unexpected(
        fmt::format("bad EnrichedScheduledMcpCall list: no entry could be read ({} listed)", raw.size()));
  }
  return out;
}

bool is_script_type(std::string_view t) {
  const auto colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : t.substr(0, colon)) {
    if (c < 'a' || c > 'z') return false;
  }
  const std::string_view rest = t.substr(colon + 1);
  return !base::trim_white_space(rest).empty() && rest.find(':') == std::string_view::npos;
}

std::string write_body(std::string_view service_name, const json::Value& parameters, std::string_view frequency,
                       std::string_view destination_channel_id, const json::Value& event_properties,
                       std::string_view cron) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("call");
  w.begin_object();
  w.key("serviceName");
  w.string(service_name);
  w.key("parameters");
  w.value(parameters);
  w.end_object();
  w.key("frequency");
  w.string(frequency);
  w.key("destinationChannelId");
  w.string(destination_channel_id);
  w.key("eventProperties");
  w.value(event_properties);
  w.key("frequencyProperties");
  w.begin_object();
  w.key("cron");
  w.string(cron);
  w.end_object();
  w.end_object();
  return out;
}

std::expected<auth::RestRequest, std::string> build_schedule(const NewSchedule& request) {
  if (const auto* s = std::get_if<NewSchedule::Signal>(&request.kind)) {
    json::Object props;
    props.insert("topic", json::Value(s->topic));
    props.insert("signal", json::Value("true"));  // a string, as the service stores it
    return post(write_body("echo", one_member("input", json::Value(s->input)), "CRON", s->channel,
                           json::Value(std::move(props)), s->cron));
  }
  const auto& sub = std::get<NewSchedule::Subscription>(request.kind);
  const json::Value* data_spec = sub.request.get("dataSpec");
  const json::Value* type = data_spec != nullptr ? data_spec->get("type") : nullptr;
  const bool script = type != nullptr && type->is_string() && is_script_type(type->as_string());

  std::string_view service;
  std::string_view frequency;
  if (!sub.cron) {
    if (script) return std::unexpected("a script-backed type runs on a schedule and cannot push: pass a cron, never live");
    if (sub.vask_backed) {
      return std::unexpected("a vask-backed type supports scheduled refresh only: pass a cron, never live");
    }
    service = kDataviewRequestData;
    frequency = "PUSH";
  } else {
    service = script ? kScriptRequestData : sub.vask_backed ? kVaskRequestData : kDataviewRequestData;
    frequency = "CRON";
  }
  return post(write_body(service, one_member("requestBody", sub.request), frequency, sub.channel,
                         one_member("topic", json::Value(sub.topic)), sub.cron.value_or(std::string())));
}

auth::RestRequest schedule_body(const ScheduledCall& call) {
  return post(write_body(call.service_name, call.parameters, "ONCE", call.destination_channel_id,
                         call.event_properties, ""));
}

std::expected<auth::RestRequest, std::string> delete_request(std::string_view schedule_id) {
  auto segment = auth::rest::path_segment(schedule_id);
  if (!segment) {
    return std::unexpected(
        fmt::format("the schedule id cannot stand in a path: {}", auth::rest::segment_error_text(segment.error())));
  }
  auth::RestRequest r;
  r.method = auth::RestMethod::Delete;
  r.path = fmt::format("{}/{}", kSchedulesPath, *segment);
  return r;
}

// ---- entries, status events, active schedules ---------------------------------------

std::optional<ScheduledCall> decode_entry(std::string_view body) {
  // One pass: the whole value, checked as `json::parse` checks it (syntax,
  // every level counted against the nesting limit, only whitespace after)
  // and buffered with repeated names kept, so that the record read from it
  // refuses a repeated field as the text does. A body it reads is the entry
  // the listing's rules give; one it refuses is read from its text as the
  // first entry of a listing, for the same logged reason and position.
  json::Reader r(body, json::NumberWording::Plain);
  json::Value buffered;
  if (r.read_buffered(buffered) || r.finish()) return std::nullopt;
  EnrichedWire e;
  if (json::read_record<EnrichedWire>(std::move(buffered), e, json::NumberWording::Plain)) {
    std::size_t unread = 0;
    return entry_from_text(value_span(body), 0, unread);
  }
  if (!names_a_schedule(e)) {
    say_nameless(e, 0);
    return std::nullopt;
  }
  // The documents kept as they stand take the text's form: first place,
  // last value for a repeated name.
  ScheduledWire& s = *e.scheduled_call;
  if (s.call && s.call->parameters) *s.call->parameters = json::into_document(std::move(*s.call->parameters));
  if (s.event_properties) *s.event_properties = json::into_document(std::move(*s.event_properties));
  return model_of(std::move(e));
}

std::optional<ScheduleInfo> on_status_event(std::string_view body) {
  auto doc = json::parse(body);
  if (!doc) return std::nullopt;
  return on_status_event(*doc);
}

std::optional<ScheduleInfo> on_status_event(const json::Value& notification) {
  const json::Value* event = notification.get("event");
  if (!event) return std::nullopt;
  const json::Value* type = event->get("eventTypeId");
  if (!type || !type->is_string() || type->as_string() != "ScheduledMcpInfo") return std::nullopt;
  const json::Value* id = event->get("scheduleId");
  if (!id || !id->is_string() || id->as_string().empty()) return std::nullopt;
  ScheduleInfo info;
  info.schedule_id = id->as_string();
  if (const json::Value* v = event->get("verb"); v && v->is_string()) info.verb = v->as_string();
  if (const json::Value* st = event->get("status"); st && st->is_string()) info.status = ScheduleStatus::parse(st->as_string());
  if (const json::Value* t = event->get("text"); t && t->is_string()) info.text = t->as_string();
  return info;
}

std::vector<const ScheduledCall*> active_calls(const std::vector<ScheduledCall>& calls) {
  std::vector<const ScheduledCall*> out;
  for (const ScheduledCall& c : calls)
    if (c.status.kind == ScheduleStatus::Kind::Pending || c.status.kind == ScheduleStatus::Kind::Ok) out.push_back(&c);
  return out;
}

}  // namespace tavrin_wire::scheduled
