#include "tavrin/requests.hpp"

#include "tavrin/wire_write.hpp"

namespace tavrin {

namespace {

// Opens a top-level body: its type name, then (unless the body orders it
// otherwise) the correlation id.
void open_body(json::Writer& w, std::string_view type) {
  w.begin_object();
  w.key("clientOriginatingMessageTypeId");
  w.string(type);
}

void correlation(json::Writer& w, std::string_view id) {
  w.key("correlationId");
  w.string(id);
}

}  // namespace

void RoutingDetailsDTO::write_fields(json::Writer& w) const {
  w.begin_object();
  w.key("sourceId");
  w.string(source_id);
  w.key("targetId");
  w.string(target_id);
  w.key("topic");
  w.string(topic);
  w.key("timestamp");
  w.i64(timestamp);
  w.key("traceId");
  w.string(trace_id);
  w.key("eventId");
  w.string(event_id);
  w.end_object();
}

void write_file_reference(json::Writer& w, const FileReference& file) {
  w.begin_object();
  w.key("fileName");
  w.string(file.file_name);
  w.key("mimeType");
  w.string(file.mime_type);
  w.key("fileUrl");
  w.string(file.file_url);
  w.end_object();
}

void EventDTO::write_fields(json::Writer& w) const {
  w.begin_object();
  w.key("eventTypeId");
  w.string("Input");
  w.key("routingDetails");
  routing_details.write_fields(w);
  w.key("text");
  w.string(text);
  w.key("modelId");
  optional_text(w, model_id);
  w.key("parentId");
  w.string(parent_id);
  w.key("files");
  w.begin_array();
  for (const FileReference& f : files) write_file_reference(w, f);
  w.end_array();
  w.end_object();
}

void McpToolConfigDTO::write_fields(json::Writer& w) const {
  w.begin_object();
  w.key("allowedTools");
  w.null();
  w.key("toolsRequiringUserApproval");
  w.begin_array();
  for (const std::string& t : tools_requiring_user_approval) w.string(t);
  w.end_array();
  w.end_object();
}

void BasicMetadataDTO::write_fields(json::Writer& w) const {
  w.begin_object();
  w.key("sessionConfigurationVersionId");
  w.i64(session_configuration_version_id);
  w.key("parameters");
  w.begin_object();
  for (const auto& [k, v] : parameters) {  // std::map: ascending byte order
    w.key(k);
    w.string(v);
  }
  w.end_object();
  w.key("mcpToolConfig");
  mcp_tool_config.write_fields(w);
  w.key("name");
  w.string(name);
  w.key("description");
  w.string(description);
  w.key("sessionType");
  w.string(session_type);
  w.key("additionalPrompt");
  w.string(additional_prompt);
  w.key("inputSubscriptions");
  w.begin_array();
  w.end_array();
  w.key("flowControl");
  w.null();
  w.key("outputSubscriptions");
  w.begin_array();
  w.end_array();
  w.key("interactivePrompt");
  w.null();
  w.key("sourceAgentName");
  w.null();
  w.key("sourceAgentVersionId");
  w.null();
  w.end_object();
}

std::string send_event_body(std::string_view correlation_id, const EventDTO& event) {
  std::string out;
  json::Writer w(out);
  open_body(w, "SendEventRequestDTO");
  correlation(w, correlation_id);
  w.key("event");
  event.write_fields(w);
  w.end_object();
  return out;
}

std::string new_channel_body(std::string_view correlation_id, std::string_view channel_name) {
  std::string out;
  json::Writer w(out);
  open_body(w, "NewChannelRequestDTO");
  correlation(w, correlation_id);
  w.key("channelName");
  w.string(channel_name);
  w.key("channelType");
  w.string("SHARED");
  w.end_object();
  return out;
}

std::string remove_channel_body(std::string_view correlation_id, std::string_view channel_id) {
  std::string out;
  json::Writer w(out);
  open_body(w, "RemoveChannelRequestDTO");
  correlation(w, correlation_id);
  w.key("channelId");
  w.string(channel_id);
  w.end_object();
  return out;
}

std::string remove_session_body(std::string_view correlation_id, std::string_view session_id) {
  std::string out;
  json::Writer w(out);
  open_body(w, "RemoveSessionRequestDTO");
  w.key("sessionId");
  w.string(session_id);
  correlation(w, correlation_id);
  w.end_object();
  return out;
}

std::string new_subscription_body(std::string_view correlation_id, std::string_view channel_id,
                                  std::span<const std::string> event_types) {
  std::string out;
  json::Writer w(out);
  open_body(w, "NewSubscriptionRequestDTO");
  correlation(w, correlation_id);
  w.key("channelId");
  w.string(channel_id);
  w.key("eventTypes");
  w.begin_array();
  for (const std::string& t : event_types) w.string(t);
  w.end_array();
  w.key("filter");
  w.null();
  w.key("fullEvents");
  w.begin_array();
  w.string("ScheduledMcpComplete");
  w.end_array();
  w.end_object();
  return out;
}

std::string remove_subscription_body(std::string_view correlation_id, std::string_view subscription_id) {
  std::string out;
  json::Writer w(out);
  open_body(w, "RemoveSubscriptionRequestDTO");
  correlation(w, correlation_id);
  w.key("subscriptionId");
  w.string(subscription_id);
  w.end_object();
  return out;
}

std::string new_session_body(std::string_view correlation_id, std::int64_t not_interactive_linger_seconds,
                             const BasicMetadataDTO& metadata, const std::optional<std::string>& profile_id) {
  std::string out;
  json::Writer w(out);
  open_body(w, "NewSessionRequestV2DTO");
  correlation(w, correlation_id);
  w.key("notInteractiveLingerSeconds");
  w.i64(not_interactive_linger_seconds);
  w.key("basicMetadata");
  metadata.write_fields(w);
  w.key("profileId");
  optional_text(w, profile_id);
  w.end_object();
  return out;
}

std::string user_choice_response_body(std::string_view correlation_id, const std::optional<std::string>& choice,
                                      const std::optional<std::string>& reason) {
  std::string out;
  json::Writer w(out);
  open_body(w, "UserChoiceResponse");
  correlation(w, correlation_id);
  w.key("choice");
  optional_text(w, choice);
  w.key("reason");
  optional_text(w, reason);
  w.end_object();
  return out;
}

}  // namespace tavrin
