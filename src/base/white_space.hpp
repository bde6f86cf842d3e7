#pragma once
// Trimming by the Unicode White_Space property (its 25 code points) on UTF-8
// text, the rule every component that trims user or wire text shares.
//
// Pure functions returning views into caller-owned text. An ill-formed
// sequence is never white space: trimming stops at it, so malformed bytes
// (an overlong space, a stray 0x85 or 0xA0 byte) are kept, never eaten.

#include <string_view>

namespace base {

// Whether `c` has the White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
inline std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

// Whether the text holds a well-formed white-space character.
bool contains_white_space(std::string_view text);

}  // namespace base
