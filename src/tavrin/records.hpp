#pragma once
// Payload records of the service's events, and the records nested in them.
//
// The payload of an event stands in the event object itself, beside
// "eventTypeId" and "routingDetails"; each reader takes its own keys from the
// whole object and passes over every other key. Each record reads from an
// object (keys) or an array (values in the order of the fields below); the
// field comments give the JSON key and the presence class:
//   required     missing key: "missing field"; short array: invalid length
//   defaulted    missing key or short array: empty text, 0, false, empty list
//   optional     null or missing key: absent; short array: invalid length
//   opt-default  null, missing key or short array: absent
// Texts (kind names included) are kept exactly as received; the kind-name
// parsers of kind_names.hpp map them.
//
// The `from_value_*` readers consume a parsed value and return the record or
// the first reading error (no position: it comes from a document). Type
// errors describe a number they found as "number".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavrin {

template <class T>
using Read = std::expected<T, json::Error>;

// The object-form and array-form readers of a record: `visit_map` takes the
// members of one parsed object, `visit_seq` the elements of one parsed array.
// The from-value readers below pick one by the value's kind.
#define TAVRIN_WIRE_FORMS(Record)                  \
  static Read<Record> visit_map(json::Object members); \
  static Read<Record> visit_seq(json::Array elements);

// ---- tool calls, channels, subscriptions, tree nodes, auth, assets ----------

// One tool call: what to call, its arguments, a message for the user.
struct McpCall {
  TAVRIN_WIRE_FORMS(McpCall)
  friend bool operator==(const McpCall&, const McpCall&) = default;

  std::string user_message;  // "userMessage", defaulted
  std::string service_name;  // "serviceName", defaulted
  json::Value parameters;    // "parameters", any JSON; missing or null: null

  // Straight from text, in object or array form; the reader stands before
  // the value. Use a reader with `json::NumberWording::Plain`.
  static Read<McpCall> visit_map_text(json::Reader& r);
  // An optional call from text: the literal null gives absent.
  static Read<std::optional<McpCall>> read(json::Reader& r);
};

// A channel that was added or removed ("Channel" events).
struct ChannelWire {
  TAVRIN_WIRE_FORMS(ChannelWire)

  std::string channel_id;                        // "channelId", required
  std::string channel_name;                      // "channelName", defaulted
  std::string channel_type;                      // "channelType", defaulted
  std::string verb;                              // "verb", required
  std::optional<std::int64_t> created_by_user_id;  // "createdByUserId", optional
};

// The two ends of a channel subscription.
struct SubscriptionDetailsWire {
  TAVRIN_WIRE_FORMS(SubscriptionDetailsWire)

  std::string source_channel_id;  // "sourceChannelId", defaulted
  std::string destination;        // "destination", defaulted
  std::string destination_type;   // "destinationType", defaulted
};

// A subscription between channels that was added or removed.
struct ChannelSubscriptionWire {
  TAVRIN_WIRE_FORMS(ChannelSubscriptionWire)

  std::string subscription_id;  // "subscriptionId", defaulted
  std::string verb;             // "verb", required
  std::optional<SubscriptionDetailsWire> channel_subscription_details;  // opt-default
};

// What an agent session takes in or puts out.
struct SubscriptionWire {
  TAVRIN_WIRE_FORMS(SubscriptionWire)
  friend bool operator==(const SubscriptionWire&, const SubscriptionWire&) = default;

  std::string channel_id;                // "channelId", defaulted
  std::vector<std::string> event_types;  // "eventTypes", defaulted
  std::optional<json::Value> filter;     // "filter", any JSON, opt-default
};

// The status of one node of a session's execution tree.
struct BtNodeWire {
  TAVRIN_WIRE_FORMS(BtNodeWire)

  std::string path;                   // "path", defaulted
  std::optional<std::string> status;  // "status", opt-default
};

// Users who came online or went offline.
struct AuthWire {
  TAVRIN_WIRE_FORMS(AuthWire)
  friend bool operator==(const AuthWire&, const AuthWire&) = default;

  std::string auth_event_type;            // "authEventType", defaulted
  std::vector<std::string> affected_ids;  // "affectedIds", defaulted
};

// A library asset that was added, changed or removed.
struct AssetEventWire {
  TAVRIN_WIRE_FORMS(AssetEventWire)

  std::string asset_type;         // "assetType", defaulted
  std::optional<std::int64_t> id;  // "id", opt-default
  std::string verb;               // "verb", defaulted
};

// ---- inputs, messages and results -------------------------------------------

// A file attached to an input or produced by a tool. Note the key "fileName".
struct FileReference {
  TAVRIN_WIRE_FORMS(FileReference)
  friend bool operator==(const FileReference&, const FileReference&) = default;

  std::string file_name;  // "fileName", defaulted
  std::string mime_type;  // "mimeType", defaulted
  std::string file_url;   // "fileUrl", defaulted
};

struct InputWire {
  TAVRIN_WIRE_FORMS(InputWire)
  friend bool operator==(const InputWire&, const InputWire&) = default;

  std::string text;                      // "text", defaulted
  std::optional<std::string> model_id;   // "modelId", optional
  std::optional<std::string> parent_id;  // "parentId", optional
  std::vector<FileReference> files;      // "files", defaulted
};

struct EmailAttachmentSummary {
  TAVRIN_WIRE_FORMS(EmailAttachmentSummary)
  friend bool operator==(const EmailAttachmentSummary&, const EmailAttachmentSummary&) = default;

  std::string name;          // "name", defaulted
  std::string content_type;  // "contentType", defaulted
};

struct EmailWire {
  TAVRIN_WIRE_FORMS(EmailWire)
  friend bool operator==(const EmailWire&, const EmailWire&) = default;

  std::string sender_email_address;  // "senderEmailAddress", defaulted
  std::int64_t sent_date_time = 0;   // "sentDateTime", defaulted
  std::string recipient_email;       // "recipientEmail", defaulted
  std::string subject;               // "subject", defaulted
  std::string body;                  // "body", defaulted
  std::vector<EmailAttachmentSummary> attachment_summaries;  // defaulted
};

// One fragment of a model's reply.
struct TextWire {
  TAVRIN_WIRE_FORMS(TextWire)
  friend bool operator==(const TextWire&, const TextWire&) = default;

  std::string text;  // "text", defaulted
};

// A session's processing began or ended.
struct ProcessingWire {
  TAVRIN_WIRE_FORMS(ProcessingWire)

  std::string verb;                      // "verb", required
  std::optional<std::string> parent_id;  // "parentId", optional
};

// Note the key "filename" (lower-case n) and the field order.
struct FileUploadedWire {
  TAVRIN_WIRE_FORMS(FileUploadedWire)
  friend bool operator==(const FileUploadedWire&, const FileUploadedWire&) = default;

  std::string filename;   // "filename", defaulted
  std::string file_url;   // "fileUrl", defaulted
  std::string mime_type;  // "mimeType", defaulted
};

struct LlmCompleteWire {
  TAVRIN_WIRE_FORMS(LlmCompleteWire)
  friend bool operator==(const LlmCompleteWire&, const LlmCompleteWire&) = default;

  std::string text;                // "text", defaulted
  std::optional<McpCall> mcp_call;  // "mcpCall", optional
  bool failed = false;             // "failed", defaulted
};

struct McpCompleteWire {
  TAVRIN_WIRE_FORMS(McpCompleteWire)
  friend bool operator==(const McpCompleteWire&, const McpCompleteWire&) = default;

  std::string text;                  // "text", defaulted
  std::vector<FileReference> files;  // "files", defaulted
};

struct StateWire {
  TAVRIN_WIRE_FORMS(StateWire)

  std::string state;  // "state", required
};

// The call a scheduled run made.
struct ScheduledRequestWire {
  TAVRIN_WIRE_FORMS(ScheduledRequestWire)
  friend bool operator==(const ScheduledRequestWire&, const ScheduledRequestWire&) = default;

  std::optional<std::string> service_name;  // "serviceName", opt-default
};

// The result of one run of a scheduled tool call ("ScheduledMcpComplete").
// Not the schedule record of the schedule listing, which has its own type.
struct ScheduledWire {
  TAVRIN_WIRE_FORMS(ScheduledWire)
  friend bool operator==(const ScheduledWire&, const ScheduledWire&) = default;

  std::string result;                          // "result", defaulted
  bool success = false;                        // "success", defaulted
  std::optional<std::string> schedule_id;      // "scheduleId", opt-default
  std::optional<json::Value> properties;       // "properties", any JSON, opt-default
  std::optional<ScheduledRequestWire> request;  // "request", opt-default
};

// ---- routing details and agent sessions -----------------------------------

struct RoutingWire {
  TAVRIN_WIRE_FORMS(RoutingWire)

  std::string source_id;     // "sourceId", defaulted ("user:{id}" for people)
  std::string target_id;     // "targetId", defaulted
  std::string topic;         // "topic", defaulted
  std::int64_t timestamp = 0;  // "timestamp", defaulted
  std::string trace_id;      // "traceId", defaulted
  std::string event_id;      // "eventId", required
};

struct McpToolConfigWire {
  TAVRIN_WIRE_FORMS(McpToolConfigWire)

  // "allowedTools", opt-default: absent (missing or null) differs from [].
  std::optional<std::vector<std::string>> allowed_tools;
};

struct BasicMetadataWire {
  TAVRIN_WIRE_FORMS(BasicMetadataWire)

  std::optional<std::int64_t> session_configuration_version_id;  // opt-default
  // "parameters", an object of string values, defaulted: (name, text) pairs
  // in the object's order; non-string values as their compact JSON text.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::optional<McpToolConfigWire> mcp_tool_config;  // opt-default
  std::string name;                                  // defaulted
  std::string description;                           // defaulted
  std::optional<std::string> session_type;           // opt-default
  std::optional<std::string> additional_prompt;      // opt-default
  std::vector<SubscriptionWire> input_subscriptions;   // defaulted
  std::vector<SubscriptionWire> output_subscriptions;  // defaulted
  std::optional<json::Value> flow_control;           // any JSON, opt-default
  std::optional<std::string> source_agent_name;      // opt-default
  std::optional<std::int64_t> source_agent_version_id;  // opt-default
};

struct SessionDataWire {
  TAVRIN_WIRE_FORMS(SessionDataWire)

  std::optional<std::int64_t> session_configuration_asset_id;  // opt-default
  std::optional<std::int64_t> template_asset_id;               // opt-default
  std::optional<std::string> template_uri;                     // opt-default
  std::optional<std::int64_t> created_at;                      // opt-default
  std::optional<std::int64_t> user_id;                         // opt-default
  std::optional<std::string> input_channel_id;                 // opt-default
  std::optional<std::string> output_channel_id;                // opt-default
  std::optional<std::string> running_state;                    // opt-default
  std::optional<BasicMetadataWire> session_basic_metadata;     // opt-default
};

// The payload of an "Agent" event.
struct SessionWire {
  TAVRIN_WIRE_FORMS(SessionWire)

  std::string agent_session_id;               // "agentSessionId", required
  std::string verb;                           // "verb", required
  std::optional<SessionDataWire> session_data;  // "sessionData", opt-default
};

// ---- readers from a parsed value --------------------------------------------

Read<InputWire> from_value_input(json::Value v);
Read<EmailWire> from_value_email(json::Value v);
Read<TextWire> from_value_text(json::Value v);
Read<ProcessingWire> from_value_processing(json::Value v);
Read<FileUploadedWire> from_value_file_uploaded(json::Value v);
Read<LlmCompleteWire> from_value_llm_complete(json::Value v);
Read<McpCompleteWire> from_value_mcp_complete(json::Value v);
Read<ScheduledWire> from_value_scheduled(json::Value v);
Read<ScheduledRequestWire> from_value_scheduled_request(json::Value v);
Read<StateWire> from_value_state(json::Value v);
Read<EmailAttachmentSummary> from_value_attachment_summary(json::Value v);
Read<FileReference> from_value_file_reference(json::Value v);
Read<RoutingWire> from_value_routing(json::Value v);
Read<SessionWire> from_value_session(json::Value v);
Read<SessionDataWire> from_value_session_data(json::Value v);
Read<BasicMetadataWire> from_value_basic_metadata(json::Value v);
Read<McpToolConfigWire> from_value_tool_config(json::Value v);
Read<SubscriptionWire> from_value_subscription(json::Value v);
Read<BtNodeWire> from_value_bt_node(json::Value v);
Read<ChannelWire> from_value_channel(json::Value v);
Read<AuthWire> from_value_auth(json::Value v);
Read<ChannelSubscriptionWire> from_value_channel_subscription(json::Value v);
Read<SubscriptionDetailsWire> from_value_subscription_details(json::Value v);
Read<AssetEventWire> from_value_asset_event(json::Value v);
Read<McpCall> from_value_mcp_call(json::Value v);

}  // namespace tavrin

#undef TAVRIN_WIRE_FORMS
