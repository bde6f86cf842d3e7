/*
 * Works byte by byte in one pass: UTF-8 multi-byte characters match nothing in the set and pass
 * unchanged, and a CRLF pair yields two spaces.
 */
#include "tavrin-hub/markdown_escape.hpp"

namespace tavrin_hub {

std::string escape_markdown(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\`*_{}[]<>()#+-.!|~&=:";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      out.push_back(' ');
      continue;
    }
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace tavrin_hub
