// libFuzzer target: markdown as the hub and the explorer show it: the
// source cut into chunks, and every chunk's inline runs (emphasis, code,
// links, images). The chunks must hold the source's lines in order; nothing
// may crash, hang or recurse without bound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markdown/chunks.hpp"
#include "markdown/inline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto chunks = markdown::split_chunks(text);
  std::uint64_t next_line = 0;
  for (const markdown::Chunk& c : chunks) {
    if (c.first_line < next_line) std::abort();
    next_line = c.first_line + c.line_count;
    (void)markdown::parse_inline(c.text, markdown::InlineParams{});
  }
  (void)markdown::parse_inline(text, markdown::InlineParams{});
  return 0;
}
