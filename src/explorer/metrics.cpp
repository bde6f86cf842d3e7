/*
 * Holds the size tables and the checks on them. A number's position in a table is the index its
 * accessor reads, so an entry added or moved must change in all three tables and in the accessors.
 */
#include "explorer/metrics.hpp"

#include <cmath>

namespace explorer {

ExplorerMetrics ExplorerMetrics::preset(std::uint8_t size) {
  static constexpr std::array<float, kCount> kCompact = {21, 12, 16, 10, 14, 15, 20, 12, 10, 6,  14,
                                                         5,  84, 210, 50, 26, 16, 26, 20, 8,  3,  23};
  static constexpr std::array<float, kCount> kNormal = {24, 13, 18,  11, 15, 17, 22, 13, 11, 8,   16,
                                                        6,  96, 240, 58, 30, 18, 30, 22, 10, 3.5, 26};
  static constexpr std::array<float, kCount> kLarge = {28, 15,  21,  12, 17, 19, 25, 15, 12, 10, 19,
                                                       7,  110, 280, 66, 34, 21, 34, 26, 12, 4,  30};
  ExplorerMetrics m;
  m.v = size == 0 ? kCompact : size == 1 ? kNormal : kLarge;
  return m;
}

bool ExplorerMetrics::eq(const ExplorerMetrics& a, const ExplorerMetrics& b) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!(a.v[i] == b.v[i])) return false;
  }
  return true;
}

bool ExplorerMetrics::card_widths_valid() const {
  // Indexes 12 and 13 are the smallest and largest card width: 96 and 240 pass, equal widths pass,
  // 300 and 240 do not.
  return !std::isnan(v[12]) && !std::isnan(v[13]) && v[12] <= v[13];
}

}  // namespace explorer
