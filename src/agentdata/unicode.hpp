#pragma once
// The small Unicode needs of the data store: white space trimming (the
// Unicode White_Space set), lower-casing (ICU, root locale; ICU stays inside
// unicode.cpp) and UTF-8 decoding into scalar values for LIKE. Pure; any
// thread.
#include <string>
#include <string_view>
#include <vector>

namespace agentdata {

bool is_unicode_white_space(char32_t c);
// The text without Unicode white space at either end (a slice of the input).
std::string_view trim_unicode(std::string_view text);
// Full Unicode lower case (root locale).
std::string lower_unicode(std::string_view text);
// Scalar values of UTF-8 text; each invalid byte decodes as U+FFFD.
std::vector<char32_t> utf8_scalars(std::string_view text);

}  // namespace agentdata
