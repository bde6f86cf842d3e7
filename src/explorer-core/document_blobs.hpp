#pragma once
// The built-in documents as the generated source lays them out (internal to
// explorer-core): one entry per document in the lookup's order, by id length
// and then as listed in CMakeLists.txt.
#include <cstddef>

namespace explorer_core::catalogue::detail {

struct DocumentBlob {
  const char* id;
  const char* begin;
  const char* end;
};

inline constexpr std::size_t kDocumentBlobCount = 57;
extern const DocumentBlob kDocumentBlobs[kDocumentBlobCount];

}  // namespace explorer_core::catalogue::detail
