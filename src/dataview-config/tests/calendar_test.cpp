// The date picker: layout and placement, day cells and hits, choices, the
// Relative switch, picking days, Reset / Cancel / Apply, refused dates.
#include <gtest/gtest.h>

#include "dataview-config/calendar.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_config {
namespace {

using ui_core::DateBound;
using ui_core::DateSpan;

// Drives the calendar popup as a user would, through presses, moves and releases at computed
// points, and checks the editor state and the outcomes it hands back. The Range fixture owns the
// editor and the choice lists, and lends the editor to the popup on each call through ref().
// Reopening a popup within a test keeps that editor, so a value applied earlier is the committed
// value that later steps reset, cancel or compare against. The steps inside such a test therefore
// depend on their order. Layout tests skip the popup and examine a prepared Calendar directly.
const Date kToday{2026, 3, 1};  // the first of a month
const Rect kViewport{0, 0, 1060, 680};
const PanelMetrics kM = PanelMetrics::standard();

// ref() points into this object, so the fixture has to stay alive and in place while a reference
// is used. The second pointer is null because this fixture edits a range and not a single date.
struct Range {
  ui_core::RangePicker editor = ui_core::RangePicker::make(kToday);
  std::vector<ui_core::RangePreset> presets = ui_core::range_presets(kToday);
  std::vector<ui_core::DatePreset> dates = ui_core::date_presets(kToday);
  DateEditorRef ref() { return {&editor, nullptr}; }
  CalendarPopup open(Rect anchor = {100, 100, 200, 30}) {
    auto p = CalendarPopup::open(0, ref(), anchor, kViewport, kToday, presets, dates, kM, test_fonts());
    EXPECT_TRUE(p.has_value());
    return std::move(*p);
  }
  // Finds the day's cell and computes its centre from the column j % 7 and the row j / 7. Rows are
  // a cell plus two gaps apart: with a cell of 28 and a step of 32, cell 10 is column 3 of row 1,
  // giving mx + 98 and y0 + 48.
  std::pair<float, float> centre_of(const CalendarPopup& p, const Date& d) {
    const auto cells = p.cells(ref(), kToday);
    for (std::size_t m = 0; m < cells.size(); ++m) {
      for (std::size_t j = 0; j < 42; ++j) {
        // A grid of 42 cells also holds days of neighbouring months, so one date can appear in
        // both grids; in_month picks the one in its own month.
        if (cells[m][j].date == d && cells[m][j].in_month) {
          const auto [mx, my] = p.calendar.month_origins[m];
          const float y0 = p.calendar.grid_top(m, kM);
          const float cell = p.calendar.sizes.cell, step = cell + 2 * p.calendar.sizes.gap;
          return {mx + float(j % 7) * cell + cell / 2, y0 + float(j / 7) * step + step / 2};
        }
      }
    }
    ADD_FAILURE() << "day not shown";
    return {0, 0};
  }
  // Returns the outcome of the release and drops that of the press, so a test that needs the press
  // result calls pointer_down itself.
  CalendarOutcome click(CalendarPopup& p, float x, float y) {
    p.pointer_down(ref(), x, y, kToday, presets, dates, kM, test_fonts());
    return p.pointer_up(ref(), x, y, kToday, presets, dates, kM, test_fonts());
  }
  CalendarOutcome click(CalendarPopup& p, const CalendarButton& b) {
    return click(p, b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2);
  }
};

TEST(CalendarLayout, SizesPlacementAndHits) {
  const std::vector<std::string> names{"A", "B", "C"};
  const Calendar one = Calendar::prepare({100, 100, 200, 30}, kViewport, 1, names, kM, test_fonts());
  const Calendar two = Calendar::prepare({100, 100, 200, 30}, kViewport, 2, names, kM, test_fonts());
  // A second month adds seven cells of 28 and a gap of 16, 212 in all.
  EXPECT_EQ(two.popup_rect.width - one.popup_rect.width, 7 * 28 + 16);
  EXPECT_EQ(one.popup_rect.x, 100);
  EXPECT_EQ(one.popup_rect.y, 136);  // 6 below the anchor
  EXPECT_EQ(one.preset_rows[1].height, 28);
  EXPECT_EQ(one.box_size, (std::pair<float, float>{13, 13}));
  EXPECT_EQ(two.next_button.rect.x + two.next_button.rect.width, two.popup_rect.x + two.popup_rect.width - 12);
  // Near the bottom it opens above its anchor; near the right edge it is pulled in by 8.
  const Calendar low = Calendar::prepare({1000, 600, 50, 30}, kViewport, 2, names, kM, test_fonts());
  // The popup's bottom edge ends at 594, 6 above the anchor's top.
  EXPECT_EQ(low.popup_rect.y, 600 - 6 - low.popup_rect.height);
  EXPECT_EQ(low.popup_rect.x + low.popup_rect.width, 1060 - 8);
  // Wider than the viewport less 16: flush.
  const Calendar narrow = Calendar::prepare({10, 10, 50, 30}, {0, 0, 400, 680}, 2, names, kM, test_fonts());
  EXPECT_EQ(narrow.popup_rect.x, 0);
  // The day hit test: first and last cells of the second month.
  const auto [mx, my] = two.month_origins[1];
  const float y0 = two.grid_top(1, kM);
  EXPECT_EQ(two.pointer_down(mx + 1, y0 + 1, kM), (std::pair<std::size_t, std::size_t>{1, 0}));
  // The far corner of the grid still counts as the last cell, number 41 of 0 to 41.
  EXPECT_EQ(two.pointer_down(mx + 7 * 28, y0 + 6 * 32, kM), (std::pair<std::size_t, std::size_t>{1, 41}));
  // Ten left of the second month falls into the 16 wide gap between the months, which belongs to
  // no day.
  EXPECT_FALSE(two.pointer_down(mx - 10, y0 + 5, kM).has_value());
}

TEST(CalendarTitles, MonthTitlesAreSemiboldAndSevenCellsWidePerDensity) {
  const std::vector<std::string> names{"Today"};
  // The widths follow the cell size of each density: 7 * 24 = 168, 7 * 28 = 196 and 7 * 32 = 224.
  for (const auto& [density, cell] : {std::pair<std::uint32_t, float>{0, 24}, {1, 28}, {2, 32}}) {
    const PanelMetrics m = PanelMetrics::preset(density);
    Calendar c = Calendar::prepare({100, 100, 200, 30}, kViewport, 2, names, m, test_fonts());
    const std::vector<std::string> titles{"February 2026", "March 2026"};
    c.set_titles(titles, m, test_fonts());
    ASSERT_EQ(c.title_labels.size(), 2u) << density;
    for (const ui_core::Label& l : c.title_labels) {
      EXPECT_EQ(l.weight, 600) << density;
      EXPECT_EQ(l.max_width, 7 * cell) << density;
    }
  }
}

TEST(CalendarPicking, OneClickTwoClicksDragAndApply) {
  Range r;
  CalendarPopup p = r.open();
  // The end month (today's) is on the right.
  EXPECT_EQ(r.editor.months()[1], (std::pair<std::int32_t, std::uint8_t>{2026, 3}));
  ASSERT_EQ(p.calendar.title_labels.size(), 2u);
  EXPECT_EQ(p.calendar.title_labels[1].text, "March 2026");
  // A single click commits a one-day range, which highlights "Today" (ahead of Month to date).
  auto [x, y] = r.centre_of(p, kToday);
  r.click(p, x, y);
  // Today is the first of the month, so the one-day range also equals the month to date; the
  // earlier choice in the list wins.
  EXPECT_EQ(p.selected_choice(r.ref(), kToday, r.presets, r.dates), 0u);
  CalendarOutcome applied = r.click(p, p.calendar.apply_button);
  EXPECT_TRUE(applied.close);
  ASSERT_TRUE(applied.commit.has_value());
  EXPECT_EQ(applied.commit->first, "20260301");
  EXPECT_EQ(applied.commit->second, "20260301");

  // Two clicks select the days between; a press dragged selects to the pointer.
  p = r.open();
  std::tie(x, y) = r.centre_of(p, Date{2026, 2, 10});
  r.click(p, x, y);
  // The second click lies before the first, so the bounds must come out in date order: 10 then 3
  // February gives 3 to 10.
  auto [x2, y2] = r.centre_of(p, Date{2026, 2, 3});
  r.click(p, x2, y2);
  EXPECT_EQ(r.editor.start, DateBound::fixed({2026, 2, 3}));
  EXPECT_EQ(r.editor.end, DateBound::fixed({2026, 2, 10}));
  std::tie(x, y) = r.centre_of(p, Date{2026, 2, 20});
  // The range above is complete, so this press starts a new one at the 20th instead of extending
  // it.
  p.pointer_down(r.ref(), x, y, kToday, r.presets, r.dates, kM, test_fonts());
  std::tie(x2, y2) = r.centre_of(p, Date{2026, 2, 24});
  p.pointer_move(r.ref(), x2, y2, kToday, kM);
  p.pointer_up(r.ref(), x2, y2, kToday, r.presets, r.dates, kM, test_fonts());
  EXPECT_EQ(r.editor.start, DateBound::fixed({2026, 2, 20}));
  EXPECT_EQ(r.editor.end, DateBound::fixed({2026, 2, 24}));
}

TEST(CalendarChoices, TheRelativeRowHoversAndTakesOnlyAWholeClick) {
  Range r;
  CalendarPopup p = r.open();
  const Rect rel = p.calendar.relative_row(kM);
  // A point 4 inside the row's right end, well away from the box, shows that the row as a whole
  // reacts.
  const float x = rel.x + rel.width - 4, y = rel.y + rel.height / 2;
  // The whole row, not just the box, hovers.
  EXPECT_TRUE(p.pointer_move(r.ref(), x, y, kToday, kM).repaint);
  EXPECT_TRUE(p.calendar.relative_box.hover);
  // Moving within the row leaves the hover as it was, so no repaint is asked for.
  EXPECT_FALSE(p.pointer_move(r.ref(), x - 1, y, kToday, kM).repaint);
  // Pressed on the row, released on a month: no switch.
  p.pointer_down(r.ref(), x, y, kToday, r.presets, r.dates, kM, test_fonts());
  EXPECT_TRUE(p.calendar.relative_box.pressed);
  const auto [dx, dy] = r.centre_of(p, Date{2026, 2, 24});
  // The release changes only the pressed look, which needs a repaint, while the switch keeps its
  // state.
  EXPECT_TRUE(p.pointer_up(r.ref(), dx, dy, kToday, r.presets, r.dates, kM, test_fonts()).repaint);
  EXPECT_FALSE(p.calendar.relative_box.pressed);
  EXPECT_FALSE(p.calendar.relative_box.toggled);
  EXPECT_TRUE(p.pointer_leave(r.ref()));
  EXPECT_FALSE(p.calendar.relative_box.hover);
}

TEST(CalendarChoices, RelativeSwitchResetCancelAndOutsidePress) {
  Range r;
  CalendarPopup p = r.open();
  const Rect last7 = p.calendar.preset_rows[2];
  r.click(p, last7.x + 5, last7.y + 5);
  // Seven days before 1 March 2026 is 22 February, as that February has 28 days.
  EXPECT_EQ(r.editor.start, DateBound::fixed({2026, 2, 22}));
  // Relative on: the matching choice flips to its relative form.
  const Rect rel = p.calendar.relative_row(kM);
  r.click(p, rel.x + rel.width - 4, rel.y + rel.height / 2);
  EXPECT_TRUE(p.calendar.relative_box.toggled);
  // The start keeps its distance from today instead of a date, which is why the commit below reads
  // "P7D" and "today".
  EXPECT_EQ(r.editor.start, DateBound::ago(0, 0, 7));
  EXPECT_EQ(r.editor.end, DateBound::today());
  CalendarOutcome applied = r.click(p, p.calendar.apply_button);
  ASSERT_TRUE(applied.commit.has_value());
  EXPECT_EQ(applied.commit->first, "P7D");
  EXPECT_EQ(applied.commit->second, "today");

  // Reset then Apply changes nothing and closes.
  p = r.open();
  // Reset clears the bounds being edited but leaves the popup open; the committed span is
  // untouched, as the check after Apply shows.
  EXPECT_FALSE(r.click(p, p.calendar.reset_button).close);
  EXPECT_FALSE(r.editor.start.has_value());
  applied = r.click(p, p.calendar.apply_button);
  EXPECT_TRUE(applied.close);
  EXPECT_FALSE(applied.commit.has_value());
  EXPECT_EQ(r.editor.committed, (DateSpan{DateBound::ago(0, 0, 7), DateBound::today()}));

  // Cancel and a press outside restore the committed value.
  p = r.open();
  r.click(p, p.calendar.preset_rows[0].x + 5, p.calendar.preset_rows[0].y + 5);
  EXPECT_TRUE(r.click(p, p.calendar.cancel_button).close);
  EXPECT_EQ(r.editor.start, DateBound::ago(0, 0, 7));
  p = r.open();
  r.click(p, p.calendar.preset_rows[0].x + 5, p.calendar.preset_rows[0].y + 5);
  // The press alone closes the popup, so there is no release to send; ignore_release tells the
  // caller to swallow the one that follows.
  const CalendarOutcome outside = p.pointer_down(r.ref(), 2, 2, kToday, r.presets, r.dates, kM, test_fonts());
  EXPECT_TRUE(outside.close && outside.ignore_release);
  EXPECT_EQ(r.editor.start, DateBound::ago(0, 0, 7));

  // The arrows move the shown months and their titles.
  p = r.open();
  r.click(p, p.calendar.next_button);
  // The committed range ends today, so March was on the right and one step forward puts April
  // there.
  EXPECT_EQ(p.calendar.title_labels[1].text, "April 2026");
}

TEST(CalendarSingle, OneMonthDayPickAndRefusedMonthZero) {
  // The single-date editor goes into the second slot of the reference with the range slot null,
  // and the popup then shows one month.
  ui_core::DatePicker editor;
  editor.load(DateBound::fixed({2025, 12, 31}), kToday);
  const std::vector<ui_core::RangePreset> presets = ui_core::range_presets(kToday);
  const std::vector<ui_core::DatePreset> dates = ui_core::date_presets(kToday);
  auto p = CalendarPopup::open(3, {nullptr, &editor}, {100, 100, 200, 30}, kViewport, kToday, presets, dates, kM,
                               test_fonts());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->calendar.month_origins.size(), 1u);
  // The month shown comes from the loaded date, not from today, which is in March 2026.
  EXPECT_EQ(p->calendar.title_labels[0].text, "December 2025");
  const CalendarOutcome start = p->apply({nullptr, &editor});  // unchanged: nothing to commit
  EXPECT_FALSE(start.commit.has_value());
#ifdef NDEBUG
  // Built only with NDEBUG defined, where assert is compiled out. The bad date is written straight
  // into committed, without going through load, and month 0 must make open return no popup.
  ui_core::DatePicker bad;
  bad.committed = DateBound::fixed(Date{2026, 0, 1});
  EXPECT_FALSE(CalendarPopup::open(0, {nullptr, &bad}, {100, 100, 200, 30}, kViewport, kToday, presets, dates, kM,
                                   test_fonts())
                   .has_value());
#endif
}

TEST(CalendarPaint, CellsKindsAndSelectedChoice) {
  Range r;
  CalendarPopup p = r.open();
  r.click(p, p.calendar.preset_rows[2].x + 5, p.calendar.preset_rows[2].y + 5);  // Last 7 days
  const ui_paint::Palette pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_core_test::Recorder rec;
  p.paint(rec, pal, kM, r.ref(), kToday, r.presets, r.dates);
  // Ends in the accent, six band days between them in accent_soft, no today outline.
  int accent = 0, band = 0;
  for (const auto& op : rec.of("round")) {
    // The width of 28 limits the count to day cells, so other shapes in the accent colour, such as
    // a button, are not counted.
    if (op.colour == paint_colour(pal.accent) && op.rect.width == 28) ++accent;
    if (op.colour == paint_colour(pal.accent_soft)) ++band;
  }
  EXPECT_EQ(accent, 2);
  // The range runs from 22 February to 1 March, eight days counting both ends, which leaves six
  // between them.
  EXPECT_EQ(band, 6);
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Last 7 days"), texts.end());
}

}  // namespace
}  // namespace dataview_config
