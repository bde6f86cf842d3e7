/*
 * Paints a small laid-out chart into a recording painter and checks the recorded calls by kind,
 * order, colour and geometry. The fixture lays out a root with two children using a fixed text
 * width, and the tests then set highlights, progress, ghosts and old links directly before
 * painting. Many checks index into the recorded list, so they depend on the paint order: halos,
 * then ghosts or cards.
 */
#include <gtest/gtest.h>

#include "treechart/chart.hpp"
#include "treechart/tests/recording_painter.hpp"
#include "ui-paint/palette.hpp"

namespace treechart {
namespace {

using treechart_testing::Call;
using treechart_testing::RecordingPainter;

struct Measure7 final : TextMeasure {
    float text_width(std::string_view text, float, float) override { return 7.0f * static_cast<float>(text.size()); }
};

ui_paint::Palette palette() {
    ui_paint::Palette p;
    p.radius = 6;
    p.border_strong = {0.2f, 0.2f, 0.2f, 0.8f};
    p.accent = {0.1f, 0.3f, 0.9f, 1.0f};
    p.selection = {0.5f, 0.5f, 0.5f, 0.5f};
    // Packed as alpha, red, green, blue: 0x80 is the alpha of 128 / 255 and 0x12 the red that the
    // accent stroke is checked for.
    p.accent_argb = 0x80123456;
    return p;
}

// The easing the expected link alphas are worked out with: 0.5 stays 0.5, while 0.7 becomes 0.49 *
// 1.6 = 0.784.
float smooth(float t) { return t * t * (3 - 2 * t); }

class Paint : public testing::Test {
protected:
    void SetUp() override {
        auto doc = TreeDoc::parse_yaml("tree:\n  type: Root\n  children:\n    - type: A\n    - type: B\n");
        ASSERT_TRUE(doc.has_value());
        chart.view = {0, 0, 1000, 500};
        chart.set_document(std::move(*doc), ui);
    }
    Measure7 ui;
    // The one style is for type A; Root and B get the fallback style, which has no icon.
    TreeChart chart{{NodeStyle{"A", "A", "check", {1, 1, 2, 3}, {1, 4, 5, 6}, {1, 7, 8, 9}, {1, 10, 11, 12}}}};
    RecordingPainter painter;
};

TEST_F(Paint, SettledChartPaintsCardsAndNewLinksOnly) {
    chart.paint(painter, palette(), 0);
    const auto strokes = painter.of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 2u);  // two links, no old links
    EXPECT_FLOAT_EQ(strokes[0].colour.a, 0.8f);
    const auto rounded = painter.of(Call::Rounded);
    ASSERT_EQ(rounded.size(), 6u);  // outline and body per card
    // The fallback style, light: #444441 ink outline, #F1EFE8 body.
    EXPECT_EQ(rounded[0].colour, (ui_paint::Rgba{0x44, 0x44, 0x41, 1.0f}));
    EXPECT_EQ(rounded[1].colour, (ui_paint::Rgba{0xF1, 0xEF, 0xE8, 1.0f}));
    EXPECT_EQ(rounded[1].radius, 6.0f);
    // The outline is a rounded box one unit larger than the body, hence 6 + 1.
    EXPECT_EQ(rounded[0].radius, 7.0f);
    EXPECT_EQ(rounded[1].rect.x, chart.cards[0].position.x);
    // Card "A" has an icon in the styled ink.
    const auto icons = painter.of(Call::Icon);
    ASSERT_EQ(icons.size(), 1u);
    // The style lists alpha first and the painter's colour lists it last, so {1, 4, 5, 6} is
    // recorded as (4, 5, 6, 1).
    EXPECT_EQ(icons[0].colour, (ui_paint::Rgba{4, 5, 6, 1.0f}));
    painter.calls.clear();
    // The last argument picks the colours: 0 paints light, 1 dark.
    chart.paint(painter, palette(), 1);
    EXPECT_EQ(painter.of(Call::Rounded)[0].colour, (ui_paint::Rgba{0xC7, 0xC7, 0xC2, 1.0f}));
    EXPECT_EQ(painter.of(Call::Rounded)[1].colour, (ui_paint::Rgba{0x28, 0x28, 0x2A, 1.0f}));
}

TEST_F(Paint, LinksFadeAcrossTheTransition) {
    chart.old_links = chart.links;
    struct Case {
        float t;
        std::size_t old_strokes, new_strokes;
    };
    // Old links fade out until the eased value reaches 0.3 and new ones fade in from 0.7, with
    // none in between. At t = 0.7 the eased 0.784 gives 0.8 * 0.084 / 0.3, about 0.22; the raw 0.7
    // would give 0.
    for (const Case& c : {Case{0.2871f, 2, 0}, Case{0.5f, 0, 0}, Case{0.7f, 0, 2}}) {
        chart.progress = c.t;
        const float e = smooth(c.t);
        painter.calls.clear();
        chart.paint(painter, palette(), 0);
        const auto strokes = painter.of(Call::Stroke);
        ASSERT_EQ(strokes.size(), c.old_strokes + c.new_strokes) << c.t;
        const float want = c.old_strokes > 0 ? 0.8f * (1 - e / 0.3f) : 0.8f * (e - 0.7f) / 0.3f;
        if (!strokes.empty()) {
            EXPECT_NEAR(strokes[0].colour.a, want, 1e-5) << c.t;
        }
    }
    EXPECT_NEAR(smooth(0.2871f), 0.2f, 1e-3);  // e = 0.2 shows old links at a third
}

TEST_F(Paint, HalosAccentLinksGhostsAndSelection) {
    chart.cards[0].highlight = 0.5f;
    chart.cards[1].highlight = 1.0f;
    chart.selected = chart.cards[2].key;
    chart.paint(painter, palette(), 0);
    const auto rounded = painter.of(Call::Rounded);
    // Halo rings of card 0 (m = 0.5) and card 1 (m = 1) come first.
    ASSERT_GE(rounded.size(), 8u);
    EXPECT_NEAR(rounded[0].colour.a, 0.5f * 0.95f, 1e-6);
    // Each highlighted card has four rings, with alphas scaled by its highlight. The fourth
    // reaches 12 units past the card, so its radius is 6 + 12 = 18.
    EXPECT_NEAR(rounded[3].colour.a, 0.5f * 0.07f, 1e-6);
    EXPECT_EQ(rounded[3].radius, 18.0f);
    EXPECT_EQ(rounded[3].rect.x, chart.cards[0].position.x - 12);
    EXPECT_NEAR(rounded[4].colour.a, 0.95f, 1e-6);
    // One accent stroke: the link between the two highlighted cards.
    const auto strokes = painter.of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 3u);
    // The accent is recorded right after the first link, before the second one. With highlights of
    // 0.5 and 1 at its ends it gets 0.5 of the accent's alpha.
    EXPECT_EQ(strokes[1].colour.r, 0x12);
    EXPECT_NEAR(strokes[1].colour.a, 0.5f * (128.0f / 255.0f), 1e-6);
    // The selected card gets its ring before its outline: 8 halo + 2 + 2 + 3.
    EXPECT_EQ(rounded.size(), 15u);
    // Index 12 follows 8 rings and two calls each for cards 0 and 1, so it is the selection ring,
    // 2 units outside the body: 6 + 2 = 8.
    EXPECT_EQ(rounded[12].radius, 8.0f);
    // A ghost whose fade began at 1 shows at 0.5 when e = 0.5.
    chart.progress = 0.5f;
    chart.ghosts = {chart.cards[2]};
    chart.ghost_fades = {{0, 1.0f}};
    // With an old position equal to its own, card 0 neither moves nor fades in.
    chart.old_positions[chart.cards[0].key] = chart.cards[0].position;
    painter.calls.clear();
    // Halo rings would be recorded ahead of the ghost and shift index 0.
    chart.cards[0].highlight = chart.cards[1].highlight = 0;
    chart.paint(painter, palette(), 0);
    const auto again = painter.of(Call::Rounded);
    EXPECT_NEAR(again[0].colour.a, 0.5f, 1e-6);  // the ghost's outline
}

}  // namespace
}  // namespace treechart
