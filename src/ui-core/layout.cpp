/*
 * Computes rectangles for rows, columns, squares and avatar stacks, and provides easing values,
 * initials, date arithmetic and labels, and the state of a back/forward stepper. Most of it maps
 * arguments to a result; only the stepper changes its own fields, going from hover and press to
 * release. Where a pixel scale is taken, a scale of zero or less turns snapping off. Date
 * arithmetic stops at the ends of the years 1 to 9999 instead of failing.
 */
#include "ui-core/layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/date.hpp"
#include "base/num.hpp"
#include "text-engine/unicode.hpp"

namespace ui_core {

// ------------------------------------------------------------ linear layout

std::vector<Rect> LinearLayout::layout(const LinearLayout& s, Rect c, std::span<const LinearItem> items) {
  std::vector<Rect> out;
  if (items.empty()) return out;
  const bool v = s.vertical;
  const float main_start = v ? c.y + s.pad_top : c.x + s.pad_left;
  const float main_avail = std::max((v ? c.height : c.width) - (v ? s.pad_top + s.pad_bottom : s.pad_left + s.pad_right), 0.0f);
  const float cross_start = v ? c.x + s.pad_left : c.y + s.pad_top;
  const float cross_avail = std::max((v ? c.width : c.height) - (v ? s.pad_left + s.pad_right : s.pad_top + s.pad_bottom), 0.0f);
  // Lead and trail are the margins before and after an item along an axis; these helpers let the
  // rest of the code ignore direction.
  auto lead_main = [v](const LinearItem& i) { return v ? i.margin_top : i.margin_left; };
  auto trail_main = [v](const LinearItem& i) { return v ? i.margin_bottom : i.margin_right; };
  auto lead_cross = [v](const LinearItem& i) { return v ? i.margin_left : i.margin_top; };
  auto trail_cross = [v](const LinearItem& i) { return v ? i.margin_right : i.margin_bottom; };

  float margins = 0, fixed = 0, weights = 0;
  for (const LinearItem& i : items) {
    margins += lead_main(i) + trail_main(i);
    if (i.kind == 1) weights += std::max(i.size, 0.0f);
    else fixed += i.size;
  }
  const float n = float(items.size());
  // Space left for weighted items. In a width of 110 with gaps of 10, one fixed item of 30 and
  // weights 1 and 2, free is 110 - 20 - 30 = 60, shared as 20 and 40. When fixed items overflow,
  // free is 0 and the later items run past the end.
  const float free = std::max(main_avail - margins - (n - 1) * s.gap - fixed, 0.0f);
  float cursor = main_start;
  // Justification matters only without weights, since weighted items use up all the free space.
  if (weights <= 0) cursor += s.justify == 0 ? 0.0f : (s.justify == 1 ? free / 2 : free);

  out.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    const LinearItem& i = items[k];
    const float main_size = i.kind == 1 ? (weights > 0 ? std::max(i.size, 0.0f) * free / weights : 0.0f) : i.size;
    const float main_pos = cursor + lead_main(i);
    const float space = std::max(cross_avail - lead_cross(i) - trail_cross(i), 0.0f);
    float cross_size = space;
    // Align 3 stretches across the whole cross space and ignores the item's maximum; other values
    // respect it, 1 centring and 2 moving to the far edge.
    if (s.align != 3 && i.has_max_cross) cross_size = std::min(i.max_cross, space);
    float cross_pos = cross_start + lead_cross(i);
    if (s.align == 1) cross_pos += (space - cross_size) / 2;
    else if (s.align == 2) cross_pos += space - cross_size;

    Rect r = v ? Rect{cross_pos, main_pos, cross_size, main_size} : Rect{main_pos, cross_pos, main_size, cross_size};
    // Both edges are snapped rather than position and size, so items that touch still meet after
    // rounding. The cursor below advances by unsnapped values, so rounding errors do not add up
    // along the row.
    if (s.scale > 0) {
      const float x1 = base::snap_px(r.x, s.scale), x2 = base::snap_px(r.x + r.width, s.scale);
      const float y1 = base::snap_px(r.y, s.scale), y2 = base::snap_px(r.y + r.height, s.scale);
      r = {x1, y1, std::max(x2 - x1, 0.0f), std::max(y2 - y1, 0.0f)};
    }
    out.push_back(r);
    cursor = main_pos + main_size + trail_main(i);
    if (k + 1 < items.size()) cursor += s.gap;
  }
  return out;
}

// ------------------------------------------------------------ easing, geometry

namespace ease {

// Returns two curves of the same clamped progress: the smootherstep value and the plain cube, so
// 0.5 has 0.125 as its second value.
std::pair<float, float> smootherstep(float x) {
  x = clamp01(x);
  return {base::smootherstep(x), x * x * x};
}

float smootherstep_value(float progress) { return smootherstep(progress).first; }

}  // namespace ease

namespace geom {

Rect centered_square(Rect r, float scale) {
  float d = std::min(r.width, r.height);
  // The side becomes a whole number of device pixels, at least one: 10.3 at scale 2 is 20.6,
  // rounded to 21, giving 10.5. An empty rectangle thus still gets a one-pixel square.
  if (scale > 0) d = std::max(std::round(scale * d), 1.0f) / scale;
  float x = r.x + (r.width - d) / 2, y = r.y + (r.height - d) / 2;
  if (scale > 0) {
    x = base::snap_px(x, scale);
    y = base::snap_px(y, scale);
  }
  return {x, y, d, d};
}

}  // namespace geom

// ------------------------------------------------------------ avatars, initials

namespace avatar {

// Slots advance by three quarters of their size, so neighbours overlap by a quarter. Seven people
// with three shown at size 20 give slots at 0, 15 and 30, plus a slot of kind 1 at 45 carrying the
// remaining count, 4.
std::vector<AvatarSlot> stack_layout(std::uint64_t total, std::uint64_t max_shown, float size) {
  const std::uint64_t shown = std::min(total, max_shown);
  std::vector<AvatarSlot> out;
  out.reserve(shown + 1);
  for (std::uint64_t i = 0; i < shown; ++i) out.push_back({0, 0, {float(i) * size * 0.75f, 0, size, size}});
  if (total > max_shown) out.push_back({1, total - shown, {float(shown) * size * 0.75f, 0, size, size}});
  return out;
}

// Must count slots as `stack_layout` does, including the extra one: four slots at size 20 are 3 *
// 15 + 20 = 65 wide.
float stack_width(std::uint64_t total, std::uint64_t max_shown, float size) {
  const std::uint64_t slots = std::min(total, max_shown) + (total > max_shown ? 1 : 0);
  if (slots == 0) return 0;
  return float(slots - 1) * size * 0.75f + size;
}

}  // namespace avatar

std::string initials(std::string_view name) {
  // The first character of the first and of the last word (maximal runs of
  // non-white-space), upper-cased in full (ß gives SS).
  std::string_view first, last;
  std::size_t at = 0;
  bool in_word = false;
  while (at < name.size()) {
    const std::size_t start = at;
    const char32_t cp = text_engine::decode_utf8(name, at);
    if (text_engine::is_white_space(cp)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      last = name.substr(start, at - start);
      if (first.empty()) first = last;
      in_word = true;
    }
  }
  if (first.empty()) return "?";
  std::string out = text_engine::to_upper(first);
  // Compares positions in the name, not letters: a single word gives one initial, while "Anna
  // Anna" gives "AA".
  if (last.data() != first.data()) out += text_engine::to_upper(last);
  return out;
}

// ------------------------------------------------------------ dates

namespace {

// Day numbers count from 1970-01-01 as day 0.
constexpr std::int64_t kMinDay = -719162;  // 0001-01-01
constexpr std::int64_t kMaxDay = 2932896;  // 9999-12-31

constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};

Date from_civil(const base::CivilDate& c) {
  return {c.year, static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day)};
}

}  // namespace

std::optional<Date> Date::from_ymd(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  // The month must have passed its check before its length is looked up. 29 February 2023 gives no
  // value.
  if (day < 1 || day > base::days_in_month(year, month)) return std::nullopt;
  return Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

Date Date::add_days(std::int64_t days) const {
  const std::int64_t start = base::days_from_civil({year, month, day});
  // The sum saturates and is then clamped, so a huge offset lands on the first or last supported
  // day. The conversion below is dereferenced unchecked and relies on this range.
  const std::int64_t n = std::clamp(base::saturating_add(start, days), kMinDay, kMaxDay);
  return from_civil(*base::civil_from_days(n));
}

Date Date::add_months(std::int64_t months) const {
  const std::int64_t base_m = std::int64_t(year) * 12 + (std::int64_t(month) - 1);
  // Months are counted as year * 12 + month - 1, so the limits 12 and 119999 are January of year 1
  // and December 9999.
  const std::int64_t m = std::clamp(base::saturating_add(base_m, months), std::int64_t(12), std::int64_t(119999));
  const auto y = static_cast<std::int32_t>(m / 12);
  const auto mo = static_cast<std::uint32_t>(m % 12 + 1);
  // The day is cut to the target month's length: 31 January 2023 plus one month is 28 February.
  // Subtracting the month again gives 28 January, so steps do not always reverse.
  std::uint32_t d = std::min<std::uint32_t>(day, base::days_in_month(y, mo));
  if (d == 0) d = 1;
  return {y, static_cast<std::uint8_t>(mo), static_cast<std::uint8_t>(d)};
}

namespace date {

std::string short_label(const Date& d) {
  const std::size_t m = d.month == 0 ? 0 : std::min<std::size_t>(d.month, 12) - 1;
  std::int32_t yy = d.year % 100;
  // The remainder of a negative year is negative in C++; adding 100 keeps two digits, so -1 shows
  // as 99.
  if (yy < 0) yy += 100;
  std::string out = std::to_string(d.day);
  out += ' ';
  out += kShortMonths[m];
  out += ' ';
  if (yy < 10) out += '0';
  out += std::to_string(yy);
  return out;
}

std::string month_label(const Date& d) {
  // Callers hold valid dates; an out-of-range month clamps rather than read
  // past the table.
  const std::size_t m = std::clamp<std::size_t>(d.month, 1, 12) - 1;
  return std::string(kMonths[m]) + ' ' + std::to_string(d.year);
}

}  // namespace date

// ------------------------------------------------------------ stepper

void Stepper::set_count(std::uint32_t n) {
  count = n;
  prev_enabled = next_enabled = n > 0;
  // With no entries the position is forgotten, while `index` keeps its old number; `has_index`
  // tells whether it counts. A smaller count pulls `index` back to the last entry.
  if (n == 0) has_index = false;
  else index = std::min(index, n - 1);
}

bool Stepper::hover(float px, float py) {
  const bool p = prev_enabled && prev_rect.contains(px, py);
  const bool n = next_enabled && next_rect.contains(px, py);
  // Returns whether either highlight changed, so the caller can tell when a redraw is needed.
  const bool changed = p != prev_hovered || n != next_hovered;
  prev_hovered = p;
  next_hovered = n;
  return changed;
}

bool Stepper::press(float px, float py) {
  prev_pressed = prev_enabled && prev_rect.contains(px, py);
  next_pressed = next_enabled && next_rect.contains(px, py);
  return prev_pressed || next_pressed;
}

std::pair<Stepper::Step, std::uint32_t> Stepper::release(float px, float py) {
  // The pressed flags are cleared before any test, so releasing outside the pressed button cancels
  // the press. `count` is tested again because it may have dropped to 0 since the press, and the
  // modulo below would then divide by zero.
  const bool was_prev = prev_pressed, was_next = next_pressed;
  prev_pressed = next_pressed = false;
  if (was_prev && prev_rect.contains(px, py) && count > 0) {
    // Wraps backwards: with five entries, index 0 or no index yet gives 4. Going forwards, 4 wraps
    // to 0, and without an index the first entry is chosen.
    index = ((has_index && index > 0) ? index : count) - 1;
    has_index = true;
    return {kBack, index};
  }
  if (was_next && next_rect.contains(px, py) && count > 0) {
    index = has_index ? (index + 1) % count : 0;
    has_index = true;
    return {kForward, index};
  }
  return {kNone, index};
}

std::string depth_label(std::uint64_t n) {
  if (n == 0) return "Collapsed";
  if (n == 1) return "1 level";
  return std::to_string(n) + " levels";
}

}  // namespace ui_core
