/*
 * Ignores the period and reports success, so raising and restoring keep no state here.
 */
#include "os/timer_period.hpp"

namespace os {

std::expected<void, int> raise_timer_period(unsigned) { return {}; }

void restore_timer_period(unsigned) {}

std::string_view timer_period_effect() {
  return "this system's timers already resolve below a millisecond, so nothing is changed";
}

}  // namespace os
