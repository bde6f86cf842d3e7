// Menus, list boxes, dropdowns, segment strips, segmented painting and combo
// boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recorder.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/segmented.hpp"

using namespace ui_core;
using ui_core_test::Recorder;

namespace {

// Stands for a pointer position that is not a number; hit tests must treat it as a miss.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The id doubles as the label, and the icon stays empty, so a chosen id can be compared with the
// name given here.
MenuItem item(std::string id, bool enabled = true) { return {id, id, {}, enabled}; }

// Of these, the row height of 20 and the width of 100 show up directly in the rects expected
// below.
const MenuMetrics kMetrics{20, 6, 4, 100};
const Rect kWindow{0, 0, 800, 600};

}  // namespace

TEST(Menu, SectionsJoinWithSeparatorsOnlyBetweenItems) {
  Menu m = Menu::make(0, 0, {{item("a"), item("b")}, {}, {item("c")}});
  EXPECT_EQ(m.items.size(), 3u);
  // A separator is stored as the index of the item below it. The empty middle section adds none,
  // so there is a single one, above item 2.
  EXPECT_EQ(m.separators, std::vector<std::size_t>{2});
  EXPECT_TRUE(Menu::make(0, 0, {{}, {item("a")}}).separators.empty());
  // Rows after a separator move down by its band; the band sits above the row.
  const Rect c = m.item_rect(2, kMetrics, kWindow);
  const Rect b = m.item_rect(1, kMetrics, kWindow);
  // One row of 20 plus the 9 px separator band, which belongs to no row.
  EXPECT_FLOAT_EQ(c.y - b.y, 20 + 9);
  EXPECT_EQ(m.separator_rects(kMetrics, kWindow)[0], (Rect{c.x, c.y - 9, 100, 9}));
  // A point on a separator or in the inset hits nothing.
  EXPECT_EQ(m.item_at(c.x + 5, c.y - 4, kMetrics, kWindow), (std::pair{false, std::size_t{3}}));
  EXPECT_EQ(m.item_at(c.x + 5, c.y + 5, kMetrics, kWindow), (std::pair{true, std::size_t{2}}));
  // The index that comes with a miss carries no hit: it is 3 on the separator and 0 here. Only the
  // flag tells whether an item was found.
  EXPECT_EQ(m.item_at(kNaN, kNaN, kMetrics, kWindow), (std::pair{false, std::size_t{0}}));
}

TEST(Menu, PressAndReleaseMustPair) {
  Menu m = Menu::single(10, 10, {item("a"), item("b"), item("c"), item("off", false)});
  // Reads m by reference, so it still gives the right points after m is replaced by a new menu
  // further down. The point lies 5 px inside the row's corner.
  const auto centre = [&](std::size_t i) {
    const Rect r = m.item_rect(i, kMetrics, kWindow);
    return std::pair{r.x + 5, r.y + 5};
  };
  auto [x2, y2] = centre(1);
  auto [x3, y3] = centre(2);
  m.on_press(x2, y2, kMetrics, kWindow);
  // Pressing b and releasing over c chooses nothing. The press is forgotten, but the menu stays
  // open for another try.
  EXPECT_EQ(m.on_release(x3, y3, kMetrics, kWindow), std::nullopt);
  EXPECT_FALSE(m.pressed);
  EXPECT_TRUE(m.open);
  m.on_press(x3, y3, kMetrics, kWindow);
  // Press and release on the same row return its id and close the menu.
  EXPECT_EQ(m.on_release(x3, y3, kMetrics, kWindow), "c");
  EXPECT_FALSE(m.open);
  // A disabled item is neither hovered nor chosen.
  m = Menu::single(10, 10, {item("a"), item("b"), item("c"), item("off", false)});
  auto [xd, yd] = centre(3);
  EXPECT_FALSE(m.on_hover(xd, yd, kMetrics, kWindow));
  EXPECT_FALSE(m.hovered);
  // Pressing the disabled item is harmless for the menu: the release gives no id.
  m.on_press(xd, yd, kMetrics, kWindow);
  EXPECT_EQ(m.on_release(xd, yd, kMetrics, kWindow), std::nullopt);
  // An outside press closes and swallows its release, even over an old item.
  EXPECT_EQ(m.on_press(700, 500, kMetrics, kWindow), (std::pair{true, std::size_t{0}}));
  EXPECT_FALSE(m.open);
  m.pressed = 0;  // whatever was pressed before, the release is swallowed
  EXPECT_EQ(m.on_release(x2, y2, kMetrics, kWindow), std::nullopt);
  // The flag covers one release only; that release has now used it up.
  EXPECT_FALSE(m.swallow_release);
}

TEST(Menu, ScrollsWithinTheOverflowOfA300PxWindow) {
  std::vector<MenuItem> items;
  for (int i = 0; i < 30; ++i) items.push_back(item("i" + std::to_string(i)));
  Menu m = Menu::single(0, 0, std::move(items));
  const MenuMetrics metrics{20, 6, 0, 100};  // rows need 600 px
  const Rect window{0, 0, 400, 300};
  EXPECT_FLOAT_EQ(m.rect(metrics, window).height, 268);
  // The rows need 600 px and 268 are shown, so 600 - 268 = 332 can be scrolled.
  EXPECT_FLOAT_EQ(m.overflow(metrics, window), 332);
  // The step is clamped to the 332 px there are. The result says whether the offset moved, so the
  // next call, already at the end, returns false.
  EXPECT_TRUE(m.scroll_by(1000, metrics, window));
  EXPECT_FLOAT_EQ(m.scroll, 332);
  EXPECT_FALSE(m.scroll_by(10, metrics, window));
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  // Paints into a new recorder each time. The items have no icons of their own, so the only icons
  // recorded are the carets that show where more rows are hidden.
  auto carets = [&] {
    Recorder r;
    Menu::paint(r, pal, m, metrics, window, {}, 16, 8, 1);
    std::vector<std::string> names;
    for (const auto& op : r.of("icon")) names.push_back(op.name);
    return names;
  };
  EXPECT_EQ(carets(), std::vector<std::string>{"caret-up"});
  m.scroll = 331.6f;  // less than 0.5 px from the end
  EXPECT_EQ(carets(), std::vector<std::string>{"caret-up"});
  m.scroll = 100;
  // In the middle there are hidden rows on both sides, so both carets appear, the upper one first.
  EXPECT_EQ(carets(), (std::vector<std::string>{"caret-up", "caret-down"}));
  m.scroll = 0;
  EXPECT_EQ(carets(), std::vector<std::string>{"caret-down"});
  // A window too small for the menu still gives a height of 1, not zero or less.
  EXPECT_FLOAT_EQ(m.rect(metrics, {0, 0, 400, 20}).height, 1);
}

TEST(Menu, PaintsRowsWithoutLabelsAndDimsDisabledItems) {
  auto& f = test_fonts();
  Menu m = Menu::single(0, 0, {item("a"), {"b", "b", "trash", false}, item("c")});
  m.hovered = 2;
  // Two labels for three items on purpose: the third row has no label and must still be painted
  // without reading past the list.
  std::vector<Label> labels;
  labels.push_back(Label::make("a", 13, 18, f));
  labels.push_back(Label::make("b", 13, 18, f));
  labels.back().layout(f);
  labels.front().layout(f);
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  Menu::paint(r, pal, m, kMetrics, kWindow, labels, 16, 8, 0);
  EXPECT_EQ(r.texts(), (std::vector<std::string>{"a", "b"}));
  const auto texts = r.of("text");
  // The disabled item's text is drawn at 0.4 opacity; the tolerance is for float rounding.
  EXPECT_NEAR(texts[1].colour.a, 0.4f, 1e-6);
  EXPECT_FLOAT_EQ(texts[0].rect.x, m.item_rect(0, kMetrics, kWindow).x + 8 + 16 + 8);  // labels line up past the icon
  ASSERT_EQ(r.of("round").size(), 1u);  // the hovered row, even without a label
}

// ---- ListBox and dropdowns ------------------------------------------------

namespace {

// Keys start at 100 so that a key cannot be mistaken for a row index. The 100 px viewport shows
// five rows of 20, and the scroll bar takes the right 12 px.
ListBox list_of(std::size_t n) {
  ListBox l = ListBox::make(20);
  std::vector<std::uint64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = 100 + i;
  l.set_items(keys);
  l.set_viewport({0, 0, 200, 100}, {188, 0, 12, 100}, 20);
  return l;
}

}  // namespace

TEST(ListBox, SelectionMovesRevealAndClamp) {
  ListBox l = list_of(20);
  l.selected = 2;
  // Moving past either end stops at the first or last row; the selection does not wrap round.
  l.move_selection(-5);
  EXPECT_EQ(l.selected, 0u);
  l.move_selection(100);
  EXPECT_EQ(l.selected, 19u);
  // Row 19 ends at 400, so revealing it in a 100 px view scrolls to 300. The first visible row is
  // then 300 / 20 = 15, and the range excludes its end, 20.
  EXPECT_FLOAT_EQ(l.scroll.offset, 20 * 20 - 100);
  EXPECT_EQ(l.visible_range(), (std::pair{std::size_t{15}, std::size_t{20}}));
  // Replacing 20 rows by 3 pulls the selection from 19 to the last row, 2. The 60 px of rows fit
  // the view, so the offset returns to 0.
  l.set_items({1, 2, 3});
  EXPECT_EQ(l.selected, 2u);
  EXPECT_FLOAT_EQ(l.scroll.offset, 0);
  // An empty list keeps selected at 0 although no row 0 exists, so callers must check the count
  // before using it as an index.
  l.set_items({});
  EXPECT_EQ(l.selected, 0u);
  l.move_selection(3);
  EXPECT_EQ(l.selected, 0u);
  l = list_of(5);
  l.select_key(103);
  EXPECT_EQ(l.selected, 3u);
  // An unknown key falls back to the first row instead of keeping row 3.
  l.select_key(999);
  EXPECT_EQ(l.selected, 0u);
}

TEST(ListBox, RowHitsPressesAndTheScrollBar) {
  ListBox l = list_of(20);
  l.scroll_by(30);
  EXPECT_EQ(l.row_at(10, 5), 1u);  // (30 + 5) / 20
  EXPECT_EQ(l.row_at(190, 5), std::nullopt);  // the track is no row
  EXPECT_EQ(l.row_at(kNaN, 5), std::nullopt);
  EXPECT_EQ(l.row_at(10, kNaN), std::nullopt);
  EXPECT_TRUE(l.scrollbar_press(194, 90));
  // The same point that the scroll bar took is refused as a row press, so one press cannot do
  // both.
  EXPECT_FALSE(l.press_row(194, 90));
  l.scroll.offset = 30;  // the bar press moved the list
  // Release on another row: no click, the press is forgotten.
  EXPECT_TRUE(l.press_row(10, 5));
  // At y 45 the pointer is on row (30 + 45) / 20 = 3, not on the pressed row 1. The result names
  // the pressed row but reports no click.
  EXPECT_EQ(l.release(10, 45), (std::pair{false, std::size_t{1}}));
  EXPECT_FALSE(l.pressed);
  // Without a press before it, a release reports no click and row 0.
  EXPECT_EQ(l.release(10, 5), (std::pair{false, std::size_t{0}}));
  EXPECT_TRUE(l.press_row(10, 5));
  EXPECT_EQ(l.release(10, 6), (std::pair{true, std::size_t{1}}));
  // The result says whether the hover changed. Both 25 and 26 fall on row 2 with the offset of 30,
  // so only the first call returns true.
  EXPECT_TRUE(l.hover_row(10, 25));
  EXPECT_FALSE(l.hover_row(10, 26));
  // A point below the list clears the hover, which is a change once; the repeat has nothing left
  // to clear.
  EXPECT_TRUE(l.hover_row(10, 500));
  EXPECT_FALSE(l.hover_row(10, 500));
}

TEST(ListBox, HoverFadeRisesFastAndFallsSlowly) {
  ListBox l = list_of(3);
  l.hover_on = true;
  // The fade in is half done after 0.12, while the fade out below needs 0.3 to get as far. tick
  // returns false once the end is reached.
  EXPECT_TRUE(l.tick(0.12f));
  EXPECT_NEAR(l.hover_fade, 0.5f, 1e-5);
  EXPECT_FALSE(l.tick(0.2f));
  l.hover_on = false;
  EXPECT_TRUE(l.tick(0.3f));
  EXPECT_NEAR(l.hover_fade, 0.5f, 1e-5);
}

TEST(Dropdown, GeometryUnderTheAnchor) {
  const FieldStyle style;
  const DropdownList d = DropdownList::make({100, 100, 200, 24}, {300, false}, 3, 24, 7, style, {0, 0, 800, 600},
                                            test_fonts());
  // The popup starts 6 px below the anchor's lower edge: 100 + 24 + 6 = 130. Its height is three
  // rows of 24 plus 6 px of inset above and below, 84.
  EXPECT_EQ(d.popup_rect, (Rect{100, 130, 200, 84}));
  EXPECT_EQ(d.list.rect, (Rect{106, 136, 188, 72}));
  // The track fills the right 12 px of the list: 106 + 188 - 12 = 282.
  EXPECT_EQ(d.list.track, (Rect{282, 136, 12, 72}));
  const DropdownList e = DropdownList::make({100, 100, 200, 24}, {300, true}, 0, 24, 0, style, {0, 0, 800, 600},
                                            test_fonts());
  // With the filter field on, the height adds the top inset, the field, a gap, one row and the
  // bottom inset. That row is kept even with no items, so the popup does not shrink to the field
  // alone.
  EXPECT_FLOAT_EQ(e.popup_rect.height, style.height + 6 + 6 + 24 + 6);
  EXPECT_EQ(e.filter_field.rect, (Rect{106, 136, 188, style.height}));
  // U+0085 is a control character, so it is refused, while a letter outside ASCII is accepted.
  EXPECT_FALSE(accepts_filter_char(U'\x85'));
  EXPECT_TRUE(accepts_filter_char(U'é'));
}

// ---- SegmentStrip and its painting ------------------------------------------

TEST(SegmentStrip, EnableFlagsHitsAndClicks) {
  SegmentStrip s = SegmentStrip::with_len(2);
  s.rect = {0, 0, 300, 24};
  const float w2[] = {100, 100};
  s.set_widths(w2);
  s.enabled[1] = false;
  const float w3[] = {100, 100, 100};
  s.set_widths(w3);
  EXPECT_EQ(s.enabled, (std::vector<bool>{true, false, true}));  // new segments enabled, disabled stays
  // x 150 lies in the second segment, 100 to 200, which is disabled and so takes neither hover nor
  // press.
  EXPECT_FALSE(s.hover(150, 10));
  EXPECT_FALSE(s.press(150, 10));
  EXPECT_TRUE(s.press(250, 10));
  EXPECT_EQ(s.release(250, 10), (std::pair{true, std::size_t{2}}));
  EXPECT_TRUE(s.press(50, 10));
  // Press on segment 0 and release on segment 2: no click, as with the menus.
  EXPECT_EQ(s.release(250, 10), (std::pair{false, std::size_t{0}}));
  s.selected = 2;
  const float w1[] = {100};
  s.set_widths(w1);
  // Segment 2 no longer exists when a single width is left, so the selection is dropped rather
  // than moved to another segment.
  EXPECT_FALSE(s.selected);
  EXPECT_EQ(s.enabled.size(), 3u);  // never shrinks
  s.interactive = false;
  EXPECT_TRUE(s.hover(50, 10));  // the old hover goes
  EXPECT_FALSE(s.hover(50, 10));
  EXPECT_FALSE(s.hovered);
  EXPECT_FALSE(s.press(50, 10));
  // There is no segment 5, so nothing changes. Index 0 works even though the strip is not
  // interactive: that flag stops the pointer, not the program.
  EXPECT_FALSE(s.set_selected(true, 5));
  EXPECT_TRUE(s.set_selected(true, 0));
  const std::vector<bool> flags = {true, false, true};
  const std::size_t some[] = {0, 2}, all[] = {0, 1};
  EXPECT_TRUE(checklist::all_checked(flags, some));
  EXPECT_FALSE(checklist::all_checked(flags, all));
  // An empty choice does not count as all checked, although no entry in it is unchecked.
  EXPECT_FALSE(checklist::all_checked(flags, {}));
}

TEST(Segmented, TrackCornersDividersAndFades) {
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ASSERT_FLOAT_EQ(pal.radius, 8);  // the table below assumes it
  SegmentStrip s = SegmentStrip::with_len(3);
  s.rect = {0, 0, 240, 24};
  const float w[] = {80, 80, 80};
  s.set_widths(w);
  // The three states are spread so that one paint covers a selected segment, a pressed one the
  // pointer has left, and a disabled one under the pointer.
  s.selected = 0;
  s.pressed = 1;
  s.hovered = 2;  // pressed segment dragged onto its neighbour
  s.enabled[2] = false;
  for (float scale : {1.0f, 2.0f}) {
    Recorder r;
    r.scale = scale;
    const SegmentedStyle st = segmented::paint_background(r, s, pal, 1);
    EXPECT_FLOAT_EQ(st.radius, 8);
    // The segments lie inside the track's border, one device pixel thick, so their radius is
    // smaller by that much: 8 - 1 at scale 1 and 8 - 0.5 at scale 2.
    const float inner_r = scale == 1 ? 7 : 7.5f;
    EXPECT_EQ(st.segments[0].radii, (ui_paint::Radii{inner_r, 0, 0, inner_r}));
    EXPECT_EQ(st.segments[1].radii, (ui_paint::Radii{0, 0, 0, 0}));
    EXPECT_EQ(st.segments[2].radii[1], 0);  // 240 past the inner track's right edge: not flush
    EXPECT_TRUE(st.segments[0].fill_on);
    EXPECT_FALSE(st.segments[1].fill_on);  // pressed, not hovered, not selected
    EXPECT_TRUE(st.segments[2].fill_on);   // hover overlay
    // The disabled segment fades on its own here, while the strip as a whole is still interactive.
    EXPECT_FLOAT_EQ(st.segments[2].alpha, 0.4f);
    EXPECT_EQ(st.separators.size(), 2u);
  }
  s.interactive = false;
  Recorder r;
  const SegmentedStyle st = segmented::paint_background(r, s, pal, 1);
  EXPECT_FLOAT_EQ(st.opacity, 0.4f);
  // The strip's opacity is multiplied into the track colour itself, which is the first shape
  // painted.
  EXPECT_NEAR(r.ops[0].colour.a, 0.4f * pal.control_quiet[3], 1e-6);
  // Widths past the track are clipped; a segment wholly outside is empty.
  const float wide[] = {200, 200};
  s.set_widths(wide);
  const SegmentedStyle clipped = s.visuals(pal, {1, 1, 238, 22}, 1, 1);
  // The second segment starts 200 px into a track of 238, so 38 of its 200 px remain.
  EXPECT_FLOAT_EQ(clipped.segments[1].rect.width, 38);
  // Now the second segment would start past the track's end. Its width must stop at 0 and not turn
  // negative.
  const float far[] = {300, 50};
  s.set_widths(far);
  EXPECT_FLOAT_EQ(s.visuals(pal, {1, 1, 238, 22}, 1, 1).segments[1].rect.width, 0);
}

// ---- ComboBox --------------------------------------------------------------

namespace {

// Rows are 20 px high and the filter is off, so list rows and items have the same indexes and y
// positions can be worked out by hand.
ComboBox<std::string> combo_of(int n) {
  ComboBox<std::string> c;
  for (int i = 0; i < n; ++i) c.items.push_back("item " + std::to_string(i));
  c.measure = [](FontSystem&) { return 20.0f; };
  c.text_of = [](const std::string& s) { return s; };
  c.field = {100, 100, 200, 24};
  c.style.searchable = false;
  return c;
}

}  // namespace

TEST(ComboBox, PressChoosesTheRowUnderScrollAndEdges) {
  auto& f = test_fonts();
  ComboBox<std::string> c = combo_of(40);
  c.selected = "item 7";
  // Forty rows need 800 px, so this limit makes the list scroll, which the tests of offset and
  // scroll bar below depend on.
  c.style.max_height = 100;
  c.open(f, {0, 0, 800, 600});
  ASSERT_TRUE(c.popup);
  // Opening looks up the chosen value among the items and selects its row.
  EXPECT_EQ(c.popup->dropdown.list.selected, 7u);
  const Rect list = c.popup->list_rect();
  // Row 7 ends at 8 * 20 = 160, so the offset plus the visible height must reach at least that
  // far.
  EXPECT_GE(c.popup->scroll() + list.height, 8 * 20);  // item 7 in view
  c.popup->dropdown.list.scroll.offset = 40;
  // (40 + 5) / 20 = 2 in whole rows, so the offset is counted in.
  EXPECT_EQ(c.row_at(list.x + 5, list.y + 5), 2u);
  EXPECT_EQ(c.row_at(c.popup->scrollbar_x() + 1, list.y + 5), std::nullopt);
  EXPECT_EQ(c.row_at(list.x + 5, kNaN), std::nullopt);
  // The scroll bar is never a row, even over the rows' band.
  auto [chosen, picked] = c.pointer_down(c.popup->scrollbar_x() + 2, list.y + 5, f);
  EXPECT_FALSE(chosen);
  EXPECT_TRUE(c.popup);
  // std::tie assigns the new result to the two names bound above. This press chooses, stores the
  // item in selected and closes the popup.
  std::tie(chosen, picked) = c.pointer_down(list.x + 5, list.y + 5, f);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(picked, "item 2");
  EXPECT_EQ(c.selected, "item 2");
  EXPECT_FALSE(c.popup);
}

TEST(ComboBox, LastRowEdgeAndOutsidePresses) {
  auto& f = test_fonts();
  ComboBox<std::string> c = combo_of(3);
  c.open(f, {0, 0, 800, 600});
  const Rect list = c.popup->list_rect();
  // The lower edge of the last row computes row 3 = the count: nothing chosen.
  auto [chosen, picked] = c.pointer_down(list.x + 5, list.y + list.height, f);
  EXPECT_FALSE(chosen);
  EXPECT_TRUE(c.popup);
  // 45 px down is row 2, since 45 / 20 rounds down to 2.
  c.pointer_move(list.x + 5, list.y + 45, false, f);
  EXPECT_EQ(c.popup->hovered_row, 2u);
  c.pointer_move(list.x + 5, list.y + list.height, false, f);
  EXPECT_EQ(c.popup->hovered_row, 2u);  // out of range keeps the hover
  // A press outside closes the popup without choosing, and the same press with the popup already
  // closed does nothing more.
  std::tie(chosen, picked) = c.pointer_down(5, 5, f);
  EXPECT_FALSE(chosen);
  EXPECT_FALSE(c.popup);
  EXPECT_EQ(c.pointer_down(5, 5, f).first, false);
}


