/*
 * Trims and searches text one decoded character at a time, moving a byte offset and returning
 * views cut at it.
 */
#include "base/white_space.hpp"

#include "base/utf8.hpp"

namespace base {

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Scalar s = utf8::scalar_at(text, at);
    if (!s.valid || !is_white_space(s.value)) break;
    at += s.length;
  }
  return text.substr(at);
}

std::string_view trim_white_space_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const utf8::Scalar s = utf8::scalar_before(text, end);
    if (!s.valid || !is_white_space(s.value)) break;
    end -= s.length;
  }
  return text.substr(0, end);
}

bool contains_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Scalar s = utf8::scalar_at(text, at);
    if (s.valid && is_white_space(s.value)) return true;
    // An ill-formed byte has length 1, so in "\xff\t" the scan moves on and finds the tab.
    at += s.length;
  }
  return false;
}

}  // namespace base
