// Command bodies: member order, nulls for absent values, escapes.

#include <gtest/gtest.h>

#include "tavrin/requests.hpp"

namespace {

using namespace tavrin;

// Bodies are compared as whole strings, so a change in member order or spacing fails here as much
// as a wrong value. Members the test leaves unset still appear: modelId as null, parentId as an
// empty string, files as an empty array.
TEST(Requests, SendEventBody) {
  EventDTO e;
  // Positional values: source, target, topic, timestamp, trace id, event id. The trace id repeats
  // the correlation id passed to send_event_body.
  e.routing_details = RoutingDetailsDTO{"user:7", "ch", "", 123, "send-1", ""};
  e.text = "say \"hi\"\\\n";
  EXPECT_EQ(send_event_body("send-1", e),
            R"({"clientOriginatingMessageTypeId":"SendEventRequestDTO","correlationId":"send-1","event":{"eventTypeId":"Input","routingDetails":{"sourceId":"user:7","targetId":"ch","topic":"","timestamp":123,"traceId":"send-1","eventId":""},"text":"say \"hi\"\\\n","modelId":null,"parentId":"","files":[]}})");
  e.files.push_back(FileReference{"a.csv", "text/csv", "u"});
  EXPECT_NE(send_event_body("x", e).find(R"("files":[{"fileName":"a.csv","mimeType":"text/csv","fileUrl":"u"}])"),
            std::string::npos);
}

TEST(Requests, SmallBodies) {
  // Both arguments are strings, so swapping them would still compile; the distinct values catch
  // it. This body puts sessionId before correlationId, while the others in this test put
  // correlationId right after the type name.
  EXPECT_EQ(remove_session_body("c", "s"),
            R"({"clientOriginatingMessageTypeId":"RemoveSessionRequestDTO","sessionId":"s","correlationId":"c"})");
  EXPECT_EQ(new_channel_body("c", "n"),
            R"({"clientOriginatingMessageTypeId":"NewChannelRequestDTO","correlationId":"c","channelName":"n","channelType":"SHARED"})");
  EXPECT_EQ(remove_channel_body("c", "id"),
            R"({"clientOriginatingMessageTypeId":"RemoveChannelRequestDTO","correlationId":"c","channelId":"id"})");
  EXPECT_EQ(remove_subscription_body("c", "s"),
            R"({"clientOriginatingMessageTypeId":"RemoveSubscriptionRequestDTO","correlationId":"c","subscriptionId":"s"})");
  // An empty type list is written as [], not as null, and fullEvents appears although the caller
  // passes nothing for it.
  EXPECT_EQ(new_subscription_body("c", "ch", {}),
            R"({"clientOriginatingMessageTypeId":"NewSubscriptionRequestDTO","correlationId":"c","channelId":"ch","eventTypes":[],"filter":null,"fullEvents":["ScheduledMcpComplete"]})");
  const std::vector<std::string> types{"Input", "LLMComplete"};
  EXPECT_NE(new_subscription_body("c", "ch", types).find(R"("eventTypes":["Input","LLMComplete"])"),
            std::string::npos);
  EXPECT_EQ(user_choice_response_body("q", std::nullopt, std::nullopt),
            R"({"clientOriginatingMessageTypeId":"UserChoiceResponse","correlationId":"q","choice":null,"reason":null})");
}

TEST(Requests, NewSessionBody) {
  BasicMetadataDTO m;
  m.session_configuration_version_id = 12;
  // Added as b, a, c and expected as a, b, c: parameters are written in key order.
  m.parameters = {{"b", "2"}, {"a", "1"}, {"c", "3"}};
  m.name = "p#1";
  m.additional_prompt = "be brief";
  // The zero linger is written as 0 rather than left out, and the absent profile id as null.
  EXPECT_EQ(new_session_body("p#1", 0, m, std::nullopt),
            R"({"clientOriginatingMessageTypeId":"NewSessionRequestV2DTO","correlationId":"p#1","notInteractiveLingerSeconds":0,)"
            R"("basicMetadata":{"sessionConfigurationVersionId":12,"parameters":{"a":"1","b":"2","c":"3"},)"
            R"("mcpToolConfig":{"allowedTools":null,"toolsRequiringUserApproval":[]},"name":"p#1","description":"",)"
            R"("sessionType":"INTERACTIVE","additionalPrompt":"be brief","inputSubscriptions":[],"flowControl":null,)"
            R"("outputSubscriptions":[],"interactivePrompt":null,"sourceAgentName":null,"sourceAgentVersionId":null},"profileId":null})");
}

}  // namespace
