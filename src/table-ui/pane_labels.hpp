#pragma once
// Pane-side label lists: the labelled entries with a remove button that the
// signals pane lists, and the laid-out lines of its detail card.
//
// Frame thread only. Each call shapes its labels with the font system passed
// in and keeps nothing; an empty input gives an empty list without
// allocating.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "text-engine/buffer.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/button.hpp"

namespace table {

using text_engine::FontSystem;

// One list item with its button. The button starts as the toolkit creates
// one: glyph "x", size 16, radius 6, not hovered, pressed or active,
// enabled; its rect is set by the pane's layout.
struct ButtonEntry {
  ui_core::Label label;
  ui_paint::IconButton button;
  bool flag = false;  // the item's own flag, carried for the pane
};

// One entry per (text, flag) item, in order, each label laid out within
// `max_width` (cut with "…" when wider).
std::vector<ButtonEntry> button_entries(std::span<const std::pair<std::string, bool>> items,
                                        const text_engine::Metrics& metrics, float max_width, FontSystem& fonts);

// One laid-out label per line, in order, each within `max_width`.
std::vector<ui_core::Label> detail_lines(std::span<const std::string> lines, const text_engine::Metrics& metrics,
                                         float max_width, FontSystem& fonts);

}  // namespace table
