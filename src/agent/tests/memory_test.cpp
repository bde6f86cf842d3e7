/*
 * Checks how an agent's memory, held as a JSON value, is flattened into rows of a dotted path and
 * a text, and how the current prompt's row is found among them. One test runs the mock's seed
 * memory through flatten_memory and passes the rows on to current_prompt_entry; the others use
 * small JSON texts or hand-built entries. Row order is part of what is checked, since the prompt
 * is reported as an index into the rows.
 */
#include <gtest/gtest.h>

#include "agent/memory.hpp"
#include "agent/mock.hpp"
#include "json/reader.hpp"

namespace agent {
namespace {

// Bad JSON records a failure but still yields a null value, so the calling test runs on without
// reading an empty result.
json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value());
    return v ? std::move(*v) : json::Value();
}

TEST(FlattenMemory, SeedMemoryGivesTenEntriesInByteOrder) {
    MockAgents mock;
    const std::vector<MemoryEntry> entries = flatten_memory(mock.agents.front().memory);
    std::vector<std::pair<std::string, std::string>> got;
    for (const MemoryEntry& e : entries) got.emplace_back(dotted_path(e), e.text);
    // Stops the test on a wrong count, because the loop and the fixed indexes below read got[0] to
    // got[9].
    ASSERT_EQ(got.size(), 10u);
    const char* paths[] = {"counters.iterations",       "memory.currentPrompt",   "memory.llmResponse.failed",
                           "memory.llmResponse.mcpCall", "memory.llmResponse.text", "memory.mcpResult.files",
                           "memory.mcpResult.text",      "memory.userInput.files", "memory.userInput.modelId",
                           "memory.userInput.text"};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(got[i].first, paths[i]);
    EXPECT_EQ(got[0].second, "2");
    EXPECT_EQ(got[2].second, "false");
    EXPECT_EQ(got[3].second, "null");
    EXPECT_EQ(got[5].second, "[]");
    EXPECT_EQ(got[6].second, "3 records");
    EXPECT_EQ(got[8].second, "gpt-4.1");
    EXPECT_EQ(current_prompt_entry(entries), std::optional<std::size_t>(1));
}

TEST(FlattenMemory, ShapesOfTheWholeValue) {
    struct Case {
        const char* json;
        std::vector<std::pair<std::string, std::string>> want;
    };
    const std::string empty_text = "Memory may be empty until the Agent Session receives an Event.";
    // An empty object gives the placeholder row only at the top: nested, as in "a":{}, it gives no
    // row, while an empty array gives "[]". Byte order puts "B" before "a".
    const Case cases[] = {
        {"null", {{"memory", empty_text}}},
        {"{}", {{"memory", empty_text}}},
        {"\"x\"", {{"value", "x"}}},
        {"[1, \"a\"]", {{"value", "[1,\"a\"]"}}},
        {"{\"a\":{},\"b\":[],\"c\":1.50}", {{"b", "[]"}, {"c", "1.50"}}},
        {"{\"ab\":1,\"a\":2,\"B\":3}", {{"B", "3"}, {"a", "2"}, {"ab", "1"}}},
        {"{\"k\":{\"x\":null,\"o\":{\"z\":1,\"y\":2}}}", {{"k.o.y", "2"}, {"k.o.z", "1"}, {"k.x", "null"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const MemoryEntry& e : flatten_memory(parse(c.json))) got.emplace_back(dotted_path(e), e.text);
        EXPECT_EQ(got, c.want) << c.json;
    }
}

TEST(LeafText, KeepsNumberTextAndUnquotesStrings) {
    EXPECT_EQ(leaf_text(parse("1e3")), "1e3");
    // This is 2^64, one more than an unsigned 64-bit integer holds, so it survives only if the
    // number stays text.
    EXPECT_EQ(leaf_text(parse("18446744073709551616")), "18446744073709551616");
    EXPECT_EQ(leaf_text(parse("\"a\\\"b\"")), "a\"b");
    // Members inside a leaf keep their source order, z before a, unlike the sorted rows of
    // flatten_memory.
    EXPECT_EQ(leaf_text(parse("{\"z\":1,\"a\":[true,null]}")), "{\"z\":1,\"a\":[true,null]}");
    EXPECT_EQ(leaf_text(parse("true")), "true");
}

TEST(CurrentPromptEntry, MatchesTheSuffixCaseBlind) {
    struct Case {
        const char* last;
        bool match;
    };
    const Case cases[] = {{"currentPrompt", true},  {"CurrentPrompt", true}, {"lastCurrentPrompt", true},
                          {"currentPrompt2", false}, {"prompt", false},       {"currentprompT", true}};
    for (const Case& c : cases) {
        // The entry with an empty path has no last segment to compare and must be passed over. The
        // candidate sits last, so a match gives index 2.
        std::vector<MemoryEntry> entries{{{}, "empty path"}, {{"a"}, "x"}, {{"m", c.last}, "y"}};
        EXPECT_EQ(current_prompt_entry(entries).has_value(), c.match) << c.last;
        if (c.match) {
            EXPECT_EQ(*current_prompt_entry(entries), 2u);
        }
    }
}

}  // namespace
}  // namespace agent
