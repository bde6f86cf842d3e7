// libFuzzer target: the user service's directory reply.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavrin-user/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only a reply that decodes has its users converted; both results are discarded, so a failure
  // shows only as a crash, uncaught exception or sanitizer report.
  if (auto entries = tavrin::asset::decode_user_directory(text)) {
    for (const auto& e : entries->users) (void)tavrin_user::wire::user_from_wire(e);
  }
  return 0;
}
