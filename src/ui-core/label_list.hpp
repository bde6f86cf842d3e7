#pragma once
// Label lists: one laid-out, never shortened `Label` per text, for text a
// pane draws line by line or item by item (dialog lines, button captions,
// the choices of a pending question). Each label is shaped when its list is
// built; owners keep the list and rebuild it only when its texts change.
// Frame thread.
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui-core/label.hpp"

namespace ui_core {

// (font size, line height)
using LabelSize = std::pair<float, float>;

std::vector<Label> labels_for_texts(std::span<const std::string> texts, LabelSize metrics, FontSystem& fonts);

// The labels of a question's choices, made from each choice's display text.
template <class Choice, class DisplayText>
std::vector<Label> labels_for_choices(std::span<const Choice> choices, DisplayText display_text, LabelSize metrics,
                                      FontSystem& fonts) {
  std::vector<Label> out;
  out.reserve(choices.size());
  for (const Choice& c : choices) {
    Label l = Label::make(std::string(display_text(c)), metrics.first, metrics.second, fonts);
    l.max_width = std::numeric_limits<float>::infinity();
    l.layout(fonts);
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace ui_core
