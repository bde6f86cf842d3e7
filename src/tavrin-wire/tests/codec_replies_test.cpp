// REST outcomes, listed schedules into rows, and the view specification
// travelling in schedule traffic.
#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin-wire/codec.hpp"
#include "tavrin-wire/tests/support.hpp"

namespace {

using tavrin_wire::classify_reply;
using tavrin_wire::schedule_row;
using tavrin_wire::test::LogCapture;
using wire::WireFailure;

// Checks the way back from the service: REST outcomes become a body or a failure, listed schedules
// become pane rows, and view specifications survive the trip out and back. Classification results
// are flattened to text here, with "body:" marking success so that an empty 204 body still differs
// from a failure. Row tests build a listing entry as JSON, decode it as a one-entry listing and
// convert it with `schedule_row`. Where a body is unreadable the row must survive without its
// specification, and the captured log shows whether a warning was given.
std::string classified(const auth::RestOutcome& o) {
  auto r = classify_reply(o);
  return r ? "body:" + std::string(*r) : r.error().debug();
}

// A 2xx text reply gives its body. 401 and 403 mean denied, 404 not found, and the other 4xx codes
// are rejections; the remaining codes, such as 199, 302 and 500, count as unavailable. A rejection
// quotes the trimmed body, or names the status when the body is blank or binary.
TEST(ClassifyReply, Table) {
  using auth::outcome::Binary;
  using auth::outcome::Failed;
  using auth::outcome::Reply;
  // Longer than the 200 characters a rejection may quote, so the 409 row must end in an ellipsis.
  const std::string long_body(300, 'z');
  const struct {
    auth::RestOutcome outcome;
    std::string want;
  } cases[] = {
      {Reply{200, "[]"}, "body:[]"},
      {Reply{204, ""}, "body:"},
      {Reply{299, "x"}, "body:x"},
      {Reply{401, "who?"}, "PermissionDenied"},
      {Reply{403, ""}, "PermissionDenied"},
      {Reply{404, "gone"}, "NotFound"},
      {Reply{422, " \n "}, R"(Rejected("server answered HTTP 422"))"},
      {Reply{400, "  bad cron\n"}, R"(Rejected("bad cron"))"},
      {Reply{409, long_body}, "Rejected(\"" + std::string(200, 'z') + "\u2026\")"},
      {Reply{400, "bad \xff byte"}, "Rejected(\"bad \uFFFD byte\")"},  // the body as text
      {Reply{400, "cut \xe2\x82"}, "Rejected(\"cut \uFFFD\")"},        // one mark for a cut character
      {Reply{400, "s\xed\xa0\x80"}, "Rejected(\"s\uFFFD\uFFFD\uFFFD\")"},  // no surrogates
      {Reply{400, "\xc3\xa9t\xc3\xa9"}, "Rejected(\"\u00e9t\u00e9\")"},
      {Reply{199, ""}, "Unavailable"},
      {Reply{302, ""}, "Unavailable"},
      {Reply{500, "oops"}, "Unavailable"},
      {Reply{503, ""}, "Unavailable"},
      {Binary{200, "\x89PNG"}, "Unavailable"},  // a 2xx binary is no body of ours
      {Binary{401, ""}, "PermissionDenied"},
      {Binary{403, ""}, "PermissionDenied"},
      {Binary{404, ""}, "NotFound"},
      {Binary{418, "teapot"}, R"(Rejected("server answered HTTP 418"))"},
      {Binary{500, ""}, "Unavailable"},
      {Failed{"connection refused"}, "Unavailable"},
  };
  for (const auto& c : cases) EXPECT_EQ(classified(c.outcome), c.want);
}

// The caller learns just `Unavailable`; the cause goes to the log. The line break in it must come
// out as a backslash and an n, or the rest would read as a log line of its own.
TEST(ClassifyReply, TransportFailureIsLoggedEscaped) {
  LogCapture log;
  EXPECT_EQ(classified(auth::outcome::Failed{"reset\n[tavrin-wire] forged"}), "Unavailable");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Info);
  EXPECT_EQ(lines[0].target, "tavrin_wire::wire");
  EXPECT_EQ(lines[0].message, "[tavrin-wire] transport failure: reset\\n[tavrin-wire] forged");
}

// One listing entry as the service sends it.
std::string entry(std::string_view scheduled_call, std::string_view rest = R"("infoStatus":"OK")") {
  // `rest` is spliced in as raw members after a comma, so it must hold at least one member. Braces
  // inside the arguments are not parsed again by fmt and need no doubling.
  return fmt::format(R"({{"scheduledCall":{},{}}})", scheduled_call, rest);
}

// Goes through `decode_listing` instead of building a call by hand, so row tests cover the listing
// decoder too. It uses EXPECT because gtest's ASSERT macros need a function returning void.
wire::WireSchedule row_of(const std::string& entry_json) {
  auto listing = tavrin_wire::scheduled::decode_listing("[" + entry_json + "]");
  EXPECT_TRUE(listing) << (listing ? "" : listing.error());
  EXPECT_EQ(listing->calls.size(), 1u);
  return schedule_row(listing->calls.at(0));
}

// A next fire time is kept when positive: 5 passes, while 0 and -1 give none. A PUSH schedule has
// none even if the service sends one. Frequencies and statuses match by exact case, so "cron" and
// "ok" land in `Other` with their text kept, and a CRON entry without an expression gets an empty
// one.
TEST(ScheduleRow, NextFireTriggerAndStatus) {
  const struct {
    std::string frequency_json;  // "frequency" and "frequencyProperties" members
    std::string rest;
    std::optional<std::int64_t> next_fire;
    wire::Trigger trigger;
    wire::ScheduleStatus status;
  } cases[] = {
      {R"("frequency":"CRON","frequencyProperties":{"cron":"0 0 9 ? * MON-FRI"})",
       R"("nextTriggerTimestamp":1789376400000,"infoStatus":"PENDING")", 1789376400000,
       {wire::Trigger::Cron{"0 0 9 ? * MON-FRI"}}, {wire::ScheduleStatus::Pending{}}},
      {R"("frequency":"CRON")", R"("nextTriggerTimestamp":5,"infoStatus":"OK")", 5, {wire::Trigger::Cron{""}},
       {wire::ScheduleStatus::Ok{}}},
      {R"("frequency":"CRON","frequencyProperties":{"cron":""})", R"("infoStatus":"ERROR","infoText":"boom")",
       std::nullopt, {wire::Trigger::Cron{""}}, {wire::ScheduleStatus::Error{"boom"}}},
      {R"("frequency":"PUSH")", R"("nextTriggerTimestamp":1789376400000,"infoStatus":"OK")", std::nullopt,
       {wire::Trigger::Live{}}, {wire::ScheduleStatus::Ok{}}},
      {R"("frequency":"ONCE")", R"("nextTriggerTimestamp":0,"infoStatus":"ok")", std::nullopt,
       {wire::Trigger::Once{}}, {wire::ScheduleStatus::Other{"ok"}}},
      {R"("frequency":"cron")", R"("nextTriggerTimestamp":-1,"infoStatus":"")", std::nullopt,
       {wire::Trigger::Other{"cron"}}, {wire::ScheduleStatus::Other{""}}},
  };
  for (const auto& c : cases) {
    // The frequency members go inside `scheduledCall`, while the next fire time and the status sit
    // beside it in the entry; swapping the two would test a shape these rows do not have.
    const auto row = row_of(entry(fmt::format(R"({{"scheduleId":"s1",{}}})", c.frequency_json), c.rest));
    EXPECT_EQ(row.next_fire, c.next_fire) << c.frequency_json;
    EXPECT_EQ(row.trigger, c.trigger) << c.frequency_json;
    EXPECT_EQ(row.status, c.status) << c.rest;
  }
}

// The signal flag is read both as the text "true" and as a JSON boolean. It decides whether the
// call's input becomes the row's description.
TEST(ScheduleRow, FeedDescriptionOwnerAndKind) {
  const auto signal = row_of(entry(
      R"({"scheduleId":"sig-1","call":{"serviceName":"echo","parameters":{"input":"Rebalance now"}},)"
      R"("frequency":"CRON","destinationChannelId":"EU Equity Rebalance Check",)"
      R"("eventProperties":{"topic":"alerts","signal":"true"},"userId":21})"));
  EXPECT_EQ(signal.id, "sig-1");
  EXPECT_EQ(signal.feed, (wire::FeedAddress{"EU Equity Rebalance Check", "alerts"}));
  EXPECT_TRUE(signal.is_signal);
  EXPECT_EQ(signal.description, "Rebalance now");
  EXPECT_EQ(signal.owner, 21u);
  EXPECT_FALSE(signal.spec);
  EXPECT_FALSE(signal.schedule_only);

  // A subscription's input is not its description.
  const auto sub = row_of(entry(
      R"({"scheduleId":"sub-1","call":{"serviceName":"Keld:dataview:requestData","parameters":{"input":"x"}},)"
      R"("eventProperties":{"topic":"t","signal":false}})"));
  EXPECT_FALSE(sub.is_signal);
  EXPECT_EQ(sub.description, "");
  EXPECT_FALSE(sub.owner);

  // Owners are unsigned 32-bit numbers. 4294967295 is the largest that fits; one more must give no
  // owner, not wrap round to 0, which is itself a valid owner in the first row.
  const struct {
    const char* user_id;
    std::optional<std::uint32_t> owner;
  } owners[] = {{"0", 0u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"-1", std::nullopt},
                {"null", std::nullopt}};
  for (const auto& o : owners) {
    EXPECT_EQ(row_of(entry(fmt::format(R"({{"scheduleId":"s","userId":{}}})", o.user_id))).owner, o.owner)
        << o.user_id;
  }

  // Two exact tool names make a row schedule-only. The third data tool does not, and neither does
  // a name that differs in one capital.
  const struct {
    const char* service;
    bool schedule_only;
  } services[] = {{"vaskRequestData", true},
                  {"scriptRequestData", true},
                  {"Keld:dataview:requestData", false},
                  {"echo", false},
                  {"VaskRequestData", false}};
  for (const auto& s : services) {
    EXPECT_EQ(row_of(entry(fmt::format(R"({{"scheduleId":"s","call":{{"serviceName":"{}"}}}})", s.service)))
                  .schedule_only,
              s.schedule_only)
        << s.service;
  }
}

// ---- the view specification in schedule traffic ------------------------------

std::string data_feed(std::string_view service, std::string_view request_body) {
  // `request_body` is inserted as raw JSON, so a caller can pass an object, an array, `null` or a
  // number. The fixed PUSH frequency is what gives these rows a live trigger.
  return entry(fmt::format(
      R"({{"scheduleId":"sub-7","call":{{"serviceName":"{}","parameters":{{"requestBody":{}}}}},"frequency":"PUSH"}})",
      service, request_body));
}

// The same view in two spellings. The array form goes by position: name at 0, data specification
// at 3, row groupings at 4 and columns at 6, with null or an empty list in the places the object
// form leaves out.
const char* kSpecObject =
    R"({"name":"Positions","dataSpec":{"type":"Position"},"rowGroupings":[{"id":"desk","name":"Desk"}],)"
    R"("columns":[{"id":"pnl","aggregationType":"SUM"}]})";
const char* kSpecArray = R"(["Positions",null,null,{"type":"Position"},[{"id":"desk","name":"Desk"}],[],)"
                         R"([{"id":"pnl","aggregationType":"SUM"}],[],null])";

// A refused text records a test failure and yields a default specification, so the calling test
// runs on to its other checks.
dataview::DataViewSpec spec_of(std::string_view text) {
  auto s = dataview::DataViewSpec::from_str(text);
  EXPECT_TRUE(s) << (s ? "" : s.error().display());
  return s ? *s : dataview::DataViewSpec{};
}

TEST(ListedSpec, ReadsObjectAndArrayFormsAlike) {
  LogCapture log;
  const auto from_object = row_of(data_feed("vaskRequestData", kSpecObject));
  const auto from_array = row_of(data_feed("Keld:dataview:requestData", kSpecArray));
  ASSERT_TRUE(from_object.spec);
  ASSERT_TRUE(from_array.spec);
  EXPECT_EQ(*from_object.spec, spec_of(kSpecObject));
  // Equality also proves that members absent from the object read the same as the nulls and empty
  // lists of the array.
  EXPECT_EQ(*from_array.spec, *from_object.spec);
  EXPECT_TRUE(log.lines().empty());
}

// A missing or null body is normal and stays silent. The body of a tool that is no data feed is
// ignored whatever its shape, even when it resembles a view or is a bare 42.
TEST(ListedSpec, NoBodyGivesNoSpecAndNoWarning) {
  LogCapture log;
  for (const std::string& e : {data_feed("vaskRequestData", "null"),
                               entry(R"({"scheduleId":"sub-7","call":{"serviceName":"scriptRequestData"}})"),
                               // Another tool's parameters are never read as a view.
                               data_feed("echo", R"({"dataSpec":{}})"), data_feed("vaskQuery", "42")}) {
    EXPECT_FALSE(row_of(e).spec) << e;
  }
  EXPECT_TRUE(log.lines().empty());
}

// Unknown members of the view (`zz`, `later`) are dropped without a warning, but a chart of
// unknown type is held whole, down to the spelling 1.50, so it can be written back as it came.
TEST(ListedSpec, HeldChartAndDroppedUnknownMembers) {
  LogCapture log;
  const auto row = row_of(data_feed(
      "Keld:dataview:requestData",
      R"({"name":"v","dataSpec":{"type":"T","zz":1},"chartSpec":{"chartType":"SPIRAL","n":1.50},"later":[1]})"));
  ASSERT_TRUE(row.spec);
  ASSERT_TRUE(row.spec->chart_spec);
  ASSERT_NE(row.spec->chart_spec->raw(), nullptr);  // held as received
  EXPECT_EQ(json::to_text(*row.spec->chart_spec->raw()), R"({"chartType":"SPIRAL","n":1.50})");
  // Compared with a view parsed without the two unknown members, which shows that they leave no
  // trace.
  EXPECT_EQ(*row.spec, spec_of(R"({"name":"v","dataSpec":{"type":"T"},"chartSpec":{"chartType":"SPIRAL","n":1.50}})"));
  EXPECT_TRUE(log.lines().empty());
}

// A data specification without a type makes the body unreadable. The row keeps its id and trigger,
// so the schedule stays visible in the listing, and the single warning names the schedule and the
// reason.
TEST(ListedSpec, UnreadableBodyListsTheRowWithoutSpecAndWarns) {
  LogCapture log;
  const auto row = row_of(data_feed("vaskRequestData", R"({"name":"v","dataSpec":{}})"));
  EXPECT_EQ(row.id, "sub-7");
  EXPECT_FALSE(row.spec);
  EXPECT_EQ(row.trigger, (wire::Trigger{wire::Trigger::Live{}}));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "tavrin_wire::wire");
  EXPECT_EQ(lines[0].message,
            "[tavrin-wire] schedule sub-7 carries a requestBody the v0 codec cannot read (missing field `type`); "
            "listing it without its spec");
}

// The wrongly typed body does not fail `decode_listing`; it comes to light when its row is made.
// The neighbouring row keeps its specification, and one warning is logged, not two.
TEST(ListedSpec, OneBadRowCostsOnlyItsSpec) {
  LogCapture log;
  auto listing = tavrin_wire::scheduled::decode_listing(
      "[" + data_feed("vaskRequestData", R"({"dataSpec":{"type":5}})") + "," +
      data_feed("vaskRequestData", kSpecObject) + "]");
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->calls.size(), 2u);
  EXPECT_FALSE(schedule_row(listing->calls[0]).spec);
  EXPECT_TRUE(schedule_row(listing->calls[1]).spec);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SubscriptionRequest, SpecTravelsOutAndBackUnchanged) {
  wire::NewSubscription sub;
  sub.channel = "Holdings Watch";
  sub.topic = "eu";
  // Holds nested free-form properties and an extra chart member with numbers written as 1.50, the
  // parts most easily lost or respelled on the way.
  sub.spec = spec_of(
      R"({"name":"P","dataSpec":{"type":"Position","properties":{"asOf":{"asOfDate":"2026-09-13"},)"
      R"("x":{"weird":[1.50,2]}}},"columnGroupings":[{"id":"ccy"}],"pivotColumns":[{"id":"mv","format":"0.00"}],)"
      R"("chartSpec":{"chartType":"BAR","extra":1.50},"showTotals":true})");
  sub.cron = "0 0 9 ? * MON-FRI";
  // Becomes `vask_backed` in the request, which is why the listing simulated below names
  // `vaskRequestData` as its service.
  sub.schedule_only = true;

  const auto request = tavrin_wire::subscription_request(sub);
  const auto& s = std::get<tavrin_wire::scheduled::NewSchedule::Subscription>(request.kind);
  EXPECT_EQ(s.channel, "Holdings Watch");
  EXPECT_EQ(s.topic, "eu");
  EXPECT_EQ(s.cron, sub.cron);
  EXPECT_TRUE(s.vask_backed);
  EXPECT_EQ(s.request, sub.spec.write_json());

  auto rest = tavrin_wire::scheduled::build_schedule(request);
  ASSERT_TRUE(rest);
  // The request body is lifted out of the REST body actually built, not rebuilt from the
  // subscription, so the comparison at the end covers both writing and reading.
  auto body = json::parse(*rest->body);
  ASSERT_TRUE(body);
  const json::Value* request_body = body->get("call")->get("parameters")->get("requestBody");
  ASSERT_NE(request_body, nullptr);

  // The service lists it back with the same requestBody.
  const auto row = row_of(entry(fmt::format(
      R"({{"scheduleId":"new","call":{{"serviceName":"vaskRequestData","parameters":{{"requestBody":{}}}}}}})",
      json::to_text(*request_body))));
  ASSERT_TRUE(row.spec);
  EXPECT_EQ(*row.spec, sub.spec);
}

// The four texts are passed by position and all differ, so a swapped pair would be caught.
TEST(SignalRequest, CopiesTheFourTexts) {
  const auto request = tavrin_wire::signal_request({"Desk", "alerts", "Check limits", "0 0 9 ? * MON-FRI"});
  const auto& s = std::get<tavrin_wire::scheduled::NewSchedule::Signal>(request.kind);
  EXPECT_EQ(s.channel, "Desk");
  EXPECT_EQ(s.topic, "alerts");
  EXPECT_EQ(s.input, "Check limits");
  EXPECT_EQ(s.cron, "0 0 9 ? * MON-FRI");
}

}  // namespace
