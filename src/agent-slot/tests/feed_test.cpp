/*
 * Drives AgentFeed on the mock arm with invented times, so tick deadlines can be checked to the
 * millisecond. Tests without a worker see preparation finish inside one pump, while those with a
 * pool pump repeatedly until the model reaches the wanted state. Some replace the prepare function
 * or fill a mailbox through state_for_tests, to force failures, a change of pool and stale
 * results. The live arm is not exercised here.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "agent-slot/feed.hpp"
#include "base/testing/log_capture.hpp"

namespace agent_slot {
namespace {

using namespace std::chrono_literals;
namespace state = agent_pane::state;

// One thread, so jobs run one after another. The wake callback does nothing because the tests poll
// with pump_until instead of waiting for a wake.
ui_shell::WorkerPool test_pool(std::string name) { return ui_shell::WorkerPool::create(1, std::move(name), [] {}); }

// Pumps until `done` holds or two seconds passed (jobs run on the pool).
template <class Done>
bool pump_until(AgentFeed& feed, std::int64_t& now, Done done) {
    // The condition is checked before each pump, so a state already reached costs none. Feed time
    // moves 10 ms a round while about 1 ms really passes, and now is a reference so that later
    // pumps never go back in time.
    for (int i = 0; i < 2000 && !done(); ++i) {
        feed.pump_prepare(now += 10);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

TEST(AgentFeed, MockTickArmsKeepsAndMoves) {
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    // Both flags start false, and without either one no tick would ever be armed.
    feed.set_run_shown(true);
    feed.set_on_screen(true);
    feed.pump_prepare(9000);
    EXPECT_FALSE(feed.tick_due().has_value());  // nothing selected
    feed.select(std::string("session:1"));
    feed.pump_prepare(10000);
    EXPECT_EQ(feed.tick_due(), std::optional<std::int64_t>(11500));
    feed.pump_prepare(10700);
    // 10700 lies before the deadline, so it stays at 11500.
    EXPECT_EQ(feed.tick_due(), std::optional<std::int64_t>(11500));
    feed.pump_prepare(11600);
    // 11600 is past 11500, so the new deadline is 11600 + 1500 = 13100.
    EXPECT_EQ(feed.tick_due(), std::optional<std::int64_t>(13100));
    feed.set_run_shown(false);
    EXPECT_FALSE(feed.tick_due().has_value());
    feed.set_run_shown(true);
    // Arms the tick again; without this pump the check after set_on_screen would pass only because
    // hiding the section had already disarmed it.
    feed.pump_prepare(11700);
    feed.set_on_screen(false);
    EXPECT_FALSE(feed.tick_due().has_value());
    feed.set_on_screen(true);
    feed.pump_prepare(11800);
    feed.select(std::nullopt);
    EXPECT_TRUE(feed.tick_due().has_value());  // until the next pump
    feed.pump_prepare(11900);
    EXPECT_FALSE(feed.tick_due().has_value());
}

TEST(AgentFeed, InlinePreparationWarnsOnceAndLoadsTheSeedAgent) {
    // Created before the feed, so the capture is in place when the first inline preparation warns.
    base_testing::LogCapture log;
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    EXPECT_TRUE(feed.pump_prepare(1000));
    feed.select(std::string("session:1"));
    // Commands go out before the arm's tick, so the mock answers them, and
    // the inline preparation adopts the answers, within this one pump.
    EXPECT_TRUE(feed.pump_prepare(1100));
    ASSERT_TRUE(std::holds_alternative<state::MemoryReady>(feed.adapter().memory));
    EXPECT_EQ(std::get<state::MemoryReady>(feed.adapter().memory).entries.size(), 10u);
    ASSERT_TRUE(std::holds_alternative<state::TemplateReady>(feed.adapter().template_state));
    // Asks for the memory again so that a second inline preparation runs; only then does the
    // single warning below show that it is not repeated.
    feed.reload_memory();
    feed.pump_prepare(1300);
    feed.pump_prepare(1400);
    const auto warnings = log.matching("[agent] no worker pool");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], kInlineWarning);
    EXPECT_EQ(log.lines().front().target, kLogTarget);
    EXPECT_EQ(feed.agent_name("session:6"), std::optional<std::string>("Sandbox"));
    EXPECT_FALSE(feed.agent_name("session:60").has_value());
}

TEST(AgentFeed, WorkerPreparesOffTheFrameThread) {
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    // Set before the first pump, so no preparation takes the inline path.
    feed.set_worker(test_pool("agent-feed-a"));
    std::int64_t now = 1000;
    feed.pump_prepare(now);
    feed.select(std::string("session:2"));
    ASSERT_TRUE(pump_until(feed, now, [&] {
        return std::holds_alternative<state::MemoryReady>(feed.adapter().memory) &&
               std::holds_alternative<state::TemplateReady>(feed.adapter().template_state);
    }));
    // The pump took the requests out of the model, and none was left behind or queued twice.
    EXPECT_TRUE(feed.adapter().prep_requests.empty());
}

TEST(AgentFeed, PanickingPreparationsLandAsFailures) {
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    // Set before anything is submitted, since each job copies the function at submission. The
    // exception leaves the job's run and is answered by on_panic.
    feed.state_for_tests().prepare = [](const PrepRequest&) -> PrepResult { throw std::runtime_error("boom"); };
    feed.set_worker(test_pool("agent-feed-p"));
    std::int64_t now = 1000;
    feed.pump_prepare(now);
    feed.select(std::string("session:1"));
    ASSERT_TRUE(pump_until(feed, now, [&] {
        return std::holds_alternative<state::Failed>(feed.adapter().memory) &&
               std::holds_alternative<state::Failed>(feed.adapter().template_state);
    }));
    EXPECT_EQ(std::get<state::Failed>(feed.adapter().memory).text,
              "Could not load memory: the memory preparation panicked");
    EXPECT_EQ(std::get<state::Failed>(feed.adapter().template_state).text, "the template preparation panicked");
}

TEST(AgentFeed, SetWorkerRequeuesWhatIsStillAwaited) {
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Holds every job of the first pool at the gate, so that no result can arrive before the pools
    // are exchanged.
    feed.state_for_tests().prepare = [gate](const PrepRequest& r) {
        gate.wait();
        return AgentAdapter::prepare_ref(r);
    };
    feed.set_worker(test_pool("agent-feed-1"));
    std::int64_t now = 1000;
    feed.pump_prepare(now);
    feed.select(std::string("session:1"));
    feed.pump_prepare(now += 10);
    feed.pump_prepare(now += 10);  // both preparations submitted to the first pool
    ASSERT_TRUE(feed.adapter().prep_requests.empty());
    // Must come before set_worker, which sends the awaited requests again with the function set at
    // that moment; otherwise the second pool would wait at the gate too.
    feed.state_for_tests().prepare = &AgentAdapter::prepare_ref;
    feed.set_worker(test_pool("agent-feed-2"));
    // Opened only after the change, so the first pool's jobs finish late and deliver into
    // mailboxes that are no longer read. The states below can then come only from the second pool.
    release.set_value();
    ASSERT_TRUE(pump_until(feed, now, [&] {
        return std::holds_alternative<state::MemoryReady>(feed.adapter().memory) &&
               std::holds_alternative<state::TemplateReady>(feed.adapter().template_state);
    }));
}

TEST(AgentFeed, ReplacedResultsAreCountedAndOnlyTheAwaitedOneAdopted) {
    AgentFeed feed = AgentFeed::new_mock([](std::string_view) {});
    feed.set_worker(test_pool("agent-feed-r"));
    std::int64_t now = 1000;
    feed.pump_prepare(now);
    feed.select(std::string("session:1"));
    ASSERT_TRUE(pump_until(feed, now, [&] {
        return std::holds_alternative<state::TemplateReady>(feed.adapter().template_state);
    }));
    // Taken as a base, because the count need not be zero after the loading above.
    const std::uint64_t stale = feed.adapter().stale_replies;
    PrepResult a, b;
    // The model awaits neither 900 nor 901. The second put replaces the first, which counts as one
    // replaced result; the pump then takes 901 alone, and the model counts it as one stale reply.
    a.ticket = 900;
    b.ticket = 901;
    feed.state_for_tests().worker->template_box.put(std::move(a));
    feed.state_for_tests().worker->template_box.put(std::move(b));
    feed.pump_prepare(now += 10);
    EXPECT_EQ(feed.replaced_results(), 1u);
    EXPECT_EQ(feed.adapter().stale_replies, stale + 1);
}

TEST(AgentFeed, WakesAndSessionEventsOnTheMockArm) {
    std::vector<std::string> lines;
    AgentFeed feed = AgentFeed::new_mock([&](std::string_view l) { lines.emplace_back(l); });
    const auto now = std::chrono::nanoseconds(5'000'000'000);
    EXPECT_FALSE(feed.next_wake(now, 0ns).has_value());  // idle: no frames asked for
    feed.pump_prepare(1000);
    EXPECT_FALSE(feed.next_wake(now, 0ns).has_value());
    feed.select(std::string("session:1"));
    // The selection has queued commands, so a wake is due. A period of zero falls back to
    // kFrameNs, while 10 ms is used as given.
    EXPECT_EQ(feed.next_wake(now, 0ns), now + 16'667'000ns);
    EXPECT_EQ(feed.next_wake(now, 10ms), now + 10ms);
    EXPECT_TRUE(feed.has_queued_commands());
    // Read after select, so the comparison below shows only what the session event did: one line
    // to the sink and no change to the model.
    const std::uint64_t rev = feed.revision();
    feed.on_session_event(machine_shell::SessionItem{});
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(kMockSessionEventLine)}));
    EXPECT_EQ(feed.revision(), rev);
    EXPECT_EQ(feed.arm_name(), "mock");
    // Watch changes and job deadlines exist only on the live arm; here both reads answer empty
    // instead of failing.
    EXPECT_TRUE(feed.take_watch_changes().empty());
    EXPECT_FALSE(feed.job_due().has_value());
}

}  // namespace
}  // namespace agent_slot
