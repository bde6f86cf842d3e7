/*
 * Checks the functions that build the agent's REST requests and those that turn replies and event
 * frames into results, each called directly with no machine or session behind it. Most reply
 * decoders share one reading of failures: 404 is not found, 401 and 403 are denied permission,
 * other bad statuses are rejections with a message, and a failed transport is unavailable. The
 * identity decoder instead folds them all into none. Event frames are reduced to a one-line
 * summary plus routing ids.
 */
#include "tavrin-agent/wire.hpp"

#include <gtest/gtest.h>

#include "json/json.hpp"

namespace tavrin_agent {
namespace {

using auth::RestOutcome;
namespace ao = auth::outcome;
namespace ae = agent_error;

RestOutcome reply(std::uint16_t status, std::string body) { return ao::Reply{status, std::move(body)}; }

TEST(AgentWireTest, ReplyTextClassifiesEveryOutcome) {
  struct Case {
    RestOutcome reply;
    std::expected<std::string, AgentError> want;
  };
  // Success runs up to 299 and may have an empty body; 300 is already a failure. A server message
  // is trimmed, so "  boom  " gives "boom", and one that is blank, not a string or not JSON gives
  // way to the status text. A binary reply is rejected even with status 200, because it has no
  // text to return.
  const std::vector<Case> cases = {
      {reply(200, "ok"), "ok"},
      {reply(299, ""), ""},
      {reply(404, R"({"message":"x"})"), std::unexpected(AgentError{ae::NotFound{}})},
      {reply(401, ""), std::unexpected(AgentError{ae::PermissionDenied{}})},
      {reply(403, ""), std::unexpected(AgentError{ae::PermissionDenied{}})},
      {reply(500, R"({"message":"  boom  "})"), std::unexpected(AgentError{ae::Rejected{"boom"}})},
      {reply(500, ""), std::unexpected(AgentError{ae::Rejected{"server answered HTTP 500"}})},
      {reply(502, R"({"message":"   "})"), std::unexpected(AgentError{ae::Rejected{"server answered HTTP 502"}})},
      {reply(409, R"({"message":7})"), std::unexpected(AgentError{ae::Rejected{"server answered HTTP 409"}})},
      {reply(300, "not json"), std::unexpected(AgentError{ae::Rejected{"server answered HTTP 300"}})},
      {ao::Binary{200, {}}, std::unexpected(AgentError{ae::Rejected{"server answered HTTP 200"}})},
      {ao::Failed{"refused"}, std::unexpected(AgentError{ae::Unavailable{}})},
  };
  // The index, counted from 0, is what identifies the failing row.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(wire::reply_text(cases[i].reply), cases[i].want) << "case " << i;
  }
}

// The body is compared as exact text, so the order of the keys matters as well as their values,
// and the quotes in the agent name must come out escaped.
TEST(AgentWireTest, DeployCallIsTheToolCallWithItsOwnTimeout) {
  const auth::RestRequest r = wire::deploy_call("helper \"x\"", "s1", "d", true);
  EXPECT_EQ(r.method, auth::RestMethod::Post);
  EXPECT_EQ(r.path, "/api/mcp");
  EXPECT_EQ(r.priority, 1);
  EXPECT_TRUE(r.query.empty());
  ASSERT_TRUE(r.timeout);
  // That is ten and a half minutes.
  EXPECT_EQ(*r.timeout, std::chrono::milliseconds(630000));
  EXPECT_EQ(*r.body,
            R"({"serviceName":"deployAgent","parameters":{"agentName":"helper \"x\"","sessionName":"s1",)"
            R"("description":"d","createMissingChannels":true,"allowMultiple":true}})");
  EXPECT_TRUE(json::parse(*r.body));
  // The last argument alone decides allowMultiple.
  EXPECT_NE(wire::deploy_call("a", "b", "c", false).body->find(R"("allowMultiple":false)"), std::string::npos);
}

// The tool's result travels as a string inside the envelope, so JSON in it is escaped once more:
// {"a":1} arrives as "{\"a\":1}". The decoder has to parse twice to reach the session id.
std::string tool_ok(std::string_view result) {
  std::string out = R"({"response":{"text":)";
  json::write_string(out, result);
  return out + "}}";
}

TEST(AgentWireTest, DeployReplyTakesTheSessionIdFromTheToolResult) {
  // The tool envelope is the data view client's; a success carries the
  // tool's own text.
  const auto ok = wire::decode_deploy_reply(reply(200, tool_ok(R"({"sessionId":"s-9"})")));
  ASSERT_TRUE(ok) << debug_text(ok.error());
  EXPECT_EQ(*ok, "s-9");
  // HTTP 200 does not settle it: the envelope can still report a timeout, which counts as
  // unavailable, or a failure, whose text becomes the rejection.
  EXPECT_EQ(wire::decode_deploy_reply(reply(200, R"({"timeout":true})")),
            std::unexpected(AgentError{ae::Unavailable{}}));
  EXPECT_EQ(wire::decode_deploy_reply(reply(200, R"({"failed":"no agent"})")),
            std::unexpected(AgentError{ae::Rejected{"no agent"}}));
  // An empty session id is no success. The tool's whole text is then handed on as the message, as
  // it is below for text that is not JSON.
  EXPECT_EQ(wire::decode_deploy_reply(reply(200, tool_ok(R"({"sessionId":""})"))),
            std::unexpected(AgentError{ae::Rejected{R"({"sessionId":""})"}}));
  EXPECT_EQ(wire::decode_deploy_reply(reply(200, tool_ok("not json"))),
            std::unexpected(AgentError{ae::Rejected{"not json"}}));
  EXPECT_EQ(wire::decode_deploy_reply(ao::Failed{"down"}), std::unexpected(AgentError{ae::Unavailable{}}));
  const auto err = wire::decode_deploy_reply(reply(500, R"({"message":"nope"})"));
  ASSERT_FALSE(err);
  EXPECT_TRUE(std::holds_alternative<ae::Rejected>(err.error()));
}

TEST(AgentWireTest, RunningStateBodyIsOneAddPatch) {
  // True means paused. In JSON Patch, "add" on a member that already exists replaces its value, so
  // one body serves whether or not a running state was set before.
  EXPECT_EQ(wire::running_state_body(true), R"([{"op":"add","path":"/runningState","value":"paused"}])");
  EXPECT_EQ(wire::running_state_body(false), R"([{"op":"add","path":"/runningState","value":"running"}])");
}

TEST(AgentWireTest, MemoryAndPayloadReplies) {
  // A reply without a memory member reads as empty memory, not as an error.
  EXPECT_EQ(wire::decode_memory_reply(reply(200, "{}")), json::Value(json::Object{}));
  EXPECT_EQ(wire::decode_memory_reply(reply(200, R"({"memory":{"a":1}})")), *json::parse(R"({"a":1})"));
  const auto bad = wire::decode_memory_reply(reply(200, "{"));
  ASSERT_FALSE(bad);
  // Only the start of the message is compared, since what follows it is the detail of the parse
  // failure.
  EXPECT_TRUE(std::get<ae::Rejected>(bad.error()).message.starts_with("undecodable memory reply: "));
  EXPECT_EQ(wire::decode_memory_reply(reply(404, "")), std::unexpected(AgentError{ae::NotFound{}}));

  struct Case {
    std::string body;
    std::expected<std::string, AgentError> want;
  };
  // The type is checked before the content, and only when it is a string: PROMPT is refused even
  // though it has content, while a missing type or the number 3 lets the content through. Content
  // that is absent or not a string is an error.
  const std::vector<Case> cases = {
      {R"({"payloadType":"PROMPT","content":"c"})",
       std::unexpected(AgentError{ae::Rejected{"payload is a PROMPT, not a TEMPLATE"}})},
      {R"({"content":"c"})", "c"},
      {R"({"payloadType":"TEMPLATE","content":"t"})", "t"},
      {R"({"payloadType":3,"content":"n"})", "n"},
      {R"({"payloadType":"TEMPLATE"})", std::unexpected(AgentError{ae::Rejected{"payload carries no content"}})},
      {R"({"content":5})", std::unexpected(AgentError{ae::Rejected{"payload carries no content"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::decode_payload_reply(reply(200, c.body)), c.want) << c.body;
  const auto junk = wire::decode_payload_reply(reply(200, "x"));
  ASSERT_FALSE(junk);
  EXPECT_TRUE(std::get<ae::Rejected>(junk.error()).message.starts_with("undecodable payload reply: "));
}

// The caller gets an id or none and cannot tell why it is none.
TEST(AgentWireTest, IdentityReplyCollapsesFailuresToNone) {
  EXPECT_EQ(wire::decode_identity_reply(reply(200, R"({"id":42})")), 42);
  // The id must be a whole number in the JSON; the string "42" and 4.5 are not converted.
  EXPECT_EQ(wire::decode_identity_reply(reply(200, R"({"id":"42"})")), std::nullopt);
  EXPECT_EQ(wire::decode_identity_reply(reply(200, R"({"id":4.5})")), std::nullopt);
  EXPECT_EQ(wire::decode_identity_reply(reply(200, "x")), std::nullopt);
  // The body holds a usable id, but the status decides first.
  EXPECT_EQ(wire::decode_identity_reply(reply(500, R"({"id":1})")), std::nullopt);
  EXPECT_EQ(wire::decode_identity_reply(ao::Failed{"x"}), std::nullopt);
}

// The event is pasted in as raw JSON, so it must be valid by itself, unless a broken one is
// wanted.
std::string event_body(std::string_view event_json) {
  return std::string(R"({"channelId":"ch1","event":)") + std::string(event_json) + "}";
}

TEST(AgentWireTest, EventSummariesByType) {
  // Shared by all the cases, so the routing checks in the loop hold the same values whatever the
  // event type.
  const std::string routing = R"("routingDetails":{"sourceId":"s1","eventId":"e1","timestamp":77})";
  struct Case {
    std::string event;
    std::string summary;
    bool is_status;
  };
  // Each type draws its line from a different field: text is cut to its first line and trimmed, a
  // verb is kept with its spaces, and a tree node joins path and status, with NONE when the status
  // is missing. A result that is not text gives an empty summary, and an unfamiliar type shows its
  // own name.
  const std::vector<Case> cases = {
      {R"({"eventTypeId":"Input","text":"  hi\r\nsecond",)" + routing + "}", "hi", false},
      {R"({"eventTypeId":"LLMFragment","text":"\"quoted\" \u00e9",)" + routing + "}", "\"quoted\" é", false},
      {R"({"eventTypeId":"EmailReceived","subject":"Re: x",)" + routing + "}", "Re: x", false},
      {R"({"eventTypeId":"ScheduledMcpComplete","result":7,)" + routing + "}", "", false},
      {R"({"eventTypeId":"SessionProcessing","verb":"  thinking  ",)" + routing + "}", "  thinking  ", true},
      {R"({"eventTypeId":"BtNode","path":"root/a",)" + routing + "}", "root/a · NONE", true},
      {R"({"eventTypeId":"BtNode","path":"p","status":"RUNNING",)" + routing + "}", "p · RUNNING", true},
      {R"({"eventTypeId":"Custom",)" + routing + "}", "Custom", false},
  };
  for (const Case& c : cases) {
    const auto e = wire::event_summary("EventNotificationDTO", event_body(c.event));
    ASSERT_TRUE(e) << c.event;
    EXPECT_EQ(e->summary, c.summary) << c.event;
    EXPECT_EQ(e->is_status, c.is_status) << c.event;
    EXPECT_EQ(e->channel_id, "ch1");
    EXPECT_EQ(e->source_id, "s1");
    EXPECT_EQ(e->event_id, "e1");
    EXPECT_EQ(e->timestamp, 77);
  }
  // Missing routing fields do not spoil the event. The channel falls back to empty, and the
  // timestamp "9", being a string, gives 0 and not 9.
  const auto bare = wire::event_summary("EventNotificationDTO", R"({"event":{"eventTypeId":"X","routingDetails":{"timestamp":"9"}}})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->channel_id, "");
  EXPECT_EQ(bare->timestamp, 0);

  // Four ways to get no event: another frame type, text that is not JSON, no event member, and an
  // event type that is not a string.
  EXPECT_FALSE(wire::event_summary("OtherDTO", event_body(R"({"eventTypeId":"Input"})")));
  EXPECT_FALSE(wire::event_summary("EventNotificationDTO", "nope"));
  EXPECT_FALSE(wire::event_summary("EventNotificationDTO", R"({"channelId":"c"})"));
  EXPECT_FALSE(wire::event_summary("EventNotificationDTO", event_body(R"({"eventTypeId":3})")));
}

TEST(AgentWireTest, ClipKeepsTheFirstLineUpTo120Characters) {
  // The limit applies before the ellipsis is added, so a clipped line is 121 characters long.
  // Exactly 120 characters pass unchanged.
  EXPECT_EQ(wire::clip(std::string(200, 'a')), std::string(120, 'a') + "…");
  EXPECT_EQ(wire::clip(std::string(120, 'b')), std::string(120, 'b'));
  EXPECT_EQ(wire::clip(std::string(121, 'b')), std::string(120, 'b') + "…");
  EXPECT_EQ(wire::clip("one\r\ntwo"), "one");
  EXPECT_EQ(wire::clip("  pad  \nx"), "pad");
  // Counted in characters: 121 two-byte characters keep 120 whole ones.
  std::string accents;
  for (int i = 0; i < 121; ++i) accents += "é";
  // Here substr counts bytes: 240 bytes are 120 characters of two bytes each. A limit counted in
  // bytes would have stopped after 60.
  EXPECT_EQ(wire::clip(accents), accents.substr(0, 240) + "…");
}

}  // namespace
}  // namespace tavrin_agent
