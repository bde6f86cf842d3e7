// The schedule listing and the "/api/mcp/scheduled" requests.
#include "tavrin-wire/scheduled.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/testing/log_capture.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

namespace sc = tavrin_wire::scheduled;

// An entry that names no schedule cannot be shown or acted on: it is
// dropped with its reason and counted as not read, so the listing is known
// to lack it (and is asked again), never taken as whole.
TEST(DecodeListing, EntriesWithoutScheduleOrIdAreDroppedAndCountedAsUnread) {
  base_testing::LogCapture log;
  // Entries count from zero: 0 and 5 are kept, 1 to 4 are dropped. The log lines name positions in
  // the received list, so the array entry at index 5 ends up as calls[1].
  auto listing = sc::decode_listing(R"([
    {"scheduledCall":{"scheduleId":"a","frequency":"CRON","frequencyProperties":{"cron":"0 0 0 * * ?"}},
     "nextTriggerTimestamp":7,"infoStatus":"PENDING","infoText":"t"},
    {"nextTriggerTimestamp":1},
    {"scheduledCall":{"scheduleId":""}},
    {"scheduledCall":{"scheduleId":null}},
    {"scheduledCall":null},
    [["b",null,"call-less"]]
  ])");
  ASSERT_TRUE(listing) << listing.error();
  ASSERT_EQ(listing->calls.size(), 2u);
  EXPECT_EQ(listing->unread, 4u);
  EXPECT_EQ(log.matching("[tavrin-wire] schedule listing entry 1 names no schedule (no scheduledCall); dropped").size(),
            1u);
  // An empty id (entry 2) and a null id (entry 3) are reported alike, as a missing scheduleId.
  // Only a missing or null scheduledCall gets the other reason.
  EXPECT_EQ(log.matching("[tavrin-wire] schedule listing entry 2 names no schedule (no scheduleId); dropped").size(), 1u);
  EXPECT_EQ(log.matching("[tavrin-wire] schedule listing entry 3 names no schedule (no scheduleId); dropped").size(), 1u);
  EXPECT_EQ(log.matching("[tavrin-wire] schedule listing entry 4 names no schedule (no scheduledCall); dropped").size(),
            1u);
  const sc::ScheduledCall& a = listing->calls[0];
  EXPECT_EQ(a.schedule_id, "a");
  EXPECT_EQ(a.frequency, sc::FrequencyKind::parse("CRON"));
  EXPECT_EQ(a.cron, "0 0 0 * * ?");
  EXPECT_EQ(a.next_trigger_timestamp, 7);
  EXPECT_EQ(a.status.kind, sc::ScheduleStatus::Kind::Pending);
  EXPECT_EQ(a.info_text, "t");
  // Array form; no call gives an empty service and an empty object.
  const sc::ScheduledCall& b = listing->calls[1];
  // The array form is read by position: the id, then the call, then the frequency. The null in
  // second place means no call, and the fields after the third take their defaults.
  EXPECT_EQ(b.schedule_id, "b");
  EXPECT_EQ(b.service_name, "");
  EXPECT_EQ(json::to_text(b.parameters), "{}");
  EXPECT_EQ(json::to_text(b.event_properties), "{}");
  EXPECT_FALSE(b.is_data_feed());
  // "call-less" stands third, so it is read as the frequency. A frequency text that is not one of
  // the usual words does not cost the entry its place in the listing.
  EXPECT_EQ(b.frequency, sc::FrequencyKind::parse("call-less"));
}

// Broken syntax around the entries fails the listing with an error, unlike a single bad entry,
// which is only dropped. Columns count from one in the body: in "[] x" the stray x is the fourth
// character, and in the last case the "]" found where a value belongs is the seventh.
TEST(DecodeListing, ABodyThatIsNoListFailsTheWholeListing) {
  const struct {
    const char* body;
    const char* want;
  } cases[] = {
      {"{}", "bad EnrichedScheduledMcpCall list: invalid type: map, expected a sequence at line 1 column 0"},  // a bracket is not entered,
      {"[] x", "bad EnrichedScheduledMcpCall list: trailing characters at line 1 column 4"},
      {"[{}", "bad EnrichedScheduledMcpCall list: EOF while parsing a list at line 1 column 3"},
      {R"([{"a":])", "bad EnrichedScheduledMcpCall list: expected value at line 1 column 7"},
  };
  for (const auto& c : cases) {
    auto r = sc::decode_listing(c.body);
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error(), c.want);
  }
}

// Covers entries that are valid JSON but have the wrong shape. The reported column belongs to the
// entry's own text, not to the body: in the first case the number 1.5 ends at character 27 of the
// entry, though another entry stands before it.
TEST(DecodeListing, AnEntryThatDoesNotReadIsDroppedWithItsReasonAndTheOthersAreKept) {
  const struct {
    const char* entry;
    const char* reason;
  } cases[] = {
      {R"({"nextTriggerTimestamp":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 27"},
      {R"({"scheduledCall":{"scheduleId":"a","scheduleId":"b"}})", "duplicate field `scheduleId` at line 1 column 47"},
      {"5", "invalid type: number, expected struct EnrichedWire at line 1 column 1"},
      {R"({"scheduledCall":{"call":"x"}})", "invalid type: string \\\"x\\\", expected struct CallWire at line 1 column 28"},
      {R"({"scheduledCall":{"frequencyProperties":{"cron":5}}})", "invalid type: number, expected a string at line 1 column 49"},
      {R"({"infoText":null})",  // defaulted, not optional: null is a type error
       "invalid type: null, expected a string at line 1 column 16"},
  };
  for (const auto& c : cases) {
    base_testing::LogCapture log;
    // The bad entry sits between two good ones, so the test shows that reading goes on after it,
    // that its logged index is 1, and that the text before it does not shift the column.
    const std::string body = std::string(R"([{"scheduledCall":{"scheduleId":"good-1"}},)") + c.entry +
                             R"(,{"scheduledCall":{"scheduleId":"good-2"}}])";
    auto r = sc::decode_listing(body);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->calls.size(), 2u) << c.entry;
    EXPECT_EQ(r->unread, 1u) << c.entry;
    EXPECT_EQ(r->calls[0].schedule_id, "good-1");
    EXPECT_EQ(r->calls[1].schedule_id, "good-2");
    // The reason is logged in escaped form, which is why the table spells the quotes around x with
    // a backslash in front of them.
    EXPECT_EQ(log.matching(std::string("[tavrin-wire] schedule listing entry 1 did not read (") + c.reason + "); dropped")
                  .size(),
              1u)
        << c.entry << "\n"
        << (log.lines().empty() ? std::string("no line") : log.lines().back().message);
  }
}

// A listing none of whose entries reads fails as a whole, so that it is
// asked for again; one good entry among them, or an empty list, stands.
TEST(DecodeListing, AListingNoneOfWhoseEntriesReadsFails) {
  // kept tells failure from an empty result: no value means an error is expected, while 0 for "[]"
  // means a listing that stands with no calls. listed is compared only when the listing fails.
  const struct {
    const char* body;
    std::optional<std::size_t> kept;  // none: the listing fails
    std::size_t listed;
  } cases[] = {
      {R"([{"nextTriggerTimestamp":1.5},5,{"infoText":null}])", std::nullopt, 3},
      {R"([5])", std::nullopt, 1},
      {R"([5,{"scheduledCall":{"scheduleId":"good"}}])", 1, 2},
      {"[]", 0, 0},
      {R"([{"scheduledCall":{}}])", std::nullopt, 1},  // reads, but names no schedule: nothing of it can be shown
  };
  for (const auto& c : cases) {
    base_testing::LogCapture log;
    auto r = sc::decode_listing(c.body);
    if (!c.kept) {
      ASSERT_FALSE(r) << c.body;
      // The number in the message counts the entries in the list, whatever the reason they were
      // lost: the three differently broken entries give 3, and the one that reads but lacks an id
      // gives 1.
      EXPECT_EQ(r.error(), fmt::format("bad EnrichedScheduledMcpCall list: no entry could be read ({} listed)", c.listed));
    } else {
      ASSERT_TRUE(r) << c.body << ": " << r.error();
      EXPECT_EQ(r->calls.size(), *c.kept) << c.body;
    }
  }
}

TEST(ScheduledCall, Questions) {
  // Builds a listing of one call and returns a copy of that call, so the result outlives the local
  // listing. The argument is a run of JSON members without outer braces, placed right after the
  // scheduleId.
  auto one = [](std::string_view call_json) {
    auto l = sc::decode_listing(std::string(R"([{"scheduledCall":{"scheduleId":"s",)") + std::string(call_json) + "}}]");
    EXPECT_TRUE(l) << (l ? "" : l.error());
    return l->calls.at(0);
  };
  // Only the boolean true and the exact lower-case string "true" mark a signal. The number 1 and
  // other spellings do not, so the check is not a general test for truthy values.
  const struct {
    const char* signal;
    bool is_signal;
  } signals[] = {{"true", true},    {R"("true")", true}, {R"("TRUE")", false}, {R"("yes")", false},
                 {"1", false},      {"false", false},    {"null", false}};
  for (const auto& s : signals) {
    // The doubled braces are fmt's escape for literal ones; with "yes" the fragment becomes
    // "eventProperties":{"signal":"yes"}.
    EXPECT_EQ(one(fmt::format(R"("eventProperties":{{"signal":{}}})", s.signal)).is_signal(), s.is_signal)
        << s.signal;
  }
  // Event properties that are an array have no members to look up, so the answer is false rather
  // than an error.
  EXPECT_FALSE(one(R"("eventProperties":[1])").is_signal());

  const auto feed = one(R"("call":{"serviceName":"scriptRequestData","parameters":{"requestBody":{"a":1},"input":5}})");
  EXPECT_TRUE(feed.is_data_feed());
  ASSERT_TRUE(feed.request_body());
  EXPECT_EQ(json::to_text(*feed.request_body()), R"({"a":1})");
  // The input was the number 5 and comes back as its JSON text.
  EXPECT_EQ(feed.input(), "5");
  // A null requestBody counts as having none, so callers need not tell null from absent.
  EXPECT_FALSE(one(R"("call":{"serviceName":"vaskRequestData","parameters":{"requestBody":null}})").request_body());
  // The object is present here, but echo is not a data service, so its parameters are not taken
  // for a request.
  EXPECT_FALSE(one(R"("call":{"serviceName":"echo","parameters":{"requestBody":{}}})").request_body());
}

// Strings come back without their quotes, other values as compact JSON. A null and a missing
// member both give the empty text, so the result cannot tell them apart. Numbers keep their
// written form: 1.50 does not become 1.5.
TEST(PropertyText, EveryKind) {
  auto v = json::parse(R"({"s":"x","n":5,"f":1.50,"b":true,"z":null,"o":{"k":[1,"2"]},"a":[]})");
  ASSERT_TRUE(v);
  const struct {
    const char* name;
    const char* want;
  } cases[] = {{"s", "x"}, {"n", "5"}, {"f", "1.50"}, {"b", "true"}, {"z", ""},
               {"missing", ""}, {"o", R"({"k":[1,"2"]})"}, {"a", "[]"}};
  for (const auto& c : cases) EXPECT_EQ(sc::property_text(*v, c.name), c.want) << c.name;
  EXPECT_EQ(sc::property_text(json::Value("topic"), "topic"), "");  // not an object
}

// A script type is a lower-case word of letters, one colon and a rest that is not blank. "py: x "
// passes because only a wholly blank rest is refused; "a:b:c" fails on its second colon and "a1:x"
// on the digit.
TEST(IsScriptType, Table) {
  const struct {
    const char* type;
    bool script;
  } cases[] = {{"report:forecast", true}, {"job:daily totals", true}, {"py: x ", true},
               {"Report:forecast", false}, {":x", false},            {"py:   ", false},
               {"py:\xe3\x80\x80", false}, {"a:b:c", false},         {"Position", false},
               {"a1:x", false},            {"", false}};
  for (const auto& c : cases) EXPECT_EQ(sc::is_script_type(c.type), c.script) << c.type;
}

// Folds the outcome into one string so that a table can hold bodies and refusals in the same
// column. The method and path are checked here for the requests that were built. "(no body)" keeps
// an absent body apart from an empty one.
std::string built(const sc::NewSchedule& s) {
  auto r = sc::build_schedule(s);
  if (!r) return "refused: " + r.error();
  EXPECT_EQ(r->method, auth::RestMethod::Post);
  EXPECT_EQ(r->path, "/api/mcp/scheduled");
  return r->body.value_or("(no body)");
}

// The type is inserted as raw JSON: a string must bring its own quotes, and 7 gives a number. The
// parse result is dereferenced unchecked, so the argument must be valid JSON.
json::Value request_of_type(std::string_view type_json) {
  return *json::parse(fmt::format(R"({{"name":"v","dataSpec":{{"type":{}}}}})", type_json));
}

// The bodies are compared as text, so the order of the members matters too. The signal mark is
// written as the string "true", one of the two forms that is_signal accepts when the schedule is
// listed again.
TEST(BuildSchedule, Signal) {
  EXPECT_EQ(built({sc::NewSchedule::Signal{"Desk", "alerts", "Say \"hi\"", "0 0 9 ? * MON-FRI"}}),
            R"({"call":{"serviceName":"echo","parameters":{"input":"Say \"hi\""}},"frequency":"CRON",)"
            R"("destinationChannelId":"Desk","eventProperties":{"topic":"alerts","signal":"true"},)"
            R"("frequencyProperties":{"cron":"0 0 9 ? * MON-FRI"}})");
}

TEST(BuildSchedule, SubscriptionServicesAndRefusals) {
  const std::string script_refusal =
      "refused: a script-backed type runs on a schedule and cannot push: pass a cron, never live";
  const std::string vask_refusal =
      "refused: a vask-backed type supports scheduled refresh only: pass a cron, never live";
  // Builds the expected body for a subscription. The parameters are given as service, frequency,
  // type and cron, but the type comes before the frequency in the text, so the arguments to format
  // are in a different order from the parameters.
  auto body = [](std::string_view service, std::string_view frequency, std::string_view type_json,
                 std::string_view cron) {
    return fmt::format(
        R"({{"call":{{"serviceName":"{}","parameters":{{"requestBody":{{"name":"v","dataSpec":{{"type":{}}}}}}}}},)"
        R"("frequency":"{}","destinationChannelId":"C","eventProperties":{{"topic":"t"}},)"
        R"("frequencyProperties":{{"cron":"{}"}}}})",
        service, type_json, frequency, cron);
  };
  // A cron without a value asks for a live push, while an empty cron is still a cron: "Position"
  // gives CRON with "" in one row and PUSH in the next. The script check comes before the vask
  // flag, so "job:daily" with the flag set gets the script refusal without a cron and
  // scriptRequestData with one. A type that is not a string cannot be a script type.
  const struct {
    const char* type_json;
    std::optional<std::string> cron;
    bool vask;
    std::string want;
  } cases[] = {
      {R"("job:daily")", std::nullopt, true, script_refusal},  // script text first
      {R"("job:daily")", std::nullopt, false, script_refusal},
      {R"("Position")", std::nullopt, true, vask_refusal},
      {R"("job:daily")", "0 0 0 * * ?", true, body("scriptRequestData", "CRON", R"("job:daily")", "0 0 0 * * ?")},
      {R"("Position")", "0 0 0 * * ?", true, body("vaskRequestData", "CRON", R"("Position")", "0 0 0 * * ?")},
      {R"("Position")", "", false, body("Keld:dataview:requestData", "CRON", R"("Position")", "")},
      {R"("Position")", std::nullopt, false, body("Keld:dataview:requestData", "PUSH", R"("Position")", "")},
      {"7", std::nullopt, false, body("Keld:dataview:requestData", "PUSH", "7", "")},  // not a string
  };
  for (const auto& c : cases) {
    EXPECT_EQ(built({sc::NewSchedule::Subscription{"C", "t", c.cron, request_of_type(c.type_json), c.vask}}), c.want)
        << c.type_json;
  }
  // No dataSpec at all: a live push.
  EXPECT_EQ(built({sc::NewSchedule::Subscription{"C", "t", std::nullopt, json::Value(json::Object{}), false}}),
            R"({"call":{"serviceName":"Keld:dataview:requestData","parameters":{"requestBody":{}}},"frequency":"PUSH",)"
            R"("destinationChannelId":"C","eventProperties":{"topic":"t"},"frequencyProperties":{"cron":""}})");
}

// Running a listed call posts a new schedule made from it, rather than addressing the old one: the
// id is left out, the frequency becomes ONCE and the cron is emptied. The parameters and event
// properties pass through unchanged, so 1.50 keeps its zero and the array under z stays.
TEST(ScheduleBody, RunsTheListedCallOnce) {
  auto listing = sc::decode_listing(
      R"([{"scheduledCall":{"scheduleId":"s","call":{"serviceName":"vaskRequestData","parameters":{"requestBody":{"n":1.50}}},)"
      R"("frequency":"CRON","frequencyProperties":{"cron":"0 0 0 * * ?"},"destinationChannelId":"D",)"
      R"("eventProperties":{"topic":"t","z":[1]}}}])");
  ASSERT_TRUE(listing);
  const auto r = sc::schedule_body(listing->calls.at(0));
  EXPECT_EQ(r.method, auth::RestMethod::Post);
  EXPECT_EQ(r.path, "/api/mcp/scheduled");
  EXPECT_EQ(r.body, R"({"call":{"serviceName":"vaskRequestData","parameters":{"requestBody":{"n":1.50}}},)"
                    R"("frequency":"ONCE","destinationChannelId":"D","eventProperties":{"topic":"t","z":[1]},)"
                    R"("frequencyProperties":{"cron":""}})");
}

// The id is percent-encoded so that it cannot add segments, a query or a fragment to the path. A
// percent sign is encoded as well: "%2F" becomes "%252F" and decodes back to the id as given, not
// to a slash.
TEST(DeleteRequest, TheIdIsOnePathSegment) {
  const struct {
    const char* id;
    const char* want;
  } cases[] = {
      {"abc", "/api/mcp/scheduled/abc"},
      {"11111111-0000-0000-0000-000000000001", "/api/mcp/scheduled/11111111-0000-0000-0000-000000000001"},
      {"../../admin/users", "/api/mcp/scheduled/..%2F..%2Fadmin%2Fusers"},
      {"a?b#c d%2F", "/api/mcp/scheduled/a%3Fb%23c%20d%252F"},
      {"", "refused: the schedule id cannot stand in a path: empty path segment"},
      {"..", nullptr},
      {".", nullptr},
  };
  // A null want means the request must be refused, whatever the wording. Encoding leaves dots as
  // they are, so an id of "." or ".." would still act as a step in the path and has to be refused;
  // dots within a longer segment are kept.
  for (const auto& c : cases) {
    auto r = sc::delete_request(c.id);
    if (c.want == nullptr) {
      EXPECT_FALSE(r) << c.id;
      continue;
    }
    const std::string got = r ? r->path : "refused: " + r.error();
    EXPECT_EQ(got, c.want);
    if (r) {
      EXPECT_EQ(r->method, auth::RestMethod::Delete);
      EXPECT_FALSE(r->body);
    }
  }
}

TEST(DecodeEntry, OneValueWithAScheduleId) {
  auto e = sc::decode_entry(R"( {"scheduledCall":{"scheduleId":"s1","call":{"serviceName":"echo"}},"infoStatus":"OK"} )");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->schedule_id, "s1");
  EXPECT_EQ(e->service_name, "echo");
  EXPECT_EQ(e->status.kind, sc::ScheduleStatus::Kind::Ok);
  // The refusals cover blank text, two values in a row, a missing or empty id, the empty array
  // form, text that is no JSON value, and a wrongly typed field.
  for (std::string_view bad : {"", "  ", R"({"scheduledCall":{"scheduleId":"a"}} {})", R"({"scheduledCall":{}})",
                               R"({"scheduledCall":{"scheduleId":""}})", "[]", "],[", R"({"nextTriggerTimestamp":1.5})"})
    EXPECT_FALSE(sc::decode_entry(bad)) << bad;
}

// A new schedule's reply is read in one pass, with the answers and the
// logged lines of the listing's rules applied to the body as the listing's
// one entry (what it was read as before: checked whole, then wrapped in a
// listing and read again).
TEST(DecodeEntry, OnePassWithTheListingsAnswersAndLines) {
  const auto describe = [](const std::optional<sc::ScheduledCall>& c) -> std::string {
    if (!c) return "none";
    return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", c->schedule_id, c->service_name, json::to_text(c->parameters),
                       c->frequency == sc::FrequencyKind::parse("CRON"), c->cron.value_or("<none>"),
                       c->destination_channel_id, json::to_text(c->event_properties),
                       c->user_id ? std::to_string(*c->user_id) : "<none>", static_cast<int>(c->status.kind),
                       c->info_text, c->next_trigger_timestamp);
  };
  // What the reply was read as before: the body checked whole, then read as
  // the only entry of a listing.
  const auto as_listing_entry = [](std::string_view body) -> std::optional<sc::ScheduledCall> {
    // The body is checked alone first, because the brackets added below could turn text that is
    // not a single value into a valid list: two objects with a comma between them would pass as
    // two entries.
    if (!json::parse(body)) return std::nullopt;
    auto list = sc::decode_listing("[" + std::string(body) + "]");
    // A list whose only entry is dropped fails as a whole, so a refused entry ends here as an
    // error, with its reason already in the log.
    if (!list || list->calls.empty()) return std::nullopt;
    return std::move(list->calls.front());
  };
  // Gives the stated number of nested arrays. Inside the object that holds them, 125 make a depth
  // of 126, which is read, and 127 make 128, which is beyond the limit.
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    std::string body;
    std::uint64_t passes;  // 1, or 2 when a refused entry is read again from its text for its logged reason
    bool nameless = false;  // it reads and names no schedule: one line, in one pass
  };
  const Case cases[] = {
      {R"({"scheduledCall":{"scheduleId":"s1","call":{"serviceName":"echo","parameters":{"input":"x","input":"y","n":1.50,"v":0.000001}},)"
       R"("eventProperties":{"topic":"t","topic":"u","signal":true},"frequency":"CRON","frequencyProperties":{"cron":"0 * * * * ?"},)"
       R"("userId":-0,"destinationChannelId":"ch"},"infoStatus":"OK","infoText":"\u00e9","nextTriggerTimestamp":7})",
       1},
      {"\n  [[\"b\",null,\"CRON\",\"d\",null,{\"cron\":\"\"}],5,\"PENDING\",\"t\"]\t\r\n", 1},
      {R"({"x":1,"x":2,"scheduledCall":{"scheduleId":"a","y":[{"z":1,"z":2}]}})", 1},
      {R"({"scheduledCall":{"scheduleId":"","call":null}})", 1, true},
      {R"({"nextTriggerTimestamp":1})", 1, true},
      {"[]", 1, true},
      {R"({"scheduledCall":{"scheduleId":"a"},"x":)" + nested(125) + "}", 1},
      // Refused by the entry's records: logged, positions in the value's own text.
      {"\n\n   {\"nextTriggerTimestamp\":1.5}  \n", 2},
      {R"({"scheduledCall":{"scheduleId":"a","scheduleId":"b"}})", 2},
      {R"({"scheduledCall":{"scheduleId":"a"},"scheduledCall":{"scheduleId":"b"}})", 2},
      {R"({"scheduledCall":{"scheduleId":"a","call":{"serviceName":"x","serviceName":"y"}}})", 2},
      {R"({"scheduledCall":{"scheduleId":"a","userId":1e3}})", 2},
      {R"({"scheduledCall":{"call":")" + std::string(600, 'q') + R"("}})", 2},
      {R"([{"scheduleId":"a"},1,"OK","t","extra"])", 2},
      {"5", 2},
      {"null", 2},
      // Not exactly one JSON value within the nesting limit: nothing, no line.
      {R"({"scheduledCall":{"scheduleId":"a"},"x":)" + nested(127) + "}", 1},
      {R"({"scheduledCall":{"scheduleId":"a"}} {})", 1},
      {R"({"scheduledCall":{"scheduleId":"a"})", 1},
      {"", 1},
      {"  ", 1},
  };
  std::size_t read = 0;
  for (const Case& c : cases) {
    // The expected answer and lines are taken first, under a log capture of their own that ends
    // with the block, so the two readings' lines do not mix.
    std::vector<std::string> want_lines;
    std::string want;
    {
      base_testing::LogCapture log;
      want = describe(as_listing_entry(c.body));
      for (const auto& l : log.lines()) want_lines.push_back(l.message);
    }
    base_testing::LogCapture log;
    // The counter is a running total and the reference reading above has already raised it, so it
    // is sampled just before the call and only the difference is checked.
    const std::uint64_t before = json::reader_passes();
    const std::string got = describe(sc::decode_entry(c.body));
    EXPECT_EQ(json::reader_passes() - before, c.passes) << c.body;
    EXPECT_EQ(got, want) << c.body;
    std::vector<std::string> lines;
    for (const auto& l : log.lines()) lines.push_back(l.message);
    EXPECT_EQ(lines, want_lines) << c.body;
    // A second pass stands for one logged reason and a nameless entry for one line of its own. So
    // an entry that reads gives 0, a refused one 2 - 1 = 1, a nameless one 0 + 1 = 1, and
    // malformed text 0.
    EXPECT_EQ(lines.size(), c.passes - 1 + (c.nameless ? 1 : 0)) << c.body;
    if (want != "none") ++read;
  }
  // Guards against agreement on nothing: if both readings answered "none" throughout, the
  // comparisons above would still hold. The four are the first three cases and the one with 125
  // nested arrays.
  EXPECT_EQ(read, 4u);
}

// An event counts only with the exact type id and a schedule id that is a non-empty string. The
// other fields are lenient: a status of 5 leaves the status unset and a verb of 1 gives an empty
// verb, but the event is still reported.
TEST(StatusEvent, ByTable) {
  struct Case {
    std::string_view event;
    std::optional<sc::ScheduleInfo> info;
  };
  using St = sc::ScheduleStatus;
  const Case cases[] = {
      {R"({"eventTypeId":"ScheduledMcpInfo","scheduleId":"s","verb":"RUN","status":"ERROR","text":"boom"})",
       sc::ScheduleInfo{"s", "RUN", St::parse("ERROR"), "boom"}},
      {R"({"eventTypeId":"ScheduledMcpInfo","scheduleId":"s","status":5})", sc::ScheduleInfo{"s", "", std::nullopt, ""}},
      {R"({"eventTypeId":"ScheduledMcpInfo","scheduleId":"s","status":"ok","verb":1})",
       sc::ScheduleInfo{"s", "", St::parse("ok"), ""}},
      {R"({"eventTypeId":"ScheduledMcpInfo","scheduleId":""})", std::nullopt},
      {R"({"eventTypeId":"ScheduledMcpInfo","scheduleId":7})", std::nullopt},
      {R"({"eventTypeId":"scheduledmcpinfo","scheduleId":"s"})", std::nullopt},
      {R"({"scheduleId":"s"})", std::nullopt},
  };
  for (const Case& c : cases) {
    // The table holds just the inner event; the reader expects it under "event" in the channel's
    // envelope, and a body without that member gives nothing.
    const std::string body = fmt::format(R"({{"channelId":"c","event":{}}})", c.event);
    EXPECT_EQ(sc::on_status_event(body), c.info) << c.event;
  }
  EXPECT_FALSE(sc::on_status_event("not json"));
  EXPECT_FALSE(sc::on_status_event(R"({"channelId":"c"})"));
}

// Only PENDING and OK in exact upper case count as active, so "ok", an empty status and ERROR are
// left out. Of a to e, a and c remain, in listing order.
TEST(ActiveCalls, PendingAndOkInOrder) {
  auto listing = sc::decode_listing(R"([
    {"scheduledCall":{"scheduleId":"a"},"infoStatus":"PENDING"},
    {"scheduledCall":{"scheduleId":"b"},"infoStatus":"ERROR"},
    {"scheduledCall":{"scheduleId":"c"},"infoStatus":"OK"},
    {"scheduledCall":{"scheduleId":"d"},"infoStatus":""},
    {"scheduledCall":{"scheduleId":"e"},"infoStatus":"ok"}
  ])");
  ASSERT_TRUE(listing) << listing.error();
  const auto active = sc::active_calls(listing->calls);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0]->schedule_id, "a");
  EXPECT_EQ(active[1]->schedule_id, "c");
  // The result points into the listing's own calls instead of copying them, so the listing must
  // outlive it and its vector must not be changed meanwhile.
  EXPECT_EQ(active[0], &listing->calls[0]);
}

}  // namespace
