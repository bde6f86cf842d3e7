// Pane-side label lists.
#include "table-ui/pane_labels.hpp"

namespace table {
namespace {

ui_core::Label laid_out(const std::string& text, const text_engine::Metrics& metrics, float max_width,
                        FontSystem& fonts) {
  auto label = ui_core::Label::make(text, metrics.font_size, metrics.line_height, fonts);
  label.max_width = max_width;
  label.layout(fonts);
  return label;
}

}  // namespace

std::vector<ButtonEntry> button_entries(std::span<const std::pair<std::string, bool>> items,
                                        const text_engine::Metrics& metrics, float max_width, FontSystem& fonts) {
  std::vector<ButtonEntry> out;
  if (items.empty()) return out;
  out.reserve(items.size());
  for (const auto& [text, flag] : items) {
    ButtonEntry entry{.label = laid_out(text, metrics, max_width, fonts), .button = {}, .flag = flag};
    entry.button.icon = "x";
    entry.button.icon_size = 16.0f;
    entry.button.radius = 6.0f;
    entry.button.hover = false;
    entry.button.pressed = false;
    entry.button.active = false;
    entry.button.enabled = 1;
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<ui_core::Label> detail_lines(std::span<const std::string> lines, const text_engine::Metrics& metrics,
                                         float max_width, FontSystem& fonts) {
  std::vector<ui_core::Label> out;
  if (lines.empty()) return out;
  out.reserve(lines.size());
  for (const std::string& line : lines) out.push_back(laid_out(line, metrics, max_width, fonts));
  return out;
}

}  // namespace table
