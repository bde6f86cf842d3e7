// libFuzzer target: the editor's line highlighters (JSON, YAML, SQL). Each
// line's spans must lie within the line, in increasing, non-overlapping
// order, whatever state the line above left; nothing may crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "text/highlight.hpp"

namespace {

void run(const text::LineHighlighter& lang, std::string_view source) {
  std::uint32_t state = lang.initial_state();
  std::vector<text::HighlightSpan> spans;
  std::size_t start = 0;
  while (start <= source.size()) {
    const std::size_t end = std::min(source.find('\n', start), source.size());
    const std::string_view line = source.substr(start, end - start);
    spans.clear();
    state = lang.highlight_line(line, state, spans);
    std::uint64_t at = 0;
    for (const auto& s : spans) {
      if (s.start < at || s.end < s.start || s.end > line.size()) std::abort();
      at = s.end;
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  run(text::highlight::json(), text);
  run(text::highlight::yaml(), text);
  run(text::highlight::sql(), text);
  return 0;
}
