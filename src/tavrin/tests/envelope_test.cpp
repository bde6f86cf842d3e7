#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "json/json.hpp"
#include "tavrin/envelope.hpp"

namespace {

using namespace tavrin;

std::string notification_outcome(std::string_view body) {
  auto n = read_notification(body);
  return n ? std::string("ok") : n.error().display();
}

TEST(NotificationWire, EdgeCases) {
  struct Case {
    std::string body;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"event":{}})", "ok"},
      {R"({"channelId":"c"})", "missing field `event` at line 1 column 17"},
      {R"({"channelId":null,"event":{}})", "invalid type: null, expected a string at line 1 column 17"},
      {R"({"channelId":"c","event":null})", "ok"},
      {R"({"subscriptionId":"history-replay","channelId":"c","event":{},"extra":[1,{"x":null}]})", "ok"},
      {R"({"channelId":"c","channelId":"d","event":{}})", "duplicate field `channelId` at line 1 column 28"},
      {R"({"event":1,"event":2})", "duplicate field `event` at line 1 column 18"},
      {R"(["c",{"eventTypeId":"Input"}])", "ok"},
      {R"([])", "invalid length 1, expected struct NotificationWire with 2 elements at line 1 column 2"},
      {R"(["c"])", "invalid length 1, expected struct NotificationWire with 2 elements at line 1 column 5"},
      {R"(["c",{},3])", "trailing characters at line 1 column 9"},
      {R"({"event":{}} {})", "trailing characters at line 1 column 14"},
      {"{\"event\":{}}  \n", "ok"},
      {R"("x")", "invalid type: string \"x\", expected struct NotificationWire at line 1 column 3"},
      {R"({"event":{"a":)", "EOF while parsing a value at line 1 column 14"},
      // The envelope is the first level and the event the second: 125 more
      // brackets inside the event fit, 126 do not.
      {R"({"event":{"a":)" + std::string(125, '[') + std::string(125, ']') + "}}", "ok"},
      {R"({"event":{"a":)" + std::string(126, '[') + std::string(126, ']') + "}}",
       "recursion limit exceeded at line 1 column 140"},
      // Unknown members are skipped whatever their depth.
      {R"({"deep":)" + std::string(5000, '[') + std::string(5000, ']') + R"(,"event":0})", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 80));
    EXPECT_EQ(notification_outcome(c.body), c.outcome);
  }
}

TEST(NotificationWire, ArrayAndObjectFormsReadAlike) {
  const char* event = R"({"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"1.50 kept","n":1.50})";
  auto o = read_notification(std::string(R"({"channelId":"c","event":)") + event + "}");
  auto a = read_notification(std::string(R"(["c",)") + event + "]");
  ASSERT_TRUE(o.has_value());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(o->channel_id, "c");
  EXPECT_EQ(a->channel_id, "c");
  EXPECT_TRUE(json::value_eq(o->event, a->event));
  EXPECT_EQ(json::to_text(o->event), event);
  EXPECT_EQ(read_notification(R"({"event":{}})")->channel_id, "");
  EXPECT_TRUE(read_notification(R"({"channelId":"c","event":null})")->event.is_null());
}

TEST(PageWire, EdgeCases) {
  struct Case {
    std::string body;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"events":[]})", "ok"},
      {R"({})", "ok"},
      {R"({"events":null})", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"events":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"events":[{"a":1},2,{"b":tru}]})", "expected ident at line 1 column 30"},
      {R"({"events":[1],"events":[]})", "duplicate field `events` at line 1 column 22"},
      {R"({"events":[1,]})", "trailing comma at line 1 column 14"},
      {R"([[1,2]])", "ok"},
      {R"([])", "ok"},
      {R"([[],1])", "trailing characters at line 1 column 5"},
      {R"({"events":[)" + std::string(1000, '[') + std::string(1000, ']') + "]}", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 80));
    auto p = read_page(c.body);
    EXPECT_EQ(p ? std::string("ok") : p.error().display(), c.outcome);
  }
}

TEST(PageWire, EventsAreTheExactTextsOfTheElements) {
  const std::string body = "{\"next\":7,\"events\":[ {\"b\" : \"\\u00e9\", \"a\":1.50} ,\n\t-0 ]}";
  auto p = read_page(body);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->events.size(), 2u);
  EXPECT_EQ(p->events[0], "{\"b\" : \"\\u00e9\", \"a\":1.50}");
  EXPECT_EQ(p->events[1], "-0");
  // The spans view the body itself: no copies.
  EXPECT_GE(p->events[0].data(), body.data());
  EXPECT_LT(p->events[0].data(), body.data() + body.size());
}

TEST(PageWire, DeepEventPassesThePageAndFailsAsANotification) {
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const std::string body = R"({"events":[)" + deep + "]}";  // the page views it
  auto p = read_page(body);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->events.size(), 1u);
  const std::string replay =
      R"({"subscriptionId":"history-replay","channelId":"c","event":)" + std::string(p->events[0]) + "}";
  EXPECT_EQ(read_notification(replay).error().message, "recursion limit exceeded");
}

TEST(HeldPage, ViewsStayValidAfterTheBodyAndPageMove) {
  std::string body = R"({"events":[{"x":"short"},"s"]})";  // small: would live inside a std::string
  auto held = HeldPage::read(std::move(body));
  ASSERT_TRUE(held.has_value());
  HeldPage moved = std::move(*held);
  ASSERT_EQ(moved.events().size(), 2u);
  EXPECT_EQ(moved.events()[0], R"({"x":"short"})");
  EXPECT_EQ(moved.events()[1], R"("s")");
  EXPECT_EQ(moved.body().substr(0, 10), R"({"events":)");
  EXPECT_EQ(HeldPage::read("{").error().message, "EOF while parsing an object");
}

TEST(EventTypes, TableIsExactAndCaseSensitive) {
  EXPECT_EQ(event_type_from_id("Agent"), EventType::Agent);
  EXPECT_EQ(event_type_from_id("agent"), std::nullopt);
  EXPECT_EQ(event_type_from_id("LLMFragment"), EventType::LlmFragment);
  EXPECT_EQ(event_type_from_id("Unknown"), std::nullopt);
  // The ids spelled otherwise than their type, and one in the wrong case.
  const std::pair<const char*, std::optional<EventType>> every[] = {
      {"LLMStart", EventType::LlmStart},
      {"LLMComplete", EventType::LlmComplete},
      {"MCPComplete", EventType::McpComplete},
      {"llmstart", std::nullopt},
  };
  for (const auto& [id, type] : every) EXPECT_EQ(event_type_from_id(id), type) << id;
}

TEST(EventTypes, PayloadIsReadFromTheWholeEventObject) {
  auto n = read_notification(
      R"({"channelId":"c","event":{"eventTypeId":"Agent","routingDetails":{"eventId":"e"},"agentSessionId":"s","verb":"ADD"}})");
  ASSERT_TRUE(n.has_value());
  const json::Value* type = n->event.get("eventTypeId");
  ASSERT_TRUE(type && type->is_string());
  auto payload = read_event_payload(*event_type_from_id(type->as_string()), n->event);
  ASSERT_TRUE(payload.has_value());
  ASSERT_TRUE(std::holds_alternative<SessionWire>(*payload));
  EXPECT_EQ(std::get<SessionWire>(*payload).agent_session_id, "s");
  auto routing = from_value_routing(*n->event.get("routingDetails"));
  ASSERT_TRUE(routing.has_value());
  EXPECT_EQ(routing->event_id, "e");

  auto start = read_event_payload(EventType::LlmStart, json::Value());
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*start));
  auto bad = read_event_payload(EventType::ConversationState, *json::parse(R"({"eventTypeId":"ConversationState"})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "missing field `state`");
}

}  // namespace
