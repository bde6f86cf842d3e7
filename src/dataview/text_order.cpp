#include "dataview/text_order.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "text-engine/unicode.hpp"

namespace dataview::text {

bool less_ignoring_case(std::string_view a, std::string_view b) {
  return text_engine::fold_case(a) < text_engine::fold_case(b);
}

bool path_less(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

bool keyed_name_less(std::string_view a_name, const std::string* a_key, std::string_view b_name,
                     const std::string* b_key) {
  if (!a_key != !b_key) return !a_key;
  if (a_key && *a_key != *b_key) return *a_key < *b_key;
  return a_name < b_name;
}

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const base::utf8::Scalar s = base::utf8::scalar_at(text, at);
    if (!(s.valid && base::is_white_space(s.value))) out.append(text.substr(at, s.length));
    at += s.length;
  }
  return out;
}

}  // namespace dataview::text
