// The Dashboards window's list as a user meets it in a mock run of the real
// client: B opens the window, and a double click on the right edge of the
// Owner column's title fits the column to what it shows (its width moves);
// the pointer over that edge shows the column-resize shape, and over the
// window's close button the button's hover look. The gallery's drawer,
// floating in the main window (Y, its dialog cancelled), shows the same
// shape over its column edge, and the main window losing the focus while
// its divider is dragged ends the drag.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app-loop/input.hpp"
#include "dashboard/viewer.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/gallery.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client::browser_columns_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using ui_shell::ShellInputEvent;
using Events = std::vector<ShellInputEvent>;

// The same Browser object serves the separate window and the gallery's drawer, so the helpers
// below work for both. The main dashboards must already exist, as the pointer is not checked.
dashboard::Browser& browser(ui_shell::App& app) { return main_dashboards(app)->viewer().browser; }

// The Owner column (the list's third) as the list lays it out now.
table::LayoutSpan owner_column(ui_shell::App& app) { return browser(app).list.column_layout().at(2); }

// The tests run from left to right: `app.browser` is checked before it is followed, and more than
// two columns are required because owner_column's `at(2)` throws on fewer.
bool list_shown(ui_shell::App& app) {
  return app.browser && app.browser->visible && browser(app).list.rect.width > 0 &&
         browser(app).list.column_layout().size() > 2;
}

// A press and a release on the right edge of the Owner column's title.
Step click_owner_edge(std::shared_ptr<float> width, std::function<bool(ui_shell::App&)> ready, int quiet) {
  // The position is worked out when the step runs, not when the list of steps is built, since the
  // layout exists only in the running client. The width is stored before the click is returned, so
  // it is the width from before the client handles that click.
  Step s{[width](ui_shell::App& app) {
           const table::LayoutSpan c = owner_column(app);
           *width = c.width;
           // Two units inside the right edge and five below the list's top: a column at x 200 and
           // 90 wide is clicked at x 288.
           return served_run::click({c.x + c.width - 2, browser(app).list.rect.y + 5});
         },
         true, std::move(ready), quiet};
  // This follows `app.browser` unchecked. The first click waits for list_shown; the second passes
  // no condition and relies on that wait.
  s.target = [](ui_shell::App& app) { return app.browser->window_id; };
  return s;
}

class BrowserColumnsRun : public RunFolder {
 protected:
  BrowserColumnsRun() : RunFolder("TAVRIN_BROWSER_COLUMNS_RUN_DIR", "browser-columns-run") {}
};

TEST_F(BrowserColumnsRun, ADoubleClickOnAColumnsEdgeFitsTheColumn) {
  // Shared because the steps' callbacks run long after they are built: both clicks write this one
  // float and the last condition reads it.
  auto width = std::make_shared<float>(0);
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true, {}, 60});
  // Two clicks a few frames apart: a double click.
  steps.push_back(click_owner_edge(width, announced("the Dashboards window's list", list_shown), 30));
  // This click stores the width again, so the later comparison is with the width just before the
  // second click.
  steps.push_back(click_owner_edge(width, {}, 2));
  // Sends no input: the line is printed once the condition below holds, so its presence in the
  // output is the proof that the width moved.
  steps.push_back({[](ui_shell::App&) {
                     std::fprintf(stderr, "[test] the Owner column after a double click on its edge: fitted\n");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, announced("the Owner column's width to move", [width](ui_shell::App& app) {
                     // Any difference counts, as fitting may widen the column or narrow it.
                     return owner_column(app).width != *width;
                   }),
                   1});
  steps.push_back(end_run());
  // EXPECT_EXIT runs the client in a child process, then checks its exit code and matches its
  // stderr against the pattern. What the steps change stays in the child, so the printed lines are
  // how a result gets back to the test. The brackets are escaped because a bare [test] would match
  // one character.
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Owner column after a double click on its edge: fitted\n");
}

// Gives 0 while there is no browser, so it can be asked before the window exists.
ui_shell::WindowId browser_window(ui_shell::App& app) { return app.browser ? app.browser->window_id : 0; }

// A window that is not found gives ~0u in place of a cursor shape.
std::uint32_t browser_window_cursor(ui_shell::App& app) {
  const window_loop::Window* w = ui_shell::find_window(app, browser_window(app));
  return w != nullptr ? w->cursor() : ~0u;
}

// The window's area in logical units with its origin at 0, 0: 1800 physical pixels at scale 2 give
// a width of 900. A missing window or a scale that is not positive counts as scale 1, which avoids
// a division by zero.
ui_paint::Rect window_rect_of(ui_shell::App& app, ui_shell::WindowId id) {
  const window_loop::Window* w = ui_shell::find_window(app, id);
  const double s = w != nullptr && w->scale_factor() > 0 ? w->scale_factor() : 1.0;
  const window_loop::PhysicalSize inner = w != nullptr ? w->inner_size() : window_loop::PhysicalSize{};
  return {0, 0, static_cast<float>(inner.width / s), static_cast<float>(inner.height / s)};
}

// Over the right edge of the Owner column's title the window shows the
// column-resize shape (a drag there resizes the column); over the middle of
// the title the arrow again; over the close button the arrow, with the
// button's hover look.
TEST_F(BrowserColumnsRun, AColumnsEdgeShowsTheColumnResizeShapeAndTheCloseButtonItsHover) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("b"); }, true, {}, 60});
  // Builds a step aimed at the Dashboards window; `ready` may be empty, as it is for the moves
  // that need no condition.
  const auto in_browser = [](std::function<Events(ui_shell::App&)> events, std::string what,
                             std::function<bool(ui_shell::App&)> ready, int quiet) {
    Step s{std::move(events), true, announced(std::move(what), std::move(ready)), quiet};
    s.target = browser_window;
    return s;
  };
  // The returned callback holds copies of `dx` and `edge`, because it runs after this call has
  // returned, and it reads the column's place at that time.
  const auto move_to = [](float dx, bool edge) {
    return [dx, edge](ui_shell::App& app) -> Events {
      const table::LayoutSpan c = owner_column(app);
      // For a column at x 200 and 90 wide the edge is taken at 288 and the middle at 245.
      const float x = edge ? c.x + c.width - 2 : c.x + c.width / 2;
      return {pointer(ShellInputEvent::Kind::PointerMoved, x + dx, browser(app).list.rect.y + 5)};
    };
  };
  // The move and the check of its effect are separate steps: the client must handle the move
  // before the cursor can change, and the next step's condition waits for that.
  steps.push_back(in_browser(move_to(0, true), "the Dashboards window's list", list_shown, 30));
  steps.push_back(in_browser(
      [](ui_shell::App&) -> Events {
        std::fprintf(stderr, "[test] the Owner column's edge shows the column-resize shape\n");
        return {};
      },
      "the column-resize shape",
      [](ui_shell::App& app) { return browser_window_cursor(app) == app_loop::cursor::kColumn; }, 1));
  // Comes after the column-resize shape has been seen, so the arrow awaited next shows that the
  // shape was given up, not that it never appeared.
  steps.push_back(in_browser(move_to(0, false), "the middle of the Owner title", {}, 1));
  steps.push_back(in_browser(
      [](ui_shell::App&) -> Events {
        std::fprintf(stderr, "[test] the middle of the Owner title shows the arrow\n");
        return {};
      },
      "the arrow", [](ui_shell::App& app) { return browser_window_cursor(app) == app_loop::cursor::kDefault; }, 1));
  steps.push_back(in_browser(
      [](ui_shell::App& app) -> Events {
        // The button's place follows from the window's rectangle, so it is computed from the
        // current size and the pointer goes to its centre.
        const ui_paint::Rect r = browser(app).close_button_rect(window_rect_of(app, browser_window(app)));
        return {pointer(ShellInputEvent::Kind::PointerMoved, r.x + r.width / 2, r.y + r.height / 2)};
      },
      "the close button", {}, 1));
  // The condition asks the browser's own hover state and compares no pixels.
  steps.push_back(in_browser(
      [](ui_shell::App&) -> Events {
        std::fprintf(stderr, "[test] the close button shows its hover look\n");
        return {};
      },
      "the close button's hover look", [](ui_shell::App& app) { return browser(app).close_hovered(); }, 1));
  steps.push_back(end_run());
  // The three lines must appear in this order. `(.|\n)*` lets other log lines, newlines included,
  // stand between them.
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Owner column's edge shows the column-resize shape\n"
              "(.|\n)*\\[test\\] the middle of the Owner title shows the arrow\n"
              "(.|\n)*\\[test\\] the close button shows its hover look\n");
}

std::uint32_t main_window_cursor(ui_shell::App& app) {
  const window_loop::Window* w = ui_shell::find_window(app, app.roots[0].window_id);
  return w != nullptr ? w->cursor() : ~0u;
}

// The main viewer's window rectangle, in which the floating drawer is placed.
ui_paint::Rect main_window_rect(ui_shell::App& app) {
  // The viewport's own x and y are kept, unlike window_rect_of, which starts at 0, 0.
  const auto& vp = main_dashboards(app)->viewer().viewport;
  return {vp.x, vp.y, vp.w, vp.h};
}

// True once the gallery is there, the dialog has closed and the browser is open without a window
// of its own, which is what tells the drawer from the Dashboards window. The width and column
// checks make owner_column usable.
bool gallery_drawer_alone(ui_shell::App& app) {
  const ui_core::Prompt& p = client_root(app.roots[0])->prompt;
  return client(app, "test").gallery && !p.open && browser(app).is_open() && !browser(app).own_window() &&
         browser(app).list.rect.width > 0 && browser(app).list.column_layout().size() > 2;
}

// These steps set no target, unlike those for the Dashboards window, since the drawer lies in the
// main window.
TEST_F(BrowserColumnsRun, TheGallerysFloatingDrawerShowsTheColumnResizeShapeInTheMainWindow) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("y"); }, true, {}, 60});
  steps.push_back({[](ui_shell::App& app) { return served_run::click_prompt_button(app, "Cancel"); }, true,
                   announced("the gallery's sample dialog",
                             [](ui_shell::App& app) {
                               const ui_core::Prompt& p = client_root(app.roots[0])->prompt;
                               // The owner is compared so that Cancel answers the gallery's dialog
                               // and not another prompt, and a prompt that already has a result is
                               // passed over.
                               return p.open && !p.result && p.owner == kGalleryPromptOwner;
                             }),
                   30});
  steps.push_back({[](ui_shell::App& app) -> Events {
                     const table::LayoutSpan c = owner_column(app);
                     return {pointer(ShellInputEvent::Kind::PointerMoved, c.x + c.width - 2, browser(app).list.rect.y + 5)};
                   },
                   true, announced("the gallery's drawer alone", gallery_drawer_alone), 30});
  steps.push_back({[](ui_shell::App&) -> Events {
                     std::fprintf(stderr, "[test] the drawer's Owner column edge shows the column-resize shape\n");
                     return {};
                   },
                   true,
                   announced("the column-resize shape in the main window",
                             [](ui_shell::App& app) { return main_window_cursor(app) == app_loop::cursor::kColumn; }),
                   1});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the drawer's Owner column edge shows the column-resize shape\n");
}

// The pointer held on the drawer's divider, dragged, and the main window
// losing the focus: the pointer back with no button held moves the divider
// no more.
TEST_F(BrowserColumnsRun, LosingTheFocusEndsTheGallerysDrawerDividerDrag) {
  auto dragged = std::make_shared<float>(0);
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("y"); }, true, {}, 60});
  steps.push_back({[](ui_shell::App& app) { return served_run::click_prompt_button(app, "Cancel"); }, true,
                   announced("the gallery's sample dialog",
                             [](ui_shell::App& app) {
                               const ui_core::Prompt& p = client_root(app.roots[0])->prompt;
                               return p.open && !p.result && p.owner == kGalleryPromptOwner;
                             }),
                   30});
  // The divider is optional in the layout and is followed unchecked, so the first step to use this
  // waits until there is one. It gives the divider's middle, 60 below its top, as laid out at the
  // time of the call.
  const auto divider_at = [](ui_shell::App& app) {
    const dashboard::BrowserLayout l = browser(app).layout(main_window_rect(app));
    return std::pair{l.divider->x + l.divider->width / 2, l.divider->y + 60};
  };
  steps.push_back({[divider_at](ui_shell::App& app) -> Events {
                     const auto [x, y] = divider_at(app);
                     // No release follows, so the drag is still on when the next step runs. With
                     // the divider at x 1000 the pointer ends at 960.
                     return {pointer(ShellInputEvent::Kind::PointerMoved, x, y),
                             pointer(ShellInputEvent::Kind::PointerDown, x, y),
                             pointer(ShellInputEvent::Kind::PointerMoved, x - 40, y)};
                   },
                   true,
                   announced("the gallery's drawer with its divider",
                             [](ui_shell::App& app) {
                               return gallery_drawer_alone(app) &&
                                      browser(app).layout(main_window_rect(app)).divider;
                             }),
                   30});
  // The width the drag has reached is stored first, as the value that must survive. The focus loss
  // has to precede the move: a drag still on would follow those 120 units and change the width.
  steps.push_back({[divider_at, dragged](ui_shell::App& app) -> Events {
                     *dragged = browser(app).preview_width;
                     const auto [x, y] = divider_at(app);
                     return {pointer(ShellInputEvent::Kind::FocusLost, x, y),
                             pointer(ShellInputEvent::Kind::PointerMoved, x - 120, y)};
                   },
                   true, announced("the divider dragged", [](ui_shell::App& app) {
                     // 300 is the pane's starting width. Without this wait a drag that never took
                     // hold would leave the width unchanged and look like one that had ended.
                     return browser(app).preview_width != 300.0f;
                   }),
                   2});
  // There is no event to wait for when nothing should move, so the step has no condition and a
  // quiet count of 5 instead. It prints one of two endings, and the pattern below accepts only
  // "stayed"; the other ending shows in the output what went wrong.
  steps.push_back({[dragged](ui_shell::App& app) -> Events {
                     std::fprintf(stderr, "[test] after the focus was lost the divider %s\n",
                                  browser(app).preview_width == *dragged ? "stayed" : "followed the pointer");
                     return {};
                   },
                   true, {}, 5});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after the focus was lost the divider stayed\n");
}

}  // namespace
}  // namespace tavrin_client::browser_columns_run_test
