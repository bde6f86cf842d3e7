/*
 * Drives the mock agent source through its public calls and checks the updates it queues.
 * Requests, watches and relaunches are made first, tick(now) then releases what is due at that
 * time, and drain_updates takes the queue out for inspection. Time exists only as the number
 * passed to tick, so the step timing is exact and needs no waiting. Most tests drain once after a
 * first tick, to get the opening connection and list updates out of the way.
 */
#include <gtest/gtest.h>

#include "agent/mock.hpp"
#include "treechart/model.hpp"

namespace agent {
namespace {

// Picks one alternative out of the mixed update stream and keeps its relative order. Order between
// different kinds is lost, so tests that care about that index the drained vector directly.
template <class T>
std::vector<T> of_kind(const std::vector<AgentUpdate>& updates) {
    std::vector<T> out;
    for (const AgentUpdate& u : updates)
        if (const T* t = std::get_if<T>(&u)) out.push_back(*t);
    return out;
}

TEST(MockAgents, FirstTickSendsConnectionThenTheSortedList) {
    MockAgents mock;
    mock.tick(1000);
    const std::vector<AgentUpdate> updates = mock.drain_updates();
    ASSERT_EQ(updates.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<update::Connection>(updates[0]));
    EXPECT_EQ(std::get<update::Connection>(updates[0]).state, 1);
    const auto& list = std::get<update::AgentList>(updates[1]).records;
    std::vector<std::string> names;
    for (const AgentRecord& r : list) names.push_back(r.name);
    // Byte order puts "Sandbox" first, as upper case sorts before lower case. The mock's own
    // agents vector is in another order: Invoice Triage is at index 0 and Sandbox at index 5.
    EXPECT_EQ(names, (std::vector<std::string>{"Sandbox", "ops/Calendar Nudge", "ops/mail/Invoice Triage",
                                               "ops/mail/Receipts", "research/Daily Digest", "research/Macro Watch"}));
    // Draining empties the queue, so a second call without a tick in between gives nothing.
    EXPECT_TRUE(mock.drain_updates().empty());
}

TEST(MockAgents, SeedRecordsCarryTheirFields) {
    MockAgents mock;
    const AgentRecord& first = mock.agents[0].record;
    EXPECT_EQ(first.id, "session:1");
    EXPECT_EQ(first.number_a, std::optional<std::uint64_t>(3));
    EXPECT_EQ(first.number_b, std::optional<std::uint64_t>(41));
    EXPECT_EQ(first.inline_prompt, "You are Invoice Triage. Answer briefly and cite the record you used.");
    EXPECT_EQ(first.input_subscriptions.at(0).channel_id, "ch-ops-inbox");
    EXPECT_EQ(first.output_subscriptions.at(0).channel_id, "ch-ops-outbox");
    EXPECT_TRUE(first.tools.has_value());
    // Unset optionals are checked beside set ones, so that both forms of each record field stay
    // present in the seed data for other tests.
    EXPECT_FALSE(mock.agents[1].record.tools.has_value());
    EXPECT_FALSE(mock.agents[2].record.number_a.has_value());
    EXPECT_TRUE(mock.agents[2].record.flow_control.has_value());
    EXPECT_FALSE(mock.agents[3].record.may_manage);
    EXPECT_FALSE(mock.agents[3].record.may_operate);
    EXPECT_EQ(mock.agents[5].record.inline_prompt, "You are Sandbox. Answer briefly and cite the record you used.");
}

TEST(MockAgents, TemplatesParseAndNodePathsNameTheirNodes) {
    for (const auto& [text, paths, name] :
         {std::tuple{mock_template_a(), mock_node_paths_a(), "Agent with MCP"},
          std::tuple{mock_template_b(), mock_node_paths_b(), "demo agent"}}) {
        auto doc = treechart::TreeDoc::parse_yaml(text);
        ASSERT_TRUE(doc.has_value()) << doc.error().display();
        EXPECT_EQ(doc->name, std::optional<std::string>(name));
        // Every listed path must lead to a node of that type.
        for (const std::string& path : paths) {
            // Walks the parsed tree along the path and rebuilds the path from the node types met.
            // In "Repeat/0:WaitForEvent" the step after the slash is child 0 of the root, and the
            // text after the colon must equal that child's type. A wrong type does not stop the
            // walk; it shows in the final comparison of rebuilt with path.
            const treechart::TreeNode* node = &doc->root;
            std::string rebuilt = node->node_type;
            std::size_t pos = path.find('/');
            while (pos != std::string::npos) {
                const std::size_t colon = path.find(':', pos);
                const std::size_t index = std::stoul(path.substr(pos + 1, colon - pos - 1));
                // Must come before the child is read, since an index past the end would be
                // undefined behaviour. A failure here ends the whole test, not just this path.
                ASSERT_LT(index, node->children.size()) << path;
                node = &node->children[index];
                rebuilt += "/" + std::to_string(index) + ":" + node->node_type;
                pos = path.find('/', colon);
            }
            EXPECT_EQ(rebuilt, path);
        }
    }
    EXPECT_EQ(mock_node_paths_a().size(), 15u);
    EXPECT_EQ(mock_node_paths_b().size(), 6u);
}

TEST(MockAgents, RequestsAreAnsweredByTheNextTickInOrder) {
    MockAgents mock;
    mock.tick(0);
    mock.drain_updates();
    // Template, memory and pause calls draw tickets from one counter starting at 0, whatever their
    // kind and whether or not their target exists. Unknown targets are reported later, in the
    // update.
    EXPECT_EQ(mock.fetch_template(kMockVersionB), 0u);
    EXPECT_EQ(mock.fetch_memory("session:1"), 1u);
    EXPECT_EQ(mock.fetch_template("nope"), 2u);
    EXPECT_EQ(mock.set_paused("session:9", true), 3u);
    // Requests are waiting, yet nothing can be drained until a tick moves their answers into the
    // queue. After that tick nothing is waiting and is_ready turns false.
    EXPECT_TRUE(mock.is_ready());
    EXPECT_TRUE(mock.drain_updates().empty());
    mock.tick(10);
    EXPECT_FALSE(mock.is_ready());
    const std::vector<AgentUpdate> u = mock.drain_updates();
    ASSERT_EQ(u.size(), 4u);
    const auto& t = std::get<update::Template>(u[0]);
    EXPECT_FALSE(t.failed);
    EXPECT_EQ(t.text, mock_template_b());
    EXPECT_EQ(std::get<update::Memory>(u[1]).ticket, 1u);
    // The memory result is a variant; holding a json::Value is its success form.
    EXPECT_TRUE(std::holds_alternative<json::Value>(std::get<update::Memory>(u[1]).result));
    EXPECT_TRUE(std::get<update::Template>(u[2]).failed);
    EXPECT_EQ(std::get<update::Template>(u[2]).error, AgentError::gone());
    EXPECT_EQ(std::get<update::Ack>(u[3]).error, std::optional<AgentError>(AgentError::gone()));
}

TEST(MockAgents, StepWalksTheWatchedAgentEvery1500ms) {
    MockAgents mock;
    mock.auto_step_ms = 1500;
    mock.tick(1000);
    mock.drain_updates();
    mock.watch(std::string("session:1"));
    std::vector<update::AgentState> states;
    std::vector<update::Event> events;
    std::int64_t first_step_at = -1;
    // Runs in steps of 100 up to 25000. The first step falls at 1000 + 1500 = 2500 and the
    // sixteenth at 2500 + 15 * 1500 = 25000, so the last pass of the loop is just long enough to
    // see it.
    for (std::int64_t now = 1100; now <= 1000 + 1500 * 16; now += 100) {
        mock.tick(now);
        const auto u = mock.drain_updates();
        for (auto& s : of_kind<update::AgentState>(u)) {
            if (first_step_at < 0) first_step_at = now;
            states.push_back(s);
        }
        for (auto& e : of_kind<update::Event>(u)) events.push_back(e);
    }
    EXPECT_EQ(first_step_at, 2500);
    ASSERT_EQ(states.size(), 16u);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(states[i].node_path, mock_node_paths_a()[i]);
        // There are 15 node paths, so index 14 is the end of a round and the only step marked
        // Success. The sixteenth step starts over at "Repeat".
        EXPECT_EQ(states[i].status, static_cast<std::uint8_t>(i == 14 ? NodeStatus::Success : NodeStatus::Running));
    }
    EXPECT_EQ(states[15].node_path, "Repeat");
    ASSERT_EQ(events.size(), 16u);
    // The id joins the step's number, counted from 0, and its time, so the next one is 1 and 4000.
    EXPECT_EQ(events[0].event.event_id, "mock-tick-0-2500");
    EXPECT_EQ(events[0].event.text, "Repeat \u00b7 Running");
    EXPECT_EQ(events[0].event.kind, "BtNode");
    EXPECT_TRUE(events[0].event.flag);
    EXPECT_EQ(events[1].event.event_id, "mock-tick-1-4000");
    // Switching away and back replays the last step, then resumes after it.
    mock.watch(std::string("session:2"));
    mock.watch(std::string("session:1"));
    mock.tick(100000);
    const auto back = of_kind<update::AgentState>(mock.drain_updates());
    // The replay is released before the step that the long gap makes due.
    ASSERT_EQ(back.size(), 2u);
    // The replay repeats step sixteen with its original time, 25000, not the time of the tick. The
    // gap of 75000 spans fifty periods but gives one new step, at the path after "Repeat".
    EXPECT_EQ(back[0].node_path, "Repeat");
    EXPECT_EQ(back[0].at, 25000);
    EXPECT_EQ(back[1].node_path, mock_node_paths_a()[1]);
}

TEST(MockAgents, StepAt1500AndTick1000ForEachAgent) {
    // A watch at 0 with the step period: one tick at 1500 steps the first node.
    for (const char* id : {"session:1", "session:2", "session:3", "session:4", "session:5", "session:6"}) {
        MockAgents mock;
        mock.auto_step_ms = 1500;
        // The watch is set before any tick has given the mock a time, so the period counts from 0:
        // nothing at 1000, one step at 1500.
        mock.watch(std::string(id));
        mock.tick(1000);
        EXPECT_TRUE(of_kind<update::AgentState>(mock.drain_updates()).empty()) << id;
        mock.tick(1500);
        const auto s = of_kind<update::AgentState>(mock.drain_updates());
        ASSERT_EQ(s.size(), 1u) << id;
        EXPECT_EQ(s[0].agent_id, id);
        EXPECT_EQ(s[0].node_path, "Repeat");
    }
}

TEST(MockAgents, RelaunchRemoveAndTheirTexts) {
    MockAgents mock;
    mock.tick(0);
    mock.drain_updates();
    // The last field decides whether a second copy may run: the same launch fails with false and
    // succeeds with true. The third launch fails although an agent of that name is in the list,
    // because the name is looked up among assets.
    mock.relaunch(LaunchSpec{"ops/Invoice Triage", "again", "d", false});
    mock.relaunch(LaunchSpec{"ops/Invoice Triage", "again", "d", true});
    mock.relaunch(LaunchSpec{"ops/Calendar Nudge", "x", "d", true});
    mock.watch(std::string("session:3"));
    mock.remove("session:3");
    // Removing the same agent twice gives two acks, the first without an error and the second with
    // gone. Removing the watched agent also ends the watch, at once and without a tick.
    mock.remove("session:3");
    EXPECT_FALSE(mock.watched.has_value());
    mock.tick(10);
    const auto u = mock.drain_updates();
    const auto launched = of_kind<update::Launched>(u);
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_TRUE(launched[0].failed);
    EXPECT_EQ(agent_error_text(launched[0].error),
              "Agent 'ops/Invoice Triage' is already deployed and running; deploy again with allowMultiple=true");
    EXPECT_FALSE(launched[1].failed);
    EXPECT_EQ(launched[1].session_id, "session:100");
    EXPECT_EQ(agent_error_text(launched[2].error), "Agent asset 'ops/Calendar Nudge' not found");
    const auto acks = of_kind<update::Ack>(u);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_FALSE(acks[0].error.has_value());
    EXPECT_EQ(acks[1].error, std::optional<AgentError>(AgentError::gone()));
    const auto lists = of_kind<update::AgentList>(u);
    // The launch and the removal both change the list, yet a single list update carries the final
    // state.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].records.size(), 6u);  // seven, less the removed one
    const auto fresh = std::find_if(lists[0].records.begin(), lists[0].records.end(),
                                    [](const AgentRecord& r) { return r.id == "session:100"; });
    // Guards the reads through the iterator below.
    ASSERT_NE(fresh, lists[0].records.end());
    EXPECT_EQ(fresh->number_a, std::optional<std::uint64_t>(1));
    EXPECT_EQ(fresh->source_version, std::optional<std::string>(kMockVersionA));
}

}  // namespace
}  // namespace agent
