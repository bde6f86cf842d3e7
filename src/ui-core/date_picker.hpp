#pragma once
// The state and geometry behind the calendar pop-ups: a range picker (two
// months, range presets, a "Relative" switch, Apply) and a single-date
// picker (one month, date presets).
//
// Both edit a copy of the committed value: opening copies it, clicks,
// drags, presets and typed text change the copy, `apply` commits it. The
// owning panel paints the pop-up from `cells` and `calendar_layout`. Plain
// values on the frame thread; today is always passed in.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-core/daterange.hpp"
#include "ui-core/popup.hpp"
#include "ui-paint/rect.hpp"

namespace ui_core {

struct DayCell {
  Date date;
  // 0 plain, 1 today, 2 inside the selection, 3 first day, 4 last day, 5 a one-day selection.
  std::uint8_t mark = 0;
  bool in_month = false;
  bool band_starts = false;
  bool band_ends = false;
};

using MonthCells = std::array<DayCell, 42>;

// 42 days from the Sunday on or before the first of (year, month), marked
// against the selection [a, b].
MonthCells month_cells(std::int32_t year, std::uint8_t month, std::optional<std::pair<Date, Date>> selection,
                       const Date& today);

struct RangePicker {
  std::optional<Date> anchor;
  std::optional<Date> pending;
  std::optional<Date> hover;
  std::optional<DateSpan> committed;
  std::optional<DateBound> start, end;
  std::int32_t view_year = 1970;
  std::uint8_t view_month = 1;
  bool relative = false;
  bool open = false;

  static RangePicker make(const Date& today);
  void load(const std::optional<DateSpan>& span, const Date& today);
  // Opens on the committed span's month (today's when none), no end chosen yet.
  void open_at(const Date& today);
  std::optional<DateSpan> apply();
  // 0 first end chosen, 1 the start taken up, 2 the end taken up, 3 completed.
  std::uint8_t click(const Date& d);
  void drag_to(const Date& d);
  std::optional<std::pair<Date, Date>> selection(const Date& today) const;
  void shift_view(std::int64_t months);
  std::array<std::pair<std::int32_t, std::uint8_t>, 2> months() const;
  MonthCells cells(bool second, const Date& today) const;
  void apply_preset(const RangePreset& preset, const Date& today);
  std::optional<std::size_t> matching_preset(const std::vector<RangePreset>& presets, const Date& today) const;
  void set_relative(bool flag, const std::vector<RangePreset>& presets, const Date& today);
  // 0 accepted, 1 cleared, 2 unreadable, 3 unchanged.
  std::uint8_t commit_text(std::string_view text, const std::vector<RangePreset>& presets, const Date& today);
  std::optional<std::string> preset_dates(const std::vector<RangePreset>& presets, const Date& today) const;

 private:
  void set_fixed(const Date& a, const Date& b);
  void view_before(const Date& d);
};

struct DatePicker {
  std::optional<DateBound> committed;
  std::optional<DateBound> edited;
  std::int32_t view_year = 1970;
  std::uint8_t view_month = 1;
  bool relative = false;
  bool open = false;

  void load(const std::optional<DateBound>& bound, const Date& today);
  // Opens on the committed day's month (today's when none).
  void open_at(const Date& today);
  std::optional<DateBound> apply();
  void shift_view(std::int64_t months);
  MonthCells cells(const Date& today) const;
  void click(const Date& d);
  void apply_preset(const DatePreset& preset, const Date& today);
  std::optional<std::size_t> matching_preset(const std::vector<DatePreset>& presets, const Date& today) const;
  void set_relative(bool flag, const std::vector<DatePreset>& presets, const Date& today);
  std::uint8_t commit_text(std::string_view text, const std::vector<DatePreset>& presets, const Date& today);
  std::optional<std::string> preset_date(const std::vector<DatePreset>& presets, const Date& today) const;
};

struct CalendarMetrics {
  float cell = 28, cell_pad = 1, pad = 12, month_gap = 20, side_width = 150, footer_height = 44, unused = 0,
        side_gap = 8;
};
struct CalendarTitleMetrics {
  float title_width = 0, title_line = 20, weekday_line = 18;
};
struct CalendarRowMetrics {
  float gap_a = 4, gap_b = 4, gap = 6;
};

struct CalendarLayout {
  Rect popup;
  std::vector<Rect> preset_rows;
  std::vector<std::pair<float, float>> month_origins;
  float separator_x = 0;
  float footer_y = 0;
  std::pair<float, float> title_origin{0, 0};
  float title_width = 0;
};

// The side column's head is `title_width` in whole pixels or `title_line`,
// whichever is larger.
CalendarLayout calendar_layout(Rect window, Rect anchor, std::size_t presets, std::size_t months,
                               const CalendarMetrics& m, const CalendarTitleMetrics& t, const CalendarRowMetrics& r,
                               float margin);
// (month index, cell index); `header` is the month's header height above
// its grid.
std::optional<std::pair<std::size_t, std::size_t>> cell_at(const std::vector<std::pair<float, float>>& origins, float x,
                                                           float y, const CalendarMetrics& m, float header);

}  // namespace ui_core
