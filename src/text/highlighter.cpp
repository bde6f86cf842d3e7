/*
 * Brings line start states up to date after an edit by carrying each scanned line's end state into
 * the next line. lines_changed only splices the state table and widens the dirty range; scanning
 * waits for refresh_lines, which appends spans to the caller's list. The table keeps at least one
 * entry, even for an empty text.
 */
#include "text/highlighter.hpp"

#include <algorithm>
#include <limits>

namespace text {

Highlighter::Highlighter(const LineHighlighter& language, std::uint64_t line_count)
    : language_(&language) {
  reset(line_count);
}

void Highlighter::reset(std::uint64_t line_count) {
  states_.assign(std::max<std::uint64_t>(line_count, 1), language_->initial_state());
  dirty_ = true;
  first_dirty_ = 0;
  dirty_end_ = states_.size();
}

void Highlighter::lines_changed(std::uint64_t first, std::uint64_t removed, std::uint64_t inserted) {
  const std::uint32_t initial = language_->initial_state();
  if (states_.empty()) states_.push_back(initial);
  const std::uint64_t len = states_.size();
  first = std::min(first, len - 1);
  // Clamping removed before adding keeps the sum from overflowing and stop inside the table.
  const std::uint64_t stop = first + std::min(removed, len - first);
  // The state the first changed line starts in comes from the line above,
  // which the edit did not touch.
  const std::uint32_t saved = states_[first];
  states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(first),
                states_.begin() + static_cast<std::ptrdiff_t>(stop));
  states_.insert(states_.begin() + static_cast<std::ptrdiff_t>(first), inserted, initial);
  if (states_.empty()) states_.push_back(initial);
  if (first < states_.size()) states_[first] = saved;

  // An older bound below the edit moves with the lines it bounded.
  std::uint64_t shifted = dirty_ ? dirty_end_ : 0;
  // With a bound of 10, replacing one line at 2 by three gives stop 3 and a new bound of 10 + 3 -
  // 1 = 12.
  if (shifted > stop) shifted = shifted + inserted - (stop - first);
  dirty_end_ = std::min<std::uint64_t>(states_.size(), std::max({first + 1, first + inserted, shifted}));
  first_dirty_ = dirty_ ? std::min(first_dirty_, first) : first;
  dirty_ = true;
}

bool Highlighter::refresh_lines(const LineSource& lines, bool limited, std::uint64_t budget,
                                std::vector<LineSpans>& results) {
  if (!dirty_) return false;
  const std::uint64_t n = lines.line_count();
  std::uint64_t i = first_dirty_;
  // A table of another size no longer maps onto the text's lines, so scanning restarts at the top.
  if (states_.size() != n) {
    reset(n);
    i = 0;
  }
  std::uint64_t left = limited ? budget : std::numeric_limits<std::uint64_t>::max();
  while (i < n) {
    if (left == 0) {
      first_dirty_ = i;
      return true;
    }
    --left;
    const std::uint32_t state_in = i == 0 ? language_->initial_state() : states_[i];
    std::vector<HighlightSpan> spans;
    const std::uint32_t state_out = language_->highlight_line(lines.line(i), state_in, spans);
    results.emplace_back(i, std::move(spans));
    // The last line has no successor, and going on would index past the table.
    if (i + 1 == n) break;
    if (i + 1 >= dirty_end_ && states_[i + 1] == state_out) break;
    states_[i + 1] = state_out;
    ++i;
  }
  dirty_ = false;
  dirty_end_ = 0;
  return false;
}

}  // namespace text
