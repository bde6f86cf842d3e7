#pragma once
// The agent machine's pure encoders and decoders: the deploy tool call, the
// running-state patch, every REST reply read as a value or an `AgentError`,
// and the one-line summary of an event frame seen on a watched channel.
//
// No state; any thread (the machine's decode step runs them on REST workers).
// Never: fail the pump, log outside text unescaped.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "auth/rest.hpp"
#include "json/value.hpp"

namespace tavrin_agent {

inline constexpr std::string_view kWireLog = "tavrin_agent::wire";

namespace agent_error {
struct NotFound {  // 404
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct PermissionDenied {  // 401, 403
  friend bool operator==(const PermissionDenied&, const PermissionDenied&) = default;
};
struct Unavailable {  // no HTTP answer, or an unusable tool answer
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
struct Rejected {
  std::string message;
  friend bool operator==(const Rejected&, const Rejected&) = default;
};
}  // namespace agent_error

// The failure of one agent operation.
using AgentError = std::variant<agent_error::NotFound, agent_error::PermissionDenied, agent_error::Unavailable,
                                agent_error::Rejected>;

std::string debug_text(const AgentError& e);

// The summary of one event notification.
struct AgentEvent {
  std::string channel_id;
  std::string source_id;
  std::string event_id;
  std::string event_type;
  std::string summary;
  std::int64_t timestamp = 0;
  bool is_status = false;
  friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

namespace wire {

inline constexpr std::size_t kClipChars = 120;
inline constexpr std::chrono::seconds kDeployTimeout{630};

// A 2xx `Reply`'s body; every other outcome as its error.
std::expected<std::string, AgentError> reply_text(const auth::RestOutcome& reply);
// 401/403 PermissionDenied, 404 NotFound, else Rejected with the body's
// trimmed "message" or "server answered HTTP {status}".
AgentError error_of_status(std::uint16_t status, std::string_view body);

// POST "/api/mcp", priority 1, 630 s: the "deployAgent" tool call.
auth::RestRequest deploy_call(std::string_view agent_name, std::string_view session_name,
                              std::string_view description, bool allow_multiple);
std::expected<std::string, AgentError> decode_deploy_reply(const auth::RestOutcome& reply);

// [{"op":"add","path":"/runningState","value":"paused"|"running"}]
std::string running_state_body(bool paused);

std::expected<json::Value, AgentError> decode_memory_reply(const auth::RestOutcome& reply);
std::expected<std::string, AgentError> decode_payload_reply(const auth::RestOutcome& reply);
// The top-level integer "id"; every failure is none.
std::optional<std::int64_t> decode_identity_reply(const auth::RestOutcome& reply);

// Only for "EventNotificationDTO" frames with an "event" object carrying a
// string "eventTypeId".
std::optional<AgentEvent> event_summary(std::string_view type_name, std::string_view body);
// The same from the body's reading (`json::parse` of it) made where the frame
// entered; the text is not read.
std::optional<AgentEvent> event_summary(std::string_view type_name, const json::Value& doc);

// The first line, trimmed; past 120 characters its first 120 and "…".
std::string clip(std::string_view text);

}  // namespace wire
}  // namespace tavrin_agent
