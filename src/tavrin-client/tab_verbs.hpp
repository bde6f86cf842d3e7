#pragma once
// Tab-pane verbs and the dashboard menu: the verbs the tab boxes of a root
// window's dashboards raised open the modal host's popup menu (the tab menu
// of a data view tab, the list of a tab strip's tabs), the dashboard pick
// asks on which dashboard a feed is to be shown, and the entry the user
// chose reaches the data view host (configure, follow a feed, a pane-kind
// swap, a tab brought to the front) or the pick's answer.
//
// Frame thread only. The data view host (`dvhost`) then reconciles the
// window's data view tabs with the one configure-view dialog.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/layout.hpp"
#include "dataview-tab/dvhost.hpp"
#include "docking/dashboard_content.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "ui-core/registry.hpp"

namespace tavrin_client {

// One open dashboard of a viewer as the data view host reaches it: its
// tab boxes are keyed by their panel id in decimal.
class EntryDashboard final : public dataview_tab::dvhost::HostedDashboard {
 public:
  EntryDashboard(dashboard::DashboardEntry& entry, const docking::PanelCtx& ctx) : entry_(entry), ctx_(ctx) {}
  std::uint64_t id() const override { return entry_.id; }
  void visit_tabs(const std::function<bool(std::string_view id, ui_core::TabContent& tab)>& visit) override;
  bool select_tab(std::string_view box_key, std::uint64_t tab_id) override;
  std::optional<dataview_tab::dvhost::Replaced> replace_tab(std::string_view id,
                                                            std::unique_ptr<ui_core::TabContent> with) override;
  void mark_dirty() override { entry_.dirty = true; }

 private:
  dashboard::DashboardEntry& entry_;
  const docking::PanelCtx& ctx_;
};

// Takes the verbs the tab boxes of `dashboards` raised (dashboards in
// order, components in the order of their ids) and opens the host's menu
// at (x, y) for the last data view tab asking to be configured or, over
// it, the last tab strip asking for its list. Unrouted verbs are written
// to standard error (through `say`). True when a menu opened.
bool route_verbs(ModalHost& host, std::span<dashboard::DashboardEntry> dashboards, float x, float y,
                 const ui_core::ComponentRegistry* registry, const std::function<void(std::string_view)>& say);

// The dashboard pick for a feed (channel, topic): the window's dashboards
// (id and name, in order) and "New dashboard…". The menu keeps its own copy
// of (channel, topic), so a caller that was refused (false, nothing kept:
// the host has a modal open) still holds them and asks again later.
struct DashboardName {
  std::uint64_t id = 0;
  std::string name;
};
bool open_dashboard_menu(ModalHost& host, std::string_view channel, std::string_view topic,
                         std::span<const DashboardName> dashboards, float x, float y);

// Acts on the entry the user chose in the host's menu, against the menu's
// context: configure and follow verbs, a pane-kind pick and a tab brought
// to the front go to the data view host's state; a dashboard pick's answer
// stays in the host. True when a choice was taken.
bool take_menu_choice(ModalHost& host, dataview_tab::dvhost::HostState& dv);

}  // namespace tavrin_client
