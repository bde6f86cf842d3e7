/*
 * Turns Unix seconds into the market clock line and the system zone's calendar date.
 * `MarketClocks::make` resolves the zones up front; `labels` and `local_date` then convert each
 * instant through `to_local`. A null zone means UTC all the way through, so a failed lookup gives
 * UTC times rather than an error.
 */
#include "tavrin-client/clocks.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include <chrono>

namespace tavrin_client {

namespace {

using Seconds = date::sys_seconds;

// The instant as a local time in `zone` (UTC when null), with the zone's
// abbreviation.
struct Local {
  date::local_seconds time;
  std::string abbreviation;
};

Local to_local(TimeZone zone, Seconds t) {
  if (zone == nullptr) return {date::local_seconds{t.time_since_epoch()}, "UTC"};
  // Offset and abbreviation are looked up for this very instant, so daylight saving follows the
  // date: London in July gets +3600 s and "BST", in January 0 and "GMT".
  const date::sys_info info = zone->get_info(t);
  return {date::local_seconds{t.time_since_epoch() + info.offset}, info.abbrev};
}

}  // namespace

TimeZone zone_by_name(std::string_view name) {
  try {
    // `locate_zone` throws for a name the database lacks; the catch turns that into null.
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::optional<std::string> system_zone_name() {
  try {
    const date::time_zone* z = date::current_zone();
    if (z == nullptr) return std::nullopt;
    return std::string(z->name());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TimeZone system_zone(const SystemZoneName& source) {
  // An empty `std::function` would throw when called, so it counts as no name.
  const auto name = source ? source() : std::nullopt;
  return name ? zone_by_name(*name) : nullptr;
}

MarketClock MarketClock::resolve(const MarketRow& row) {
  MarketClock c;
  c.name = row.name;
  c.code = row.code;
  c.exchange = row.exchange;
  c.zone = zone_by_name(row.zone);
  c.open.assign(row.open.begin(), row.open.end());
  return c;
}

// The results index `MARKETS`, so its order and these numbers must change together.
std::size_t home_market(const std::optional<std::string>& zone_name) {
  if (zone_name == "Asia/Tokyo") return 0;
  if (zone_name == "America/New_York") return 2;
  return 1;
}

MarketClocks MarketClocks::make(const SystemZoneName& source) {
  MarketClocks m;
  const std::optional<std::string> name = source ? source() : std::nullopt;
  m.home = home_market(name);
  m.local = name ? zone_by_name(*name) : nullptr;
  for (const MarketRow& row : MARKETS) m.markets.push_back(MarketClock::resolve(row));
  return m;
}

std::vector<ClockLabel> MarketClocks::labels(std::int64_t unix_seconds, std::uint32_t) const {
  std::vector<ClockLabel> out;
  out.reserve(markets.size());
  const Seconds now{std::chrono::seconds{unix_seconds}};
  for (std::size_t i = 0; i < markets.size(); ++i) {
    const MarketClock& m = markets[i];
    const Local local = to_local(m.zone, now);
    // Floor, not truncation, keeps the time of day non-negative for instants before 1970 too.
    const auto day = date::floor<date::days>(local.time);
    const date::hh_mm_ss<std::chrono::seconds> tod{local.time - day};
    const unsigned weekday = date::weekday{day}.iso_encoding();  // Monday 1 .. Sunday 7
    bool open = false;
    if (weekday <= 5) {
      const auto minute = static_cast<std::uint32_t>(tod.hours().count() * 60 + tod.minutes().count());
      for (const auto& [start, end] : m.open) {
        // The end minute is already closed: Tokyo at 11:30 is minute 690, outside [540, 690), and
        // opens again at 750, 12:30.
        if (start <= minute && minute < end) {
          open = true;
          break;
        }
      }
    }
    ClockLabel l;
    l.time = fmt::format("{:02}:{:02}", tod.hours().count(), tod.minutes().count());
    l.label = fmt::format("{} \xC2\xB7 {} \xC2\xB7 {} {}", m.name, local.abbreviation, m.exchange,
                          open ? "open" : "closed");
    l.name = m.name;
    l.code = m.code;
    l.home = i == home;
    out.push_back(std::move(l));
  }
  return out;
}

base::CivilDate MarketClocks::local_date(std::int64_t unix_seconds) const {
  const Local t = to_local(local, Seconds{std::chrono::seconds{unix_seconds}});
  const date::year_month_day ymd{date::floor<date::days>(t.time)};
  return {static_cast<std::int32_t>(int(ymd.year())), unsigned(ymd.month()), unsigned(ymd.day())};
}

}  // namespace tavrin_client
