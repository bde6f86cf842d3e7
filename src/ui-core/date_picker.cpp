// Range and single-date pickers: editing state, month grids and pop-up
// geometry.
#include "ui-core/date_picker.hpp"

#include <algorithm>
#include <cmath>

#include "base/date.hpp"
#include "base/num.hpp"
#include "text-engine/unicode.hpp"

namespace ui_core {

namespace {

// Holds the editing state behind a two-month range picker and a one-month date picker, and works
// out where their pop-up parts go. Opening copies the committed value into editable fields;
// clicks, drags and presets change those fields, and apply writes them back and reports a real
// change. Typed text skips that step and commits through load at once. Both pickers turn their
// state into a pair of resolved days and pass it to month_cells for marking. The geometry
// functions share no state with the pickers: calendar_layout yields month origins, and cell_at
// maps a point back to a cell index in that grid.
std::pair<std::int32_t, std::uint8_t> month_shifted(std::int32_t year, std::uint8_t month, std::int64_t n) {
  // Months are counted on one line from year 0, so a shift is a single addition; saturation keeps
  // a huge n from overflowing. January 2024 is 24288, and minus 1 gives 24287, which is year 2023,
  // remainder 11, so December.
  const std::int64_t i = base::saturating_add(12 * std::int64_t(year) + std::int64_t(month) - 1, n);
  std::int64_t y = i / 12, m = i % 12;
  // Division truncates toward zero, so a negative index needs flooring: -1 gives y 0 and m -1,
  // corrected to year -1, month 12.
  if (m < 0) {
    m += 12;
    --y;
  }
  return {std::int32_t(std::clamp<std::int64_t>(y, -2147483647, 2147483647)), std::uint8_t(m + 1)};
}

bool both_fixed(const DateSpan& s) {
  return s.start.kind == DateBound::Kind::Fixed && s.end.kind == DateBound::Kind::Fixed;
}

}  // namespace

// Fills six full weeks whatever the month's length, so the grid height never changes. The year is
// clamped to 1..9999, and in_month compares with the clamped month rather than the arguments. Both
// ends of sel are inclusive and must already be in order.
MonthCells month_cells(std::int32_t year, std::uint8_t month, std::optional<std::pair<Date, Date>> sel,
                       const Date& today) {
  MonthCells out{};
  const Date first = Date::from_ymd(std::clamp(year, 1, 9999), month, 1).value_or(Date{});
  const std::int64_t first_day = base::days_from_civil({first.year, first.month, 1});
  const Date start = first.add_days(-std::int64_t(base::weekday_from_days(first_day)));
  auto inside = [&](const Date& d) { return sel && sel->first <= d && d <= sel->second; };
  auto in_month = [&](const Date& d) { return d.year == first.year && d.month == first.month; };
  for (std::size_t k = 0; k < 42; ++k) {
    DayCell& c = out[k];
    c.date = start.add_days(std::int64_t(k));
    c.in_month = in_month(c.date);
    // Days of the neighbouring months keep mark 0, even when they are selected or today.
    if (c.in_month) {
      // The selection outranks today, so today is marked 1 only while it lies outside the range.
      // The one-day case must come before the first-day test, or it would be marked 3 and never 5.
      if (!inside(c.date)) {
        c.mark = c.date == today ? 1 : 0;
      } else if (sel->first == sel->second) {
        c.mark = 5;
      } else if (c.date == sel->first) {
        c.mark = 3;
      } else if (c.date == sel->second) {
        c.mark = 4;
      } else {
        c.mark = 2;
      }
    }
    const std::size_t col = k % 7;
    const Date prev = c.date.add_days(-1), next = c.date.add_days(1);
    // A band breaks at the week's edge, at the month's edge and where the selection stops. The
    // flags look at the neighbours and not at the cell itself, so an unselected cell can have both
    // set; they mean something only together with a selection mark.
    c.band_starts = col == 0 || !(in_month(prev) && inside(prev));
    c.band_ends = col == 6 || !(sel && in_month(next) && inside(next));
  }
  return out;
}

// ---- RangePicker -------------------------------------------------------------

RangePicker RangePicker::make(const Date& today) {
  RangePicker p;
  p.view_before(today);
  return p;
}

// Puts the given day's month in the second of the two panes: for 15 March 2024 the view is
// February, and months() yields February and March.
void RangePicker::view_before(const Date& d) {
  std::tie(view_year, view_month) = month_shifted(d.year, d.month, -1);
}

// Replaces the committed value and the edited copy together and drops any half-made choice. A span
// counts as relative as soon as one of its ends is not a fixed date.
void RangePicker::load(const std::optional<DateSpan>& span, const Date& today) {
  anchor.reset();
  pending.reset();
  hover.reset();
  committed = span;
  start = span ? std::optional(span->start) : std::nullopt;
  end = span ? std::optional(span->end) : std::nullopt;
  relative = span && !both_fixed(*span);
  view_before(span ? span->end.resolve(today) : today);
}

void RangePicker::open_at(const Date& today) {
  open = true;
  pending.reset();
  hover.reset();
  load(committed, today);
}

// Closes the pop-up in every case, but returns a span only when both ends are set and differ from
// the committed ones. Bounds are compared by form, so swapping a relative span for fixed dates on
// the same days still counts as a change.
std::optional<DateSpan> RangePicker::apply() {
  std::optional<DateSpan> out;
  if (start && end && (!committed || !(DateSpan{*start, *end} == *committed))) {
    committed = DateSpan{*start, *end};
    out = committed;
  }
  anchor.reset();
  pending.reset();
  hover.reset();
  open = false;
  return out;
}

void RangePicker::set_fixed(const Date& a, const Date& b) {
  start = DateBound::fixed(std::min(a, b));
  end = DateBound::fixed(std::max(a, b));
}

// Works as a two-step choice: pending holds the first day until a second click completes the
// range. Any click turns the ends into fixed dates, so relative is switched off.
std::uint8_t RangePicker::click(const Date& d) {
  const auto p = std::exchange(pending, std::nullopt);
  relative = false;
  if (p) {
    hover.reset();
    anchor = p;
    set_fixed(*p, d);
    return 3;
  }
  std::uint8_t result = 0;
  // Clicking an existing end picks it up and anchors the opposite one, so a following drag moves
  // the clicked end. With 5 to 10 selected, clicking 5 anchors 10, and dragging to 7 gives 7 to
  // 10. pending stays empty here, so a further click is not taken as a completion.
  if (start && end && start->kind == DateBound::Kind::Fixed && end->kind == DateBound::Kind::Fixed &&
      (d == start->date || d == end->date)) {
    if (d == start->date) {
      anchor = end->date;
      result = 1;
    } else {
      anchor = start->date;
      result = 2;
    }
  } else {
    // A new range starts as the single day d, and pending makes the next click its other end.
    anchor = pending = d;
    hover.reset();
  }
  set_fixed(*anchor, d);
  return result;
}

// Needs an anchor left by click. Leaving the anchor day clears pending, because the drag itself
// then completes the range; movement within that day keeps the two-click choice alive.
void RangePicker::drag_to(const Date& d) {
  if (!anchor) return;
  if (d != *anchor) pending.reset();
  set_fixed(*anchor, d);
}

std::optional<std::pair<Date, Date>> RangePicker::selection(const Date& today) const {
  // While a second click is awaited, the hovered day previews the range in place of the stored
  // ends. Either day may be the earlier one, hence the ordering.
  if (pending && hover) return std::pair{std::min(*pending, *hover), std::max(*pending, *hover)};
  if (start && end) {
    // Bounds can resolve in reverse order, as with a start of today and an end seven days ago,
    // while month_cells needs them sorted.
    const Date a = start->resolve(today), b = end->resolve(today);
    return std::pair{std::min(a, b), std::max(a, b)};
  }
  return std::nullopt;
}

void RangePicker::shift_view(std::int64_t n) { std::tie(view_year, view_month) = month_shifted(view_year, view_month, n); }

std::array<std::pair<std::int32_t, std::uint8_t>, 2> RangePicker::months() const {
  return {std::pair{view_year, view_month}, month_shifted(view_year, view_month, 1)};
}

MonthCells RangePicker::cells(bool second, const Date& today) const {
  const auto m = months()[second ? 1 : 0];
  return month_cells(m.first, m.second, selection(today), today);
}

void RangePicker::apply_preset(const RangePreset& preset, const Date& today) {
  anchor.reset();
  pending.reset();
  hover.reset();
  // The relative switch decides the form: on keeps the preset's own bounds, which move with today,
  // and off freezes them to today's dates.
  if (relative) {
    start = preset.start;
    end = preset.end;
  } else {
    start = DateBound::fixed(preset.start.resolve(today));
    end = DateBound::fixed(preset.end.resolve(today));
  }
  view_before(end->resolve(today));
}

std::optional<std::size_t> RangePicker::matching_preset(const std::vector<RangePreset>& presets,
                                                        const Date& today) const {
  if (!start || !end) return std::nullopt;
  const bool fixed = start->kind == DateBound::Kind::Fixed && end->kind == DateBound::Kind::Fixed;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const RangePreset& p = presets[i];
    if (p.start == *start && p.end == *end) return i;
    // Fixed ends also match a preset by the days it resolves to, and the earliest preset in the
    // list wins. On 8 March 2024, a fixed 1 to 8 March fits both "Last 7 days" and "Month to date"
    // and yields the former, index 2.
    if (fixed && p.start.resolve(today) == start->date && p.end.resolve(today) == end->date) return i;
  }
  return std::nullopt;
}

// The flag is set first because apply_preset reads it to choose the form. With no matching preset
// the ends stay as they are and just the flag changes.
void RangePicker::set_relative(bool flag, const std::vector<RangePreset>& presets, const Date& today) {
  if (flag == relative) return;
  relative = flag;
  if (const auto i = matching_preset(presets, today)) apply_preset(presets[*i], today);
}

std::uint8_t RangePicker::commit_text(std::string_view text, const std::vector<RangePreset>& presets,
                                      const Date& today) {
  if (text_engine::trim(text).empty()) {
    if (!committed) return 3;
    load(std::nullopt, today);
    return 1;
  }
  // Unedited text must be caught before parsing: a label such as "Last 7 days" would be unreadable
  // as dates, and a relative span shown as dates would be turned into a fixed one.
  if (text == span_label(committed, presets, today)) return 3;
  const auto typed = parse_typed_span(text);
  if (!typed) return 2;
  load(DateSpan{DateBound::fixed(typed->first), DateBound::fixed(typed->second)}, today);
  return 0;
}

// Gives the dates behind a preset's name, using the same exact comparison as span_label; it is
// empty when the label already shows dates.
std::optional<std::string> RangePicker::preset_dates(const std::vector<RangePreset>& presets, const Date& today) const {
  if (!committed) return std::nullopt;
  for (const RangePreset& p : presets) {
    if (p.start == committed->start && p.end == committed->end) return format_span(p.start.resolve(today), p.end.resolve(today));
  }
  return std::nullopt;
}

// ---- DatePicker --------------------------------------------------------------

void DatePicker::load(const std::optional<DateBound>& bound, const Date& today) {
  committed = bound;
  edited = bound;
  relative = bound && bound->kind != DateBound::Kind::Fixed;
  const Date d = bound ? bound->resolve(today) : today;
  view_year = d.year;
  view_month = d.month;
}

void DatePicker::open_at(const Date& today) {
  open = true;
  load(committed, today);
}

// Returns nothing both for an unchanged value and for no value, and closes the pop-up either way.
std::optional<DateBound> DatePicker::apply() {
  open = false;
  if (!edited || (committed && *edited == *committed)) return std::nullopt;
  committed = edited;
  return committed;
}

void DatePicker::shift_view(std::int64_t n) { std::tie(view_year, view_month) = month_shifted(view_year, view_month, n); }

MonthCells DatePicker::cells(const Date& today) const {
  std::optional<std::pair<Date, Date>> sel;
  if (edited) {
    const Date e = edited->resolve(today);
    // Equal ends make month_cells mark the day as a one-day selection.
    sel = std::pair{e, e};
  }
  return month_cells(view_year, view_month, sel, today);
}

void DatePicker::click(const Date& d) {
  edited = DateBound::fixed(d);
  relative = false;
}

void DatePicker::apply_preset(const DatePreset& preset, const Date& today) {
  edited = relative ? preset.bound : DateBound::fixed(preset.bound.resolve(today));
  const Date d = edited->resolve(today);
  view_year = d.year;
  view_month = d.month;
}

std::optional<std::size_t> DatePicker::matching_preset(const std::vector<DatePreset>& presets, const Date& today) const {
  if (!edited) return std::nullopt;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].bound == *edited) return i;
    // A fixed day matches the first preset that falls on it today, which lets set_relative turn it
    // back into a moving bound.
    if (edited->kind == DateBound::Kind::Fixed && presets[i].bound.resolve(today) == edited->date) return i;
  }
  return std::nullopt;
}

void DatePicker::set_relative(bool flag, const std::vector<DatePreset>& presets, const Date& today) {
  if (flag == relative) return;
  relative = flag;
  if (const auto i = matching_preset(presets, today)) apply_preset(presets[*i], today);
}

std::uint8_t DatePicker::commit_text(std::string_view text, const std::vector<DatePreset>& presets, const Date& today) {
  if (text_engine::trim(text).empty()) {
    if (!committed) return 3;
    load(std::nullopt, today);
    return 1;
  }
  if (text == bound_label(committed, presets, today)) return 3;
  const auto typed = parse_typed_date(text);
  if (!typed) return 2;
  load(DateBound::fixed(*typed), today);
  relative = false;
  return 0;
}

std::optional<std::string> DatePicker::preset_date(const std::vector<DatePreset>& presets, const Date& today) const {
  if (!committed) return std::nullopt;
  for (const DatePreset& p : presets) {
    if (p.bound == *committed) return format_date(p.bound.resolve(today));
  }
  return std::nullopt;
}

// ---- geometry ----------------------------------------------------------------

CalendarLayout calendar_layout(Rect window, Rect anchor, std::size_t presets, std::size_t months,
                               const CalendarMetrics& m, const CalendarTitleMetrics& t, const CalendarRowMetrics& r,
                               float margin) {
  const float head = std::max(std::round(t.title_width), t.title_line);
  const float step = t.title_line + r.gap + r.gap_b;
  // This sum has to agree with the row positions below: everything before the rows, the rows, then
  // a closing pad. The taller of the two columns sets the height; with default metrics the months
  // need 6 * 30 + 20 + 4 + 18 + 4 + 24 = 250.
  const float side_h = float(presets) * step + m.pad + head + r.gap + 1 + r.gap + m.pad;
  const float months_h = 6 * (m.cell + 2 * m.cell_pad) + t.title_line + r.gap_b + t.weekday_line + r.gap_a + 2 * m.pad;
  const float h = std::max(side_h, months_h) + 1 + m.footer_height;
  // Zero months are laid out as one, so the gap count mc - 1 cannot go negative. Two months at
  // default metrics are 150 + 1 + 20 + 52 + 392 = 615 wide.
  const float mc = float(std::max<std::size_t>(months, 1));
  const float w = m.side_width + 1 + (mc - 1) * m.month_gap + 2 * (m.pad + m.side_gap + r.gap) + mc * 7 * m.cell;
  CalendarLayout L;
  L.popup = popup::place(window, w, h, Placement::below(anchor), margin);
  const Rect& P = L.popup;
  const float top = P.y + m.pad + head + r.gap + 1 + r.gap;
  for (std::size_t i = 0; i < presets; ++i) L.preset_rows.push_back({P.x + m.pad * 0.5f, top + float(i) * step, m.side_width - m.pad, step});
  for (std::size_t j = 0; j < std::size_t(mc); ++j) {
    L.month_origins.emplace_back(P.x + m.side_width + 1 + m.pad + m.side_gap + r.gap + float(j) * (7 * m.cell + m.month_gap),
                                 P.y + m.pad);
  }
  L.separator_x = P.x + m.side_width;
  L.footer_y = P.y + h - m.footer_height - 1;
  L.title_origin = {P.x + m.pad, P.y + m.pad};
  L.title_width = std::round(t.title_width);
  return L;
}

std::optional<std::pair<std::size_t, std::size_t>> cell_at(const std::vector<std::pair<float, float>>& origins, float x,
                                                           float y, const CalendarMetrics& m, float header) {
  const float row_h = m.cell + 2 * m.cell_pad;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    const auto [x0, y0] = origins[i];
    const float gy = y0 + header;
    // The negated test also skips NaN coordinates, since comparisons with NaN are false.
    if (!(x >= x0 && x <= x0 + 7 * m.cell && y >= gy && y <= gy + 6 * row_h)) continue;
    // The far edges count as hits, so the index is capped: at x0 + 7 * cell the quotient is 7 and
    // becomes column 6. With 28 wide cells and 30 high rows, a point 60 right and 64 down is
    // column 2, row 2, cell 16.
    const auto col = std::min<std::size_t>(base::saturating_cast<std::size_t>(std::floor((x - x0) / m.cell)), 6);
    const auto row = std::min<std::size_t>(base::saturating_cast<std::size_t>(std::floor((y - gy) / row_h)), 5);
    return std::pair{i, 7 * row + col};
  }
  return std::nullopt;
}

}  // namespace ui_core
