/*
 * Feeds pointer, wheel and tick calls to a chart whose cards, content size and view are set by
 * hand, so no document is parsed and no layout runs. Each test gets a fresh fixture and reads the
 * chart's public state after the calls. Press times are passed in as offsets from one start time,
 * so double clicks are tested without waiting.
 */
#include <gtest/gtest.h>

#include "treechart/chart.hpp"

namespace treechart {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TreeCard card(std::string key, Point at, Point size) {
    TreeCard c;
    c.key = std::move(key);
    c.position = at;
    c.size = size;
    return c;
}

// Two overlapping cards and a third apart, shown at scale 1 from (0, 0).
class Input : public testing::Test {
protected:
    // Card a covers x 0 to 100 and y 0 to 40, card b x 50 to 150 and y 20 to 60, so they share x
    // 50 to 100 and y 20 to 40. The content is 48 units smaller than the view both ways, which
    // makes a fit end at scale 1 with origin (24, 24).
    void SetUp() override {
        chart.cards = {card("a", {0, 0}, {100, 40}), card("b", {50, 20}, {100, 40}), card("c", {300, 0}, {50, 30})};
        chart.content_size = {952, 452};
        chart.view = {0, 0, 1000, 500};
    }
    TreeChart chart{{}};
    Clock::time_point t0 = Clock::now();
};

TEST_F(Input, ClickSelectsOnlyWhenReleasedOnTheSameCard) {
    chart.pointer_down_at(10, 10, t0);
    chart.pointer_up(100, 30);  // on "b", which lies over "a" there
    EXPECT_FALSE(chart.selected.has_value());
    chart.pointer_down_at(120, 50, t0);  // overlap: the later card wins
    chart.pointer_up(140, 55);
    EXPECT_EQ(chart.selected, std::optional<std::string>("b"));
    EXPECT_EQ(chart.take_clicked(), std::optional<std::string>("b"));
    // Taking the click empties it, so one click is reported once.
    EXPECT_FALSE(chart.take_clicked().has_value());
    // Press and release are on opposite corners of card c, which spans x 300 to 350 and y 0 to 30.
    chart.pointer_down_at(300, 30, t0);  // the edge counts
    chart.pointer_up(350, 0);
    EXPECT_EQ(chart.selected, std::optional<std::string>("c"));
    EXPECT_TRUE(std::holds_alternative<PressIdle>(chart.press));
}

TEST_F(Input, ClicksAndPansInViewCoordinates) {
    chart.scale = 0.5f;
    chart.origin = {100, 100};
    // View to chart is (view - origin) / scale: (260 - 100) / 0.5 = 320 and (105 - 100) / 0.5 =
    // 10.
    chart.pointer_down_at(100 + 0.5 * 320, 100 + 0.5 * 10, t0);  // chart point (320, 10): card "c"
    chart.pointer_up(100 + 0.5 * 320, 100 + 0.5 * 10);
    EXPECT_EQ(chart.clicked, std::optional<std::string>("c"));
    // This is chart point (1000, 600), clear of the cards, so the press starts a pan. The origin
    // then moves by the pointer's own distance, (10.5, -19.75), not divided by the scale.
    chart.pointer_down_at(600, 400, t0);
    chart.pointer_move(610.5, 380.25);
    EXPECT_EQ(chart.origin, (Point{110.5f, 80.25f}));
    chart.pointer_up(610.5, 380.25);
    chart.pointer_move(0, 0);
    EXPECT_EQ(chart.origin, (Point{110.5f, 80.25f}));  // idle: no pan
}

TEST_F(Input, BackgroundDoubleClickFits) {
    struct Case {
        std::chrono::milliseconds gap;
        double dx, dy;
        bool fits;
    };
    // 400 ms and 4 units on each axis still count as a double click; 500 ms or 5 units on one axis
    // do not.
    const Case cases[] = {
        {300ms, 3, 3, true}, {400ms, 4, -4, true}, {500ms, 0, 0, false}, {300ms, 5, 0, false}, {300ms, 0, -5, false}};
    for (const Case& c : cases) {
        chart.scale = 0.5f;
        chart.origin = {7, 7};
        // Without the reset, the last press of the previous case could pair with the first press
        // of this one.
        chart.last_press.reset();
        chart.pointer_down_at(600, 400, t0);
        chart.pointer_up(600, 400);
        // The fit happens on this second press, before any release.
        chart.pointer_down_at(600 + c.dx, 400 + c.dy, t0 + c.gap);
        if (c.fits) {
            EXPECT_EQ(chart.scale, 1.0f) << c.gap.count();
            EXPECT_EQ(chart.origin, (Point{24, 24}));
            EXPECT_TRUE(std::holds_alternative<PressIdle>(chart.press));  // no pan starts
        } else {
            EXPECT_EQ(chart.scale, 0.5f) << c.gap.count() << " " << c.dx << " " << c.dy;
            EXPECT_TRUE(std::holds_alternative<PressPanning>(chart.press));
        }
        chart.pointer_up(600, 400);
    }
}

TEST_F(Input, WheelZoomsAboutThePointerWithinLimits) {
    chart.scale = 1;
    chart.origin = {24, 24};
    chart.wheel(500, 250, -1);  // zoom in at 1: nothing moves
    EXPECT_EQ(chart.scale, 1.0f);
    EXPECT_EQ(chart.origin, (Point{24, 24}));
    // The amount does not scale the zoom: 3 gives a single step of 1.1. The chart point under the
    // pointer was (500 - 24) / 1 = 476 and 250 - 24 = 226, and must read the same afterwards.
    chart.wheel(500, 250, 3);
    EXPECT_FLOAT_EQ(chart.scale, 1 / 1.1f);
    // The chart point under the pointer stays under it.
    EXPECT_NEAR((500 - chart.origin.x) / chart.scale, 476, 1e-3);
    EXPECT_NEAR((250 - chart.origin.y) / chart.scale, 226, 1e-3);
    const Point before = chart.origin;
    chart.wheel(before.x, before.y, 1);  // at the origin point: it stays
    EXPECT_NEAR(chart.origin.x, before.x, 1e-4);
    EXPECT_NEAR(chart.origin.y, before.y, 1e-4);
    // Sixty steps of 1.1 would shrink the scale about 300 times, so it is the lower limit that
    // stops it at 0.1.
    for (int i = 0; i < 60; ++i) chart.wheel(10, 10, 1);
    EXPECT_FLOAT_EQ(chart.scale, 0.1f);
}

TEST_F(Input, TicksSettleTransitionsAndHighlights) {
    chart.progress = 0;
    chart.old_positions["a"] = {0, 0};
    chart.ghosts.push_back(card("gone", {0, 0}, {10, 10}));
    chart.ghost_fades.push_back({0, 1});
    // Half the progress in 0.18 s means a transition of 0.36 s. The next tick would overshoot to
    // 1.5 and is held at 1.
    EXPECT_TRUE(chart.tick(0.18f));
    EXPECT_FLOAT_EQ(chart.progress, 0.5f);
    EXPECT_TRUE(chart.tick(0.36f));  // ends the transition, still asks once more
    EXPECT_EQ(chart.progress, 1.0f);
    EXPECT_TRUE(chart.ghosts.empty());
    EXPECT_TRUE(chart.old_positions.empty());
    EXPECT_FALSE(chart.tick(0.016f));
    chart.cards[0].highlighted = true;
    float elapsed = 0;
    while (chart.tick(0.05f)) elapsed += 0.05f;
    EXPECT_EQ(chart.cards[0].highlight, 1.0f);
    // A highlight takes 0.3 s from 0 to 1. The tolerance is one 0.05 s step, since the loop can
    // only stop on a whole tick.
    EXPECT_NEAR(elapsed, 0.3f, 0.051f);
    chart.cards[0].highlighted = false;
    EXPECT_TRUE(chart.tick(0.15f));
    EXPECT_FLOAT_EQ(chart.cards[0].highlight, 0.5f);
}

TEST_F(Input, CardDisplayGlidesKnownCardsAndFadesNewOnes) {
    chart.selected = "b";
    EXPECT_EQ(chart.card_display(chart.cards[0], 0.5f).alpha, 1.0f);  // settled
    chart.progress = 0.5f;
    chart.old_positions["a"] = {-100, 40};
    const CardDisplay glide = chart.card_display(chart.cards[0], 0.5f);
    // Halfway from (-100, 40) to (0, 0). A card with an old position glides at full alpha.
    EXPECT_EQ(glide.position, (Point{-50, 20}));
    EXPECT_EQ(glide.alpha, 1.0f);
    EXPECT_FALSE(glide.selected);
    // Card b has no old position, so it stands at its final place and its alpha is the eased value
    // passed in.
    const CardDisplay fade = chart.card_display(chart.cards[1], 0.25f);
    EXPECT_EQ(fade.position, chart.cards[1].position);
    EXPECT_EQ(fade.alpha, 0.25f);
    EXPECT_TRUE(fade.selected);
    EXPECT_EQ(fade.size, chart.cards[1].size);
}

}  // namespace
}  // namespace treechart
