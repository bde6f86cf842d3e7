/*
 * Checks the text shown for one agent: value_text, which turns JSON into indented block text, and
 * agent_sections, which builds the ordered list of titled sections from a record. Records come
 * from the mock or are filled in by hand. Whole sections or title lists are compared, so a section
 * that appears, vanishes or moves fails a test.
 */
#include <gtest/gtest.h>

#include "agent/mock.hpp"
#include "agent/sections.hpp"
#include "json/reader.hpp"

namespace agent {
namespace {

// Names the offending text on failure, then returns a null value so that the remaining table cases
// still run.
json::Value parse_value(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? std::move(*v) : json::Value();
}

TEST(ValueText, BlockTextTable) {
    struct Case {
        const char* json;
        const char* want;
    };
    // Null members are dropped, and an object left with none prints as {}. A list under a key is
    // not indented further, and an object in a list starts on the dash's line, while a nested list
    // starts on the next one. A line break inside a string is written as it is, without indenting
    // what follows. 2.50 and 1e3 keep their spelling.
    const Case cases[] = {
        {R"({"conflation":{"strategy":"LATEST","maxCacheCount":10,"noMatch":"ALLOW"}})",
         "conflation:\n  maxCacheCount: 10\n  noMatch: ALLOW\n  strategy: LATEST\n"},
        {R"({"path":"subject","op":"CONTAINS","value":"invoice"})", "op: CONTAINS\npath: subject\nvalue: invoice\n"},
        {R"({"k":{"x":null}})", "k: {}\n"},
        {R"({"x":null})", "{}\n"},
        {R"({"k":[]})", "k: []\n"},
        {R"([{"a":1,"b":2}])", "- a: 1\n  b: 2\n"},
        {R"([[1,2],3])", "- \n  - 1\n  - 2\n- 3\n"},
        {R"({"list":["x",{"y":2.50}]})", "list:\n- x\n- y: 2.50\n"},
        {R"({"t":"a\nb","ab":true,"a":false})", "a: false\nab: true\nt: a\nb\n"},
        {"1e3", "1e3\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_text(parse_value(c.json)), c.want) << c.json;
}

TEST(AgentSections, RelaunchedRecordGivesFiveSections) {
    MockAgents mock;
    mock.relaunch(LaunchSpec{"ops/Invoice Triage", "fresh", "d", true});
    const std::vector<OverviewSection> got = agent_sections(mock.agents.back().record);
    // A fresh launch has no inline prompt and no channels, so those sections are missing, while
    // unset tools and configuration still show a default text.
    const std::vector<OverviewSection> want = {{"Delivery", "worker", false},
                                               {"Tools", "All tools", false},
                                               {"Configuration", "(default)", false},
                                               {"Parameters", "clearHistoryOnInput=true", true},
                                               {"Flow control", "none", false}};
    EXPECT_EQ(got, want);
}

TEST(AgentSections, SeedAgentWithFlowControlAndChannels) {
    MockAgents mock;
    const AgentRecord& r = mock.agents[2].record;  // n = 3: flow control, tools
    const std::vector<OverviewSection> got = agent_sections(r);
    std::vector<std::string> titles;
    for (const OverviewSection& s : got) titles.push_back(s.title);
    // "Flow control" appears twice, at index 7 among the short facts and at index 12 among the
    // wrapped blocks. Both carry the same text and differ in the wrap flag. Each channel adds an
    // events section and a filter section.
    EXPECT_EQ(titles, (std::vector<std::string>{"Delivery", "Inline prompt", "Tools", "Configuration", "Parameters",
                                                "Input channels", "Output channels", "Flow control",
                                                "Input events \u00b7 ops/inbox", "Input filter \u00b7 ops/inbox",
                                                "Output events \u00b7 ops/outbox", "Output filter \u00b7 ops/outbox",
                                                "Flow control"}));
    EXPECT_EQ(got[2].text, "searchRecords, sendEmail");
    EXPECT_EQ(got[4].text, "clearHistoryOnInput=true\npromptVersionId=1207\ndefaultLlmModel=gpt-4.1");
    EXPECT_EQ(got[5].text, "ops/inbox [Input, EmailReceived]");
    EXPECT_FALSE(got[7].wrap);
    EXPECT_EQ(got[8].text, "Std Input (Input), Email (EmailReceived)");
    EXPECT_EQ(got[9], (OverviewSection{"Input filter \u00b7 ops/inbox", "op: CONTAINS\npath: subject\nvalue: invoice\n", true}));
    EXPECT_EQ(got[10].text, "all events");
    EXPECT_EQ(got[11], (OverviewSection{"Output filter \u00b7 ops/outbox", "none", false}));
    EXPECT_TRUE(got[12].wrap);
    EXPECT_EQ(got[12].text, got[7].text);
}

TEST(AgentSections, BlankTextsDropTheirSections) {
    AgentRecord r;
    // One empty tool name gives a blank text, so the section goes. Two empty names still leave a
    // separator between them, which is not blank, so further down the section stays.
    r.tools = std::vector<std::string>{""};
    r.configuration = "   ";
    r.inline_prompt = "\n";
    auto titles = [](const AgentRecord& rec) {
        std::vector<std::string> t;
        for (const OverviewSection& s : agent_sections(rec)) t.push_back(s.title);
        return t;
    };
    EXPECT_EQ(titles(r), (std::vector<std::string>{"Delivery", "Flow control"}));
    r.tools = std::vector<std::string>{"", ""};
    // An unset configuration is not the same as a blank one: unset shows the section, blank drops
    // it.
    r.configuration.reset();
    EXPECT_EQ(titles(r), (std::vector<std::string>{"Delivery", "Tools", "Configuration", "Flow control"}));
    r.tools = std::vector<std::string>{};
    // Index 1 is Tools because the blank prompt adds nothing after Delivery.
    EXPECT_EQ(agent_sections(r)[1].text, "No tools");
    // Labels are looked up by exact case: "Input" has one, but "input" comes back unchanged.
    EXPECT_EQ(event_type_label("input"), "input");
    EXPECT_EQ(event_type_label("ScheduledMcpComplete"), "API (ScheduledMcpComplete)");
}

}  // namespace
}  // namespace agent
