// The agent feed's wiring in the application.
#include "tavrin-client/agent_host.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "agent-slot/feed.hpp"
#include "base/debug.hpp"
#include "perf/perf.hpp"

namespace tavrin_client {

namespace {

std::int64_t agent_wall_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A system clock set before 1970 gives a negative count, which is reported as 0.
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace

std::shared_ptr<agent_slot::AgentFeed> make_agent_feed(std::shared_ptr<agent_slot::AgentFeed> live,
                                                       const std::optional<ui_shell::WorkerPool>& build_pool) {
  // An empty `live` selects the mock feed. Without a build pool `set_worker` is not called, and
  // the feed keeps whatever it was constructed with.
  auto feed = live ? std::move(live) : std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock());
  if (build_pool) feed->set_worker(*build_pool);
  return feed;
}

bool agent_step(agent_slot::AgentFeed& feed, bool studio_on_screen) {
  // Set before the pump so that `pump_prepare` runs with this frame's visibility and not the
  // previous one's.
  feed.set_on_screen(studio_on_screen);
  bool moved = false;
  {
    auto span = perf::span("agent.pump");
    moved = feed.pump_prepare(agent_wall_ms());
  }
  // Outside the block above, so the "agent.pump" span has ended and times the pump alone.
  if (moved) perf::count("live.agent.moved", 1);
  return moved;
}

void grow_agent_lane(agent_slot::AgentFeed& feed, ui_shell::Router& router, std::size_t agent_lane,
                     std::string_view place, const std::function<void(std::string_view)>& print) {
  const auto say = [&print](const std::string& line) {
    if (print) print(line);
    else std::fwrite(line.data(), 1, line.size(), stderr);
  };
  // An entry holding a channel is a new watch; an empty entry marks the end of one and changes
  // nothing in the router.
  for (std::optional<std::string>& change : feed.take_watch_changes()) {
    if (!change) {
      say(fmt::format("[agent] the watch ended -- the old channel stays allowed (no disallow; declared) ({})\n", place));
      continue;
    }
    say(fmt::format("[agent] watching {} -- the router's agent lane grows ({})\n", base::log_safe(*change, 200), place));
    // Runs after the line above, since the move empties `*change`. The bounds check matters
    // because a router may have fewer lanes than `agent_lane`, and then the channel is not added.
    if (agent_lane < router.lanes.size()) router.lanes[agent_lane].channels.insert(std::move(*change));
  }
}

std::optional<ui_shell::Instant> agent_next_wake(agent_slot::AgentFeed& feed, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval) {
  const auto frame = feed.next_wake(now.time_since_epoch(), interval);
  if (!frame) return std::nullopt;
  // The feed counts in time since the clock's epoch, as passed in above, so the result converts
  // straight back to an `Instant`, cut to that clock's tick.
  return ui_shell::Instant(std::chrono::duration_cast<ui_shell::Instant::duration>(*frame));
}

std::optional<std::uint64_t> agent_run_due(const agent_slot::AgentFeed& feed) {
  const auto due = feed.tick_due();
  if (!due) return std::nullopt;
  // A negative due time becomes 0, which reads as already due. Cast directly, -1 would turn into
  // the largest unsigned value and the step would never come due.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(*due, 0));
}

std::optional<std::uint64_t> agent_door_due(const agent_slot::AgentFeed& feed) {
  const auto due = feed.job_due();
  // Unlike `agent_run_due`, a negative deadline here means no deadline, not one already passed.
  if (!due || *due < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*due);
}

void agent_door_kick(agent_slot::AgentFeed& feed) { feed.schedule_pump(); }

}  // namespace tavrin_client
