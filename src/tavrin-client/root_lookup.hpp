#pragma once
// Root window lookup and new dashboards: which root window lies under a
// screen point (the cross-window pane drag asks), and a new empty dashboard
// in a root window's viewer (the launcher's "New dashboard" and the wire
// pump). Frame thread only.
#include <cstddef>
#include <optional>
#include <span>

#include "ui-shell/app.hpp"

namespace tavrin_client {

// What the lookup reads of one root window.
struct RootProbe {
  bool flat = false;         // the viewer shows a dashboard flat (1:1)
  bool dialog_open = false;  // the window's prompt is open
  std::optional<std::pair<double, double>> position;  // inner top-left, screen pixels; none: unreadable
  double width = 0, height = 0;
};

// The last window (later windows lie above earlier ones) that shows a flat
// dashboard, has no dialog open and contains (x, y), right and bottom edges
// excluded.
std::optional<std::size_t> root_window_at(std::span<const RootProbe> roots, double x, double y);
std::optional<std::size_t> root_window_at(ui_shell::App& app, double x, double y);

// Adds "Dashboard {n}" (n the raised dashboard counter) to the viewer of
// root window `index`, activating it when a dashboard is shown flat or else
// selecting it when `activate` is set; pushes "input". Answers its index in
// the viewer.
std::size_t add_dashboard(ui_shell::App& app, std::size_t index, bool activate);

}  // namespace tavrin_client
