/*
 * Checks the readers that turn JSON values into wire records, where a record may come as an object
 * or as an array of its fields in order. Tables pair an input with "ok" or the exact error text,
 * and then single inputs are read to check the fields they give. These readers judge the shape and
 * keep names such as verbs as received; mapping them to enums is left to event decoding. McpCall
 * can also be read straight from text, and both ways must agree.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "tavrin/records.hpp"

namespace {

using namespace tavrin;
using tavrin_test::Case;
using tavrin_test::check;
using tavrin_test::must;

// ---- inputs, messages and results ------------------------------------------

TEST(InputWire, EdgeCases) {
  // In array form the second and third elements must be there, though they may be null, while text
  // and files have defaults. The length in the error is the place of the first element that has no
  // default, not the size of the array: [] passes over text at place 0 and reports 1, and so does
  // ["hi"], while ["hi",null] reports 2. A key left out is fine, but null for text or files is
  // not.
  const Case cases[] = {
      {R"({"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"hi"})", "ok"},
      {R"({})", "ok"},
      {R"([])", "invalid length 1, expected struct InputWire with 4 elements"},
      {R"(["hi"])", "invalid length 1, expected struct InputWire with 4 elements"},
      {R"(["hi",null])", "invalid length 2, expected struct InputWire with 4 elements"},
      {R"(["hi",null,null])", "ok"},
      {R"(["hi",null,null,[],0])", "invalid length 5, expected fewer elements in array"},
      {R"({"text":null})", "invalid type: null, expected a string"},
      {R"({"text":5})", "invalid type: number, expected a string"},
      {R"({"files":null})", "invalid type: null, expected a sequence"},
      {R"({"files":["x"]})", "invalid type: string \"x\", expected struct FileReference"},
      {R"({"files":[{"fileName":5}]})", "invalid type: number, expected a string"},
      {R"({"modelId":7})", "invalid type: number, expected a string"},
      {R"("hi")", "invalid type: string \"hi\", expected struct InputWire"},
      {R"(true)", "invalid type: boolean `true`, expected struct InputWire"},
      {R"(1.5)", "invalid type: number, expected struct InputWire"},
      {R"(null)", "invalid type: null, expected struct InputWire"},
  };
  check(from_value_input, cases);

  // Files, the fourth element, is left off and reads as an empty list.
  const InputWire a = must(from_value_input, R"(["hi",null,null])");
  EXPECT_EQ(a.text, "hi");
  EXPECT_FALSE(a.model_id);
  EXPECT_FALSE(a.parent_id);
  EXPECT_TRUE(a.files.empty());
  // One list may mix both forms of a file. A null parentId is the same as none, and the text that
  // was not sent is empty.
  const InputWire o = must(
      from_value_input,
      R"({"modelId":"m","files":[{"fileName":"a.txt","mimeType":"text/plain","fileUrl":"u"},["b","c","d"]],"parentId":null})");
  EXPECT_EQ(o.text, "");
  EXPECT_EQ(o.model_id, "m");
  EXPECT_FALSE(o.parent_id);
  ASSERT_EQ(o.files.size(), 2u);
  EXPECT_EQ(o.files[0].file_name, "a.txt");
  EXPECT_EQ(o.files[0].file_url, "u");
  EXPECT_EQ(o.files[1].mime_type, "c");
}

// The two file records differ in spelling and in order. FileReference knows fileName and ignores
// filename, so the name stays empty. In array form it takes name, type and URL, while
// FileUploadedWire takes name, URL and type; since they are all strings, mixing up the two orders
// would raise no error.
TEST(FileReference, KeyIsFileNameWithCapitalN) {
  EXPECT_EQ(must(from_value_file_reference, R"({"filename":"x"})").file_name, "");
  const FileUploadedWire up = must(from_value_file_uploaded, R"(["f","u","m"])");
  EXPECT_EQ(up.filename, "f");
  EXPECT_EQ(up.file_url, "u");
  EXPECT_EQ(up.mime_type, "m");
  EXPECT_EQ(must(from_value_file_uploaded, R"({"filename":"x"})").filename, "x");
  EXPECT_EQ(must(from_value_file_uploaded, R"([])").filename, "");
}

TEST(EmailWire, EdgeCases) {
  // Two messages for a bad integer: 1.5 is a number but no integer, hence "invalid number", while
  // the text "5" has the wrong type and is not converted.
  const Case cases[] = {
      {R"({"sentDateTime":1.5})", "invalid number"},
      {R"({"sentDateTime":"5"})", "invalid type: string \"5\", expected i64"},
      {R"({"attachmentSummaries":[1]})", "invalid type: number, expected struct EmailAttachmentSummary"},
      {R"([])", "ok"},
  };
  check(from_value_email, cases);
  // The date, 1700000000000, does not fit in 32 bits. The second attachment is an empty array,
  // which stands for a summary with default fields and still counts as an element.
  const EmailWire e = must(
      from_value_email,
      R"({"senderEmailAddress":"a@b","sentDateTime":1700000000000,"subject":"s","body":"b","attachmentSummaries":[{"name":"n","contentType":"c"},[]]})");
  EXPECT_EQ(e.sent_date_time, 1700000000000);
  EXPECT_EQ(e.sender_email_address, "a@b");
  ASSERT_EQ(e.attachment_summaries.size(), 2u);
  EXPECT_EQ(e.attachment_summaries[0].content_type, "c");
  EXPECT_EQ(must(from_value_email, "{}").sent_date_time, 0);
}

TEST(TextWire, EdgeCases) {
  // The single field has a default, so both empty forms read. A second array element is an error
  // and is not ignored.
  const Case cases[] = {
      {R"([])", "ok"},
      {R"({})", "ok"},
      {R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
      {R"({"text":null})", "invalid type: null, expected a string"},
  };
  check(from_value_text, cases);
  EXPECT_EQ(must(from_value_text, R"(["frag"])").text, "frag");
}

TEST(ProcessingWire, EdgeCases) {
  // The verb has no default, so {} and [] both fail, each in its own words. In array form parentId
  // must be present as well, at least as null, although the object form may leave it out.
  const Case cases[] = {
      {R"({})", "missing field `verb`"},
      {R"({"verb":"add"})", "ok"},
      {R"([])", "invalid length 0, expected struct ProcessingWire with 2 elements"},
      {R"(["ADD"])", "invalid length 1, expected struct ProcessingWire with 2 elements"},
      {R"(["ADD",null])", "ok"},
      {R"({"verb":null})", "invalid type: null, expected a string"},
  };
  check(from_value_processing, cases);
  const ProcessingWire p = must(from_value_processing, R"({"verb":"add","parentId":"p"})");
  EXPECT_EQ(p.verb, "add");  // kept as received; the decoder maps the case
  EXPECT_EQ(p.parent_id, "p");
}

TEST(LlmCompleteWire, EdgeCases) {
  // A null mcpCall means no call, but any other value must be a record. The text "true" is not
  // taken for a boolean. In array form mcpCall at place 1 has no default while failed does, so
  // ["t",null] is complete.
  const Case cases[] = {
      {R"({"mcpCall":null})", "ok"},
      {R"({"failed":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"mcpCall":5})", "invalid type: number, expected struct McpCall"},
      {R"({"mcpCall":"x"})", "invalid type: string \"x\", expected struct McpCall"},
      {R"([])", "invalid length 1, expected struct LlmCompleteWire with 3 elements"},
      {R"(["t"])", "invalid length 1, expected struct LlmCompleteWire with 3 elements"},
      {R"(["t",null])", "ok"},
  };
  check(from_value_llm_complete, cases);
  EXPECT_FALSE(must(from_value_llm_complete, R"({"text":"t"})").mcp_call);
  // The parameters are kept as JSON, with 1.50 not shortened to 1.5 and b still before a.
  const LlmCompleteWire l =
      must(from_value_llm_complete, R"({"text":"t","failed":true,"mcpCall":{"serviceName":"s","parameters":{"b":1.50,"a":[]}}})");
  EXPECT_TRUE(l.failed);
  ASSERT_TRUE(l.mcp_call);
  EXPECT_EQ(l.mcp_call->service_name, "s");
  EXPECT_EQ(json::to_text(l.mcp_call->parameters), R"({"b":1.50,"a":[]})");
  // The inner array gives the user message first and then the service name. Its third element is
  // left off, which leaves the parameters as a JSON null.
  const LlmCompleteWire arr = must(from_value_llm_complete, R"(["t",["m","s"],true])");
  ASSERT_TRUE(arr.mcp_call);
  EXPECT_EQ(arr.mcp_call->user_message, "m");
  EXPECT_TRUE(arr.mcp_call->parameters.is_null());
}

TEST(McpCompleteWire, NestedFailureFailsTheRecord) {
  // The first file, {}, reads with defaults; the second has a null URL, and that one failure makes
  // the whole record fail with the file's own message.
  EXPECT_EQ(tavrin_test::outcome(from_value_mcp_complete, R"({"text":"r","files":[{},{"fileUrl":null}]})"),
            "invalid type: null, expected a string");
  // From outside in: the record, its files list, and one file given by its name alone.
  EXPECT_EQ(must(from_value_mcp_complete, R"(["r",[["n"]]])").files.at(0).file_name, "n");
}

TEST(StateWire, EdgeCases) {
  // DONE passes because the reader asks just for a string; that it names no known conversation
  // state is found later, by parse_conversation_state.
  const Case cases[] = {
      {R"([])", "invalid length 0, expected struct StateWire with 1 element"},
      {R"({})", "missing field `state`"},
      {R"(["DONE"])", "ok"},
      {R"(["BUSY",1])", "invalid length 2, expected fewer elements in array"},
  };
  check(from_value_state, cases);
  EXPECT_EQ(must(from_value_state, R"({"state":"waiting_on_user"})").state, "waiting_on_user");
}

TEST(ScheduledWire, EdgeCases) {
  // An empty array is a request without a service name, not an absent request. Its null service
  // name is fine, and the row fails on the extra element.
  const Case cases[] = {
      {R"([])", "ok"},
      {R"({"success":1})", "invalid type: number, expected a boolean"},
      {R"({"request":[]})", "ok"},
      {R"({"request":{"serviceName":3}})", "invalid type: number, expected a string"},
      {R"({"request":[null,1]})", "invalid length 2, expected fewer elements in array"},
  };
  check(from_value_scheduled, cases);
  // Null and absence are the same for these three fields. The object that event decoding puts in
  // place of absent properties is not added here.
  const ScheduledWire none = must(from_value_scheduled, R"({"properties":null,"scheduleId":null,"request":null})");
  EXPECT_FALSE(none.properties);
  EXPECT_FALSE(none.schedule_id);
  EXPECT_FALSE(none.request);
  // Properties may be any JSON value. The number keeps its text, so 12.50 does not become 12.5.
  const ScheduledWire s = must(
      from_value_scheduled,
      R"({"result":"r","success":true,"scheduleId":"s1","properties":12.50,"request":{"serviceName":"svc"}})");
  ASSERT_TRUE(s.properties);
  EXPECT_EQ(s.properties->number_text(), "12.50");
  EXPECT_EQ(s.request->service_name, "svc");
  EXPECT_TRUE(s.success);
  const ScheduledWire text_props = must(from_value_scheduled, R"({"properties":"p"})");
  EXPECT_EQ(text_props.properties->as_string(), "p");
  EXPECT_FALSE(must(from_value_scheduled_request, "{}").service_name);
}

// ---- routing details and agent sessions -------------------------------------

TEST(RoutingWire, EdgeCases) {
  // Just eventId is required, and as it comes last the array form needs all six elements: ["s"]
  // passes over four defaults and reports place 5. A timestamp must be written as a plain integer,
  // so 1e3 fails although its value is whole. 9223372036854775808 is one past the 64-bit maximum,
  // and null is not the same as leaving the key out.
  const Case cases[] = {
      {R"({"eventId":"e"})", "ok"},
      {R"({})", "missing field `eventId`"},
      {R"({"eventId":"e","timestamp":null})", "invalid type: null, expected i64"},
      {R"({"eventId":"e","timestamp":1.5})", "invalid number"},
      {R"({"eventId":"e","timestamp":1e3})", "invalid number"},
      {R"({"eventId":"e","timestamp":9223372036854775808})", "invalid number"},
      {R"({"eventId":"e","timestamp":true})", "invalid type: boolean `true`, expected i64"},
      {R"(["s","t","p",5,"tr","e"])", "ok"},
      {R"(["s"])", "invalid length 5, expected struct RoutingWire with 6 elements"},
      {R"(["s","t","p",5,"tr"])", "invalid length 5, expected struct RoutingWire with 6 elements"},
      {R"(null)", "invalid type: null, expected struct RoutingWire"},
  };
  check(from_value_routing, cases);
  const RoutingWire r = must(from_value_routing, R"({"eventId":"e","timestamp":-5})");
  EXPECT_EQ(r.timestamp, -5);
  EXPECT_EQ(r.source_id, "");
  const RoutingWire a = must(from_value_routing, R"(["user:7","t","p",5,"tr","e"])");
  EXPECT_EQ(a.source_id, "user:7");
  EXPECT_EQ(a.timestamp, 5);
  EXPECT_EQ(a.event_id, "e");
  // The smallest 64-bit value is still in range, the counterpart of the row above that is one too
  // large.
  EXPECT_EQ(must(from_value_routing, R"({"eventId":"e","timestamp":-9223372036854775808})").timestamp,
            INT64_MIN);
}

TEST(SessionWire, EdgeCases) {
  // Of two missing fields agentSessionId is reported first. An error deep inside sessionData comes
  // out with its own message and without the path to it. The array form may stop after the verb.
  const Case cases[] = {
      {R"({})", "missing field `agentSessionId`"},
      {R"({"agentSessionId":"a"})", "missing field `verb`"},
      {R"({"agentSessionId":"a","verb":"ADD","sessionData":"x"})",
       "invalid type: string \"x\", expected struct SessionDataWire"},
      {R"([])", "invalid length 0, expected struct SessionWire with 3 elements"},
      {R"(["a"])", "invalid length 1, expected struct SessionWire with 3 elements"},
      {R"(["a","ADD"])", "ok"},
      {R"(["a","ADD",null])", "ok"},
      {R"({"agentSessionId":"a","verb":"ADD","sessionData":{"userId":"12"}})",
       "invalid type: string \"12\", expected i64"},
      {R"({"agentSessionId":"a","verb":"ADD","sessionData":{"sessionBasicMetadata":{"parameters":[]}}})",
       "invalid type: sequence, expected an object of string values"},
  };
  check(from_value_session, cases);

  // The reader gets the whole event object, so keys it does not know, such as routingDetails, must
  // be ignored and not refused.
  const SessionWire bare = must(
      from_value_session,
      R"({"eventTypeId":"Agent","routingDetails":{"eventId":"e"},"agentSessionId":"s1","verb":"ADD"})");
  EXPECT_EQ(bare.agent_session_id, "s1");
  EXPECT_FALSE(bare.session_data);
  EXPECT_FALSE(must(from_value_session, R"({"agentSessionId":"a","verb":"x","sessionData":null})").session_data);

  const SessionWire full = must(from_value_session, R"({
    "agentSessionId": "s", "verb": "add",
    "sessionData": {
      "sessionConfigurationAssetId": 11, "templateAssetId": null, "templateUri": "t://x",
      "createdAt": 1700, "userId": null, "inputChannelId": "in", "outputChannelId": "out",
      "runningState": "PAUSED",
      "sessionBasicMetadata": {
        "sessionConfigurationVersionId": 3,
        "parameters": {"b": "x", "a": 2, "c": null},
        "mcpToolConfig": {"allowedTools": ["q"]},
        "name": "n", "description": "d", "sessionType": "AGENTIC", "additionalPrompt": null,
        "inputSubscriptions": [{"channelId": "c1", "eventTypes": ["Input", "LLMComplete"], "filter": {"k": 1}}, ["c2"]],
        "flowControl": {"max": 2},
        "sourceAgentName": "agent", "sourceAgentVersionId": 9
      }
    }})");
  // Fatal, because the references below point into this optional; going on without a value would
  // be undefined behaviour.
  ASSERT_TRUE(full.session_data);
  const SessionDataWire& d = *full.session_data;
  EXPECT_EQ(d.session_configuration_asset_id, 11);
  // Null ids are absent and do not turn into 0, which could pass for a real id.
  EXPECT_FALSE(d.template_asset_id);
  EXPECT_EQ(d.template_uri, "t://x");
  EXPECT_EQ(d.created_at, 1700);
  EXPECT_FALSE(d.user_id);
  EXPECT_EQ(d.running_state, "PAUSED");
  ASSERT_TRUE(d.session_basic_metadata);
  const BasicMetadataWire& m = *d.session_basic_metadata;
  EXPECT_EQ(m.session_configuration_version_id, 3);
  // Strings go in without quotes and other values as their JSON text, so 2 becomes "2" and null
  // becomes "null". The result is a vector of pairs, which keeps the order b, a, c as sent; a
  // sorted map would not.
  const std::vector<std::pair<std::string, std::string>> params{{"b", "x"}, {"a", "2"}, {"c", "null"}};
  EXPECT_EQ(m.parameters, params);
  ASSERT_TRUE(m.mcp_tool_config && m.mcp_tool_config->allowed_tools);
  EXPECT_EQ(*m.mcp_tool_config->allowed_tools, std::vector<std::string>{"q"});
  EXPECT_EQ(m.session_type, "AGENTIC");
  EXPECT_FALSE(m.additional_prompt);
  // The second subscription came as ["c2"], an array within a list of objects. The output list was
  // not sent and reads as empty.
  ASSERT_EQ(m.input_subscriptions.size(), 2u);
  EXPECT_EQ(m.input_subscriptions[0].event_types, (std::vector<std::string>{"Input", "LLMComplete"}));
  EXPECT_EQ(json::to_text(*m.input_subscriptions[0].filter), R"({"k":1})");
  EXPECT_EQ(m.input_subscriptions[1].channel_id, "c2");
  EXPECT_TRUE(m.output_subscriptions.empty());
  EXPECT_EQ(json::to_text(*m.flow_control), R"({"max":2})");
  EXPECT_EQ(m.source_agent_version_id, 9);
}

TEST(BasicMetadataWire, EdgeCases) {
  // For parameters null stands for an empty list, unlike inputSubscriptions, where it is an error.
  // The type messages for parameters also name the value, integer `5` or floating point `1.5`,
  // where other fields say just "number".
  const Case cases[] = {
      {R"({"parameters":null})", "ok"},
      {R"({"parameters":"x"})", "invalid type: string \"x\", expected an object of string values"},
      {R"({"parameters":5})", "invalid type: integer `5`, expected an object of string values"},
      {R"({"parameters":1.5})", "invalid type: floating point `1.5`, expected an object of string values"},
      {R"({"inputSubscriptions":null})", "invalid type: null, expected a sequence"},
      {R"({"mcpToolConfig":{"allowedTools":[1]}})", "invalid type: number, expected a string"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"([])", "ok"},
  };
  check(from_value_basic_metadata, cases);
  const BasicMetadataWire nested =
      must(from_value_basic_metadata, R"({"parameters":{"o":{"k":[1, 2.50]},"t":true}})");
  // Nested values are written compactly: the space after the comma goes, the digits of 2.50 stay.
  const std::vector<std::pair<std::string, std::string>> want{{"o", R"({"k":[1,2.50]})"}, {"t", "true"}};
  EXPECT_EQ(nested.parameters, want);
  EXPECT_TRUE(must(from_value_basic_metadata, R"({"parameters":null})").parameters.empty());

  // Absence and an empty list must stay apart: a missing key, an empty array form and null all
  // mean that no list was given, while [] is a list that names no tool.
  EXPECT_FALSE(must(from_value_tool_config, "{}").allowed_tools);
  EXPECT_FALSE(must(from_value_tool_config, "[]").allowed_tools);
  EXPECT_FALSE(must(from_value_tool_config, R"({"allowedTools":null})").allowed_tools);
  const McpToolConfigWire empty = must(from_value_tool_config, R"({"allowedTools":[]})");
  ASSERT_TRUE(empty.allowed_tools);
  EXPECT_TRUE(empty.allowed_tools->empty());
}

// ---- channels, subscriptions, tree nodes, auth, assets ---------------------

TEST(ChannelWire, EdgeCases) {
  // Ids are strict integers, so 17.0 is refused even though its value is whole. In array form the
  // name and type have defaults but the verb at place 3 does not, which is why ["c"] reports 3.
  // The creator at place 4 must be present, if only as null.
  const Case cases[] = {
      {R"({"channelId":"c","verb":"ADD"})", "ok"},
      {R"({"channelId":"c"})", "missing field `verb`"},
      {R"({"verb":"ADD"})", "missing field `channelId`"},
      {R"({"channelId":"c","verb":"ADD","createdByUserId":"17"})", "invalid type: string \"17\", expected i64"},
      {R"({"channelId":"c","verb":"ADD","createdByUserId":17.0})", "invalid number"},
      {R"(["c","n","DIRECT","ADD"])", "invalid length 4, expected struct ChannelWire with 5 elements"},
      {R"(["c","n","DIRECT","ADD",null])", "ok"},
      {R"(["c"])", "invalid length 3, expected struct ChannelWire with 5 elements"},
      {R"([])", "invalid length 0, expected struct ChannelWire with 5 elements"},
  };
  check(from_value_channel, cases);
  const ChannelWire c = must(from_value_channel, R"({"channelId":"c","verb":"ADD"})");
  EXPECT_EQ(c.channel_name, "");
  EXPECT_EQ(c.channel_type, "");
  EXPECT_FALSE(c.created_by_user_id);
  EXPECT_EQ(must(from_value_channel, R"({"channelId":"c","verb":"ADD","createdByUserId":17})").created_by_user_id,
            17);
  EXPECT_FALSE(
      must(from_value_channel, R"({"channelId":"c","verb":"ADD","createdByUserId":null})").created_by_user_id);
}

TEST(ChannelSubscriptionWire, EdgeCases) {
  // The verb sits at place 1 behind an id that has a default, so [] reports 1 and not 0. The
  // details at the end may be left off.
  const Case cases[] = {
      {R"({"verb":"REMOVE"})", "ok"},
      {R"({})", "missing field `verb`"},
      {R"([])", "invalid length 1, expected struct ChannelSubscriptionWire with 3 elements"},
      {R"(["s","ADD"])", "ok"},
      {R"({"verb":"ADD","channelSubscriptionDetails":7})", "invalid type: number, expected struct SubscriptionDetailsWire"},
  };
  check(from_value_channel_subscription, cases);
  const ChannelSubscriptionWire bare = must(from_value_channel_subscription, R"({"verb":"REMOVE"})");
  EXPECT_EQ(bare.subscription_id, "");
  EXPECT_FALSE(bare.channel_subscription_details);
  // An empty details object is present with empty fields, which differs from the absent details
  // just above.
  const ChannelSubscriptionWire details =
      must(from_value_channel_subscription, R"({"verb":"ADD","channelSubscriptionDetails":{}})");
  ASSERT_TRUE(details.channel_subscription_details);
  EXPECT_EQ(details.channel_subscription_details->destination_type, "");
  // The array order is source channel, destination, destination type, and it may stop early.
  const SubscriptionDetailsWire three = must(from_value_subscription_details, R"(["s","d","AGENT"])");
  EXPECT_EQ(three.source_channel_id, "s");
  EXPECT_EQ(three.destination_type, "AGENT");
  EXPECT_EQ(must(from_value_subscription_details, R"(["s"])").destination, "");
}

TEST(AssetEventWire, EdgeCases) {
  // No field is required here, so {} reads. The empty verb that results is refused by event
  // decoding, with "unknown verb ''".
  const Case cases[] = {
      {R"({})", "ok"},
      {R"({"id":1.5})", "invalid number"},
      {R"({"id":"3"})", "invalid type: string \"3\", expected i64"},
      {R"(["DASHBOARD",4,"REMOVE",1])", "invalid length 4, expected fewer elements in array"},
  };
  check(from_value_asset_event, cases);
  const AssetEventWire e = must(from_value_asset_event, "{}");
  EXPECT_EQ(e.asset_type, "");
  EXPECT_FALSE(e.id);
  EXPECT_EQ(e.verb, "");
  // Negative ids are accepted as they are.
  EXPECT_EQ(must(from_value_asset_event, R"({"id":-3})").id, -3);
  EXPECT_EQ(must(from_value_asset_event, R"(["DASHBOARD",4])").id, 4);
}

TEST(AuthWire, EdgeCases) {
  // An empty list is fine but null is not, and the ids are strings, so the number 1 is not
  // converted.
  const Case cases[] = {
      {R"({"affectedIds":null})", "invalid type: null, expected a sequence"},
      {R"({"affectedIds":[1]})", "invalid type: number, expected a string"},
      {R"({"affectedIds":[]})", "ok"},
  };
  check(from_value_auth, cases);
  const AuthWire a = must(from_value_auth, R"({"authEventType":"USER_ONLINE","affectedIds":["u1","u2"]})");
  EXPECT_EQ(a.auth_event_type, "USER_ONLINE");
  EXPECT_EQ(a.affected_ids, (std::vector<std::string>{"u1", "u2"}));
  const AuthWire arr = must(from_value_auth, R"(["USER_OFFLINE",["u3"]])");
  EXPECT_EQ(arr.auth_event_type, "USER_OFFLINE");
  EXPECT_EQ(arr.affected_ids, std::vector<std::string>{"u3"});
}

TEST(SessionDataWire, ArrayFormTakesValuesInFieldOrder) {
  // The elements go by place: asset id, template id, template URI, creation time. What follows may
  // be left off and stays absent.
  const SessionDataWire d = must(from_value_session_data, R"([1,null,"t",4])");
  EXPECT_EQ(d.session_configuration_asset_id, 1);
  EXPECT_FALSE(d.template_asset_id);
  EXPECT_EQ(d.template_uri, "t");
  EXPECT_EQ(d.created_at, 4);
  EXPECT_FALSE(d.user_id);
  EXPECT_FALSE(d.session_basic_metadata);
  // The third place is the template URI, so the 3 fails there for its type.
  EXPECT_EQ(tavrin_test::outcome(from_value_session_data, R"([1,2,3])"), "invalid type: number, expected a string");
  EXPECT_EQ(tavrin_test::outcome(from_value_session_data, R"({"createdAt":1.0})"), "invalid number");
}

TEST(BtNodeWire, EdgeCases) {
  // No status and a null status both read as absent; event decoding turns that into
  // NodeStatus::Other.
  EXPECT_FALSE(must(from_value_bt_node, "{}").status);
  EXPECT_FALSE(must(from_value_bt_node, R"({"status":null})").status);
  EXPECT_EQ(must(from_value_bt_node, R"(["root/1","RUNNING"])").status, "RUNNING");
  EXPECT_EQ(tavrin_test::outcome(from_value_bt_node, R"({"path":[]})"), "invalid type: sequence, expected a string");
}

TEST(SubscriptionWire, EdgeCases) {
  // A single text is not wrapped into a list of one.
  const Case cases[] = {
      {R"({"eventTypes":null})", "invalid type: null, expected a sequence"},
      {R"({"eventTypes":"Input"})", "invalid type: string \"Input\", expected a sequence"},
  };
  check(from_value_subscription, cases);
  // The filter may be any JSON value, and just null counts as absent. Testing the value itself for
  // truth would lose this 0.
  const SubscriptionWire zero = must(from_value_subscription, R"({"channelId":"c","filter":0})");
  ASSERT_TRUE(zero.filter);
  EXPECT_EQ(zero.filter->number_text(), "0");
  EXPECT_FALSE(must(from_value_subscription, R"({"filter":null})").filter);

  // A session's subscription lists take each element in either form; the
  // first element that fails fails the record with its own message.
  const BasicMetadataWire lists =
      must(from_value_basic_metadata, R"({"outputSubscriptions":[{"channelId":"a"},["b"]]})");
  ASSERT_EQ(lists.output_subscriptions.size(), 2u);
  EXPECT_EQ(lists.output_subscriptions[0].channel_id, "a");
  EXPECT_EQ(lists.output_subscriptions[1].channel_id, "b");
  EXPECT_EQ(tavrin_test::outcome(from_value_basic_metadata, R"({"outputSubscriptions":[{"channelId":"a"},5]})"),
            "invalid type: number, expected struct SubscriptionWire");
}

TEST(McpCall, ParametersAreNeverAbsentAndBothRoadsAgree) {
  // Parameters have no absent state: left out or sent as null, they are a JSON null.
  const McpCall v = must(from_value_mcp_call, R"({"serviceName":"s"})");
  EXPECT_EQ(v.user_message, "");
  EXPECT_TRUE(v.parameters.is_null());

  // The spaces around the object are part of the check: the reader must skip the first two, and
  // finish() must find nothing but the last two.
  json::Reader r(R"(  {"serviceName":"s","parameters":null}  )", json::NumberWording::Plain);
  auto t = McpCall::visit_map_text(r);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->service_name, "s");
  EXPECT_TRUE(t->parameters.is_null());
  EXPECT_FALSE(r.finish());

  // The array form works from text as well, and 1.0 keeps its digits.
  json::Reader arr(R"(["m","s",{"x":[1.0]}])", json::NumberWording::Plain);
  auto a = McpCall::visit_map_text(arr);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(json::to_text(a->parameters), R"({"x":[1.0]})");

  struct OptCase {
    const char* text;
    const char* outcome;
  };
  // Text errors add the position where reading stopped. "nope" fails at column 2, where null would
  // go on with u. The duplicate is reported at column 32, the closing quote of the second key,
  // before its value is read. The wrong userMessage is the 1 at column 16.
  const OptCase opt_cases[] = {
      {" null", "absent"},
      {R"({"userMessage":"u"})", "present"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nope", "expected ident at line 1 column 2"},
      {"5", "invalid type: number, expected struct McpCall at line 1 column 1"},
      {R"({"userMessage":1})", "invalid type: number, expected a string at line 1 column 16"},
      {R"({"serviceName":"a","serviceName":"b"})", "duplicate field `serviceName` at line 1 column 32"},
  };
  for (const OptCase& c : opt_cases) {
    SCOPED_TRACE(c.text);
    // Each row gets its own reader, as the position moves on while reading.
    json::Reader rr(c.text, json::NumberWording::Plain);
    auto got = McpCall::read(rr);
    // The result has two layers: the outer one fails on bad text, the inner one is empty when the
    // text was null.
    const std::string outcome = !got ? got.error().display() : (*got ? "present" : "absent");
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace

namespace {

// Calls the object and array readers without the step that picks between them; the messages must
// be the same as through from_value_channel and from_value_state.
TEST(RecordForms, ObjectAndArrayReadersAreReachableDirectly) {
  auto m = tavrin::ChannelWire::visit_map(json::parse(R"({"channelId":"c","verb":"ADD"})")->as_object());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->channel_id, "c");
  auto s = tavrin::ChannelWire::visit_seq(json::parse(R"(["c"])")->as_array());
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message, "invalid length 3, expected struct ChannelWire with 5 elements");
  // An empty array fails at place 0, the required state itself.
  auto state = tavrin::StateWire::visit_seq(json::Array{});
  EXPECT_EQ(state.error().message, "invalid length 0, expected struct StateWire with 1 element");
}

}  // namespace
