/*
 * Compares labels by their case-folded bytes and copies text without its white space, decoding one
 * scalar at a time.
 */
#include "dataview/text_order.hpp"

#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "text-engine/unicode.hpp"

namespace dataview::text {

bool less_ignoring_case(std::string_view a, std::string_view b) {
  return text_engine::fold_case(a) < text_engine::fold_case(b);
}

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const base::utf8::Scalar s = base::utf8::scalar_at(text, at);
    // Ill-formed bytes are not tested as white space, so they are copied unchanged.
    if (!(s.valid && base::is_white_space(s.value))) out.append(text.substr(at, s.length));
    at += s.length;
  }
  return out;
}

}  // namespace dataview::text
