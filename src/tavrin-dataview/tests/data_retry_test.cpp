// A view's data request whose answer failed in a way that may pass is sent
// again with backoff on the machine's clock (and at once after a sign-in)
// until an answer reads or is refused; `retrying` names the view while it
// does. The clock is fixed here, so the jittered delays are exact bounds.
#include "tavrin-dataview/machine.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "auth/reply_text.hpp"
#include "log_capture.hpp"
#include "machine_support.hpp"
#include "tavrin-dataview/rows.hpp"

namespace tavrin_dataview {
namespace {

using testing::FakeSubmitter;
using testing::tool_text;
using testing::tree_reply;
using testing::view;

constexpr std::int64_t kT0 = 1'700'000'000'000;

// A machine online with its warm-up answered, so only data calls go out.
struct RetryRig {
  DataViewMachine m{ToolSource::Keld};
  FakeSubmitter rest;
  std::vector<Submitted> sent;  // every submission, in order

  // The sign-in poll queues the types call, which is call 0 of the submitter and is answered here.
  RetryRig() {
    m.set_now(kT0);
    m.poll(true, true);
    submit();
    m.on_reply(sent.back().local, rest.reply(0, tool_text(R"({"dataTypes":[{"type":"Trade"}]})")));
  }
  // Tests that use answer() must send through this and not through the machine: answer() pairs the
  // last entry of sent with the last call of rest, and the two match only while every submission
  // is recorded here. Returns how many calls went out.
  std::size_t submit() {
    const auto out = m.submit_outbound(rest);
    sent.insert(sent.end(), out.begin(), out.end());
    return out.size();
  }
  // The clock is set before the poll because the poll decides by it what is due. Passing signed_in
  // reports a sign-in to that one poll.
  void at(std::int64_t now, bool signed_in = false) {
    m.set_now(now);
    m.poll(signed_in, true);
  }
  // Answers the last call sent.
  void answer(auth::RestOutcome outcome) { m.on_reply(sent.back().local, rest.reply(rest.calls.size() - 1, std::move(outcome))); }
};

// An HTTP 200 is not enough to count as an answer: a tool timeout, an envelope cut short or of the
// wrong type, and a document that does not read are all tried again, as are a lost connection and
// the statuses 408, 429, 502 and 503.
std::vector<auth::RestOutcome> passing_failures() {
  return {
      auth::outcome::Failed{"connection reset by peer"},
      auth::outcome::Reply{503, R"({"message":"down for bo@x"})"},
      auth::outcome::Reply{502, ""},
      auth::outcome::Reply{408, ""},
      auth::outcome::Reply{429, ""},
      auth::outcome::Reply{200, R"({"timeout":true})"},
      auth::outcome::Reply{200, R"({"response":{"text":"{\"tr)"},               // cut short
      auth::outcome::Reply{200, R"({"response":{"text":"x"},"timeout":"true"})"},  // retyped envelope
      tool_text(R"({"tree":{"columns":"two","root":{}}})"),                       // a document that does not read
  };
}

TEST(DataRetry, APassingFailureIsAskedAgainWithBackoffUntilAnAnswerReads) {
  for (const auth::RestOutcome& failure : passing_failures()) {
    SCOPED_TRACE(auth::failure_text(failure));
    RetryRig r;
    const RequestId id = r.m.request_data("tab@1", view("v", {"qty"}));
    ASSERT_EQ(r.submit(), 1u);
    const std::string body = *r.rest.calls.back().request.body;
    r.answer(failure);
    // A passing failure is not handed out as a result; it shows only through retrying().
    EXPECT_TRUE(r.m.take_data_results().empty());
    EXPECT_EQ(r.m.retrying(), (dataview::Retrying{{"tab@1"}, false}));
    // 1 s less up to a quarter at random, then 2 s, each from the failure.
    std::int64_t now = kT0;
    for (const auto& [low, high] : {std::pair{750, 1000}, std::pair{1500, 2000}}) {
      ASSERT_TRUE(r.m.next_deadline());
      const std::int64_t due = *r.m.next_deadline();
      EXPECT_GE(due, now + low);
      EXPECT_LE(due, now + high);
      // One millisecond early sends nothing and the exact time sends, so the deadline itself
      // counts as due.
      r.at(due - 1);
      EXPECT_EQ(r.submit(), 0u) << "not before its time";
      r.at(due);
      ASSERT_EQ(r.submit(), 1u);
      EXPECT_EQ(*r.rest.calls.back().request.body, body) << "the same call again";
      EXPECT_FALSE(r.m.next_deadline()) << "nothing waits while the try is out";
      EXPECT_EQ(r.m.retrying().data, std::vector<std::string>{"tab@1"});
      now = due;
      // Only the first try fails again. The second is left in flight for the good answer below the
      // loop.
      if (low == 750) r.answer(failure);
    }
    r.answer(tool_text(tree_reply("qty", {{"a", 1}})));
    const auto results = r.m.take_data_results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, id) << "the view's own request id, however many tries";
    ASSERT_TRUE(results[0].tree());
    EXPECT_EQ(results[0].tree()->rows.at(0).key, "a");
    EXPECT_EQ(r.m.retrying(), dataview::Retrying{});
    EXPECT_FALSE(r.m.next_deadline());
  }
}

// The delay doubles up to its cap of 30 s and stays there.
TEST(DataRetry, TheDelayIsCappedAt30Seconds) {
  RetryRig r;
  r.m.request_data("k", view("v"));
  r.submit();
  std::int64_t now = kT0;
  std::int64_t last = 0;
  // Uncapped, the waits would start from 1, 2, 4, 8, 16 and 32 s, so the cap takes hold at the
  // sixth failure and nine rounds go past it. The fifth wait is at most 16 s, so the floor of 22.5
  // s checked at the end cannot be met before the cap.
  for (int i = 0; i < 9; ++i) {
    r.answer(auth::outcome::Failed{"refused"});
    const std::int64_t delay = *r.m.next_deadline() - now;
    EXPECT_LE(delay, 30'000);
    last = delay;
    now += delay;
    r.at(now);
    ASSERT_EQ(r.submit(), 1u);
  }
  EXPECT_GE(last, 22'500) << "at the cap, less a quarter at most";
}

TEST(DataRetry, ARefusalIsTheAnswerAtOnce) {
  // A 200 can be a refusal too: a tool that reports failed, or a document that holds errors, is
  // final, while the timeout among the passing failures is not. The text beside each outcome is
  // the whole error the view gets.
  const std::vector<std::pair<auth::RestOutcome, std::string>> refusals = {
      {auth::outcome::Reply{403, ""}, "not authorised (sign in again)"},
      {auth::outcome::Reply{404, R"({"message":"no such tool"})"}, "HTTP 404: no such tool"},
      {auth::outcome::Reply{200, R"({"failed":"the tool broke"})"}, "the tool broke"},
      {tool_text(R"({"errors":["unknown field qty"]})"), "unknown field qty"},
      {auth::outcome::Binary{200, {}}, "unexpected binary reply (HTTP 200)"},
  };
  for (const auto& [outcome, error] : refusals) {
    SCOPED_TRACE(error);
    RetryRig r;
    const RequestId id = r.m.request_data("k", view("v"));
    r.submit();
    r.answer(outcome);
    const auto results = r.m.take_data_results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, id);
    ASSERT_TRUE(results[0].failure());
    EXPECT_EQ(results[0].failure()->errors, std::vector<std::string>{error});
    EXPECT_EQ(r.m.retrying(), dataview::Retrying{});
    EXPECT_FALSE(r.m.next_deadline());
  }
  // A refusal after failures that passed ends the retry too.
  RetryRig r;
  r.m.request_data("k", view("v"));
  r.submit();
  r.answer(auth::outcome::Failed{"reset"});
  r.at(*r.m.next_deadline());
  r.submit();
  r.answer(auth::outcome::Reply{403, ""});
  EXPECT_EQ(r.m.take_data_results().size(), 1u);
  EXPECT_EQ(r.m.retrying(), dataview::Retrying{});
}

TEST(DataRetry, ASignInAsksAtOnceAndKeepsTheCount) {
  RetryRig r;
  r.m.request_data("k", view("v"));
  r.submit();
  r.answer(auth::outcome::Failed{"reset"});
  // 10 ms is well short of the 750 ms the wait takes at the least, so only the sign-in can make
  // this try due.
  r.at(kT0 + 10, true);
  ASSERT_EQ(r.submit(), 1u) << "due at the sign-in";
  r.answer(auth::outcome::Failed{"reset"});
  // The sign-in skips the wait but does not reset the count: after a reset the delay would be at
  // most 1000.
  const std::int64_t delay = *r.m.next_deadline() - (kT0 + 10);
  EXPECT_GE(delay, 1500) << "the second failure in a row waits longer";
  EXPECT_LE(delay, 2000);
}

// With the link down the due try still goes out (the REST path does not
// need it), so no deadline is left in the past.
TEST(DataRetry, ATryIsTakenWithTheLinkDown) {
  RetryRig r;
  r.m.request_data("k", view("v"));
  r.submit();
  r.answer(auth::outcome::Failed{"reset"});
  const std::int64_t due = *r.m.next_deadline();
  // Done by hand because at() always polls with the link up.
  r.m.set_now(due);
  r.m.poll(false, false);
  EXPECT_EQ(r.submit(), 1u);
  EXPECT_FALSE(r.m.next_deadline());
}

TEST(DataRetry, ANewRequestOrACancelEndsTheRetry) {
  {
    LogCapture log;
    RetryRig r;
    r.m.request_data("k", view("a"));
    r.submit();
    r.answer(auth::outcome::Failed{"reset"});
    // Same key, so this takes the place of the failed request, whose waiting try is dropped with
    // it.
    const RequestId second = r.m.request_data("k", view("b"));
    EXPECT_TRUE(log.any_contains("with 0 in flight and 1 queued")) << "the waiting try counts as queued";
    EXPECT_EQ(r.m.retrying(), dataview::Retrying{});
    EXPECT_FALSE(r.m.next_deadline());
    ASSERT_EQ(r.submit(), 1u);
    EXPECT_NE(r.rest.calls.back().request.body->find("\"name\":\"b\""), std::string::npos);
    r.at(kT0 + 60'000);
    EXPECT_EQ(r.submit(), 0u) << "the old call is not sent again";
    // The empty submission above added nothing to sent, so this answers the call for b.
    r.answer(tool_text(tree_reply("g", {{"x", 1}})));
    const auto results = r.m.take_data_results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, second);
  }
  {
    RetryRig r;
    r.m.request_data("k", view("a"));
    r.submit();
    r.answer(auth::outcome::Failed{"reset"});
    // Nothing is in flight, so the 1 is the waiting try. Cancelling it leaves no result behind,
    // not even a failure.
    EXPECT_EQ(r.m.cancel("k"), (CancelCounts{1, 0}));
    EXPECT_EQ(r.m.retrying(), dataview::Retrying{});
    r.at(kT0 + 60'000);
    EXPECT_EQ(r.submit(), 0u);
    EXPECT_TRUE(r.m.take_data_results().empty());
  }
}

// The warning says how the answer failed, never what the service wrote.
TEST(DataRetry, TheWarningNamesTheFailureNeverTheBody) {
  // The word salary is the marker: it stands in most of the bodies below, and the loop searches
  // every captured log line for it, not just the warning.
  const std::string body = R"({"message":"no access for bo@x, salary 120000"})";
  // The byte counts cover the whole body: the cut envelope is 30 bytes, its backslash included.
  // Column 16 is the closing quote of the word salary counted from the inner document's own brace,
  // so that place is in the document and not in the envelope. A lone brace is told as a closed
  // connection, with no place.
  const std::vector<std::pair<auth::RestOutcome, std::string>> cases = {
      {auth::outcome::Reply{503, body}, fmt::format("(HTTP 503, {} bytes); trying again in ", body.size())},
      {auth::outcome::Failed{"connection refused"}, "(transport: connection refused); trying again in "},
      {auth::outcome::Reply{200, R"({"response":{"text":"{\"salary)"},
       "(HTTP 200, 30 bytes; the envelope did not read at line 1 column "},
      {auth::outcome::Reply{200, "{"}, "(HTTP 200, 1 bytes; the connection closed before the tool answered); trying again in "},
      {auth::outcome::Reply{200, R"({"response":{"text":"x"},"timeout":"salary"})"},
       "(HTTP 200, 44 bytes; the envelope did not read at line 1 column "},
      {tool_text(R"({"tree":"salary"})"), "; the document did not read at line 1 column 16); trying again in "},
  };
  for (const auto& [outcome, said] : cases) {
    LogCapture log;
    RetryRig r;
    r.m.request_data("tab@1", view("v"));
    r.submit();
    r.answer(outcome);
    EXPECT_TRUE(log.any_contains("[tavrin-dataview] the data of 'tab@1' failed (")) << said;
    EXPECT_TRUE(log.any_contains(said)) << said;
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("salary"), std::string::npos) << line.message;
  }
}

// What the readers write for an envelope or a document that does not read
// is what the machine takes for an answer not read.
TEST(DataRetry, UnreadAnswersKeepTheirWords) {
  // A body that ends too early has one fixed message, compared whole. A retyped one has a prefix
  // with more text after it, so only its start is compared.
  const ToolReply cut = wire::decode_tool_reply(200, "{");
  ASSERT_TRUE(std::holds_alternative<tool_reply::Failed>(cut));
  EXPECT_EQ(std::get<tool_reply::Failed>(cut).message, wire::kCutShort);
  const ToolReply odd = wire::decode_tool_reply(200, R"({"timeout":"yes"})");
  ASSERT_TRUE(std::holds_alternative<tool_reply::Failed>(odd));
  EXPECT_TRUE(std::get<tool_reply::Failed>(odd).message.starts_with(wire::kUnreadableReply));
  // Cut short, wrong type and the array form of a record: read_rows_direct gives nothing for
  // these, so the failures come from the record road.
  for (std::string_view text : {"{", R"({"tree":"x"})", R"([1,2])"}) {
    const DataResult r = wire::decode_data_response(text, 1);
    ASSERT_TRUE(r.failure()) << text;
    ASSERT_EQ(r.failure()->errors.size(), 1u) << text;
    EXPECT_TRUE(r.failure()->errors[0].starts_with(wire::kUnreadableResponse)) << r.failure()->errors[0];
  }
}

TEST(DataRetry, TheCatalogueIsRetryingUntilTheWarmUpLands) {
  // Built without the rig, whose constructor answers the very call this test lets fail.
  DataViewMachine m(ToolSource::Keld);
  FakeSubmitter rest;
  m.set_now(kT0);
  m.poll(true, true);
  auto sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 1u);
  // A first try in flight is not yet a retry; the flag is set once a try has failed.
  EXPECT_FALSE(m.retrying().catalogue);
  m.on_reply(sent[0].local, rest.reply(0, auth::outcome::Failed{"reset"}));
  EXPECT_TRUE(m.retrying().catalogue);
  // next_deadline() covers the catalogue too, so moving the clock there and polling without a
  // sign-in is enough to send the call again.
  m.set_now(*m.next_deadline());
  m.poll(false, true);
  sent = m.submit_outbound(rest);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(m.retrying().catalogue) << "still missing while the try is out";
  m.on_reply(sent[0].local, rest.reply(1, tool_text(R"({"dataTypes":[{"type":"A"}]})")));
  EXPECT_FALSE(m.retrying().catalogue);
}

}  // namespace
}  // namespace tavrin_dataview
