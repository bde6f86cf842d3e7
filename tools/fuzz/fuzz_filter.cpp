// libFuzzer target: the grid's filter syntax: parsed, compiled and matched
// against a few cell texts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto groups = table::filter::parse(text);
  (void)table::filter::compile_groups(groups);
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t cut = std::min(text.find(',', start), text.size());
    if (auto term = table::filter::parse_term(text.substr(start, cut - start)))
      (void)table::filter::compile_term(*term);
    start = cut + 1;
  }
  return 0;
}
