/*
 * Drives AgentAdapter by hand through its asynchronous cycle and checks its public state after
 * each step. User actions such as select, pause and restart queue commands; sync sends them to the
 * backend, notes the tickets it gets back and applies the updates it drains. Template and memory
 * replies then wait in prep_requests until prepare_inline turns them into ready or failed states.
 * ScriptBackend numbers its tickets from 10, so a test can answer an exact request, and the order
 * of the calls in a test decides which ticket belongs to which request. The last test runs the
 * same path against MockAgents.
 */
#include <gtest/gtest.h>

#include "agent-pane/adapter.hpp"
#include "agent/mock.hpp"

namespace agent_pane {
namespace {

namespace upd = agent::update;
using agent::AgentError;

// Hands out tickets, records what was asked and replays scripted updates.
struct ScriptBackend final : AgentBackend {
    Ticket next = 10;
    std::vector<std::string> calls;
    std::vector<AgentUpdate> script;
    // Pause and resume share this call, so a resume of "a" is recorded as "pause a false".
    Ticket set_paused(const std::string& id, bool p) override { return log(fmt::format("pause {} {}", id, p)); }
    Ticket remove(const std::string& id) override { return log("remove " + id); }
    Ticket relaunch(const LaunchSpec& s) override {
        return log(fmt::format("relaunch {} {} {} {}", s.source_asset, s.session_name, s.description, s.allow_multiple));
    }
    Ticket fetch_memory(const std::string& id) override { return log("memory " + id); }
    Ticket fetch_template(const std::string& r) override { return log("template " + r); }
    // A watch takes no ticket. After "watch a", the template request still gets 10 and the memory
    // request 11.
    void watch(const std::optional<std::string>& id) override { calls.push_back("watch " + id.value_or("-")); }
    void tick(std::int64_t) override {}
    // The exchange leaves the script empty, so an update is delivered by one sync and a test must
    // push it again to repeat it.
    std::vector<AgentUpdate> drain_updates() override { return std::exchange(script, {}); }
    // Stays false throughout, yet the tests expect requests to go out, so sending must not wait
    // for this to become true.
    bool is_ready() const override { return false; }
    // Ticket numbers follow the order of the recorded calls: the first gets 10, the next 11. Tests
    // that write tickets as literals depend on this, so an extra request early in a test shifts
    // the later numbers.
    Ticket log(std::string c) {
        calls.push_back(std::move(c));
        return next++;
    }
};

AgentRecord rec(std::string id, std::string name, bool paused = false) {
    AgentRecord r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.paused = paused;
    r.may_manage = r.may_operate = true;
    // Reads r.name because the parameter name has already been moved from. The version is built
    // from the id instead, which lets a test tell the two apart: agent "a" named "A" has asset
    // "asset/A" and version "v-a".
    r.source_asset = "asset/" + r.name;
    r.source_version = "v-" + r.id;
    return r;
}

struct Fixture : ::testing::Test {
    AgentAdapter m;
    ScriptBackend b;
    // Appends the list to whatever is already scripted and runs a full sync, so commands queued
    // before the call are sent as well.
    void list(std::vector<AgentRecord> records) {
        b.script.emplace_back(upd::AgentList{std::move(records)});
        m.sync(b, 1);
    }
    // Each test starts with A running and B paused, both with full rights. Nothing is queued yet,
    // so this sync uses up no ticket.
    void SetUp() override { list({rec("a", "A"), rec("b", "B", true)}); }
};

TEST_F(Fixture, SelectFetchesTemplateAndMemoryAndIsIdempotent) {
    const std::uint64_t rev = m.revision;
    m.select(std::string("a"));
    EXPECT_EQ(m.selection_rev, 1u);
    EXPECT_TRUE(std::holds_alternative<state::Loading>(m.template_state));
    m.select(std::string("a"));
    // Two selects of the same id move the revision by one; the second is recognised as no change
    // and queues nothing.
    EXPECT_EQ(m.revision, rev + 1);
    EXPECT_FALSE(m.sync(b, 2));  // sending changes no state the pane shows
    // The template is requested by the record's source_version, "v-a", and not by its asset name.
    EXPECT_EQ(b.calls, (std::vector<std::string>{"watch a", "template v-a", "memory a"}));
    EXPECT_EQ(m.template_ticket, std::optional<Ticket>(10));
    EXPECT_EQ(m.memory_ticket, std::optional<Ticket>(11));
    EXPECT_FALSE(m.sync(b, 3));  // nothing queued, nothing drained
    AgentAdapter fresh;
    // Clearing a selection that was already empty is no change either.
    fresh.select(std::nullopt);
    EXPECT_EQ(fresh.revision, 0u);
}

TEST_F(Fixture, StaleTemplateAfterReselectIsCountedAndIgnored) {
    m.select(std::string("a"));
    m.sync(b, 2);
    // Copied before the second select, because sending the requests for B replaces
    // template_ticket: A used 10 and 11, B gets 12 and 13.
    const Ticket a_template = *m.template_ticket;
    m.select(std::string("b"));
    m.sync(b, 3);
    b.script.emplace_back(upd::Template{false, agent::mock_template_b(), {}, a_template});
    m.sync(b, 4);
    EXPECT_EQ(m.stale_replies, 1u);
    // A reply with an outdated ticket must be dropped before it is queued for preparation;
    // otherwise A's template would appear under B.
    EXPECT_TRUE(m.prep_requests.empty());
    b.script.emplace_back(upd::Template{false, agent::mock_template_b(), {}, *m.template_ticket});
    b.script.emplace_back(upd::Memory{json::Value(json::Object{}), *m.memory_ticket});
    m.sync(b, 5);
    ASSERT_EQ(m.prep_requests.size(), 2u);
    EXPECT_TRUE(m.prepare_inline());
    ASSERT_TRUE(std::holds_alternative<state::TemplateReady>(m.template_state));
    EXPECT_EQ(std::get<state::TemplateReady>(m.template_state).document->name, std::optional<std::string>("demo agent"));
    ASSERT_TRUE(std::holds_alternative<state::MemoryReady>(m.memory));
    // An empty memory object still yields one entry.
    EXPECT_EQ(std::get<state::MemoryReady>(m.memory).entries.size(), 1u);
    // The memory carries the time passed to the sync that received the reply, here 5, not the time
    // at which it was prepared.
    EXPECT_EQ(std::get<state::MemoryReady>(m.memory).at, 5u);
    // A result delivered twice is adopted once.
    PrepResult again;
    again.kind = kPrepMemory;
    again.ticket = 15;
    EXPECT_FALSE(m.adopt(std::move(again)));
    EXPECT_EQ(m.stale_replies, 2u);
}

TEST_F(Fixture, TemplateThatDoesNotParseAndFailedReplies) {
    m.select(std::string("a"));
    m.sync(b, 2);
    b.script.emplace_back(upd::Template{false, "tree: [", {}, *m.template_ticket});
    b.script.emplace_back(upd::Memory{AgentError{AgentError::Kind::Unreachable, {}}, *m.memory_ticket});
    // The two failures surface at different stages. The memory error is final as soon as sync sees
    // it, while the malformed template arrives as a successful reply and fails only when
    // prepare_inline parses it.
    m.sync(b, 3);
    ASSERT_TRUE(std::holds_alternative<state::Failed>(m.memory));
    EXPECT_EQ(std::get<state::Failed>(m.memory).text, "Could not load memory: the server could not be reached");
    m.prepare_inline();
    ASSERT_TRUE(std::holds_alternative<state::Failed>(m.template_state));
    // rfind with position 0 tests for a prefix, so the rest of the parser's message may change
    // freely.
    EXPECT_EQ(std::get<state::Failed>(m.template_state).text.rfind("line 1: ", 0), 0u);
    m.reload_memory();
    m.sync(b, 4);
    // Ticket 99 was never handed out, so this error is counted as stale and the reload stays in
    // Loading.
    b.script.emplace_back(upd::Template{true, {}, AgentError{AgentError::Kind::NotAuthorised, {}}, 99});
    m.sync(b, 5);
    EXPECT_EQ(m.stale_replies, 1u);
    EXPECT_TRUE(std::holds_alternative<state::Loading>(m.memory));
}

TEST_F(Fixture, PauseOverridesFollowAcksAndLists) {
    m.pause("a");
    m.resume("a");
    // The latest wish replaces the earlier one for the same agent, but both commands are still
    // sent.
    ASSERT_EQ(m.pause_overrides.size(), 1u);
    EXPECT_EQ(m.pause_overrides[0], (std::pair<std::string, bool>{"a", false}));
    m.sync(b, 2);  // tickets 10 (pause) and 11 (resume)
    // Success for the pause, whose value true no longer matches the override's false. Dropping the
    // override here would discard the newer wish while its own request is still open.
    b.script.emplace_back(upd::Ack{std::nullopt, 10});
    m.sync(b, 3);
    EXPECT_EQ(m.pause_overrides.size(), 1u);  // the first success finds the other value
    b.script.emplace_back(upd::Ack{std::nullopt, 11});
    m.sync(b, 4);
    EXPECT_TRUE(m.pause_overrides.empty());
    m.pause("a");
    m.sync(b, 5);
    // A failed request also drops its override, so the pane falls back to the listed state, and
    // the failure is reported under the agent's name, not its id.
    b.script.emplace_back(upd::Ack{AgentError{AgentError::Kind::Unreachable, {}}, 12});
    m.sync(b, 6);
    EXPECT_TRUE(m.pause_overrides.empty());
    EXPECT_EQ(m.notices, (std::vector<std::string>{"Failed to pause 'A': the server could not be reached"}));
    // A list that agrees with an override drops it; one that does not keeps it.
    m.pause("a");
    m.resume("b");
    // A is listed as paused, which is what its override wanted, so that one goes. B is still
    // listed as paused although a resume was asked for, so its override stays.
    list({rec("a", "A", true), rec("b", "B", true)});
    ASSERT_EQ(m.pause_overrides.size(), 1u);
    EXPECT_EQ(m.pause_overrides[0].first, "b");
}

TEST_F(Fixture, RestartRemovesThenRelaunches) {
    m.restart("a");
    m.sync(b, 2);
    b.script.emplace_back(upd::Ack{std::nullopt, 10});
    m.sync(b, 3);
    // The removal's ack arrives in the sync before this one; by the end of this sync the relaunch
    // must have been sent, with ticket 11.
    m.sync(b, 4);
    EXPECT_EQ(b.calls.back(), "relaunch asset/A A Restarted from 'asset/A'. true");
    b.script.emplace_back(upd::Launched{true, {}, AgentError::other("boom"), 11});
    m.sync(b, 5);
    EXPECT_EQ(m.notices.back(), "Stopped 'A' but couldn't relaunch from 'asset/A'.\nboom");
    m.restart("b");
    m.sync(b, 6);
    b.script.emplace_back(upd::Ack{AgentError::gone(), 12});
    m.sync(b, 7);
    m.sync(b, 8);
    EXPECT_EQ(m.notices.back(), "Failed to remove session 'B': no longer there");
    // The three calls are the removal and relaunch of A and the removal of B. A failed removal
    // ends the restart, even when the reason is that the session is gone.
    EXPECT_EQ(b.calls.size(), 3u);  // never relaunched
    m.remove_at(0);
    // An index past the end is ignored: of two notices, the first was removed and one remains.
    m.remove_at(7);
    EXPECT_EQ(m.notices.size(), 1u);
}

TEST_F(Fixture, RightsAndMissingSourceAreRefusedBeforeAnythingIsQueued) {
    AgentRecord locked = rec("c", "C");
    locked.may_manage = locked.may_operate = false;
    AgentRecord bare = rec("d", "D");
    bare.source_asset.reset();
    list({rec("a", "A"), locked, bare});
    m.pause("c");
    m.resume("c");
    m.restart("c");
    m.remove("c");
    m.restart("d");
    // An unknown id is refused silently, which is why six calls leave five notices.
    m.remove("missing");
    EXPECT_TRUE(m.commands.empty());
    EXPECT_TRUE(m.pause_overrides.empty());
    EXPECT_EQ(m.notices, (std::vector<std::string>{"Cannot pause 'C': you may not operate this agent.",
                                                   "Cannot resume 'C': you may not operate this agent.",
                                                   "Cannot restart 'C': you may not manage this agent.",
                                                   "Cannot remove 'C': you may not manage this agent.",
                                                   "Cannot restart 'D': it records no source agent asset."}));
    EXPECT_EQ(m.notices_rev, 5u);
}

TEST_F(Fixture, VanishedSelectionEventsNodesAndConnection) {
    m.select(std::string("a"));
    m.sync(b, 2);
    b.script.emplace_back(upd::AgentState{"a", "Repeat", 0, 2});
    b.script.emplace_back(upd::AgentState{"b", "Other", 0, 2});
    for (int i = 0; i < 201; ++i) b.script.emplace_back(upd::Event{"a", AgentEvent{std::to_string(i), "K", "t", 0, false}});
    // Events without an id and events of agents that are not selected are skipped. If either were
    // kept, the front row below would be "2" instead of "1".
    b.script.emplace_back(upd::Event{"a", AgentEvent{"", "K", "no id", 0, false}});
    b.script.emplace_back(upd::Event{"b", AgentEvent{"x", "K", "t", 0, false}});
    const std::uint64_t events_before = m.events_rev;
    m.sync(b, 3);
    EXPECT_EQ(m.current_node, std::optional<std::string>("Repeat"));
    // The rows are capped at 200 and the oldest goes first: ids 0 to 200 make 201 events, so "0"
    // is dropped.
    ASSERT_EQ(m.event_rows.size(), 200u);
    EXPECT_EQ(m.event_rows.front().event_id, "1");
    EXPECT_EQ(m.events_rev, events_before + 1);  // copied once per sync
    b.script.emplace_back(upd::Connection{2});
    b.script.emplace_back(upd::Connection{2});
    b.script.emplace_back(upd::Connection{9});
    m.sync(b, 4);
    // Of the three updates only the first counts: the second repeats the value, and 9 is not taken
    // over.
    EXPECT_EQ(m.connection_rev, 1u);
    EXPECT_EQ(m.connection, 2);
    EXPECT_FALSE(m.current_node.has_value());
    // A list without the selected agent clears the selection and all that hung on it; the next
    // sync tells the backend to stop watching, recorded as "watch -".
    list({rec("b", "B")});
    EXPECT_FALSE(m.selected.has_value());
    EXPECT_TRUE(m.event_rows.empty());
    EXPECT_TRUE(std::holds_alternative<state::None>(m.memory));
    m.sync(b, 5);
    EXPECT_EQ(b.calls.back(), "watch -");
}

// Every frame sent twice: each event (same id) is one row of the Events tab,
// and a repeat that arrives in a later sync changes nothing.
TEST_F(Fixture, ARepeatedEventIsShownOnce) {
    m.select(std::string("a"));
    m.sync(b, 2);
    const AgentEvent one{"e1", "LLMStart", "thinking", 10, false};
    const AgentEvent two{"e2", "Output", "done", 11, false};
    for (const AgentEvent& e : {one, one, two, two}) b.script.emplace_back(upd::Event{"a", e});
    m.sync(b, 3);
    ASSERT_EQ(m.event_rows.size(), 2u);
    EXPECT_EQ(m.event_rows[0].event_id, "e1");
    EXPECT_EQ(m.event_rows[1].event_id, "e2");
    const std::uint64_t rev = m.events_rev;
    b.script.emplace_back(upd::Event{"a", one});
    m.sync(b, 4);
    EXPECT_EQ(m.event_rows.size(), 2u);
    // An identical repeat must leave the revision alone, even though the event was drained and
    // looked at.
    EXPECT_EQ(m.events_rev, rev);
    // The same id with new fields is the service's correction: replaced.
    b.script.emplace_back(upd::Event{"a", AgentEvent{"e1", "LLMStart", "thought", 10, false}});
    m.sync(b, 5);
    ASSERT_EQ(m.event_rows.size(), 2u);
    // The correction keeps the row's place: "e1" stays in front of "e2".
    EXPECT_EQ(m.event_rows[0].text, "thought");
}

TEST_F(Fixture, TheListsWordOnMissingRightsMovesTheBanner) {
    const std::uint64_t rev = m.connection_rev;
    b.script.emplace_back(upd::AgentList{{rec("a", "A")}, true});
    m.sync(b, 2);
    EXPECT_TRUE(m.rights_missing);
    // The rights flag shares connection_rev with the connection value, so a change of either one
    // moves it.
    EXPECT_EQ(m.connection_rev, rev + 1);
    b.script.emplace_back(upd::AgentList{{rec("a", "A")}, true});
    m.sync(b, 3);
    EXPECT_EQ(m.connection_rev, rev + 1);  // unchanged word: no move
    b.script.emplace_back(upd::AgentList{{rec("a", "A")}, false});
    m.sync(b, 4);
    EXPECT_FALSE(m.rights_missing);
    EXPECT_EQ(m.connection_rev, rev + 2);
}

TEST(AgentAdapterMock, SeedAgentMemoryAndTemplateLoadThroughTheMock) {
    agent::MockAgents mock;
    AgentAdapter m;
    m.sync(mock, 1000);
    ASSERT_EQ(m.records.size(), 6u);
    EXPECT_EQ(m.connection, 1);
    m.select(std::string("session:1"));
    m.sync(mock, 1100);
    // Requests go out and replies come back over two syncs; preparing before the second could find
    // the replies not yet drained.
    m.sync(mock, 1200);
    EXPECT_TRUE(m.prepare_inline());
    ASSERT_TRUE(std::holds_alternative<state::MemoryReady>(m.memory));
    const auto& entries = std::get<state::MemoryReady>(m.memory).entries;
    EXPECT_EQ(entries.size(), 10u);
    EXPECT_EQ(agent::current_prompt_entry(entries), std::optional<std::size_t>(1));
    ASSERT_TRUE(std::holds_alternative<state::TemplateReady>(m.template_state));
    EXPECT_EQ(m.stale_replies, 0u);
    // Every ticket sent has been answered and none was counted as stale.
    EXPECT_TRUE(m.in_flight.empty());
}

}  // namespace
}  // namespace agent_pane
