// The data store's tool calls and the readers of their replies.
#include "tavrin-vask/wire.hpp"

#include <gtest/gtest.h>

#include "envelope.hpp"
#include "json/json.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-vask/machine.hpp"

namespace tavrin_vask {
namespace {

using agentdata::Value;
using machine_shell::testing::LogCapture;
using testing::envelope;

// The bodies are compared as text, so member order counts as much as content: serviceName comes
// before parameters, and sql before params. Reordering the inserts in a builder fails this test
// even though the JSON would mean the same.
TEST(VaskCalls, BodiesPerTool) {
  QueryArgs q{"s", "select 1", {Value::integer(42), Value::text("x")}, 10, 50};
  ExecuteArgs e{"s", "delete", {}, std::nullopt};
  ExecuteArgs e_tok{"s", "delete", {}, std::string("tok")};
  // The numeric value is what sets this query apart from q. It turns the whole params array into
  // one JSON string, "[1.50,\"x\"]", where 1.50 keeps its trailing zero; q's integer and text go
  // out as a plain array, [42,"x"].
  QueryArgs dq{"s", "q", {Value::numeric("1.50"), Value::text("x")}, 0, 5};
  struct Case {
    auth::RestRequest req;
    std::string body;
  };
  // The two calls with an optional token appear once without and once with it, because a missing
  // token must leave confirmToken out of the body altogether. The explain case reuses q to show
  // that its offset 10 and limit 50 are not sent.
  const Case cases[] = {
      {wire::catalogue_call(), R"({"serviceName":"vaskCatalog","parameters":{}})"},
      {wire::describe_call("s"), R"({"serviceName":"vaskDescribe","parameters":{"schema":"s"}})"},
      {wire::query_call(q),
       R"({"serviceName":"vaskQuery","parameters":{"schema":"s","sql":"select 1","params":[42,"x"],"offset":10,"limit":50}})"},
      {wire::query_call(dq),
       R"({"serviceName":"vaskQuery","parameters":{"schema":"s","sql":"q","params":"[1.50,\"x\"]","offset":0,"limit":5}})"},
      {wire::explain_call(q), R"({"serviceName":"vaskExplain","parameters":{"schema":"s","sql":"select 1","params":[42,"x"]}})"},
      {wire::execute_call(e), R"({"serviceName":"vaskExecute","parameters":{"schema":"s","sql":"delete","params":[]}})"},
      {wire::execute_call(e_tok),
       R"({"serviceName":"vaskExecute","parameters":{"schema":"s","sql":"delete","params":[],"confirmToken":"tok"}})"},
      {wire::history_call("s", "t", "7"),
       R"({"serviceName":"vaskHistory","parameters":{"schema":"s","table":"t","rowId":"7"}})"},
      {wire::drop_schema_call("s", std::nullopt), R"({"serviceName":"vaskDropSchema","parameters":{"schema":"s"}})"},
      {wire::drop_schema_call("s", std::string("t")),
       R"({"serviceName":"vaskDropSchema","parameters":{"schema":"s","confirmToken":"t"}})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.req.body, c.body);
    EXPECT_EQ(c.req.method, auth::RestMethod::Post);
    EXPECT_EQ(c.req.path, "/api/mcp");
    EXPECT_EQ(c.req.priority, 1);
    // The builder sets 630 seconds; chrono converts the units, so the comparison holds at 630000
    // milliseconds.
    EXPECT_EQ(c.req.timeout, std::chrono::milliseconds(630000));
    EXPECT_TRUE(c.req.query.empty());
  }
}

// Follows a reply through both stages of open_reply: first the transport and envelope, then an
// error object inside a payload that arrived with status 200.
TEST(VaskReplies, OpeningAndErrorObjects) {
  struct Case {
    auth::RestOutcome reply;
    std::optional<ToolError> error;
    std::string payload;
  };
  using K = ToolErrorKind;
  // A Binary reply hands on its status but no body, so it ends as a closed connection even with
  // 200. An unlisted kind such as QUOTA becomes Refused and survives in the message. The "flat"
  // error is not an object, so kind and message both read as empty. Text that is not JSON passes
  // through untouched, for the later reader to judge.
  const Case cases[] = {
      {auth::outcome::Failed{"connection refused"}, ToolError{K::Unavailable, "connection refused"}, ""},
      {auth::outcome::Reply{200, R"({"timeout":true})"}, ToolError{K::Timeout, "the server gave up waiting for the tool"}, ""},
      {auth::outcome::Reply{403, ""}, ToolError{K::Unavailable, "not authorised (sign in again)"}, ""},
      {auth::outcome::Binary{200, "x"}, ToolError{K::Unavailable, "the connection closed before the tool answered"}, ""},
      {auth::outcome::Reply{200, envelope(R"({"error":{"kind":"SYNTAX","message":"near FROM"}})")},
       ToolError{K::Syntax, "near FROM"}, ""},
      {auth::outcome::Reply{200, envelope(R"({"error":{"kind":"QUOTA","message":"too many"}})")},
       ToolError{K::Refused, "QUOTA: too many"}, ""},
      {auth::outcome::Reply{200, envelope(R"({"error":{"kind":"QUOTA"}})")}, ToolError{K::Refused, "QUOTA"}, ""},
      {auth::outcome::Reply{200, envelope(R"({"error":"flat"})")}, ToolError{K::Refused, ""}, ""},
      {auth::outcome::Reply{200, envelope("not json")}, std::nullopt, "not json"},
      {auth::outcome::Reply{200, envelope(R"({"plan":"scan"})")}, std::nullopt, R"({"plan":"scan"})"},
  };
  for (const Case& c : cases) {
    auto got = wire::open_reply(c.reply);
    if (c.error) {
      // The ASSERT leaves the test on failure, so error() on the next line is not called on a
      // result that holds a payload.
      ASSERT_FALSE(got) << *got;
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, c.payload);
    }
  }
}

TEST(VaskReplies, CatalogueExecuteDropPlan) {
  // One good schema with odd members, one whose name is a number, and one without a name. The
  // "zeta" entry also holds a relation without a name. Entries without a name are skipped, and the
  // rest of the reply is still read.
  auto cat = wire::read_catalogue(R"({"schemas":[
      {"schema":"zeta","relations":[{"name":"b","kind":"view","rows":3},{"name":"a","kind":"VIEW"},{"kind":"TABLE"}],
       "version":4294967298,"myLevel":"editor","confirmThreshold":10,"mayApprove":true,"assetId":12},
      {"schema":7,"myLevel":"OWNER"},{"relations":[]}]})");
  ASSERT_TRUE(cat);
  ASSERT_EQ(cat->size(), 2u);
  // The number 7 is taken as the text "7", and sorting moves it ahead of "zeta", which came first
  // in the reply.
  EXPECT_EQ((*cat)[0].name, "7");
  EXPECT_EQ((*cat)[0].my_level, agentdata::AccessLevel::Owner);
  const auto& z = (*cat)[1];
  // Level names are matched by case: "editor" in lower case reads as Viewer, whereas "OWNER" above
  // is recognised.
  EXPECT_EQ(z.my_level, agentdata::AccessLevel::Viewer);
  // 4294967298 is 2^32 + 2, and the narrowing to 32 bits keeps the low part, 2.
  EXPECT_EQ(z.version, 2u);
  EXPECT_EQ(z.asset_id, "12");
  EXPECT_EQ(z.confirm_threshold, 10u);
  ASSERT_EQ(z.relations.size(), 2u);
  // Relations are sorted by name as well, so "a" comes first. Its kind "VIEW" is recognised, while
  // the "view" of "b" is not and reads as Table.
  EXPECT_EQ(z.relations[0].name, "a");
  EXPECT_EQ(z.relations[0].kind, agentdata::RelationKind::View);
  EXPECT_EQ(z.relations[1].kind, agentdata::RelationKind::Table);
  EXPECT_EQ(z.relations[1].rows, 3u);
  // A schemas member of the wrong shape gives an empty catalogue; an error is kept for text that
  // does not parse, as on the next line.
  EXPECT_TRUE(wire::read_catalogue(R"({"schemas":{}})")->empty());
  EXPECT_TRUE(wire::read_catalogue("{").error().message.starts_with("unreadable catalogue: "));

  using execute_outcome::Done;
  using execute_outcome::NeedsConfirm;
  // The presence of affected makes the reply a Done. Its value here is a string, not a number, so
  // the count falls back to 0.
  EXPECT_EQ(*wire::read_execute(R"({"affected":"3"})"), ExecuteOutcome(Done{0, std::nullopt}));
  EXPECT_EQ(*wire::read_execute(R"({"affected":3,"auditBatch":"b1"})"), ExecuteOutcome(Done{3, "b1"}));
  EXPECT_EQ(*wire::read_execute(R"({"needsConfirm":{"estimate":9,"token":"t"}})"), ExecuteOutcome(NeedsConfirm{9, "t"}));
  // needsConfirm must be an object to count as a question. A bare true falls through to the check
  // for affected, which is missing here.
  EXPECT_EQ(wire::read_execute(R"({"needsConfirm":true})").error().message,
            R"(unreadable execute reply: neither affected nor needsConfirm in {"needsConfirm":true})");
  // The payload is 208 characters long (6 + 200 + 2), and the message quotes 120 of them after its
  // fixed text.
  EXPECT_EQ(wire::read_execute(std::string(R"({"x":")") + std::string(200, 'y') + "\"}").error().message.size(),
            std::string("unreadable execute reply: neither affected nor needsConfirm in ").size() + 120);

  // The reply names no schema, so the asked name is used; without an export the file fields are
  // empty and the row count is 0.
  auto drop = wire::read_drop(R"({"dropped":true})", "asked");
  ASSERT_TRUE(drop);
  EXPECT_EQ(*drop, (DropOutcome{"asked", "", "", 0}));
  EXPECT_EQ(*wire::read_drop(R"({"dropped":true,"schema":"s","export":{"file":"f","fileUrl":"u","auditRows":5}})", "a"),
            (DropOutcome{"s", "f", "u", 5}));
  // The text "true" is not the boolean true, so the drop is not taken as done.
  EXPECT_EQ(wire::read_drop(R"({"dropped":"true"})", "a").error(),
            (ToolError{ToolErrorKind::Unavailable, R"(the drop did not say dropped: {"dropped":"true"})"}));
  EXPECT_EQ(*wire::read_plan(R"({})"), "");
  EXPECT_TRUE(wire::read_plan("[").error().message.starts_with("unreadable plan: "));
}

TEST(VaskReplies, DefinitionPageHistory) {
  // Nearly every list holds one entry that breaks a rule: a column and an index without a name, a
  // number among the key columns, an empty foreign key. The versions cover the four migration
  // states, and the schema name in the payload differs from the asked one.
  auto def = wire::read_definition("s", R"({"schema":"other","tables":[
      {"name":"t2","columns":[{"name":"a","type":"int"},{"name":"b","nullable":false,"default":0},{"type":"text"}],
       "primaryKey":["a",1],"foreignKeys":[{"columns":["a"],"refTable":"t1","refColumns":["id"]},{}],
       "indexes":[{"name":"ix","columns":["a"],"unique":true},{"columns":["b"]}]},
      {"name":"t1"}],
      "versions":[{"n":2,"state":"PENDING"},{"n":1,"state":null},
                  {"n":3,"state":"X","rehearsal":{"ok":false}},{"n":4,"state":"X","rehearsal":{"ok":true}}]})");
  ASSERT_TRUE(def);
  // The asked name wins over the "other" in the payload.
  EXPECT_EQ(def->name, "s");
  ASSERT_EQ(def->tables.size(), 2u);
  EXPECT_EQ(def->tables[0].name, "t1");
  const auto& t2 = def->tables[1];
  ASSERT_EQ(t2.columns.size(), 2u);
  EXPECT_TRUE(t2.columns[0].nullable);
  EXPECT_FALSE(t2.columns[1].nullable);
  // The default in the reply is the number 0; a default is kept just when it is a string.
  EXPECT_FALSE(t2.columns[1].default_value);
  EXPECT_EQ(t2.primary_key, std::vector<std::string>{"a"});
  // A foreign key needs no name, so the empty object is kept as an entry with empty fields, unlike
  // the index without a name on the next line.
  EXPECT_EQ(t2.foreign_keys.size(), 2u);
  EXPECT_EQ(t2.indexes.size(), 1u);
  using MK = agentdata::MigrationState::Kind;
  // Keyed by version number, so the checks do not depend on the order in which sorting leaves the
  // migrations.
  std::map<std::uint32_t, agentdata::MigrationState> states;
  for (const auto& m : def->migrations) states[m.n] = m.state;
  // A null state counts as applied, the same as a missing one.
  EXPECT_EQ(states[1].kind, MK::Applied);
  EXPECT_EQ(states[2].kind, MK::NotRehearsed);
  EXPECT_EQ(states[3].kind, MK::RehearsalFailed);
  EXPECT_EQ(states[3].message, "the rehearsal failed");
  EXPECT_EQ(states[4].kind, MK::Rehearsed);

  // The capture has to exist before read_page runs, since the warning checked below is logged
  // during that call.
  machine_shell::testing::LogCapture log;
  // Three row shapes against three columns: an array with a cell too many, an object matched by
  // column name, and a bare value. The third column has no name and is called after its zero-based
  // position, column_2.
  auto page = wire::read_page(R"({"columns":[{"name":"a"},{"name":"b"},{"type":"int"}],
      "rows":[[1,"x",null,true],{"b":2.5,"zz":1},7],"more":true,"elapsedMs":12,"executedAs":"q","truncated":true})");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->columns[2].first, "column_2");
  ASSERT_EQ(page->rows.size(), 3u);
  EXPECT_EQ(page->rows[0].size(), 4u);
  // The cells follow the columns: "a" is absent and becomes null, "b" is 2.5, "column_2" is absent
  // too, and the unknown member "zz" is dropped.
  EXPECT_EQ(page->rows[1], (std::vector<Value>{Value::null(), Value::numeric("2.5"), Value::null()}));
  EXPECT_EQ(page->rows[2], std::vector<Value>{Value::integer(7)});
  // This flag comes from "more" in the reply; the reply's own "truncated" leads just to the log
  // line checked below.
  EXPECT_TRUE(page->truncated);
  EXPECT_EQ(page->elapsed_ms, 12u);
  EXPECT_EQ(log.matching("hard cap (truncated)").size(), 1u);
  EXPECT_TRUE(wire::read_page("x").error().message.starts_with("unreadable result: "));

  auto bare = wire::read_history(R"([{"at":5,"author":"a","op":"insert","after":{"x":1}},{"op":"Insert"},{"op":"DELETE"}])");
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->size(), 3u);
  EXPECT_EQ((*bare)[0].op, agentdata::ChangeOp::Insert);
  EXPECT_EQ((*bare)[0].after, (agentdata::Row{{"x", Value::integer(1)}}));
  EXPECT_FALSE((*bare)[0].before);
  // Mixed case "Insert" matches neither accepted spelling and falls to Update.
  EXPECT_EQ((*bare)[1].op, agentdata::ChangeOp::Update);
  EXPECT_EQ((*bare)[2].op, agentdata::ChangeOp::Delete);
  // An entries member that is present but not an array still keeps history from being consulted,
  // so the result is empty.
  EXPECT_TRUE(wire::read_history(R"({"entries":{},"history":[{"op":"INSERT"}]})")->empty());
  EXPECT_EQ(wire::read_history(R"({"history":[{"op":"INSERT"}]})")->size(), 1u);
}

TEST(VaskFrames, ChangeEventsAndSubscribeAnswers) {
  // The channel is put between quotes, but the event is spliced in raw and must itself be valid
  // JSON.
  auto ev = [](std::string_view channel, std::string_view event) {
    return std::string(R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":")") +
           std::string(channel) + R"(","event":)" + std::string(event) + "}";
  };
  struct Case {
    std::string body;
    std::optional<DataChange> want;
    bool data_event;
  };
  // The wanted change and the data_event flag differ in two cases: a DataChanged event with no
  // schema to be found, and the channel "data/" whose schema part is empty. Both are data events
  // that decode to nothing. A "data/" channel qualifies whatever the event type says.
  const Case cases[] = {
      {ev("ch-1", R"({"eventTypeId":"DataChanged","schema":"s"})"), DataChange{"s", std::nullopt, false}, true},
      {ev("ch-1", R"({"eventTypeId":"DataChanged"})"), std::nullopt, true},
      {ev("data/x", R"({"eventTypeId":"Whatever","table":"t"})"), DataChange{"x", "t", false}, true},
      {ev("data/x", R"({"op":"drop"})"), DataChange{"x", std::nullopt, true}, true},
      {ev("data/", R"({})"), std::nullopt, true},
      {ev("other", R"({"schema":"s"})"), std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wire::read_data_changed("EventNotificationDTO", c.body), c.want) << c.body;
    EXPECT_EQ(wire::is_data_event("EventNotificationDTO", c.body), c.data_event) << c.body;
    // The frame's reading answers as its text.
    const json::Value doc = *json::parse(c.body);
    EXPECT_EQ(wire::read_data_changed("EventNotificationDTO", doc), c.want) << c.body;
    EXPECT_EQ(wire::is_data_event("EventNotificationDTO", doc), c.data_event) << c.body;
    EXPECT_FALSE(wire::is_data_event("Other", doc)) << c.body;
  }
  EXPECT_FALSE(wire::read_data_changed("Other", cases[0].body));

  // The second argument is appended straight after the correlation id, so it is either empty or
  // starts with a comma; the closing brace is added here.
  auto answer = [](std::string_view correlation, std::string_view rest) {
    return std::string(R"({"correlationId":")") + std::string(correlation) + "\"" + std::string(rest) + "}";
  };
  EXPECT_EQ(wire::read_subscribe_reply("NewSubscriptionResponseDTO", answer("subscribe-data/sales-17", R"(,"responseType":"Accept")")),
            (SubscribeAnswer{"data/sales", true, ""}));
  // The cut is at the last dash, so "a-b-17" keeps "a-b". With no responseType the answer counts
  // as a refusal, and a stock reason fills the gap.
  EXPECT_EQ(wire::read_subscribe_reply("NewSubscriptionResponseDTO", answer("subscribe-data/a-b-17", "")),
            (SubscribeAnswer{"data/a-b", false, "(no reason given)"}));
  EXPECT_EQ(wire::read_subscribe_reply("NewSubscriptionResponseDTO",
                                       answer("subscribe-data/x-1", R"(,"responseType":"Reject","message":"no"})")),
            std::nullopt);  // not JSON: the extra brace
  EXPECT_EQ(wire::read_subscribe_reply("NewSubscriptionResponseDTO", answer("subscribe-data/x-1", R"(,"message":"no")")),
            (SubscribeAnswer{"data/x", false, "no"}));
  EXPECT_FALSE(wire::read_subscribe_reply("NewSubscriptionResponseDTO", answer("subscribe-chat/x-1", "")));
  // "subscribe-data" leaves just "data" after the prefix, too short to name a channel.
  EXPECT_FALSE(wire::read_subscribe_reply("NewSubscriptionResponseDTO", answer("subscribe-data", "")));
  for (const std::string& text : {answer("subscribe-data/sales-17", R"(,"responseType":"Accept")"),
                                  answer("subscribe-data/x-1", R"(,"message":"no")"), answer("subscribe-data", ""),
                                  answer("subscribe-chat/x-1", "")}) {
    // The parse result is dereferenced unchecked, so each text in the list must be valid JSON; the
    // body with the extra brace could not be listed here.
    const json::Value doc = *json::parse(text);
    EXPECT_EQ(wire::read_subscribe_reply("NewSubscriptionResponseDTO", doc),
              wire::read_subscribe_reply("NewSubscriptionResponseDTO", text))
        << text;
    EXPECT_FALSE(wire::read_subscribe_reply("EventNotificationDTO", doc)) << text;
  }
}

// Frames as the session delivers them, with its reading: none is read again
// in this lane, and the change and the refusal still come through. A frame
// built without a reading is read once (it was read up to twice).
TEST(VaskFrames, SessionFramesAreReadOnceOnTheirWayIn) {
  LogCapture logs;
  VaskMachine m;
  m.set_now(1);
  // Signing in comes first, and the outbox is emptied afterwards so that the count at the end
  // covers just the frames sent below.
  m.on_items({auth::event::Authenticated{"me@x", "1"}});
  (void)m.take_outbox();
  const auto message = [](std::string type, std::string text, bool read) {
    auth::session::ServerMessage sm;
    sm.type_id = std::move(type);
    sm.text = std::move(text);
    // This parse raises the same pass counter that is being measured. It does no harm because the
    // item is built as an argument, before passes_of takes its starting value.
    if (read) sm.document = std::make_shared<const json::Value>(*json::parse(sm.text));
    return machine_shell::SessionItem(auth::event::Message{std::move(sm)});
  };
  const auto passes_of = [&](machine_shell::SessionItem item) {
    std::vector<machine_shell::SessionItem> one;
    one.push_back(std::move(item));
    const std::uint64_t before = json::reader_passes();
    m.on_items(std::move(one));
    return json::reader_passes() - before;
  };
  const std::string asset = R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})";
  const std::string change =
      R"({"channelId":"data/sales","event":{"eventTypeId":"DataChanged","table":"t"}})";
  const std::string empty_change = R"({"channelId":"other","event":{"eventTypeId":"DataChanged"}})";
  const std::string refused = R"({"correlationId":"subscribe-data/x-1","message":"no"})";
  struct Case {
    std::string type, text;
    bool read;
    std::uint64_t passes;
  };
  // An asset frame costs no pass even without a reading. The other two types cost one when the
  // reading is missing, and that single pass must serve both the decision and the decoding.
  const Case cases[] = {
      {"tavrin:Asset", asset, true, 0},
      {"EventNotificationDTO", change, true, 0},
      {"EventNotificationDTO", empty_change, true, 0},
      {"NewSubscriptionResponseDTO", refused, true, 0},
      {"tavrin:Asset", asset, false, 0},
      {"EventNotificationDTO", empty_change, false, 1},
      {"NewSubscriptionResponseDTO", refused, false, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(passes_of(message(c.type, c.text, c.read)), c.passes) << c.type << " " << c.read;
  const std::vector<StoreReply> out = m.take_outbox();
  // One reply for seven frames: the change with a schema. The empty changes and the refusals show
  // up in the log instead.
  ASSERT_EQ(out.size(), 1u);
  const auto* changed = std::get_if<agentdata::reply::DataChanged>(&out[0]);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->schema, "sales");
  EXPECT_EQ(changed->table, std::optional<std::string>("t"));
  // Two, because the empty change is sent once with its reading and once without; the refusal
  // below is counted the same way.
  EXPECT_EQ(logs.matching("an event on a data channel decoded to nothing; ignored").size(), 2u);
  EXPECT_EQ(logs.matching("the server REFUSED the subscribe to data/x: no").size(), 2u);
}

}  // namespace
}  // namespace tavrin_vask
