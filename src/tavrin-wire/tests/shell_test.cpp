// The wire shell's pump: order, the timing line, payload routing, outbound
// sends and the shared job counter.
#include <gtest/gtest.h>

#include "live_support.hpp"

namespace {

using namespace tavrin_wire::test;
using wire::WireEvent;

// All three calls draw from one sequence whatever they ask for, so a job number alone identifies a
// job. No ready event has been pushed, so the pump must leave both the REST side and the socket
// side empty.
TEST(WireShell, JobNumbersShareOneCounterAndNothingIsIssuedBeforeReady) {
  LiveFixture f;
  EXPECT_EQ(f.shell.request_listing(), 1u);
  EXPECT_EQ(f.shell.publish_now("s1"), 2u);
  EXPECT_EQ(f.shell.cancel_schedule("s1"), 3u);
  f.pump();
  EXPECT_TRUE(f.rest->sent().empty());
  EXPECT_TRUE(f.session->frames().empty());
  EXPECT_EQ(f.shell.machine().now_ms, *f.now);  // an idle pump still stores the time and steps
}

TEST(WireShell, WhatApplyingARepliesQueuesLeavesInTheSamePump) {
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  ASSERT_EQ(f.rest->sent().size(), 1u);  // the listing
  // The listing reply is answered but not yet pumped when the create is queued. The next pump
  // therefore handles both, and the second request sent is the create.
  f.rest->answer(f.rest->sent()[0].id, ok("[" + listing_entry("s1", "Desk", "eu") + "]"));
  const auto job = f.shell.create_signal({"Desk", "alerts", "ping", "0 0 * * * ?"});
  f.pump();
  ASSERT_EQ(f.rest->sent().size(), 2u);
  f.rest->answer(f.rest->sent()[1].id, ok(listing_entry("new-1", "Desk", "alerts")));
  f.pump();
  // The created reply was applied, and the listing it asks for left at once.
  ASSERT_EQ(f.rest->sent().size(), 3u);
  EXPECT_EQ(f.request(2).path, "/api/mcp/scheduled");
  EXPECT_EQ(f.request(2).method, auth::RestMethod::Get);
  const auto events = f.shell.take_events();
  // The loop would pass silently if no created event came out at all; this flag makes its absence
  // a failure.
  bool created = false;
  for (const WireEvent& e : events)
    if (const auto* c = std::get_if<WireEvent::Created>(&e.event)) {
      EXPECT_EQ(c->job, job);
      ASSERT_TRUE(c->outcome.has_value());
      EXPECT_EQ(*c->outcome, "new-1");
      created = true;
    }
  EXPECT_TRUE(created);
  // Three requests were sent and two were answered, so only the second listing is still open.
  EXPECT_EQ(f.shell.requests_in_flight(), 1u);
}

TEST(WireShell, TheTimingLineNamesTheRequestNumberAndIsSlowFrom1000MsQueued) {
  LogCapture log;
  LiveFixture f;
  // This extra submit takes the first RestId and shifts the rest: sent[1] is the machine's request
  // 1 and sent[2] its request 2. A timing line that printed the RestId instead would not match
  // below.
  f.rest->submit({});  // RestIds run one ahead of the machine's request numbers
  f.push(ready_event());
  f.pump();
  f.shell.follow({"Desk", "eu"});
  f.pump();
  auto sent = f.rest->sent();
  ASSERT_EQ(sent.size(), 3u);
  // The last argument is the queued time. 999 and 1000 sit on either side of the threshold, so the
  // first reply must log the plain line and the second the SLOW one.
  f.rest->answer(sent[1].id, auth::outcome::Binary{404, "x"}, 999);
  f.rest->answer(sent[2].id, auth::outcome::Failed{"reset"}, 1000);
  f.pump();
  EXPECT_EQ(log.matching("[tavrin-wire] reply #1 (404 (binary)): queued 999 ms | wire 0 ms | decode 0 ms").size(), 1u);
  EXPECT_EQ(log.matching("[tavrin-wire] SLOW reply #2 (failed): queued 1000 ms | wire 0 ms | decode 0 ms -- the pool "
                         "is the wait")
                .size(),
            1u);
}

TEST(WireShell, RepliesWithoutTheirPayloadFailAsDecoderFaultsAndUnknownIdsAreDropped) {
  LogCapture log;
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  const auto listing_id = f.rest->sent()[0].id;
  // A hooked listing reply whose payload is of a foreign type: the emptied
  // body is never decoded into a false "listing failed: bad list".
  auth::RestReply foreign;
  foreign.id = listing_id;
  foreign.outcome = auth::outcome::Reply{200, ""};
  foreign.payload = auth::Payload::of(42);
  f.rest->push(std::move(foreign));
  auth::RestReply stray;
  // The fixture has issued one request, so no request maps to 99. The reply must be logged once
  // and leave no event behind, which is why the listing failure is still the last event below.
  stray.id = auth::RestId{99};
  f.rest->push(std::move(stray));
  f.pump();
  EXPECT_TRUE(log.any_contains("[tavrin-wire] reply payload of an unexpected type; decoding inline"));
  EXPECT_EQ(log.matching("[tavrin-wire] rest reply with no mapping; dropped").size(), 1u);
  const auto events = f.shell.take_events();
  const auto& failed = std::get<WireEvent::ListingFailed>(events.back().event);
  EXPECT_EQ(failed.text, "the reply decoder gave no result");
}

TEST(WireShell, AThrowingDocumentDecoderOnTheWorkerRefusesTheFeedInsteadOfThrowing) {
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  // The shell is built by hand here because the test needs its own document decoder, one that
  // throws on every call, along with a clock fixed at five seconds.
  tavrin_wire::WireShell shell(
      session, rest, [] { return std::chrono::system_clock::time_point(std::chrono::seconds(5)); },
      [](std::string_view) -> std::optional<tavrin_wire::DecodedDocument> { throw std::runtime_error("boom"); });
  shell.push_event(ready_event());
  // Ready and follow are both in place before the first pump, so that single pump sends two
  // requests: the listing first, then the fetch for the followed feed, which is answered below.
  shell.follow({"Desk", "eu"});
  shell.pump(0);
  const auto sent = rest->sent();
  ASSERT_EQ(sent.size(), 2u);
  // The status is good and the body holds one event, so the refusal comes from the decoder's
  // exception, whose text ends up in the reason.
  rest->answer(sent[1].id, ok(R"({"events":[)" + fire_event("eu", "a", 1) + "]}"));
  shell.pump(0);
  auto landed = shell.take_landed();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(std::get<wire::LandedItem::Refused>(landed[0].item).reason, "the reply decoder failed: boom");
}

TEST(WireShell, BadOutboundTextIsDroppedAndARefusingSessionIsLogged) {
  LogCapture log;
  LiveFixture f;
  // The broken entry goes in ahead of the good one, to show that dropping it does not hold up what
  // is queued behind it.
  f.shell.machine().outbound_socket.push_back({"broken", "{not json"});
  f.shell.machine().outbound_socket.push_back({"fine", R"({"a":1})"});
  f.pump();
  EXPECT_TRUE(log.any_contains("[tavrin-wire] unserialisable outbound broken: "));
  EXPECT_EQ(f.session->frames(), (std::vector<std::string>{R"({"a":1})"}));
  // From here the fake session refuses sends, so the next frame must end in a log line that names
  // its type.
  f.session->connected = false;
  f.shell.machine().outbound_socket.push_back({"NewSubscriptionRequestDTO", R"({"a":2})"});
  f.pump();
  EXPECT_TRUE(log.any_contains("[tavrin-wire] transport refused NewSubscriptionRequestDTO (guard closed); dropped -- "
                               "the follow re-issues on Ready"));
}

}  // namespace
