// Reply records, the reply matcher, the subscription outcome and decoders.

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "tavrin/replies.hpp"

namespace {

using namespace tavrin;
namespace cmd = tavrin::commands;

template <class R>
std::string reply_outcome(std::string_view body) {
  auto r = read_reply<R>(body);
  return r ? "ok" : r.error().display();
}

TEST(Replies, ReadingRules) {
  EXPECT_EQ(reply_outcome<SendReplyWire>(R"({"responseType":"Accept","responseType":"Accept"})"),
            "duplicate field `responseType` at line 1 column 39");
  EXPECT_EQ(reply_outcome<SendReplyWire>(R"({"responseType":"Accept","x":{"a":[[1],[2]]}})"), "ok");
  EXPECT_EQ(reply_outcome<SendReplyWire>("5"), "invalid type: number, expected struct SendReplyWire at line 1 column 1");
  EXPECT_EQ(reply_outcome<SendReplyWire>(R"(["a","b","c","d"])"), "trailing characters at line 1 column 14");
  EXPECT_EQ(reply_outcome<NewSessionReplyWire>(R"({"text":null})"),
            "invalid type: null, expected a string at line 1 column 12");

  auto sub = read_reply<SubscribeReplyWire>(R"(["Accept","s-1","ok"])");
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->subscription_id, "s-1");
  EXPECT_EQ(sub->message, "ok");
  auto only = read_reply<SubscribeReplyWire>(R"(["Accept"])");
  EXPECT_EQ(only->response_type, "Accept");
  EXPECT_EQ(only->message, "");

  auto ch = read_reply<NewChannelReplyWire>(R"({"channelId":null})");
  EXPECT_FALSE(ch->channel_id.has_value());
  auto data = read_reply<NewSessionReplyWire>(R"({"sessionData":[]})");
  ASSERT_TRUE(data->session_data.has_value());
  EXPECT_FALSE(data->session_data->input_channel_id.has_value());
  EXPECT_FALSE(read_reply<NewSessionReplyWire>(R"({"sessionData":null})")->session_data.has_value());
}

TEST(Replies, MatcherNeedsTypeAndCorrelation) {
  auto m = cmd::reply_matcher("SendEventResponseDTO", "send-1");
  EXPECT_TRUE(m("SendEventResponseDTO", R"({"correlationId":"send-1"})"));
  EXPECT_FALSE(m("SendEventResponseDTO", R"({"correlationId":"send-2"})"));
  EXPECT_FALSE(m("NewChannelResponseDTO", R"({"correlationId":"send-1"})"));
  EXPECT_FALSE(m("SendEventResponseDTO", R"({"correlationId":1})"));
  EXPECT_FALSE(m("SendEventResponseDTO", "garbage"));
  EXPECT_TRUE(cmd::is_reply_type("RemoveSubscriptionResponseDTO"));
  EXPECT_FALSE(cmd::is_reply_type("RemoveSubscriptionResponseDTOs"));
  EXPECT_FALSE(cmd::is_reply_type("ListDataTypesRequest"));
}

// The router's diagnostic for a subscribe reply, as it reads it: once, where
// the frame enters (`read_reply_frame`).
TEST(Replies, SubscriptionOutcome) {
  struct Case {
    std::string_view type;
    const char* body;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {cmd::kSubscribeReply, R"({"responseType":"Accept"})", std::nullopt},
      {cmd::kSubscribeReply, R"({"correlationId":"s-1","responseType":"Accept","subscriptionId":"sub"})", std::nullopt},
      {cmd::kSubscribeReply, "[1]", std::nullopt},  // does not read: no trace
      {cmd::kSubscribeReply, "{", std::nullopt},
      {cmd::kSubscribeReply, "", std::nullopt},
      {cmd::kSubscribeReply, R"({"message":"a","message":"b"})", std::nullopt},
      {cmd::kSubscribeReply, "{}", "channel subscription rejected: (no reason given)"},
      {cmd::kSubscribeReply, R"({"responseType":"Reject","message":""})",
       "channel subscription rejected: (no reason given)"},
      {cmd::kSubscribeReply, R"({"responseType":"accept","message":"busy"})", "channel subscription rejected: busy"},
      {cmd::kSubscribeReply, R"({"responseType":"Accepted","message":"late"})", "channel subscription rejected: late"},
      {cmd::kSubscribeReply, R"(["Reject","sub","no"])", "channel subscription rejected: no"},
      // Another reply's refusal is no subscription's.
      {cmd::kSendReply, R"({"responseType":"Reject","message":"busy"})", std::nullopt},
      {cmd::kUnsubscribeReply, "{}", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmd::subscription_outcome(cmd::read_reply_frame(c.type, c.body)), c.text) << c.type << " " << c.body;
  }
}

TEST(Replies, Decoders) {
  auto send = cmd::decode_send_reply("SendEventResponseDTO", "{}");
  ASSERT_TRUE(send.has_value());
  EXPECT_FALSE(send->accepted);
  EXPECT_FALSE(cmd::decode_send_reply("SendEventResponseDTOx", "{}").has_value());
  EXPECT_FALSE(cmd::decode_send_reply("SendEventResponseDTO", "{").has_value());

  auto ch = cmd::decode_new_channel_reply("NewChannelResponseDTO", R"({"responseType":"Accept","channelId":""})");
  EXPECT_TRUE(ch->accepted);
  EXPECT_FALSE(ch->channel_id.has_value());

  auto session = cmd::decode_new_session_reply(
      "NewSessionResponseV2DTO", R"({"responseType":"Accept","sessionData":{"inputChannelId":"i"}})");
  EXPECT_EQ(session->session_id, "");
  EXPECT_EQ(session->input_channel_id, "i");
  EXPECT_FALSE(session->output_channel_id.has_value());

  auto removed = cmd::decode_remove_channel_reply(
      "RemoveChannelResponseDTO", R"({"downstreamSessionIds":["b","a","ab"],"upstreamSessionIds":null})");
  EXPECT_EQ(removed->downstream_session_ids, (std::vector<std::string>{"a", "ab", "b"}));
  EXPECT_TRUE(removed->upstream_session_ids.empty());

  EXPECT_TRUE(cmd::decode_unsubscribe_reply("RemoveSubscriptionResponseDTO", R"({"responseType":"Accept"})")->accepted);
  EXPECT_FALSE(cmd::decode_unsubscribe_reply("RemoveSessionResponseDTO", "{}").has_value());
  EXPECT_EQ(cmd::decode_remove_session_reply("RemoveSessionResponseDTO", R"({"text":"gone"})")->text, "gone");
}

// One reading of a reply frame gives what reading each record from the
// text gives: the matcher's claim, the subscribe decoding and the outcome,
// for well-formed bodies and for each way a body can fail one record only.
TEST(Replies, OneReadingAgreesWithReadingEachRecord) {
  const char* bodies[] = {
      R"({"correlationId":"s-1","responseType":"Accept","subscriptionId":"sub","message":""})",
      R"({"correlationId":"s-1","responseType":"Reject","message":"busy"})",
      R"({"correlationId":"s-1","correlationId":"s-1","responseType":"Accept"})",  // the matcher's record fails
      R"({"correlationId":"s-1","message":"a","message":"b"})",                    // the subscribe record fails
      R"({"correlationId":7,"responseType":"Reject"})",
      R"({"correlationId":"s-1","subscriptionId":5})",
      R"({"correlationId":"s-1","extra":{"deep":[1,{"x":null}]},"responseType":"Accept"})",
      R"(["s-1"])",                       // array form: one record reads, the other does not
      R"(["Reject","sub","no"])",
      R"({"correlationId":"s-1"} x)",     // trailing characters
      R"({"correlationId":"s-1")",        // cut short
      R"([])",
      R"("text")",
  };
  const cmd::ReplyFrame none = cmd::read_reply_frame(cmd::kSubscribeReply, "");
  EXPECT_FALSE(none.correlation_id || none.subscribe);
  for (const char* body : bodies) {
    const cmd::ReplyFrame one = cmd::read_reply_frame(cmd::kSubscribeReply, body);
    const ReplyMatcher m = cmd::reply_matcher(cmd::kSubscribeReply, "s-1");
    EXPECT_EQ(m.claims(one.type, one.correlation_id, body), m(cmd::kSubscribeReply, body)) << body;
    auto wire = read_reply<CorrelatedWire>(body);
    EXPECT_EQ(one.correlation_id.has_value(), wire.has_value()) << body;
    if (wire && one.correlation_id) {
      EXPECT_EQ(*one.correlation_id, wire->correlation_id) << body;
    }
    auto decoded = cmd::decode_subscribe_reply(cmd::kSubscribeReply, body);
    ASSERT_EQ(one.subscribe.has_value(), decoded.has_value()) << body;
    if (decoded) {
      EXPECT_EQ(one.subscribe->subscription_id, decoded->subscription_id) << body;
      EXPECT_EQ(one.subscribe->message, decoded->message) << body;
      EXPECT_EQ(one.subscribe->accepted, decoded->accepted) << body;
    }
    // Another reply type: the correlation only, never a subscribe decoding.
    const cmd::ReplyFrame send = cmd::read_reply_frame(cmd::kSendReply, body);
    EXPECT_EQ(send.correlation_id, one.correlation_id) << body;
    EXPECT_FALSE(send.subscribe.has_value()) << body;
  }
}


namespace reading {

// Each decoding as one text, so that the text road and the reading road can
// be compared field for field whatever the reply kind.
std::string text_of(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += s + ",";
  return out;
}
std::string text_of(const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "none"; }
template <class T>
std::string described(const std::optional<T>& d) {
  if (!d) return "nothing";
  if constexpr (std::is_same_v<T, cmd::SendReply>) return d->message + "|" + d->event_id + "|" + (d->accepted ? "a" : "r");
  if constexpr (std::is_same_v<T, cmd::SubscribeReply>)
    return d->subscription_id + "|" + d->message + "|" + (d->accepted ? "a" : "r");
  if constexpr (std::is_same_v<T, cmd::NewChannelReply>)
    return d->channel_name + "|" + d->text + "|" + text_of(d->channel_id) + "|" + (d->accepted ? "a" : "r");
  if constexpr (std::is_same_v<T, cmd::NewSessionReply>)
    return d->session_id + "|" + d->text + "|" + text_of(d->input_channel_id) + "|" + text_of(d->output_channel_id) +
           "|" + (d->accepted ? "a" : "r");
  if constexpr (std::is_same_v<T, cmd::RemoveChannelReply>)
    return d->text + "|" + text_of(d->downstream_session_ids) + "|" + text_of(d->upstream_session_ids) + "|" +
           (d->accepted ? "a" : "r");
  if constexpr (std::is_same_v<T, cmd::RemoveReply>) return d->text + "|" + (d->accepted ? "a" : "r");
}

// Both roads of one decoder for one (type, body): the text, and the
// document the frame's one reading kept.
struct Roads {
  std::string text;
  std::string document;
};
template <class Decode>
Roads both(Decode decode, std::string_view type, std::string_view body) {
  const cmd::ReplyFrame frame = cmd::read_reply_frame(type, body);
  return Roads{described(decode(type, body)), described(decode(type, cmd::ReplyBody{body, &frame.document}))};
}

}  // namespace reading

// The document a reply frame's one reading keeps decodes every reply kind
// exactly as its text does: accepted and refused replies, every field,
// repeated names, wrong types, the array form, nulls, trailing text, a body
// cut short and one that is not JSON; a frame of another reply type
// decodes to nothing both ways.
TEST(Replies, EveryDecoderReadsTheKeptDocumentAsItsText) {
  using reading::both;
  const char* bodies[] = {
      R"({"responseType":"Accept","message":"m","eventId":"e"})",
      R"({"responseType":"Reject","message":"busy","subscriptionId":"s"})",
      R"({"responseType":"Accept","subscriptionId":"sub-1","correlationId":"c"})",
      R"({"responseType":"Accept","channelId":"","channelName":"n","text":"t"})",
      R"({"responseType":"Accept","channelId":"ch","channelName":"n"})",
      R"({"responseType":"Accept","sessionId":"s","sessionData":{"inputChannelId":"i","outputChannelId":"o"}})",
      R"({"responseType":"Accept","sessionId":null,"sessionData":null,"text":"x"})",
      R"({"sessionData":{"inputChannelId":5}})",
      R"({"responseType":"Accept","downstreamSessionIds":["b","a"],"upstreamSessionIds":["z","y"],"text":"t"})",
      R"({"downstreamSessionIds":[1]})",
      R"({"responseType":"Accept","responseType":"Reject"})",
      R"({"text":"a","text":"b"})",
      R"({"responseType":7})",
      R"({"text":null})",
      R"({"unknown":{"deep":[1,{"x":null}]},"responseType":"Accept"})",
      R"(["Accept","a","b"])",
      R"(["Accept","a","b","c","d","e"])",
      R"({"responseType":"Accept"} x)",
      R"({"responseType":"Accept")",
      R"(null)",
      R"("text")",
      "not json",
      "",
  };
  const std::string_view types[] = {cmd::kSendReply,          cmd::kSubscribeReply,     cmd::kNewChannelReply,
                                    cmd::kNewSessionReply,    cmd::kRemoveChannelReply, cmd::kRemoveSessionReply,
                                    cmd::kUnsubscribeReply};
  auto send = [](auto t, const auto& b) { return cmd::decode_send_reply(t, b); };
  auto subscribe = [](auto t, const auto& b) { return cmd::decode_subscribe_reply(t, b); };
  auto channel = [](auto t, const auto& b) { return cmd::decode_new_channel_reply(t, b); };
  auto session = [](auto t, const auto& b) { return cmd::decode_new_session_reply(t, b); };
  auto remove_channel = [](auto t, const auto& b) { return cmd::decode_remove_channel_reply(t, b); };
  auto remove_session = [](auto t, const auto& b) { return cmd::decode_remove_session_reply(t, b); };
  auto unsubscribe = [](auto t, const auto& b) { return cmd::decode_unsubscribe_reply(t, b); };
  std::size_t decoded = 0;
  for (std::string_view type : types) {
    for (const char* body : bodies) {
      const std::string where = std::string(type) + " " + body;
      for (const reading::Roads& r : {both(send, type, body), both(subscribe, type, body), both(channel, type, body),
                                      both(session, type, body), both(remove_channel, type, body),
                                      both(remove_session, type, body), both(unsubscribe, type, body)}) {
        EXPECT_EQ(r.document, r.text) << where;
        if (r.text != "nothing") ++decoded;
      }
    }
  }
  // The table is not vacuous: most bodies decode under their own type.
  EXPECT_GT(decoded, 60u);
}

// The reading a frame keeps is what travels: decoding from it starts no
// pass over the text, and a body that did not read keeps a null document.
TEST(Replies, DecodingTheKeptDocumentReadsNoText) {
  const std::string body = R"({"responseType":"Reject","message":"busy","correlationId":"c"})";
  const cmd::ReplyFrame frame = cmd::read_reply_frame(cmd::kSubscribeReply, body);
  const std::uint64_t before = json::reader_passes();
  auto r = cmd::decode_subscribe_reply(cmd::kSubscribeReply, cmd::ReplyBody{body, &frame.document});
  EXPECT_EQ(json::reader_passes(), before);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "busy");
  EXPECT_FALSE(r->accepted);
  EXPECT_TRUE(cmd::read_reply_frame(cmd::kSubscribeReply, "{").document.is_null());
}

}  // namespace
