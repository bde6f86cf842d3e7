// The agent feed's wiring in the application.
#include "tavrin-client/agent_host.hpp"

#include "agent-slot/feed.hpp"
#include "perf/perf.hpp"

namespace tavrin_client {

namespace {

std::int64_t agent_wall_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace

std::shared_ptr<agent_slot::AgentFeed> make_agent_feed(const std::optional<ui_shell::WorkerPool>& build_pool) {
  auto feed = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock());
  if (build_pool) feed->set_worker(*build_pool);
  return feed;
}

bool agent_step(agent_slot::AgentFeed& feed, bool studio_on_screen) {
  feed.set_on_screen(studio_on_screen);
  bool moved = false;
  {
    auto span = perf::span("agent.pump");
    moved = feed.pump_prepare(agent_wall_ms());
  }
  if (moved) perf::count("live.agent.moved", 1);
  return moved;
}

std::optional<ui_shell::Instant> agent_next_wake(agent_slot::AgentFeed& feed, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval) {
  std::optional<ui_shell::Instant> wake;
  if (const auto frame = feed.next_wake(now.time_since_epoch(), interval))
    wake = ui_shell::Instant(std::chrono::duration_cast<ui_shell::Instant::duration>(*frame));
  if (const auto due = feed.tick_due()) {
    const std::int64_t left_ms = *due - agent_wall_ms();
    if (left_ms <= 0) perf::count("run.due", 1);
    const ui_shell::Instant at = now + std::chrono::milliseconds(left_ms < 0 ? 0 : left_ms);
    if (!wake || at < *wake) wake = at;
  }
  return wake;
}

}  // namespace tavrin_client
