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

}  // namespace
