/*
 * Ends the process for a refused start, reporting through the log or straight to standard error.
 */
#include "tavrin-client/refusal.hpp"

#include <cstdio>
#include <cstdlib>

#include "tavrin-client/logging.hpp"

namespace tavrin_client {

void refuse(const Refusal& refusal) {
  if (refusal.channel == RefusalChannel::Logged) fatal_exit_str(refusal.exit_code, refusal.message);
  std::string line = refusal.message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Skips atexit handlers and static destructors, so nothing registered there runs on this path.
  std::_Exit(refusal.exit_code);
}

}  // namespace tavrin_client
