/*
 * Turns menu items and the App's root windows into owned lists; the id list matches app.roots
 * position by position, while the geometry list can be shorter and names each root by index.
 */
#include "tavrin-client/menus.hpp"

namespace tavrin_client {

std::vector<ui_core::Label> menu_row_labels(std::span<const ui_core::MenuItem> items, const ui_core::MenuMetrics& style,
                                            text_engine::FontSystem& fonts) {
  std::vector<ui_core::Label> labels;
  labels.reserve(items.size());
  for (const ui_core::MenuItem& item : items) {
    ui_core::Label label = ui_core::Label::make(item.label, kMenuRowTextSize, style.row_height, fonts);
    label.max_width = style.content_width - kMenuRowWidthInset;
    label.layout(fonts);
    labels.push_back(std::move(label));
  }
  return labels;
}

std::vector<ui_shell::WindowId> root_window_ids(const ui_shell::App& app) {
  std::vector<ui_shell::WindowId> ids;
  ids.reserve(app.roots.size());
  // A root without a window still gives its stored window_id, so no later position shifts.
  for (const ui_shell::RootWindow& r : app.roots) ids.push_back(r.window ? r.window->id() : r.window_id);
  return ids;
}

WindowGeometry geometry_from(std::size_t root, std::optional<std::pair<int, int>> outer, std::uint32_t physical_w,
                             std::uint32_t physical_h, double scale) {
  // A zero, negative or NaN scale counts as 1, so nothing below divides by zero; at scale 1.5,
  // 1500 physical pixels become 1000 logical.
  const double s = scale > 0 ? scale : 1.0;
  WindowGeometry g;
  g.root = root;
  if (outer) {
    g.x = static_cast<float>(outer->first / s);
    g.y = static_cast<float>(outer->second / s);
  }
  g.width = static_cast<float>(physical_w / s);
  g.height = static_cast<float>(physical_h / s);
  return g;
}

std::vector<WindowGeometry> root_window_geometry(const ui_shell::App& app) {
  std::vector<WindowGeometry> out;
  for (std::size_t i = 0; i < app.roots.size(); ++i) {
    const auto& w = app.roots[i].window;
    // `i` still counts the skipped root: with windows at roots 0 and 2, the entries carry 0 and 2.
    if (!w) continue;
    const auto size = w->inner_size();
    out.push_back(geometry_from(i, w->outer_position(), size.width, size.height, w->scale_factor()));
  }
  return out;
}

}  // namespace tavrin_client
