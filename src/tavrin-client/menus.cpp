#include "tavrin-client/menus.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace tavrin_client {

std::vector<ui_core::MenuItem> dashboard_picker_items(std::span<const DashboardChoice> dashboards) {
  std::vector<ui_core::MenuItem> items;
  items.reserve(dashboards.size() + 1);
  for (const DashboardChoice& d : dashboards) items.push_back({fmt::format("dash:{}", d.id), d.name, {}, true});
  items.push_back({"new", "New dashboard\xE2\x80\xA6", {}, true});
  return items;
}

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

std::vector<ControlRow> control_listing(std::span<const DashboardInfo> infos,
                                        std::span<const DescribedDashboard> described) {
  const std::size_t n = std::min(infos.size(), described.size());
  std::vector<ControlRow> rows;
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto first = std::find_if(described.begin(), described.end(),
                                    [&](const DescribedDashboard& d) { return d.key == described[i].key; });
    const DescribedDashboard& d = *first;  // i itself matches, so one is always found
    rows.push_back({d.title ? *d.title : d.fallback, infos[i].doc_id, described[i].key, infos[i].selected});
  }
  return rows;
}

std::vector<ui_shell::WindowId> root_window_ids(const ui_shell::App& app) {
  std::vector<ui_shell::WindowId> ids;
  ids.reserve(app.roots.size());
  for (const ui_shell::RootWindow& r : app.roots) ids.push_back(r.window ? r.window->id() : r.window_id);
  return ids;
}

WindowGeometry geometry_from(std::size_t root, std::optional<std::pair<int, int>> outer, std::uint32_t physical_w,
                             std::uint32_t physical_h, double scale) {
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
    if (!w) continue;
    const auto size = w->inner_size();
    out.push_back(geometry_from(i, w->outer_position(), size.width, size.height, w->scale_factor()));
  }
  return out;
}

}  // namespace tavrin_client
