#pragma once
// The session's own frames: registration and heartbeat out, and the decoding
// of every server frame into its message type (plus, for the two answers the
// session acts on, their fields).
//
// Pure functions; any thread. Frames are compact JSON objects whose first
// member names their type.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace json {
class Value;
}  // namespace json

namespace auth::session {

// "AuthIdRegistrationResponse"
struct Registration {
  std::string user_email;
  std::string secure_id;
  std::string server_version;
};

// "AuthElevationRedirectRequest"
struct Redirect {
  std::string correlation_id;
  std::string browse_to_uri;
};

// Any other message type; nothing read.
struct Other {};

using ServerBody = std::variant<Registration, Redirect, Other>;

struct ServerMessage {
  std::string type_id;  // serverOriginatingMessageTypeId
  std::string text;     // the whole frame as received
  ServerBody body;
  // The one reading of `text` (as `json::parse` reads it) made here where
  // the frame enters, shared read-only with every lane the frame goes to,
  // so that they take it instead of reading the text again. It is kept only
  // when it answers every reader as the text does: a frame in which some
  // object names a member twice has none (a document folds the repetition,
  // which the records read from text refuse), so its readers read the text.
  // Null as well in a message built otherwise (tests).
  std::shared_ptr<const json::Value> document;
};

// {"clientOriginatingMessageTypeId":"AuthIdRegistrationRequest","secretUniqueId":...}
std::string registration_frame(std::string_view secret);

// {"clientOriginatingMessageTypeId":"ClientHeartbeat","timestamp":ms}; the
// time in whole milliseconds since 1970, 0 for a clock before that.
std::string heartbeat_frame(std::chrono::system_clock::time_point now);

// The decoded frame, or nothing when it is not a JSON object with a string
// "serverOriginatingMessageTypeId", or when a registration answer or a
// sign-in redirect lacks one of its string fields.
std::optional<ServerMessage> decode_server_message(std::string_view text);

// What the log says of an undecodable frame: its length in bytes and what
// made it undecodable (not JSON and where, the kind found at the top or in
// the type member, the field a known type lacks), in the program's words
// only; no value of the frame is copied, since any of them may be personal
// or a credential.
std::string undecodable_for_log(std::string_view text);

}  // namespace auth::session
