/*
 * Drives the agent state machine by hand, with no thread, network or real clock. Session items,
 * requests and job outcomes go in through on_items, on_request and on_job_outcome; updates come
 * back from a tick, while REST requests, frames and watch notices wait in queues of their own.
 * Reading a queue empties it, so several tests call rest() or frames() only to clear start-up
 * traffic before the step they check. A REST request is tied to its outcome by job number, a frame
 * to its reply by correlation id. Time moves only when a test changes the fixture's clock.
 */
#include "tavrin-agent/machine.hpp"

#include <gtest/gtest.h>

#include "machine-shell/testing/fakes.hpp"
#include "json/json.hpp"
#include "pipeline/client_store.hpp"

namespace tavrin_agent {
namespace {

namespace ae = agent_error;
namespace au = agent_update;
using machine_shell::SessionItem;

// Milliseconds. Deadlines are checked as offsets from this start, so kNow + 15000 is fifteen
// seconds in.
constexpr std::int64_t kNow = 1'700'000'000'000;

// The item that opens the gate: until one is taken in, requests are held back and no identity is
// fetched.
SessionItem authenticated() { return auth::event::Authenticated{"me@example.com", "1.0"}; }
// Sets only the type and the text. The parsed document stays unset, so whoever takes the frame in
// has to read the JSON; AReadAssetFrameIsNotReadAgain fills it in by hand for the opposite case.
SessionItem frame(std::string type, std::string body) {
  auth::session::ServerMessage m;
  m.type_id = std::move(type);
  m.text = std::move(body);
  return auth::event::Message{std::move(m)};
}

// Picks one kind of update out of a tick, in the order published, so a test need not care what
// else came with it. The matches are copied, which lets callers pass the temporary that tick()
// returns.
template <class T>
std::vector<T> of(const std::vector<AgentUpdate>& updates) {
  std::vector<T> out;
  for (const AgentUpdate& u : updates)
    if (const T* t = std::get_if<T>(&u)) out.push_back(*t);
  return out;
}

// One machine and the clock it is shown. The put helpers write straight into the machine's own
// store, so a test can set up sessions and tree states without composing frames; the effect shows
// at the next tick.
struct Fixture {
  AgentMachine m;
  std::int64_t now = kNow;

  // The clock is set before the items go in, so they are taken in at the fixture's time even when
  // `now` has moved since the last tick.
  void items(std::vector<SessionItem> list) {
    m.set_now(now);
    m.on_items(std::move(list));
  }
  std::vector<AgentUpdate> tick() {
    m.tick(now);
    return m.take_outbox();
  }
  // A session without an output channel can be listed, but the watch tests need the channel: it is
  // what a watch subscribes to.
  void put_session(std::string id, std::string name, std::optional<std::int64_t> user,
                   std::optional<std::string> output = std::nullopt) {
    tavrin::SessionEntry e;
    e.session_id = std::move(id);
    e.name = std::move(name);
    e.user_id = user;
    e.output_channel_id = std::move(output);
    pipeline::ingest::apply_changes(m.kernel().store(), {pipeline::SessionPut{std::move(e)}}, 0);
  }
  // The status is Running on each call, so two writes for one session differ only in path and
  // time.
  void put_bt(std::string session, std::string path, std::int64_t at) {
    pipeline::ingest::apply_changes(
        m.kernel().store(), {pipeline::BtStatePut{std::move(session), {std::move(path), at, tavrin::NodeStatus::Running}}}, 0);
  }
  // The queued REST requests, by path.
  std::vector<machine_shell::OutboundRest> rest() { return m.take_rest(); }
  // Drains the frames and keeps only their labels. A test that also needs the text must call
  // frames() instead, since the queue is empty after this.
  std::vector<std::string> frame_types() {
    std::vector<std::string> out;
    for (auto& f : m.take_frames()) out.push_back(f.label);
    return out;
  }
  std::vector<machine_shell::OutboundFrame> frames() { return m.take_frames(); }
};

TEST(AgentMachineTest, AuthenticatedPublishesConnectionAndFetchesIdentityOnce) {
  Fixture f;
  // The very first tick publishes the connection as state 0, before any item has come in.
  EXPECT_EQ(of<au::Connection>(f.tick()).at(0).state, 0);
  f.items({authenticated(), authenticated()});
  const auto updates = f.tick();
  // Two Authenticated items in one batch still give one update, one identity fetch and one
  // subscription frame.
  ASSERT_EQ(of<au::Connection>(updates).size(), 1u);
  EXPECT_EQ(of<au::Connection>(updates)[0].state, 1);
  auto rest = f.rest();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].request.path, "/api/auth/user/id/0");
  // Job numbers start at 1; the outcome handed in below relies on that.
  EXPECT_EQ(rest[0].job, 1u);
  EXPECT_EQ(f.frame_types(), std::vector<std::string>{"NewSubscriptionRequestDTO"});

  // The identity reply brings the grants fetch; no second identity fetch
  // while one of them is in flight.
  f.items({authenticated()});
  // The state is already 1, so a repeated Authenticated publishes no connection update either.
  EXPECT_TRUE(f.tick().empty());
  EXPECT_TRUE(f.rest().empty());
  // Decoding is a static step apart from the machine: it turns the raw reply into an outcome, and
  // on_job_outcome then matches that to the open job. The decoded id, 7, becomes the principal and
  // goes into the path of the grants fetch.
  f.m.on_job_outcome(1, AgentMachine::decode(AgentJob::Identity, 0, auth::outcome::Reply{200, R"({"id":7})"}));
  f.tick();
  rest = f.rest();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].request.path, "/api/auth/user/id/7/grant");
  EXPECT_EQ(f.m.principal(), 7);

  f.items({auth::event::Disconnected{}, auth::event::Reconnecting{1}});
  // Two connection changes taken in together give one update, not two.
  EXPECT_EQ(of<au::Connection>(f.tick()).size(), 1u);
}

// Session 10 has READ and DELETE, 11 has READ and WRITE, and neither 12 nor 13 is named. Each
// right thus singles out one row in the tests below.
std::string grants_body() {
  return R"([{"grantType":"READ","resourceType":"SESSION","resourceId":"10"},)"
         R"({"grantType":"READ","resourceType":"SESSION","resourceId":"11"},)"
         R"({"grantType":"DELETE","resourceType":"SESSION","resourceId":"10"},)"
         R"({"grantType":"WRITE","resourceType":"SESSION","resourceId":"11"}])";
}

// A session id is text: the grant sets keep each one as the grants write it,
// numeric or not, leading zeros and all.
TEST(AgentMachineTest, GrantSetsKeepSessionIdsAsText) {
  // The last two entries must fall away: a WRITE on a CHANNEL says nothing about sessions, and the
  // lower-case "read" shows that grant types are matched by exact case.
  const std::string body =
      R"([{"grantType":"READ","resourceType":"SESSION","resourceId":"sess-a"},)"
      R"({"grantType":"READ","resourceType":"SESSION","resourceId":"010"},)"
      R"({"grantType":"READ","resourceType":"SESSION","resourceId":"+7"},)"
      R"({"grantType":"DELETE","resourceType":"SESSION","resourceId":"a b"},)"
      R"({"grantType":"WRITE","resourceType":"SESSION","resourceId":"11"},)"
      R"({"grantType":"WRITE","resourceType":"CHANNEL","resourceId":"12"},)"
      R"({"grantType":"read","resourceType":"SESSION","resourceId":"13"}])";
  const AgentOutcome out = AgentMachine::decode(AgentJob::Grants, 0, auth::outcome::Reply{200, body});
  const auto& grants = std::get<agent_outcome::Grants>(out);
  // The sets are optional. Present means the answer was decoded; absent stands for a failed fetch,
  // which the machine handles differently from an answer that grants nothing.
  ASSERT_TRUE(grants.sets);
  // Read as numbers, "010" would become 10 and "+7" would become 7, and the right would pass to a
  // different session.
  EXPECT_EQ(grants.sets->read, (SessionIdSet{"+7", "010", "sess-a"}));
  EXPECT_EQ(grants.sets->del, (SessionIdSet{"a b"}));
  EXPECT_EQ(grants.sets->write, (SessionIdSet{"11"}));
}

// Shows how the list changes over three stages: no grants yet, grants received, and a refetch that
// fails. Before grants nothing is hidden; after them a row needs a READ grant or the user's own
// id.
TEST(AgentMachineTest, SessionVisibilityWithAndWithoutGrants) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  f.put_session("12", "c", 99);
  f.put_session("11", "b", 99);
  f.put_session("10", "b", 99);
  f.put_session("13", "a", 7);
  // Before any grants: every listed session, sorted by name then id.
  auto rows = of<au::Sessions>(f.tick()).at(0).rows;
  // The names are a (13), b (10 and 11) and c (12). The two b rows fall back to id order, so 10
  // comes before 11 although it was put in later.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].session.session_id, "13");
  EXPECT_EQ(rows[1].session.session_id, "10");
  EXPECT_EQ(rows[2].session.session_id, "11");

  // The job number is read from the queued request. That also empties the queue, so the next at(0)
  // is the grants fetch and not this one again.
  const std::uint64_t identity = f.rest().at(0).job;
  f.m.on_job_outcome(identity, agent_outcome::Identity{7});
  f.tick();
  const std::uint64_t grants = f.rest().at(0).job;
  f.m.on_job_outcome(grants, AgentMachine::decode(AgentJob::Grants, 0, auth::outcome::Reply{200, grants_body()}));
  rows = of<au::Sessions>(f.tick()).at(0).rows;
  // 12 is neither the user's nor readable; 13 is the user's own.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].session.session_id, "13");
  // Row 1 is session 10, with DELETE but no WRITE, so it is deletable and not operable. Row 2 is
  // session 11, where WRITE makes it operable.
  EXPECT_TRUE(rows[1].deletable);
  EXPECT_FALSE(rows[1].operable);
  EXPECT_TRUE(rows[2].operable);

  // A failed refetch keeps READ and clears DELETE and WRITE.
  f.m.on_job_outcome(9999, agent_outcome::Grants{});  // unknown job: dropped
  // With no fetch in flight, another Authenticated starts identity and then grants afresh, which
  // gives the refetch that is made to fail below.
  f.items({authenticated()});
  f.tick();
  f.m.on_job_outcome(f.rest().at(0).job, agent_outcome::Identity{7});
  f.tick();
  // The body is the same complete grants list as before, so the status 500 alone makes this a
  // failure.
  f.m.on_job_outcome(f.rest().at(0).job,
                     AgentMachine::decode(AgentJob::Grants, 0, auth::outcome::Reply{500, grants_body()}));
  rows = of<au::Sessions>(f.tick()).at(0).rows;
  // Sessions 10 and 11 stay through the kept READ set and 13 as the user's own. The loop covers 13
  // too: owning a session does not keep its actions available here.
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_FALSE(r.deletable || r.operable);
}

// A failed identity or grants fetch is fetched again with backoff on the
// machine's clock (its deadline wakes the pump), and the sessions say
// meanwhile that what the user may do is missing.
TEST(AgentMachineTest, AFailedGrantsFetchIsFetchedAgain) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  f.put_session("10", "b", 99);
  f.m.on_job_outcome(f.rest().at(0).job, agent_outcome::Identity{7});
  f.tick();
  // The grants answer cut in half.
  f.m.on_job_outcome(f.rest().at(0).job,
                     AgentMachine::decode(AgentJob::Grants, 0, auth::outcome::Reply{200, grants_body().substr(0, 40)}));
  // The status was 200, but forty characters of the list are not valid JSON, and that counts as a
  // failed fetch just as a bad status does.
  auto sessions = of<au::Sessions>(f.tick());
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions[0].grants_missing);
  ASSERT_TRUE(f.m.next_deadline());
  const std::int64_t due = *f.m.next_deadline();
  // The first retry may fall anywhere from 750 to 1000 ms after the failure, so the test reads the
  // deadline and steps to it instead of assuming a value.
  EXPECT_GE(due, kNow + 750);
  EXPECT_LE(due, kNow + 1000);
  // One millisecond early, nothing may go out yet.
  f.now = due - 1;
  f.tick();
  EXPECT_TRUE(f.rest().empty());
  // At the deadline: the identity again, then the grants; the answer fills
  // in what the user may do.
  f.now = due;
  f.tick();
  auto rest = f.rest();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].request.path, "/api/auth/user/id/0");
  f.m.on_job_outcome(rest[0].job, agent_outcome::Identity{7});
  f.tick();
  f.m.on_job_outcome(f.rest().at(0).job, AgentMachine::decode(AgentJob::Grants, 0, auth::outcome::Reply{200, grants_body()}));
  sessions = of<au::Sessions>(f.tick());
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_FALSE(sessions[0].grants_missing);
  // Only session 10 was put in the store. The grants also name 11, but a grant alone adds no row.
  ASSERT_EQ(sessions[0].rows.size(), 1u);
  EXPECT_TRUE(sessions[0].rows[0].deletable);
  EXPECT_FALSE(f.m.grants_missing());
}

// Held requests leave in the order they were made, and ahead of the machine's own identity fetch,
// which comes last as the fourth request.
TEST(AgentMachineTest, RequestsWaitForAuthenticatedAndKeepTheirOrder) {
  Fixture f;
  f.m.on_request(agent_request::Memory{"s1", 1});
  f.m.on_request(agent_request::RunningState{"s1", 2, true});
  f.m.on_request(agent_request::Payload{"asset://x y&z", 3});
  EXPECT_EQ(f.m.deferred(), 3u);
  // A tick alone does not release them; that takes the Authenticated item.
  f.tick();
  EXPECT_TRUE(f.rest().empty());
  f.items({authenticated()});
  f.tick();
  auto rest = f.rest();
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest[0].request.path, "/api/session/s1/memory");
  EXPECT_EQ(rest[1].request.path, "/api/session/s1");
  EXPECT_EQ(rest[1].request.method, auth::RestMethod::Patch);
  EXPECT_EQ(*rest[1].request.body, wire::running_state_body(true));
  EXPECT_EQ(rest[2].request.path, "/api/asset-payload");
  ASSERT_EQ(rest[2].request.query.size(), 1u);
  // The space and the ampersand stay raw in the query pair, unlike a session id, which is
  // percent-encoded as it goes into a path.
  EXPECT_EQ(rest[2].request.query[0], (std::pair<std::string, std::string>{"payloadURI", "asset://x y&z"}));
  EXPECT_EQ(rest[3].request.path, "/api/auth/user/id/0");

  // Two numbers are in play: the job finds the open request, while the caller's id, 2, travels
  // through the decoded outcome and comes back in the Done update.
  f.m.on_job_outcome(rest[1].job, AgentMachine::decode(AgentJob::RunningState, 2, auth::outcome::Reply{403, ""}));
  const auto done = of<au::Done>(f.tick());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, 2u);
  EXPECT_EQ(done[0].result, std::unexpected(AgentError{ae::PermissionDenied{}}));
}

// An id from outside must not change which path is called. Characters that would split or end the
// path are encoded, and ids that encoding cannot help are answered without a call.
TEST(AgentMachineTest, HostileSessionIdsStayOneSegment) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  // Clears the start-up identity fetch and subscription, so the indexes below count only this
  // test's requests.
  f.rest();
  f.frames();
  f.m.on_request(agent_request::Memory{"a/../b?c#d", 1});
  f.m.on_request(agent_request::RunningState{"x y%2F", 2, false});
  f.m.on_request(agent_request::RunningState{"..", 3, false});
  f.m.on_request(agent_request::Memory{"", 4});
  auto rest = f.rest();
  // Four requests, two calls. Dots are left as they are by percent-encoding, so ".." would still
  // climb a level, and an empty id would leave an empty segment.
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].request.path, "/api/session/a%2F..%2Fb%3Fc%23d/memory");
  // The percent sign is encoded as well: "%2F" becomes "%252F", so decoding once gives back the id
  // as written and not a slash.
  EXPECT_EQ(rest[1].request.path, "/api/session/x%20y%252F");
  const auto updates = f.tick();
  const auto done = of<au::Done>(updates);
  // A request that is refused here still gets its answer under the caller's id, so the caller is
  // not left waiting for a call that was never sent.
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, 3u);
  EXPECT_FALSE(done[0].result);
  const auto memory = of<au::Memory>(updates);
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory[0].id, 4u);
  // A remove travels in a JSON frame: the id is escaped, not cut.
  f.m.on_request(agent_request::Remove{"q\"uote", 5});
  f.tick();
  const auto frames = f.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].text.find(R"("q\"uote")"), std::string::npos);
  // The correlation id is built from the session id and a number. The request's id is 5 and the
  // number is 1, so it is not the caller's id.
  EXPECT_NE(frames[0].text.find(R"(remove-q\"uote-1)"), std::string::npos);
}

TEST(AgentMachineTest, DeploySuccessRefetchesIdentityInTheSameTick) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  // An identity of none gives no user id to build a grants path from, so no grants fetch follows.
  f.m.on_job_outcome(f.rest().at(0).job, agent_outcome::Identity{std::nullopt});
  f.tick();
  EXPECT_TRUE(f.rest().empty());
  f.m.on_request(agent_request::Deploy{"a", "s", "d", false, 4});
  const auto deploy = f.rest().at(0);
  EXPECT_EQ(deploy.request.path, "/api/mcp");
  f.m.on_job_outcome(deploy.job, agent_outcome::Deploy{4, std::string("s-1")});
  const auto updates = f.tick();
  ASSERT_EQ(of<au::Deployed>(updates).size(), 1u);
  EXPECT_EQ(*of<au::Deployed>(updates)[0].result, "s-1");
  // The clock has not moved since the identity came back as none, so it is the deploy that queued
  // this fetch and not a timed retry.
  EXPECT_EQ(f.rest().at(0).request.path, "/api/auth/user/id/0");
}

TEST(AgentMachineTest, RemoveAnswersByReplyOrDeadline) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  f.frames();
  f.m.on_request(agent_request::Remove{"s1", 1});
  f.m.on_request(agent_request::Remove{"s2", 2});
  f.tick();
  ASSERT_TRUE(f.m.next_deadline());
  // The agent channel's subscription (15 s) is due first.
  EXPECT_EQ(*f.m.next_deadline(), kNow + 15000);
  // Only the remove whose correlation id matches is answered. The one for s2 stays open and runs
  // into its deadline below.
  f.items({frame("RemoveSessionResponseDTO", R"({"correlationId":"remove-s1-1","responseType":"Reject","text":"busy"})")});
  auto done = of<au::Done>(f.tick());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].result, std::unexpected(AgentError{ae::Rejected{"busy"}}));
  // Jumps past the subscription's deadline to the point where the second remove has run out as
  // well. One tick settles both, which is why no deadline is left at the end.
  f.now = kNow + 30000;
  done = of<au::Done>(f.tick());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, 2u);
  EXPECT_EQ(done[0].result, std::unexpected(AgentError{ae::Unavailable{}}));
  EXPECT_FALSE(f.m.next_deadline());
}

// Nothing is checked on the way, so the frame must be a JSON object with a string correlationId.
// The string is returned by value because the parsed document ends with the call.
std::string correlation_of(const machine_shell::OutboundFrame& f) {
  auto v = json::parse(f.text);
  return *v->as_object().find("correlationId")->if_string();
}

// The correlation id is written as a JSON string because it can hold quotes from a session id. The
// subscription id goes in raw, so pass plain text only.
std::string accept(std::string_view correlation, std::string_view subscription) {
  std::string out = R"({"correlationId":)";
  json::write_string(out, correlation);
  return out + fmt::format(R"(,"responseType":"Accept","subscriptionId":"{}"}})", subscription);
}

// The arguments are pasted in unescaped, so callers pass text that is already escaped for JSON.
// The source comes before the text in the parameters but after it in the frame.
std::string event_frame(std::string_view channel, std::string_view source, std::string_view text) {
  return fmt::format(
      R"({{"channelId":"{}","event":{{"eventTypeId":"Input","text":"{}","routingDetails":{{"sourceId":"{}","eventId":"e","timestamp":5}}}}}})",
      channel, text, source);
}

// Follows one watch through its whole life: wanted, subscribed, accepted, receiving events and
// state, and released. Each stage builds on the one before, so the order of the blocks matters.
TEST(AgentMachineTest, WatchFollowsTheSessionChannel) {
  machine_shell::testing::LogCapture logs;
  Fixture f;
  f.items({authenticated()});
  f.tick();
  f.frames();
  // Watching before the session is known: wanted, nothing issued.
  f.m.on_request(agent_request::Watch{"s/1"});
  f.tick();
  EXPECT_TRUE(f.frames().empty());
  EXPECT_TRUE(f.m.take_side().empty());
  f.put_session("s/1", "n", 1, "out\"ch");
  f.tick();
  // The session's arrival in the store is enough to start the watch that was asked for earlier.
  // The notice carries the output channel, not the session id.
  EXPECT_EQ(f.m.take_side(), std::vector<WatchNotice>{std::string("out\"ch")});
  auto frames = f.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].label, "NewSubscriptionRequestDTO");
  const std::string corr = correlation_of(frames[0]);
  // The same target again changes nothing.
  f.m.on_request(agent_request::Watch{"s/1"});
  f.tick();
  EXPECT_TRUE(f.frames().empty());

  // Accepted: following. Ids with JSON escapes still pass the pre-filter.
  // The reply is read once, where the session base takes it in; the
  // machine decodes it from that reading.
  const std::uint64_t before = json::reader_passes();
  f.items({frame("NewSubscriptionResponseDTO", accept(corr, "sub-1"))});
  f.tick();
  EXPECT_EQ(json::reader_passes() - before, 1u);
  EXPECT_EQ(f.m.watch_subscription(), "sub-1");
  // Only the first frame counts. The second names another channel and merely quotes the watched
  // one in its text, so a plain text search would wrongly let it in; the third has the right
  // channel under the wrong frame type.
  f.items({frame("EventNotificationDTO", event_frame("out\\\"ch", "s/1", "hello")),
           frame("EventNotificationDTO", event_frame("other", "s/1", "out\\\"ch")),
           frame("OtherDTO", event_frame("out\\\"ch", "s/1", "x"))});
  auto events = of<au::WatchEvent>(f.tick());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].session_id, "s/1");
  EXPECT_EQ(events[0].summary, "hello");
  EXPECT_EQ(events[0].timestamp, 5);

  // Watched state: published on change only.
  f.put_bt("s/1", "root", 3);
  auto states = of<au::WatchState>(f.tick());
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].text, "root");
  f.put_bt("s/1", "root", 3);
  EXPECT_TRUE(of<au::WatchState>(f.tick()).empty());

  // Watching none: the notice none and the release.
  f.m.on_request(agent_request::Watch{std::nullopt});
  f.tick();
  EXPECT_EQ(f.m.take_side(), std::vector<WatchNotice>{std::nullopt});
  frames = f.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].label, "RemoveSubscriptionRequestDTO");
  // The release names the subscription id the server gave, sub-1, which is known only because the
  // acceptance was taken in.
  EXPECT_NE(frames[0].text.find("unwatch-sub-1-1"), std::string::npos);
  f.m.on_request(agent_request::Watch{std::nullopt});
  f.tick();
  EXPECT_TRUE(f.m.take_side().empty());
  EXPECT_TRUE(f.frames().empty());
}

// The watched state comes from the behaviour-tree states view: only a change
// of that view publishes it, and after the target moves the new target's
// state goes out at the next change even when it equals the old one's.
TEST(AgentMachineTest, WatchStateFollowsTheBehaviourTreeStatesView) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  // Inserted out of order: the view is kept by session id.
  f.put_bt("s/3", "Repeat/0:Sequence", 7);
  f.put_bt("s/1", "Repeat", 1);
  // Uses up the change made by these two writes, so the first step starts from an unchanged view.
  f.tick();
  struct Step {
    std::string what;
    std::optional<std::string> watch;  // set before the step's write
    std::optional<std::pair<std::string, std::string>> put;  // session, path
    std::optional<std::string> published;  // the state text published, if any
  };
  // The steps share one machine and cannot be reordered or run alone. For example, s/2 publishes
  // "Repeat/1:LLM" right after s/3 published the same text, which shows that the repeat check
  // starts over when the target moves.
  const std::vector<Step> steps = {
      {"watching alone publishes nothing", "s/3", std::nullopt, std::nullopt},
      {"a change of another session publishes the watched one", std::nullopt, std::pair{"s/1", "Repeat/0:LLM"},
       "Repeat/0:Sequence"},
      {"an unchanged watched state is not repeated", std::nullopt, std::pair{"s/1", "Repeat/1:Wait"}, std::nullopt},
      {"the watched session's own change", std::nullopt, std::pair{"s/3", "Repeat/1:LLM"}, "Repeat/1:LLM"},
      {"a session without a state publishes nothing", "s/2", std::pair{"s/1", "Repeat"}, std::nullopt},
      {"its first state", std::nullopt, std::pair{"s/2", "Repeat/1:LLM"}, "Repeat/1:LLM"},
      {"back to a target whose state equals the last one: waits for the view", "s/3", std::nullopt, std::nullopt},
      {"then publishes it again", std::nullopt, std::pair{"s/1", "Repeat/0:LLM"}, "Repeat/1:LLM"},
  };
  // Each write gets a later time than the one before; starting at 10 puts them all after the 7 and
  // 1 used above.
  std::int64_t at = 10;
  // Remembers the target across steps, since most steps leave the watch as it is.
  std::string target;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.watch) {
      target = *step.watch;
      f.m.on_request(agent_request::Watch{step.watch});
    }
    if (step.put) f.put_bt(step.put->first, step.put->second, ++at);
    const auto states = of<au::WatchState>(f.tick());
    if (!step.published) {
      EXPECT_TRUE(states.empty());
      continue;
    }
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].session_id, target);
    EXPECT_EQ(states[0].text, *step.published);
  }
}

// An asset frame that carries the session's reading reaches the kernel's
// store without another pass over its text.
TEST(AgentMachineTest, AReadAssetFrameIsNotReadAgain) {
  Fixture f;
  f.items({authenticated()});
  f.tick();
  const std::string body = R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})";
  auth::session::ServerMessage m;
  m.type_id = "tavrin:Asset";
  m.text = body;
  m.document = std::make_shared<const json::Value>(*json::parse(body));
  // Taken after the parse above, so the test's own reading is not counted.
  const std::uint64_t before = json::reader_passes();
  f.items({auth::event::Message{std::move(m)}});
  f.tick();
  EXPECT_EQ(json::reader_passes() - before, 0u);
  // A frame that was simply ignored would also cost no reading; finding asset 5 in the store rules
  // that out.
  ASSERT_NE(f.m.kernel().store().dashboard.get(5), nullptr);
}

// The target moves from a to b while the subscription for a is still unanswered. There is no
// subscription id to release at that moment, so the release has to wait until the late acceptance
// brings one.
TEST(AgentMachineTest, StaleSubscriptionIsReleased) {
  machine_shell::testing::LogCapture logs;
  Fixture f;
  f.items({authenticated()});
  f.tick();
  f.frames();
  f.put_session("a", "a", 1, "ca");
  f.put_session("b", "b", 1, "cb");
  f.tick();
  f.m.on_request(agent_request::Watch{"a"});
  f.tick();
  f.now += 1;
  f.m.on_request(agent_request::Watch{"b"});
  f.tick();
  const auto sent = f.frames();
  ASSERT_EQ(sent.size(), 2u);
  // The first frame belongs to the watch on a, so this acceptance arrives for a target that is no
  // longer wanted.
  f.items({frame("NewSubscriptionResponseDTO", accept(correlation_of(sent[0]), "old"))});
  f.tick();
  // The late id must not be taken for the subscription on b, which is still waiting for its own
  // answer.
  EXPECT_FALSE(f.m.watch_subscription());
  const auto frames = f.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].text.find("unwatch-old-1"), std::string::npos);
  EXPECT_EQ(logs.matching("a stale watch subscription arrived; releasing it").size(), 1u);

}

}  // namespace
}  // namespace tavrin_agent
