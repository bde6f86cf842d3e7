// Pane-side label lists.
#include "table-ui/pane_labels.hpp"

namespace table {
namespace {

ui_core::Label laid_out(const std::string& text, const text_engine::Metrics& metrics, float max_width,
                        FontSystem& fonts) {
  auto label = ui_core::Label::make(text, metrics.font_size, metrics.line_height, fonts);
  // Set before `layout`, which runs once here, so the text is laid out against this width.
  label.max_width = max_width;
  label.layout(fonts);
  return label;
}

}  // namespace

std::vector<ui_core::Label> detail_lines(std::span<const std::string> lines, const text_engine::Metrics& metrics,
                                         float max_width, FontSystem& fonts) {
  std::vector<ui_core::Label> out;
  // Returns before any shaping or allocation. Otherwise the list is reserved in one go, so the
  // labels are not moved while it fills.
  if (lines.empty()) return out;
  out.reserve(lines.size());
  for (const std::string& line : lines) out.push_back(laid_out(line, metrics, max_width, fonts));
  return out;
}

}  // namespace table
