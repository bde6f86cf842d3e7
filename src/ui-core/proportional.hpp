#pragma once
// Proportional fitting: divides a length among items that each would like
// a preferred length. Items keep their preferred lengths when they fit;
// otherwise they shrink in proportion, never below a floor (an item that
// prefers less than the floor keeps its preference), and the positions are
// snapped to the pixel grid without gaps. Pure.
#include <span>
#include <utility>
#include <vector>

namespace ui_core::proportional {

// (offset, length) per item, offsets from 0; `scale` device pixels per unit.
std::vector<std::pair<float, float>> fit(float total, std::span<const float> preferred, float floor, float scale);

}  // namespace ui_core::proportional
