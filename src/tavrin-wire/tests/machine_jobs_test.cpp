// Schedules and REST jobs: numbering, deferral while not ready, the listing
// and its closed items, status events, the decode of every job kind, and
// the publish-now and listing-job mends.
#include <gtest/gtest.h>

#include "live_support.hpp"

namespace {

using namespace tavrin_wire::test;
using tavrin_wire::DecodedReply;
using tavrin_wire::JobKind;
using tavrin_wire::WireMachine;
using wire::WireEvent;
using wire::WireFailure;

// Only delivers the session event. Tests tick the machine afterwards before they look at the
// requests it sends.
void make_ready(WireMachine& m) {
  std::vector<auth::SessionEvent> e;
  e.push_back(ready_event());
  m.on_session_events(std::move(e));
}

// Answers the open listing job with this listing body.
void answer_listing(WireMachine& m, const std::string& body) {
  // `number` refers into m.jobs, and handling the reply may remove that entry. Hence the copy
  // before the call and the return right after it, with no further step of the loop.
  for (auto& [number, kind] : m.jobs) {
    if (std::holds_alternative<JobKind::Listing>(kind.kind)) {
      const std::uint64_t n = number;
      m.on_rest_reply(n, ok(body));
      return;
    }
  }
  // FAIL() returns from the function it stands in, so this helper must return void. The calling
  // test still runs on after it.
  FAIL() << "no listing job open";
}

// Shows waiting requests as text, such as "#2 POST /api/mcp/scheduled". It does not drain
// outbound_rest, so a test clears that itself before checking what a later step adds. Any method
// other than GET and DELETE shows as POST.
std::vector<std::string> rest_lines(const WireMachine& m) {
  std::vector<std::string> out;
  for (const auto& r : m.outbound_rest) {
    const char* method = r.request.method == auth::RestMethod::Get      ? "GET"
                         : r.request.method == auth::RestMethod::Delete ? "DELETE"
                                                                        : "POST";
    out.push_back(fmt::format("#{} {} {}", r.job, method, r.request.path));
  }
  return out;
}

wire::NewSignal signal() { return {"Desk", "alerts", "ping", "0 0 * * * ?"}; }

// A ready machine at `t0` whose first step asked for the listing.
void ready_at(WireMachine& m, std::int64_t t0) {
  // The clock is set before the session becomes ready, so times measured from that moment count
  // from t0.
  m.now_ms = t0;
  make_ready(m);
  m.tick(t0);
}

// The last event of that kind the machine had for the pane, if any.
template <class E>
std::optional<E> last_event(WireMachine& m) {
  // take_events() empties the machine's list, so events of other kinds are lost too: a test that
  // needs two kinds must take the list once itself. The result is a copy because the taken list
  // ends with the loop.
  std::optional<E> found;
  for (auto& e : m.take_events())
    if (auto* f = std::get_if<E>(&e.event)) found = *f;
  return found;
}

TEST(WireMachineJobs, RequestsMadeBeforeReadyGoOutInOrderAtReadyWithTheirJobNumbers) {
  WireMachine m;
  // Job numbers are given out at the call, before anything can be sent, so the caller can match
  // the result later.
  EXPECT_EQ(m.cancel_schedule("s/1"), 1u);
  EXPECT_EQ(m.create_signal(signal()), 2u);
  EXPECT_EQ(m.request_listing(), 3u);
  m.tick(10);
  EXPECT_TRUE(m.outbound_rest.empty());
  make_ready(m);
  m.tick(20);
  // The schedule id is one encoded path segment.
  EXPECT_EQ(rest_lines(m), (std::vector<std::string>{"#1 DELETE /api/mcp/scheduled/s%2F1",
                                                      "#2 POST /api/mcp/scheduled", "#3 GET /api/mcp/scheduled"}));
  EXPECT_TRUE(std::holds_alternative<JobKind::Cancel>(m.jobs.at(1).kind));
  // The job number travels inside the kind. The key of m.jobs is the REST number; the two agree
  // here only because each call became one request, in order.
  EXPECT_EQ(std::get<JobKind::Create>(m.jobs.at(2).kind).job, 2u);
}

TEST(WireMachineJobs, IdsThatCannotStandAsOnePathSegmentAreRefusedAndNothingIsSent) {
  WireMachine m;
  make_ready(m);
  m.tick(1);
  // Becoming ready already asked for the listing. Clearing it makes an empty outbound_rest below
  // mean that the ids themselves sent nothing.
  m.outbound_rest.clear();
  m.jobs.clear();
  // An empty id would leave the DELETE pointing at the collection, and the dot names are steps
  // within a path, which percent-encoding does not change. Contrast "s/1" above, which encodes to
  // s%2F1 and is sent.
  for (const char* id : {"", ".", ".."}) m.cancel_schedule(id);
  m.follow({"..", "eu"});
  m.tick(2);
  EXPECT_TRUE(m.outbound_rest.empty());
  std::size_t refused = 0;
  for (const WireEvent& e : m.take_events())
    if (const auto* d = std::get_if<WireEvent::JobDone>(&e.event)) {
      ASSERT_FALSE(d->outcome.has_value());
      EXPECT_EQ(d->outcome.error().kind, WireFailure::Kind::Refused);
      EXPECT_EQ(d->outcome.error().text.rfind("the schedule id cannot stand in a path: ", 0), 0u);
      ++refused;
    }
  EXPECT_EQ(refused, 3u);
  // A channel name follows the same rule but has no job to fail, so the refusal lands as an item
  // of the feed.
  const auto landed = m.take_landed();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(std::get<wire::LandedItem::Refused>(landed[0].item).reason, "no such channel");
}

TEST(WireMachineJobs, ALiveScheduleOnlySubscriptionIsRefusedAtOnceAndNeverDeferred) {
  WireMachine m;
  wire::NewSubscription sub{"Desk", "eu", {}, std::nullopt, true};
  // The machine is not ready, when a request would normally be deferred. The empty deferred list
  // shows that the check comes first, and the refused call still uses up a job number.
  EXPECT_EQ(m.create_subscription(sub), 1u);
  EXPECT_TRUE(m.deferred.empty());
  m.tick(1);
  const auto events = m.take_events();
  ASSERT_EQ(events.size(), 2u);  // the refusal, then the first step's connection
  EXPECT_EQ(std::get<WireEvent::Created>(events[0].event).outcome.error(),
            WireFailure::refused("this type publishes on a schedule only -- choose a cron, not live"));
}

TEST(WireMachineJobs, TwoListingRequestsMakeOneGetAndAnOpenListingHoldsTheNext) {
  WireMachine m;
  make_ready(m);
  // Becoming ready wants the listing as well, so three wishes meet in one step and still make a
  // single GET.
  m.request_listing();
  m.request_listing();
  m.tick(1);
  EXPECT_EQ(rest_lines(m).size(), 1u);
  m.outbound_rest.clear();
  m.request_listing();
  m.tick(2);
  EXPECT_TRUE(m.outbound_rest.empty());
  // The wish is kept while the first GET is open. The answer closes that job, and the next tick
  // sends the second.
  EXPECT_TRUE(m.listing_wanted);
  answer_listing(m, "[]");
  m.tick(3);
  // REST numbers count requests sent, not calls made, so the merged requests leave no gap before
  // #2.
  EXPECT_EQ(rest_lines(m), (std::vector<std::string>{"#2 GET /api/mcp/scheduled"}));
}

TEST(WireMachineJobs, AListingThatDropsALiveFeedClosesItWithTheErrorText) {
  WireMachine m;
  make_ready(m);
  m.tick(1);
  m.follow({"Desk", "eu"});
  m.follow({"Desk", "us"});
  // The first listing marks both feeds live and closes neither. A feed has to be seen live before
  // a later listing can close it.
  answer_listing(m, "[" + listing_entry("s1", "Desk", "eu") + "," + listing_entry("s2", "Desk", "us") + "]");
  m.tick(2);
  EXPECT_TRUE(m.live.at({"Desk", "eu"}));
  EXPECT_TRUE(m.take_landed().empty());
  m.request_listing();
  m.tick(3);
  // s1 is still listed but in error, so eu closes as RunFailed with the entry's text. s2 is gone,
  // so us closes with the default reason and no text.
  answer_listing(m, "[" + listing_entry("s1", "Desk", "eu", "ERROR", "run\\nfailed") + "]");
  m.tick(4);
  auto landed = m.take_landed();
  ASSERT_EQ(landed.size(), 2u);
  const auto& eu = std::get<wire::LandedItem::Closed>(landed[0].item);
  EXPECT_EQ(eu.feed, (wire::FeedAddress{"Desk", "eu"}));
  EXPECT_EQ(eu.reason, (wire::ClosedReason{wire::ClosedReason::Kind::RunFailed, "run\nfailed"}));
  EXPECT_EQ(std::get<wire::LandedItem::Closed>(landed[1].item).reason, wire::ClosedReason{});
  const auto events = m.take_events();
  ASSERT_FALSE(events.empty());
  // The failed schedule stays in the listing although its feed was closed.
  EXPECT_EQ(std::get<WireEvent::Listing>(events.back().event).schedules.size(), 1u);
}

TEST(WireMachineJobs, ARemoveStatusEventClosesALiveFollowedFeedAndAsksForTheListing) {
  WireMachine m;
  make_ready(m);
  m.tick(1);
  m.follow({"Desk", "eu"});
  // The status event below names only the schedule id. This listing is what ties s1 to Desk/eu, so
  // without it the machine could not tell which feed to close.
  answer_listing(m, "[" + listing_entry("s1", "Desk", "eu") + "]");
  m.tick(2);
  m.outbound_rest.clear();
  m.on_notification(R"({"channelId":"schedulerEvents","event":{"eventTypeId":"ScheduledMcpInfo","scheduleId":"s1","verb":"Remove"}})");
  m.on_notification(R"({"event":{"eventTypeId":"ScheduledMcpInfo"}})");  // does not read: dropped silently
  EXPECT_TRUE(m.listing_wanted);
  m.tick(3);
  auto landed = m.take_landed();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(std::get<wire::LandedItem::Closed>(landed[0].item).reason, wire::ClosedReason{});
  // The feed keeps its entry, now false: at() would throw if closing had erased it.
  EXPECT_FALSE(m.live.at({"Desk", "eu"}));
}

TEST(WireMachineJobs, APublishNowDeferredBeforeTheFirstReadyWaitsForTheFirstListing) {
  WireMachine m;
  // A publish needs the schedule's listing entry, and before the first listing an unknown id may
  // only mean that nothing has been read yet. So the job waits instead of failing.
  EXPECT_EQ(m.publish_now("s1"), 1u);
  make_ready(m);
  m.tick(1);
  // The GET is #1 although the publish was given job 1 as well: the two kinds of number are
  // counted separately.
  EXPECT_EQ(rest_lines(m), (std::vector<std::string>{"#1 GET /api/mcp/scheduled"}));
  EXPECT_TRUE(m.take_events().size() == 1u);  // only the connection: no NotFound
  m.outbound_rest.clear();
  answer_listing(m, "[" + listing_entry("s1", "Desk", "eu") + "]");
  m.tick(2);
  // The listing now knows s1, so the waiting publish goes out as a new POST with frequency ONCE.
  ASSERT_EQ(rest_lines(m), (std::vector<std::string>{"#2 POST /api/mcp/scheduled"}));
  EXPECT_NE(m.outbound_rest[0].request.body->find(R"("frequency":"ONCE")"), std::string::npos);
  // Once a listing has read, an unknown id is answered NotFound at once.
  const auto job = m.publish_now("nope");
  m.tick(3);
  const auto events = m.take_events();
  ASSERT_FALSE(events.empty());
  const auto& done = std::get<WireEvent::JobDone>(events.back().event);
  EXPECT_EQ(done.job, job);
  EXPECT_EQ(done.outcome.error(), WireFailure::not_found());
}

TEST(WireMachineJobs, ListingJobsAreHandedOverByAFailureAndClearedByAListingThatReads) {
  LogCapture log;
  WireMachine m;
  make_ready(m);
  m.request_listing();  // 1
  m.tick(1);
  answer_listing(m, "[]");
  // A listing that reads settles the jobs waiting for it, so the later failure must name j2 alone
  // and not the first request again.
  EXPECT_TRUE(m.listing_jobs.empty());
  const auto j2 = m.request_listing();
  m.tick(2);
  // The status is 200 here; it is the body that fails to read. That counts as a failed listing
  // just as an error status does.
  answer_listing(m, "{not a list");
  m.tick(3);
  const auto events = m.take_events();
  const auto& failed = std::get<WireEvent::ListingFailed>(events.back().event);
  EXPECT_EQ(failed.jobs, (std::vector<wire::JobNumber>{j2}));
  EXPECT_EQ(failed.text.rfind("bad EnrichedScheduledMcpCall list: ", 0), 0u);
  EXPECT_TRUE(log.any_contains("the last list stands -- trying again in"));
}

// A failed listing's warning says how it failed (status and body length,
// the reader's error) and never the service's message; the pane's notice
// still carries the error's text.
TEST(WireMachineJobs, AFailedListingWarningNamesTheFailureNeverTheBody) {
  // "salary" is the marker: found in any log line, it would show that the reply's text had leaked
  // into the log.
  const std::string body = R"({"message":"no access for bo@x, salary 120000"})";
  struct Case {
    auth::RestOutcome outcome;
    std::string warning;
  };
  // The warning gives the status and the size of the body, which for "{not a list" is 11 bytes.
  // The third case adds the reader's error.
  const std::vector<Case> cases = {
      {auth::outcome::Reply{500, body}, "could not be read (HTTP 500, " + std::to_string(body.size()) + " bytes); the last"},
      {auth::outcome::Reply{400, body}, "could not be read (HTTP 400, " + std::to_string(body.size()) + " bytes); the last"},
      {auth::outcome::Reply{200, "{not a list"},
       "could not be read (HTTP 200, 11 bytes; bad EnrichedScheduledMcpCall list: "},
  };
  for (const Case& c : cases) {
    LogCapture log;
    WireMachine m;
    make_ready(m);
    m.request_listing();
    m.tick(1);
    // answer_listing always replies with status 200, so this loop sends the case's own outcome. It
    // breaks after the reply because the reply may change m.jobs.
    bool answered = false;
    for (auto& [number, kind] : m.jobs)
      if (std::holds_alternative<JobKind::Listing>(kind.kind)) {
        const std::uint64_t n = number;
        m.on_rest_reply(n, c.outcome);
        answered = true;
        break;
      }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(log.any_contains(c.warning)) << c.warning;
    // Every captured line is searched, not just the warning.
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("salary"), std::string::npos) << line.message;
  }
}

// A listing that did not read (cut, retyped, timed out) is asked for again
// with backoff on the machine's clock; the pane learns when, and the later
// listing fills the list in.
TEST(WireMachineJobs, AFailedListingIsAskedForAgainWithBackoff) {
  LogCapture log;
  WireMachine m;
  const std::int64_t t0 = 1'700'000'000'000;
  ready_at(m, t0);
  // A body cut off in the middle of an entry: status 200, but it does not read.
  answer_listing(m, "[{\"id\":");
  m.tick(t0);
  const std::optional<WireEvent::ListingFailed> found = last_event<WireEvent::ListingFailed>(m);
  ASSERT_TRUE(found);
  const auto& failed = *found;
  ASSERT_TRUE(failed.retry_in_ms);
  // The wait varies within a range: 750 to 1000 ms for the first, and at least 1500 ms (three
  // quarters of 2000) after the second failure.
  EXPECT_GE(*failed.retry_in_ms, 750);
  EXPECT_LE(*failed.retry_in_ms, 1000);
  ASSERT_TRUE(m.next_deadline());
  // The machine's deadline and the wait told to the pane must agree: a wait of 800 ms makes it t0
  // + 800. One millisecond earlier nothing is sent, and at the deadline exactly one GET is.
  const std::int64_t due = *m.next_deadline();
  EXPECT_EQ(due, t0 + *failed.retry_in_ms);
  m.outbound_rest.clear();
  m.now_ms = due - 1;
  m.tick(due - 1);
  EXPECT_TRUE(m.outbound_rest.empty());
  m.now_ms = due;
  m.tick(due);
  ASSERT_EQ(rest_lines(m).size(), 1u);
  EXPECT_NE(rest_lines(m)[0].find("GET"), std::string::npos);
  // Sending the retry ends the wait. Only another failure sets a new one, so an open request is
  // not repeated by the clock.
  EXPECT_FALSE(m.listing_retry.deadline());
  // Fails again: the wait doubles; then the listing reads and nothing waits.
  answer_listing(m, "{\"items\":[]}");
  // The second answer was valid JSON but an object, not a list, so it fails as well. The retry is
  // due within a few seconds, ahead of the 15-second deadline below, so next_deadline() gives the
  // retry here.
  ASSERT_TRUE(m.next_deadline());
  EXPECT_GE(*m.next_deadline() - due, 1500);
  m.now_ms = *m.next_deadline();
  m.tick(m.now_ms);
  answer_listing(m, "[]");
  EXPECT_FALSE(m.listing_retry.deadline());
  // What still wakes the machine is the unanswered scheduler subscription.
  EXPECT_EQ(m.next_deadline(), std::optional<std::int64_t>(t0 + 15000));
}

// A listing some of whose entries do not read whole (an entry that names
// no schedule or does not read, a subscription whose view does not read)
// lists the others at once, says how many it lacks and is asked for again
// on the backoff until a listing reads whole.
TEST(WireMachineJobs, AListingThatReadsInPartListsWhatReadAndIsAskedForAgain) {
  LogCapture log;
  WireMachine m;
  const std::int64_t t0 = 1'700'000'000'000;
  ready_at(m, t0);
  const std::string good = listing_entry("a", "Desk", "eu");
  // Without a scheduleId there is nothing to list the entry under, so it is left out.
  const std::string nameless = R"({"scheduledCall":{"destinationChannelId":"Desk"},"infoStatus":"OK"})";
  // This entry has its id, channel and topic; only the view is wrong, a number where an object
  // belongs. The row can stay, without its spec.
  const std::string bad_view =
      R"({"scheduledCall":{"scheduleId":"v","call":{"serviceName":"Keld:dataview:requestData","parameters":{"requestBody":{"dataSpec":5}}},"frequency":"PUSH","destinationChannelId":"Desk","eventProperties":{"topic":"us"}},"infoStatus":"OK"})";
  answer_listing(m, "[" + good + "," + nameless + "," + bad_view + "]");
  m.tick(t0);
  std::optional<WireEvent::Listing> listed = last_event<WireEvent::Listing>(m);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->schedules.size(), 2u);
  EXPECT_EQ(listed->schedules[0].id, "a");
  EXPECT_EQ(listed->schedules[1].id, "v");
  EXPECT_FALSE(listed->schedules[1].spec);
  // Two listed and two unread out of three: "v" counts on both sides, since it is shown but did
  // not read whole.
  EXPECT_EQ(listed->unread, 2u);
  // The retry time comes on the Listing itself, not on a ListingFailed, so the pane gets the rows
  // and the notice together.
  ASSERT_TRUE(listed->retry_in_ms);
  EXPECT_GE(*listed->retry_in_ms, 750);
  EXPECT_LE(*listed->retry_in_ms, 1000);
  EXPECT_TRUE(log.any_contains("2 of the schedule listing's 3 entries did not read whole; the others are listed -- "
                               "trying again in"));
  ASSERT_TRUE(m.next_deadline());
  EXPECT_EQ(*m.next_deadline(), t0 + *listed->retry_in_ms);
  // Its retry asks again; a listing that reads whole ends the wait.
  m.outbound_rest.clear();
  m.now_ms = *m.next_deadline();
  m.tick(m.now_ms);
  ASSERT_EQ(rest_lines(m).size(), 1u);
  // Both entries read whole, so nothing is unread and the backoff ends.
  answer_listing(m, "[" + good + "," + listing_entry("b", "Desk", "us") + "]");
  m.tick(m.now_ms);
  listed = last_event<WireEvent::Listing>(m);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->schedules.size(), 2u);
  EXPECT_EQ(listed->unread, 0u);
  EXPECT_FALSE(listed->retry_in_ms);
  EXPECT_FALSE(m.listing_retry.deadline());
}

TEST(WireMachineJobs, EveryJobKindDecodesByTable) {
  using Outcome = auth::RestOutcome;
  const std::string entry = listing_entry("new-1", "Desk", "eu");
  struct Case {
    JobKind kind;
    Outcome outcome;
    std::string expect;
  };
  // Turns a decoded reply into one line of text, so the whole table can be compared as strings.
  // Errors show through debug(), which quotes the text a rejection carries.
  auto render = [](const DecodedReply& r) -> std::string {
    if (const auto* l = std::get_if<DecodedReply::Listing>(&r.value))
      return l->entries ? fmt::format("listing {}", l->entries->calls.size()) : "listing failed: " + l->entries.error();
    if (const auto* j = std::get_if<DecodedReply::JobResult>(&r.value))
      return fmt::format("job {} {}", j->job, j->outcome ? "OK" : j->outcome.error().debug());
    if (const auto* c = std::get_if<DecodedReply::Created>(&r.value))
      return fmt::format("created {} {}", c->job, c->outcome ? *c->outcome : c->outcome.error().debug());
    return "history";
  };
  // The kind decides what counts as success. A cancel needs only a good status, so the body of the
  // 204 is ignored, while a create must return a schedule: 200 with an empty body is Rejected. A
  // failed connection and a 503 both give Unavailable.
  const Case cases[] = {
      {{JobKind::Listing{}}, Outcome(auth::outcome::Reply{200, "[" + entry + "]"}), "listing 1"},
      {{JobKind::Listing{}}, Outcome(auth::outcome::Reply{404, ""}), "listing failed: NotFound"},
      {{JobKind::Listing{}}, Outcome(auth::outcome::Failed{"reset"}), "listing failed: Unavailable"},
      {{JobKind::Cancel{4}}, Outcome(auth::outcome::Reply{204, "ignored"}), "job 4 OK"},
      {{JobKind::Cancel{4}}, Outcome(auth::outcome::Reply{403, ""}), "job 4 PermissionDenied"},
      {{JobKind::PublishNow{5}}, Outcome(auth::outcome::Reply{400, "bad cron"}), "job 5 Rejected(\"bad cron\")"},
      {{JobKind::Create{6}}, Outcome(auth::outcome::Reply{200, entry}), "created 6 new-1"},
      {{JobKind::Create{6}}, Outcome(auth::outcome::Reply{200, ""}),
       "created 6 Rejected(\"the server's reply was not a schedule\")"},
      {{JobKind::Create{6}}, Outcome(auth::outcome::Reply{503, ""}), "created 6 Unavailable"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(tavrin_wire::decode_reply(c.kind, c.outcome, scripted_decoder)), c.expect) << c.expect;
  }
}

TEST(WireMachineJobs, AThrowingDecoderBecomesAFailureOfItsJob) {
  // Throws where a decoder would normally return an empty optional for a document it cannot read.
  tavrin_wire::DocumentDecoder boom = [](std::string_view) -> std::optional<tavrin_wire::DecodedDocument> {
    throw std::runtime_error("decoder broke");
  };
  // The event is a successful fire of the job's own feed, so its result does reach the decoder.
  const std::string page = R"({"events":[)" + fire_event("eu", "a", 5) + "]}";
  DecodedReply r = tavrin_wire::decode_reply({JobKind::History{{"Desk", "eu"}}}, ok(page), boom);
  const auto& h = std::get<tavrin_wire::HistoryPage>(r.value);
  const auto& failure = std::get<tavrin_wire::HistoryPage::Failure>(h.outcome);
  // The exception stays inside decode_reply and its text becomes the page's failure message, so
  // the job still gets an answer.
  EXPECT_EQ(failure.message, std::optional<std::string>("the reply decoder failed: decoder broke"));
}

}  // namespace
