#pragma once
// Command builders: the client frames that ask the service to do things, each
// with the reply that will answer it, a matcher for that reply, a time-out
// and whether the issuer keeps the frame to send again after a reconnect.
//
// Pure protocol: no state, no socket, no store; any thread. The bodies are
// written by requests.hpp, the replies read by replies.hpp; a `Command` goes
// to its owner's `kernel::Kernel::issue`.
//
// Correlation ids that the builders derive from a clock ("user:{id}-{ms}",
// "subscribe-{channel}-{n}") would repeat for two commands built in the same
// millisecond, and their replies could be claimed by the wrong command. An
// issuer therefore takes its stamps from one `CorrelationStamp`, which never
// hands out the same value twice.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/command.hpp"
#include "tavrin/records.hpp"

namespace tavrin::commands {

// Strictly increasing stamps from a millisecond clock: `next(now)` is `now`,
// or one more than the previous stamp when the clock has not moved past it.
class CorrelationStamp {
 public:
  std::int64_t next(std::int64_t now_ms) {
    last_ = (has_last_ && now_ms <= last_) ? last_ + 1 : now_ms;
    has_last_ = true;
    return last_;
  }

 private:
  std::int64_t last_ = 0;
  bool has_last_ = false;
};

struct InteractiveSessionSpec {
  std::string name;  // also the correlation id
  std::string additional_prompt;
  std::vector<std::string> tools_requiring_user_approval;
  std::optional<std::string> profile_id;
  std::int64_t session_configuration_version_id = 0;
  std::map<std::string, std::string> parameters;  // written in ascending byte order
  std::int64_t not_interactive_linger_seconds = 0;
};

// "SendEventRequestDTO", correlation "user:{user_id}-{timestamp}", 30 s.
Command send_input(std::string_view channel_id, std::string_view text, std::span<const FileReference> files,
                   std::string_view user_id, std::int64_t timestamp);
// "NewChannelRequestDTO" with the name trimmed of Unicode white space, 10 s.
Command new_channel(std::string_view channel_name, std::string correlation_id);
// "RemoveChannelRequestDTO", 10 s.
Command remove_channel(std::string_view channel_id, std::string correlation_id);
// "RemoveSessionRequestDTO" ("sessionId" before "correlationId"), 30 s.
Command remove_session(std::string_view session_id, std::string correlation_id);
// "NewSubscriptionRequestDTO" without event types, "subscribe-{channel}-{n}",
// 15 s, kept for re-sending.
Command subscribe_channel(std::string_view channel_id, std::int64_t n);
// The same with the given event types; not kept.
Command subscribe_channel_types(std::string_view channel_id, std::span<const std::string> event_types, std::int64_t n);
// "RemoveSubscriptionRequestDTO", 30 s.
Command unsubscribe_channel(std::string_view subscription_id, std::string correlation_id);
// "NewSessionRequestV2DTO", correlation = `spec.name`, 10 s.
Command new_interactive_session(const InteractiveSessionSpec& spec);
// "UserChoiceResponse": not answered by the service, so a bare frame.
Frame user_choice_response(std::string_view correlation_id, const std::optional<std::string>& choice,
                           const std::optional<std::string>& reason);

}  // namespace tavrin::commands
