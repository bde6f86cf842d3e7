#include "tavrin-agent/shell.hpp"

#include <gtest/gtest.h>

#include "machine-shell/testing/fakes.hpp"
#include "pipeline/client_store.hpp"

namespace tavrin_agent {
namespace {

using machine_shell::testing::FakeRest;
using machine_shell::testing::FakeSession;
using machine_shell::testing::LogCapture;
using machine_shell::testing::ManualPool;

struct ShellFixture {
  std::shared_ptr<FakeRest> rest = std::make_shared<FakeRest>();
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::shared_ptr<ManualPool> pool = std::make_shared<ManualPool>();
  std::shared_ptr<AgentShell> shell = AgentShell::create(session, rest, pool);

  void pump() {
    shell->pump_if_needed();
    pool->run_all();
  }
};

TEST(AgentShellTest, IdsDecodersAndDeadlines) {
  ShellFixture f;
  EXPECT_EQ(f.shell->memory("a"), 1u);
  EXPECT_EQ(f.shell->remove("a"), 2u);
  f.shell->watch(std::nullopt);  // takes no id
  EXPECT_EQ(f.shell->payload("p"), 3u);
  f.pump();
  EXPECT_FALSE(f.shell->next_due());
  EXPECT_FALSE(f.shell->has_pending());  // deferred until Authenticated

  f.shell->ingest(auth::event::Authenticated{"me", "1"});
  f.pump();
  // Memory, payload and the identity fetch, each decoded on the worker.
  const auto sent = f.rest->sent();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) EXPECT_TRUE(s.with_finish);
  EXPECT_EQ(sent[2].request.path, "/api/auth/user/id/0");
  EXPECT_TRUE(f.shell->has_pending());
  ASSERT_TRUE(f.shell->next_due());  // the remove and the agent subscription

  f.rest->answer(sent[0].id, auth::outcome::Reply{200, R"({"memory":{"x":1}})"});
  EXPECT_EQ(f.pool->queued(), 1u);  // the notifier's pump
  f.pool->run_all();
  bool memory = false;
  for (const AgentUpdate& u : f.shell->take_outbox()) {
    if (const auto* m = std::get_if<agent_update::Memory>(&u)) memory = m->id == 1 && m->result.has_value();
  }
  EXPECT_TRUE(memory);
}

TEST(AgentShellTest, WatchNoticesWakeTheLoopAndRefusedFramesAreDropped) {
  LogCapture logs;
  ShellFixture f;
  f.shell->ingest(auth::event::Authenticated{"me", "1"});
  f.pump();
  f.shell->core()->with_machine([](AgentMachine& m) {
    tavrin::SessionEntry e;
    e.session_id = "s1";
    e.output_channel_id = "out-1";
    pipeline::ingest::apply_changes(m.kernel().store(), {pipeline::SessionPut{std::move(e)}}, 0);
    return 0;
  });
  f.session->connected = false;
  f.shell->watch("s1");
  const int before = f.pool->notifies;
  f.pump();
  EXPECT_GT(f.pool->notifies, before);
  EXPECT_EQ(f.shell->take_watch_notices(), std::vector<WatchNotice>{std::string("out-1")});
  EXPECT_EQ(logs.matching("[tavrin-agent] transport refused NewSubscriptionRequestDTO (guard closed); dropped -- reissues on Ready")
                .size(),
            1u);
  // A pump with nothing new and the same deadline does not notify.
  const int settled = f.pool->notifies;
  f.shell->schedule_pump();
  f.pool->run_all();
  EXPECT_EQ(f.pool->notifies, settled);
}

TEST(AgentShellTest, PumpsGoOnTheAgentLane) {
  struct Recorded {
    std::vector<std::pair<std::string, std::string>> calls;
  };
  struct LanePool {
    std::shared_ptr<Recorded> rec;
    void submit_lane(const std::string& lane, std::string_view label, machine_shell::PumpJob) {
      rec->calls.emplace_back(lane, std::string(label));
    }
  };
  auto rec = std::make_shared<Recorded>();
  // The submitter the boot hands the agent feed's live arm.
  auto shell = AgentShell::create(std::make_shared<FakeSession>(), std::make_shared<FakeRest>(),
                                  machine_shell::boot_submitters(LanePool{rec})[0]);
  shell->pump_if_needed();
  shell->pump_if_needed();  // the wake flag was taken: no second pump
  ASSERT_EQ(rec->calls.size(), 1u);
  // Every pump job is labelled "pump"; "agent.pump.job" is the span it runs in.
  EXPECT_EQ(rec->calls[0], (std::pair<std::string, std::string>{"tavrin-agent", "pump"}));
}

}  // namespace
}  // namespace tavrin_agent
