#pragma once
// Scheduled tool calls: the schedule listing, its model, and the requests
// that create, run once and delete a schedule.
//
// The service runs a tool call on a schedule and publishes each run's result
// on a channel; subscriptions and signals are such schedules. This module
// reads the listing straight from the reply text ("struct ScheduledWire",
// "struct CallWire", "struct FrequencyPropertiesWire", "struct EnrichedWire"
// in error texts), turns its entries into `ScheduledCall`s, and builds the
// "/api/mcp/scheduled" requests. Pure functions; any thread.
//
// A schedule id from the listing is outside text: it enters the DELETE path
// percent-encoded as one path segment, never spliced in raw.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "json/value.hpp"

namespace tavrin_wire::scheduled {

inline constexpr std::string_view kSchedulesPath = "/api/mcp/scheduled";

// The three tools that publish a data view.
inline constexpr std::string_view kVaskRequestData = "vaskRequestData";
inline constexpr std::string_view kScriptRequestData = "scriptRequestData";
inline constexpr std::string_view kDataviewRequestData = "Keld:dataview:requestData";

struct FrequencyKind {
  struct Once {
    friend bool operator==(const Once&, const Once&) = default;
  };
  struct Cron {
    friend bool operator==(const Cron&, const Cron&) = default;
  };
  struct Push {
    friend bool operator==(const Push&, const Push&) = default;
  };
  struct Other {
    std::string text;
    friend bool operator==(const Other&, const Other&) = default;
  };
  std::variant<Once, Cron, Push, Other> kind;

  // Exact: "ONCE", "CRON", "PUSH"; anything else (the empty text, "cron")
  // is Other.
  static FrequencyKind parse(std::string_view text);
  friend bool operator==(const FrequencyKind&, const FrequencyKind&) = default;
};

struct ScheduleStatus {
  enum class Kind : std::uint8_t { Pending, Ok, Error, Other };
  Kind kind = Kind::Other;
  std::string text;  // Other only: the status as the service gave it

  // Exact: "PENDING", "OK", "ERROR"; anything else is Other.
  static ScheduleStatus parse(std::string_view text);
  friend bool operator==(const ScheduleStatus&, const ScheduleStatus&) = default;
};

// One listed schedule.
struct ScheduledCall {
  std::string schedule_id;  // never empty
  std::string service_name;
  json::Value parameters;  // an empty object when the listing has none
  FrequencyKind frequency;
  std::optional<std::string> cron;  // present and not empty, or absent
  std::string destination_channel_id;
  json::Value event_properties;  // an empty object when the listing has none
  std::optional<std::int64_t> user_id;
  ScheduleStatus status;
  std::string info_text;
  std::int64_t next_trigger_timestamp = 0;

  // The service is one of the three data-view tools.
  bool is_data_feed() const;
  // A data feed's "requestBody" parameter unless missing or null.
  std::optional<json::Value> request_body() const;
  // The "topic" event property and the "input" parameter as texts
  // (`property_text`).
  std::string topic() const;
  std::string input() const;
  // The "signal" event property is true or the string "true".
  bool is_signal() const;
};

// A member of an object as text: a string as it is, null or missing as the
// empty text, anything else as its compact JSON text.
std::string property_text(const json::Value& object, std::string_view name);
inline std::string topic_property(const json::Value& object) { return property_text(object, "topic"); }

// A listing as read: the entries that read, in listing order, and how many
// did not (each dropped with its logged reason).
struct ListingRead {
  std::vector<ScheduledCall> calls;
  std::size_t unread = 0;
};

// The listing body (a JSON array of entries). A body that is not a JSON
// array fails the whole listing: "bad EnrichedScheduledMcpCall list:
// {reason}". An entry that does not read, or that names no schedule (no
// schedule, or no non-empty schedule id), is dropped with a logged reason
// (Warn, target "tavrin_wire::wire") and counted in `unread`; the others
// are kept. When no entry of a non-empty listing reads, the listing fails:
// "bad EnrichedScheduledMcpCall list: no entry could be read ({n} listed)".
std::expected<ListingRead, std::string> decode_listing(std::string_view body);

// The one entry a new schedule's reply holds, read by the listing's rules;
// none for a text that is not exactly one JSON value, an entry that does not
// read, or one without a schedule id.
std::optional<ScheduledCall> decode_entry(std::string_view body);

// A decoded "ScheduledMcpInfo" event: what became of one schedule.
struct ScheduleInfo {
  std::string schedule_id;               // never empty
  std::string verb;                      // empty when the event has none
  std::optional<ScheduleStatus> status;  // absent when "status" is not text
  std::string text;                      // empty when the event has none
  friend bool operator==(const ScheduleInfo&, const ScheduleInfo&) = default;
};

// The event notification's schedule status, or none when the text is not
// one ("eventTypeId" exactly "ScheduledMcpInfo", a non-empty string
// "scheduleId"). Reports nothing.
std::optional<ScheduleInfo> on_status_event(std::string_view body);
// The same from a reading of the body (`json::parse` of it).
std::optional<ScheduleInfo> on_status_event(const json::Value& notification);

// The listed schedules whose status is Pending or Ok, in order.
std::vector<const ScheduledCall*> active_calls(const std::vector<ScheduledCall>& calls);

// A lower-case prefix, a colon, and a non-blank rest without a colon:
// "report:forecast" is served by a script.
bool is_script_type(std::string_view data_type);

// What the wire client asks for when the user creates a schedule.
struct NewSchedule {
  struct Signal {
    std::string channel;
    std::string topic;
    std::string input;
    std::string cron;
  };
  struct Subscription {
    std::string channel;
    std::string topic;
    std::optional<std::string> cron;  // absent: live
    json::Value request;              // the view specification, written
    bool vask_backed = false;         // the data type publishes on a schedule only
  };
  std::variant<Signal, Subscription> kind;
};

// POST "/api/mcp/scheduled" with the new schedule's body, or the refusal of
// a live subscription whose type publishes on a schedule only.
std::expected<auth::RestRequest, std::string> build_schedule(const NewSchedule& request);

// POST "/api/mcp/scheduled" that runs a listed schedule once: its own call,
// destination and event properties, frequency "ONCE", empty cron.
auth::RestRequest schedule_body(const ScheduledCall& call);

// The compact body: call {serviceName, parameters}, frequency,
// destinationChannelId, eventProperties, frequencyProperties {cron}.
std::string write_body(std::string_view service_name, const json::Value& parameters, std::string_view frequency,
                       std::string_view destination_channel_id, const json::Value& event_properties,
                       std::string_view cron);

// DELETE "/api/mcp/scheduled/{id}", the id percent-encoded as one segment.
// An empty id, "." and ".." cannot name a schedule and are refused with
// "the schedule id cannot stand in a path: {reason}".
std::expected<auth::RestRequest, std::string> delete_request(std::string_view schedule_id);

}  // namespace tavrin_wire::scheduled
