#pragma once
// Incremental line-state highlighting.
//
// A `Highlighter` keeps, for one text, the state every line starts in under
// one `LineHighlighter` language. After an edit it re-scans from the first
// changed line and stops at the first line past the edited range whose end
// state matches what was stored, so typing costs a line or two while opening
// a block comment re-colours everything below, a budget of lines per call at
// a time. Owned by its editor, frame thread only; it never holds the text,
// which it reads through a `LineSource` on each refresh.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "text/highlight.hpp"

namespace text {

// The lines a highlighter reads (the editor's buffer).
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::uint64_t line_count() const = 0;
  virtual bool is_empty() const { return line_count() == 0; }
  // Line i without its line ending; i < line_count().
  virtual std::string_view line(std::uint64_t i) const = 0;
};

// One scanned line and its spans.
using LineSpans = std::pair<std::uint64_t, std::vector<HighlightSpan>>;

class Highlighter {
 public:
  Highlighter(const LineHighlighter& language, std::uint64_t line_count);

  void reset(std::uint64_t line_count);
  // `removed` lines from `first` were replaced by `inserted` lines.
  void lines_changed(std::uint64_t first, std::uint64_t removed, std::uint64_t inserted);
  // Re-scans dirty lines (at most `budget` when `limited`), appending one
  // result per scanned line; true when dirty lines remain.
  bool refresh_lines(const LineSource& lines, bool limited, std::uint64_t budget,
                     std::vector<LineSpans>& results);

  const LineHighlighter& language() const { return *language_; }
  bool dirty() const { return dirty_; }
  std::uint64_t first_dirty() const { return first_dirty_; }
  std::uint64_t dirty_end() const { return dirty_end_; }
  const std::vector<std::uint32_t>& states() const { return states_; }

 private:
  const LineHighlighter* language_;
  std::vector<std::uint32_t> states_;  // states_[i]: the state line i starts in (i >= 1)
  bool dirty_ = true;
  std::uint64_t first_dirty_ = 0;
  std::uint64_t dirty_end_ = 0;
};

}  // namespace text
