/*
 * Checks the table of looks that gives each behaviour-tree node kind its label, icon and colours,
 * first as plain data and then through a chart that uses it. The first test pins the table's size,
 * its first and last rows, and which kinds share an icon or a fill. The second parses a small YAML
 * tree and reads the resolved style from the cards.
 */
#include <gtest/gtest.h>

#include "agent-pane/node_styles.hpp"

namespace agent_pane {
namespace {

struct FixedMeasure final : treechart::TextMeasure {
    // A fixed width per byte keeps the layout independent of real fonts: "LLM" at size 12 measures
    // 0.5 * 12 * 3 = 18.
    float text_width(std::string_view text, float size, float) override { return 0.5f * size * text.size(); }
};

TEST(NodeStyles, TableRowsAndSharedLooks) {
    const std::vector<treechart::NodeStyle> table = node_kind_styles();
    ASSERT_EQ(table.size(), 17u);
    // An unknown kind fails the test but still returns the first row, so the reference stays
    // valid; the size check above ensures that there is one.
    auto row = [&](std::string_view kind) -> const treechart::NodeStyle& {
        for (const auto& s : table)
            if (s.node_type == kind) return s;
        ADD_FAILURE() << kind;
        return table.front();
    };
    EXPECT_EQ(table.front().node_type, "Repeat");
    EXPECT_EQ(table.back().node_type, "IncrementCounter");
    for (const auto& s : table) EXPECT_EQ(s.label, s.node_type);
    const auto& success = row("Success");
    const auto& condition = row("Condition");
    EXPECT_EQ(success.icon, condition.icon);
    EXPECT_EQ(success.light_fill, condition.light_fill);
    EXPECT_EQ(success.dark_ink, condition.dark_ink);
    EXPECT_EQ(row("ForceSuccess").icon, success.icon);
    EXPECT_NE(row("ForceSuccess").light_fill, success.light_fill);
    EXPECT_EQ(row("PublishEvent").light_fill, row("PublishLLMCompleteAsUserInputEvent").light_fill);
    EXPECT_EQ(row("PublishEvent").icon, std::optional<std::string_view>("arrow-square-out"));
    EXPECT_EQ(row("PublishLLMCompleteAsUserInputEvent").icon, std::optional<std::string_view>("arrow-square-in"));
    EXPECT_EQ(row("PublishAgentOutput").icon, row("PublishEvent").icon);
    EXPECT_EQ(row("Inverter").icon, row("Repeat").icon);
    EXPECT_EQ(row("WaitForEvent").light_ink, (treechart::Rgba{1.0f, 0x8d, 0x5a, 0x00}));
    EXPECT_EQ(row("LLM").dark_fill, (treechart::Rgba{1.0f, 0x3b, 0x1f, 0x2b}));
}

TEST(NodeStyles, TheChartResolvesKindsByteForByte) {
    FixedMeasure measure;
    treechart::TreeChart chart(node_kind_styles());
    auto doc = treechart::TreeDoc::parse_yaml(
        "tree:\n  type: Sequence\n  children:\n    - type: sequence\n    - type: LLM\n    - type: \"\"\n");
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    chart.set_document(std::move(*doc), measure);
    ASSERT_GE(chart.cards.size(), 3u);
    EXPECT_EQ(chart.cards[0].style.icon, std::optional<std::string_view>("rows"));
    // Kinds match by exact case: "sequence" misses the "Sequence" row, so its card keeps the
    // written kind as label, with no icon and a fallback fill.
    EXPECT_EQ(chart.cards[1].style.label, "sequence");
    EXPECT_FALSE(chart.cards[1].style.icon.has_value());
    EXPECT_EQ(chart.cards[1].style.light_fill, (treechart::Rgba{1.0f, 0xf1, 0xef, 0xe8}));
    EXPECT_EQ(chart.cards[2].style.icon, std::optional<std::string_view>("robot"));
}

}  // namespace
}  // namespace agent_pane
