#pragma once
// One diagnostic line of the document host on standard error ("[persist]
// ..." lines and the like). Callers escape outside text with base/debug.
#include <cstdio>
#include <string>
#include <string_view>

namespace document_host {

// The line and its line feed go out in one write: standard error is
// unbuffered and other threads log to it too, so a feed written apart
// could land after another thread's record and join the two lines.
inline void eprint(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace document_host
