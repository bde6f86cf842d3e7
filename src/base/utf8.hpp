#pragma once
// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates (U+D800 to
// U+DFFF), nothing above U+10FFFF. Validation, decoding forwards and
// backwards, and encoding; the one implementation every component uses.
//
// Pure functions on caller-owned text. Decoding never fails and never reads
// past the text: an ill-formed sequence reads as U+FFFD over one byte, so a
// loop over `decode` always advances and visits every byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// One sequence of a text: the scalar value it encodes and its length in
// bytes. `valid` is false for an ill-formed sequence, which then stands for
// U+FFFD over one byte.
struct Scalar {
  char32_t value = kReplacement;
  std::uint8_t length = 1;
  bool valid = false;
};

// The sequence starting at byte `at` (at < text.size()).
Scalar scalar_at(std::string_view text, std::size_t at);
// The sequence ending just before byte `end` (0 < end <= text.size()): the
// well-formed sequence of up to four bytes that ends there, else the byte
// before `end` as an ill-formed one.
Scalar scalar_before(std::string_view text, std::size_t end);

// The scalar at `at`, advancing `at` past it (one byte for an ill-formed
// sequence, which gives U+FFFD).
inline char32_t decode(std::string_view text, std::size_t& at) {
  const Scalar s = scalar_at(text, at);
  at += s.length;
  return s.value;
}

// Whether the whole text is well-formed.
bool is_valid(std::string_view text);

// The scalar of a text that is exactly one well-formed sequence; none for
// the empty text, several scalars or an ill-formed sequence.
std::optional<char32_t> single_scalar(std::string_view text);

// The size in bytes of the first `count` characters of `text` (all of it
// when shorter), a character being any byte other than a continuation byte
// with the continuation bytes after it. Cutting there never splits a
// well-formed sequence, and ill-formed bytes need no decoding to count.
std::size_t prefix_size(std::string_view text, std::size_t count);

// Appends `c` encoded; a value that is not a scalar value (a surrogate or
// above U+10FFFF) appends U+FFFD.
void append(std::string& out, char32_t c);

}  // namespace base::utf8
