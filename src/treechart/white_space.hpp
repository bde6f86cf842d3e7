#pragma once
// Trimming by the Unicode White_Space property, on UTF-8 text (internal to
// treechart). Malformed bytes are never white space.
#include <cstddef>
#include <string_view>

namespace treechart::white_space {

// Length in bytes of the white-space character at s[i], or 0.
std::size_t at(std::string_view s, std::size_t i);

std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

}  // namespace treechart::white_space
