#pragma once
// One diagnostic line of the document host on standard error ("[persist]
// ..." lines and the like). Callers escape outside text with base/debug.
#include <cstdio>
#include <string_view>

namespace document_host {

inline void eprint(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace document_host
