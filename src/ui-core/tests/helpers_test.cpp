// Popup placement, toggle buttons, snapped insets, flow rows, reveals, row
// caps and trimmed queries; the linear layout, easing, avatars, initials,
// dates and the stepper.
#include <gtest/gtest.h>

#include "ui-core/layout.hpp"
#include "ui-core/popup.hpp"

namespace ui_core {
namespace {

// Checks layout, input and formatting helpers against literal expected values. Most tests call a
// pure function and compare its return value, so their lines are independent. ToggleButton, Reveal
// and Stepper carry state from call to call, so in their tests each expectation rests on the steps
// above it and reordering them changes the results. Rects and most floats are compared exactly, so
// even a tiny rounding change in a helper shows up here. The tests share only constants and two
// small item builders, so they can run in any order.
const Rect kPopupWindow{0, 0, 400, 300};

TEST(Popup, PlacementTable) {
  struct Row {
    const char* name;
    Placement p;
    float w, h;
    Rect expected;
  };
  // All rows use the 400 x 300 window and a margin of 16. Inside right gives 400 - 16 - 100 = 284.
  // Below gives 30 + 20 + 6 = 56; for the anchor at 260 the popup would end at 336, past 284, so
  // it goes to 260 - 6 - 50 = 204.
  const Row rows[] = {
      {"centre", Placement::centre(), 100, 50, {150, 125, 100, 50}},
      // Kinds kept as their numbers, as a frame keeps its placement.
      {"kind 0: centre", Placement::of_kind(0), 100, 50, {150, 125, 100, 50}},
      {"kind 1: inside left", Placement::of_kind(1), 100, 50, {16, 125, 100, 50}},
      {"kind 2: inside right", Placement::of_kind(2), 100, 50, {284, 125, 100, 50}},
      {"an unknown kind centres", Placement::of_kind(9), 100, 50, {150, 125, 100, 50}},
      {"at point", Placement::at_point(50, 40), 100, 50, {50, 40, 100, 50}},
      // At the bottom-right corner: up and to the left of the point.
      {"at point corner", Placement::at_point(370, 270), 100, 50, {270, 220, 100, 50}},
      {"below", Placement::below({20, 30, 60, 20}), 100, 50, {20, 56, 100, 50}},
      // Near the bottom edge: above the anchor, 6 px away.
      {"below flips", Placement::below({20, 260, 60, 20}), 100, 50, {20, 204, 100, 50}},
      {"above", Placement::above({20, 200, 60, 20}), 100, 50, {20, 144, 100, 50}},
      // Near the top: below the anchor.
      {"above flips", Placement::above({20, 20, 60, 20}), 100, 50, {20, 46, 100, 50}},
      // Wider than the room: no margin, sticks out on the right.
      {"too wide", Placement::centre(), 500, 50, {0, 125, 500, 50}},
  };
  for (const Row& r : rows) EXPECT_EQ(popup::place(kPopupWindow, r.w, r.h, r.p, 16), r.expected) << r.name;
}

TEST(Popup, ClampKeepsTheMarginAndTheSize) {
  // The size is kept and only the position moves: x rises to the margin, y drops to 300 - 8 - 50 =
  // 242.
  EXPECT_EQ(popup::clamp_into({-50, 280, 100, 50}, kPopupWindow, 8), (Rect{8, 242, 100, 50}));
  // The margin is given up per axis: 390 exceeds 400 - 16 = 384, so x starts at 0, while y still
  // keeps its 8.
  EXPECT_EQ(popup::clamp_into({-50, 0, 390, 50}, kPopupWindow, 8), (Rect{0, 8, 390, 50}));
}

TEST(ToggleButton, PressReleaseAndDisabledHover) {
  ToggleButton b;
  b.rect = {0, 0, 10, 10};
  b.extra_hit = Rect{20, 0, 10, 10};
  EXPECT_TRUE(b.on_press(25, 5));
  // The press landed in extra_hit and the release in rect; both count as the same button, so this
  // is a click and returns the new toggled state.
  EXPECT_EQ(b.on_release(5, 5), std::optional<bool>(true));
  EXPECT_TRUE(b.on_press(5, 5));
  EXPECT_EQ(b.on_release(50, 5), std::nullopt);  // released outside: no click
  EXPECT_FALSE(b.pressed);
  EXPECT_TRUE(b.toggled);
  // The pair is whether the hover state changed, then the hover state itself.
  EXPECT_EQ(b.on_move(5, 5), std::make_pair(true, true));
  EXPECT_EQ(b.on_move(6, 5), std::make_pair(false, true));
  b.enabled = 0;
  EXPECT_EQ(b.on_move(5, 5), std::make_pair(true, false));  // reports the change once
  EXPECT_EQ(b.on_move(5, 5), std::make_pair(false, false));
  EXPECT_FALSE(b.on_press(5, 5));
}

TEST(Geom, SnapInsetAndClipRects) {
  // At scale 2 an inset of 0.2 is 0.4 device pixels, which would round to nothing; it becomes one
  // whole device pixel, 0.5.
  auto [inner, t] = geom::snap_inset({10.2f, 10, 20, 20}, 0.2f, 2);
  EXPECT_EQ(t, 0.5f);
  EXPECT_EQ(inner, (Rect{10.5f, 10.5f, 19, 19}));
  // Scale 0 turns snapping off. Insetting 4 by 3 on both sides would leave -2, so the size stops
  // at 0.
  auto [raw, t0] = geom::snap_inset({0, 0, 4, 4}, 3, 0);
  EXPECT_EQ(t0, 3.0f);
  EXPECT_EQ(raw, (Rect{3, 3, 0, 0}));
  const Rect rects[] = {{0, 0, 10, 10}, {20, 20, 5, 5}, {5, 5, 10, 10}};
  // The rect outside the clip is dropped, not kept as an empty one, so result indices need not
  // match the input.
  EXPECT_EQ(geom::clip_rects(rects, {0, 0, 12, 12}), (std::vector<Rect>{{0, 0, 10, 10}, {5, 5, 7, 7}}));
}

TEST(FlowWrap, WrapsAndMeasures) {
  const float widths[] = {60, 60, 30};
  const FlowResult r = flow_wrap(0, 0, 100, widths, {20, 4, 0});
  // 60 + 4 + 60 = 124 exceeds 100, so the second item wraps to y = 20 + 4; the third ends at 94
  // and stays beside it.
  EXPECT_EQ(r.rects, (std::vector<Rect>{{0, 0, 60, 20}, {0, 24, 60, 20}, {64, 24, 30, 20}}));
  EXPECT_EQ(r.height, 44.0f);
  EXPECT_EQ(r.min_width, 60.0f);
  const float wide[] = {-5, 300};
  const FlowResult w = flow_wrap(10, 10, 100, wide, {20, 4, 2});
  EXPECT_EQ(w.rects[0], (Rect{12, 12, 0, 20}));
  EXPECT_EQ(w.rects[1], (Rect{12, 12, 300, 20}));  // after a 0-wide item: no wrap, no gap
  const FlowResult none = flow_wrap(0, 0, 100, {}, {20, 4, 2});
  EXPECT_TRUE(none.rects.empty());
  // With no items the height is 0: the padding of 2 is not counted.
  EXPECT_EQ(none.height, 0.0f);
  EXPECT_EQ(none.min_width, 0.0f);
}

TEST(Reveal, GrowsThenFadesAndBack) {
  Reveal r{0, 0, 0.1f, 0.2f, true};
  EXPECT_TRUE(r.tick(0.05f));
  EXPECT_EQ(r.second, 0.0f);  // no fade before the growth ends
  EXPECT_TRUE(r.tick(0.05f));  // first reaches 1, second starts in the same tick
  // The second stage advances by the whole tick, 0.05 / 0.2, although the first stage used that
  // same time to finish.
  EXPECT_FLOAT_EQ(r.second, 0.25f);
  EXPECT_TRUE(r.tick(0.1f));
  // The return value means "still moving", so the tick that reaches the end already gives false.
  EXPECT_FALSE(r.tick(0.1f));
  EXPECT_EQ(r.second, 1.0f);
  r.shown = false;
  EXPECT_TRUE(r.tick(0.1f));  // fades out first...
  EXPECT_EQ(r.first, 1.0f);
  EXPECT_FALSE(r.tick(0.1f));  // ...then shrinks, in the same tick it ends
  EXPECT_EQ(r.second, 0.0f);
  EXPECT_EQ(r.first, 0.0f);
}

TEST(RowCapAndQuery, Basics) {
  const RowCap c = RowCap::make(12, 8, 20, 1, 2, 3);
  EXPECT_EQ(c.shown, 8u);
  EXPECT_TRUE(c.capped);
  EXPECT_FALSE(RowCap::make(8, 8, 20, 1, 2, 3).capped);
  EXPECT_EQ(query::trimmed(false, " \u00a0 ab c\t"), std::optional<std::string>("ab c"));
  // The flag decides what blank text becomes: an empty string when true, no value when false.
  EXPECT_EQ(query::trimmed(true, "  "), std::optional<std::string>(""));
  EXPECT_EQ(query::trimmed(false, "  "), std::nullopt);
  EXPECT_EQ(query::presence(true, " "), query::QueryPresence::Empty);
  EXPECT_EQ(query::presence(false, ""), query::QueryPresence::Absent);
  EXPECT_EQ(query::presence(false, " x"), query::QueryPresence::NonEmpty);
}

// ------------------------------------------------------------ linear layout

LinearItem fixed(float size) { return {0, size}; }
// The first number picks the kind, so the second is read as a weight here and as a size in
// fixed().
LinearItem flex(float weight) { return {1, weight}; }

TEST(LinearLayout, JustifiedFixedRow) {
  LinearLayout s{10, 10, 10, 10, 8, 0, 0, 2, false};
  const LinearItem items[] = {fixed(80), fixed(80), fixed(80)};
  const auto r = LinearLayout::layout(s, {0, 0, 400, 40}, items);
  ASSERT_EQ(r.size(), 3u);
  // The padded width is 380 and the items with gaps take 3 * 80 + 2 * 8 = 256. Justify 2 puts all
  // 124 left over in front, 10 + 124; justify 1 puts half there, 10 + 62 = 72.
  EXPECT_EQ(r[0], (Rect{134, 10, 80, 20}));
  EXPECT_EQ(r[1].x, 222.0f);
  s.justify = 1;
  EXPECT_EQ(LinearLayout::layout(s, {0, 0, 400, 40}, items)[0].x, 72.0f);
  EXPECT_TRUE(LinearLayout::layout(s, {0, 0, 400, 40}, {}).empty());
}

TEST(LinearLayout, FlexibleWeightsShareTheFreeSpace) {
  LinearLayout s{};
  // A negative weight counts as 0, so the shares are 400 / 4 per unit of weight.
  const LinearItem items[] = {flex(1), flex(3), flex(-2)};
  const auto r = LinearLayout::layout(s, {0, 0, 400, 10}, items);
  EXPECT_EQ(r[0], (Rect{0, 0, 100, 10}));
  EXPECT_EQ(r[1], (Rect{100, 0, 300, 10}));
  EXPECT_EQ(r[2].width, 0.0f);
  s.justify = 2;
  const LinearItem zero[] = {flex(0), fixed(50)};
  const auto z = LinearLayout::layout(s, {0, 0, 400, 10}, zero);
  EXPECT_EQ(z[0], (Rect{350, 0, 0, 10}));  // all weights 0: sized 0 and justified
  EXPECT_EQ(z[1].x, 350.0f);
}

TEST(LinearLayout, ColumnCrossAlignmentMarginsAndSnapping) {
  LinearLayout s{4, 0, 0, 2, 0, 2, 1, 0, true};
  LinearItem a = fixed(10.3f);
  a.has_max_cross = true;
  a.max_cross = 20;
  a.margin_top = 1;
  a.margin_left = 2;
  a.margin_right = 2;
  const auto r = LinearLayout::layout(s, {0, 0, 100, 100}, std::span(&a, 1));
  // Cross space 98 − 4 = 94; centred 20 at 2 + 2 + 37 = 41; main at 5.
  EXPECT_EQ(r[0].x, 41.0f);
  EXPECT_EQ(r[0].y, 5.0f);
  EXPECT_EQ(r[0].height, 10.5f);  // edge 15.3 snaps to 15.5 at scale 2
  // Align 3 fills the cross space and ignores max_cross, hence 94 and not 20.
  s.align = 3;
  EXPECT_EQ(LinearLayout::layout(s, {0, 0, 100, 100}, std::span(&a, 1))[0].width, 94.0f);
}

TEST(Ease, SmootherstepAndClamp) {
  EXPECT_EQ(ease::smootherstep(-1), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(ease::smootherstep(2), std::make_pair(1.0f, 1.0f));
  const auto [s, x3] = ease::smootherstep(0.5f);
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(x3, 0.125f);
  // x³(x(6x - 15) + 10) at 0.25 is 0.015625 * 6.625.
  EXPECT_FLOAT_EQ(ease::smootherstep_value(0.25f), 0.103515625f);
  EXPECT_EQ(ease::clamp01(std::nanf("")), 0.0f);
}

TEST(Geom, ScaledPxAndCentredSquare) {
  EXPECT_EQ(geom::scaled_px(32, 1.5f), 48u);
  EXPECT_EQ(geom::scaled_px(-3, 1), 1u);
  EXPECT_EQ(geom::scaled_px(std::nanf(""), 1), 1u);
  // Results too large for 32 bits saturate at the maximum.
  EXPECT_EQ(geom::scaled_px(1e20f, 1), 4294967295u);
  EXPECT_EQ(geom::scaled_px(2.5f, 1), 3u);
  EXPECT_EQ(geom::centered_square({0, 0, 20, 10}, 0), (Rect{5, 0, 10, 10}));
  EXPECT_EQ(geom::centered_square({0, 0, 10.3f, 0.1f}, 2), (Rect{5, 0, 0.5f, 0.5f}));  // at least one device pixel
}

TEST(Avatar, StackWithOverflowChip) {
  const auto slots = avatar::stack_layout(7, 3, 20);
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[1], (AvatarSlot{0, 0, {15, 0, 20, 20}}));
  // The last slot is the chip, carrying the 7 - 3 = 4 avatars left out. Slots step by three
  // quarters of the size, so it starts at 3 * 15 = 45.
  EXPECT_EQ(slots[3], (AvatarSlot{1, 4, {45, 0, 20, 20}}));
  EXPECT_EQ(avatar::stack_width(7, 3, 20), 3 * 0.75f * 20 + 20);
  EXPECT_EQ(avatar::stack_width(0, 3, 20), 0.0f);
  EXPECT_EQ(avatar::stack_layout(2, 3, 20).size(), 2u);
}

TEST(Initials, Words) {
  EXPECT_EQ(initials(" "), "?");
  EXPECT_EQ(initials(""), "?");
  EXPECT_EQ(initials("ada"), "A");
  // Only the first and last words count.
  EXPECT_EQ(initials("ada king lovelace"), "AL");
  EXPECT_EQ(initials("\u00e9mile\u2003zola"), "\u00c9Z");
  EXPECT_EQ(initials("\u00dfa"), "SS");  // full upper-casing
}

TEST(Dates, ConstructionAndArithmetic) {
  EXPECT_FALSE(Date::from_ymd(2023, 2, 29));
  EXPECT_TRUE(Date::from_ymd(2024, 2, 29));
  EXPECT_FALSE(Date::from_ymd(0, 1, 1));
  EXPECT_FALSE(Date::from_ymd(10000, 1, 1));
  EXPECT_FALSE(Date::from_ymd(2024, 4, 31));
  const Date jan31{2023, 1, 31};
  // The day is cut to the length of the target month.
  EXPECT_EQ(jan31.add_months(1), (Date{2023, 2, 28}));
  EXPECT_EQ((Date{2024, 1, 31}).add_months(1), (Date{2024, 2, 29}));
  // Going below year 1 stops at year 1 but keeps month and day, whereas add_days stops at the very
  // first or last date.
  EXPECT_EQ(jan31.add_months(-12 * 3000), (Date{1, 1, 31}));
  EXPECT_EQ(jan31.add_days(1), (Date{2023, 2, 1}));
  EXPECT_EQ(jan31.add_days(std::numeric_limits<std::int64_t>::max()), (Date{9999, 12, 31}));
  EXPECT_EQ(jan31.add_days(std::numeric_limits<std::int64_t>::min()), (Date{1, 1, 1}));
  EXPECT_EQ(date::short_label({2005, 3, 7}), "7 Mar 05");
  // Brace initialisation bypasses from_ymd, so a label can meet month 0 or 13; it uses the nearest
  // real month.
  EXPECT_EQ(date::short_label({2024, 0, 1}), "1 Jan 24");
  EXPECT_EQ(date::short_label({2024, 13, 1}), "1 Dec 24");
  EXPECT_EQ(date::month_label({2024, 3, 1}), "March 2024");
  EXPECT_EQ(depth_label(0), "Collapsed");
  EXPECT_EQ(depth_label(1), "1 level");
  EXPECT_EQ(depth_label(3), "3 levels");
}

TEST(Stepper, WrapsBothWaysAndDisablesAtZero) {
  Stepper s;
  s.prev_rect = {0, 0, 10, 10};
  s.next_rect = {20, 0, 10, 10};
  s.set_count(4);
  EXPECT_TRUE(s.press(25, 5));
  EXPECT_EQ(s.release(25, 5), std::make_pair(Stepper::kForward, 0u));
  s.has_index = false;
  s.press(5, 5);
  // With no current index, back starts from the last entry, 4 - 1 = 3; the forward step after it
  // wraps from 3 to 0.
  EXPECT_EQ(s.release(5, 5), std::make_pair(Stepper::kBack, 3u));
  s.press(25, 5);
  EXPECT_EQ(s.release(25, 5), std::make_pair(Stepper::kForward, 0u));
  s.press(5, 5);
  EXPECT_EQ(s.release(50, 5).first, Stepper::kNone);  // released elsewhere
  EXPECT_TRUE(s.hover(5, 5));
  EXPECT_FALSE(s.hover(6, 5));
  // Emptying the stepper disables its buttons and drops the index, so a press is refused and the
  // release after it reports nothing.
  s.set_count(0);
  EXPECT_FALSE(s.prev_enabled);
  EXPECT_FALSE(s.press(5, 5));
  EXPECT_EQ(s.release(5, 5).first, Stepper::kNone);
  EXPECT_FALSE(s.has_index);
}

}  // namespace
}  // namespace ui_core
