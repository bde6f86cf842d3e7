#pragma once
// Pane-side label lists: the laid-out lines of the signals pane's detail
// card and of its notices.
//
// Frame thread only. Each call shapes its labels with the font system passed
// in and keeps nothing; an empty input gives an empty list without
// allocating.
#include <span>
#include <string>
#include <vector>

#include "text-engine/buffer.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"

namespace table {

using text_engine::FontSystem;

// One laid-out label per line, in order, each within `max_width`.
std::vector<ui_core::Label> detail_lines(std::span<const std::string> lines, const text_engine::Metrics& metrics,
                                         float max_width, FontSystem& fonts);

}  // namespace table
