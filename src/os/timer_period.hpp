#pragma once
// System timer period.
//
// The shell asks for a 1 ms timer period at start and releases it at exit so
// that short sleeps and waits are not rounded up to a coarse scheduler tick.
// Linux timers already resolve well below 1 ms, so both calls succeed without
// doing anything; the calls stay so the shell's start and exit read the same
// on every platform.
#include <expected>
#include <string_view>

namespace os {

// Requests the period; the error is the OS's return code.
std::expected<void, int> raise_timer_period(unsigned period_ms);
// Releases a period raised earlier with the same value.
void restore_timer_period(unsigned period_ms);

// What a granted request does on this platform, in words for the shell's
// start-up line (no trailing punctuation).
std::string_view timer_period_effect();

}  // namespace os
