// libFuzzer target: the session's server messages.
//
// The input is read as one WebSocket text frame from the service. Any input
// is a message or nothing, never a crash or a hang; the log form of an
// undecodable frame stays within its cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)auth::session::decode_server_message(text);
  // 300 characters, each escaped to at most 10 bytes, and the redactions.
  if (auth::session::undecodable_for_log(text).size() > 8192) std::abort();
  return 0;
}
