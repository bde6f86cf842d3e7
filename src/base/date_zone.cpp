// Zone-aware date texts over the IANA database (date/tz and the system
// tzdata). Kept apart from date.cpp so that only this unit includes tz.h.
#include <date/date.h>
#include <date/tz.h>

#include <chrono>

#include "base/date.hpp"

namespace base {

std::string next_fire_label(std::int64_t at_ms, std::int64_t now_ms, TimeZone zone) {
  constexpr std::int64_t kMin = -377'705'023'201'000, kMax = 253'402'207'200'000;
  if (at_ms < kMin || at_ms > kMax || now_ms < kMin || now_ms > kMax) return {};
  // Whole seconds toward zero: the remainder is dropped.
  const date::sys_seconds at{std::chrono::seconds{at_ms / 1000}};
  const date::sys_seconds now{std::chrono::seconds{now_ms / 1000}};
  const auto local = [zone](date::sys_seconds t) {
    const auto offset = zone == nullptr ? std::chrono::seconds{0} : zone->get_info(t).offset;
    return date::local_seconds{t.time_since_epoch() + offset};
  };
  const date::local_seconds a = local(at);
  const date::local_seconds n = local(now);
  const auto days_ahead = (date::floor<date::days>(a) - date::floor<date::days>(n)).count();
  const bool this_week = days_ahead >= 1 && days_ahead <= 6;
  const char* format = days_ahead == 0 ? "%H:%M" : this_week ? "%a %H:%M" : "%d %b %H:%M";
  std::string text = date::format(format, a);
  if (days_ahead != 0 && !this_week && text.size() > 1 && text[0] == '0') {
    text.erase(0, 1);  // "%-d": the day without its leading zero
  }
  return text;
}

}  // namespace base
