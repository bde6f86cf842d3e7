#pragma once
// Replies to the client's commands, and the correlation records.
//
// Each record is read straight from the body text (object or array form,
// fields in the order below, no field required; a repeated key is
// "duplicate field"). `responseType` accepts a command exactly when it is
// "Accept" (case-sensitive). The `commands::` functions are what the pending
// commands, the frame router and the owners use of them: the reply-name test,
// the matcher that pairs a reply with its command, the subscription outcome
// the router records, and one decoder per reply kind. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "tavrin/command.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

#define TAVRIN_REPLY_READER(Record) static Read<Record> visit_map_text(json::Reader& r);

struct SendReplyWire {
  TAVRIN_REPLY_READER(SendReplyWire)
  std::string response_type;  // "responseType"
  std::string message;        // "message"
  std::string event_id;       // "eventId"
};

struct SubscribeReplyWire {
  TAVRIN_REPLY_READER(SubscribeReplyWire)
  std::string response_type;    // "responseType"
  std::string subscription_id;  // "subscriptionId"
  std::string message;          // "message"
};

struct NewChannelReplyWire {
  TAVRIN_REPLY_READER(NewChannelReplyWire)
  std::string response_type;              // "responseType"
  std::optional<std::string> channel_id;  // "channelId", null or missing: absent
  std::string channel_name;               // "channelName"
  std::string text;                       // "text"
};

struct NewSessionDataWire {
  TAVRIN_REPLY_READER(NewSessionDataWire)
  // The literal null gives absent; anything else is read as the record.
  static Read<std::optional<NewSessionDataWire>> read(json::Reader& r);
  std::optional<std::string> input_channel_id;   // "inputChannelId"
  std::optional<std::string> output_channel_id;  // "outputChannelId"
};

struct NewSessionReplyWire {
  TAVRIN_REPLY_READER(NewSessionReplyWire)
  std::string response_type;                       // "responseType"
  std::optional<std::string> session_id;           // "sessionId"
  std::string text;                                // "text"
  std::optional<NewSessionDataWire> session_data;  // "sessionData"
};

struct RemoveReplyWire {
  TAVRIN_REPLY_READER(RemoveReplyWire)
  std::string response_type;  // "responseType"
  std::string text;           // "text"
};

struct RemoveChannelReplyWire {
  TAVRIN_REPLY_READER(RemoveChannelReplyWire)
  std::string response_type;                                     // "responseType"
  std::string text;                                              // "text"
  std::optional<std::vector<std::string>> downstream_session_ids;  // "downstreamSessionIds"
  std::optional<std::vector<std::string>> upstream_session_ids;    // "upstreamSessionIds"
};

// Any reply body, read only for the command it answers.
struct CorrelatedWire {
  TAVRIN_REPLY_READER(CorrelatedWire)
  std::string correlation_id;  // "correlationId"
};

// The body of the service's two argument-less dashboard-view requests.
struct BareWire {
  TAVRIN_REPLY_READER(BareWire)
  std::string correlation_id;  // "correlationId"
};

#undef TAVRIN_REPLY_READER

// A whole body: the record, then only whitespace. Errors carry positions.
template <class R>
Read<R> read_reply(std::string_view body);
// The same record from a reading of the body (the session's document),
// by the same field table.
template <class R>
Read<R> read_reply(const json::Value& body);

namespace commands {

// The seven reply type names.
inline constexpr std::string_view kSendReply = "SendEventResponseDTO";
inline constexpr std::string_view kNewChannelReply = "NewChannelResponseDTO";
inline constexpr std::string_view kNewSessionReply = "NewSessionResponseV2DTO";
inline constexpr std::string_view kRemoveSessionReply = "RemoveSessionResponseDTO";
inline constexpr std::string_view kRemoveChannelReply = "RemoveChannelResponseDTO";
inline constexpr std::string_view kSubscribeReply = "NewSubscriptionResponseDTO";
inline constexpr std::string_view kUnsubscribeReply = "RemoveSubscriptionResponseDTO";

// True exactly for the seven names above (whole name, case-sensitive).
bool is_reply_type(std::string_view type);

// A matcher that claims a frame whose type is `expected_type` and whose body
// reads as a `CorrelatedWire` carrying `correlation_id`; a body that does not
// read is not claimed.
ReplyMatcher reply_matcher(std::string_view expected_type, std::string correlation_id);

struct SendReply {
  std::string message;
  std::string event_id;
  bool accepted = false;
};
struct SubscribeReply {
  std::string subscription_id;
  std::string message;
  bool accepted = false;
};
struct NewChannelReply {
  std::string channel_name;
  std::string text;
  std::optional<std::string> channel_id;  // an empty id is none
  bool accepted = false;
};
struct NewSessionReply {
  std::string session_id;  // none becomes empty
  std::string text;
  std::optional<std::string> input_channel_id;
  std::optional<std::string> output_channel_id;
  bool accepted = false;
};
struct RemoveChannelReply {
  std::string text;
  std::vector<std::string> downstream_session_ids;  // ascending by bytes
  std::vector<std::string> upstream_session_ids;    // ascending by bytes
  bool accepted = false;
};
struct RemoveReply {
  std::string text;
  bool accepted = false;
};

// A reply body as the decoders below take it: its text, and the one
// reading of that text its owner kept (`ReplyFrame::document`). With a
// reading the text is not read again; without one (an outcome built by
// hand) the text is read.
struct ReplyBody {
  std::string_view text;
  const json::Value* document = nullptr;
};

// Each answers nothing unless the type name is its reply name and the body
// reads; the reading error is dropped. A body given as a reading answers
// exactly as its text would.
std::optional<SendReply> decode_send_reply(std::string_view type, std::string_view body);
std::optional<SubscribeReply> decode_subscribe_reply(std::string_view type, std::string_view body);
std::optional<NewChannelReply> decode_new_channel_reply(std::string_view type, std::string_view body);
std::optional<NewSessionReply> decode_new_session_reply(std::string_view type, std::string_view body);
std::optional<RemoveChannelReply> decode_remove_channel_reply(std::string_view type, std::string_view body);
std::optional<RemoveReply> decode_remove_session_reply(std::string_view type, std::string_view body);
std::optional<RemoveReply> decode_unsubscribe_reply(std::string_view type, std::string_view body);
std::optional<SendReply> decode_send_reply(std::string_view type, const ReplyBody& body);
std::optional<SubscribeReply> decode_subscribe_reply(std::string_view type, const ReplyBody& body);
std::optional<NewChannelReply> decode_new_channel_reply(std::string_view type, const ReplyBody& body);
std::optional<NewSessionReply> decode_new_session_reply(std::string_view type, const ReplyBody& body);
std::optional<RemoveChannelReply> decode_remove_channel_reply(std::string_view type, const ReplyBody& body);
std::optional<RemoveReply> decode_remove_session_reply(std::string_view type, const ReplyBody& body);
std::optional<RemoveReply> decode_unsubscribe_reply(std::string_view type, const ReplyBody& body);

// One reply frame read once where it enters: the body is read by a single
// pass into a buffered document (a name given twice kept twice), and the
// records its route needs are read from that copy, with the same answers
// as reading each from the text (a value nested past the reader's depth
// limit fails the one pass, where a record's skip of an unknown member
// would have passed it). What travels down the route instead of the text:
// the document goes on with the command's outcome, so its owner decodes the
// reply from it instead of reading the text again.
struct ReplyFrame {
  std::string_view type;                       // the frame's, as handed in
  std::optional<std::string> correlation_id;   // the `CorrelatedWire` reading
  std::optional<SubscribeReply> subscribe;     // a subscribe reply's decoding
  // The buffered document; null when the body did not read (every decoder
  // answers nothing for it, as for the text).
  json::Value document;
};
ReplyFrame read_reply_frame(std::string_view type, std::string_view body);

// The diagnostic of a refused subscription: for a "NewSubscriptionResponseDTO"
// frame that read and was not accepted, "channel subscription rejected: {}"
// with its message, or "(no reason given)" for an empty one; nothing for an
// accepted one, one that did not read, or any other reply.
std::optional<std::string> subscription_outcome(const ReplyFrame& reply);

}  // namespace commands

}  // namespace tavrin
