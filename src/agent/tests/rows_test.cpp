/*
 * Covers what turns agents and their events into rows for display: grouping and sorting agents by
 * the slashes in their names, keeping a bounded event log for each agent, filtering events by a
 * query, and parsing node paths into child indexes. The tests are independent of each other. Agent
 * rows and filter results are compared as whole lists, so their order counts as well as their
 * content.
 */
#include <gtest/gtest.h>

#include "agent/mock.hpp"
#include "agent/rows.hpp"

namespace agent {
namespace {

AgentRecord named(std::string id, std::string name, bool paused = false) {
    AgentRecord r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.paused = paused;
    return r;
}

// The text after the last slash becomes the label and the segments before it the path. A name
// without a slash, such as "Sandbox", goes under "Others".
TEST(AgentRows, SeedAgentsGroupAndSort) {
    MockAgents mock;
    std::vector<AgentRecord> records;
    for (const MockAgent& a : mock.agents) records.push_back(a.record);
    const std::vector<AgentRow> rows = agent_rows(records);
    using P = std::vector<std::string>;
    const std::vector<std::pair<P, std::string>> want = {
        {{"ops"}, "Calendar Nudge"},      {{"ops", "mail"}, "Invoice Triage"}, {{"ops", "mail"}, "Receipts"},
        {{"research"}, "Daily Digest"},   {{"research"}, "Macro Watch"},       {{"Others"}, "Sandbox"}};
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].path, want[i].first) << i;
        EXPECT_EQ(rows[i].label, want[i].second) << i;
        EXPECT_EQ(rows[i].state, rows[i].label == "Receipts" ? 3 : 1) << i;
    }
}

TEST(AgentRows, CaseBlindPathsOthersAndEmptySegments) {
    const std::vector<AgentRow> rows = agent_rows({
        named("9", "ops/c"), named("8", "Ops/b"), named("7", "ops/a"), named("z", "Others/x"), named("y", "solo"),
        named("2", "q/Same"), named("1", "Q/same"), named("5", "a//b"), named("6", "ÉCOLE/x"), named("4", "école/w"),
    });
    std::vector<std::string> ids;
    // Group paths and labels compare without regard to case, so 7, 8, 9 run a, b, c across "ops"
    // and "Ops". "Q/same" and "q/Same" are equal that way and fall back to id. "Others" comes
    // last, even after the non-ASCII group, and holds both "solo" and "Others/x".
    for (const AgentRow& r : rows) ids.push_back(r.id);
    // "a", "" < "ops" ...; Unicode lower case puts ÉCOLE with école; ties by id.
    EXPECT_EQ(ids, (std::vector<std::string>{"5", "7", "8", "9", "1", "2", "4", "6", "y", "z"}));
    EXPECT_EQ(rows[0].path, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(rows[8].path, (std::vector<std::string>{"Others"}));
}

AgentEvent ev(std::string id, std::string kind = "K", std::string text = "t", bool flag = false) {
    return AgentEvent{std::move(id), std::move(kind), std::move(text), 0, flag};
}

TEST(EventLog, ReplacesKnownIdsAndKeepsTheNewest200) {
    EventLog log;
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(log.push("a", ev(std::to_string(i))));
    // A known id replaces the stored event in its old place, index 5, and push returns false. Only
    // the new id 200 pushes out the oldest, id 0, which leaves 1 to 200.
    EXPECT_FALSE(log.push("a", ev("5", "K", "again")));
    std::vector<AgentEvent> events = log.events("a");
    ASSERT_EQ(events.size(), 200u);
    EXPECT_EQ(events[5].text, "again");
    EXPECT_TRUE(log.push("a", ev("200")));
    events = log.events("a");
    ASSERT_EQ(events.size(), 200u);
    EXPECT_EQ(events.front().event_id, "1");
    EXPECT_EQ(events.back().event_id, "200");
    EXPECT_TRUE(log.events("other").empty());
}

TEST(FilterEvents, QueryAndFlaggedEvents) {
    const std::vector<AgentEvent> events = {ev("1", "BtNode", "Repeat · Running", true), ev("2", "Input", "Hello"),
                                            ev("3", "Output", "bye HELLO")};
    struct Case {
        const char* query;
        bool flagged;
        std::vector<std::size_t> want;
    };
    // Results are indexes into the input. The query is trimmed and compared without case against
    // both kind and text: "put" hits the kinds Input and Output. A flagged event is left out
    // unless the flag argument is true, even when the query matches it.
    const Case cases[] = {
        {"", false, {1, 2}}, {"   ", false, {1, 2}}, {"", true, {0, 1, 2}}, {" hello ", false, {1, 2}},
        {"btnode", false, {}}, {"btnode", true, {0}}, {"put", false, {1, 2}}, {"RUNNING", true, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(filter_events(events, c.query, c.flagged), c.want) << c.query;
}

TEST(ParseNodePath, Table) {
    using V = std::vector<std::uint64_t>;
    struct Case {
        const char* text;
        std::optional<V> want;
    };
    // The root counts as index 0, so a path with three steps gives four numbers. A step needs an
    // index, a colon and a type name; a plus sign is accepted and a minus is not. The largest
    // unsigned 64-bit index passes, and one more fails instead of wrapping.
    const Case cases[] = {
        {"Repeat/0:WaitForEvent/0:Sequence/1:LLM", V{0, 0, 0, 1}},
        {"Repeat", V{0}},
        {"Repeat/+2:Selector", V{0, 2}},
        {"Repeat/18446744073709551615:A", V{0, 18446744073709551615ull}},
        {"", std::nullopt},
        {"Repeat/x:LLM", std::nullopt},
        {"Repeat/1:", std::nullopt},
        {"Repeat/1", std::nullopt},
        {"Repeat//1:LLM", std::nullopt},
        {"Repeat/-1:LLM", std::nullopt},
        {"Repeat/1:LL-M", std::nullopt},
        {"Repeat/+:LLM", std::nullopt},
        {"Repeat/1:A:B", std::nullopt},
        {"Repeat/18446744073709551616:A", std::nullopt},
        {"Re peat", std::nullopt},
        {"/0:A", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_node_path(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace agent
