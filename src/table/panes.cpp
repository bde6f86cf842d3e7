/*
 * Supplies density presets, pivot labels, the other sorted fields' ids and the filter strip's
 * height.
 */
#include "table/panes.hpp"

#include <algorithm>

namespace table {

GridDensity GridDensity::preset(std::uint64_t index) {
  static constexpr GridDensity kPresets[3] = {
      {12.5f, 18.0f, 28.0f, 8.0f, 11.5f, 16.0f, 11.0f, 15.0f},
      {14.0f, 20.0f, 30.0f, 10.0f, 13.0f, 18.0f, 12.0f, 17.0f},
      {16.0f, 23.0f, 33.0f, 14.0f, 15.0f, 21.0f, 13.5f, 19.0f},
  };
  // An index above 2 gives the last preset.
  return kPresets[std::min<std::uint64_t>(index, 2)];
}

std::vector<std::string> pivot_key_labels(std::span<const PivotKey> keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const PivotKey& k : keys) {
    std::string s;
    for (std::size_t i = 0; i < k.size(); ++i) {
      // The dot goes before every part but the first, so [A, B] gives A.B and an empty key still
      // gets a label, keeping labels aligned with keys.
      if (i) s += '.';
      s += k[i];
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> other_sorted_fields(std::span<const FieldSpec> fields, std::string_view clicked_id) {
  std::vector<std::string> out;
  for (const FieldSpec& f : fields)
    if (f.id != clicked_id && f.sort_order && f.sort_order->kind() != SortOrder::None) out.push_back(f.id);
  return out;
}

float strip_band_height(float open, float height) {
  // Clamping keeps the band within its range. Open 0.25 with height 32 gives 0.15625 x 40 = 6.25.
  const float t = std::clamp(open, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t) * (height + 8.0f);
}

}  // namespace table
