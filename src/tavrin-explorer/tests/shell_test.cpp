// The explorer shell over test ports: pump scheduling, request ids, the
// no-mapping reply, wake rules, published values and snapshot queries, and
// the pump on its own thread while the frame thread keeps working.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "machine-shell/testing/fakes.hpp"
#include "tavrin-explorer/lib.hpp"

namespace tavrin_explorer {
namespace {

using namespace machine_shell::testing;
using auth::outcome::Reply;

// Members initialise in declaration order, so the shell comes last: it takes the three ports above
// it. Its clock lambda captures this, so it reads this very object's now_ms, and a copied Ports
// would have a shell still tied to the original's time.
struct Ports {
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::shared_ptr<FakeRest> rest = std::make_shared<FakeRest>();
  std::shared_ptr<ManualPool> pool = std::make_shared<ManualPool>();
  // Simulated time in milliseconds. A test moves the shell's clock by changing this number;
  // nothing else advances it.
  std::int64_t now_ms = 1'000'000;
  std::shared_ptr<ExplorerShell> shell = ExplorerShell::create(
      session, rest, pool, [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_ms)); });

  // Searches backwards, so a path requested more than once gives its newest request, and null
  // means it was not sent. The pointer refers into a per-thread copy that the next call on the
  // same thread overwrites, so use it before calling again.
  const FakeRest::Sent* sent(std::string_view path) const {
    static thread_local std::vector<FakeRest::Sent> keep;
    keep = rest->sent();
    for (auto it = keep.rbegin(); it != keep.rend(); ++it)
      if (it->request.path == path) return &*it;
    return nullptr;
  }
  // Looks up the id by path and queues the reply under it. The request must already have gone out,
  // so run the pool first, and run it again afterwards for the shell to see the reply.
  void answer(std::string_view path, std::uint16_t status, std::string body) {
    const FakeRest::Sent* s = sent(path);
    ASSERT_NE(s, nullptr) << path;
    rest->answer(s->id, Reply{status, std::move(body)});
  }
  // Signs in and loads a world of one ROLE "r" and one tool. The first run_all sends the requests
  // that the four answers need; the last one takes in the replies. It ends with the ROLE's payload
  // request still open, which lets tests decide when the first model appears.
  void world() {
    shell->ingest(auth::event::Authenticated{"ann@x", "1"});
    shell->kick();
    pool->run_all();
    answer("/api/asset", 200,
           R"([{"id":1,"type":"ROLE","name":"r","versions":[{"id":11,"version":1,"createdBy":5,"payload":"u1"}]}])");
    answer("/api/auth/user", 200, R"([{"id":5,"email":"ann@x","displayName":"Ann"}])");
    answer("/api/mcp", 200, R"({"tools":[{"name":"fetchData","description":"d"}]})");
    answer("/api/auth/user/id/0/grant", 200, "[]");
    pool->run_all();
  }
};

TEST(ExplorerShell, KickSubmitsOnlyForNewInputAndIdsCountFromOne) {
  Ports p;
  p.shell->kick();
  // The first kick queues a pump even though nothing has been ingested; the second, with no input
  // since, queues none.
  EXPECT_EQ(p.pool->queued(), 1u);
  p.pool->run_all();
  p.shell->kick();
  EXPECT_EQ(p.pool->queued(), 0u);
  // All three kinds of request draw on one counter, hence 1, 2, 3 across different calls.
  EXPECT_EQ(p.shell->history("a"), 1u);
  EXPECT_EQ(p.shell->request("a", std::nullopt), 2u);
  EXPECT_EQ(p.shell->save("a", 1, "t"), 3u);
  p.shell->kick();
  // Three waiting requests share a single pump.
  EXPECT_EQ(p.pool->queued(), 1u);
  // Unlike kick, this submits without asking for new input, so the queue goes from 1 to 2.
  p.shell->schedule_pump();
  EXPECT_EQ(p.pool->queued(), 2u);
  p.pool->run_all();
  EXPECT_FALSE(p.shell->is_busy());  // parked without a session: nothing in flight
}

TEST(ExplorerShell, WorldPublishesSnapshotModelAndAnswers) {
  LogCapture log;
  Ports p;
  // Before any world has loaded, a plain name is accepted but an unknown tool is not. Once the
  // snapshot exists, plain names are checked too, so "other" is refused below.
  EXPECT_TRUE(p.shell->serves_node("r"));
  EXPECT_FALSE(p.shell->serves_node("tool/x"));
  p.world();
  EXPECT_EQ(p.session->frames().size(), 2u);  // the two subscriptions
  EXPECT_TRUE(p.shell->serves_node("r"));
  EXPECT_FALSE(p.shell->serves_node("other"));
  EXPECT_EQ(p.shell->node_of_asset(1), "r");
  EXPECT_EQ(p.shell->node_ref("r"), (NodeRef{"ROLE", 1}));
  ASSERT_TRUE(p.shell->tool_details("tool/fetchData").has_value());
  EXPECT_EQ(p.shell->tool_details("tool/fetchData")->description, "d");
  // The ROLE's graph payload is in flight: busy, no model yet.
  EXPECT_TRUE(p.shell->is_busy());
  EXPECT_FALSE(p.shell->take_outcome().has_value());
  p.answer("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"","links":["x"]})");
  p.pool->run_all();
  auto model = p.shell->take_outcome();
  ASSERT_TRUE(model.has_value());
  // No asset is called "x"; the node comes from the payload's links alone.
  EXPECT_TRUE(model->node_index("x").has_value());
  EXPECT_FALSE(p.shell->take_outcome().has_value());
  EXPECT_FALSE(p.shell->is_busy());

  // Two models before a take: the take gives the newer one.
  for (int i = 0; i < 2; ++i) {
    // The event carries only the asset's id, so the shell fetches /api/asset/1 again. Each round's
    // reply differs in its description, v0 then v1, which shows up as the node's summary.
    p.shell->ingest(auth::event::Message{{"EventNotificationDTO",
                                          R"({"channelId":"c","event":{"eventTypeId":"Asset","routingDetails":{"eventId":"e"},"verb":"ADD","assetType":"ROLE","id":1}})"}});
    p.shell->kick();
    p.pool->run_all();
    p.answer("/api/asset/1", 200,
             fmt::format(R"({{"id":1,"type":"ROLE","name":"r","description":"v{}","versions":[{{"id":11,"version":1,"createdBy":5,"payload":"u1"}}]}})", i));
    p.pool->run_all();
  }
  model = p.shell->take_outcome();
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->resolve(*model->node_index("r"))->summary, "v1");
  // Answers pile up where models replace each other: the same two rounds leave one model but two
  // answers.
  const auto answers = p.shell->take_answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(std::get<answer::NodeChanged>(answers[1]).node_id, "r");

  // A save refused on the spot: its answer and its notice.
  const RequestId id = p.shell->save("tool/fetchData", 1, "x");
  p.shell->kick();
  // One run is enough, with no REST reply supplied, because the refusal is decided inside the
  // pump.
  p.pool->run_all();
  const auto saved = p.shell->take_answers();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::get<answer::Save>(saved[0]).id, id);
  EXPECT_EQ(std::get<answer::Save>(saved[0]).result.error(), ExplorerError(error::NotFound{}));
}

TEST(ExplorerShell, UnknownRepliesAreDroppedAndQuietPumpsDoNotWake) {
  LogCapture log;
  Ports p;
  p.world();
  const int notifies = p.pool->notifies;
  // A kick would queue nothing here, so the pump is forced in order to observe a run without news.
  p.shell->schedule_pump();
  p.pool->run_all();
  EXPECT_EQ(p.pool->notifies, notifies);  // nothing new: no wake

  auth::RestReply stray;
  stray.id = auth::RestId{999};
  stray.outcome = Reply{200, "[]"};
  // Pushed directly, since answer can only reply to a request that was sent. It goes in ahead of
  // the valid reply, so the pump must get past it to reach the payload.
  p.rest->push(std::move(stray));
  p.answer("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":""})");
  p.pool->run_all();
  EXPECT_TRUE(log.any_contains("[tavrin-explorer] rest reply with no mapping; dropped"));
  EXPECT_TRUE(p.shell->take_outcome().has_value());  // the other reply went on
}

TEST(ExplorerShell, WorldFailureTextAndRetryDeadline) {
  LogCapture log;
  Ports p;
  p.shell->ingest(auth::event::Authenticated{"ann@x", "1"});
  p.shell->kick();
  p.pool->run_all();
  // Past the subscriptions' deadline so only the world retry is due.
  p.now_ms += 20000;
  // Answered after the clock moves, so the retry delay counts from 1,020,000.
  p.answer("/api/asset", 500, "down");
  p.pool->run_all();
  // The text gives the status and the body's length, "down" being 4 bytes. Taking it clears it, so
  // the second take is empty.
  EXPECT_EQ(p.shell->take_world_failure(), "HTTP 500, 4 bytes");
  EXPECT_EQ(p.shell->take_world_failure(), std::nullopt);
  ASSERT_TRUE(p.shell->next_due());
  // The delay is checked as a range, not an exact value: due between 1,020,750 and 1,021,000.
  EXPECT_LE(*p.shell->next_due(), p.now_ms + 1000);
  EXPECT_GE(*p.shell->next_due(), p.now_ms + 750);
}

// The pump on its own thread while the frame thread queues, ingests, takes
// and queries: run under ThreadSanitizer this checks the shell's locking.
TEST(ExplorerShell, PumpThreadAgainstTheFrameThread) {
  LogCapture log;
  auto session = std::make_shared<FakeSession>();
  auto rest = std::make_shared<FakeRest>();
  // Declared before the lane because the lane's callback refers to it, and atomic because the
  // callback may run off the test thread.
  std::atomic<int> wakes{0};
  auto lane = std::make_shared<LaneThread>([&] { wakes.fetch_add(1); });
  auto shell = ExplorerShell::create(session, rest, lane);
  shell->ingest(auth::event::Authenticated{"ann@x", "1"});
  shell->kick();

  std::atomic<bool> stop{false};
  std::thread server([&] {
    // Answers whatever the machine sends, as REST workers would.
    std::size_t answered = 0;
    while (!stop.load()) {
      const auto sent = rest->sent();
      // The index outlives each pass, so every request in the growing list is answered once.
      for (; answered < sent.size(); ++answered) {
        const auto& s = sent[answered];
        std::string body = "[]";
        if (s.request.path == "/api/asset")
          body = R"([{"id":1,"type":"ROLE","name":"r","versions":[{"id":11,"version":1,"createdBy":5,"payload":"u1"}]}])";
        if (s.request.path == "/api/mcp") body = R"({"tools":[]})";
        if (s.request.path == "/api/asset/1")
          body = R"({"id":1,"type":"ROLE","name":"r","versions":[{"id":11,"version":1,"createdBy":5,"payload":"u1"}]})";
        if (s.request.path == "/api/asset-payload") body = R"({"payloadType":"ROLE","text":"hi"})";
        rest->answer(s.id, Reply{200, body});
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<ExplorerAnswer> answers;
  std::vector<RequestId> ids;
  // Requests go out in pairs on every tenth pass, reaching 20 ids at i = 90. The loop stops at 20
  // answers, or after 200 passes if some never arrive, so a stall fails the count below instead of
  // hanging.
  for (int i = 0; i < 200 && answers.size() < 20; ++i) {
    if (i % 10 == 0 && ids.size() < 20) {
      ids.push_back(shell->history("r"));
      ids.push_back(shell->request("r", std::nullopt));
    }
    shell->kick();
    for (auto& a : shell->take_answers()) answers.push_back(std::move(a));
    (void)shell->serves_node("r");
    (void)shell->take_outcome();
    (void)shell->is_busy();
    (void)shell->next_due();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.store(true);
  // The server thread uses locals by reference and must be joined before they go; destroying a
  // joinable std::thread would terminate the process.
  server.join();
  lane.reset();
  EXPECT_EQ(answers.size(), ids.size());
  EXPECT_GT(wakes.load(), 0);
}

}  // namespace
}  // namespace tavrin_explorer
