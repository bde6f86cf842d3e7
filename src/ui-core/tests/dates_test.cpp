// Date bounds, ranges, labels, typed dates and the pickers.
#include <gtest/gtest.h>

#include "ui-core/date_picker.hpp"
#include "ui-core/daterange.hpp"

using namespace ui_core;

namespace {

// The result is dereferenced unchecked, so only real calendar dates may be passed.
Date D(int y, int m, int d) { return *Date::from_ymd(y, std::uint32_t(m), std::uint32_t(d)); }

}  // namespace

// Parses each text and compares the bound and its canonical form. An empty `want` means the text
// must be refused; a null `written` leaves the written form unchecked. Weeks fold into days, so
// "P3W1D" is 3 × 7 + 1 = 22 days, and a leading minus turns the whole offset: "-P2W" is written
// "P-14D". The largest accepted text gives 999999 × 7 + 999999 = 7999992 days.
TEST(DateBound, TextFormsByTable) {
  struct Case {
    const char* text;
    std::optional<DateBound> want;
    const char* written;
  } cases[] = {
      {" today ", DateBound::today(), "today"},
      {"Today", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
      {"20240305", DateBound::fixed(D(2024, 3, 5)), "20240305"},
      {"20230230", std::nullopt, nullptr},  // 30 February
      {"00000101", std::nullopt, nullptr},  // year 0
      {"P0D", DateBound::ago(0, 0, 0), "P0D"},
      {"P7D", DateBound::ago(0, 0, 7), "P7D"},
      {"p1y", DateBound::ago(1, 0, 0), "P1Y"},
      {"-P2W", DateBound::ago(0, 0, -14), "P-14D"},
      {"P-1M", DateBound::ago(0, -1, 0), "P-1M"},
      {"P1Y2M", DateBound::ago(1, 2, 0), "P1Y2M"},
      {"P3W1D", DateBound::ago(0, 0, 22), "P22D"},
      {"P1M1Y", std::nullopt, nullptr},
      {"P1D1D", std::nullopt, nullptr},
      {"P", std::nullopt, nullptr},
      {"-", std::nullopt, nullptr},
      {"PD", std::nullopt, nullptr},
      {"P1234567D", std::nullopt, nullptr},  // seven digits
      {"P999999Y999999M999999W999999D", DateBound::ago(999999, 999999, 7999992), nullptr},
      {"P1", std::nullopt, nullptr},
      {"P1X", std::nullopt, nullptr},
      {"P1Dx", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = DateBound::parse(c.text);
    EXPECT_EQ(got.has_value(), c.want.has_value());
    // Guards the dereferences, so a row that fails the check above does not also read an empty
    // optional.
    if (got && c.want) {
      EXPECT_TRUE(*got == *c.want);
      if (c.written) { EXPECT_EQ(got->to_text(), c.written); }
    }
  }
  // Zero parts are left out and each part carries its own sign.
  EXPECT_EQ(format_offset({1, 0, -3}), "P1Y-3D");
  EXPECT_EQ(format_offset({0, 6, 0}), "P6M");
}

// Going back by months or years keeps the day where the target month has it and otherwise takes
// that month's last day: 31 March less one month is 29 February in 2024 and 28 February in 2023.
// Negative amounts go forward. Results outside years 1 to 9999 stop at the limits instead of
// failing.
TEST(DateBound, ResolutionAtMonthEndsLeapDaysAndYearOne) {
  struct Case {
    DateBound bound;
    Date today, want;
  } cases[] = {
      {DateBound::ago(0, 1, 0), D(2024, 3, 31), D(2024, 2, 29)},
      {DateBound::ago(0, 1, 0), D(2023, 3, 31), D(2023, 2, 28)},
      {DateBound::ago(1, 0, 0), D(2024, 2, 29), D(2023, 2, 28)},
      {DateBound::ago(0, 0, 0), D(2024, 5, 15), D(2024, 5, 15)},
      {DateBound::ago(0, 0, -1), D(2024, 12, 31), D(2025, 1, 1)},
      {DateBound::ago(20000, 0, 0), D(2024, 5, 15), D(1, 1, 15)},  // the month index stops at year 1
      {DateBound::ago(0, 0, 999999), D(2, 1, 1), D(1, 1, 1)},
      {DateBound::ago(-999999, -999999, -7999992), D(2024, 1, 1), D(9999, 12, 31)},
      {DateBound::fixed(D(2020, 1, 2)), D(2024, 5, 15), D(2020, 1, 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bound.resolve(c.today), c.want);
}

// Presets are built for a given today, since their offsets depend on it: the quarter to date
// starts on 1 April for 15 May, and on the day itself for 1 January. Labels prefer the name of a
// matching preset and fall back to the resolved dates, day first.
TEST(DateBound, PresetsAndLabels) {
  const auto rp = range_presets(D(2024, 5, 15));
  ASSERT_EQ(rp.size(), 11u);
  EXPECT_EQ(rp[9].label, "Quarter to date");
  EXPECT_EQ(rp[9].start.resolve(D(2024, 5, 15)), D(2024, 4, 1));
  const auto jan = range_presets(D(2024, 1, 1));
  EXPECT_EQ(jan[9].start.resolve(D(2024, 1, 1)), D(2024, 1, 1));
  EXPECT_EQ(date_presets(D(2024, 5, 15)).size(), 7u);
  EXPECT_EQ(format_date(D(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(format_span(D(2024, 3, 1), D(2024, 3, 15)), "01/03/2024 - 15/03/2024");
  // A span of one day is written as a single date, not as a pair.
  EXPECT_EQ(format_span(D(2024, 3, 1), D(2024, 3, 1)), "01/03/2024");
  const Date t = D(2024, 5, 15);
  // No span gives an empty label, not a placeholder text.
  EXPECT_EQ(span_label(std::nullopt, rp, t), "");
  EXPECT_EQ(span_label(DateSpan{DateBound::ago(0, 0, 7), DateBound::today()}, rp, t), "Last 7 days");
  // A span whose start resolves after its end shows in that order.
  EXPECT_EQ(span_label(DateSpan{DateBound::today(), DateBound::ago(0, 0, 2)}, rp, t), "15/05/2024 - 13/05/2024");
  const auto dp = date_presets(t);
  EXPECT_EQ(bound_label(DateBound::ago(0, 0, 1), dp, t), "Yesterday");
  EXPECT_EQ(bound_label(DateBound::ago(0, 0, 2), dp, t), "13/05/2024");
}

// Typed dates are day first. One-digit days and months and outer blanks are accepted; two-digit
// years, blanks around the slashes, impossible days and extra parts are refused.
TEST(DateBound, TypedDatesAndSpans) {
  EXPECT_EQ(parse_typed_date("5/3/2024"), D(2024, 3, 5));
  EXPECT_EQ(parse_typed_date(" 05/03/2024 "), D(2024, 3, 5));
  EXPECT_FALSE(parse_typed_date("5/3/24"));
  EXPECT_FALSE(parse_typed_date("5 / 3 / 2024"));
  EXPECT_FALSE(parse_typed_date("31/2/2024"));
  EXPECT_FALSE(parse_typed_date("1/1/2024/1"));
  // Ends typed in reverse are put in order; a single date, as below, serves as both ends. A
  // dangling or second separator refuses the whole text.
  EXPECT_EQ(parse_typed_span("5/2/2024 - 1/2/2024"), (std::pair{D(2024, 2, 1), D(2024, 2, 5)}));
  EXPECT_EQ(parse_typed_span("1/2/2024"), (std::pair{D(2024, 2, 1), D(2024, 2, 1)}));
  EXPECT_FALSE(parse_typed_span("1/2/2024 -"));
  EXPECT_FALSE(parse_typed_span("1/2/2024 - 2/2/2024 - 3/2/2024"));
}

// Follows one selection through its clicks. The first click answers 0 and leaves the range
// pending, the second answers 3 and completes it, and a click on an existing end answers 1 and
// takes that end up again.
TEST(RangePicker, ClicksDragsAndApply) {
  const Date t = D(2024, 3, 20);
  RangePicker p = RangePicker::make(t);
  // For a day in March the view starts at February, one month earlier.
  EXPECT_EQ(p.view_month, 2);
  EXPECT_EQ(p.click(D(2024, 3, 10)), 0);
  // While the range is pending, the hovered day stands in for the missing end. It lies before the
  // anchor here, so the pair comes out swapped.
  p.hover = D(2024, 3, 3);
  EXPECT_EQ(p.selection(t), (std::pair{D(2024, 3, 3), D(2024, 3, 10)}));
  EXPECT_EQ(p.click(D(2024, 3, 3)), 3);
  EXPECT_TRUE(*p.start == DateBound::fixed(D(2024, 3, 3)));
  EXPECT_TRUE(*p.end == DateBound::fixed(D(2024, 3, 10)));
  EXPECT_FALSE(p.relative);
  // Taking up an end keeps the other as the anchor.
  EXPECT_EQ(p.click(D(2024, 3, 3)), 1);
  // With 3 March taken up, 10 March is the anchor; dragging past it to the 14th makes the anchor
  // the start.
  p.drag_to(D(2024, 3, 14));
  EXPECT_FALSE(p.pending);
  EXPECT_TRUE(*p.start == DateBound::fixed(D(2024, 3, 10)));
  EXPECT_TRUE(*p.end == DateBound::fixed(D(2024, 3, 14)));
  const auto applied = p.apply();
  ASSERT_TRUE(applied);
  EXPECT_FALSE(p.open);
  EXPECT_FALSE(p.apply());  // unchanged
  RangePicker q = RangePicker::make(t);
  // A start without an end is no complete range, so there is nothing to apply.
  q.start = DateBound::today();
  EXPECT_FALSE(q.apply());
  // January backwards is December of the year before.
  q.view_year = 2024;
  q.view_month = 1;
  q.shift_view(-1);
  EXPECT_EQ(q.view_year, 2023);
  EXPECT_EQ(q.view_month, 12);
}

// The same preset is taken first as fixed dates, then as offsets from today. `commit_text` answers
// 0 for a newly taken range, 1 for blank text, 2 for unreadable text and 3 for text naming what is
// already set.
TEST(RangePicker, RelativeSwitchAndTypedText) {
  const Date t = D(2024, 3, 20);
  const auto presets = range_presets(t);
  RangePicker p = RangePicker::make(t);
  p.apply_preset(presets[2], t);  // Last 7 days, fixed
  EXPECT_TRUE(*p.start == DateBound::fixed(D(2024, 3, 13)));
  // Fixed dates still match their preset, because 13 to 20 March is what "Last 7 days" resolves to
  // on this day.
  EXPECT_EQ(p.matching_preset(presets, t), 2u);
  p.set_relative(true, presets, t);
  // Switching to relative recovers the preset's own offsets from the matching dates.
  EXPECT_TRUE(*p.start == DateBound::ago(0, 0, 7));
  EXPECT_TRUE(*p.end == DateBound::today());
  p.apply();
  EXPECT_EQ(p.preset_dates(presets, t), "13/03/2024 - 20/03/2024");
  EXPECT_EQ(p.commit_text("Last 7 days", presets, t), 3);
  EXPECT_EQ(p.commit_text("nonsense", presets, t), 2);
  EXPECT_EQ(p.commit_text("1/2/2024 - 5/2/2024", presets, t), 0);
  EXPECT_TRUE(*p.start == DateBound::fixed(D(2024, 2, 1)));
  // Typed dates are fixed, so they end the relative mode.
  EXPECT_FALSE(p.relative);
  EXPECT_EQ(p.commit_text("  ", presets, t), 1);
  // Blank text clears the committed range.
  EXPECT_FALSE(p.committed);
}

// Checks the marks of the day cells: 5 for a one-day selection, 3 and 4 for the first and last day
// of a longer one, 2 for the days between, 1 for today outside the selection, and 0 for days of
// neighbouring months.
TEST(MonthGrid, MarksAndBands) {
  const Date t = D(2024, 3, 20);
  // A one-day selection marks its only cell 5.
  const auto one = month_cells(2024, 3, std::pair{D(2024, 3, 5), D(2024, 3, 5)}, t);
  EXPECT_EQ(one[0].date, D(2024, 2, 25));  // the Sunday before 1 March 2024 (a Friday)
  const auto five = std::find_if(one.begin(), one.end(), [](const DayCell& c) { return c.mark == 5; });
  ASSERT_NE(five, one.end());
  EXPECT_EQ(five->date, D(2024, 3, 5));
  // A selection across a week boundary starts a new band on Sunday.
  const auto cells = month_cells(2024, 3, std::pair{D(2024, 3, 8), D(2024, 3, 12)}, t);
  for (const DayCell& c : cells) {
    if (c.date == D(2024, 3, 8)) { EXPECT_EQ(c.mark, 3); }
    if (c.date == D(2024, 3, 12)) { EXPECT_EQ(c.mark, 4); }
    if (c.date == D(2024, 3, 10)) {
      EXPECT_EQ(c.mark, 2);
      EXPECT_TRUE(c.band_starts);  // Sunday
    }
    // Monday continues the band that Sunday opened, so it must not start another.
    if (c.date == D(2024, 3, 11)) { EXPECT_FALSE(c.band_starts); }
    if (c.date == D(2024, 3, 20)) { EXPECT_EQ(c.mark, 1); }
    if (!c.in_month) { EXPECT_EQ(c.mark, 0); }
  }
}

// "Yesterday" is loaded as an offset, so the picker opens in relative mode; switching that off
// freezes it to 19 March. A typed date moves the view to its month.
TEST(DatePicker, OpenPresetsAndTypedDates) {
  const Date t = D(2024, 3, 20);
  const auto presets = date_presets(t);
  DatePicker p;
  p.load(DateBound::ago(0, 0, 1), t);
  p.open_at(t);
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(p.view_month, 3);
  p.set_relative(false, presets, t);
  EXPECT_TRUE(*p.edited == DateBound::fixed(D(2024, 3, 19)));
  EXPECT_TRUE(p.apply());
  EXPECT_EQ(p.commit_text("7/1/2024", presets, t), 0);
  EXPECT_EQ(p.view_month, 1);
  EXPECT_EQ(p.preset_date(presets, t), std::nullopt);
  // The same day with leading zeros counts as unchanged: the comparison is by date, not by
  // spelling.
  EXPECT_EQ(p.commit_text("07/01/2024", presets, t), 3);
}

// Recomputes the popup's size by hand from the metrics. The popup sits 6 below the field, whose
// bottom is 100 + 28 = 128. With a title 180 wide the side column needs 547 against 250 for the
// months, so it decides the height: 547 + 1 + 44 = 592.
TEST(CalendarGeometry, LayoutAndCellHits) {
  const CalendarMetrics m;
  const CalendarTitleMetrics tm{180.4f, 20, 18};
  const CalendarRowMetrics rm;
  const CalendarLayout L = calendar_layout({0, 0, 1600, 900}, {100, 100, 200, 28}, 11, 2, m, tm, rm, 8);
  EXPECT_FLOAT_EQ(L.popup.y, 134);
  EXPECT_FLOAT_EQ(L.popup.width, 150 + 1 + 20 + 2 * (12 + 8 + 6) + 2 * 7 * 28);
  const float step = 20 + 6 + 4;
  const float months_h = 6 * 30.0f + 20 + 4 + 18 + 4 + 24;
  // The side column's head is the larger of the rounded title width and the title line.
  EXPECT_FLOAT_EQ(L.popup.height, std::max(11 * step + 12 + 180 + 6 + 1 + 6 + 12, months_h) + 1 + 44);
  EXPECT_FLOAT_EQ(L.preset_rows[0].y, L.popup.y + 12 + 180 + 6 + 1 + 6);
  // A title width of 13 is less than the title line's 20, so 20 is used and the popup shrinks to
  // 432.
  const CalendarLayout narrow_title =
      calendar_layout({0, 0, 1600, 900}, {100, 100, 200, 28}, 11, 2, m, {13.4f, 20, 18}, rm, 8);
  EXPECT_FLOAT_EQ(narrow_title.popup.height, std::max(11 * step + 12 + 20 + 6 + 1 + 6 + 12, months_h) + 1 + 44);
  EXPECT_FLOAT_EQ(narrow_title.preset_rows[0].y, narrow_title.popup.y + 12 + 20 + 6 + 1 + 6);
  EXPECT_FLOAT_EQ(narrow_title.title_width, 13);
  EXPECT_EQ(L.preset_rows.size(), 11u);
  EXPECT_FLOAT_EQ(L.title_width, 180);
  ASSERT_EQ(L.month_origins.size(), 2u);
  const auto [x0, y0] = L.month_origins[1];
  // Cells are 28 wide and 30 high below a head of 40. This point is on the grid's far corner and
  // still counts as the last cell, 5 × 7 + 6 = 41.
  EXPECT_EQ(cell_at(L.month_origins, x0 + 7 * 28, y0 + 40 + 6 * 30, m, 40), (std::pair{std::size_t{1}, std::size_t{41}}));
  // 30 across is column 1 and 31 down is row 1, so the cell is 7 + 1 = 8.
  EXPECT_EQ(cell_at(L.month_origins, x0 + 30, y0 + 40 + 31, m, 40), (std::pair{std::size_t{1}, std::size_t{8}}));
  // A point in the head above the cells hits none.
  EXPECT_FALSE(cell_at(L.month_origins, x0 + 30, y0 + 10, m, 40));
}
