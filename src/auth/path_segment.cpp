/*
 * Turns outside text into a single path segment, or refuses it with a `SegmentError` that
 * `segment_error_text` puts into words. The dot forms need a refusal of their own, because dots
 * are unreserved and would pass through unencoded.
 */
#include "auth/path_segment.hpp"

namespace auth::rest {

namespace {

constexpr bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::expected<std::string, SegmentError> path_segment(std::string_view text) {
  if (text.empty()) return std::unexpected(SegmentError::Empty);
  if (text == "." || text == "..") return std::unexpected(SegmentError::DotSegment);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: "/" is 0x2F, so 2 and 15 give "%2F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string_view segment_error_text(SegmentError e) {
  switch (e) {
    case SegmentError::Empty: return "empty path segment";
    case SegmentError::DotSegment: return "dot path segment";
  }
  return "bad path segment";
}

}  // namespace auth::rest
