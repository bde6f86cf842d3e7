// Scripted-run steps that reach a data view tab's Configure view dialog the
// way a user does: once a click on a card (`click_card`) has opened its
// dashboard flat, a click on the "dots-three" button of the header of the
// pane holding the first data view tab opens the tab menu there, and a
// click on the menu's "Configure…" entry opens the dialog.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <vector>

#include "dashboard/viewer.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"

#include "scripted_client.hpp"

namespace tavrin_client::scripted_client {

namespace configure_detail {

inline std::vector<ShellInputEvent> click(float x, float y) {
  using K = ShellInputEvent::Kind;
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

// The first tab box of the dashboard open in the main window that holds a
// data view tab (none when no dashboard is open or none holds one).
inline tabpane::TabBox* first_data_view_box(ui_shell::App& app) {
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (!v.selected || *v.selected >= v.dashboards.size()) return nullptr;
  docking::DashboardContent& content = *v.dashboards[*v.selected].content;
  for (const docking::PanelId pid : content.panel_ids()) {
    std::any any = content.content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    for (const auto& item : (*box)->state.tabs.items) {
      const auto ids = item.value.content ? item.value.content->ids() : std::nullopt;
      if (ids && ids->first == "dataview.v1") return *box;
    }
  }
  return nullptr;
}

}  // namespace configure_detail

// The main window shows a dashboard open flat, its opening over, with the
// header of the pane `click_configure_button` clicks laid out.
inline bool dashboard_open_flat(ui_shell::App& app) {
  RootDashboards* d = main_dashboards(app);
  if (d == nullptr || d->viewer().mode().mode != dashboard::ViewerMode::Flat) return false;
  const tabpane::TabBox* box = configure_detail::first_data_view_box(app);
  return box != nullptr && box->state.header.width > 0;
}

// A press and release on the "dots-three" button of the header of the pane
// that holds the first data view tab of the dashboard open in the main
// window, where that header was last laid out. The button configures the
// pane's front tab: the step fails when that is no data view.
inline std::vector<ShellInputEvent> click_configure_button(ui_shell::App& app) {
  tabpane::TabBox* box = configure_detail::first_data_view_box(app);
  if (box == nullptr) {
    ADD_FAILURE() << "no data view tab in the dashboard open in the main window";
    return {};
  }
  const auto front = box->active_instance_id();
  bool front_is_data_view = false;
  for (const auto& item : box->state.tabs.items) {
    const auto ids = item.value.content ? item.value.content->ids() : std::nullopt;
    if (ids && front && ids->second == *front) front_is_data_view = ids->first == "dataview.v1";
  }
  if (!front_is_data_view) {
    ADD_FAILURE() << "the front tab of the pane is no data view";
    return {};
  }
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  const auto rects = tabpane::header::button_rects(box->state, box->look(main_dashboards(app)->ctx()));
  for (std::size_t i = 0; box->kit->buttons && i < box->kit->buttons->size() && i < rects.size(); ++i) {
    const tabpane::PanelButton& b = (*box->kit->buttons)[i];
    if (b.kind != tabpane::PanelButton::Kind::Action || b.action != "dataview:configure") continue;
    // The header was last laid out either where the pointer meets the
    // dashboard (the window's content area) or where the viewer records
    // it (from its own origin).
    const docking::Rect area = v.content_rect(1.0f);
    const bool recorded = v.dashboards[*v.selected].content->inner_bounds().x < area.x;
    const ui_paint::Rect r = rects[i];
    return configure_detail::click((recorded ? area.x : 0) + r.x + r.width / 2,
                                   (recorded ? area.y : 0) + r.y + r.height / 2);
  }
  ADD_FAILURE() << "the pane's header has no configure button";
  return {};
}

// A click on the open tab menu's first entry, "Configure…".
inline std::vector<ShellInputEvent> pick_configure(ui_shell::App& app) {
  const ui_core::Menu& menu = client_root(app.roots[0])->modal.menu;
  if (!menu.open) {
    ADD_FAILURE() << "the tab menu did not open";
    return {};
  }
  if (menu.items.empty() || menu.items.front().label != "Configure…") {
    ADD_FAILURE() << "the tab menu's first entry is not Configure…";
    return {};
  }
  const ui_core::Rect window{0, 0, 1600, 900};
  for (float y = menu.anchor.second; y < 900; y += 2) {
    const auto [hit, index] = menu.item_at(menu.anchor.first + 20, y, modal_menu_metrics(), window);
    if (hit && index == 0) return configure_detail::click(menu.anchor.first + 20, y + 4);
  }
  ADD_FAILURE() << "no point on the menu's first entry";
  return {};
}

}  // namespace tavrin_client::scripted_client
