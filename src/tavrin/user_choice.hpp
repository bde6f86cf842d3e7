#pragma once
// User choices (a session's question to the user) and session start-up.
//
// The frame bodies of "UserChoiceRequest" and "tavrin:UserChoiceAnswered",
// the local answered frame the hub routes after answering, and the resolver
// that turns a named session configuration and prompt into the material of a
// new interactive session. The store side (which changes the two frames
// make) is the frame router's. Pure; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/command.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

// Body of "UserChoiceRequest". No field is required.
struct UserChoiceRequestWire {
  std::string correlation_id;                // "correlationId"
  std::int64_t expiration_epoch_millis = 0;  // "expirationEpochMillis"
  std::optional<std::string> session_id;     // "sessionId"
  std::string choice_description;            // "choiceDescription"
  // "choices", an object of string values: (name, text) pairs in text order,
  // a name given twice giving two pairs; non-string values as compact JSON.
  std::vector<std::pair<std::string, std::string>> choices;
  std::optional<McpCall> mcp_call;   // "mcpCall"
  std::optional<json::Value> payload;  // "payload", null reads as absent

  static Read<UserChoiceRequestWire> visit_map_text(json::Reader& r);
};

// Body of "tavrin:UserChoiceAnswered".
struct AnsweredWire {
  std::string session_id;  // "sessionId"
  static Read<AnsweredWire> visit_map_text(json::Reader& r);
};

// Whole bodies: the record, then only whitespace.
Read<UserChoiceRequestWire> read_user_choice_request(std::string_view body);
Read<AnsweredWire> read_answered(std::string_view body);

// What the hub asks to start.
struct SessionLaunch {
  std::string configuration;  // SESSION_CONFIGURATION asset name
  std::string prompt;         // PROMPT asset name
  std::vector<std::pair<std::string, std::string>> parameters;
  std::optional<std::string> profile_id;
  std::optional<std::string> name_part;
};

// A resolved session start: the values of a NewSessionRequestV2DTO.
struct NewSessionSpec {
  std::string name;
  std::int64_t not_interactive_linger_seconds = 0;
  std::int64_t session_configuration_version_id = 0;
  std::map<std::string, std::string> parameters;
  std::string additional_prompt;
  std::vector<std::string> tools_requiring_user_approval;
  std::optional<std::string> profile_id;
  friend bool operator==(const NewSessionSpec&, const NewSessionSpec&) = default;
};

struct SessionReady {
  NewSessionSpec spec;
};
struct SessionReadyWithWarning {
  std::string warning;
  NewSessionSpec spec;
};
struct SessionFailed {
  std::string reason;
  std::vector<std::string> available;  // every SESSION_CONFIGURATION name, listing order
};
using SessionResolution = std::variant<SessionReady, SessionReadyWithWarning, SessionFailed>;

namespace scheduled {

inline constexpr std::string_view kUserChoiceRequest = "UserChoiceRequest";
inline constexpr std::string_view kUserChoiceAnswered = "tavrin:UserChoiceAnswered";

// The local frame that closes a session's question: {"sessionId":"…"}.
Frame user_choice_answered(std::string_view session_id);

SessionResolution resolve_session_configuration(const SessionLaunch& launch,
                                                const std::vector<asset::AssetRecord>& listing,
                                                std::string_view name_prefix, std::string_view additional_prompt,
                                                std::int64_t name_number);

}  // namespace scheduled

}  // namespace tavrin
