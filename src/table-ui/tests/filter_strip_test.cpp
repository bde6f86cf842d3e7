// The filter strip: opening and chip targeting, keys, clearing, the one
// pending Changed event, pointer hits, style changes, the per-frame sync with
// the grid's columns, and painting.
#include "table-ui/filter_strip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "text-engine/testing/fonts.hpp"
#include "ui-paint/paint.hpp"

namespace table {
namespace {

using Kind = StripKey::Kind;

// Columns 100 px wide side by side from x = -2; the band starts at y = 30,
// so chip i (2 px in from both edges of its column) is [100 i, 100 i + 96)
// x [34, 62) and the band is [30, 66).
StripGrid grid_of(std::vector<std::string> names, bool tree_first = true) {
  StripGrid g;
  // Starting each column 2 px early cancels the chip's inset: column 3 starts at 298, so chip 3
  // starts at 300.
  for (std::size_t i = 0; i < names.size(); ++i) g.columns.push_back({names[i], float(i) * 100 - 2, 100});
  g.x = 0;
  g.width = 1000;
  g.first_leaf_is_tree = tree_first;
  g.band_top = 30;
  return g;
}

// An open strip over four columns, where chip 0 is the global one. `fonts` has to stay declared
// before `strip`, as members are initialised in that order and `make` uses it.
struct StripTest : ::testing::Test {
  FontSystem& fonts = test_fonts();
  FilterStrip strip = FilterStrip::make(InputStyle{}, fonts);
  StripGrid grid = grid_of({"tree", "a", "b", "c"});

  void SetUp() override {
    // Opened before the sync, because a strip at 0 is reconciled but not laid out. `editing` stays
    // false until a test types or sets it.
    strip.open = 1;
    sync();
  }
  void sync() { strip.sync(grid, fonts); }
  void type(std::string_view ascii, std::uint64_t now) {
    // One time stamp serves every character. The cast is right for ASCII alone; a negative `char`
    // would turn into a huge code point.
    for (char c : ascii) strip.type_char(char32_t(c), now, fonts);
  }
  bool key(Kind k, std::uint64_t now = 0) { return strip.handle_key({k}, now, fonts); }
  std::string text(std::size_t i) const { return strip.chips.at(i).input.input.text(); }
  // Pops until the queue is empty, so the result is the full queue in order.
  std::vector<StripEvent> drain() {
    std::vector<StripEvent> out;
    while (auto e = strip.pop_event()) out.push_back(std::move(*e));
    return out;
  }
  // Hover chip i while closed (only `hover` changes).
  void hover_chip(std::size_t i) { strip.pointer_move(i * 100.0 + 10, 40, 0); }
};

// ---------------------------------------------------------------------------
// Typing

TEST(FilterStripEmpty, IgnoresCharactersKeysAndPresses) {
  FontSystem& fonts = test_fonts();
  // Never synced, so it has no chips and typing has nowhere to go.
  FilterStrip strip = FilterStrip::make(InputStyle{}, fonts);
  strip.type_char(U'a', 0, fonts);
  EXPECT_FALSE(strip.editing);
  EXPECT_FALSE(strip.pop_event());
  // Forced on so that the refusals below come from the lack of chips and not from a closed strip.
  strip.editing = true;
  EXPECT_FALSE(strip.handle_key(StripKey::tab(false), 0, fonts));
  EXPECT_FALSE(strip.handle_key({Kind::Backspace}, 0, fonts));
  EXPECT_FALSE(strip.pointer_down(10, 10));
  EXPECT_FALSE(strip.pointer_move(10, 10, 0));
  EXPECT_FALSE(strip.hover);
}

TEST_F(StripTest, ControlCharactersNeitherOpenNorType) {
  // The picks sit on the edges of the control ranges: 0x1F ends the first block, 0x7F is delete,
  // and 0x9F is the last one before the printable 0xA0.
  for (char32_t c : {U'\0', U'\t', char32_t(0x1F), char32_t(0x7F), char32_t(0x85), char32_t(0x9F)}) {
    strip.type_char(c, 0, fonts);
    EXPECT_FALSE(strip.editing) << std::hex << std::uint32_t(c);
  }
  strip.type_char(char32_t(0xA0), 0, fonts);  // no-break space is printable
  EXPECT_TRUE(strip.editing);
  EXPECT_EQ(text(0), "\u00a0");
}

TEST_F(StripTest, FirstCharacterOpensTheStripInTheHoveredChipElseChipZero) {
  struct Case {
    std::optional<std::size_t> hover;
    std::size_t expected;
  };
  for (const Case& c : {Case{3, 3}, Case{1, 1}, Case{std::nullopt, 0}}) {
    // A fresh strip for each case, since typing leaves the last one open. Hover 3 puts the pointer
    // at x 310, inside chip 3.
    FilterStrip s = FilterStrip::make(InputStyle{}, fonts);
    s.sync(grid, fonts);
    if (c.hover) s.pointer_move(*c.hover * 100.0 + 10, 40, 0);
    EXPECT_EQ(s.hover, c.hover);
    EXPECT_FALSE(s.focus);  // closed: the pointer moves only the hover
    s.type_char(U'x', 5000, fonts);
    EXPECT_TRUE(s.editing);
    EXPECT_EQ(s.focus, c.expected);
    EXPECT_EQ(s.last_key_at, 5000u);
    EXPECT_EQ(s.chips[c.expected].input.input.text(), "x");
  }
}

TEST_F(StripTest, TypingNextToAnotherHoveredChipFollowsTheFocusHoldRules) {
  hover_chip(1);
  type("a", 1000);
  ASSERT_EQ(strip.focus, 1u);
  // Written directly, because `pointer_move` on an open strip could move the focus as well.
  strip.hover = 2;  // the pointer now rests on chip 2
  type("b", 1299);  // a key 299 ms ago holds the focus
  EXPECT_EQ(text(1), "ab");
  // The key before came at 1299 and this one at 1599. Exactly 300 ms no longer holds the focus, so
  // the hold covers 0 to 299 ms.
  type("c", 1000 + 299 + 300);  // 300 ms after the last key the hovered chip wins
  EXPECT_EQ(text(2), "c");
  EXPECT_EQ(strip.focus, 2u);
  strip.hover = 1;
  strip.engaged = true;  // after a press, until the pointer leaves the band
  type("d", 10000);
  EXPECT_EQ(text(2), "cd");
  strip.engaged = false;
  // The last key was at 10000. Unsigned 1 - 10000 would wrap to a huge gap and send the text to
  // chip 1; staying in chip 2 shows the gap counts as zero.
  type("e", 1);  // a clock behind the last key counts as no time passed
  EXPECT_EQ(text(2), "cde");
}

TEST_F(StripTest, AHoverPastTheLastChipTypesIntoTheLastChip) {
  // There are four chips, so hover 9 is brought down to index 3.
  strip.hover = 9;
  type("z", 0);
  EXPECT_EQ(strip.focus, 3u);
  EXPECT_EQ(text(3), "z");
}

TEST_F(StripTest, ReopeningDropsTheQueuedCloseAndKeepsOneChanged) {
  type("x", 0);
  ASSERT_TRUE(key(Kind::Escape));
  // The queue now holds Changed and Closed. Typing again removes the Closed and updates the
  // waiting Changed, which leaves one event with the text "y".
  ASSERT_EQ(strip.events.size(), 2u);
  type("y", 0);
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, StripEvent::Kind::Changed);
  EXPECT_EQ(events[0].filters.text, "y");
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(StripTest, KeysEditTheFocusedChip) {
  struct Case {
    std::vector<Kind> keys;
    std::string text;
    bool queued;  // a Changed event was queued
  };
  // Each case starts from "abc" with the caret at the end. Home, Right, Delete puts the caret
  // after the a and removes the b, giving "ac". Select all then Left steps back from the end, not
  // to the start of the selection, so Backspace removes the b.
  const Case cases[] = {
      {{Kind::Backspace}, "ab", true},
      {{Kind::Home, Kind::Delete}, "bc", true},
      {{Kind::Left, Kind::Left, Kind::Backspace}, "bc", true},
      {{Kind::Home, Kind::Right, Kind::Delete}, "ac", true},
      {{Kind::Home, Kind::End, Kind::Backspace}, "ab", true},
      {{Kind::SelectAll, Kind::Backspace}, "", true},
      {{Kind::SelectAll, Kind::Delete}, "", true},
      {{Kind::SelectAll, Kind::Left, Kind::Backspace}, "ac", true},  // motion drops the selection
      {{Kind::Left, Kind::Right, Kind::Home, Kind::End, Kind::SelectAll}, "abc", false},
  };
  for (const Case& c : cases) {
    FilterStrip s = FilterStrip::make(InputStyle{}, fonts);
    s.sync(grid, fonts);
    s.hover = 2;
    for (char ch : std::string_view("abc")) s.type_char(char32_t(ch), 0, fonts);
    // Typing the text queued a Changed of its own; clearing it leaves what the keys queue.
    s.events.clear();
    std::uint64_t now = 100;
    for (Kind k : c.keys) {
      EXPECT_TRUE(s.handle_key({k}, now, fonts));
      EXPECT_EQ(s.last_key_at, now);
      ++now;
    }
    EXPECT_EQ(s.chips[2].input.input.text(), c.text);
    ASSERT_EQ(s.events.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      // Chip 2 belongs to column "b". An emptied chip has no entry in the filters at all, rather
      // than an empty string.
      EXPECT_EQ(s.events[0].filters.columns.count("b"), c.text.empty() ? 0u : 1u);
    }
  }
}

TEST_F(StripTest, TabMovesTheFocusAroundWithoutHoldingIt) {
  struct Case {
    std::optional<std::size_t> from;
    bool backwards;
    std::size_t to;
  };
  // With four chips, Tab wraps from 3 to 0 and Shift+Tab from 0 to 3. Without a focus both
  // directions start at chip 0.
  const Case cases[] = {{1, false, 2}, {3, false, 0}, {0, true, 3}, {2, true, 1}, {std::nullopt, false, 0},
                        {std::nullopt, true, 0}};
  for (const Case& c : cases) {
    strip.editing = true;
    strip.focus = c.from;
    // Cleared so the check below can show that Tab leaves no key time behind. A stamp would start
    // the 300 ms hold and keep the pointer from taking the focus.
    strip.last_key_at.reset();
    EXPECT_TRUE(strip.handle_key(StripKey::tab(c.backwards), 50, fonts));
    EXPECT_EQ(strip.focus, c.to);
    EXPECT_FALSE(strip.last_key_at);
  }
}

TEST_F(StripTest, KeysAreRefusedWhileClosedOrWithoutAFocusedChip) {
  // The strip is laid out but not being edited, so even Escape is refused.
  for (Kind k : {Kind::Backspace, Kind::Left, Kind::Tab, Kind::Escape, Kind::SelectAll})
    EXPECT_FALSE(key(k)) << int(k);
  strip.editing = true;
  strip.focus.reset();
  // Tab and Escape are left out on purpose: without a focus, Tab goes to chip 0 and Escape still
  // closes.
  for (Kind k : {Kind::Backspace, Kind::Delete, Kind::Left, Kind::Right, Kind::Home, Kind::End, Kind::SelectAll})
    EXPECT_FALSE(key(k)) << int(k);
  // An index past the chips is treated differently from no focus: here Tab is refused too, instead
  // of starting at chip 0.
  strip.focus = 7;  // names no chip
  EXPECT_FALSE(key(Kind::Backspace));
  EXPECT_FALSE(key(Kind::Tab));
  EXPECT_TRUE(strip.events.empty());
}

TEST_F(StripTest, EscapeClosesEvenWhenTheFocusNamesNoChip) {
  type("x", 0);
  strip.focus = 7;
  EXPECT_TRUE(key(Kind::Escape));
  EXPECT_FALSE(strip.editing);
}

// ---------------------------------------------------------------------------
// Clearing and collecting

TEST_F(StripTest, ClearEmptiesEveryChipAndQueuesChangedThenClosed) {
  // Clearing a closed strip reports false and queues nothing, so no stray Closed reaches the
  // owner.
  EXPECT_FALSE(strip.clear(fonts));
  EXPECT_TRUE(strip.events.empty());

  // Text in two chips plus a press inside chip 2 gives every field checked below a value that
  // Escape has to reset.
  type("g", 0);
  strip.focus = 2;
  type("col", 0);
  ASSERT_TRUE(strip.pointer_down(210, 40));
  ASSERT_TRUE(strip.press);
  EXPECT_TRUE(key(Kind::Escape));
  EXPECT_FALSE(strip.editing);
  EXPECT_FALSE(strip.engaged);
  EXPECT_FALSE(strip.focus);
  EXPECT_FALSE(strip.press);
  for (std::size_t i = 0; i < strip.chips.size(); ++i) EXPECT_EQ(text(i), "");
  auto events = drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, StripEvent::Kind::Changed);
  EXPECT_EQ(events[0].filters.text, "");
  EXPECT_TRUE(events[0].filters.columns.empty());
  EXPECT_EQ(events[1].kind, StripEvent::Kind::Closed);
  EXPECT_FALSE(key(Kind::Escape));  // closed again
}

TEST_F(StripTest, TypingQueuesOneChangedCarryingTheLatestText) {
  type("abcde", 0);
  // Five keystrokes share one waiting event, whose filters are replaced each time.
  ASSERT_EQ(strip.events.size(), 1u);
  EXPECT_EQ(strip.events[0].filters.text, "abcde");
}

TEST_F(StripTest, ACollectReplacesTheWaitingChangedInItsPlace) {
  type("a", 0);
  key(Kind::Escape);  // [Changed, Closed]
  // Inserted straight into the input, past the strip, so nothing is queued until `collect` runs.
  // The new filters then go into the first slot; the Closed stays behind it, whereas typing would
  // have removed it.
  strip.chips[1].input.insert_text("q");
  strip.collect();
  ASSERT_EQ(strip.events.size(), 2u);
  EXPECT_EQ(strip.events[0].kind, StripEvent::Kind::Changed);
  EXPECT_EQ(strip.events[0].filters.columns.at("a"), "q");
  EXPECT_EQ(strip.events[1].kind, StripEvent::Kind::Closed);
}

TEST_F(StripTest, FiltersKeepTheGlobalTextWholeAndLeaveBlankColumnsOut) {
  // Column "a" appears twice, as chips 1 and 3. Chip 2 gets an ideographic space, a space and a
  // tab, which count as blank. Column text with content keeps its outer spaces, and the global
  // text is kept even when it is all spaces.
  grid = grid_of({"tree", "a", "b", "a", "c"});
  sync();
  const char* texts[] = {"  ", "first", "\u3000 \t", " second ", ""};
  for (std::size_t i = 0; i < 5; ++i) strip.chips[i].input.insert_text(texts[i]);
  const FilterSet set = strip.filters();
  EXPECT_EQ(set.text, "  ");
  EXPECT_EQ(set.columns, (std::map<std::string, std::string>{{"a", " second "}}));  // the later chip wins
  EXPECT_FALSE(set.level);
}

// ---------------------------------------------------------------------------
// Pointer

TEST_F(StripTest, PressesHitChipsInsideTheBandWithTwoPixelsOfSlack) {
  grid.right_gutter = true;
  // The clip is the grid's right edge less the gutter: 0 + 1000 - 550 = 450.
  grid.gutter_width = 550;  // clip at 450, past the last chip
  sync();
  strip.editing = true;
  struct Case {
    double x, y;
    bool taken;
    std::optional<std::size_t> chip;
  };
  // With 2 px of slack the hit range of chip i is its whole column, [100 i - 2, 100 i + 98). So
  // 98.5 belongs to chip 1, -2 still hits chip 0 and -2.5 hits none. The band and the clip are
  // half open: 30 and 449.9 are taken, 66 and 450 are not.
  const Case cases[] = {
      {50, 40, true, 0},       {98.5, 40, true, 1},   // 1.5 px left of chip 1
      {197.9, 40, true, 1},    {-2, 40, true, 0},     // slack on both sides
      {50, 30, true, 0},       {50, 65.9, true, 0},   // band edges
      {50, 29.9, false, {}},   {50, 66, false, {}},  //
      {449.9, 40, true, {}},   {450, 40, false, {}},  // past chip 3, then the gutter
      {-2.5, 40, true, {}},
  };
  for (const Case& c : cases) {
    strip.focus.reset();
    strip.engaged = false;
    // Starts as pressed on chip 0, so the cases without a chip also prove that a miss clears the
    // press, even when it is not taken.
    strip.press = 0;
    strip.pending_pointer = {};
    EXPECT_EQ(strip.pointer_down(c.x, c.y), c.taken) << c.x << "," << c.y;
    EXPECT_EQ(strip.press, c.chip) << c.x << "," << c.y;
    EXPECT_EQ(strip.focus, c.chip);
    EXPECT_EQ(strip.engaged, c.chip.has_value());
    if (c.chip) {
      EXPECT_EQ(strip.pending_pointer.kind, PendingPointer::Kind::Click);
      EXPECT_EQ(strip.pending_pointer.chip, *c.chip);
      EXPECT_EQ(strip.pending_pointer.x, c.x);
    } else {
      EXPECT_EQ(strip.pending_pointer.kind, PendingPointer::Kind::None);
    }
  }
  // Set directly, without a sync. x 360 lies in chip 3, yet the clip now hides it.
  strip.clip_right = 350;  // the gutter now covers chip 3
  EXPECT_FALSE(strip.pointer_down(360, 40));
  EXPECT_FALSE(strip.chip_under(360));
  strip.editing = false;
  EXPECT_FALSE(strip.pointer_down(50, 40));
}

TEST_F(StripTest, LeftOfTheFrozenEdgeOnlyFrozenChipsAreHit) {
  // Chips [2, 54), [22, 118) (scrolled under the frozen column), [122, 218).
  grid.columns = {{"tree", 0, 56}, {"a", 20, 100}, {"b", 120, 100}};
  grid.frozen_count = 1;
  grid.frozen_edge = 60;
  sync();
  // The slack on the tree chip ends at 54 + 2 = 56, so 55.9 is its last hit. From 56 up to the
  // frozen edge at 60 no chip answers, because chip 1 is not frozen and is covered there.
  EXPECT_EQ(strip.chip_under(55.9), 0u);
  EXPECT_EQ(strip.chip_under(56), std::nullopt);  // chip 1 lies here but behind the frozen column
  EXPECT_EQ(strip.chip_under(60), 1u);
  EXPECT_EQ(strip.chip_under(119.9), 1u);
  EXPECT_EQ(strip.chip_under(120), 2u);
  // `grid.frozen_edge` still says 60; the zero count alone makes the strip drop the edge.
  grid.frozen_count = 0;  // nothing frozen: the edge is minus infinity again
  sync();
  EXPECT_EQ(strip.frozen_edge, -INFINITY);
  EXPECT_EQ(strip.chip_under(56), 1u);
}

TEST_F(StripTest, MovingThePointerMovesTheFocusUnlessAKeyOrPressHoldsIt) {
  struct Case {
    const char* name;
    std::optional<std::size_t> focus;
    std::optional<std::uint64_t> last_key;
    bool engaged;
    double y;
    std::size_t focus_after;
    bool changed;
    bool engaged_after;
  };
  // The pointer goes to x 150, over chip 1, at time 2000. A key at 1701 is 299 ms old and holds
  // the focus; one at 3000 lies ahead of the clock and counts as just pressed. At y 70 the pointer
  // is below the band, which ends the engagement and frees the focus. With no focus to hold,
  // neither the recent key nor the engagement matters.
  const Case cases[] = {
      {"long after a key", 0, 1000, false, 40, 1, true, false},
      {"within 300 ms", 0, 1701, false, 40, 0, false, false},
      {"clock behind", 0, 3000, false, 40, 0, false, false},
      {"engaged", 0, std::nullopt, true, 40, 0, false, true},
      {"engaged, left the band", 0, std::nullopt, true, 70, 1, true, false},
      {"no focus", std::nullopt, 1999, true, 40, 1, true, true},
      {"already there", 1, std::nullopt, false, 40, 1, false, false},
  };
  for (const Case& c : cases) {
    strip.editing = true;
    strip.focus = c.focus;
    strip.last_key_at = c.last_key;
    strip.engaged = c.engaged;
    // The return value tells whether the focus changed, not whether the hover did; the hover
    // follows x in every case, even below the band.
    EXPECT_EQ(strip.pointer_move(150, c.y, 2000), c.changed) << c.name;
    EXPECT_EQ(strip.hover, 1u) << c.name;
    EXPECT_EQ(strip.focus, c.focus_after) << c.name;
    EXPECT_EQ(strip.engaged, c.engaged_after) << c.name;
  }
}

TEST_F(StripTest, MovesWhilePressedBecomeDragsOnThePressedChip) {
  type("hello", 0);
  ASSERT_TRUE(strip.pointer_down(10, 40));
  // The pointer is over chip 2 and far below the band, but the press ties the move to chip 0. With
  // no sync in between, the drag replaces the waiting click.
  EXPECT_TRUE(strip.pointer_move(250, 200, 5000));
  EXPECT_EQ(strip.pending_pointer.chip, 0u);
  EXPECT_EQ(strip.pending_pointer.kind, PendingPointer::Kind::Drag);
  EXPECT_EQ(strip.pending_pointer.x, 250);
  EXPECT_EQ(strip.focus, 0u);
  EXPECT_TRUE(strip.engaged);  // a drag does not end the engagement
}

TEST_F(StripTest, ClosedStripPointerMovesOnlyTrackTheHover) {
  // Set beforehand to show that a closed strip does not touch it either. The second move, past the
  // last column, clears the hover.
  strip.engaged = true;
  EXPECT_FALSE(strip.pointer_move(250, 40, 0));
  EXPECT_EQ(strip.hover, 2u);
  EXPECT_FALSE(strip.focus);
  EXPECT_FALSE(strip.engaged);
  EXPECT_FALSE(strip.pointer_move(2000, 40, 0));
  EXPECT_FALSE(strip.hover);
}

// ---------------------------------------------------------------------------
// Style

TEST_F(StripTest, SetStyleIgnoresEqualMetricsAndRestylesEveryChipOtherwise) {
  InputStyle same = strip.style;
  // With equal metrics the whole call is ignored, so the new family is not stored either.
  same.family = text_engine::Family::monospace();  // only the metrics are compared
  strip.set_style(same, fonts);
  EXPECT_EQ(strip.style.family, text_engine::Family::sans_serif());

  InputStyle bigger = strip.style;
  bigger.height = 40;
  bigger.font_size = 16;
  bigger.placeholder_size = 11;
  bigger.placeholder_line_height = 15;
  strip.set_style(bigger, fonts);
  EXPECT_EQ(strip.style.height, 40);
  EXPECT_EQ(strip.caption.font_size, 11);
  EXPECT_EQ(strip.caption.line_height, 15);
  for (const FilterChip& chip : strip.chips) {
    EXPECT_EQ(chip.input.style, bigger.field_style());
    EXPECT_EQ(chip.input.input.font_size, 16);
  }
  // The band and the chip rects follow at the next sync: a height of 40 plus 4 px above and below
  // makes 48.
  sync();
  EXPECT_EQ(grid.header_band, 48);
  EXPECT_EQ(strip.chips[0].input.rect.height, 40);
}

// ---------------------------------------------------------------------------
// Sync with the grid's columns

TEST_F(StripTest, SyncPlacesChipsUnderTheirColumnsAndSetsTheBand) {
  // Column "a" is 3 px wide, less than the two 2 px insets, so its chip gets width 0 instead of
  // -1.
  grid.columns = {{"tree", 5, 120}, {"a", 125, 3}, {"b", 128, 60}};
  grid.band_top = 52;
  grid.frozen_count = 1;
  grid.frozen_edge = 125;
  sync();
  ASSERT_EQ(strip.chips.size(), 3u);
  // Each chip 2 px in from both edges of its column, 4 below the band top.
  EXPECT_EQ(strip.chips[0].input.rect, (ui_paint::Rect{7, 56, 116, 28}));
  EXPECT_EQ(strip.chips[1].input.rect, (ui_paint::Rect{127, 56, 0, 28}));
  EXPECT_EQ(strip.chips[2].input.rect, (ui_paint::Rect{130, 56, 56, 28}));
  EXPECT_EQ(strip.frozen_count, 1u);
  EXPECT_EQ(strip.frozen_edge, 125);
  EXPECT_TRUE(strip.chips[0].is_global);
  EXPECT_FALSE(strip.chips[1].is_global);

  struct Band {
    float open, band;
  };
  // The band is the open fraction of its full height, 28 + 2 * 4 = 36, so half open gives 18.
  for (Band b : {Band{0, 0}, Band{0.5f, 18}, Band{1, 36}}) {
    strip.open = b.open;
    sync();
    EXPECT_FLOAT_EQ(grid.header_band, b.band) << b.open;
  }
}

TEST_F(StripTest, RelayoutShapesTypedTextInTheNewFontSet) {
  // Puts the font family back on every way out, including an early return from a failed ASSERT, so
  // the change does not leak into other users of this font system.
  struct Restore {
    FontSystem& f;
    std::string family;
    ~Restore() { f.set_sans_serif_family(family); }
  } restore{fonts, fonts.sans_serif_family()};
  // The font of the first glyph laid out in a chip, or nothing when no run has glyphs.
  auto first_font = [&](std::size_t i) -> std::optional<text_engine::FontId> {
    for (const auto& run : strip.chips[i].input.input.editor.buffer().layout_runs())
      if (!run.glyphs.empty()) return run.glyphs.front().font_id;
    return std::nullopt;
  };
  strip.hover = 1;
  type("abc", 0);
  sync();
  const auto old_font = first_font(1);
  ASSERT_TRUE(old_font);
  fonts.set_sans_serif_family("Geist");
  const auto geist = fonts.query(text_engine::Family::sans_serif(), 400, false);
  // Without a second font that differs from the first, the comparison after the relayout would
  // prove nothing.
  ASSERT_TRUE(geist && *geist != *old_font);
  const std::uint64_t caption = strip.caption.version;
  strip.relayout(fonts);
  sync();
  EXPECT_EQ(first_font(1), geist);
  EXPECT_EQ(text(1), "abc");
  EXPECT_GT(strip.caption.version, caption);  // the ellipsis measured again
}

TEST_F(StripTest, SyncClipsAtTheGutter) {
  struct Case {
    bool gutter;
    float width, gutter_width;
    std::optional<float> clip;
  };
  // The clip is x plus width less the gutter: 8 + 500 - 12 = 496. A negative gutter counts as 0,
  // giving 508. A gutter wider than the grid would give 6, which is held at the left edge, 8.
  const Case cases[] = {{false, 500, 12, std::nullopt}, {true, 500, 12, 496}, {true, 500, -5, 508},
                        {true, 10, 12, 8}};
  for (const Case& c : cases) {
    grid.x = 8;
    grid.width = c.width;
    grid.right_gutter = c.gutter;
    grid.gutter_width = c.gutter_width;
    sync();
    EXPECT_EQ(strip.clip_right, c.clip);
  }
}

TEST_F(StripTest, SyncGivesTheCaptionANewGroupingTitleOnly) {
  grid.grouping_title = "Desk / Book";
  sync();
  EXPECT_EQ(strip.caption.text, "Desk / Book");
  EXPECT_EQ(strip.caption_source, "Desk / Book");
  // The second sync brings the same title, so the version must stand still; a change would mean
  // the caption was set again for nothing.
  const auto version = strip.caption.version;
  sync();
  EXPECT_EQ(strip.caption.version, version);
  EXPECT_GT(strip.caption.shown_width, 0);  // laid out while open
}

TEST_F(StripTest, ReorderedColumnsKeepTextsAndFocusWithoutRecollecting) {
  strip.hover = 2;
  type("x", 0);
  strip.events.clear();
  // Column "b" moves from index 2 to 3. Chips are matched by column key, so text and focus move
  // along, and since the filters are the same no Changed is queued.
  grid = grid_of({"tree", "a", "c", "b"});
  sync();
  EXPECT_EQ(strip.chips[3].column_key, "b");
  EXPECT_EQ(text(3), "x");
  EXPECT_EQ(strip.focus, 3u);
  EXPECT_TRUE(strip.events.empty());
  EXPECT_EQ(strip.chips[3].input.rect.x, 300);
}

TEST_F(StripTest, DroppedChipsRecollectOnceAndOnlyWhenTheyHeldText) {
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    std::size_t changed;
  };
  const Case cases[] = {
      {"blank chip hidden", {"tree", "a", "c"}, 0},   // b held only spaces
      {"text chip hidden", {"tree", "b", "c"}, 1},   // a held text
      {"both hidden", {"tree", "c"}, 1},             // once for two
      {"text chip renamed", {"tree", "a2", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    FilterStrip s = FilterStrip::make(InputStyle{}, fonts);
    StripGrid g = grid_of({"tree", "a", "b", "c"});
    s.sync(g, fonts);
    // Inserted past the strip, so the queue is still empty and any event counted below comes from
    // the second sync.
    s.chips[1].input.insert_text("x");
    s.chips[2].input.insert_text("   ");
    g = grid_of(c.columns);
    s.sync(g, fonts);
    ASSERT_EQ(s.events.size(), c.changed) << c.name;
    if (c.changed) {
      EXPECT_EQ(s.events[0].filters.columns.count("a"), 0u) << c.name;
    }
    ASSERT_EQ(s.chips.size(), c.columns.size());
    for (std::size_t i = 0; i < c.columns.size(); ++i) EXPECT_EQ(s.chips[i].column_key, c.columns[i]);
  }
}

TEST_F(StripTest, ARenamedColumnGetsANewEmptyChipAndLosesTheFocus) {
  strip.hover = 1;
  type("x", 0);
  // Keys are matched by exact case: "A" is not "a", so the old chip goes and the focus goes with
  // it.
  grid = grid_of({"tree", "A"});
  sync();
  EXPECT_EQ(text(1), "");
  EXPECT_FALSE(strip.focus);
}

TEST_F(StripTest, TheTreeFlagIsPartOfAChipsIdentity) {
  type("g", 0);  // global chip
  // The column key is still "tree", but the chip turns from global to ordinary. Its text is not
  // carried over, and the Changed that was waiting from the typing now carries the empty filters.
  grid.first_leaf_is_tree = false;
  sync();
  EXPECT_FALSE(strip.chips[0].is_global);
  EXPECT_EQ(text(0), "");
  ASSERT_EQ(strip.events.size(), 1u);  // the global text left
  EXPECT_EQ(strip.events[0].filters.text, "");
}

TEST_F(StripTest, AClosedStripIsReconciledButNotLaidOut) {
  FilterStrip s = FilterStrip::make(InputStyle{}, fonts);
  StripGrid g = grid_of({"tree", "a"});
  g.grouping_title = "Desk";
  // This strip was never opened. The chips and the caption text are brought up to date, but a
  // layout version of 0 and the missing caret show that nothing was shaped. An open value of 0.01
  // is enough to lay it all out.
  s.sync(g, fonts);
  EXPECT_EQ(g.header_band, 0);
  EXPECT_EQ(s.chips.size(), 2u);
  EXPECT_EQ(s.caption.text, "Desk");
  EXPECT_EQ(s.caption.layout_version, 0u);
  EXPECT_FALSE(s.chips[0].input.input.caret);
  s.open = 0.01f;
  s.sync(g, fonts);
  EXPECT_GT(g.header_band, 0);
  EXPECT_NE(s.caption.layout_version, 0u);
  EXPECT_TRUE(s.chips[0].input.input.caret);
}

TEST_F(StripTest, SyncSpendsThePendingClickAndDrag) {
  strip.hover = 1;
  type("hello", 0);
  // A press merely records the click; the cursor moves in the sync that follows, when the text is
  // laid out.
  ASSERT_TRUE(strip.pointer_down(100, 40));  // at the chip's left edge: before the text
  sync();
  EXPECT_EQ(strip.pending_pointer.kind, PendingPointer::Kind::None);
  EXPECT_EQ(strip.chips[1].input.input.editor.cursor().index, 0u);
  // The press is still held, so this is a drag. x 195 lies beyond the end of the text, so the
  // selection runs from the click at index 0 over the whole word.
  strip.pointer_move(195, 40, 0);
  sync();
  EXPECT_EQ(strip.chips[1].input.input.copy(), "hello");
  ASSERT_TRUE(strip.chips[1].input.selection_span);
  EXPECT_GT(strip.chips[1].input.selection_span->second, 0);
}

TEST_F(StripTest, APendingPointerForAMissingChipIsDropped) {
  // Chip 9 of four, as might remain after columns went away. The sync must discard it without
  // touching any chip.
  strip.pending_pointer = {9, 50, PendingPointer::Kind::Click};
  sync();
  EXPECT_EQ(strip.pending_pointer.kind, PendingPointer::Kind::None);
  for (std::size_t i = 0; i < strip.chips.size(); ++i) EXPECT_EQ(text(i), "");
}

// ---------------------------------------------------------------------------
// Painting

struct Op {
  // Calls the tests do not look at closely are all recorded as Other, so an unexpected one still
  // shows up in the list.
  enum Kind { Fill, Bordered, Text, Other } kind;
  ui_paint::Rect rect;
  ui_paint::Rgba colour;  // fill, border, or text colour
  ui_paint::Radii radii{};
  // Tells which buffer was drawn by its address, so it is good as long as the strip that owns the
  // buffer lives.
  const text_engine::Buffer* layout = nullptr;
  ui_paint::Rect clip;
};

// Records the paint calls in the order they come, which lets a test check what is drawn first and
// last.
class Recorder final : public ui_paint::Paint {
 public:
  std::vector<Op> ops;
  void fill_rect(ui_paint::Rect r, ui_paint::Rgba c) override { ops.push_back({Op::Fill, r, c}); }
  void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba c) override {
    ops.push_back({Op::Other, r, c});
  }
  void stroke_rect(ui_paint::Rect r, float, ui_paint::Rgba c) override { ops.push_back({Op::Other, r, c}); }
  // Keeps the border colour and drops the fill. The border width is checked on the spot, as the
  // record has no field for it.
  void bordered_rounded_rect(ui_paint::Rect r, float width, ui_paint::Radii radii, ui_paint::Rgba border,
                             ui_paint::Rgba) override {
    EXPECT_EQ(width, 1);
    ops.push_back({Op::Bordered, r, border, radii});
  }
  // Hands the rect back untouched, so the recorded rects are the ones the strip worked out itself.
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer& layout, float x, float y, ui_paint::Rect clip, ui_paint::Rgba c) override {
    // Text has an origin but no size here, so width and height are 0; the clip is kept apart.
    ops.push_back({Op::Text, {x, y, 0, 0}, c, {}, &layout, clip});
  }
  void icon(std::string_view, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba c) override {
    ops.push_back({Op::Other, r, c});
  }
  void embed(std::uint32_t, ui_paint::Rect r, void*) override { ops.push_back({Op::Other, r, {}}); }
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect r, ui_paint::Rect) override {
    ops.push_back({Op::Other, r, {}});
  }
  void image(std::uint64_t, ui_paint::Rect r, ui_paint::Rect, float, float) override {
    ops.push_back({Op::Other, r, {}});
  }
  void layer_fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba c) override {
    ops.push_back({Op::Other, r, c});
  }
  void layer_bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii, ui_paint::Rgba c,
                                   ui_paint::Rgba) override {
    ops.push_back({Op::Other, r, c});
  }
  void hairline(ui_paint::Rect r, ui_paint::Rgba c) override { ops.push_back({Op::Other, r, c}); }
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect r, ui_paint::Rgba c) override {
    ops.push_back({Op::Other, r, c});
  }
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect r) override {
    ops.push_back({Op::Other, r, {}});
  }
};

// Every colour the strip reads, each one different.
TableStyle paint_colours() {
  // The red component numbers the roles, so a wrong colour in a failure points to the role that
  // was used.
  TableStyle s = TableStyle::fallback();
  s.zebra = {1, 0, 0, 1};
  s.rule = {2, 0, 0, 1};
  s.focus = {3, 0, 0, 1};
  s.surface = {4, 0, 0, 1};
  s.selection = {5, 0, 0, 1};
  s.muted_text = {6, 0, 0, 1};
  s.text = {7, 0, 0, 1};
  s.corner_radius = 6;
  return s;
}
// These must match the values in `paint_colours`.
constexpr ui_paint::Rgba kZebra{1, 0, 0, 1}, kRule{2, 0, 0, 1}, kFocus{3, 0, 0, 1}, kSelection{5, 0, 0, 1},
    kMuted{6, 0, 0, 1}, kText{7, 0, 0, 1};

struct PaintTest : StripTest {
  Recorder rec;
  TableStyle colours = paint_colours();
  const ui_paint::Rect band{0, 30, 1000, 36};

  void SetUp() override {
    // The base set-up opens the strip with four columns; the next sync cuts it to two, so the
    // tests have few boxes to count.
    StripTest::SetUp();
    grid = grid_of({"tree", "a"});
    sync();
  }
  std::vector<Op> of_kind(Op::Kind k) const {
    std::vector<Op> out;
    for (const Op& op : rec.ops)
      if (op.kind == k) out.push_back(op);
    return out;
  }
};

TEST_F(PaintTest, AnEmptyRectDrawsNothing) {
  // The NaN width matters: it compares false with everything, so a plain `width <= 0` test would
  // let it through.
  for (ui_paint::Rect r : {ui_paint::Rect{0, 30, 1000, 0}, ui_paint::Rect{0, 30, 0, 36},
                           ui_paint::Rect{0, 30, 1000, -3}, ui_paint::Rect{0, 30, NAN, 36}}) {
    strip.paint(rec, colours, r);
    EXPECT_TRUE(rec.ops.empty());
  }
}

TEST_F(PaintTest, ChipsAreBoxedWithTheFocusBorderCaptionTextAndCaret) {
  grid.grouping_title = "Desk";
  strip.hover = 1;
  type("abc", 0);
  sync();
  strip.paint(rec, colours, band);
  ASSERT_FALSE(rec.ops.empty());
  EXPECT_EQ(rec.ops[0].kind, Op::Fill);
  EXPECT_EQ(rec.ops[0].rect, band);
  EXPECT_EQ(rec.ops[0].colour, kZebra);

  const auto boxes = of_kind(Op::Bordered);
  ASSERT_EQ(boxes.size(), 2u);
  // The chip starts 4 px below the band top, 30 + 4 = 34, and is 96 px wide. Chip 1 has the focus
  // and so the other border colour.
  EXPECT_EQ(boxes[0].rect, (ui_paint::Rect{0, 34, 96, 28}));
  EXPECT_EQ(boxes[0].colour, kRule);
  EXPECT_EQ(boxes[1].colour, kFocus);
  EXPECT_EQ(boxes[0].radii, (ui_paint::Radii{6, 6, 6, 6}));

  const InputStyle& st = strip.style;
  const auto texts = of_kind(Op::Text);
  ASSERT_EQ(texts.size(), 2u);
  // The empty global chip shows the grouping title as its placeholder.
  EXPECT_EQ(texts[0].layout, &strip.caption.buffer);
  EXPECT_EQ(texts[0].colour, kMuted);
  EXPECT_EQ(texts[0].rect.x, st.inset);
  EXPECT_FLOAT_EQ(texts[0].rect.y, 34 + (28 - st.placeholder_line_height) * 0.5f);
  // The clip leaves out the inset on both sides, so long text stops short of the border.
  EXPECT_EQ(texts[0].clip, (ui_paint::Rect{st.inset, 34, 96 - 2 * st.inset, 28}));
  EXPECT_EQ(texts[1].layout, &strip.chips[1].input.input.editor.buffer());
  EXPECT_EQ(texts[1].colour, kText);
  EXPECT_FLOAT_EQ(texts[1].rect.x, 100 + st.inset);
  EXPECT_FLOAT_EQ(texts[1].rect.y, 34 + (28 - st.line_height) * 0.5f);

  // The caret of the focused chip, after the text.
  const Op& caret = rec.ops.back();
  EXPECT_EQ(caret.kind, Op::Fill);
  EXPECT_EQ(caret.colour, kText);
  // `caret_x` is measured from the start of the text, so the chip's left edge and the inset are
  // added.
  EXPECT_FLOAT_EQ(caret.rect.x, 100 + st.inset + strip.chips[1].input.caret_x);
  EXPECT_GT(strip.chips[1].input.caret_x, 0);
  EXPECT_EQ(caret.rect.width, 1);
  EXPECT_EQ(caret.rect.height, st.line_height);
}

TEST_F(PaintTest, TheFocusedSelectionIsFilledUnderTheText) {
  strip.hover = 1;
  type("abc", 0);
  key(Kind::SelectAll);
  sync();
  strip.paint(rec, colours, band);
  std::vector<Op> sel;
  for (const Op& op : of_kind(Op::Fill))
    if (op.colour == kSelection) sel.push_back(op);
  ASSERT_EQ(sel.size(), 1u);
  // The span is a start and a width relative to the text, hence the same offset of 100 plus the
  // inset.
  const auto [sx, sw] = *strip.chips[1].input.selection_span;
  EXPECT_FLOAT_EQ(sel[0].rect.x, 100 + strip.style.inset + sx);
  EXPECT_FLOAT_EQ(sel[0].rect.width, sw);
}

TEST_F(PaintTest, ScrolledChipsStartAtTheFrozenEdge) {
  // The chips span [2, 148), [102, 198) and [42, 138). With the edge at 150 the second is cut to
  // [150, 198), 48 px wide, and the third vanishes.
  grid.columns = {{"tree", 0, 150}, {"a", 100, 100}, {"b", 40, 100}};
  grid.frozen_count = 1;
  grid.frozen_edge = 150;
  sync();
  strip.paint(rec, colours, band);
  const auto boxes = of_kind(Op::Bordered);
  ASSERT_EQ(boxes.size(), 2u);  // chip 2 lies wholly behind the frozen column
  EXPECT_EQ(boxes[0].rect, (ui_paint::Rect{2, 34, 146, 28}));
  EXPECT_EQ(boxes[1].rect, (ui_paint::Rect{150, 34, 48, 28}));
}

TEST_F(PaintTest, ChipsAreCutToTheBandWhileItOpens) {
  // The band covers [30, 40) and the chips start at 34, so 6 px of each box are left.
  strip.paint(rec, colours, {0, 30, 1000, 10});
  const auto boxes = of_kind(Op::Bordered);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rect, (ui_paint::Rect{0, 34, 96, 6}));
  // A radius of 6 fits the uncut height of 28, min(6, 14); half of the 6 px still showing would
  // give 3.
  EXPECT_EQ(boxes[0].radii[0], 6);  // min(corner radius, height / 2)
}

}  // namespace
}  // namespace table
