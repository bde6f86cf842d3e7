// Satellite root windows over the mock corpus, headless: a pane popped out
// of the main window asks for a window of its own, the window's content
// holds it flat, and closing the window (or popping the pane out again, or
// a refused window) sends the pane home.
#include "tavrin-client/satellites.hpp"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <map>

#include "fmt/format.h"

#include "mock_client_run.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {
namespace {

using testing_support::MockClientRun;

struct PositionCase {
  std::optional<std::pair<int, int>> outer;
  float x, y;
  double scale;
  std::optional<std::pair<int, int>> want;
};

TEST(PaneWindowPosition, PointerTimesScaleTruncatedPlusTheOffset) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr int kMax = std::numeric_limits<int>::max();
  const PositionCase cases[] = {
      {{{100, 50}}, 10, 20, 1.5, {{163, 128}}},
      {{{100, 50}}, 10.9f, -0.9f, 1.0, {{158, 98}}},  // toward zero on both signs
      {{{0, 0}}, kNaN, 4, 1.0, {{48, 52}}},            // not a number: 0
      {{{kMax - 10, 0}}, 1e12f, 0, 1.0, {{kMax, 48}}},  // saturating
      {std::nullopt, 10, 20, 1.0, std::nullopt},        // no outer position: none
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(pane_window_position(c.outer, c.x, c.y, c.scale), c.want) << c.x << "," << c.y;
  }
}

class SatelliteRun : public MockClientRun {
 protected:
  SatelliteRun() : MockClientRun(true) {}

  // A tab box of the first dashboard holding two or more panes, laid out
  // flat; the dashboard's index.
  struct Source {
    std::size_t index = 0;
    std::uint64_t id = 0;
    docking::PanelId pane = 0;
    tabpane::TabBox* box = nullptr;
  };
  Source flat_source() {
    dashboard::Viewer& v = main->viewer();
    for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
      dashboard::DashboardEntry& e = v.dashboards[i];
      if (!e.content || e.content->panel_ids().size() < 2) continue;
      e.content->set_bounds({0, 0, 1400, 800});
      for (int t = 0; t < 4; ++t) e.content->tick(0.016f);
      const docking::PanelId pid = e.content->panel_ids().front();
      std::any any = e.content->content_of_mut(pid)->as_any();
      auto** box = std::any_cast<tabpane::TabBox*>(&any);
      if (box == nullptr) continue;
      return Source{i, e.id, pid, *box};
    }
    return {};
  }

  // Presses the pane's pop-out button as the pointer would, then lets the
  // pane fade out until its dashboard reports it.
  void pop_out(docking::DashboardContent& content, const Source& s) {
    const docking::PanelCtx& ctx = main->ctx();
    // A first press in the pane lays its header out where the layout
    // placed it.
    for (const docking::LeafRect& leaf : content.panel_rects()) {
      if (leaf.id != s.pane) continue;
      const float x = leaf.rect.x + leaf.rect.width - 12, y = leaf.rect.y + leaf.rect.height - 12;
      content.pointer_down(x, y, ctx);
      content.pointer_up(0);
    }
    std::optional<ui_paint::Rect> button;
    const auto rects = tabpane::header::button_rects(s.box->state, s.box->look(ctx));
    for (std::size_t i = 0; i < s.box->kit->buttons->size() && i < rects.size(); ++i)
      if ((*s.box->kit->buttons)[i].kind == tabpane::PanelButton::Kind::PopOut) button = rects[i];
    ASSERT_TRUE(button.has_value()) << "the tab box has no pop-out button";
    ASSERT_TRUE(content.pointer_down(button->x + button->width / 2, button->y + button->height / 2, ctx));
    content.pointer_up(0);
    for (int t = 0; t < 120; ++t) content.tick(0.016f);
  }

  std::size_t panes(std::size_t root, std::uint64_t dashboard_id) {
    ClientRoot* r = client_root(app.roots[root]);
    auto* d = dynamic_cast<RootDashboards*>(r->viewer.get());
    for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
      if (e.id == dashboard_id) return e.content->panel_ids().size();
    return 0;
  }

  // Adopts the pending satellite request as the shell would with a window
  // (headless: the content is built without one).
  void adopt_satellite() {
    ASSERT_EQ(app.pending_window_requests.size(), 1u);
    ui_shell::WindowRequest request = app.pending_window_requests.front();
    app.pending_window_requests.clear();
    ui_shell::RootWindow w;
    w.window_id = 2;
    w.content = hooks->build_satellite(app, request, nullptr);
    ASSERT_NE(w.content, nullptr);
    app.roots.push_back(std::move(w));
  }

  RootDashboards& satellite() {
    return dynamic_cast<RootDashboards&>(*client_root(app.roots[1])->viewer);
  }
};

TEST_F(SatelliteRun, APaneOutOfTheMainWindowOpensASatelliteHoldingItFlat) {
  ASSERT_TRUE(settle());
  const Source s = flat_source();
  ASSERT_NE(s.box, nullptr);
  docking::DashboardContent& content = *main->viewer().dashboards[s.index].content;
  const std::size_t before = content.panel_ids().size();
  const std::optional<std::string> title = s.box->active_title();
  pop_out(content, s);
  hooks->after_input(app, 0);

  // The pane left its dashboard for a request of kind 0 with its window.
  EXPECT_EQ(content.panel_ids().size(), before - 1);
  ASSERT_EQ(app.pending_window_requests.size(), 1u);
  EXPECT_EQ(app.pending_window_requests[0].kind, kPaneWindowKind);
  ASSERT_EQ(app.deferred_commands.size(), 1u);
  const ui_shell::ShellCommand& create = app.deferred_commands[0];
  EXPECT_EQ(create.kind, ui_shell::ShellCommand::Kind::CreateWindow);
  EXPECT_EQ(create.attributes.title, title.value_or("Pane"));
  ASSERT_TRUE(create.attributes.inner_size.has_value());
  EXPECT_EQ(create.attributes.inner_size->width, 1100);
  EXPECT_EQ(create.attributes.inner_size->height, 700);
  EXPECT_FALSE(create.attributes.position.has_value());  // no main window to read

  // The window's content: one dashboard holding the pane, open flat at
  // once, the house button left of the window's three.
  adopt_satellite();
  dashboard::Viewer& sv = satellite().viewer();
  ASSERT_EQ(sv.dashboards.size(), 1u);
  EXPECT_EQ(sv.dashboards[0].content->panel_ids().size(), 1u);
  EXPECT_EQ(sv.selected, std::optional<std::size_t>(0));
  ASSERT_EQ(sv.caption.count(), 4u);
  EXPECT_EQ(sv.caption.items[0].icon, kHouseIcon);
  EXPECT_TRUE(client_root(app.roots[1])->home.has_value());
  // The new window fades in from its background (the main window did not).
  EXPECT_TRUE(sv.curtain.present());
  EXPECT_TRUE(sv.curtain.runs(sv.now() + 1));
  EXPECT_FALSE(sv.curtain.runs(sv.now() + 251));
  EXPECT_FALSE(main->viewer().curtain.present());
}

// Every way a single-pane satellite ends sends its pane back to its place
// in the dashboard it came from, and the window goes.
TEST_F(SatelliteRun, TheSatellitesPaneGoesBackToItsPlaceHoweverTheWindowEnds) {
  enum class End { CloseButton, HouseButton, CloseRequest, PopOutAgain };
  for (const End end : {End::CloseButton, End::HouseButton, End::CloseRequest, End::PopOutAgain}) {
    SCOPED_TRACE(static_cast<int>(end));
    if (main->dashboards() == 0) {
      ASSERT_TRUE(settle());
    }
    const Source s = flat_source();
    ASSERT_NE(s.box, nullptr);
    const std::size_t before = main->viewer().dashboards[s.index].content->panel_ids().size();
    const std::size_t dashboards = main->dashboards();
    pop_out(*main->viewer().dashboards[s.index].content, s);
    hooks->after_input(app, 0);
    app.deferred_commands.clear();
    adopt_satellite();
    ASSERT_EQ(app.roots.size(), 2u);
    switch (end) {
      case End::CloseButton: on_titlebar_button(app, 1, 3); break;
      case End::HouseButton: on_titlebar_button(app, 1, 0); break;
      case End::CloseRequest: hooks->close_root_window(app, 1, true, "input"); break;
      case End::PopOutAgain: {
        dashboard::DashboardEntry& e = satellite().viewer().dashboards[0];
        std::any any = e.content->content_of_mut(e.content->panel_ids().front())->as_any();
        e.content->set_bounds({0, 0, 1000, 600});
        for (int t = 0; t < 4; ++t) e.content->tick(0.016f);
        Source inner{0, e.id, e.content->panel_ids().front(), *std::any_cast<tabpane::TabBox*>(&any)};
        pop_out(*e.content, inner);
        hooks->after_input(app, 1);  // home, and the emptied window closes
        break;
      }
    }
    EXPECT_EQ(app.roots.size(), 1u);
    EXPECT_EQ(panes(0, s.id), before);
    EXPECT_EQ(main->dashboards(), dashboards);
    EXPECT_TRUE(app.pending_window_requests.empty());
  }
}

TEST_F(SatelliteRun, ASatelliteThatTookASecondPaneMovesItsDashboardToTheMainWindow) {
  ASSERT_TRUE(settle());
  const Source s = flat_source();
  ASSERT_NE(s.box, nullptr);
  pop_out(*main->viewer().dashboards[s.index].content, s);
  hooks->after_input(app, 0);
  adopt_satellite();
  // A second pane dropped into the satellite: it no longer sends one pane
  // home; closing it moves its dashboard into the main window.
  dashboard::DashboardEntry& e = satellite().viewer().dashboards[0];
  auto extra = main->viewer().dashboards[s.index].content->remove_panel(
      main->viewer().dashboards[s.index].content->panel_ids().front());
  ASSERT_NE(extra, nullptr);
  e.content->insert_content(std::move(extra), e.content->panel_ids().front(), docking::Side::Right);
  hooks->after_input(app, 1);
  EXPECT_FALSE(client_root(app.roots[1])->home.has_value());
  const std::size_t dashboards = main->dashboards();
  hooks->close_root_window(app, 1, true, "input");
  ASSERT_EQ(app.roots.size(), 1u);
  ASSERT_EQ(main->dashboards(), dashboards + 1);
  EXPECT_EQ(main->viewer().dashboards.back().content->panel_ids().size(), 2u);
}

// The window a pane was to leave for cannot be opened: the pane goes back
// to its place in the dashboard it left, no dashboard is added.
TEST_F(SatelliteRun, ARefusedWindowSendsThePaneBackToItsPlace) {
  ASSERT_TRUE(settle());
  const Source s = flat_source();
  ASSERT_NE(s.box, nullptr);
  docking::DashboardContent& content = *main->viewer().dashboards[s.index].content;
  const std::size_t before = content.panel_ids().size();
  pop_out(content, s);
  hooks->after_input(app, 0);
  ASSERT_EQ(content.panel_ids().size(), before - 1);
  const std::size_t dashboards = main->dashboards();
  ASSERT_EQ(app.pending_window_requests.size(), 1u);
  printed.clear();
  ui_shell::adopt_requested_window(app, app.pending_window_requests[0].id, nullptr);
  EXPECT_EQ(printed, "[app] satellite window refused; sending the panel home instead\n");
  EXPECT_EQ(main->dashboards(), dashboards);
  EXPECT_EQ(panes(0, s.id), before);
  EXPECT_EQ(app.roots.size(), 1u);
}

// A pane's window holds a dashboard of its own, named after the pane and
// the dashboard it came from, so that its title and a question about it
// say which that was.
TEST_F(SatelliteRun, APoppedOutPanesDashboardIsNamedAfterItAndWhereItCameFrom) {
  ASSERT_TRUE(settle());
  const Source s = flat_source();
  ASSERT_NE(s.box, nullptr);
  const std::string source = main->viewer().dashboards[s.index].name;
  const std::string title = s.box->active_title().value_or("Pane");
  pop_out(*main->viewer().dashboards[s.index].content, s);
  hooks->after_input(app, 0);
  adopt_satellite();
  ASSERT_EQ(satellite().viewer().dashboards.size(), 1u);
  EXPECT_EQ(satellite().viewer().dashboards[0].name, fmt::format("{} (from {})", title, source));
  // A pane with no open dashboard to go back to keeps its own name alone.
  PaneHome nowhere;
  EXPECT_EQ(popped_name(app, "Orders", nowhere), "Orders");
  PaneHome gone{PaneHome::Kind::InLayout, {}, 987654, 0};
  EXPECT_EQ(popped_name(app, "Orders", gone), "Orders");
  EXPECT_EQ(popped_name(app, "Orders", std::nullopt), "Orders");
}

// The title-bar buttons through the window library's hooks: the test's
// hooks stand for the library.
struct TitleBarHooks : ClientHooks {
  using ClientHooks::ClientHooks;
  std::vector<std::string> ops;
  std::map<ui_shell::WindowId, bool> maximised;
  void minimize_window(ui_shell::App&, ui_shell::WindowId w) override { ops.push_back(fmt::format("minimise {}", w)); }
  bool window_maximized(ui_shell::App&, ui_shell::WindowId w) override { return maximised[w]; }
  void set_window_maximized(ui_shell::App&, ui_shell::WindowId w, bool on) override {
    maximised[w] = on;
    ops.push_back(fmt::format("maximise {} {}", w, on));
  }
};

class TitleBarRun : public MockClientRun {
 protected:
  TitleBarRun() : MockClientRun(true, std::make_unique<TitleBarHooks>(nullptr, nullptr)) {
    ops = static_cast<TitleBarHooks*>(hooks);
  }
  TitleBarHooks* ops = nullptr;
};

TEST_F(TitleBarRun, EachButtonOfARootWindowByTable) {
  struct Case {
    const char* name;
    std::size_t window, button;
    std::vector<std::string> ops;
    std::vector<ui_shell::Reason> reasons;  // of that window
    bool close_flow;
    std::size_t roots_after;
  } cases[] = {
      {"main: minimise, nothing to draw", 0, 0, {"minimise 1"}, {}, false, 2},
      {"main: maximise", 0, 1, {"maximise 1 true"}, {"input"}, false, 2},
      {"main: restore", 0, 1, {"maximise 1 false"}, {"input"}, false, 2},
      {"main: close starts the close flow, the window stays", 0, 2, {}, {"input"}, true, 2},
      {"main: no such button", 0, 3, {}, {}, false, 2},
      {"satellite: the house button comes first", 1, 1, {"minimise 2"}, {}, false, 2},
      {"satellite: maximise", 1, 2, {"maximise 2 true"}, {"input"}, false, 2},
      {"satellite: close closes it, re-homing its dashboard", 1, 3, {}, {}, false, 1},
  };
  ASSERT_TRUE(settle());
  // A satellite holding a dashboard restored into a window of its own.
  auto payload = std::make_shared<SatellitePayload>();
  payload->dashboard = main->viewer().remove_dashboard(0);
  ASSERT_TRUE(payload->dashboard.has_value());
  ui_shell::WindowRequest request;
  request.kind = ui_shell::request_kinds::kRestoredSatellite;
  request.payload = payload;
  ui_shell::RootWindow w;
  w.window_id = 2;
  w.content = hooks->build_satellite(app, request, nullptr);
  app.roots.push_back(std::move(w));
  const std::size_t dashboards = main->dashboards();
  for (const Case& c : cases) {
    ops->ops.clear();
    app.pending_host_request.reset();
    for (ui_shell::RootWindow& r : app.roots) r.redraw_reasons.clear();
    on_titlebar_button(app, c.window, c.button);
    EXPECT_EQ(ops->ops, c.ops) << c.name;
    EXPECT_EQ(app.pending_host_request.has_value(), c.close_flow) << c.name;
    ASSERT_EQ(app.roots.size(), c.roots_after) << c.name;
    if (c.window < app.roots.size()) {
      EXPECT_EQ(app.roots[c.window].redraw_reasons, c.reasons) << c.name;
      EXPECT_EQ(client_root(app.roots[c.window])->maximised, app.roots[c.window].maximized) << c.name;
      EXPECT_EQ(app.roots[c.window].maximized, ops->maximised[app.roots[c.window].window_id]) << c.name;
      // The next frame hands the state to the window's viewer: its own
      // maximise button (after the house on a satellite) shows it.
      auto* d = dynamic_cast<RootDashboards*>(client_root(app.roots[c.window])->viewer.get());
      ASSERT_NE(d, nullptr) << c.name;
      d->set_maximized(app.roots[c.window].maximized);
      EXPECT_EQ(d->viewer().caption.shown_icon(c.window == 0 ? 1 : 2),
                app.roots[c.window].maximized ? "corners-in" : "corners-out")
          << c.name;
    }
  }
  // The satellite's dashboard went back to the main window.
  EXPECT_EQ(main->dashboards(), dashboards + 1);
  // A button the window's row marks absent takes no press.
  client_root(app.roots[0])->buttons[0].present = false;
  ops->ops.clear();
  app.roots[0].redraw_reasons.clear();
  on_titlebar_button(app, 0, 0);
  EXPECT_TRUE(ops->ops.empty());
  EXPECT_TRUE(app.roots[0].redraw_reasons.empty());
}

// The next pump deadline: the built-in user service answers at the next
// drain, so while it holds a request the pump is due a frame from now.
TEST_F(SatelliteRun, TheBuiltInUserServiceWithWorkKeepsThePumpDue) {
  ASSERT_TRUE(settle());
  state->drain.status_shown = true;  // the drain itself owes nothing
  const ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(2);
  const ui_shell::Instant soon = now + app.effective_frame_interval();
  const std::optional<ui_shell::Instant> idle = hooks->slots_next_deadline(app, now);
  ASSERT_TRUE(!idle || *idle > soon) << "the mock host is due within a frame by itself";
  state->people.drain->mock = std::make_unique<MockUsers>(state->people);
  state->people.drain->mock->refresh();  // a directory request waits
  ASSERT_TRUE(state->people.drain->mock->busy());
  EXPECT_EQ(hooks->slots_next_deadline(app, now), std::optional<ui_shell::Instant>(soon));
  state->people.drain->mock->take_replies();
  EXPECT_EQ(hooks->slots_next_deadline(app, now), idle);
}

}  // namespace
}  // namespace tavrin_client
