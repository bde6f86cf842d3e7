#pragma once
// Menu entries and window lists: small builders that turn the App's state
// into the entries menus and the window code consume.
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

// The menu row labels of `items`, in order: size 13, the style's row height
// as line height, at most the style's content width less 20 wide (longer
// labels end in "…"). The modal host's menu rows are laid out with them
// (the dashboard pick's entries: tab_verbs.hpp).
inline constexpr float kMenuRowTextSize = 13;
inline constexpr float kMenuRowWidthInset = 20;
std::vector<ui_core::Label> menu_row_labels(std::span<const ui_core::MenuItem> items, const ui_core::MenuMetrics& style,
                                            text_engine::FontSystem& fonts);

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
