// libFuzzer target: the agent tools' catalogue reply (the explorer's tool
// rows and their parameter trees).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavrin-explorer/graph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tavrin_explorer::parse_tool_catalogue(text);
  return 0;
}
