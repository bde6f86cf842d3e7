#pragma once
// Text orderings and helpers the data view model sorts and cleans labels
// with. Every sort over them is stable.
#include <string>
#include <string_view>
#include <vector>

namespace dataview::text {

// Whether the Unicode case-folded form of `a` sorts before that of `b`
// (UTF-8 bytes, a prefix first). "B" and "b" are equal both ways, so labels
// that differ only in case keep their input order.
bool less_ignoring_case(std::string_view a, std::string_view b);

// Path order: element by element, each byte-wise; a list before the longer
// lists it begins.
bool path_less(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Keyed name order: a record without key before every record with one, keys
// byte-wise, then the names byte-wise.
bool keyed_name_less(std::string_view a_name, const std::string* a_key, std::string_view b_name,
                     const std::string* b_key);

// A copy of the text without its Unicode white-space characters; every
// other character (ill-formed bytes included) stays, in order.
std::string strip_whitespace(std::string_view text);

}  // namespace dataview::text
