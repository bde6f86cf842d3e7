// libFuzzer target: the user service's images (PNG and JPEG) under the
// pixel cap. A decoded image must be exactly what its size says and never
// more pixels than the cap; anything else is an error, never a crash, a
// hang or an allocation past the cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "identity-core/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // A small cap, so the fuzzer reaches the refusal as well as the decode.
  constexpr std::uint64_t kCap = 1u << 16;
  for (auto decoded : {identity_core::decode_image(bytes, kCap), identity_core::decode_png(bytes, kCap),
                       identity_core::decode_jpeg(bytes, kCap)}) {
    if (!decoded) continue;
    const std::uint64_t pixels = std::uint64_t{decoded->width} * decoded->height;
    if (pixels == 0 || pixels > kCap) std::abort();
    if (decoded->pixels.size() != pixels * 4) std::abort();
  }
  return 0;
}
