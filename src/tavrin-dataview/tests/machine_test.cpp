/*
 * Drives DataViewMachine directly on one thread, without a network. Requests become jobs with
 * local ids, poll tells the machine whether it is online, submit_outbound hands the calls to a
 * FakeSubmitter, and on_reply brings each reply back under its local id. The Submitted list links
 * local ids to REST ids, while rest.calls keeps the request and its finish step, which rest.reply
 * runs. Nothing goes out until a poll has passed a true flag. The data tests cover resubmission,
 * failures and timing lines; the Catalogue tests cover the warm-up, folding and caching.
 */
#include "tavrin-dataview/machine.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "log_capture.hpp"
#include "machine_support.hpp"

namespace tavrin_dataview {
namespace {

using testing::FakeSubmitter;
using testing::tool_of;
using testing::tool_text;
using testing::tree_reply;
using testing::view;

// Compares the whole message, so these tests pin the exact wording, level and target. Where part
// of a line varies, such as a retry delay, the tests use any_contains instead.
bool logged(const LogCapture& log, base::log::Level level, std::string_view target, std::string_view message) {
  for (const auto& l : log.lines()) {
    if (l.level == level && l.target == target && l.message == message) return true;
  }
  return false;
}

TEST(DataViewMachine, OfflineRequestsWaitThenGoOutInOrderWithTheWarmUp) {
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  // Data and catalogue requests draw their ids from one sequence, hence 1 here and 2 for the roles
  // request.
  EXPECT_EQ(m.request_data("tab", view("v")), 1u);
  EXPECT_EQ(m.request_roles("Trade"), 2u);
  EXPECT_TRUE(m.submit_outbound(rest).empty());
  m.poll(false, false);
  EXPECT_TRUE(m.submit_outbound(rest).empty());
  m.poll(true, false);
  const auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].local, 1u);
  EXPECT_EQ(sent[1].local, 2u);
  EXPECT_EQ(sent[2].local, 3u);  // the warm-up
  EXPECT_EQ(tool_of(rest.calls[0].request), "Keld:dataview:requestData");
  // The data call has priority 1 and a finish step that decodes its body. The roles call has
  // priority 2 and no finish step, so its reply reaches on_reply with the body still in it.
  EXPECT_EQ(rest.calls[0].request.priority, 1);
  EXPECT_TRUE(rest.calls[0].finish);
  EXPECT_EQ(tool_of(rest.calls[1].request), "Keld:dataview:availableRoles");
  EXPECT_EQ(rest.calls[1].request.priority, 2);
  EXPECT_FALSE(rest.calls[1].finish);
  EXPECT_EQ(tool_of(rest.calls[2].request), "Keld:dataview:availableTypes");
  // Online for good: a later poll with no flags does not hold requests back.
  m.poll(false, false);
  m.request_roles("X");
  EXPECT_EQ(m.submit_outbound(rest).size(), 1u);
}

TEST(DataViewMachine, ResubmissionWithdrawsTheOlderRequest) {
  LogCapture log;
  DataViewMachine offline(ToolSource::Keld);
  offline.request_data("k", view("a"));
  EXPECT_EQ(offline.cancel("other"), (CancelCounts{0, 0}));
  // Same key while offline: the first request is still queued, so it is replaced rather than
  // joined, pending_count stays 1 and the warning counts 0 in flight and 1 queued.
  offline.request_data("k", view("b"));
  EXPECT_EQ(offline.pending_count(), 1u);
  EXPECT_TRUE(logged(log, base::log::Level::Warn, kMachineLog,
                     "[tavrin-dataview] 'k' resubmitted (RequestId(2)) with 0 in flight and 1 queued: the older reply "
                     "is dropped on arrival, its worker stays held"));

  DataViewMachine m(ToolSource::Vask);
  FakeSubmitter rest;
  m.poll(false, true);
  m.request_data("k", view("a"));
  // Online, the first request is counted as in flight even though submit_outbound has not run. It
  // can still be withdrawn at this point, so just "b" reaches the submitter.
  const RequestId second = m.request_data("k", view("b"));
  EXPECT_TRUE(logged(log, base::log::Level::Warn, kMachineLog,
                     "[tavrin-dataview] 'k' resubmitted (RequestId(2)) with 1 in flight and 0 queued: the older reply "
                     "is dropped on arrival, its worker stays held"));
  const auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 1u);  // Vask: no warm-up, and only the second call
  EXPECT_EQ(tool_of(rest.calls[0].request), "vaskRequestData");
  EXPECT_NE(rest.calls[0].request.body->find("\"name\":\"b\""), std::string::npos);

  // A call already handed over is dropped on arrival once superseded.
  m.request_data("k", view("c"));
  // The finish step has already decoded this body, but the request for "c" removed the job, so the
  // lookup by local id finds nothing and the payload is discarded.
  m.on_reply(sent[0].local, rest.reply(0, tool_text(tree_reply("n", {{"x", 1}}))));
  EXPECT_TRUE(logged(log, base::log::Level::Debug, kMachineLog,
                     fmt::format("[tavrin-dataview] decoded reply for local id {} has no job (cancelled); dropped",
                                 sent[0].local)));
  EXPECT_TRUE(m.take_data_results().empty());
  (void)second;
}

TEST(DataViewMachine, CancelDiscardsTheLatestUntakenResult) {
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.poll(false, true);
  const RequestId id = m.request_data("k", view("a"));
  const auto sent = m.submit_outbound(rest);
  m.on_reply(sent[0].local, rest.reply(0, tool_text(tree_reply("n", {{"x", 1}}))));
  m.request_data("k", view("b"));  // the untaken result of `id` goes
  for (const auto& r : m.take_data_results()) EXPECT_NE(r.request, id);
}

TEST(DataViewMachine, DecodedPayloadsAreAdopted) {
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.poll(true, true);
  const RequestId data = m.request_data("k", view("a"));
  dataview::DataSpec scope;
  scope.type = "Trade";
  const RequestId values = m.request_values(scope, "desk");
  // The same scope and field as the request before. Values requests are not folded, so each one
  // gets its own call: three of them, the data call and the warm-up make five.
  const RequestId pivot = m.request_values(scope, "desk");
  const RequestId errors = m.request_values(scope, "desk");
  const auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 5u);
  // Call 0 is the warm-up.
  EXPECT_EQ(rest.calls[1].request.priority, 1);
  EXPECT_EQ(rest.calls[2].request.priority, 2);
  m.on_reply(sent[1].local, rest.reply(1, tool_text(tree_reply("n", {{"x", 1}}))));
  // The values are the row keys ordered by falling count: a=1, b=5, c=3 comes out as b, c, a.
  m.on_reply(sent[2].local, rest.reply(2, tool_text(tree_reply("desk", {{"a", 1}, {"b", 5}, {"c", 3}}))));
  // A pivot holds no list of values, so it has to end as a Failed answer and not as an empty list.
  m.on_reply(sent[3].local, rest.reply(3, tool_text(R"({"pivot":{}})")));
  // Several errors are joined with "; " into the single message a Failed answer carries.
  m.on_reply(sent[4].local, rest.reply(4, tool_text(R"({"errors":["e1","e2"]})")));

  const auto data_results = m.take_data_results();
  ASSERT_EQ(data_results.size(), 1u);
  EXPECT_EQ(data_results[0].request, data);
  ASSERT_TRUE(data_results[0].tree());
  EXPECT_EQ(data_results[0].tree()->rows.at(0).key, "x");

  const auto cat = m.take_catalogue_results();
  ASSERT_EQ(cat.size(), 3u);
  EXPECT_EQ(cat[0], (CatalogueResult{CatalogueResult::Values{"desk", {"b", "c", "a"}}, values}));
  EXPECT_EQ(cat[1], (CatalogueResult{CatalogueResult::Failed{"the values request answered a pivot"}, pivot}));
  EXPECT_EQ(cat[2], (CatalogueResult{CatalogueResult::Failed{"e1; e2"}, errors}));
}

// A refusal is the view's answer at once; a failure that may pass is asked
// for again instead (data_retry_test.cpp follows it to its answer).
TEST(DataViewMachine, FailedOutcomesOfDataRequests) {
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.poll(false, true);
  struct Case {
    auth::RestOutcome outcome;
    std::string error;  // empty: retried, no result yet
  };
  std::vector<Case> cases;
  cases.push_back({auth::outcome::Binary{200, {}}, "unexpected binary reply (HTTP 200)"});
  // This transport failure and the timeout reply below count as passing troubles and are retried.
  // The binary reply, the "failed" text, the 404 and the errors list are final.
  cases.push_back({auth::outcome::Failed{"boom"}, ""});
  cases.push_back({auth::outcome::Reply{200, R"({"timeout":true})"}, ""});
  cases.push_back({auth::outcome::Reply{200, R"({"failed":"no tool"})"}, "no tool"});
  cases.push_back({auth::outcome::Reply{404, R"({"message":"no such tool"})"}, "HTTP 404: no such tool"});
  cases.push_back({tool_text(R"({"errors":["the view names no type"]})"), "the view names no type"});
  // The warm-up queued by poll takes a local id but no RequestId, so case i gets request id i + 1.
  for (std::size_t i = 0; i < cases.size(); ++i) m.request_data(fmt::format("k{}", i), view("v"));
  const auto sent = m.submit_outbound(rest);
  std::size_t first = 0;
  while (!rest.calls[first].finish) ++first;  // past the warm-up
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::size_t call = first + i;
    // Pairs the two lists by REST id, since on_reply needs the local id and rest.calls does not
    // hold it.
    auto it = std::find_if(sent.begin(), sent.end(), [&](const Submitted& s) { return s.rest == rest.calls[call].id; });
    m.on_reply(it->local, rest.reply(call, cases[i].outcome));
  }
  const auto results = m.take_data_results();
  std::vector<std::string> answered, retried;
  // Splits the keys by expected fate: k0, k3, k4 and k5 are answered, k1 and k2 are retried.
  for (std::size_t i = 0; i < cases.size(); ++i) (cases[i].error.empty() ? retried : answered).push_back(fmt::format("k{}", i));
  ASSERT_EQ(results.size(), answered.size());
  // r moves on just for answered cases, because retried ones leave no result. Case 3, for example,
  // is checked against results[1] and request id 4.
  for (std::size_t i = 0, r = 0; i < cases.size(); ++i) {
    if (cases[i].error.empty()) continue;
    ASSERT_TRUE(results[r].failure());
    EXPECT_EQ(results[r].request, i + 1);
    EXPECT_EQ(results[r++].failure()->errors, std::vector<std::string>{cases[i].error});
  }
  EXPECT_EQ(m.retrying().data, retried);
}

TEST(DataViewMachine, AHookedReplyWithoutItsPayloadIsADecoderFaultNotReDecoded) {
  LogCapture log;
  // Vask sends no warm-up, so sent[0] and sent[1] are the two data calls.
  DataViewMachine m(ToolSource::Vask);
  FakeSubmitter rest;
  m.poll(false, true);
  const RequestId a = m.request_data("a", view("a"));
  const RequestId b = m.request_data("b", view("b"));
  const auto sent = m.submit_outbound(rest);
  auth::RestReply none;
  none.outcome = auth::outcome::Reply{200, ""};  // the body went to the finish step
  m.on_reply(sent[0].local, std::move(none));
  auth::RestReply odd;
  odd.outcome = auth::outcome::Reply{200, ""};
  // An int stands for a payload of the wrong type, as opposed to the absent payload above.
  odd.payload = auth::Payload::of(42);
  m.on_reply(sent[1].local, std::move(odd));
  EXPECT_TRUE(logged(log, base::log::Level::Warn, kReplyLog,
                     "[tavrin-dataview] reply payload of an unexpected type; decoding inline"));
  const auto results = m.take_data_results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].request, a);
  EXPECT_EQ(results[1].request, b);
  // Both requests must still get an answer; with the body gone there is nothing left to decode, so
  // the answer is a failure.
  for (const auto& r : results) EXPECT_EQ(r.failure()->errors, std::vector<std::string>{"the reply's decoder failed"});
  // A reply for a local id without a job changes nothing.
  m.on_reply(999, auth::RestReply{});
  EXPECT_TRUE(logged(log, base::log::Level::Debug, kMachineLog,
                     "[tavrin-dataview] reply for local id 999 has no job (cancelled); dropped"));
}

TEST(DataViewMachine, TimingLines) {
  LogCapture log;
  // No request is made, so ids 7, 8 and 9 have no job. The timing line has to be written all the
  // same.
  DataViewMachine m(ToolSource::Keld);
  auth::RestReply slow;
  slow.outcome = auth::outcome::Reply{200, "{}"};
  // The slow limit lies here: 1000 ms in the queue is reported as SLOW, the 999 ms of the next
  // reply is not.
  slow.queued_ms = 1000;
  m.on_reply(7, std::move(slow));
  auth::RestReply fine;
  fine.outcome = auth::outcome::Binary{204, {}};
  fine.queued_ms = 999;
  // Five seconds on the wire do not make a reply slow; in these cases it is waiting in the queue
  // or for admission that does.
  fine.request_ms = 5000;
  fine.finish_ms = 3;
  m.on_reply(8, std::move(fine));
  auth::RestReply failed;
  failed.outcome = auth::outcome::Failed{"x"};
  // Admission time alone is enough for a SLOW line, and a failed reply is measured like any other,
  // with "failed" in place of a status.
  failed.admission_ms = 1200;
  m.on_reply(9, std::move(failed));
  EXPECT_TRUE(logged(log, base::log::Level::Warn, kReplyLog,
                     "[tavrin-dataview/Keld] SLOW reply #7 (200): queued 1000 ms | admission 0 ms | wire 0 ms | decode 0 ms"));
  EXPECT_TRUE(logged(log, base::log::Level::Info, kReplyLog,
                     "[tavrin-dataview/Keld] reply #8 (204 (binary)): queued 999 ms | admission 0 ms | wire 5000 ms | decode 3 ms"));
  EXPECT_TRUE(logged(log, base::log::Level::Warn, kReplyLog,
                     "[tavrin-dataview/Keld] SLOW reply #9 (failed): queued 0 ms | admission 1200 ms | wire 0 ms | decode 0 ms"));
}

// ---- catalogue ----------------------------------------------------------------

TEST(Catalogue, WarmUpFoldsTypesRequestsAndFillsTheCache) {
  LogCapture log;
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.poll(true, false);
  // poll has already queued the warm-up, so this request joins it and a single call goes out.
  const RequestId folded = m.request_types();
  auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 1u);
  m.on_reply(sent[0].local, rest.reply(0, tool_text(R"({"dataTypes":[{"type":"T"}]})")));
  // With a request folded in, the reply is that request's answer, and the "landed" line is left
  // out. It appears when the warm-up lands with nobody waiting.
  EXPECT_FALSE(logged(log, base::log::Level::Info, kMachineLog, "[tavrin-dataview] the catalogue warm-up landed: 1 type(s)"));
  // Answered from the cache the reply filled: no call goes out, and the result queues behind the
  // folded one.
  const RequestId cached = m.request_types();
  EXPECT_TRUE(m.submit_outbound(rest).empty());
  const std::vector<DataTypeEntry> types{{"T", "T", ""}};
  EXPECT_EQ(m.take_catalogue_results(), (std::vector<CatalogueResult>{{CatalogueResult::Types{types}, folded},
                                                                      {CatalogueResult::Types{types}, cached}}));
}

// A failed warm-up's warning says how the answer failed (status, body
// length, the decoder's error) and never the service's message.
TEST(Catalogue, AFailedWarmUpWarningNamesTheFailureNeverTheBody) {
  // The word "salary" marks the service's text, so finding it in a log line means the body leaked.
  const std::string body = R"({"message":"no access for bo@x, salary 120000"})";
  struct Case {
    auth::RestOutcome outcome;
    std::string warning;
  };
  // Even a 403 is retried for the warm-up, while a data request takes a 404 as its final answer.
  const std::vector<Case> cases = {
      {auth::outcome::Reply{500, body},
       fmt::format("[tavrin-dataview] the catalogue warm-up failed (HTTP 500, {} bytes); trying again", body.size())},
      {auth::outcome::Reply{403, body},
       fmt::format("[tavrin-dataview] the catalogue warm-up failed (HTTP 403, {} bytes); trying again", body.size())},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a line from the previous case cannot satisfy or spoil the
    // checks.
    LogCapture log;
    DataViewMachine m(ToolSource::Keld);
    FakeSubmitter rest;
    m.poll(true, true);
    auto sent = m.submit_outbound(rest);
    ASSERT_EQ(sent.size(), 1u);
    m.on_reply(sent[0].local, rest.reply(0, c.outcome));
    EXPECT_TRUE(log.any_contains(c.warning)) << c.warning;
    // Looks at every captured line and not just the warning, since the body must not leak through
    // another message either.
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("salary"), std::string::npos) << line.message;
  }
}

TEST(Catalogue, WarmUpLandsOnceAndAFailedOneOnlyWarns) {
  LogCapture log;
  {
    DataViewMachine m(ToolSource::Keld);
    FakeSubmitter rest;
    m.poll(true, true);
    // A repeated online poll must not queue a second warm-up.
    m.poll(true, true);
    auto sent = m.submit_outbound(rest);
    ASSERT_EQ(sent.size(), 1u);
    m.on_reply(sent[0].local, rest.reply(0, tool_text(R"({"dataTypes":[{"type":"A"},{"type":"B"}]})")));
    EXPECT_TRUE(logged(log, base::log::Level::Info, kMachineLog, "[tavrin-dataview] the catalogue warm-up landed: 2 type(s)"));
    // Nobody asked for the types, so landing fills the cache without producing a result.
    EXPECT_TRUE(m.take_catalogue_results().empty());
  }
  {
    DataViewMachine m(ToolSource::Keld);
    FakeSubmitter rest;
    m.poll(true, true);
    auto sent = m.submit_outbound(rest);
    m.on_reply(sent[0].local, rest.reply(0, auth::outcome::Failed{"down"}));
    EXPECT_TRUE(log.any_contains("[tavrin-dataview] the catalogue warm-up failed (transport: down); trying again in "));
    EXPECT_TRUE(m.take_catalogue_results().empty());
    // Must not wait for the warm-up's retry time.
    m.request_types();  // not cached: a dialog's call asks at once
    EXPECT_EQ(m.submit_outbound(rest).size(), 1u);
  }
  {
    // A failed warm-up is asked for again with backoff on the pump's clock;
    // its answer fills the cache.
    const std::int64_t t0 = 1'700'000'000'000;
    DataViewMachine m(ToolSource::Keld);
    FakeSubmitter rest;
    // The clock is set before the failure arrives because the retry time is counted from it.
    m.set_now(t0);
    m.poll(true, true);
    auto sent = m.submit_outbound(rest);
    ASSERT_EQ(sent.size(), 1u);
    // The JSON is cut short on purpose: an answer that cannot be decoded is retried just like a
    // transport failure.
    m.on_reply(sent[0].local, rest.reply(0, tool_text(R"({"dataTypes":[{"type":"A"},)")));
    ASSERT_TRUE(m.next_deadline());
    // The first delay may fall anywhere from 750 to 1000 ms, so the test reads the due time back
    // instead of computing it.
    const std::int64_t due = *m.next_deadline();
    EXPECT_GE(due, t0 + 750);
    EXPECT_LE(due, t0 + 1000);
    // One millisecond early nothing may go out; at the due time itself the call is sent. Each step
    // sets the clock first and then polls.
    m.set_now(due - 1);
    m.poll(false, true);
    EXPECT_TRUE(m.submit_outbound(rest).empty());
    m.set_now(due);
    m.poll(false, true);
    sent = m.submit_outbound(rest);
    ASSERT_EQ(sent.size(), 1u);
    // rest.calls keeps growing, so the retry is call 1 there, while sent holds just the latest
    // batch and has it at 0.
    m.on_reply(sent[0].local, rest.reply(1, tool_text(R"({"dataTypes":[{"type":"A"}]})")));
    // A landed warm-up leaves no retry pending, so the pump has nothing to wake for.
    EXPECT_FALSE(m.next_deadline());
    m.request_types();
    EXPECT_TRUE(m.submit_outbound(rest).empty());  // cached
    EXPECT_EQ(m.take_catalogue_results().size(), 1u);
  }
  {
    // A types request queued before going online covers the warm-up.
    DataViewMachine m(ToolSource::Keld);
    FakeSubmitter rest;
    m.request_types();
    m.poll(false, true);
    EXPECT_EQ(m.submit_outbound(rest).size(), 1u);
  }
}

TEST(Catalogue, FieldsFoldPerExactTypeAndAreCached) {
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.poll(false, true);
  const RequestId a1 = m.request_fields("Trade");
  // Folds into the call for a1, yet both ids get a result of their own.
  const RequestId a2 = m.request_fields("Trade");
  // Type names are compared by exact case, so "trade" neither folds into "Trade" nor shares its
  // cache entry.
  const RequestId lower = m.request_fields("trade");
  auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 3u);  // warm-up, Trade, trade
  m.on_reply(sent[1].local, rest.reply(1, tool_text(R"({"fields":[{"id":"desk"}]})")));
  // A number where the list belongs fails this type alone; the fields cached for "Trade" stay
  // usable.
  m.on_reply(sent[2].local, rest.reply(2, tool_text(R"({"fields":7})")));
  const RequestId a3 = m.request_fields("Trade");
  EXPECT_TRUE(m.submit_outbound(rest).empty());
  const auto results = m.take_catalogue_results();
  // Two replies give four results: one reply answers a1 and a2, the other fails the lower-case
  // type, and a3 comes from the cache.
  ASSERT_EQ(results.size(), 4u);
  const std::vector<dataview::FieldSpec> fields{dataview::FieldSpec("desk")};
  EXPECT_EQ(results[0], (CatalogueResult{CatalogueResult::Fields{"Trade", fields}, a1}));
  EXPECT_EQ(results[1], (CatalogueResult{CatalogueResult::Fields{"Trade", fields}, a2}));
  EXPECT_EQ(results[2].request, lower);
  EXPECT_TRUE(std::get<CatalogueResult::Failed>(results[2].answer).message.starts_with("availableFields: invalid type"));
  EXPECT_EQ(results[3], (CatalogueResult{CatalogueResult::Fields{"Trade", fields}, a3}));
}

TEST(Catalogue, OneShotRequestsAndVaskLocalAnswers) {
  DataViewMachine vask(ToolSource::Vask);
  FakeSubmitter rest;
  vask.poll(true, true);
  // For Vask the machine answers properties, roles and defaults itself with empty lists. Their
  // results are ready before any reply, and just the types and fields calls go out.
  const RequestId p = vask.request_properties("T");
  const RequestId r = vask.request_roles("T");
  const RequestId d = vask.request_defaults("T", "R");
  vask.request_types();
  vask.request_fields("T");
  auto sent = vask.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 2u);  // no warm-up; types and fields still go out
  EXPECT_EQ(tool_of(rest.calls[1].request), "vaskAvailableFields");
  EXPECT_EQ(vask.take_catalogue_results(),
            (std::vector<CatalogueResult>{{CatalogueResult::Properties{"T", {}}, p},
                                          {CatalogueResult::Roles{"T", {}}, r},
                                          {CatalogueResult::Defaults{"T", "R", {}}, d}}));
  vask.on_reply(sent[1].local, rest.reply(1, tool_text(R"({"fields":[]})")));
  // The same type was answered a moment ago, but for Vask it is asked for again, where Keld would
  // use its cache.
  vask.request_fields("T");  // never cached for Vask
  EXPECT_EQ(vask.submit_outbound(rest).size(), 1u);

  DataViewMachine keld(ToolSource::Keld);
  // A submitter of its own, so that the call indexes start again at 0, which is the warm-up.
  FakeSubmitter k;
  keld.poll(false, true);
  const RequestId kp = keld.request_properties("T");
  const RequestId kr = keld.request_roles("T");
  const RequestId kd = keld.request_defaults("T", "R");
  sent = keld.submit_outbound(k);
  ASSERT_EQ(sent.size(), 4u);
  // The number 1 in "values" must come out as the string "1".
  keld.on_reply(sent[1].local, k.reply(1, tool_text(R"({"properties":[{"id":"p","values":[1]}]})")));
  // A null list is a failure and not an empty set of roles.
  keld.on_reply(sent[2].local, k.reply(2, tool_text(R"({"roles":null})")));
  keld.on_reply(sent[3].local, k.reply(3, tool_text(R"({"dataViewSpecs":[{"name":"d"}]})")));
  const auto results = keld.take_catalogue_results();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].request, kp);
  EXPECT_EQ(std::get<CatalogueResult::Properties>(results[0].answer).properties.at(0).values,
            std::vector<std::string>{"1"});
  EXPECT_EQ(results[1].request, kr);
  EXPECT_TRUE(std::get<CatalogueResult::Failed>(results[1].answer).message.starts_with("availableRoles: "));
  EXPECT_EQ(results[2].request, kd);
  EXPECT_EQ(std::get<CatalogueResult::Defaults>(results[2].answer).views.at(0).name, "d");
}

}  // namespace
}  // namespace tavrin_dataview
