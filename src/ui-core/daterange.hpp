#pragma once
// Date bounds and ranges: the model behind the date pickers and the date
// property editors.
//
// A `DateBound` is today, a fixed date, or today moved back by an offset of
// years, months and days; it has a stored text form ("today", YYYYMMDD,
// "P1Y-3D"), resolves against a today the caller passes, and has labels.
// Offsets are read with at most six digits a part and every sum is checked,
// so no stored text can overflow. Pure functions; widgets never read the
// clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ui-core/layout.hpp"

namespace ui_core {

struct DateOffset {
  std::int32_t years = 0, months = 0, days = 0;
  friend bool operator==(const DateOffset&, const DateOffset&) = default;
};

struct DateBound {
  enum class Kind : std::int8_t { Today = 0, Fixed = 1, Ago = 2 };
  Kind kind = Kind::Today;
  Date date;          // Fixed
  DateOffset offset;  // Ago

  static DateBound today() { return {}; }
  static DateBound fixed(Date d) { return {Kind::Fixed, d, {}}; }
  static DateBound ago(std::int32_t y, std::int32_t m, std::int32_t d) { return {Kind::Ago, {}, {y, m, d}}; }

  static std::optional<DateBound> parse(std::string_view text);
  std::string to_text() const;
  Date resolve(const Date& today) const;
  // Same kind and payload (the payload of the other kinds is ignored).
  friend bool operator==(const DateBound& a, const DateBound& b);
};

struct DateSpan {
  DateBound start;
  DateBound end;
  friend bool operator==(const DateSpan&, const DateSpan&) = default;
};

struct RangePreset {
  std::string label;
  DateBound start;
  DateBound end;
};
struct DatePreset {
  std::string label;
  DateBound bound;
};

std::optional<DateOffset> parse_offset(std::string_view text);
std::string format_offset(const DateOffset& offset);
inline Date add_months(const Date& d, std::int64_t n) { return d.add_months(n); }
inline Date add_days(const Date& d, std::int64_t n) { return d.add_days(n); }

std::vector<RangePreset> range_presets(const Date& today);
std::vector<DatePreset> date_presets(const Date& today);

std::string format_date(const Date& d);                    // "05/03/2024"
std::string format_span(const Date& a, const Date& b);     // "01/03/2024 - 15/03/2024"
std::string span_label(const std::optional<DateSpan>& span, const std::vector<RangePreset>& presets,
                       const Date& today);
std::string bound_label(const std::optional<DateBound>& bound, const std::vector<DatePreset>& presets,
                        const Date& today);

std::optional<Date> parse_typed_date(std::string_view text);
std::optional<std::pair<Date, Date>> parse_typed_span(std::string_view text);

}  // namespace ui_core
