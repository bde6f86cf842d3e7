// The real client in mock mode, in a child process of this test (the
// display, the environment and the exit code stay the child's), driven by
// scripted window input through the application's input routing:
//  - an orbit drag, G for the grid and a click opening a card, then the
//    scripted run's capture of the main window: the first dashboard open
//    flat with its data, the picture the "flat" scene takes
//    (docs/mock-tab-data.png);
//  - a pane popped out into a satellite window, then a second pane dragged
//    out of the main window and released over the satellite, which then
//    holds both (docs/windows-satellite.png, docs/windows-drag.png);
//  - closing the main window: the close flow asks the document host, which
//    has nothing unsaved, and the program exits 0.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "docking/pane.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/startup.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-shell/close_requests.hpp"
#include "ui-shell/wrapper.hpp"

#include "program_run.hpp"
#include "scripted_client.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
namespace fs = std::filesystem;

using ui_shell::ShellInputEvent;

class WindowsInput : public RunFolder {
 protected:
  WindowsInput() : RunFolder("TAVRIN_WINDOWS_INPUT_DIR", "windows-input") {}
};

std::vector<ShellInputEvent> orbit_drag(ui_shell::App&) {
  using K = ShellInputEvent::Kind;
  std::vector<ShellInputEvent> out{pointer(K::PointerMoved, 260, 700), pointer(K::PointerDown, 260, 700)};
  for (int i = 1; i <= 8; ++i) out.push_back(pointer(K::PointerMoved, 260 + 45.0f * i, 700 - 4.0f * i));
  out.push_back(pointer(K::PointerUp, 620, 668));
  return out;
}

std::vector<ShellInputEvent> grid_key(ui_shell::App&) { return {key("g", true), key("g", false)}; }

TEST_F(WindowsInput, OrbitDragGridAndACardClickReachTheViewer) {
  // The pattern needs the grid's line, the card's dashboard selected and
  // the capture's PNG written, in that order: a run that exits 0 without
  // its picture does not pass.
  EXPECT_EXIT(run_client(dir_, "ring", {{orbit_drag, true}, {grid_key, true}, {click_card}}), ::testing::ExitedWithCode(0),
              "\\[viewer\\] arrangement: 2D grid.*\\[control\\] event: \"[^\"]+\" is selected.*"
              "ring@1\\.00\\.png written: 1600x900");
  const std::string path = (dir_ / "ring@1.00.png").string();
  program_run::expect_capture(path, ui_paint_testing::docs_picture("mock-tab-data.png"));
}

// A press and release on the pop-out button of the first pane of the
// dashboard open in the main window, where its header was last laid out.
std::vector<ShellInputEvent> click_pop_out(ui_shell::App& app) {
  using K = ShellInputEvent::Kind;
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (!v.selected || *v.selected >= v.dashboards.size()) {
    ADD_FAILURE() << "no dashboard is open";
    return {};
  }
  docking::DashboardContent& content = *v.dashboards[*v.selected].content;
  for (const docking::PanelId id : content.panel_ids()) {
    std::any any = content.content_of_mut(id)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    const auto rects = tabpane::header::button_rects((*box)->state, (*box)->look(main_dashboards(app)->ctx()));
    for (std::size_t i = 0; i < (*box)->kit->buttons->size() && i < rects.size(); ++i) {
      if ((*(*box)->kit->buttons)[i].kind != tabpane::PanelButton::Kind::PopOut) continue;
      // The header was last laid out either where the pointer meets the
      // dashboard (the window's content area) or where the viewer records
      // it (from its own origin).
      const docking::Rect area = v.content_rect(1.0f);
      const bool recorded = content.inner_bounds().x < area.x;
      const ui_paint::Rect r = rects[i];
      const float x = (recorded ? area.x : 0) + r.x + r.width / 2, y = (recorded ? area.y : 0) + r.y + r.height / 2;
      return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
    }
  }
  ADD_FAILURE() << "no pane with a pop-out button";
  return {};
}

// The satellite window exists and its viewer has settled: no frame owed,
// nothing moving, nothing left to record.
bool satellite_settled(ui_shell::App& app) {
  if (app.roots.size() < 2) return false;
  ClientRoot* root = client_root(app.roots[1]);
  auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
  if (d == nullptr || app.roots[1].owed || d->viewer().live || d->content_owed()) return false;
  for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
    if (e.dirty || e.animating) return false;
  return true;
}

// Asks for a read-back of the satellite window's next frame, saying first
// how opaque its panes were last drawn (the least of them; a settled
// window draws the next frame the same): a pane whose fade-in never ran
// is drawn at 0.
std::vector<ShellInputEvent> capture_satellite(ui_shell::App& app) {
  if (app.roots.size() < 2) {
    std::fprintf(stderr, "[test] no satellite window\n");
    return {};
  }
  float least = 1;
  ClientRoot* root = client_root(app.roots[1]);
  if (auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr)
    for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
      if (const auto* pane = dynamic_cast<const docking::DockPane*>(e.content.get()))
        for (const docking::PanelEntry& p : pane->panels()) least = std::min(least, p.painted ? p.painted->alpha : 0.0f);
  std::fprintf(stderr, "[test] the satellite's panes drawn at opacity %.2f\n", least);
  dynamic_cast<ClientHooks&>(app.hook()).request_readback(app.roots[1].window_id);
  app.roots[1].push_reason("input");
  return {};
}

// The satellite's read-back lands in `path` (the main window's goes on to
// the scripted run).
std::function<void(ui_shell::App&)> satellite_capture_to(std::string path) {
  return [path = std::move(path)](ui_shell::App& app) {
    auto& hooks = dynamic_cast<ClientHooks&>(app.hook());
    hooks.on_readback = [inner = hooks.on_readback, path, &app](ui_shell::WindowId window, float scale,
                                                                 const dashboard_gfx::notice::Readback& r) {
      if (app.roots.size() < 2 || window != app.roots[1].window_id) {
        if (inner) inner(window, scale, r);
        return;
      }
      if (!r.pixels) {
        std::fprintf(stderr, "[test] the satellite's read-back has no pixels\n");
        return;
      }
      const auto& p = *r.pixels;
      if (const auto error = golden::write_png(path, p.width, p.height, p.row_pitch, p.bgra, p.bytes)) {
        std::fprintf(stderr, "[test] %s\n", error->c_str());
        return;
      }
      std::fprintf(stderr, "[test] satellite capture written: %ux%u\n", p.width, p.height);
    };
  };
}

TEST_F(WindowsInput, APoppedOutPaneOpensASatelliteWindowHoldingIt) {
  const std::string path = (dir_ / "satellite.png").string();
  EXPECT_EXIT(run_client(dir_, "ring", {{click_card, true}, {click_pop_out, true}, {capture_satellite, true, satellite_settled}, {}},
                         satellite_capture_to(path)),
              ::testing::ExitedWithCode(0),
              "the satellite's panes drawn at opacity 1\\.00.*satellite capture written: 1100x700.*ring@1\\.00\\.png written");
  program_run::expect_capture(path, ui_paint_testing::docs_picture("windows-satellite.png"), 1100, 700);
}

// The open dashboard's remaining pane in the main window: its leaf, where
// the header was last laid out (see `click_pop_out`), and its tab box.
struct OpenPane {
  ui_paint::Rect leaf;
  tabpane::TabBox* box = nullptr;
};
std::optional<OpenPane> open_pane(ui_shell::App& app) {
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (!v.selected || *v.selected >= v.dashboards.size()) return std::nullopt;
  docking::DashboardContent& content = *v.dashboards[*v.selected].content;
  const docking::Rect area = v.content_rect(1.0f);
  const bool recorded = content.inner_bounds().x < area.x;
  for (const docking::LeafRect& leaf : content.panel_rects()) {
    std::any any = content.content_of_mut(leaf.id)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    const float dx = recorded ? area.x : 0, dy = recorded ? area.y : 0;
    return OpenPane{{leaf.rect.x + dx, leaf.rect.y + dy, leaf.rect.width, leaf.rect.height}, *box};
  }
  return std::nullopt;
}

// A click low in that pane: the pointer meets the dashboard, which lays the
// pane's header out in the window's coordinates.
std::vector<ShellInputEvent> click_in_pane(ui_shell::App& app) {
  using K = ShellInputEvent::Kind;
  const auto pane = open_pane(app);
  if (!pane) {
    ADD_FAILURE() << "no pane left in the main window";
    return {};
  }
  const float x = pane->leaf.x + pane->leaf.width - 12, y = pane->leaf.y + pane->leaf.height - 12;
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

// A press on the blank part of the pane's header, a move that lifts it, a
// move to the middle of the satellite window (in the main window's
// coordinates, as the held pointer reports them) and the release there.
std::vector<ShellInputEvent> drag_pane_into_satellite(ui_shell::App& app) {
  using K = ShellInputEvent::Kind;
  const auto pane = open_pane(app);
  if (!pane || app.roots.size() < 2 || !app.roots[0].window || !app.roots[1].window) {
    ADD_FAILURE() << "no pane or no satellite window";
    return {};
  }
  const auto m = pane->box->look(main_dashboards(app)->ctx());
  std::optional<std::pair<float, float>> grab;
  for (float y = pane->leaf.y + 2; !grab && y < pane->leaf.y + 48; y += 2)
    for (float x = pane->leaf.x + pane->leaf.width - 8; !grab && x > pane->leaf.x; x -= 4)
      if (tabpane::header::hit_test(pane->box->state, x, y, m, *main_dashboards(app)->ctx().fonts).code ==
          tabpane::HeaderHit::kBlank)
        grab = std::pair<float, float>{x, y};
  if (!grab) {
    ADD_FAILURE() << "no blank header to grab";
    return {};
  }
  const auto [mx, my] = app.roots[0].window->outer_position();
  const auto [sx, sy] = app.roots[1].window->outer_position();
  const float tx = static_cast<float>(sx - mx) + 550, ty = static_cast<float>(sy - my) + 350;
  std::vector<ShellInputEvent> out{pointer(K::PointerMoved, grab->first, grab->second),
                                   pointer(K::PointerDown, grab->first, grab->second),
                                   pointer(K::PointerMoved, grab->first + 30, grab->second + 10)};
  for (int i = 1; i <= 4; ++i)
    out.push_back(pointer(K::PointerMoved, grab->first + (tx - grab->first) * i / 4.0f,
                          grab->second + (ty - grab->second) * i / 4.0f));
  out.push_back(pointer(K::PointerMoved, tx + 6, ty + 6));
  out.push_back(pointer(K::PointerUp, tx + 6, ty + 6));
  return out;
}

// Says how many panes the satellite holds, then asks for its read-back.
std::vector<ShellInputEvent> count_and_capture_satellite(ui_shell::App& app) {
  if (app.roots.size() >= 2) {
    std::size_t n = 0;
    if (auto* d = dynamic_cast<RootDashboards*>(client_root(app.roots[1])->viewer.get()))
      for (const dashboard::DashboardEntry& e : d->viewer().dashboards) n += e.content->panel_ids().size();
    std::fprintf(stderr, "[test] the satellite holds %zu panes\n", n);
  }
  return capture_satellite(app);
}

TEST_F(WindowsInput, APaneDraggedOutOfTheMainWindowDocksInTheSatellite) {
  const std::string path = (dir_ / "satellite-drag.png").string();
  EXPECT_EXIT(run_client(dir_, "ring",
                         {{click_card, true},
                          {click_pop_out, true},
                          {click_in_pane, true, satellite_settled},
                          {drag_pane_into_satellite, true},
                          {count_and_capture_satellite, true, satellite_settled},
                          {}},
                         satellite_capture_to(path)),
              ::testing::ExitedWithCode(0),
              "the satellite holds 2 panes.*drawn at opacity 1\\.00.*satellite capture written: 1100x700.*ring@1\\.00\\.png written");
  program_run::expect_capture(path, ui_paint_testing::docs_picture("windows-drag.png"), 1100, 700);
}

// A line in the run folder's "progress.txt": the child's standard error
// reaches the test only when the run ends, and a run that waits for ever
// on a step would say nothing.
void progress(ui_shell::App& app, const char* what) {
  const char* dir = std::getenv("TAVRIN_WINDOWS_INPUT_DIR");
  if (dir == nullptr) return;
  if (FILE* f = std::fopen((fs::path(dir) / "progress.txt").c_str(), "a")) {
    std::fprintf(f, "%s: %zu root windows\n", what, app.roots.size());
    std::fclose(f);
  }
}

// The main window has no satellite and its open dashboard holds a pane
// with a pop-out button again.
bool main_alone(ui_shell::App& app) {
  if (app.roots.size() != 1) return false;
  RootDashboards* d = main_dashboards(app);
  const dashboard::Viewer& v = d->viewer();
  if (!v.selected || *v.selected >= v.dashboards.size() || v.dashboards[*v.selected].content->panel_ids().empty())
    return false;
  // Settled, so that the pane's header stands where the click aims.
  if (!v.flat_focus() || app.roots[0].owed || v.live || d->content_owed()) return false;
  for (const dashboard::DashboardEntry& e : v.dashboards)
    if (e.dirty || e.animating) return false;
  return true;
}

// Moves the satellite by the window library, as a user's drag through the
// window manager would, well away from where it opened.
std::vector<ShellInputEvent> move_satellite(ui_shell::App& app) {
  if (app.roots.size() < 2 || !app.roots[1].window) {
    ADD_FAILURE() << "no satellite to move";
    return {};
  }
  const auto [x, y] = app.roots[1].window->outer_position();
  SDL_SetWindowPosition(static_cast<SDL_Window*>(app.roots[1].window->native_handle()), x > 400 ? x - 300 : x + 300,
                        y > 200 ? y - 150 : y + 150);
  return {};
}

// Every root window stands wholly inside its display's usable bounds.
bool windows_on_screen(ui_shell::App& app) {
  for (const ui_shell::RootWindow& root : app.roots) {
    if (!root.window) continue;
    const auto bounds = root.window->display_usable_bounds();
    const auto [x, y] = root.window->outer_position();
    const window_loop::PhysicalSize size = root.window->inner_size();
    if (!bounds || x < bounds->x || y < bounds->y || x + static_cast<int>(size.width) > bounds->x + bounds->width ||
        y + static_cast<int>(size.height) > bounds->y + bounds->height) {
      std::fprintf(stderr, "[test] window %llu at %d,%d (%ux%u) is not wholly on screen\n",
                   static_cast<unsigned long long>(root.window_id), x, y, size.width, size.height);
      return false;
    }
  }
  return true;
}

// Twenty round trips of one pane: popped out of the main window into a
// satellite (which must open wholly on screen), moved on every other trip,
// then sent home by turns through its house button and through the
// window's close request. No X error may reach the process (Xlib's default
// handler would end it), and a last pop-out still opens on screen.
TEST_F(WindowsInput, TwentyPopOutsMovesAndReturnsEndWithExitZeroAndNoXError) {
  std::vector<Step> steps{{click_card, true}};
  constexpr int kTrips = 20;
  for (int i = 0; i < kTrips; ++i) {
    steps.push_back({[](ui_shell::App& app) {
                       progress(app, "pop out");
                       return click_pop_out(app);
                     },
                     true, main_alone, i == 0 ? 90 : 30});
    steps.push_back({[](ui_shell::App& app) {
                       progress(app, "opened");
                       if (!windows_on_screen(app)) ADD_FAILURE() << "a satellite opened off screen";
                       return std::vector<ShellInputEvent>{};
                     },
                     true, [](ui_shell::App& app) { return app.roots.size() == 2; }, 4});
    if (i % 2 == 0) steps.push_back({move_satellite, true, [](ui_shell::App& app) { return app.roots.size() == 2; }, 4});
    if (i % 4 < 2) {
      steps.push_back({[](ui_shell::App& app) {
                         progress(app, "house");
                         on_titlebar_button(app, 1, 0);  // the house button, left of the three
                         return std::vector<ShellInputEvent>{};
                       },
                       true, [](ui_shell::App& app) { return app.roots.size() == 2; }, 6});
    } else {
      steps.push_back({[](ui_shell::App& app) {
                         progress(app, "close");
                         ui_shell::on_close_requested(app, app.roots[1].window_id);
                         return std::vector<ShellInputEvent>{};
                       },
                       true, [](ui_shell::App& app) { return app.roots.size() == 2; }, 6});
    }
  }
  steps.push_back({click_pop_out, true, main_alone, 30});
  steps.push_back({[](ui_shell::App& app) {
                     std::fprintf(stderr, "[test] round trips done: %zu windows, on screen: %s, X errors: %llu\n",
                                  app.roots.size(), windows_on_screen(app) ? "yes" : "no",
                                  static_cast<unsigned long long>(window_loop::x_errors_survived()));
                     return std::vector<ShellInputEvent>{};
                   },
                   true, satellite_settled});
  steps.push_back({});
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "round trips done: 2 windows, on screen: yes, X errors: 0.*ring@1\\.00\\.png written");
}

TEST_F(WindowsInput, ClosingTheMainWindowRunsTheCloseFlowAndExitsZero) {
  const Step close{[](ui_shell::App& app) {
    ui_shell::on_close_requested(app, app.roots[0].window_id);
    return std::vector<ShellInputEvent>{};
  }};
  EXPECT_EXIT(run_client(dir_, nullptr, {close}), ::testing::ExitedWithCode(0),
              "flow begins: 0 prompt\\(s\\) queued.*close flow complete -- exiting");
}

}  // namespace
}  // namespace tavrin_client
