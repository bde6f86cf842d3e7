// libFuzzer target: the YAML subset reader of tree chart documents.
//
// Any input must come back as a document or one error with a line inside the
// text, never a crash, a hang or unbounded recursion.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "treechart/yaml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = treechart::yaml::parse(text);
  if (!doc) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (doc.error().line < 1 || doc.error().line > lines) std::abort();
    (void)doc.error().display();
  }
  return 0;
}
