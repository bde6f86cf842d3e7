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
//  - A pane's "+" adds a tab in front; once its header row is full, the
//    tabs that do not fit go into the menu, whose button lists the pane's
//    tabs, and the one chosen there comes to the front, back in the row.
//  - Over the front tab its close button fades in; pressed, it takes that
//    tab away and the pane's last tab comes to the front.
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
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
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

// Dereferences the main dashboards without a null check, so it can only be used once the app has
// them.
dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

// Gives the open dashboard's content as a DockPane, or null when nothing is selected, the index is
// past the list, or the content is of another type. The pointer is borrowed from the viewer, so
// the steps ask for it again each time instead of keeping it.
docking::DockPane* open_pane(ui_shell::App& app) {
  dashboard::Viewer& v = viewer(app);
  // The optional is tested first, so the index is read only when there is one.
  if (!v.selected || *v.selected >= v.dashboards.size()) return nullptr;
  return dynamic_cast<docking::DockPane*>(v.dashboards[*v.selected].content.get());
}

// Finds the tab box inside a pane's content. Null covers both a pane that has no content and a
// content whose any holds something other than a TabBox pointer.
tabpane::TabBox* box_of(docking::DockPane& pane, docking::PanelId id) {
  docking::PanelContent* content = pane.content_of_mut(id);
  if (content == nullptr) return nullptr;
  std::any any = content->as_any();
  // The pointer form of any_cast returns null on a type mismatch instead of throwing. What it
  // returns points into the local `any`, so the TabBox pointer stored there is copied out before
  // the function ends.
  auto** box = std::any_cast<tabpane::TabBox*>(&any);
  return box != nullptr ? *box : nullptr;
}

// Nullopt means the layout has no rectangle for that pane, which say_zoom reports as "gone".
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
    // The first pane is taken whatever its x, so the initial 0 in `left` never competes. With
    // panes at 812 and 10, 812 is taken first and then replaced, as 10 < 812. Among panes sharing
    // a left edge the first listed stays, because the comparison is strict.
    if (!out || r.rect.x < left) {
      out = r.id;
      left = r.rect.x;
    }
  }
  // Stays empty when the dashboard has no pane rectangles. The steps' conditions test for that
  // before they dereference the result.
  return out;
}

// The header button of the pane whose icon is one of `icons`, as drawn
// this frame.
const tabpane::HeaderButton* button(ui_shell::App& app, docking::PanelId id, std::vector<std::string> icons) {
  // The result points into the box's own button list, so it holds only until that list changes.
  // Callers use it at once and do not store it.
  docking::DockPane* pane = open_pane(app);
  tabpane::TabBox* box = pane != nullptr ? box_of(*pane, id) : nullptr;
  if (box == nullptr) return nullptr;
  // The buttons are the outer loop, so the first button in the header's order that matches any of
  // the icons wins, not the first icon in the list. A button without width and height is passed
  // over, as it has no area to press.
  for (const tabpane::HeaderButton& b : box->state.buttons)
    for (const std::string& icon : icons)
      if (b.icon == icon && b.rect.width > 0 && b.rect.height > 0) return &b;
  return nullptr;
}

// Turns a header button into a click at its centre. When there is no such button it says so and
// returns no events, so the step presses nothing and the report expected after the press does not
// match.
std::vector<ShellInputEvent> press_button(ui_shell::App& app, docking::PanelId id, std::vector<std::string> icons,
                                          const char* what) {
  const tabpane::HeaderButton* b = button(app, id, std::move(icons));
  if (b == nullptr) {
    std::fprintf(stderr, "[test] no %s button on the pane\n", what);
    return {};
  }
  // This goes to stderr, which is what EXPECT_EXIT matches. The close test expects this very line
  // between its two reports.
  std::fprintf(stderr, "[test] pressing the pane's %s button\n", what);
  return click({b->rect.x + b->rect.width / 2, b->rect.y + b->rect.height / 2});
}

// Compares position and size with a tolerance of less than one unit on each of the four values:
// 10.4 and 11.1 count as the same, 10 and 11 do not. Layout arithmetic in floats need not give
// back exactly equal numbers.
bool same_rect(const ui_paint::Rect& a, const ui_paint::Rect& b) {
  return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.width - b.width) < 1 &&
         std::fabs(a.height - b.height) < 1;
}

// No zoom on its way: the pane is maximised all the way, or not at all.
bool settled(ui_shell::App& app) {
  // With no open pane the answer is false, so this also works as a condition before the dashboard
  // has opened.
  docking::DockPane* pane = open_pane(app);
  return pane != nullptr && !pane->zoom_animating();
}

// Every test of this fixture passes the inherited dir_ on to the client it runs.
class DockedPaneRun : public RunFolder {
 protected:
  DockedPaneRun() : RunFolder("TAVRIN_DOCKED_PANE_DIR", "docked-pane") {}
};

// What the steps remember between them.
std::optional<docking::PanelId> pressed_pane;
// These live outside the tests because the step lambdas capture nothing and receive only the app.
// The steps run inside EXPECT_EXIT's statement, in a child process, so values set there do not
// come back to the test program; each test has to set what it reads in its own steps.
std::optional<ui_paint::Rect> docked_rect;
std::size_t panes_before = 0;

// Says where the pressed pane stands against the dashboard's whole area,
// and which of the two icons its zoom button shows.
std::vector<ShellInputEvent> say_zoom(ui_shell::App& app, const char* when) {
  // Needs an open pane and a pressed_pane that is already set, since both are dereferenced
  // unchecked.
  docking::DockPane* pane = open_pane(app);
  const std::optional<ui_paint::Rect> r = rect_of(*pane, *pressed_pane);
  // The order of the cases matters: the whole area is compared before the remembered place. If the
  // pane were alone and its own place were the whole dashboard, the first answer would win and
  // "its own place" could not be told apart, so the test's first report needs a dashboard of more
  // than one pane.
  const char* where = !r                                   ? "gone"
                      : same_rect(*r, pane->inner_bounds()) ? "the whole dashboard"
                      : docked_rect && same_rect(*r, *docked_rect) ? "its own place"
                                                                  : "elsewhere";
  // The icon shown tells the zoom state as the header sees it: the inward arrows stand for
  // restore, the outward ones for maximise. It is looked up separately from the rectangle, so a
  // pane that grew without its button changing still fails the match.
  const char* icon = button(app, *pressed_pane, {"arrows-in-simple"}) != nullptr   ? "restore"
                     : button(app, *pressed_pane, {"arrows-out-simple"}) != nullptr ? "maximise"
                                                                                      : "none";
  std::fprintf(stderr, "[test] %s: the pane fills %s, its button shows %s\n", when, where, icon);
  // No events, so a step that only reports can return this call directly, while one that also
  // presses ignores the result.
  return {};
}

// Alternates reports and presses: docked, press, maximised, press, restored. The pattern needs the
// three reports in this order and allows any other output between them.
TEST_F(DockedPaneRun, TheMaximiseButtonGrowsItsPaneOverTheDashboardAndPressedAgainPutsItBack) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     // The pane is remembered by id here and not looked up again later. While it
                     // is maximised the others are moved out of view, so the leftmost rectangle
                     // need not be the pressed pane's.
                     pressed_pane = left_pane(app);
                     // Has to be taken before the press, as it is the place the last report
                     // compares with.
                     docked_rect = rect_of(*open_pane(app), *pressed_pane);
                     std::fprintf(stderr, "[test] Risk is open with %zu panes\n", open_pane(app)->panel_ids().size());
                     say_zoom(app, "docked");
                     return press_button(app, *pressed_pane, {"arrows-out-simple"}, "maximise");
                   },
                   true,
                   [](ui_shell::App& app) {
                     // The order keeps the dereferences valid: left_pane gives an id only when
                     // there is an open pane, so the calls after it can use both.
                     return open_flat(app) && left_pane(app) && open_pane(app)->panel_ids().size() > 1 &&
                            button(app, *left_pane(app), {"arrows-out-simple"}) != nullptr && settled(app);
                   },
                   30});
  steps.push_back({[](ui_shell::App& app) {
                     say_zoom(app, "maximised");
                     return press_button(app, *pressed_pane, {"arrows-in-simple"}, "restore");
                   },
                   true, settled, 30});
  // Waits for the zoom to end, because a rectangle read halfway would be reported as "elsewhere".
  steps.push_back({[](ui_shell::App& app) { return say_zoom(app, "restored"); }, true, settled, 30});
  steps.push_back(end_run());
  // The client runs in a child process. The test passes when that exits with 0 and its stderr
  // contains the pattern.
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] docked: the pane fills its own place, its button shows maximise\n"
              "(.|\n)*\\[test\\] maximised: the pane fills the whole dashboard, its button shows restore\n"
              "(.|\n)*\\[test\\] restored: the pane fills its own place, its button shows maximise\n");
}

// Says how many panes the dashboard holds, whether the pressed one is among
// them, whether the others cover the dashboard's width between them, and
// how many windows are open (a closed pane opens none of its own).
std::vector<ShellInputEvent> say_panes(ui_shell::App& app, const char* when) {
  // Needs an open pane, and pressed_pane and panes_before set beforehand. With panes_before still
  // 0, a dashboard of two panes would be reported as "other".
  docking::DockPane* pane = open_pane(app);
  const std::vector<docking::PanelId> ids = pane->panel_ids();
  bool kept = false;
  for (const docking::PanelId id : ids) kept = kept || id == *pressed_pane;
  // The starting values lie far outside a real layout, so the first rectangle replaces both. With
  // no pane left they stay as they are and `spans` comes out false.
  float left = 1e9f, right = -1e9f;
  for (const docking::LeafRect& r : pane->panel_rects()) {
    left = std::min(left, r.rect.x);
    right = std::max(right, r.rect.x + r.rect.width);
  }
  const ui_paint::Rect b = pane->inner_bounds();
  // Only the outermost edges are compared with the dashboard's bounds, so the gap a divider leaves
  // between two panes does not count against them.
  const bool spans = std::fabs(left - b.x) < 1 && std::fabs(right - (b.x + b.width)) < 1;
  // One pane fewer is written as a sum because sizes are unsigned and panes_before - 1 would wrap
  // at 0. With 2 panes before and 1 now, 1 + 1 == 2 holds.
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
                     // Counted before the report on the next line, which compares with it and so
                     // says "as many".
                     panes_before = open_pane(app)->panel_ids().size();
                     say_panes(app, "before");
                     return press_button(app, *pressed_pane, {"x"}, "close");
                   },
                   true,
                   [](ui_shell::App& app) {
                     // At least two panes are needed here: closing the only one would leave none
                     // to take over its room.
                     return open_flat(app) && left_pane(app) && open_pane(app)->panel_ids().size() > 1 &&
                            button(app, *left_pane(app), {"x"}) != nullptr && settled(app);
                   },
                   30});
  // The pane fades out before it is gone, so the report waits until no pane is listed as closing.
  // Reading earlier could catch the layout on its way.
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
  // Returns the first pane that is not the left one. That is the pane across the divider only when
  // the dashboard holds exactly two, which the divider test asks for.
  for (const docking::LeafRect& r : pane->panel_rects())
    if (r.id != *left) return r.id;
  return std::nullopt;
}

// Nullopt also means there is no divider to drag sideways, so the test uses this as a condition
// before it dereferences the point.
std::optional<At> gap_point(ui_shell::App& app) {
  docking::DockPane* pane = open_pane(app);
  const std::optional<docking::PanelId> left = left_pane(app), right = right_pane(app);
  if (pane == nullptr || !left || !right) return std::nullopt;
  const ui_paint::Rect a = *rect_of(*pane, *left), b = *rect_of(*pane, *right);
  // Rejects panes that are stacked. With a from 0 to 800, a b at x 0 fails (0 > 799 is false),
  // while a b at 808 passes and gives x 804 as the middle. The 1 taken off lets edges that touch,
  // or overlap by less than one unit, still count as side by side.
  if (!(b.x > a.x + a.width - 1)) return std::nullopt;  // not side by side
  return At{(a.x + a.width + b.x) / 2, a.y + a.height / 2};
}

// Shared by the drag and by the check after it, so both change together.
constexpr float kDividerMove = 200;
std::optional<ui_paint::Rect> left_before, right_before;

TEST_F(DockedPaneRun, DraggingTheDividerBetweenTwoPanesGivesTheLeftOneTheWidthTheRightOneLoses) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     // Only moves the pointer. The cursor is read in the next step, after the
                     // client has handled this move.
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
                     // Both rectangles are taken before the drag events are returned, as the next
                     // step measures the change against them.
                     left_before = rect_of(*pane, *left_pane(app));
                     right_before = rect_of(*pane, *right_pane(app));
                     const window_loop::Window* w = ui_shell::find_window(app, app.roots[0].window_id);
                     std::fprintf(stderr, "[test] over the gap the pointer shows %s\n",
                                  w != nullptr && w->cursor() == app_loop::cursor::kColumn ? "the column resize shape"
                                                                                           : "another shape");
                     const At at = *gap_point(app);
                     std::vector<ShellInputEvent> out = {pointer(K::PointerDown, at.x, at.y)};
                     // The drag is sent as ten moves of 20 each, so the pointer passes +20, +40
                     // and so on to +200. The last move is already at the release point, so the
                     // release itself adds no distance.
                     for (int i = 1; i <= 10; ++i)
                       out.push_back(pointer(K::PointerMoved, at.x + kDividerMove * float(i) / 10, at.y));
                     out.push_back(pointer(K::PointerUp, at.x + kDividerMove, at.y));
                     return out;
                   },
                   true, {}, 30});
  steps.push_back({[](ui_shell::App& app) {
                     docking::DockPane* pane = open_pane(app);
                     // Looking the panes up again is fine here: the drag changes widths and not
                     // which pane is leftmost.
                     const ui_paint::Rect a = *rect_of(*pane, *left_pane(app)), b = *rect_of(*pane, *right_pane(app));
                     // Both are positive when the divider moved right: a left pane going from 790
                     // to 990 and a right one from 790 to 590 give 200 and 200.
                     const float grown = a.width - left_before->width, shrunk = right_before->width - b.width;
                     // The right pane's loss is compared with the left one's real gain, not with
                     // the drag length, so the second phrase still tells whether width was kept
                     // when the drag was not followed in full. The outer edge measured is the
                     // right pane's right one.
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

// ---- the tab header --------------------------------------------------------------

tabpane::TabBox* left_box(ui_shell::App& app) {
  // Null when no dashboard is open, when it has no pane, or when the left pane's content is not a
  // tab box.
  docking::DockPane* pane = open_pane(app);
  const std::optional<docking::PanelId> id = left_pane(app);
  return pane != nullptr && id ? box_of(*pane, *id) : nullptr;
}

// The metrics come from the box's own look in the dashboards' context. The header's geometry
// functions take them, so the places of the plus, the menu button and the close button are all
// worked out from the same ones.
tabpane::TabMetrics metrics_of(ui_shell::App& app, const tabpane::TabBox& box) {
  return box.look(main_dashboards(app)->ctx());
}

std::vector<ShellInputEvent> click_centre(ui_paint::Rect r) { return click({r.x + r.width / 2, r.y + r.height / 2}); }

// The left pane's header laid out, no tab opening or sliding.
bool header_still(ui_shell::App& app) {
  // A header without width has not been laid out yet, and `appear` is set while a tab is opening.
  // Either would make a computed button position wrong to press.
  tabpane::TabBox* box = left_box(app);
  if (box == nullptr || !(box->state.header.width > 0) || box->state.appear) return false;
  // The comparison is exact on purpose of the check: a tab counts as sliding until its offset is
  // 0, however small the rest.
  for (const auto& item : box->state.tabs.items)
    if (item.offset != 0) return false;
  return true;
}

std::vector<ShellInputEvent> press_plus(ui_shell::App& app) {
  // The box is not checked for null, so a step that calls this needs header_still in its
  // condition. The rectangle is worked out anew on each press, so the click follows the plus
  // wherever the header now puts it.
  tabpane::TabBox* box = left_box(app);
  return click_centre(tabpane::header::add_rect(box->state, metrics_of(app, *box)));
}

std::size_t tabs_before = 0;
// Tabs are remembered by id, as an index would point at another tab once one is added, removed or
// moved.
std::optional<std::uint64_t> added_tab, chosen_tab;

TEST_F(DockedPaneRun, APanesPlusAddsATabAndTheMenuBringsATabTheFullRowHidesToTheFront) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     tabs_before = box->state.tabs.size();
                     std::fprintf(stderr, "[test] before: the pane holds %s, %s in its menu\n",
                                  tabs_before > 0 ? "its tabs" : "no tab",
                                  box->state.overflow.empty() ? "none" : "some");
                     return press_plus(app);
                   },
                   true, [](ui_shell::App& app) { return open_flat(app) && settled(app) && header_still(app); }, 30});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     const auto active = box->state.active_index();
                     // The step's condition only asks for more tabs than before, while this asks
                     // for exactly one more. The new tab is last when its index plus one is the
                     // count: index 3 of 4 tabs.
                     std::fprintf(stderr, "[test] after +: %s, the new one %s\n",
                                  box->state.tabs.size() == tabs_before + 1 ? "one tab more" : "another count",
                                  active && *active + 1 == box->state.tabs.size() ? "last and in front" : "elsewhere");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, [](ui_shell::App& app) { return left_box(app)->state.tabs.size() > tabs_before && header_still(app); },
                   10});
  // More tabs until the row cannot hold them all.
  for (int i = 0; i < 40; ++i) {
    // How many tabs fit is not known in advance, so forty steps are queued. Waiting for a still
    // header before each one keeps a press from landing while the last tab is still opening.
    steps.push_back({[](ui_shell::App& app) {
                       // Once a tab is hidden, the remaining steps do nothing and the row stays
                       // just over full.
                       if (!left_box(app)->state.overflow.empty()) return std::vector<ShellInputEvent>{};
                       return press_plus(app);
                     },
                     true, header_still, 4});
  }
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     const std::optional<ui_paint::Rect> menu = tabpane::header::menu_rect(box->state, metrics_of(app, *box));
                     std::fprintf(stderr, "[test] the row is full: %s in the menu, its button %s\n",
                                  box->state.overflow.empty() ? "no tab" : "tabs", menu ? "shown" : "missing");
                     // Picked before the menu opens, from the tabs the row hides, so that choosing
                     // it later has to bring it back into view.
                     chosen_tab = box->state.overflow.empty() ? std::nullopt : std::optional(box->state.overflow.front());
                     return menu ? click_centre(*menu) : std::vector<ShellInputEvent>{};
                   },
                   true, header_still, 10});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     const ui_core::Menu& menu = client_root(app.roots[0])->modal.menu;
                     // The counts are compared first, which keeps the index into the tabs within
                     // range in the loop. Each entry must then match the tab at the same position,
                     // so a tab with id 7 needs "tab:7" there.
                     bool all = menu.items.size() == box->state.tabs.size();
                     for (std::size_t i = 0; all && i < menu.items.size(); ++i)
                       all = menu.items[i].id == "tab:" + std::to_string(box->state.tabs.items[i].id);
                     std::fprintf(stderr, "[test] the menu lists %s\n",
                                  all ? "every tab of the pane in its order, the hidden ones too" : "other entries");
                     const std::string wanted = "tab:" + std::to_string(*chosen_tab);
                     std::optional<std::size_t> index;
                     for (std::size_t i = 0; i < menu.items.size(); ++i)
                       if (menu.items[i].id == wanted) index = i;
                     const ui_core::Rect window{0, 0, 1600, 900};
                     // Looks for the entry by probing the menu's own hit test down from its
                     // anchor, 20 in from the left, so no entry height is assumed. Without a
                     // matching entry, `index` is empty and the loop does not run.
                     for (float y = menu.anchor.second; index && y < 900; y += 2) {
                       const auto [hit, at] = menu.item_at(menu.anchor.first + 20, y, modal_menu_metrics(), window);
                       // The first probe that hits lies less than 2 below the entry's top edge, so
                       // adding 4 puts the click clear of that edge. A first hit at y 148 is
                       // pressed at 152.
                       if (hit && at == *index) return click({menu.anchor.first + 20, y + 4});
                     }
                     std::fprintf(stderr, "[test] no point on the hidden tab's entry\n");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, [](ui_shell::App& app) { return client_root(app.roots[0])->modal.menu.open; }, 30});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     // That the tab is in front is not tested here: the step's condition has
                     // already required it to be the selected one. The line itself only finds out
                     // whether the tab is still hidden.
                     std::fprintf(stderr, "[test] chosen: the hidden tab is in front and %s\n",
                                  box->state.is_hidden(*chosen_tab) ? "still hidden" : "back in the row");
                     return std::vector<ShellInputEvent>{};
                   },
                   true,
                   [](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     return box->state.tabs.selected == chosen_tab && header_still(app);
                   },
                   30});
  steps.push_back(end_run());
  // The plus in "after +" is escaped, because a bare one would repeat the character before it
  // instead of matching a plus sign.
  EXPECT_EXIT(run_client_within(180, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] before: the pane holds its tabs, none in its menu\n"
              "(.|\n)*\\[test\\] after \\+: one tab more, the new one last and in front\n"
              "(.|\n)*\\[test\\] the row is full: tabs in the menu, its button shown\n"
              "(.|\n)*\\[test\\] the menu lists every tab of the pane in its order, the hidden ones too\n"
              "(.|\n)*\\[test\\] chosen: the hidden tab is in front and back in the row\n");
}

TEST_F(DockedPaneRun, OverTheFrontTabItsCloseButtonShowsAndTakesTheTabAway) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App& app) {
                     // The count from before the plus is what the pane must return to once the
                     // added tab is closed.
                     tabs_before = left_box(app)->state.tabs.size();
                     return press_plus(app);
                   },
                   true, [](ui_shell::App& app) { return open_flat(app) && settled(app) && header_still(app); }, 30});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     // A tab added by the plus comes to the front, so the selected id is the new
                     // tab's. It is kept to check later that this very tab went.
                     added_tab = box->state.tabs.selected;
                     // The two arguments form a range that excludes its end, so index 3 asks for 3
                     // to 4 and front() is the active tab's rectangle.
                     const ui_paint::Rect r = box->state.tabs.item_rects(*box->state.active_index(), *box->state.active_index() + 1).front();
                     std::fprintf(stderr, "[test] the pane holds %zu tabs, the added one in front\n", box->state.tabs.size());
                     return std::vector<ShellInputEvent>{pointer(K::PointerMoved, r.x + r.width / 2, r.y + r.height / 2)};
                   },
                   true, [](ui_shell::App& app) { return left_box(app)->state.tabs.size() > tabs_before && header_still(app); },
                   10});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     // Printed without a test of its own: the step's condition, a close_fade of at
                     // least 1, is what makes the line true.
                     std::fprintf(stderr, "[test] over the front tab its close button shows\n");
                     const ui_paint::Rect close =
                         tabpane::header::label_layout(box->state, *box->state.active_index(), metrics_of(app, *box),
                                                       *main_dashboards(app)->ctx().fonts)
                             .second;
                     return click_centre(close);
                   },
                   true, [](ui_shell::App& app) { return left_box(app)->state.close_fade >= 1; }, 10});
  steps.push_back({[](ui_shell::App& app) {
                     tabpane::TabBox* box = left_box(app);
                     // The count alone would also fit if another tab had been closed, so the added
                     // one is looked up by its id.
                     const bool gone = !box->state.tabs.index_of(*added_tab);
                     // The empty test comes first, as back() on an empty list is undefined.
                     const bool last = !box->state.tabs.empty() && box->state.tabs.selected == box->state.tabs.items.back().id;
                     std::fprintf(stderr, "[test] after its close button: %s, the added tab %s, %s\n",
                                  box->state.tabs.size() == tabs_before ? "one tab fewer" : "another count",
                                  gone ? "gone" : "kept", last ? "the last tab in front" : "another tab in front");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, [](ui_shell::App& app) { return left_box(app)->state.tabs.size() == tabs_before; }, 30});
  steps.push_back(end_run());
  // The number of tabs is matched loosely, as it depends on how many the dashboard's pane starts
  // with. The later phrases are relative to that count.
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the pane holds [0-9]+ tabs, the added one in front\n"
              "(.|\n)*\\[test\\] over the front tab its close button shows\n"
              "(.|\n)*\\[test\\] after its close button: one tab fewer, the added tab gone, the last tab in front\n");
}

}  // namespace docked_pane_run
}  // namespace tavrin_client
