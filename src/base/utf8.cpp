/*
 * Decodes, validates, counts and encodes UTF-8 on top of one forward decoder. Backward decoding
 * finds a candidate start and hands it to that decoder, and validation and the single-character
 * test use its result as well. Only prefix counting works from byte patterns alone. No state is
 * kept between calls.
 */
#include "base/utf8.hpp"

namespace base::utf8 {

Scalar scalar_at(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  const unsigned char c = p[0];
  if (c < 0x80) return {c, 1, true};
  std::uint8_t len = 0;
  char32_t cp = 0;
  // The bounds of the second byte rule out overlong forms, surrogates and
  // values above U+10FFFF without decoding first.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    // E0 A0 80 is U+0800, the first value needing three bytes; below, ED 9F BF is U+D7FF, the last
    // before the surrogates.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the ends of the four-byte range.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  // The length test must come first, as it keeps p[1] and the loop below inside the text.
  if (left < len || p[1] < lo || p[1] > hi) return {};
  for (std::uint8_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {};
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, len, true};
}

Scalar scalar_before(std::string_view text, std::size_t end) {
  // Step back over at most three continuation bytes to a lead byte, then
  // decode forwards: the sequence counts only when it ends exactly at `end`.
  std::size_t start = end - 1;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  while (start > 0 && end - start < 4 && (byte(start) & 0xC0) == 0x80) --start;
  const Scalar s = scalar_at(text, start);
  // For E2 82 AC 80 with end 4, start reaches 0 but the sequence has length 3, so the last byte is
  // ill-formed.
  if (s.valid && start + s.length == end) return s;
  return {};
}

bool is_valid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Most text the client checks is ASCII: step over it without decoding.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Scalar s = scalar_at(text, at);
    if (!s.valid) return false;
    at += s.length;
  }
  return true;
}

std::optional<char32_t> single_scalar(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Scalar s = scalar_at(text, 0);
  if (!s.valid || s.length != text.size()) return std::nullopt;
  return s.value;
}

std::size_t prefix_size(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    // The first byte is taken whatever it is, so stray continuation bytes still advance.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // U+1F600 becomes F0 9F 98 80.
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace base::utf8
