#pragma once
// The value scale: tick values at round steps (`nice_ticks`) and their
// labels with as many decimals as the step needs and grouped thousands
// (`tick_text`). Pure; `tick_entries` measures on the frame thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text-engine/font_system.hpp"

namespace chart {

struct TickEntry {
  std::string text;
  double value = 0;
  float width = 0;
  friend bool operator==(const TickEntry&, const TickEntry&) = default;
};

namespace scale {

// The multiples of a nice step (1, 2, 5 or 10 times a power of ten) in
// [lo, hi], ascending.
std::vector<double> nice_ticks(double lo, double hi, unsigned n);
// The value in fixed notation with the decimals the step needs, thousands
// grouped with ",".
std::string tick_text(double value, double step);
std::vector<TickEntry> tick_entries(std::span<const double> values, double step, bool percent, float font_size,
                                    float line_height, text_engine::FontSystem& fonts);

}  // namespace scale
}  // namespace chart
