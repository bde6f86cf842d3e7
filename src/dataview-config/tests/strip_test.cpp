// The shaping strip: chips by distinct field, steppers and chip clicks,
// the audit list with its clear buttons, sync keeping or clearing state.
#include <gtest/gtest.h>

#include "dataview-config/strip.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

ShapingEntry entry(std::string id, std::uint64_t index, std::uint8_t kind, std::uint8_t code, std::uint8_t placement = 2) {
  return ShapingEntry{id, "Field " + id, "text " + id, index, kind, placement, code};
}

std::vector<ShapingEntry> entries() {
  return {entry("a", 0, 0, 0), entry("a", 0, 0, 1), entry("b", 1, 0, 0), entry("c", 2, 1, 2), entry("d", 3, 2, 3)};
}

ShapingStrip strip_with(std::vector<ShapingEntry> es) {
  ShapingStrip s;
  s.width = 900;
  s.sync(std::move(es));
  s.prepare(test_fonts());
  return s;
}

StripOutcome click(ShapingStrip& s, Rect r) {
  s.pointer_down(r.x + 3, r.y + 3);
  return s.pointer_up(r.x + 3, r.y + 3);
}

TEST(ShapingStrip, EmptyStrip) {
  ShapingStrip s = strip_with({});
  EXPECT_TRUE(s.chips.empty());
  EXPECT_EQ(s.height(), 36);
  EXPECT_EQ(s.toggle_rect.width, 0);
  EXPECT_FALSE(s.wheel(10, 60, 20));
}

TEST(ShapingStrip, ChipsStepAndNavigation) {
  ShapingStrip s = strip_with(entries());
  ASSERT_EQ(s.chips.size(), 3u);
  EXPECT_EQ(s.chips[0].label.text, "2 filters");  // "a" has two filter entries, counted once
  EXPECT_EQ(s.chips[1].label.text, "1 limit");
  EXPECT_EQ(s.chips[2].label.text, "1 hidden");
  EXPECT_EQ(s.rows.size(), 5u);
  EXPECT_EQ(click(s, s.chips[0].rect), (StripOutcome{StripOutcome::Select{2, 0}}));
  s.prepare(test_fonts());
  EXPECT_EQ(click(s, s.chips[0].rect), (StripOutcome{StripOutcome::Select{2, 1}}));
  s.prepare(test_fonts());
  EXPECT_EQ(click(s, s.chips[0].rect), (StripOutcome{StripOutcome::Select{2, 0}}));  // wraps
  s.prepare(test_fonts());
  EXPECT_GT(s.chips[0].rect.width, s.chips[1].rect.width);  // carries "1/2 · Field a"
  // "‹" on a stepper never used selects its last field.
  ShapingStrip t = strip_with(entries());
  EXPECT_EQ(click(t, t.steppers[0].prev_rect), (StripOutcome{StripOutcome::Select{2, 1}}));
  // An identical sync keeps the selection; a different one clears it.
  t.sync(entries());
  EXPECT_EQ(t.selected_kind, 0);
  // The marks an identical sync keeps and a different one clears.
  t.prepare(test_fonts());
  const Rect next = t.steppers[1].next_rect;
  t.pointer_move(next.x + 3, next.y + 3);
  t.pointer_down(next.x + 3, next.y + 3);
  t.list_hovered = true;
  t.sync(entries());
  EXPECT_TRUE(t.steppers[1].next_hovered && t.steppers[1].next_pressed && t.list_hovered);
  auto fewer = entries();
  fewer.pop_back();
  t.sync(fewer);
  EXPECT_FALSE(t.selected_kind.has_value());
  EXPECT_FALSE(t.steppers[1].next_hovered || t.steppers[1].next_pressed || t.list_hovered);
  EXPECT_EQ(t.pointer_up(next.x + 3, next.y + 3), (StripOutcome{}));  // the press did not survive
}

TEST(ShapingStrip, AuditListClearAndScroll) {
  std::vector<ShapingEntry> many = entries();
  many.push_back(entry("e", 4, 0, 0));
  many.push_back(entry("f", 5, 1, 2));
  ShapingStrip s = strip_with(many);
  click(s, s.toggle_rect);
  EXPECT_TRUE(s.expanded);
  while (s.animate(0.05f)) {
  }
  s.prepare(test_fonts());
  EXPECT_EQ(s.height(), 36 + 6 * 22 + 16 + 4);
  EXPECT_TRUE(s.wheel(100, s.list_top() + 10, 100));
  EXPECT_EQ(s.scroll.offset, 22);
  s.scroll.offset = 0;
  const float cx = s.x + s.width - 30;
  const float row1 = s.list_top() + 2 + 22 + 5;
  // "✕" released on another row: nothing; on its own row: Clear.
  s.pointer_down(cx, row1);
  EXPECT_EQ(s.pointer_up(cx, row1 + 22), (StripOutcome{}));
  s.pointer_down(cx, row1);
  EXPECT_EQ(s.pointer_up(cx, row1), (StripOutcome{StripOutcome::Clear{"a", 1}}));
  s.pointer_down(200, row1 + 22);
  EXPECT_EQ(s.pointer_up(200, row1 + 22), (StripOutcome{StripOutcome::Select{2, 1}}));
  // Emptying the entries collapses the list at once.
  s.sync({});
  EXPECT_FALSE(s.expanded);
  EXPECT_EQ(s.height(), 36);
}

// The alpha of the audit list's thumb as painted (0 when not painted).
float thumb_alpha(const ShapingStrip& s) {
  ui_core_test::Recorder rec;
  s.paint(rec, ui_paint::Palette::from_theme(ui_paint::Theme::light()), 1);
  const Rect t = s.track();
  for (const auto& op : rec.of("round")) {
    if (op.rect.width == 3 && op.rect.x == t.x + t.width - 5) return op.colour.a;
  }
  return 0;
}

TEST(ShapingStrip, AuditThumbDragsAndFadesWithTheListHover) {
  std::vector<ShapingEntry> many;
  for (std::uint64_t i = 0; i < 10; ++i) many.push_back(entry("f" + std::to_string(i), i, 0, 0));
  ShapingStrip s = strip_with(many);
  click(s, s.toggle_rect);
  while (s.animate(0.05f)) {
  }
  s.prepare(test_fonts());
  const Rect t = s.track();
  const float max = s.scroll.max_offset();
  ASSERT_EQ(max, 4 * 22);
  EXPECT_EQ(thumb_alpha(s), 0);  // the pointer has not been over the list
  // A press low on the track centres the thumb there and drags; no row is pressed.
  EXPECT_TRUE(s.pointer_down(t.x + 4, t.y + t.height - 2));
  EXPECT_GT(s.scroll.offset, 0);
  EXPECT_FALSE(s.pressed_row.has_value() || s.pressed_clear.has_value());
  EXPECT_GT(thumb_alpha(s), 0);  // full while dragged
  EXPECT_TRUE(s.pointer_move(t.x + 4, t.y + t.height + 300));
  EXPECT_EQ(s.scroll.offset, max);
  EXPECT_EQ(s.pointer_up(t.x + 4, t.y + t.height + 300), (StripOutcome{}));
  s.pointer_move(t.x + 4, t.y);  // released: no drag, the list hover starts
  EXPECT_EQ(s.scroll.offset, max);
  EXPECT_EQ(thumb_alpha(s), 0);
  EXPECT_TRUE(s.animate(0.12f));
  const float half = thumb_alpha(s);
  EXPECT_GT(half, 0);
  s.animate(0.2f);
  EXPECT_FALSE(s.animate(0.1f));  // in, and still
  EXPECT_GT(thumb_alpha(s), half);
  // Folding the list drops its hover, so the fade runs out.
  click(s, s.toggle_rect);
  s.pointer_move(t.x + 4, t.y);
  EXPECT_FALSE(s.list_hovered);
}

}  // namespace
}  // namespace dataview_config
