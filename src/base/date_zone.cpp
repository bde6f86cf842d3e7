// Zone-aware date texts over the IANA database (date/tz and the system
// tzdata). Kept apart from date.cpp so that only this unit includes tz.h.
#include <date/date.h>
#include <date/tz.h>

#include <chrono>

#include "base/date.hpp"

namespace base {

namespace {

constexpr std::int64_t kMinMs = -377'705'023'201'000, kMaxMs = 253'402'207'200'000;

date::local_seconds local_time(date::sys_seconds t, TimeZone zone) {
  const auto offset = zone == nullptr ? std::chrono::seconds{0} : zone->get_info(t).offset;
  return date::local_seconds{t.time_since_epoch() + offset};
}

// "%-d": the day of a formatted text without its leading zero.
void drop_day_zero(std::string& text) {
  if (text.size() > 1 && text[0] == '0') text.erase(0, 1);
}

}  // namespace

std::string next_fire_label(std::int64_t at_ms, std::int64_t now_ms, TimeZone zone) {
  if (at_ms < kMinMs || at_ms > kMaxMs || now_ms < kMinMs || now_ms > kMaxMs) return {};
  // Whole seconds toward zero: the remainder is dropped.
  const date::sys_seconds at{std::chrono::seconds{at_ms / 1000}};
  const date::sys_seconds now{std::chrono::seconds{now_ms / 1000}};
  const date::local_seconds a = local_time(at, zone);
  const date::local_seconds n = local_time(now, zone);
  const auto days_ahead = (date::floor<date::days>(a) - date::floor<date::days>(n)).count();
  const bool this_week = days_ahead >= 1 && days_ahead <= 6;
  const char* format = days_ahead == 0 ? "%H:%M" : this_week ? "%a %H:%M" : "%d %b %H:%M";
  std::string text = date::format(format, a);
  if (days_ahead != 0 && !this_week) drop_day_zero(text);
  return text;
}

std::string date_time_text(std::int64_t at_ms, TimeZone zone) {
  if (at_ms < kMinMs || at_ms > kMaxMs) return {};
  const date::sys_seconds at = date::floor<std::chrono::seconds>(date::sys_time<std::chrono::milliseconds>{
      std::chrono::milliseconds{at_ms}});
  std::string text = date::format("%d %b %Y %H:%M:%S", local_time(at, zone));
  drop_day_zero(text);
  return text;
}

TimeZone system_time_zone() {
  try {
    return date::current_zone();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace base
