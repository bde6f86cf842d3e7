// Every frame the service sends twice: the agent monitor's Events tab shows
// each event (same id) once, whether the repeat comes in the same sync or a
// later one, and a repeat repaints nothing.
#include "pane_fixture.hpp"

namespace agent_pane_test {
namespace {

namespace upd = agent::update;

// Replays scripted updates; every request is refused with ticket 0.
struct RepeatScript final : agent_pane::AgentBackend {
  std::vector<agent_pane::AgentUpdate> script;
  agent_pane::Ticket set_paused(const std::string&, bool) override { return 0; }
  agent_pane::Ticket remove(const std::string&) override { return 0; }
  agent_pane::Ticket relaunch(const agent_pane::LaunchSpec&) override { return 0; }
  agent_pane::Ticket fetch_memory(const std::string&) override { return 0; }
  agent_pane::Ticket fetch_template(const std::string&) override { return 0; }
  void watch(const std::optional<std::string>&) override {}
  void tick(std::int64_t) override {}
  std::vector<agent_pane::AgentUpdate> drain_updates() override { return std::exchange(script, {}); }
  bool is_ready() const override { return true; }
};

TEST(AgentPaneRepeatedEvents, EachEventIdIsOneRowOfTheEventsTab) {
  agent::AgentRecord a;
  a.id = "a";
  a.name = "A";
  a.may_manage = a.may_operate = true;
  RepeatScript b;
  agent_pane::AgentAdapter model;
  b.script.emplace_back(upd::AgentList{{a}});
  model.sync(b, 1);
  model.select(std::string("a"));
  model.sync(b, 2);
  AgentPane p = laid_out_pane();
  p.sync_feed(model, test_fonts());

  const agent::AgentEvent one{"e1", "LLMStart", "thinking", 10, false};
  const agent::AgentEvent two{"e2", "Output", "done", 11, false};
  // Each frame twice, as a doubling connection delivers them.
  for (const agent::AgentEvent& e : {one, one, two, two}) b.script.emplace_back(upd::Event{"a", e});
  model.sync(b, 3);
  p.sync_feed(model, test_fonts());
  ASSERT_EQ(p.events.size(), 2u);
  EXPECT_EQ(p.events[0].event_id, "e1");
  EXPECT_EQ(p.events[1].event_id, "e2");
  EXPECT_EQ(p.visible_events.size(), 2u);

  // A repeat in a later sync: the tab is not rebuilt.
  const std::uint64_t rev = p.events_revision;
  b.script.emplace_back(upd::Event{"a", two});
  b.script.emplace_back(upd::Event{"a", one});
  model.sync(b, 4);
  p.sync_feed(model, test_fonts());
  EXPECT_EQ(p.events.size(), 2u);
  EXPECT_EQ(p.visible_events.size(), 2u);
  EXPECT_EQ(p.events_revision, rev);
}

}  // namespace
}  // namespace agent_pane_test
