#pragma once
// The raw embedded font files as the build linked them (generated table).
// Read-only data with static storage; safe from any thread.
#include <cstddef>

namespace text_engine::detail {

struct EmbeddedBlob {
  const char* file;
  const unsigned char* begin;
  const unsigned char* end;
};

inline constexpr std::size_t kEmbeddedBlobCount = 12;
extern const EmbeddedBlob kEmbeddedBlobs[kEmbeddedBlobCount];

}  // namespace text_engine::detail
