// A dashboard's docked panes, as a user meets them: the real client in
// mock mode, Risk (two panes side by side) opened flat from the front card.
//
//  - The maximise button grows its pane over the whole dashboard (the
//    others slide out of view) and turns into the restore button; pressed
//    again, the pane goes back to its place among the others.
//  - The close button fades its pane out and takes it out of the layout;
//    the panes left share the dashboard between them, and no window opens
//    for it (as one does for a pane popped out).
//  - The gap between the two panes is a divider: over it the pointer shows
//    the column resize shape, and dragging it gives the left pane the
//    width the right one loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app-loop/input.hpp"
#include "dashboard/viewer.hpp"
#include "docking/dashboard_content.hpp"
#include "docking/pane.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace docked_pane_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::kFrontCard;
using served_run::open_flat;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

docking::DockPane* open_pane(ui_shell::App& app) {
  dashboard::Viewer& v = viewer(app);
  if (!v.selected || *v.selected >= v.dashboards.size()) return nullptr;
  return dynamic_cast<docking::DockPane*>(v.dashboards[*v.selected].content.get());
}

tabpane::TabBox* box_of(docking::DockPane& pane, docking::PanelId id) {
  docking::PanelContent* content = pane.content_of_mut(id);
  if (content == nullptr) return nullptr;
  std::any any = content->as_any();
  auto** box = std::any_cast<tabpane::TabBox*>(&any);
  return box != nullptr ? *box : nullptr;
}

std::optional<ui_paint::Rect> rect_of(docking::DockPane& pane, docking::PanelId id) {
  for (const docking::LeafRect& r : pane.panel_rects())
    if (r.id == id) return r.rect;
  return std::nullopt;
}

// The leftmost pane of the open dashboard (the one the steps press on).
std::optional<docking::PanelId> left_pane(ui_shell::App& app) {
  docking::DockPane* pane = open_pane(app);
  if (pane == nullptr) return std::nullopt;
  std::optional<docking::PanelId> out;
  float left = 0;
  for (const docking::LeafRect& r : pane->panel_rects()) {
    if (!out || r.rect.x < left) {
      out = r.id;
      left = r.rect.x;
    }
  }
  return out;
}

// The header button of the pane whose icon is one of `icons`, as drawn
// this frame.
const tabpane::HeaderButton* button(ui_shell::App& app, docking::PanelId id, std::vector<std::string> icons) {
  docking::DockPane* pane = open_pane(app);
  tabpane::TabBox* box = pane != nullptr ? box_of(*pane, id) : nullptr;
  if (box == nullptr) return nullptr;
  for (const tabpane::HeaderButton& b : box->state.buttons)
    for (const std::string& icon : icons)
      if (b.icon == icon && b.rect.width > 0 && b.rect.height > 0) return &b;
  return nullptr;
}

std::vector<ShellInputEvent> press_button(ui_shell::App& app, docking::PanelId id, std::vector<std::string> icons,
                                          const char* what) {
  const tabpane::HeaderButton* b = button(app, id, std::move(icons));
  if (b == nullptr) {
    std::fprintf(stderr, "[test] no %s button on the pane\n", what);
    return {};
  }
  std::fprintf(stderr, "[test] pressing the pane's %s button\n", what);
  return click({b->rect.x + b->rect.width / 2, b->rect.y + b->rect.height / 2});
}

bool same_rect(const ui_paint::Rect& a, const ui_paint::Rect& b) {
  return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.width - b.width) < 1 &&
         std::fabs(a.height - b.height) < 1;
}

// No zoom on its way: the pane is maximised all the way, or not at all.
bool settled(ui_shell::App& app) {
  docking::DockPane* pane = open_pane(app);
  return pane != nullptr && !pane->zoom_animating();
}

class DockedPaneRun : public RunFolder {
 protected:
  DockedPaneRun() : RunFolder("TAVRIN_DOCKED_PANE_DIR", "docked-pane") {}
};

// What the steps remember between them.
std::optional<docking::PanelId> pressed_pane;
std::optional<ui_paint::Rect> docked_rect;
std::size_t panes_before = 0;

// Says where the pressed pane stands against the dashboard's whole area,
// and which of the two icons its zoom button shows.
std::vector<ShellInputEvent> say_zoom(ui_shell::App& app, const char* when) {
  docking::DockPane* pane = open_pane(app);
  const std::optional<ui_paint::Rect> r = rect_of(*pane, *pressed_pane);
  const char* where = !r                                   ? "gone"
                      : same_rect(*r, pane->inner_bounds()) ? "the whole dashboard"
                      : docked_rect && same_rect(*r, *docked_rect) ? "its own place"
                                                                  : "elsewhere";
  const char* icon = button(app, *pressed_pane, {"arrows-in-simple"}) != nullptr   ? "restore"
                     : button(app, *pressed_pane, {"arrows-out-simple"}) != nullptr ? "maximise"
                                                                                      : "none";
  std::fprintf(stderr, "[test] %s: the pane fills %s, its button shows %s\n", when, where, icon);
  return {};
}

TEST_F(DockedPaneRun, TheMaximiseButtonGrowsItsPaneOverTheDashboardAndPressedAgainPutsItBack) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     pressed_pane = left_pane(app);
                     docked_rect = rect_of(*open_pane(app), *pressed_pane);
                     std::fprintf(stderr, "[test] Risk is open with %zu panes\n", open_pane(app)->panel_ids().size());
                     say_zoom(app, "docked");
                     return press_button(app, *pressed_pane, {"arrows-out-simple"}, "maximise");
                   },
                   true,
                   [](ui_shell::App& app) {
                     return open_flat(app) && left_pane(app) && open_pane(app)->panel_ids().size() > 1 &&
                            button(app, *left_pane(app), {"arrows-out-simple"}) != nullptr && settled(app);
                   },
                   30});
  steps.push_back({[](ui_shell::App& app) {
                     say_zoom(app, "maximised");
                     return press_button(app, *pressed_pane, {"arrows-in-simple"}, "restore");
                   },
                   true, settled, 30});
  steps.push_back({[](ui_shell::App& app) { return say_zoom(app, "restored"); }, true, settled, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] docked: the pane fills its own place, its button shows maximise\n"
              "(.|\n)*\\[test\\] maximised: the pane fills the whole dashboard, its button shows restore\n"
              "(.|\n)*\\[test\\] restored: the pane fills its own place, its button shows maximise\n");
}

// Says how many panes the dashboard holds, whether the pressed one is among
// them, whether the others cover the dashboard's width between them, and
// how many windows are open (a closed pane opens none of its own).
std::vector<ShellInputEvent> say_panes(ui_shell::App& app, const char* when) {
  docking::DockPane* pane = open_pane(app);
  const std::vector<docking::PanelId> ids = pane->panel_ids();
  bool kept = false;
  for (const docking::PanelId id : ids) kept = kept || id == *pressed_pane;
  float left = 1e9f, right = -1e9f;
  for (const docking::LeafRect& r : pane->panel_rects()) {
    left = std::min(left, r.rect.x);
    right = std::max(right, r.rect.x + r.rect.width);
  }
  const ui_paint::Rect b = pane->inner_bounds();
  const bool spans = std::fabs(left - b.x) < 1 && std::fabs(right - (b.x + b.width)) < 1;
  std::fprintf(stderr, "[test] %s: %s panes, the pressed one %s, the panes %s the dashboard's width, %zu window%s\n",
               when, ids.size() + 1 == panes_before ? "one pane fewer" : ids.size() == panes_before ? "as many" : "other",
               kept ? "kept" : "gone", spans ? "span" : "leave a gap in", app.roots.size(),
               app.roots.size() == 1 ? "" : "s");
  return {};
}

TEST_F(DockedPaneRun, TheCloseButtonFadesItsPaneOutAndTheOthersTakeItsRoom) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     pressed_pane = left_pane(app);
                     panes_before = open_pane(app)->panel_ids().size();
                     say_panes(app, "before");
                     return press_button(app, *pressed_pane, {"x"}, "close");
                   },
                   true,
                   [](ui_shell::App& app) {
                     return open_flat(app) && left_pane(app) && open_pane(app)->panel_ids().size() > 1 &&
                            button(app, *left_pane(app), {"x"}) != nullptr && settled(app);
                   },
                   30});
  steps.push_back({[](ui_shell::App& app) { return say_panes(app, "after"); }, true,
                   [](ui_shell::App& app) { return open_pane(app)->closing().empty(); }, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] before: as many panes, the pressed one kept, the panes span the dashboard's width, 1 window\n"
              "(.|\n)*\\[test\\] pressing the pane's close button\n"
              "(.|\n)*\\[test\\] after: one pane fewer panes, the pressed one gone, the panes span the "
              "dashboard's width, 1 window\n");
}

// The pane right of the left one, and the point in the middle of the gap
// between them (where the divider lies).
std::optional<docking::PanelId> right_pane(ui_shell::App& app) {
  docking::DockPane* pane = open_pane(app);
  const std::optional<docking::PanelId> left = left_pane(app);
  if (pane == nullptr || !left) return std::nullopt;
  for (const docking::LeafRect& r : pane->panel_rects())
    if (r.id != *left) return r.id;
  return std::nullopt;
}

std::optional<At> gap_point(ui_shell::App& app) {
  docking::DockPane* pane = open_pane(app);
  const std::optional<docking::PanelId> left = left_pane(app), right = right_pane(app);
  if (pane == nullptr || !left || !right) return std::nullopt;
  const ui_paint::Rect a = *rect_of(*pane, *left), b = *rect_of(*pane, *right);
  if (!(b.x > a.x + a.width - 1)) return std::nullopt;  // not side by side
  return At{(a.x + a.width + b.x) / 2, a.y + a.height / 2};
}

constexpr float kDividerMove = 200;
std::optional<ui_paint::Rect> left_before, right_before;

TEST_F(DockedPaneRun, DraggingTheDividerBetweenTwoPanesGivesTheLeftOneTheWidthTheRightOneLoses) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     const At at = *gap_point(app);
                     return std::vector<ShellInputEvent>{pointer(K::PointerMoved, at.x, at.y)};
                   },
                   true,
                   [](ui_shell::App& app) {
                     return open_flat(app) && open_pane(app)->panel_ids().size() == 2 && gap_point(app) &&
                            settled(app);
                   },
                   30});
  steps.push_back({[](ui_shell::App& app) {
                     docking::DockPane* pane = open_pane(app);
                     left_before = rect_of(*pane, *left_pane(app));
                     right_before = rect_of(*pane, *right_pane(app));
                     const window_loop::Window* w = ui_shell::find_window(app, app.roots[0].window_id);
                     std::fprintf(stderr, "[test] over the gap the pointer shows %s\n",
                                  w != nullptr && w->cursor() == app_loop::cursor::kColumn ? "the column resize shape"
                                                                                           : "another shape");
                     const At at = *gap_point(app);
                     std::vector<ShellInputEvent> out = {pointer(K::PointerDown, at.x, at.y)};
                     for (int i = 1; i <= 10; ++i)
                       out.push_back(pointer(K::PointerMoved, at.x + kDividerMove * float(i) / 10, at.y));
                     out.push_back(pointer(K::PointerUp, at.x + kDividerMove, at.y));
                     return out;
                   },
                   true, {}, 30});
  steps.push_back({[](ui_shell::App& app) {
                     docking::DockPane* pane = open_pane(app);
                     const ui_paint::Rect a = *rect_of(*pane, *left_pane(app)), b = *rect_of(*pane, *right_pane(app));
                     const float grown = a.width - left_before->width, shrunk = right_before->width - b.width;
                     std::fprintf(stderr, "[test] after the drag: the left pane %s, the right pane %s, %s\n",
                                  std::fabs(grown - kDividerMove) < 2 ? "grew by the drag" : "did not follow the drag",
                                  std::fabs(shrunk - grown) < 2 ? "lost as much" : "did not give it up",
                                  std::fabs(b.x + b.width - (right_before->x + right_before->width)) < 1
                                      ? "their outer edges kept"
                                      : "their outer edges moved");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, {}, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] over the gap the pointer shows the column resize shape\n"
              "(.|\n)*\\[test\\] after the drag: the left pane grew by the drag, the right pane lost as much, "
              "their outer edges kept\n");
}

}  // namespace docked_pane_run
}  // namespace tavrin_client
