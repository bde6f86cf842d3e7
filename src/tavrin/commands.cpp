#include "tavrin/commands.hpp"

#include <fmt/format.h>

#include "tavrin/replies.hpp"
#include "tavrin/requests.hpp"

namespace tavrin::commands {
namespace {

Command make(std::string_view request_type, std::string body, std::string_view verb, std::string_view reply_type,
             std::string correlation_id, std::uint64_t timeout_ms, bool retain = false) {
  Command c;
  c.request_type = std::string(request_type);
  c.body = std::move(body);
  c.verb = verb;
  c.matcher = reply_matcher(reply_type, std::move(correlation_id));
  c.timeout_ms = timeout_ms;
  c.retain = retain;
  return c;
}

// Decodes one UTF-8 scalar at `i` (advancing it); invalid bytes count as
// themselves and are never white space.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string subscribe_id(std::string_view channel_id, std::int64_t n) {
  return fmt::format("subscribe-{}-{}", channel_id, n);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last non-white scalar
  bool seen = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!is_white_space(next_scalar(text, i))) {
      if (!seen) begin = at;
      seen = true;
      end = i;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

Command send_input(std::string_view channel_id, std::string_view text, std::span<const FileReference> files,
                   std::string_view user_id, std::int64_t timestamp) {
  const std::string source = fmt::format("user:{}", user_id);
  std::string correlation = fmt::format("{}-{}", source, timestamp);
  EventDTO event;
  event.routing_details.source_id = source;
  event.routing_details.target_id = std::string(channel_id);
  event.routing_details.timestamp = timestamp;
  event.routing_details.trace_id = correlation;
  event.text = std::string(text);
  event.files.assign(files.begin(), files.end());
  std::string body = send_event_body(correlation, event);
  return make("SendEventRequestDTO", std::move(body), "send_input", kSendReply, std::move(correlation), 30000);
}

Command new_channel(std::string_view channel_name, std::string correlation_id) {
  std::string body = new_channel_body(correlation_id, trim_white_space(channel_name));
  return make("NewChannelRequestDTO", std::move(body), "new_channel", kNewChannelReply, std::move(correlation_id), 10000);
}

Command remove_channel(std::string_view channel_id, std::string correlation_id) {
  std::string body = remove_channel_body(correlation_id, channel_id);
  return make("RemoveChannelRequestDTO", std::move(body), "remove_channel", kRemoveChannelReply,
              std::move(correlation_id), 10000);
}

Command remove_session(std::string_view session_id, std::string correlation_id) {
  std::string body = remove_session_body(correlation_id, session_id);
  return make("RemoveSessionRequestDTO", std::move(body), "remove_session", kRemoveSessionReply,
              std::move(correlation_id), 30000);
}

Command subscribe_channel(std::string_view channel_id, std::int64_t n) {
  std::string correlation = subscribe_id(channel_id, n);
  std::string body = new_subscription_body(correlation, channel_id, {});
  return make("NewSubscriptionRequestDTO", std::move(body), "subscribe_channel", kSubscribeReply,
              std::move(correlation), 15000, true);
}

Command subscribe_channel_types(std::string_view channel_id, std::span<const std::string> event_types, std::int64_t n) {
  std::string correlation = subscribe_id(channel_id, n);
  std::string body = new_subscription_body(correlation, channel_id, event_types);
  return make("NewSubscriptionRequestDTO", std::move(body), "subscribe_channel_types", kSubscribeReply,
              std::move(correlation), 15000);
}

Command unsubscribe_channel(std::string_view subscription_id, std::string correlation_id) {
  std::string body = remove_subscription_body(correlation_id, subscription_id);
  return make("RemoveSubscriptionRequestDTO", std::move(body), "unsubscribe_channel", kUnsubscribeReply,
              std::move(correlation_id), 30000);
}

Command new_interactive_session(const InteractiveSessionSpec& spec) {
  BasicMetadataDTO meta;
  meta.session_configuration_version_id = spec.session_configuration_version_id;
  meta.parameters = spec.parameters;
  meta.mcp_tool_config.tools_requiring_user_approval = spec.tools_requiring_user_approval;
  meta.name = spec.name;
  meta.additional_prompt = spec.additional_prompt;
  std::string body = new_session_body(spec.name, spec.not_interactive_linger_seconds, meta, spec.profile_id);
  return make("NewSessionRequestV2DTO", std::move(body), "new_interactive_session", kNewSessionReply, spec.name, 10000);
}

Frame user_choice_response(std::string_view correlation_id, const std::optional<std::string>& choice,
                           const std::optional<std::string>& reason) {
  return Frame{"UserChoiceResponse", user_choice_response_body(correlation_id, choice, reason)};
}

}  // namespace tavrin::commands
