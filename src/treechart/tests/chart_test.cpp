/*
 * Runs whole documents through parsing and layout and checks the resulting cards, links,
 * transition state and view. Text widths come from a fake measure of 7 units per byte, so expected
 * sizes can be worked out by hand, and its call counter shows whether a layout ran. Transition
 * tests set several documents in a row on one chart, because each layout is compared with what the
 * chart held before.
 */
#include <gtest/gtest.h>

#include "treechart/chart.hpp"

namespace treechart {
namespace {

// 7 units per byte at any size; counts calls so tests can tell whether a
// layout ran.
class FakeMeasure : public TextMeasure {
public:
    // Both size arguments are ignored, so a changed title size alters the call count but not the
    // widths. Bytes are counted, not characters: the dash in a joined title is three bytes and
    // takes 21 units.
    float text_width(std::string_view text, float, float) override {
        ++calls;
        return 7.0f * static_cast<float>(text.size());
    }
    int calls = 0;
};

TreeDoc doc(std::string_view source) {
    auto parsed = TreeDoc::parse_yaml(source);
    // The message is built only when the check fails, so the error is read only when there is one.
    EXPECT_TRUE(parsed.has_value()) << parsed.error().display();
    return *parsed;
}

const char* kThree = "tree:\n  type: Root\n  children:\n    - type: A\n    - type: B\n";

class Chart : public testing::Test {
protected:
    FakeMeasure ui;
    // Only type Fetch has a style of its own, with a title that differs from its type and an icon;
    // other types use the fallback.
    TreeChart chart{{NodeStyle{"Fetch", "Fetch data", "download", {}, {}, {}, {}}}};
};

TEST_F(Chart, NewChartHoldsDefaults) {
    EXPECT_EQ(chart.scale, 1);
    EXPECT_EQ(chart.progress, 1);
    EXPECT_TRUE(chart.metrics.same_as(ChartMetrics{}));
    EXPECT_EQ(chart.metrics.link_width, 1.2f);
    EXPECT_TRUE(std::holds_alternative<PressIdle>(chart.press));
    EXPECT_FALSE(chart.document.has_value());
}

TEST_F(Chart, LoneRootIsOneCardWithoutLinks) {
    chart.set_document(doc("tree:\n  type: Root\n"), ui);
    ASSERT_EQ(chart.cards.size(), 1u);
    EXPECT_TRUE(chart.links.empty());
    EXPECT_EQ(chart.cards[0].position, (Point{0, 0}));
    // The content has no margin of its own: a lone card fills it exactly.
    EXPECT_EQ(chart.content_size, chart.cards[0].size);
}

TEST_F(Chart, TitlesAndWidths) {
    chart.set_document(doc("tree:\n  type: Seq\n  children:\n"
                           "    - type: Fetch\n"
                           "    - type: Fetch\n      name: Load\n"
                           "    - type: X\n      name: Load\n"
                           "    - type: Y\n"
                           "    - type: " + std::string(80, 'w') + "\n"),
                       ui);
    ASSERT_EQ(chart.cards.size(), 6u);
    const auto& c = chart.cards;
    EXPECT_EQ(c[1].title.text, "Fetch data");
    // A named node shows its name, a dash and its style's title.
    EXPECT_EQ(c[2].title.text, "Load — Fetch data");
    EXPECT_EQ(c[3].title.text, "Load — X");  // fallback style: the type names itself
    EXPECT_EQ(c[3].style.light_fill, (Rgba{1.0f, 0xF1, 0xEF, 0xE8}));
    EXPECT_EQ(c[3].style.dark_ink, (Rgba{1.0f, 0xC7, 0xC7, 0xC2}));
    // Text 70 + padding 16 + icon 14 + half padding 4.
    EXPECT_EQ(c[1].size.x, 7 * 10 + 16 + 14 + 4);
    // 7 + 16 = 23 would be the natural width, raised to the minimum of 60. The next card would
    // need 80 * 7 + 16 = 576 and is cut to 360.
    EXPECT_EQ(c[4].size.x, 60);   // one letter: clamped up
    EXPECT_EQ(c[5].size.x, 360);  // long: clamped down
    // One title line of 18 plus padding of 16.
    EXPECT_EQ(c[1].size.y, 18 + 16);
    EXPECT_EQ(c[2].key, "Seq:0/Load:1");
    EXPECT_EQ(c[2].line, 5u);  // the dash line opening the node
}

TEST_F(Chart, PropertiesModeGrowsOnlyCardsWithProperties) {
    chart.set_document(doc("tree:\n  type: Seq\n  children:\n    - type: A\n      p: 1\n      q: a long value here\n"
                           "    - type: B\n"),
                       ui);
    const Point with_none = chart.cards[1].size;
    const Point bare = chart.cards[2].size;
    chart.set_mode(1, ui);
    // Two property lines of 15 each and a gap of 4 are added: 34 becomes 68. The width follows the
    // longest line, here 20 bytes: 140 + 16 = 156.
    EXPECT_EQ(chart.cards[1].size.y, with_none.y + 4 + 2 * 15);
    EXPECT_EQ(chart.cards[1].size.x, 7 * std::string("q: a long value here").size() + 16);
    // Without properties not even the gap is added.
    EXPECT_EQ(chart.cards[2].size, bare);
    EXPECT_EQ(chart.cards[1].properties.size(), 2u);
    EXPECT_EQ(chart.cards[1].properties[0].text, "p: 1");
}

// A card holds one line per label: a value or name with line breaks (a
// template's text) is shown on that one line, so the card's height still
// counts one line per property and nothing paints below it.
TEST_F(Chart, LineBreaksInAValueOrNameStayOnTheirCardsLine) {
    // The doubled backslashes reach the YAML reader as escapes inside double quotes, so the stored
    // values hold real line breaks and a tab.
    chart.set_document(doc("tree:\n  type: Seq\n  name: \"Load\\nData\"\n"
                           "  p: \"first\\n\\nsecond\\tthird\"\n  q: 1\n"),
                       ui);
    const Point bare = chart.cards[0].size;
    chart.set_mode(1, ui);
    ASSERT_EQ(chart.cards[0].properties.size(), 2u);
    EXPECT_EQ(chart.cards[0].title.text, "Load Data \xe2\x80\x94 Seq");
    // Each break or tab becomes one space and runs are not merged, so two breaks leave two spaces.
    // The width below counts both: 22 bytes make 154 + 16 = 170.
    EXPECT_EQ(chart.cards[0].properties[0].text, "p: first  second third");
    EXPECT_EQ(chart.cards[0].size.y, bare.y + 4 + 2 * 15);
    EXPECT_EQ(chart.cards[0].size.x, 7 * std::string("p: first  second third").size() + 16);
}

TEST_F(Chart, UnchangedSettingsDoNotLayOut) {
    chart.set_document(doc(kThree), ui);
    // The setters compare with the current value first, so setting the same mode, orientation or
    // metrics again must not measure any text.
    const int calls = ui.calls;
    chart.set_mode(0, ui);
    chart.set_orientation(0, ui);
    chart.set_metrics(ChartMetrics{}, ui);
    EXPECT_EQ(ui.calls, calls);
    ChartMetrics bigger;
    bigger.title_size = 14;
    chart.set_metrics(bigger, ui);
    EXPECT_GT(ui.calls, calls);
    EXPECT_EQ(chart.metrics.title_size, 14);
}

TEST_F(Chart, FirstDocumentShowsAtOnceAndAMoveStartsATransition) {
    chart.set_document(doc(kThree), ui);
    // There was nothing on screen to move from, so the first layout is already settled.
    EXPECT_EQ(chart.progress, 1);
    EXPECT_TRUE(chart.ghosts.empty());
    // A wider first child moves its sibling.
    chart.set_document(doc("tree:\n  type: Root\n  children:\n    - type: A\n      name: a much wider title\n"
                           "    - type: B\n"),
                       ui);
    EXPECT_EQ(chart.progress, 0);
    EXPECT_EQ(chart.old_positions.size(), 3u);
    // The card keyed Root:0/A:0 vanished: it fades out from full alpha.
    ASSERT_EQ(chart.ghost_fades.size(), 1u);
    // The wider name changes the first child's key, so the old one has no successor. The ghosts
    // list holds all three old cards, and a fade refers to its ghost by index into that list.
    EXPECT_EQ(chart.ghosts[chart.ghost_fades[0].ghost].key, "Root:0/A:0");
    EXPECT_EQ(chart.ghost_fades[0].alpha, 1.0f);
    EXPECT_EQ(chart.ghosts.size(), 3u);
}

TEST_F(Chart, EqualDocumentStartsNoTransition) {
    chart.set_document(doc(kThree), ui);
    chart.set_document(doc("tree:\n  type: Root\n  children:\n    - type: A\n      name: wider and wider\n"), ui);
    chart.progress = 0.25f;  // mid-transition
    const auto positions = chart.old_positions;
    // Laying out the same document again must not restart the movement: progress and start
    // positions stay as they were.
    chart.set_document(doc("tree:\n  type: Root\n  children:\n    - type: A\n      name: wider and wider\n"), ui);
    EXPECT_EQ(chart.progress, 0.25f);
    EXPECT_EQ(chart.old_positions, positions);
}

TEST_F(Chart, InterruptedTransitionKeepsFadingGhosts) {
    chart.set_document(doc(kThree), ui);
    // Without A, the node B moves from index 1 to 0 and its key changes with it. So B counts as
    // vanished too, and as a new card at the same time.
    chart.set_document(doc("tree:\n  type: Root\n  children:\n    - type: B\n"), ui);
    ASSERT_EQ(chart.ghost_fades.size(), 2u);  // A:0 and B:1 vanished
    chart.progress = 0.5f;                      // eased: 0.5
    chart.set_document(doc("tree:\n  type: Other\n"), ui);
    // Old cards Root:0 and Root:0/B:0 vanish at full alpha; the two earlier
    // ghosts follow at half their alpha.
    ASSERT_EQ(chart.ghost_fades.size(), 4u);
    EXPECT_EQ(chart.ghost_fades[2].alpha, 0.5f);
    EXPECT_EQ(chart.ghost_fades[3].alpha, 0.5f);
    // Only the two ghosts that were still fading are carried over, next to the two old cards. The
    // first transition's ghost of Root had no fade and is dropped. The carried alphas are 1 * (1 -
    // 0.5) = 0.5.
    EXPECT_EQ(chart.ghosts.size(), 4u);
    EXPECT_EQ(chart.ghosts[chart.ghost_fades[2].ghost].key, "Root:0/A:0");
    // Links of the interrupted transition had not appeared (eased 0.5 < 0.7).
    EXPECT_TRUE(chart.old_links.empty());
}

TEST_F(Chart, WithoutADocumentEverythingClears) {
    chart.set_document(doc(kThree), ui);
    chart.document.reset();
    chart.relayout(ui);
    EXPECT_TRUE(chart.cards.empty());
    EXPECT_TRUE(chart.links.empty());
    EXPECT_EQ(chart.content_size, (Point{0, 0}));
    // An emptied chart is settled at once; nothing fades out.
    EXPECT_EQ(chart.progress, 1);
}

TEST_F(Chart, HighlightsFollowKeysWithoutLayingOut) {
    chart.set_document(doc(kThree), ui);
    const int calls = ui.calls;
    const std::vector<std::string> none{"nothing"};
    // A key that matches no card is ignored. Each call replaces the whole set, so an empty list
    // clears it.
    chart.set_highlighted(none);
    for (const auto& c : chart.cards) EXPECT_FALSE(c.highlighted);
    const std::vector<std::string> b{"Root:0/B:1"};
    chart.set_highlighted(b);
    EXPECT_TRUE(chart.cards[2].highlighted);
    EXPECT_FALSE(chart.cards[1].highlighted);
    chart.set_highlighted({});  // how the agent pane clears the active path
    EXPECT_FALSE(chart.cards[2].highlighted);
    EXPECT_EQ(ui.calls, calls);
    // A relayout keeps the highlight target and the animated value.
    chart.set_highlighted(b);
    // Out of range on purpose: the relayout carries the value over to the new card but caps it at
    // 1.
    chart.cards[2].highlight = 1.5f;
    chart.relayout(ui);
    EXPECT_TRUE(chart.cards[2].highlighted);
    EXPECT_EQ(chart.cards[2].highlight, 1.0f);
}

// Every link must leave its parent's card and reach its child's card, even
// when two nodes share a key.
void expect_links_join_their_cards(const TreeChart& chart) {
    ASSERT_EQ(chart.links.size(), chart.link_ends.size());
    for (std::size_t i = 0; i < chart.links.size(); ++i) {
        const auto& line = chart.links[i];
        ASSERT_GE(line.size(), 2u);
        const TreeCard& parent = chart.cards[chart.link_ends[i].first];
        const TreeCard& child = chart.cards[chart.link_ends[i].second];
        EXPECT_EQ(line.front().y, parent.position.y + parent.size.y) << "link " << i;
        EXPECT_GE(line.front().x, parent.position.x);
        EXPECT_LE(line.front().x, parent.position.x + parent.size.x);
        EXPECT_EQ(line.back().y, child.position.y) << "link " << i;
        EXPECT_GE(line.back().x, child.position.x);
        EXPECT_LE(line.back().x, child.position.x + child.size.x);
    }
}

TEST_F(Chart, LinksFollowDocumentPlacesNotKeys) {
    // "child" then "children" gives two children keyed A:0/B:0, and a name
    // with "/" and ":" repeats the key of a grandchild.
    chart.set_document(doc("tree:\n  type: A\n  child:\n    type: B\n    children:\n      - type: D\n"
                           "  children:\n    - type: B\n    - type: C\n      name: B:0/D\n"),
                       ui);
    ASSERT_EQ(chart.cards.size(), 5u);
    // Cards are in depth-first order: A, B, D, the second B, then C. Cards 1 and 3 share the key
    // "A:0/B:0", so a lookup by key could not tell which of them owns D.
    EXPECT_EQ(chart.cards[1].key, chart.cards[3].key);
    EXPECT_EQ(chart.cards[2].key, "A:0/B:0/D:0");
    EXPECT_EQ(chart.cards[4].key, "A:0/B:0/D:1");
    // Links are listed parent by parent: the three from the root come before the one from B to D,
    // although D's card precedes two of the root's other children.
    EXPECT_EQ(chart.link_ends,
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {0, 3}, {0, 4}, {1, 2}}));
    expect_links_join_their_cards(chart);
}

TEST_F(Chart, DeepTreesLinkEveryLevel) {
    std::string source = "tree:\n";
    constexpr int kLevels = 60;
    // Each level is indented two more spaces under its parent's "child:", giving a single chain of
    // 60 nodes, well within the depth limit. In a chain the card index equals the level, so link i
    // joins cards i and i + 1.
    for (int level = 0; level < kLevels; ++level) {
        const std::string pad(2 + level * 2, ' ');
        source += pad + "type: L" + std::to_string(level) + "\n";
        if (level + 1 < kLevels) source += pad + "child:\n";
    }
    chart.set_document(doc(source), ui);
    ASSERT_EQ(chart.cards.size(), std::size_t{kLevels});
    for (std::size_t i = 0; i + 1 < kLevels; ++i)
        EXPECT_EQ(chart.link_ends[i], (std::pair<std::size_t, std::size_t>{i, i + 1}));
    expect_links_join_their_cards(chart);
}

TEST_F(Chart, LeftToRightOrientationSwapsAxes) {
    chart.set_document(doc(kThree), ui);
    EXPECT_EQ(chart.cards[1].position.y, chart.cards[2].position.y);
    chart.set_orientation(1, ui);
    EXPECT_EQ(chart.orientation, 1);
    EXPECT_GT(chart.cards[1].position.x, chart.cards[0].position.x);
    // Siblings now share x and are stacked along y.
    EXPECT_EQ(chart.cards[1].position.x, chart.cards[2].position.x);
    EXPECT_LT(chart.cards[1].position.y, chart.cards[2].position.y);
}

TEST_F(Chart, FitCentresWithAMargin) {
    chart.content_size = {952, 452};
    chart.view = {0, 0, 1000, 500};
    // The margin is 24 on each side: (1000 - 48) / 952 = 1 and (1000 - 952) / 2 = 24.
    chart.fit();
    EXPECT_EQ(chart.scale, 1);
    EXPECT_EQ(chart.origin, (Point{24, 24}));
    // The tighter axis decides: the width gives 952 / 9520 = 0.1, while the height alone would
    // still allow 1.
    chart.content_size = {9520, 452};
    chart.fit();
    EXPECT_FLOAT_EQ(chart.scale, 0.1f);
    chart.scale = 0.5f;
    chart.content_size = {0, 100};
    chart.fit();
    EXPECT_EQ(chart.scale, 0.5f);  // nothing to fit
}

TEST_F(Chart, LayoutRefitsOnlyWhenTheDrawingLeavesTheView) {
    chart.view = {0, 0, 2000, 2000};
    chart.origin = {10, 10};
    chart.set_document(doc(kThree), ui);
    EXPECT_EQ(chart.origin, (Point{10, 10}));  // inside: left alone
    // Two siblings of at least 60 each cannot fit side by side in 100, so this layout has to refit
    // and shrink the drawing.
    chart.view = {0, 0, 100, 100};
    chart.relayout(ui);
    EXPECT_LT(chart.scale, 1);
    EXPECT_GE(chart.origin.x, 0);
}

}  // namespace
}  // namespace treechart
