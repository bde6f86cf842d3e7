// Reply records, the reply matcher, the subscription outcome and decoders.

#include <gtest/gtest.h>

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

TEST(Replies, SubscriptionOutcome) {
  EXPECT_FALSE(cmd::subscription_outcome(R"({"responseType":"Accept"})").has_value());
  EXPECT_FALSE(cmd::subscription_outcome("[1]").has_value());
  EXPECT_EQ(cmd::subscription_outcome("{}"), "channel subscription rejected: (no reason given)");
  EXPECT_EQ(cmd::subscription_outcome(R"({"responseType":"accept","message":"busy"})"),
            "channel subscription rejected: busy");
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
    EXPECT_EQ(cmd::subscription_outcome(one), cmd::subscription_outcome(body)) << body;
    // Another reply type: the correlation only, never a subscribe decoding.
    const cmd::ReplyFrame send = cmd::read_reply_frame(cmd::kSendReply, body);
    EXPECT_EQ(send.correlation_id, one.correlation_id) << body;
    EXPECT_FALSE(send.subscribe.has_value()) << body;
  }
}

}  // namespace
