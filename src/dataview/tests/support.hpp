#pragma once
// Helpers several dataview test files share.
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview_testing {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The ids of a field list, in order.
inline std::vector<std::string> ids(const std::vector<dataview::FieldSpec>& list) {
  std::vector<std::string> out;
  for (const auto& x : list) out.push_back(x.id);
  return out;
}

inline dataview::RowDraft node(std::string key, dataview::ValueMap cells, std::vector<dataview::RowDraft> children = {},
                               dataview::PivotFan fan = {}) {
  return dataview::RowDraft{std::move(key), std::move(children), std::move(cells), std::move(fan)};
}

}  // namespace dataview_testing
