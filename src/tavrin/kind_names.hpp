#pragma once
// The small enumerations that the service's records carry as text.
//
// Records keep these texts exactly as received; the event decoders turn them
// into values with the parsers here. Every parser but `parse_source` compares
// after changing ASCII a..z to upper case (nothing else is folded), as a
// whole-text match; none fails, each has its fallback.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

enum class Verb : std::uint8_t { Add, Remove };

// The byte values are relied on elsewhere: Direct 0, Other 1, Transient 2,
// System 3.
enum class ChannelType : std::uint8_t { Direct, Other, Transient, System };

enum class SessionType : std::uint8_t { Interactive, Agentic, Other };

enum class NodeStatus : std::uint8_t { Success, Failure, Running, Other };

enum class ConversationStatus : std::uint8_t { Busy, WaitingOnUser, Idle };

// Who published an event: a user (the text after "user:") or another source
// (the whole text).
struct SourcePrincipal {
  enum class Kind : std::uint8_t { User, Other };
  Kind kind = Kind::Other;
  std::string id;
  friend bool operator==(const SourcePrincipal&, const SourcePrincipal&) = default;
};

// "ADD", "REMOVE"; anything else gives no verb.
std::optional<Verb> parse_kind_name(std::string_view text);
// "DIRECT", "TRANSIENT", "SYSTEM"; anything else is Other.
ChannelType parse_channel_type(std::string_view text);
// "INTERACTIVE", "AGENTIC"; anything else is Other.
SessionType parse_session_type(std::string_view text);
// True (paused) exactly for "PAUSED"; anything else means running.
bool parse_running_state(std::string_view text);
// "SUCCESS", "FAILURE", "RUNNING"; anything else is Other.
NodeStatus parse_node_status(std::string_view text);
// "BUSY", "WAITING_ON_USER", "IDLE"; anything else gives no status.
std::optional<ConversationStatus> parse_conversation_state(std::string_view text);
// Case-sensitive: only the exact prefix "user:" makes a user.
SourcePrincipal parse_source(std::string_view text);

}  // namespace tavrin
