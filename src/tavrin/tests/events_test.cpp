// Decoding event notifications: outcomes and their fixed texts.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tavrin/events.hpp"

namespace {

using namespace tavrin;

// "decoded", "unhandled: {name}" or "malformed: {message}".
std::string decode_outcome(std::string_view type, std::string_view body) {
  // The variant holds one of three alternatives, so once Decoded and Unhandled are ruled out the
  // last std::get<Malformed> has its alternative and does not throw.
  DecodeOutcome o = decode_event(type, body);
  if (std::holds_alternative<Decoded>(o)) return "decoded";
  if (auto* u = std::get_if<Unhandled>(&o)) return "unhandled: " + u->name;
  return "malformed: " + std::get<Malformed>(o).message;
}

// The doubled braces are fmt escapes for literal ones. Members and routing are pasted in as raw
// JSON, so a caller can pass routing of the wrong shape on purpose. The comma is written just when
// members is non-empty: type Input with members "text":"hi" gives the event
// {"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"hi"}.
std::string event(std::string_view type, std::string_view members, std::string_view routing = R"({"eventId":"e"})") {
  return fmt::format(R"({{"channelId":"c","event":{{"eventTypeId":"{}","routingDetails":{}{}{}}}}})", type, routing,
                     members.empty() ? "" : ",", members);
}

// A fatal gtest assertion needs a function that returns void, hence EXPECT_TRUE. A body that does
// not decode is reported and the caller goes on with a default InboundEvent, on which std::get for
// a payload type it does not hold throws.
InboundEvent decoded(std::string_view body) {
  DecodeOutcome o = decode_event("EventNotificationDTO", body);
  EXPECT_TRUE(std::holds_alternative<Decoded>(o)) << body;
  return std::holds_alternative<Decoded>(o) ? std::get<Decoded>(std::move(o)).event : InboundEvent{};
}

// The rows fix which failure wins. An unknown notification type is unhandled whatever the body
// lacks; then the text must parse, eventTypeId must be a string and routingDetails must read,
// before the event name counts. So Nope with routingDetails 5 is malformed, while llmstart with
// good routing is unhandled, names being matched by case. Column 14 in the first parse error is
// the x: the object ends at column 12 and a space follows.
TEST(DecodeEvent, Outcomes) {
  struct Case {
    std::string type;
    std::string body;
    std::string want;
  } cases[] = {
      {"EventNotificationDTOs", "{}", "unhandled: EventNotificationDTOs"},
      {"eventnotificationdto", "{}", "unhandled: eventnotificationdto"},
      {"EventNotificationDTO", R"({"event":{}} x)", "malformed: bad EventNotificationDTO: trailing characters at line 1 column 14"},
      {"EventNotificationDTO", R"({"event":{"eventTypeId":5}})", "malformed: event without eventTypeId"},
      {"EventNotificationDTO", R"({"event":[]})", "malformed: event without eventTypeId"},
      {"EventNotificationDTO", event("llmstart", ""), "unhandled: llmstart"},
      {"EventNotificationDTO", event("Nope", "", "5"),
       "malformed: Nope: bad routingDetails: invalid type: number, expected struct RoutingWire"},
      {"EventNotificationDTO", event("Input", "", R"({"sourceId":"x"})"),
       "malformed: Input: bad routingDetails: missing field `eventId`"},
      {"EventNotificationDTO", event("Input", "", R"(["a","b","c",1,"t"])"),
       "malformed: Input: bad routingDetails: invalid length 5, expected struct RoutingWire with 6 elements"},
      {"EventNotificationDTO", event("LLMStart", R"("anything":[1,2])"), "decoded"},
      {"EventNotificationDTO", event("Channel", R"("channelId":"x","verb":"merge")"),
       "malformed: Channel: unknown verb 'merge'"},
      {"EventNotificationDTO", event("ConversationState", R"("state":"")"),
       "malformed: ConversationState: unknown state ''"},
      {"EventNotificationDTO", event("Asset", R"("assetType":"X")"), "malformed: Asset: unknown verb ''"},
      {"EventNotificationDTO", event("Input", R"("files":null)"),
       "malformed: Input: invalid type: null, expected a sequence"},
      {"EventNotificationDTO", event("Input", R"("files":[{"fileUrl":null}])"),
       "malformed: Input: invalid type: null, expected a string"},
      {"EventNotificationDTO", event("Input", R"("files":[["a","b","c","d"]])"),
       "malformed: Input: invalid length 4, expected fewer elements in array"},
      {"EventNotificationDTO", event("LLMComplete", R"("mcpCall":{"serviceName":7})"),
       "malformed: LLMComplete: invalid type: number, expected a string"},
      {"EventNotificationDTO", event("Agent", R"("agentSessionId":"s","verb":"ADD","sessionData":{"sessionBasicMetadata":{"mcpToolConfig":{"allowedTools":[1]}}})"),
       "malformed: Agent: invalid type: number, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_outcome(c.type, c.body), c.want) << c.body;
}

TEST(DecodeEvent, RoutingAndSource) {
  InboundEvent e = decoded(event("Input", R"("text":"hi")",
                                 R"({"sourceId":"user:","targetId":"t","topic":"p","traceId":"r","eventId":"e"})"));
  EXPECT_EQ(e.type, EventType::Input);
  // The prefix is cut off even with nothing behind it, which gives a User with an empty id and not
  // an Other.
  EXPECT_EQ(e.source.kind, SourcePrincipal::Kind::User);
  EXPECT_EQ(e.source.id, "");
  // No timestamp was sent; its absence reads as 0 and does not make the event malformed.
  EXPECT_EQ(e.timestamp, 0);
  EXPECT_EQ(e.channel_id, "c");
  EXPECT_EQ(e.target_id, "t");
  EXPECT_EQ(e.trace_id, "r");
  // None of these starts with the exact text "user:", so the whole sourceId stays as the id.
  // "User:5" is not split despite its colon.
  for (const char* src : {"user", "User:5", ""}) {
    InboundEvent s = decoded(event("LLMStart", "", fmt::format(R"({{"sourceId":"{}","eventId":"e"}})", src)));
    EXPECT_EQ(s.source.kind, SourcePrincipal::Kind::Other) << src;
    EXPECT_EQ(s.source.id, src);
  }
}

TEST(DecodeEvent, PostProcessedPayloads) {
  // Empty texts in scheduleId and serviceName become absent values, yet the request itself stays
  // present. The properties, which were not sent, are filled in with an object.
  auto sched = std::get<ScheduledWire>(decoded(event("ScheduledMcpComplete", R"("scheduleId":"","request":{"serviceName":""})")).payload);
  EXPECT_FALSE(sched.schedule_id.has_value());
  ASSERT_TRUE(sched.request.has_value());
  EXPECT_FALSE(sched.request->service_name.has_value());
  EXPECT_TRUE(sched.properties->is_object());
  // Properties that were sent stay as they came, here a text, so the object above is a default and
  // not a conversion.
  auto kept = std::get<ScheduledWire>(decoded(event("ScheduledMcpComplete", R"("properties":"text")")).payload);
  EXPECT_EQ(kept.properties->as_string(), "text");

  auto ch = std::get<ChannelEvent>(decoded(event("Channel", R"("channelId":"x","verb":"add","channelType":"Direct")")).payload);
  EXPECT_EQ(ch.verb, Verb::Add);
  EXPECT_EQ(ch.channel_type, ChannelType::Direct);
  // An unknown channel type falls back to Other, whereas an unknown verb makes the event
  // malformed, as the merge row in Outcomes shows.
  EXPECT_EQ(std::get<ChannelEvent>(decoded(event("Channel", R"("channelId":"x","verb":"ADD","channelType":"SHARED")")).payload)
                .channel_type,
            ChannelType::Other);

  auto bt = std::get<BtNodeEvent>(decoded(event("BtNode", R"("path":"p")")).payload);
  EXPECT_EQ(bt.status, NodeStatus::Other);

  // The details name a destination but no destinationType, and the decoded destination is absent.
  // The source channel, not sent either, is an empty text instead.
  auto sub = std::get<SubscriptionEvent>(
      decoded(event("ChannelSubscription", R"("verb":"ADD","channelSubscriptionDetails":{"destination":"d"})")).payload);
  EXPECT_FALSE(sub.destination.has_value());
  EXPECT_EQ(sub.source_channel_id, "");

  // Without sessionData there is still a record: its id comes from agentSessionId and the fields
  // checked here have their defaults.
  auto bare = std::get<SessionEvent>(decoded(event("Agent", R"("agentSessionId":"s","verb":"ADD")")).payload);
  EXPECT_EQ(bare.record->session_id, "s");
  EXPECT_FALSE(bare.record->input_channel_id.has_value());
  EXPECT_EQ(bare.record->session_type, SessionType::Other);

  // Parameter values end up as texts in the order sent: the number 1 as "1", null as "null", the
  // string x without its quotes. For allowedTools and filter null means absent instead.
  auto full = std::get<SessionEvent>(
      decoded(event("Agent",
                    R"("agentSessionId":"s","verb":"REMOVE","sessionData":{"runningState":"paused","sessionBasicMetadata":{"parameters":{"n":1,"s":"x","z":null},"mcpToolConfig":{"allowedTools":null},"inputSubscriptions":[{"channelId":"a","filter":null}]}})"))
          .payload);
  EXPECT_EQ(full.verb, Verb::Remove);
  EXPECT_TRUE(full.record->paused);
  EXPECT_EQ(full.record->parameters,
            (std::vector<std::pair<std::string, std::string>>{{"n", "1"}, {"s", "x"}, {"z", "null"}}));
  EXPECT_FALSE(full.record->allowed_tools.has_value());
  ASSERT_EQ(full.record->input_subscriptions.size(), 1u);
  EXPECT_FALSE(full.record->input_subscriptions[0].filter.has_value());
}

}  // namespace

namespace {

// A boxed session record behaves as the value it holds: copies are deep and
// independent, equality is the values', and a moved-from event (the ingest
// moves the record out) still reads, copies and compares as a default record.
TEST(DecodeEvent, BoxedSessionRecordIsAValue) {
  const InboundEvent original =
      decoded(event("Agent", R"("agentSessionId":"s","verb":"ADD","sessionData":{"inputChannelId":"in"})"));
  InboundEvent copy = original;
  EXPECT_EQ(copy, original);
  // Writing through a reference into the copy shows whether the box is shared: if it were,
  // original would change too and the next checks would fail.
  auto& record = *std::get<SessionEvent>(copy.payload).record;
  record.name = "changed";
  EXPECT_NE(copy, original);
  EXPECT_EQ(std::get<SessionEvent>(original.payload).record->name, "");
  EXPECT_EQ(std::get<SessionEvent>(original.payload).record->input_channel_id, "in");

  // This moves from the entry inside the box, not from the box, so copy still has a record to read
  // afterwards.
  SessionEntry taken = std::move(*std::get<SessionEvent>(copy.payload).record);
  EXPECT_EQ(taken.name, "changed");
  InboundEvent moved_from = std::move(copy);
  // If the move left the box empty, copying it has to cope with that; following a null pointer
  // would crash here.
  const InboundEvent after_move = copy;  // NOLINT: reading a moved-from event is the point
  EXPECT_EQ(std::get<SessionEvent>(after_move.payload).record->session_id, "");
  EXPECT_EQ(std::get<SessionEvent>(moved_from.payload).record->session_id, "");  // its record was taken
  EXPECT_EQ(SessionEvent{}, (SessionEvent{Verb::Add, SessionEntry{}}));

  // Copy assignment replaces the value, and assigning to itself keeps it.
  InboundEvent assigned;
  assigned = original;
  // *&assigned names the same object, so source and target are one. An assignment that dropped the
  // old record before copying would lose the value.
  assigned = *&assigned;
  EXPECT_EQ(assigned, original);
}

}  // namespace
