/*
 * Escapes and caps outside text for log lines through base::log_safe.
 */
#include "hub/hub.hpp"

#include "base/debug.hpp"

namespace hub {

std::string log_text(std::string_view text) { return base::log_safe(text, kLogTextCap); }

}  // namespace hub
