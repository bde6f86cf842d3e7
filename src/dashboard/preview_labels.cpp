/*
 * Keeps the shaped names in one vector addressed by position alone: inserting, moving and removing
 * shift the later entries, so a caller must mirror each change of its card list here before using
 * an index again.
 */
#include "dashboard/preview_labels.hpp"

#include <cmath>

#include "base/panic.hpp"

namespace dashboard {

void PreviewLabels::label(std::size_t index, std::uint64_t card_id, std::string name,
                          text_engine::FontSystem& fonts, float font_size, float line_height) {
  // An index equal to the size is allowed and appends.
  TAVRIN_ASSERT(index <= entries_.size(), "label index {} beyond {} labels", index, entries_.size());
  LabelEntry e;
  e.label = ui_core::Label::make(std::move(name), font_size, line_height, fonts);
  e.width = e.label.width(fonts) + 2.0f;
  e.card_id = card_id;
  const dashboard_scene::Approach hidden{0, 0, 0, kFadeRate, kFadeEpsilon};
  e.presence = hidden;
  e.highlight = hidden;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
}

void PreviewLabels::move_label(std::size_t from, std::size_t to) {
  if (from >= entries_.size() || to >= entries_.size() || from == to) return;
  LabelEntry moved = std::move(entries_[from]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` is a position after the erase: moving 0 to 2 in A B C gives B C A, with 2 now the end of
  // the shortened vector.
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

bool PreviewLabels::set_fades(std::size_t index, bool names_on, bool highlighted, double t) {
  if (index >= entries_.size()) return false;
  LabelEntry& e = entries_[index];
  // Both results are taken before they are combined, since `||` between the calls would skip the
  // highlight whenever the presence reported true.
  const bool a = e.presence.retarget(t, names_on || highlighted ? 1.0f : 0.0f);
  const bool b = e.highlight.retarget(t, highlighted ? 1.0f : 0.0f);
  return a || b;
}

float PreviewLabels::width_of(std::size_t index) const {
  if (index >= entries_.size()) return 0;
  const LabelEntry& e = entries_[index];
  // An unordered comparison (a NaN) keeps the natural width.
  return e.max_width < e.width ? e.max_width : e.width;
}

void PreviewLabels::remove(std::size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace dashboard
