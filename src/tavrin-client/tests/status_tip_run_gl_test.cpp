// The status icon's tooltip of a data view pane, as a user meets it: the
// real client in mock mode, Risk opened flat from the front card, the
// pointer moved onto the status icon of its left pane's grid and left
// there. The tip shows after its half-second wait with no further input:
// nothing but the pane's own wish for a later frame wakes the loop (the
// script's waits draw no frame of their own, and the run's clock moves
// only with the frames drawn).
#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <vector>

#include "dashboard/viewer.hpp"
#include "dataview-tab/dvtab.hpp"
#include "docking/dashboard_content.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace status_tip_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::kFrontCard;
using served_run::open_flat;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;
using Tip = dataview_pane::DataViewPane::Tooltip;

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

// The open dashboard's leftmost data view tab.
dataview_tab::DvTab* left_tab(ui_shell::App& app) {
  dashboard::Viewer& v = viewer(app);
  if (!v.selected || *v.selected >= v.dashboards.size()) return nullptr;
  docking::DashboardContent* content = v.dashboards[*v.selected].content.get();
  dataview_tab::DvTab* found = nullptr;
  for (const docking::PanelId pid : content->panel_ids()) {
    std::any any = content->content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    auto* tab = dynamic_cast<dataview_tab::DvTab*>((*box)->selected_content());
    if (tab != nullptr && (found == nullptr || tab->bounds.x < found->bounds.x)) found = tab;
  }
  return found;
}

bool icon_shown(ui_shell::App& app) {
  const dataview_tab::DvTab* tab = left_tab(app);
  return open_flat(app) && tab != nullptr && tab->bounds.width > 0 && tab->pane.status_hover_rect.width > 0 &&
         tab->pane.table_visible() && !tab->pane.in_empty_state();
}

// The pointer moved onto the middle of the status icon.
std::vector<ShellInputEvent> onto_icon(ui_shell::App& app) {
  const dataview_tab::DvTab* tab = left_tab(app);
  const ui_paint::Rect r = tab->pane.status_hover_rect;
  return {pointer(K::PointerMoved, tab->bounds.x + r.x + r.width / 2, tab->bounds.y + r.y + r.height / 2)};
}

const char* tip_name(Tip t) {
  switch (t) {
    case Tip::None: return "none";
    case Tip::Hovering: return "waiting";
    case Tip::Shown: return "shown";
  }
  return "?";
}

// The process clock when the pointer was moved onto the icon.
double moved_at = 0;

class StatusTipRun : public RunFolder {
 protected:
  StatusTipRun() : RunFolder("TAVRIN_STATUS_TIP_DIR", "status-tip") {}
};

TEST_F(StatusTipRun, TheStatusIconsTipShowsAfterItsWaitWithNoFurtherInput) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     moved_at = dashboard_scene::process_clock_ms();
                     return onto_icon(app);
                   },
                   false, icon_shown, 30});
  // The pointer rests. From the move on, the waits draw no frame of their
  // own: only the pane's wish for a later frame moves the clock on.
  steps.push_back({[](ui_shell::App& app) {
                     const double waited = dashboard_scene::process_clock_ms() - moved_at;
                     std::fprintf(stderr, "[test] after the wait, the tip: %s, half a second on: %s\n",
                                  tip_name(left_tab(app)->pane.tooltip_state), waited >= 500 ? "yes" : "no");
                     return std::vector<ShellInputEvent>{};
                   },
                   false, [](ui_shell::App& app) { return left_tab(app)->pane.tooltip_state == Tip::Shown; }, 1});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(90, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after the wait, the tip: shown, half a second on: yes\n");
}

}  // namespace status_tip_run
}  // namespace tavrin_client
