#pragma once
// Menu entries and window lists: small builders that turn the App's state
// into the entries menus, the control host and the window code consume.
// Each produces new owned records in the order given and changes nothing.
// (The Hub window's channel menu builds its own entries: hub-slot's
// hub_window.hpp.) Frame thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client {

struct DashboardChoice {
  std::uint64_t id = 0;
  std::string name;
};
// "dash:{id}" per dashboard, labelled with its name, then "new" ("New
// dashboard…"); no icon, state 1.
std::vector<ui_core::MenuItem> dashboard_picker_items(std::span<const DashboardChoice> dashboards);

// The menu row labels of `items`, in order: size 13, the style's row height
// as line height, at most the style's content width less 20 wide (longer
// labels end in "…"). The picker's labels replace the App's menu rows.
inline constexpr float kMenuRowTextSize = 13;
inline constexpr float kMenuRowWidthInset = 20;
std::vector<ui_core::Label> menu_row_labels(std::span<const ui_core::MenuItem> items, const ui_core::MenuMetrics& style,
                                            text_engine::FontSystem& fonts);

struct DashboardInfo {
  std::string doc_id;
  std::string name;
  bool selected = false;
};
struct DescribedDashboard {
  std::uint64_t key = 0;
  std::optional<std::string> title;
  std::string fallback;
};
struct ControlRow {
  std::string display_name;
  std::string doc_id;
  std::uint64_t key = 0;
  bool selected = false;
  friend bool operator==(const ControlRow&, const ControlRow&) = default;
};
// Position by position over the shorter list: the display name from the
// first described dashboard with the same key (its title, else its
// fallback); the info's own name is dropped.
std::vector<ControlRow> control_listing(std::span<const DashboardInfo> infos,
                                        std::span<const DescribedDashboard> described);

// Every root window's id, in the App's order.
std::vector<ui_shell::WindowId> root_window_ids(const ui_shell::App& app);

struct WindowGeometry {
  std::size_t root = 0;
  float x = 0, y = 0, width = 0, height = 0;  // logical
};
// Outer position and inner size in logical units ((0, 0) for an unreadable
// position).
WindowGeometry geometry_from(std::size_t root, std::optional<std::pair<int, int>> outer, std::uint32_t physical_w,
                             std::uint32_t physical_h, double scale);
std::vector<WindowGeometry> root_window_geometry(const ui_shell::App& app);

}  // namespace tavrin_client
