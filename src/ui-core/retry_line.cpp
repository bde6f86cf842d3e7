/*
 * Joins the names in one pass, picking each separator by position, then finishes the sentence.
 */
#include "ui-core/retry_line.hpp"

namespace ui_core {

std::string missing_line(std::span<const std::string> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  if (out.empty()) return {};
  // Only a to z changes, so a multi-byte first letter stays intact.
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out + " could not be loaded \u2014 retrying\u2026";
}

}  // namespace ui_core
