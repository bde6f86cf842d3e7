// The shell pattern on a toy machine: ids, the pump's order, the reply step
// (mapping, timing line, payloads), frames, notify and the flags.
#include "machine-shell/shell.hpp"

#include <gtest/gtest.h>

#include "machine-shell/testing/fakes.hpp"

namespace machine_shell {
namespace {

using testing::FakeRest;
using testing::FakeSession;
using testing::LogCapture;
using testing::ManualPool;

// The type that finish steps wrap in a Payload and that on_job_outcome receives back; a payload
// holding another type takes the inline path instead.
struct ToyOutcome {
  std::string text;
};

// Records what the shell hands it; sends what the test queues in it.
struct ToyMachine {
  using Request = std::string;
  using Update = std::string;
  using Side = int;
  using Outcome = ToyOutcome;

  std::vector<std::string> log;
  std::vector<OutboundFrame> frames;
  std::vector<OutboundRest> rest;
  std::vector<std::string> updates;
  std::vector<int> side;
  std::optional<std::int64_t> deadline;
  // Jobs are numbered from 0 in the order of the "get" requests, and the parity of the number
  // picks the decoding path in job_decoder.
  std::uint64_t next_job = 0;

  void set_now(std::int64_t now) { log.push_back("now " + std::to_string(now)); }
  void on_items(std::vector<SessionItem> items) { log.push_back("items " + std::to_string(items.size())); }
  // The text drives the machine: "get /even" queues a REST request for path "/even", and "frame X"
  // queues X as the body of an outbound frame. Other text, such as "a", is only logged, which is
  // enough for a test about order.
  void on_request(Request r) {
    log.push_back("request " + r);
    if (r.starts_with("get ")) {
      auth::RestRequest req;
      req.path = r.substr(4);
      rest.push_back({next_job++, std::move(req)});
    }
    if (r.starts_with("frame ")) frames.push_back({"label", r.substr(6)});
  }
  void tick(std::int64_t) { log.push_back("tick"); }
  std::optional<auth::FinishStep> job_decoder(std::uint64_t job) {
    if (job % 2 == 1) return std::nullopt;  // odd jobs decode inline
    // The step turns a Reply into a payload and returns nothing for any other outcome, so a failed
    // or binary reply carries no ToyOutcome.
    return auth::FinishStep([](auth::RestOutcome o) -> std::optional<auth::Payload> {
      if (const auto* r = std::get_if<auth::outcome::Reply>(&o)) return auth::Payload::of(ToyOutcome{r->body});
      return std::nullopt;
    });
  }
  // The two decoding paths write different text, "0:body" here and "1:inline ..." in
  // decode_inline, so a test can read from the outbox which path a reply took.
  void on_job_outcome(std::uint64_t job, Outcome o) { updates.push_back(std::to_string(job) + ":" + o.text); }
  void decode_inline(std::uint64_t job, const auth::RestReply& r) {
    updates.push_back(std::to_string(job) + ":inline " + status_text(r.outcome));
  }
  // Each take function swaps in an empty container, so an item is handed over once and a later
  // pump finds nothing left to repeat.
  std::vector<OutboundFrame> take_frames() { return std::exchange(frames, {}); }
  std::vector<OutboundRest> take_rest() { return std::exchange(rest, {}); }
  // True only while a request waits to be taken. Once take_rest has run it is false, even if the
  // reply is still to come.
  bool pending() const { return !rest.empty(); }
  std::optional<std::int64_t> next_deadline() const { return deadline; }
  std::vector<Update> take_outbox() { return std::exchange(updates, {}); }
  std::vector<Side> take_side() { return std::exchange(side, {}); }
};

struct Fixture {
  std::shared_ptr<FakeRest> rest = std::make_shared<FakeRest>();
  std::shared_ptr<ManualPool> pool = std::make_shared<ManualPool>();
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::shared_ptr<Shell<ToyMachine>> shell;

  Fixture() {
    ShellConfig c;
    c.tag = "[toy]";
    c.target = "toy";
    c.refused_line = [](std::string_view label) { return "[toy] transport refused " + std::string(label); };
    c.unserialisable_line = [](std::string_view label, std::string_view err) {
      return "[toy] unserialisable outbound " + std::string(label) + ": " + std::string(err);
    };
    // The clock stands still at 5000 ms, so the log entries that carry the time can be compared as
    // exact strings.
    c.clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(5000)); };
    shell = Shell<ToyMachine>::create({session, rest, pool}, ToyMachine{}, std::move(c));
  }
  // Takes a request id before queueing, so ids advance by one per call. It does not pump; the test
  // must do that and then run the pool.
  void ask(std::string r) {
    shell->next_request_id();
    shell->queue_request(std::move(r));
  }
};

TEST(Shell, IdsWakeFlagAndPumpOrder) {
  Fixture f;
  EXPECT_EQ(f.shell->next_request_id(), 1u);
  EXPECT_EQ(f.shell->next_request_id(), 2u);
  // The wake flag starts true: the first pump_if_needed submits, the second not.
  f.shell->pump_if_needed();
  f.shell->pump_if_needed();
  EXPECT_EQ(f.pool->queued(), 1u);
  f.pool->run_all();
  f.shell->ingest(auth::event::Disconnected{});
  f.shell->queue_request("a");
  f.shell->pump_if_needed();
  f.pool->run_all();
  const auto log = f.shell->with_machine([](ToyMachine& m) { return m.log; });
  // The first pump finds no input and only sets the time and ticks. The second shows the full
  // order: time, session items, requests, then the tick, so the tick sees the input of its own
  // pump.
  EXPECT_EQ(log, (std::vector<std::string>{"now 5000", "tick", "now 5000", "items 1", "request a", "tick"}));
  EXPECT_FALSE(f.shell->next_due());
}

TEST(Shell, ReplyStepPayloadsAndMapping) {
  Fixture f;
  LogCapture log;
  f.ask("get /even");
  f.ask("get /odd");
  f.shell->pump_if_needed();
  f.pool->run_all();
  // Both requests have left the machine by now, though neither has been answered.
  EXPECT_TRUE(f.shell->has_pending() == false);
  const auto sent = f.rest->sent();
  ASSERT_EQ(sent.size(), 2u);
  // The first request is job 0, which has a finish step; the second is job 1, for which
  // job_decoder returns nothing.
  EXPECT_TRUE(sent[0].with_finish);
  EXPECT_FALSE(sent[1].with_finish);
  // The last argument comes back as the queued time in the log. 999 and 1000 lie on the two sides
  // of the slow limit: the first gives the plain line, the second the SLOW one.
  f.rest->answer(sent[0].id, auth::outcome::Reply{200, "body"}, 999);
  f.rest->answer(sent[1].id, auth::outcome::Binary{200, "xx"}, 1000);
  // A reply nobody submitted, and one whose payload is of a foreign type.
  f.rest->push(auth::RestReply{auth::outcome::Failed{"boom"}, auth::RestId{77}, std::nullopt});
  EXPECT_EQ(f.pool->queued(), 3u);  // the notifier pumps per landed reply
  f.pool->run_all();
  // The reply with id 77 leaves no entry here; it shows up only as the "no mapping" log line.
  EXPECT_EQ(f.shell->take_outbox(), (std::vector<std::string>{"0:body", "1:inline 200 (binary)"}));
  EXPECT_EQ(log.matching("[toy] reply #1 (200): queued 999 ms | wire 0 ms | decode 0 ms").size(), 1u);
  EXPECT_EQ(log.matching("[toy] SLOW reply #2 (200 (binary)): queued 1000 ms | wire 0 ms | decode 0 ms -- the pool is the wait").size(), 1u);
  EXPECT_EQ(log.matching("[toy] rest reply with no mapping; dropped").size(), 1u);

  f.ask("get /again");
  f.shell->pump_if_needed();
  f.pool->run_all();
  // This is job 2, an even one, so a ToyOutcome would be expected. The payload holds an int
  // instead, and the shell must fall back to decode_inline rather than lose the reply.
  auth::RestReply foreign{auth::outcome::Failed{"gone"}, f.rest->sent()[2].id, auth::Payload::of(42)};
  f.rest->push(std::move(foreign));
  f.pool->run_all();
  EXPECT_EQ(f.shell->take_outbox(), (std::vector<std::string>{"2:inline failed"}));
  EXPECT_EQ(log.matching("[toy] reply payload of an unexpected type; decoding inline").size(), 1u);
}

TEST(Shell, FramesAreSentOnceOrDropped) {
  Fixture f;
  LogCapture log;
  f.session->connected = false;
  // The first frame is valid JSON but meets a closed transport; the second cannot be parsed. Each
  // failure has its own log line, and neither may stop the other from being handled.
  f.ask(R"(frame {"a":1})");
  f.ask("frame {not json");
  f.shell->pump_if_needed();
  f.pool->run_all();
  EXPECT_TRUE(f.session->frames().empty());
  EXPECT_EQ(log.matching("[toy] transport refused label").size(), 1u);
  ASSERT_EQ(log.matching("[toy] unserialisable outbound label: ").size(), 1u);
  // A refused frame is never sent later by the shell.
  f.session->connected = true;
  f.shell->schedule_pump();
  f.pool->run_all();
  EXPECT_TRUE(f.session->frames().empty());
  f.ask(R"(frame {"b":2})");
  f.shell->pump_if_needed();
  f.pool->run_all();
  EXPECT_EQ(f.session->frames(), (std::vector<std::string>{R"({"b":2})"}));
}

TEST(Shell, NotifyOnlyWhenSomethingChanged) {
  Fixture f;
  f.shell->pump_if_needed();
  f.pool->run_all();
  // This pump leaves both the outbox and the deadline as they were.
  EXPECT_EQ(f.pool->notifies, 0);  // nothing changed
  f.shell->with_machine([](ToyMachine& m) {
    m.updates.push_back("u1");
    return 0;
  });
  f.shell->schedule_pump();
  f.pool->run_all();
  // The outbox went from empty to holding "u1", which is worth one notify.
  EXPECT_EQ(f.pool->notifies, 1);
  f.shell->with_machine([](ToyMachine& m) {
    m.updates.push_back("u2");
    return 0;
  });
  f.shell->schedule_pump();
  f.pool->run_all();
  EXPECT_EQ(f.pool->notifies, 1);  // the outbox already held updates
  f.shell->with_machine([](ToyMachine& m) {
    m.deadline = 123;
    return 0;
  });
  f.shell->schedule_pump();
  f.pool->run_all();
  EXPECT_EQ(f.pool->notifies, 2);  // the deadline changed
  EXPECT_EQ(f.shell->next_due(), 123);
  // Nothing drained the outbox in between, so "u1" and "u2" are both still there.
  EXPECT_EQ(f.shell->take_outbox().size(), 2u);
}

TEST(Shell, DroppedShellIsNeverPumpedByItsNotifier) {
  Fixture f;
  f.ask("get /x");
  f.shell->pump_if_needed();
  f.pool->run_all();
  const auth::RestId id = f.rest->sent()[0].id;
  // The request is already out, and the fake REST side and the pool outlive the shell. The late
  // reply therefore reaches a notifier whose shell is gone, and no pump may be queued for it.
  f.shell.reset();
  f.rest->answer(id, auth::outcome::Reply{200, "late"});
  EXPECT_EQ(f.pool->queued(), 0u);
}

TEST(Shell, ClockBefore1970EndsThePump) {
  EXPECT_THROW(now_ms(std::chrono::system_clock::time_point(std::chrono::milliseconds(-1))), std::exception);
  // Part milliseconds are cut off, not rounded: 1999 microseconds give 1, not 2.
  EXPECT_EQ(now_ms(std::chrono::system_clock::time_point(std::chrono::microseconds(1999))), 1);
}

}  // namespace
}  // namespace machine_shell
