#pragma once
// Text orderings and helpers the data view model sorts and cleans labels
// with. Every sort over them is stable.
#include <string>
#include <string_view>

namespace dataview::text {

// Whether the Unicode case-folded form of `a` sorts before that of `b`
// (UTF-8 bytes, a prefix first). "B" and "b" are equal both ways, so labels
// that differ only in case keep their input order.
bool less_ignoring_case(std::string_view a, std::string_view b);

// A copy of the text without its Unicode white-space characters; every
// other character (ill-formed bytes included) stays, in order.
std::string strip_whitespace(std::string_view text);

}  // namespace dataview::text
