#pragma once
// Market clocks and time labels.
//
// The main window's clock line shows Tokyo, London and New York with their
// local time, zone abbreviation and whether the exchange is open. The slot
// pump rebuilds the labels on the first pump of every new minute and hands
// them to the viewer, which redraws only when a field changed. (The Signals
// list's next-fire text, `next_fire_label`, lives with the civil-date
// helpers in base/date.)
//
// Frame thread only. Zones come from the IANA database (date/tz) and are
// resolved once when the `App` is built; the system zone is read through a
// seam (`SystemZoneName`) so tests decide it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date.hpp"

namespace tavrin_client {

// A zone of the time-zone database; null is UTC.
using TimeZone = base::TimeZone;

// The zone with that IANA name; UTC (null) when the database does not hold it.
TimeZone zone_by_name(std::string_view name);
// The system zone's IANA name, when it can be determined and has one.
using SystemZoneName = std::function<std::optional<std::string>()>;
std::optional<std::string> system_zone_name();
// The system zone; UTC (null) when it cannot be determined.
TimeZone system_zone(const SystemZoneName& source = system_zone_name);

struct MarketRow {
  std::string_view name, code, zone, exchange;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> open;  // minutes of the local day, [start, end)
};

inline constexpr std::pair<std::uint32_t, std::uint32_t> kTokyoHours[] = {{540, 690}, {750, 930}};
inline constexpr std::pair<std::uint32_t, std::uint32_t> kLondonHours[] = {{480, 990}};
inline constexpr std::pair<std::uint32_t, std::uint32_t> kNewYorkHours[] = {{570, 960}};
inline constexpr std::array<MarketRow, 3> MARKETS{{
    {"Tokyo", "TYO", "Asia/Tokyo", "TSE", kTokyoHours},
    {"London", "LON", "Europe/London", "LSE", kLondonHours},
    {"New York", "NYC", "America/New_York", "NYSE", kNewYorkHours},
}};

struct MarketClock {
  std::string_view name, code, exchange;
  TimeZone zone = nullptr;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;

  static MarketClock resolve(const MarketRow& row);
};

// One entry of the clock line. Name and code point into `MARKETS`.
struct ClockLabel {
  std::string time;   // "%H:%M"
  std::string label;  // "{name} · {abbreviation} · {exchange} {open|closed}"
  std::string_view name, code;
  bool home = false;
  friend bool operator==(const ClockLabel&, const ClockLabel&) = default;
};

struct MarketClocks {
  std::optional<std::int64_t> last_minute;  // Unix seconds / 60, rounded down
  std::vector<MarketClock> markets;
  std::size_t home = 1;
  // The system zone, whose calendar date the minute tick follows (UTC,
  // null, when the system names none the database holds).
  TimeZone local = nullptr;

  // The three markets; home from the system zone ("Asia/Tokyo" 0,
  // "America/New_York" 2, anything else, or none, 1).
  static MarketClocks make(const SystemZoneName& source = system_zone_name);
  std::vector<ClockLabel> labels(std::int64_t unix_seconds, std::uint32_t nanos) const;
  // The calendar date of the instant in the system zone.
  base::CivilDate local_date(std::int64_t unix_seconds) const;
};

// The home index a system zone name picks.
std::size_t home_market(const std::optional<std::string>& zone_name);

}  // namespace tavrin_client
