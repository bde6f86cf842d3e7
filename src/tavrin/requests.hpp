#pragma once
// Bodies of the commands the client sends over the session.
//
// Every body is compact JSON with its members in one fixed order; no member
// is ever left out, and an absent value is written as null. The top-level
// bodies begin with "clientOriginatingMessageTypeId" (the body's type name)
// and carry the command's correlation id. The command builders fill the
// values; these functions only write them, and cannot fail.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

// Where an outbound event comes from and goes.
struct RoutingDetailsDTO {
  std::string source_id;  // "user:" and the sending user's id
  std::string target_id;  // the channel the input goes to
  std::string topic;      // empty in what the client builds
  std::int64_t timestamp = 0;
  std::string trace_id;   // the body's correlation id
  std::string event_id;   // empty in what the client builds

  void write_fields(json::Writer& w) const;
};

// The "event" of a SendEventRequestDTO: an "Input" event whose payload
// members stand beside its routing details, as inbound events hold them.
struct EventDTO {
  RoutingDetailsDTO routing_details;
  std::string text;
  std::optional<std::string> model_id;  // null in what the client builds
  std::string parent_id;                // empty in what the client builds
  std::vector<FileReference> files;

  void write_fields(json::Writer& w) const;
};

struct McpToolConfigDTO {
  std::vector<std::string> tools_requiring_user_approval;
  void write_fields(json::Writer& w) const;  // "allowedTools" is always null
};

struct BasicMetadataDTO {
  std::int64_t session_configuration_version_id = 0;
  std::map<std::string, std::string> parameters;  // written in ascending byte order
  McpToolConfigDTO mcp_tool_config;
  std::string name;
  std::string description;
  std::string session_type = "INTERACTIVE";
  std::string additional_prompt;

  void write_fields(json::Writer& w) const;
};

// {"fileName","mimeType","fileUrl"}, in that order.
void write_file_reference(json::Writer& w, const FileReference& file);

// ---- top-level bodies -------------------------------------------------------

std::string send_event_body(std::string_view correlation_id, const EventDTO& event);
std::string new_channel_body(std::string_view correlation_id, std::string_view channel_name);
std::string remove_channel_body(std::string_view correlation_id, std::string_view channel_id);
// The one body whose "sessionId" comes before "correlationId".
std::string remove_session_body(std::string_view correlation_id, std::string_view session_id);
// The plain variant passes no event types ("eventTypes":[]).
std::string new_subscription_body(std::string_view correlation_id, std::string_view channel_id,
                                  std::span<const std::string> event_types);
std::string remove_subscription_body(std::string_view correlation_id, std::string_view subscription_id);
std::string new_session_body(std::string_view correlation_id, std::int64_t not_interactive_linger_seconds,
                             const BasicMetadataDTO& metadata, const std::optional<std::string>& profile_id);
std::string user_choice_response_body(std::string_view correlation_id, const std::optional<std::string>& choice,
                                      const std::optional<std::string>& reason);

}  // namespace tavrin
