#include "os/timer_period.hpp"

namespace os {

std::expected<void, int> raise_timer_period(unsigned) { return {}; }

void restore_timer_period(unsigned) {}

}  // namespace os
