/*
 * Builds the outgoing commands by writing a JSON body, choosing the reply type and time-out, and
 * handing them all to one shared helper. The same correlation id goes into both the body and the
 * reply matcher, which is what ties an answer to its command. Each builder writes the body first
 * and only then gives the id away.
 */
#include "tavrin/commands.hpp"

#include <fmt/format.h>

#include "base/white_space.hpp"
#include "tavrin/replies.hpp"
#include "tavrin/requests.hpp"

namespace tavrin::commands {
namespace {

// The correlation id ends up inside the matcher, so the caller must already have written it into
// `body`. `retain` stays false unless a builder passes it, as `subscribe_channel` alone does.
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

// Channel "c7" with n = 1700 gives "subscribe-c7-1700". Both subscribe builders use this form, so
// they need stamps from the same sequence: equal channel and n would give both commands the same
// id.
std::string subscribe_id(std::string_view channel_id, std::int64_t n) {
  return fmt::format("subscribe-{}-{}", channel_id, n);
}

}  // namespace

// For user "42" at 1000 the source is "user:42" and the correlation "user:42-1000", which also
// serves as the event's trace id.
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
  // The body is a statement of its own because the order in which arguments are evaluated is
  // unspecified: written inside the call below, it could read `correlation` after the move.
  std::string body = send_event_body(correlation, event);
  return make("SendEventRequestDTO", std::move(body), "send_input", kSendReply, std::move(correlation), 30000);
}

Command new_channel(std::string_view channel_name, std::string correlation_id) {
  std::string body = new_channel_body(correlation_id, base::trim_white_space(channel_name));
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
  // The trailing true sets `retain`, the one difference from the typed variant besides the event
  // type list and the verb.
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

// `spec.name` is used three times: in the metadata, in the body and as the matcher's id. Two
// sessions of the same name awaiting replies at once would therefore have identical matchers.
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
