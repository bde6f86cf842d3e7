/*
 * Answers which root window lies under a screen point and adds numbered empty dashboards to a
 * window's viewer. The lookup over the application first copies each window's state into plain
 * probes, then lets the probe overload decide, so the choice itself needs no live window.
 */
#include "tavrin-client/root_lookup.hpp"

#include <fmt/format.h>

#include <vector>

#include "base/panic.hpp"
#include "tavrin-client/client_app.hpp"

namespace tavrin_client {

std::optional<std::size_t> root_window_at(std::span<const RootProbe> roots, double x, double y) {
  // The test runs before the decrement, so three probes are visited as 2, 1, 0 and an empty span
  // skips the loop.
  for (std::size_t i = roots.size(); i-- > 0;) {
    const RootProbe& r = roots[i];
    if (!r.flat || r.dialog_open || !r.position) continue;
    const auto [left, top] = *r.position;
    // With left 100 and width 50, x = 100 hits and x = 150 misses, so windows side by side never
    // both claim their shared edge.
    if (left <= x && x < left + r.width && top <= y && y < top + r.height) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> root_window_at(ui_shell::App& app, double x, double y) {
  std::vector<RootProbe> probes;
  probes.reserve(app.roots.size());
  for (ui_shell::RootWindow& root : app.roots) {
    RootProbe p;
    if (const ClientRoot* r = client_root(root)) {
      p.flat = r->viewer && r->viewer->focus_state();
      p.dialog_open = r->prompt.open;
    }
    if (root.window) {
      const auto [left, top] = root.window->outer_position();
      p.position = std::pair<double, double>{left, top};
      const auto size = root.window->inner_size();
      p.width = size.width;
      p.height = size.height;
    }
    // Pushed even when nothing could be read, so that probe indices stay equal to indices in
    // `app.roots`.
    probes.push_back(p);
  }
  return root_window_at(probes, x, y);
}

std::size_t add_dashboard(ui_shell::App& app, std::size_t index, bool activate) {
  ClientApp& c = client(app, "input");
  // 1
  ++c.dashboard_counter;
  std::string title = fmt::format("Dashboard {}", c.dashboard_counter);
  // 2
  TAVRIN_ASSERT(app.init != nullptr, "input after init");
  // 3-4
  TAVRIN_ASSERT(index < app.roots.size(), "add_dashboard: root window {} of {}", index, app.roots.size());
  ui_shell::RootWindow& root = app.roots[index];
  ClientRoot* r = client_root(root);
  TAVRIN_ASSERT(r != nullptr && r->viewer != nullptr, "add_dashboard: root window {} has a viewer", index);
  const std::size_t added = r->viewer->insert_dashboard(std::move(title), *c.look);
  // 5
  if (activate) {
    if (r->viewer->focus_state()) {
      r->viewer->activate(added);
    } else {
      r->viewer->select(added);
    }
  }
  // 6
  root.push_reason("input");
  return added;
}

}  // namespace tavrin_client
