#include "tavrin/commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tavrin/replies.hpp"

namespace tavrin::commands {
namespace {

std::string reply(std::string_view correlation_id) {
  return fmt::format(R"({{"correlationId":"{}","responseType":"Accept"}})", correlation_id);
}

TEST(Commands, SendInput) {
  const std::vector<FileReference> files = {{"a.txt", "text/plain", "https://f/a"}};
  Command c = send_input("ch-1", "hi \"there\"", files, "u7", 1700000000000);
  EXPECT_EQ(c.request_type, "SendEventRequestDTO");
  EXPECT_EQ(c.verb, "send_input");
  EXPECT_EQ(c.timeout_ms, 30000u);
  EXPECT_FALSE(c.retain);
  EXPECT_EQ(c.body,
            R"({"clientOriginatingMessageTypeId":"SendEventRequestDTO","correlationId":"user:u7-1700000000000",)"
            R"("event":{"eventTypeId":"Input","routingDetails":{"sourceId":"user:u7","targetId":"ch-1","topic":"",)"
            R"("timestamp":1700000000000,"traceId":"user:u7-1700000000000","eventId":""},"text":"hi \"there\"",)"
            R"("modelId":null,"parentId":"","files":[{"fileName":"a.txt","mimeType":"text/plain","fileUrl":"https://f/a"}]}})");
  EXPECT_TRUE(c.matcher("SendEventResponseDTO", reply("user:u7-1700000000000")));
  EXPECT_FALSE(c.matcher("SendEventResponseDTO", reply("user:u7-1700000000001")));
  EXPECT_FALSE(c.matcher("NewChannelResponseDTO", reply("user:u7-1700000000000")));
  EXPECT_FALSE(c.matcher("SendEventResponseDTO", R"({"responseType":"Accept"})"));

  Command negative = send_input("ch", "", {}, "u", -5);
  EXPECT_NE(negative.body.find(R"("correlationId":"user:u--5")"), std::string::npos);
  EXPECT_NE(negative.body.find(R"("timestamp":-5,)"), std::string::npos);
  EXPECT_NE(negative.body.find(R"("files":[])"), std::string::npos);
}

TEST(Commands, ConstantsOfEveryBuilder) {
  InteractiveSessionSpec spec;
  spec.name = "sess-a";
  const std::vector<std::string> types = {"Text"};
  struct Case {
    Command c;
    std::string_view request_type, verb, reply_type, correlation;
    std::uint64_t timeout;
    bool retain;
  };
  const Case cases[] = {
      {new_channel("n", "c1"), "NewChannelRequestDTO", "new_channel", "NewChannelResponseDTO", "c1", 10000, false},
      {remove_channel("x", "c2"), "RemoveChannelRequestDTO", "remove_channel", "RemoveChannelResponseDTO", "c2", 10000, false},
      {remove_session("s", "c3"), "RemoveSessionRequestDTO", "remove_session", "RemoveSessionResponseDTO", "c3", 30000, false},
      {subscribe_channel("ch", 42), "NewSubscriptionRequestDTO", "subscribe_channel", "NewSubscriptionResponseDTO",
       "subscribe-ch-42", 15000, true},
      {subscribe_channel_types("ch", types, 43), "NewSubscriptionRequestDTO", "subscribe_channel_types",
       "NewSubscriptionResponseDTO", "subscribe-ch-43", 15000, false},
      {unsubscribe_channel("sub", "c4"), "RemoveSubscriptionRequestDTO", "unsubscribe_channel",
       "RemoveSubscriptionResponseDTO", "c4", 30000, false},
      {new_interactive_session(spec), "NewSessionRequestV2DTO", "new_interactive_session", "NewSessionResponseV2DTO",
       "sess-a", 10000, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.verb));
    EXPECT_EQ(k.c.request_type, k.request_type);
    EXPECT_EQ(k.c.verb, k.verb);
    EXPECT_EQ(k.c.timeout_ms, k.timeout);
    EXPECT_EQ(k.c.retain, k.retain);
    EXPECT_TRUE(k.c.body.starts_with(fmt::format(R"({{"clientOriginatingMessageTypeId":"{}",)", k.request_type)));
    EXPECT_TRUE(k.c.matcher(k.reply_type, reply(k.correlation)));
    EXPECT_FALSE(k.c.matcher(k.reply_type, reply("other")));
    EXPECT_TRUE(is_reply_type(k.reply_type));
  }
}

TEST(Commands, BodiesInTheirMemberOrder) {
  EXPECT_EQ(new_channel(" \u00a0 team  room\u3000\n", "c1").body,
            R"({"clientOriginatingMessageTypeId":"NewChannelRequestDTO","correlationId":"c1","channelName":"team  room","channelType":"SHARED"})");
  EXPECT_NE(new_channel(" \t ", "c").body.find(R"("channelName":"")"), std::string::npos);
  EXPECT_EQ(remove_session("s-1", "c3").body,
            R"({"clientOriginatingMessageTypeId":"RemoveSessionRequestDTO","sessionId":"s-1","correlationId":"c3"})");
  const std::string plain = subscribe_channel("ch", 7).body;
  EXPECT_EQ(plain,
            R"({"clientOriginatingMessageTypeId":"NewSubscriptionRequestDTO","correlationId":"subscribe-ch-7","channelId":"ch",)"
            R"("eventTypes":[],"filter":null,"fullEvents":["ScheduledMcpComplete"]})");
  EXPECT_EQ(subscribe_channel_types("ch", {}, 7).body, plain);
  EXPECT_EQ(user_choice_response("q-1", std::nullopt, std::nullopt).body,
            R"({"clientOriginatingMessageTypeId":"UserChoiceResponse","correlationId":"q-1","choice":null,"reason":null})");
  EXPECT_EQ(user_choice_response("q-1", "yes", "because").type, "UserChoiceResponse");

  InteractiveSessionSpec spec;
  spec.name = "s";
  spec.additional_prompt = "be brief";
  spec.tools_requiring_user_approval = {"b", "a"};
  spec.session_configuration_version_id = -3;
  spec.parameters = {{"z", "1"}, {"a", "2"}};
  spec.not_interactive_linger_seconds = 60;
  EXPECT_EQ(new_interactive_session(spec).body,
            R"({"clientOriginatingMessageTypeId":"NewSessionRequestV2DTO","correlationId":"s","notInteractiveLingerSeconds":60,)"
            R"("basicMetadata":{"sessionConfigurationVersionId":-3,"parameters":{"a":"2","z":"1"},)"
            R"("mcpToolConfig":{"allowedTools":null,"toolsRequiringUserApproval":["b","a"]},"name":"s","description":"",)"
            R"("sessionType":"INTERACTIVE","additionalPrompt":"be brief","inputSubscriptions":[],"flowControl":null,)"
            R"("outputSubscriptions":[],"interactivePrompt":null,"sourceAgentName":null,"sourceAgentVersionId":null},"profileId":null})");
}

TEST(Commands, CorrelationStampsNeverRepeat) {
  CorrelationStamp stamp;
  EXPECT_EQ(stamp.next(1000), 1000);
  EXPECT_EQ(stamp.next(1000), 1001);  // the same millisecond
  EXPECT_EQ(stamp.next(999), 1002);   // a clock that stepped back
  EXPECT_EQ(stamp.next(2000), 2000);
  // Two subscriptions to one channel in one millisecond get distinct ids,
  // and each reply is claimed by its own command only.
  CorrelationStamp s2;
  Command a = subscribe_channel("ch", s2.next(5));
  Command b = subscribe_channel("ch", s2.next(5));
  EXPECT_TRUE(a.matcher("NewSubscriptionResponseDTO", reply("subscribe-ch-5")));
  EXPECT_FALSE(b.matcher("NewSubscriptionResponseDTO", reply("subscribe-ch-5")));
  EXPECT_TRUE(b.matcher("NewSubscriptionResponseDTO", reply("subscribe-ch-6")));
}

}  // namespace
}  // namespace tavrin::commands
