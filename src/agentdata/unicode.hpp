#pragma once
// The small Unicode needs of the data store: lower-casing (ICU, root
// locale; ICU stays inside unicode.cpp) and UTF-8 decoding into scalar values
// for LIKE. Trimming is base::trim_white_space. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace agentdata {

// Full Unicode lower case (root locale).
std::string lower_unicode(std::string_view text);
// Scalar values of UTF-8 text; each invalid byte decodes as U+FFFD.
std::vector<char32_t> utf8_scalars(std::string_view text);

}  // namespace agentdata
