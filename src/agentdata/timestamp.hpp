#pragma once
// The data store's time-stamp texts: "YYYY-MM-DD HH:MM:SS" in UTC, and a
// lenient reader that takes a blank or "T" between date and time and reads
// any piece that is not a number as 0 (month and day as 1). Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace agentdata {

// Milliseconds since 1970-01-01 UTC, floored to the second.
std::string format_time(std::int64_t ms);
// Never fails; arithmetic saturates at the 64-bit limits.
std::int64_t parse_time(std::string_view text);

}  // namespace agentdata
