// libFuzzer target: the JSON text reader.
//
// Any input must come back as a value or an error, never a crash, a hang or
// unbounded recursion. What is parsed must write back to text that parses to
// an equal value, and skipping must agree with parsing wherever no nesting
// limit is involved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = json::parse(text);
  auto span = json::value_text(text);
  if (parsed) {
    // Parsing succeeded, so the same text is one well-formed value.
    if (!span) std::abort();
    const std::string compact = json::to_text(*parsed);
    auto again = json::parse(compact);
    if (!again || !json::value_eq(*parsed, *again)) std::abort();
    if (json::to_text(*again) != compact) std::abort();
    auto pretty = json::parse(json::to_pretty_text(*parsed));
    if (!pretty || !json::value_eq(*parsed, *pretty)) std::abort();
  } else if (parsed.error().message != "recursion limit exceeded" &&
             parsed.error().message != "invalid unicode code point" &&
             parsed.error().message != "lone leading surrogate in hex escape" &&
             parsed.error().message != "unexpected end of hex escape") {
    // Skipping checks the same syntax (but not nesting, UTF-8 or surrogates).
    if (span) std::abort();
  }
  return 0;
}
