/*
 * Finds a built-in document's text by id. The first lookup builds a table from id length to the
 * run of blobs with that length, and later lookups compare only inside that run. This holds while
 * the blobs stay sorted by id length and no id is longer than kLongestId, which sizes the table.
 */
#include <array>
#include <cstring>

#include "explorer-core/catalogue.hpp"
#include "explorer-core/document_blobs.hpp"

namespace explorer_core::catalogue {

namespace {

using detail::kDocumentBlobCount;
using detail::kDocumentBlobs;

inline constexpr std::size_t kLongestId = 43;

// For each id length, the first candidate and how many share that length.
struct LengthSpan {
  // A byte is enough for 57 blobs, whose positions run from 0 to 56.
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};

const std::array<LengthSpan, kLongestId + 1>& spans() {
  static const std::array<LengthSpan, kLongestId + 1> table = [] {
    std::array<LengthSpan, kLongestId + 1> t{};
    for (std::size_t i = 0; i < kDocumentBlobCount; ++i) {
      const std::size_t n = std::strlen(kDocumentBlobs[i].id);
      if (t[n].count == 0) t[n].first = static_cast<std::uint8_t>(i);
      ++t[n].count;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::optional<std::string_view> document_text(std::string_view id) {
  if (id.size() > kLongestId) return std::nullopt;
  const LengthSpan span = spans()[id.size()];
  // A length that no blob has leaves count at 0, so the loop body never runs.
  for (std::size_t i = span.first; i < std::size_t{span.first} + span.count; ++i) {
    const detail::DocumentBlob& doc = kDocumentBlobs[i];
    if (std::memcmp(doc.id, id.data(), id.size()) == 0) {
      return std::string_view(doc.begin, static_cast<std::size_t>(doc.end - doc.begin));
    }
  }
  return std::nullopt;
}

const std::vector<std::string_view>& document_ids() {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> out;
    out.reserve(kDocumentBlobCount);
    for (const auto& doc : kDocumentBlobs) out.emplace_back(doc.id);
    return out;
  }();
  return ids;
}

}  // namespace explorer_core::catalogue
