// A pane carried between root windows: over fake windows and viewers, the
// drag starts only when the pointer reaches another window, the pane is
// handed from window to window, dropped where it is held, and goes home on
// a cancel (its dashboard, else a dashboard of its own in the main window,
// as a pane without a home does). Then the same through the window input
// routing the shell feeds, with the running client's viewers (headless: the
// window library's answers come from the test's hooks).
#include "tavrin-client/pane_drag.hpp"

#include <gtest/gtest.h>

#include <any>
#include <map>

#include "app-loop/input.hpp"
#include "docking/tests/fake_content.hpp"
#include "mock_client_run.hpp"
#include "tabpane/header.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {
namespace {

using docking::testing::FakeContent;
using docking::testing::Log;

struct FakeViewer final : DragViewer {
  std::string name;
  std::vector<std::string>* log = nullptr;
  bool flat = true;
  bool tearing = false;
  bool refuse_offers = false;
  bool refuse_release = false;  // the drop finds no place: the pane stays carried
  std::optional<std::uint64_t> dashboard;  // the open dashboard a pane can go back to
  PanePtr held;                             // a carried pane the viewer holds
  std::vector<PanePtr> placed;              // panes in its dashboards
  std::size_t extra_panes = 1;
  std::shared_ptr<Log> content_log;

  void note(std::string what) { log->push_back(name + " " + what); }
  bool tear_out_pending() override { return tearing; }
  std::optional<TornPane> tear_out() override {
    note("tear");
    tearing = false;
    TornPane t;
    t.pane = std::make_unique<FakeContent>(content_log, "Positions");
    t.home.kind = PaneHome::Kind::InLayout;
    t.home.dashboard = 40;
    t.home.position.kind = 1;
    return t;
  }
  bool accepts_drop() const override { return flat; }
  void pointer_move(float x, float y) override { note("move"); }
  void dismiss_popups() override { note("dismiss"); }
  PanePtr take_carried() override { return std::move(held); }
  PanePtr offer(float, float, PanePtr pane) override {
    note("offer");
    if (refuse_offers) return pane;
    held = std::move(pane);
    return nullptr;
  }
  void release(float) override {
    note("release");
    if (held && !refuse_release) placed.push_back(std::move(held));
  }
  void settle() override { note("settle"); }
  PanePtr restore_at(std::uint64_t d, const docking::Placement&, PanePtr pane) override {
    if (dashboard != d) return pane;
    note("restored");
    placed.push_back(std::move(pane));
    return nullptr;
  }
  PanePtr restore_docked(std::uint64_t, std::uint64_t, PanePtr pane) override { return pane; }
  std::size_t pane_count() const override { return placed.size() + extra_panes; }
};

// Three windows side by side on the screen, 800 x 600 physical each at
// scale 1 (the third at 2), main first.
struct Windows final : DragWindows {
  std::vector<FakeViewer> viewers{3};
  std::vector<std::pair<float, float>> pointers{3};
  std::vector<std::vector<ui_shell::Reason>> damaged{3};
  std::vector<bool> homes{false, true, false};
  std::vector<std::string> docked;
  std::vector<PanePtr> docked_panes;
  std::vector<std::size_t> focused;
  std::vector<std::string> log;
  std::shared_ptr<Log> content_log = std::make_shared<Log>();
  Windows() {
    const char* names[] = {"main", "sat", "third"};
    for (std::size_t i = 0; i < 3; ++i) {
      viewers[i].name = names[i];
      viewers[i].log = &log;
      viewers[i].content_log = content_log;
    }
  }
  std::size_t count() const override { return 3; }
  ui_shell::WindowId id(std::size_t w) const override { return 10 + w; }
  DragViewer* viewer(std::size_t w) override { return &viewers[w]; }
  std::optional<std::pair<double, double>> origin(std::size_t w) const override {
    return std::pair<double, double>{1000.0 * w, 0};
  }
  double scale(std::size_t w) const override { return w == 2 ? 2.0 : 1.0; }
  std::pair<double, double> size(std::size_t) const override { return {800, 600}; }
  std::pair<float, float> pointer(std::size_t w) const override { return pointers[w]; }
  void damage(std::size_t w, ui_shell::Reason r) override { damaged[w].push_back(r); }
  bool has_home(std::size_t w) const override { return homes[w]; }
  void forget_home(std::size_t w) override { homes[w] = false; }
  void dock_home(std::string title, PanePtr pane, ui_shell::Reason) override {
    docked.push_back(title);
    docked_panes.push_back(std::move(pane));
  }
  void focus(std::size_t w) override { focused.push_back(w); }
  struct Opened {
    std::string title;
    PaneHome home;
    double x = 0, y = 0;
  };
  std::vector<Opened> opened;
  std::vector<PanePtr> opened_panes;
  void open_window(PanePtr pane, PaneHome home, double sx, double sy) override {
    opened.push_back({pane_title(*pane), home, sx, sy});
    opened_panes.push_back(std::move(pane));
  }
};

TEST(PaneDrag, AWindowUnderAPointIsTheLastThatTakesItEdgesIncludedOnTheLeftOnly) {
  Windows w;
  EXPECT_EQ(root_window_at(w, 0, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(root_window_at(w, 799.5, 10), std::optional<std::size_t>(0));
  EXPECT_EQ(root_window_at(w, 800, 10), std::nullopt);  // right edge out, no window there
  EXPECT_EQ(root_window_at(w, 1000, 599), std::optional<std::size_t>(1));
  w.viewers[1].flat = false;  // no flat dashboard: not a window a pane enters
  EXPECT_EQ(root_window_at(w, 1000, 599), std::nullopt);
}

TEST(PaneDrag, DraggingInsideItsOwnWindowStartsNothing) {
  Windows w;
  PaneDragger d;
  w.viewers[0].tearing = true;
  w.pointers[0] = {400, 300};
  d.on_drag(w, 0);
  EXPECT_FALSE(d.drag().has_value());
  EXPECT_TRUE(w.log.empty());
  EXPECT_FALSE(d.shell_record().has_value()) << "no drag for the shell to route keys by";
}

TEST(PaneDrag, ThePaneMovesFromWindowToWindowAndDropsWhereItIsHeld) {
  Windows w;
  PaneDragger d;
  w.viewers[0].tearing = true;
  w.pointers[0] = {1100, 300};  // over the satellite
  d.on_drag(w, 0);
  ASSERT_TRUE(d.drag().has_value());
  EXPECT_EQ(d.drag()->over, std::optional<ui_shell::WindowId>(11));
  EXPECT_EQ(w.log, (std::vector<std::string>{"main tear", "main settle", "sat offer"}));
  ASSERT_TRUE(d.shell_record().has_value());
  EXPECT_EQ(d.shell_record()->started_in, 10u);
  EXPECT_EQ(d.shell_record()->over, std::optional<ui_shell::WindowId>(11));
  // Still over the satellite: it follows the pointer.
  w.log.clear();
  w.pointers[0] = {1200, 300};
  d.on_drag(w, 0);
  EXPECT_EQ(w.log, (std::vector<std::string>{"sat move"}));
  // Into the third window: taken back from the satellite, offered there.
  w.log.clear();
  w.pointers[0] = {2100, 300};
  d.on_drag(w, 0);
  EXPECT_EQ(w.log, (std::vector<std::string>{"sat dismiss", "sat settle", "third offer"}));
  EXPECT_EQ(d.drag()->over, std::optional<ui_shell::WindowId>(12));
  EXPECT_FALSE(w.viewers[1].held);
  // Released there: the third window's dashboard keeps it, and the window
  // it came from gets a frame (a satellite it left empty closes in it).
  w.log.clear();
  w.damaged[0].clear();
  d.drop_drag(w);
  EXPECT_FALSE(d.drag().has_value());
  EXPECT_EQ(w.log, (std::vector<std::string>{"third release", "third settle"}));
  EXPECT_EQ(w.damaged[0], (std::vector<ui_shell::Reason>{"input"}));
  EXPECT_EQ(w.viewers[2].placed.size(), 1u);
  EXPECT_EQ(w.content_log->destroyed, 0);
  // The satellite (one pane plus none dropped on it) keeps its home.
  EXPECT_TRUE(w.homes[1]);
}

// The press that started the drag left the keys with its window: the
// window that keeps the dropped pane takes them; a drag that leaves the pane
// nowhere new moves them nowhere.
TEST(PaneDrag, TheWindowThatKeepsTheDroppedPaneTakesTheKeys) {
  struct Case {
    const char* name;
    float x;             // the pointer's last point, on the screen
    bool refuse_offers;  // the window under it refuses the pane
    bool refuse_release; // it takes the pane but finds no place at the drop
    bool cancel;         // the drag is cancelled rather than dropped
    std::vector<std::size_t> focused;
  };
  const Case cases[] = {
      {"dropped in the satellite", 1100, false, false, false, {1}},
      {"dropped in the third window", 2100, false, false, false, {2}},
      {"refused by the satellite", 1100, true, false, false, {}},
      {"no place at the drop", 1100, false, true, false, {}},
      {"cancelled over the satellite", 1100, false, false, true, {}},
  };
  for (const Case& c : cases) {
    Windows w;
    PaneDragger d;
    w.viewers[0].tearing = true;
    for (FakeViewer& v : w.viewers) {
      v.refuse_offers = c.refuse_offers;
      v.refuse_release = c.refuse_release;
    }
    w.pointers[0] = {c.x, 300};
    d.on_drag(w, 0);
    ASSERT_TRUE(d.drag().has_value()) << c.name;
    if (c.cancel) {
      d.end_drag(w);
    } else {
      d.drop_drag(w);
    }
    EXPECT_EQ(w.focused, c.focused) << c.name;
  }
}

TEST(PaneDrag, ASatelliteThatReceivedASecondPaneForgetsItsHome) {
  Windows w;
  PaneDragger d;
  w.viewers[0].tearing = true;
  w.pointers[0] = {1100, 300};
  d.on_drag(w, 0);
  d.drop_drag(w);
  EXPECT_EQ(w.viewers[1].placed.size(), 1u);
  EXPECT_FALSE(w.homes[1]);
}

TEST(PaneDrag, ACancelSendsThePaneHomeOrToADashboardOfItsOwn) {
  {
    // Its dashboard is open in the main window: back into it.
    Windows w;
    PaneDragger d;
    w.viewers[0].tearing = true;
    w.viewers[0].dashboard = 40;
    w.pointers[0] = {1100, 300};
    d.on_drag(w, 0);
    d.end_drag(w);
    EXPECT_FALSE(d.drag().has_value());
    EXPECT_EQ(w.viewers[0].placed.size(), 1u);
    EXPECT_TRUE(w.docked.empty());
    EXPECT_EQ(w.content_log->destroyed, 0);
  }
  {
    // Its dashboard is gone: a dashboard titled after the pane.
    Windows w;
    PaneDragger d;
    w.viewers[0].tearing = true;
    w.pointers[0] = {1100, 300};
    d.on_drag(w, 0);
    d.end_drag(w);
    EXPECT_EQ(w.docked, (std::vector<std::string>{"Positions"}));
  }
}

TEST(PaneDrag, ARefusedOfferKeepsThePaneWithTheDrag) {
  Windows w;
  PaneDragger d;
  w.viewers[0].tearing = true;
  w.viewers[1].refuse_offers = true;
  w.pointers[0] = {1100, 300};
  d.on_drag(w, 0);
  ASSERT_TRUE(d.drag().has_value());
  EXPECT_FALSE(d.drag()->over.has_value());
  EXPECT_TRUE(d.drag()->pane);
  // Let go over the window that refused it: home (gone here, so a
  // dashboard of its own).
  d.drop_drag(w);
  EXPECT_EQ(w.docked, (std::vector<std::string>{"Positions"}));
  EXPECT_TRUE(w.opened.empty());
}

// A pane let go while no window holds it: over no window at all it opens in
// a window of its own at that point, with its home to go back to; over a
// window that would not take it, it goes home.
TEST(PaneDrag, APaneLetGoOverNoWindowOpensAWindowOfItsOwnThere) {
  struct Case {
    const char* name;
    float x, y;      // the pointer's last point (main window's, logical)
    bool refused;    // the satellite refuses the pane
    bool opened;     // a window of its own, at the point
    bool docked;     // home (gone: a dashboard of its own)
  };
  const Case cases[] = {
      {"between two windows", 900, 300, false, true, false},
      {"below every window", 1100, 650, false, true, false},
      {"over a window that refuses it", 1100, 300, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    PaneDragger d;
    w.viewers[0].tearing = true;
    w.viewers[1].refuse_offers = true;
    w.pointers[0] = {1100, 300};  // enters the satellite, which refuses: carried
    d.on_drag(w, 0);
    ASSERT_TRUE(d.drag().has_value());
    w.viewers[1].refuse_offers = c.refused;
    w.pointers[0] = {c.x, c.y};
    d.on_drag(w, 0);
    ASSERT_FALSE(d.drag()->over.has_value());
    d.drop_drag(w);
    EXPECT_FALSE(d.drag().has_value());
    ASSERT_EQ(w.opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(w.opened[0].title, "Positions");
      EXPECT_EQ(w.opened[0].x, c.x);
      EXPECT_EQ(w.opened[0].y, c.y);
      EXPECT_EQ(w.opened[0].home.kind, PaneHome::Kind::InLayout);
      EXPECT_EQ(w.opened[0].home.dashboard, 40u);
      // The window it came from gets a frame (a satellite it left empty
      // closes in it).
      EXPECT_FALSE(w.damaged[0].empty());
    }
    EXPECT_EQ(w.docked.size(), c.docked ? 1u : 0u);
    EXPECT_EQ(w.content_log->destroyed, 0);
  }
}

// Where a pane taken out of a dashboard goes back, by what it was taken as.
TEST(PaneDrag, APaneGoesBackToItsPlaceATabToThePaneItLeft) {
  struct Case {
    const char* name;
    std::uint64_t kind;
    docking::PanelId from;
    PaneHome::Kind want;
  };
  const Case cases[] = {
      {"the whole layout", 0, 0, PaneHome::Kind::InLayout},
      {"beside a neighbour", 1, 0, PaneHome::Kind::InLayout},
      {"a tab pulled out of pane 7", 2, 7, PaneHome::Kind::InTabHost},
      {"a detached content of no pane", 2, 0, PaneHome::Kind::Nowhere},
      {"a new pane", 3, 0, PaneHome::Kind::Nowhere},
  };
  for (const Case& c : cases) {
    docking::Cargo cargo;
    cargo.kind = c.kind;
    cargo.anchor = 5;
    cargo.depth = 1;
    cargo.fraction = 0.25f;
    cargo.side = docking::Side::Top;
    cargo.from = c.from;
    const PaneHome home = home_of(40, cargo);
    EXPECT_EQ(home.kind, c.want) << c.name;
    if (c.want == PaneHome::Kind::Nowhere) continue;
    EXPECT_EQ(home.dashboard, 40u) << c.name;
    if (c.want == PaneHome::Kind::InTabHost) {
      EXPECT_EQ(home.host_key, 7u) << c.name;
    } else {
      EXPECT_EQ(home.position.kind, c.kind == 1 ? 1u : 0u) << c.name;
      EXPECT_EQ(home.position.target, 5u) << c.name;
      EXPECT_EQ(home.position.fraction, 0.25f) << c.name;
      EXPECT_EQ(home.position.side, docking::Side::Top) << c.name;
    }
  }
}

TEST(PaneDrag, RehomeWithoutAPlacementDocksAndSoDoesAPaneWithNoHome) {
  Windows w;
  PaneDragger d;
  auto log = std::make_shared<Log>();
  d.rehome_pane(w, std::nullopt, std::make_unique<FakeContent>(log, "Orders"), "input");
  EXPECT_EQ(w.docked, (std::vector<std::string>{"Orders"}));
  d.restore_pane(w, PaneHome{}, std::make_unique<FakeContent>(log, "Detached"), "input");
  EXPECT_EQ(w.docked, (std::vector<std::string>{"Orders", "Detached"}));
  EXPECT_EQ(log->destroyed, 0);
}

// ---------------------------------------------------------------------------
// Through the window input routing
//
// The press holds the pointer, so the drag survives leaving the main
// window; the release over the satellite docks the pane there, and the loss
// of the hold (or Escape) sends it home.


using testing_support::MockClientRun;
using DragKind = ui_shell::ShellInputEvent::Kind;

// The window library as the test places the windows: each root window's
// client origin on the screen and logical size, at scale 1.
struct PlacedHooks : ClientHooks {
  using ClientHooks::ClientHooks;
  struct Place {
    int x = 0, y = 0;
    double width = 0, height = 0;
  };
  std::map<ui_shell::WindowId, Place> places;
  std::vector<std::pair<ui_shell::WindowId, bool>> captures;

  double window_scale(ui_shell::App&, ui_shell::WindowId) override { return 1.0; }
  std::optional<window_loop::LogicalSize> window_logical_size(ui_shell::App&, ui_shell::WindowId w) override {
    const auto it = places.find(w);
    if (it == places.end()) return std::nullopt;
    return window_loop::LogicalSize{it->second.width, it->second.height};
  }
  std::optional<std::pair<int, int>> window_origin(ui_shell::App&, ui_shell::WindowId w) override {
    const auto it = places.find(w);
    if (it == places.end()) return std::nullopt;
    return std::pair<int, int>{it->second.x, it->second.y};
  }
  bool window_maximized(ui_shell::App&, ui_shell::WindowId) override { return false; }
  void set_window_cursor(ui_shell::App&, ui_shell::WindowId, std::uint32_t) override {}
  void set_pointer_capture(ui_shell::App&, ui_shell::WindowId w, bool on) override { captures.emplace_back(w, on); }
};

ui_shell::ShellInputEvent drag_event(DragKind kind, float x = 0, float y = 0) {
  ui_shell::ShellInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = window_loop::button::kLeft;
  return e;
}

constexpr ui_shell::WindowId kDragMain = 1, kDragSatellite = 2;
// The main window at the screen's origin, the satellite right of it with a
// gap between them.
constexpr PlacedHooks::Place kDragMainPlace{0, 0, 1400, 800};
constexpr PlacedHooks::Place kDragSatellitePlace{1500, 40, 1100, 700};

class PaneDragRun : public MockClientRun {
 protected:
  PaneDragRun() : MockClientRun(true, std::make_unique<PlacedHooks>(nullptr, nullptr)) {
    placed = static_cast<PlacedHooks*>(hooks);
    placed->places = {{kDragMain, kDragMainPlace}, {kDragSatellite, kDragSatellitePlace}};
  }

  PlacedHooks* placed = nullptr;
  std::uint64_t source_id = 0;   // the main window's open dashboard
  std::uint64_t target_id = 0;   // the satellite's dashboard

  RootDashboards& dashboards(std::size_t root) {
    return dynamic_cast<RootDashboards&>(*client_root(app.roots[root])->viewer);
  }
  std::size_t panes(std::size_t root, std::uint64_t id) {
    for (const dashboard::DashboardEntry& e : dashboards(root).viewer().dashboards)
      if (e.id == id) return e.content->panel_ids().size();
    return 0;
  }
  // Frames of both windows as the render side would draw them: the
  // viewers step, and the open dashboards are laid out over the windows'
  // content areas (where the pointer meets them).
  void frames(int n = 4) {
    for (int i = 0; i < n; ++i) {
      for (std::size_t r = 0; r < app.roots.size(); ++r) {
        const PlacedHooks::Place& place = r == 0 ? kDragMainPlace : kDragSatellitePlace;
        dashboard::Viewer& v = dashboards(r).viewer();
        dashboards(r).update(0.016f, 1.0f, place.width, place.height);
        if (!v.selected || *v.selected >= v.dashboards.size()) continue;
        docking::DashboardContent& content = *v.dashboards[*v.selected].content;
        content.set_bounds(v.content_rect(1.0f));
        content.tick(0.016f);
      }
    }
  }

  // The main window shows a dashboard of two or more panes flat; another
  // dashboard is restored into a satellite window of its own.
  void open_two_windows() {
    ASSERT_TRUE(settle());
    dashboard::Viewer& v = main->viewer();
    std::optional<std::size_t> source, target;
    for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
      const std::size_t n = v.dashboards[i].content->panel_ids().size();
      if (!source && n >= 2) {
        source = i;
      } else if (!target && n >= 1) {
        target = i;
      }
    }
    ASSERT_TRUE(source && target) << "the mock corpus has no two dashboards to use";
    source_id = v.dashboards[*source].id;
    target_id = v.dashboards[*target].id;
    std::optional<dashboard::DashboardEntry> moved = v.remove_dashboard(*target);
    ASSERT_TRUE(moved.has_value());
    for (std::size_t i = 0; i < v.dashboards.size(); ++i)
      if (v.dashboards[i].id == source_id) v.select_now(i);
    auto payload = std::make_shared<SatellitePayload>();
    payload->dashboard = std::move(*moved);
    ui_shell::WindowRequest request;
    request.kind = ui_shell::request_kinds::kRestoredSatellite;
    request.payload = payload;
    ui_shell::RootWindow w;
    w.window_id = kDragSatellite;
    w.content = hooks->build_satellite(app, request, nullptr);
    ASSERT_NE(w.content, nullptr);
    app.roots.push_back(std::move(w));
    frames();
    ASSERT_TRUE(dashboards(0).viewer().flat_focus());
    ASSERT_TRUE(dashboards(1).viewer().flat_focus());
  }

  void send(ui_shell::WindowId w, const ui_shell::ShellInputEvent& e) { hooks->handle_input(app, w, e); }

  // A point of the open dashboard's first pane where a press grabs the
  // pane (the blank part of its header), in window coordinates.
  std::optional<std::pair<float, float>> grab_point() { return header_point(tabpane::HeaderHit::kBlank); }

  // A point of a header of the open dashboard that hits `code` (for a tab:
  // the second tab of a pane holding two or more), in window coordinates;
  // `box` answers that pane's tab box.
  std::optional<std::pair<float, float>> header_point(tabpane::HeaderHit::Code code,
                                                      tabpane::TabBox** box_out = nullptr) {
    dashboard::Viewer& v = main->viewer();
    docking::DashboardContent& content = *v.dashboards[*v.selected].content;
    const docking::PanelCtx& ctx = main->ctx();
    for (const docking::LeafRect& leaf : content.panel_rects()) {
      std::any any = content.content_of_mut(leaf.id)->as_any();
      auto** box = std::any_cast<tabpane::TabBox*>(&any);
      if (box == nullptr) continue;
      if (code == tabpane::HeaderHit::kTab && (*box)->state.tabs.size() < 2) continue;
      // A first click in the pane lays its header out where the layout
      // placed it.
      const float cx = leaf.rect.x + leaf.rect.width - 12, cy = leaf.rect.y + leaf.rect.height - 12;
      send(kDragMain, drag_event(DragKind::PointerMoved, cx, cy));
      send(kDragMain, drag_event(DragKind::PointerDown));
      send(kDragMain, drag_event(DragKind::PointerUp));
      const auto m = (*box)->look(ctx);
      for (float y = leaf.rect.y + 2; y < leaf.rect.y + 48; y += 2) {
        for (float x = leaf.rect.x + leaf.rect.width - 8; x > leaf.rect.x; x -= 4) {
          const tabpane::HeaderHit hit = tabpane::header::hit_test((*box)->state, x, y, m, *ctx.fonts);
          if (hit.code != code || (code == tabpane::HeaderHit::kTab && hit.index != 1)) continue;
          if (box_out != nullptr) *box_out = *box;
          return std::pair<float, float>{x, y};
        }
      }
    }
    return std::nullopt;
  }

  // A press at `from` carried (a tab first out of its header band, so that
  // it tears off) to `to`, where it is let go, in main-window coordinates
  // as the held pointer reports them.
  void carry_and_let_go(std::pair<float, float> from, std::pair<float, float> to) {
    send(kDragMain, drag_event(DragKind::PointerMoved, from.first, from.second));
    send(kDragMain, drag_event(DragKind::PointerDown));
    for (int i = 1; i <= 6; ++i)
      send(kDragMain, drag_event(DragKind::PointerMoved, from.first + 4.0f * i, from.second + 8.0f * i));
    frames(1);
    for (int i = 1; i <= 6; ++i) {
      const float x = from.first + 24 + (to.first - from.first - 24) * i / 6;
      const float y = from.second + 48 + (to.second - from.second - 48) * i / 6;
      send(kDragMain, drag_event(DragKind::PointerMoved, x, y));
    }
    frames(1);
    send(kDragMain, drag_event(DragKind::PointerUp));
    frames(2);
  }

  // Presses on the pane's header and carries it out of the main window to
  // the middle of the satellite (screen coordinates, made main-window
  // coordinates as the held pointer reports them).
  void carry_into_satellite() {
    const auto grab = grab_point();
    ASSERT_TRUE(grab.has_value()) << "no pane header to grab";
    placed->captures.clear();
    send(kDragMain, drag_event(DragKind::PointerMoved, grab->first, grab->second));
    send(kDragMain, drag_event(DragKind::PointerDown));
    send(kDragMain, drag_event(DragKind::PointerMoved, grab->first + 30, grab->second + 10));
    frames(1);
    ASSERT_TRUE(main->viewer().is_dragging_pane());
    ASSERT_FALSE(app.panel_drag.has_value());  // still inside its own window
    const float sx = kDragSatellitePlace.x + 550, sy = kDragSatellitePlace.y + 350;
    send(kDragMain, drag_event(DragKind::PointerMoved, sx - kDragMainPlace.x, sy - kDragMainPlace.y));
  }
};

TEST_F(PaneDragRun, APaneCarriedIntoASatelliteDocksThereWhenReleased) {
  open_two_windows();
  const std::size_t source_before = panes(0, source_id), target_before = panes(1, target_id);
  carry_into_satellite();
  ASSERT_TRUE(app.panel_drag.has_value());
  EXPECT_EQ(app.panel_drag->started_in, kDragMain);
  EXPECT_EQ(app.panel_drag->over, std::optional<ui_shell::WindowId>(kDragSatellite));
  EXPECT_EQ(app.pointer_capture, std::optional<ui_shell::WindowId>(kDragMain));
  EXPECT_EQ(panes(0, source_id), source_before - 1);
  // The pointer left the main window with the button down: the drag goes
  // on, and it follows the pointer inside the satellite.
  send(kDragMain, drag_event(DragKind::PointerLeft));
  ASSERT_TRUE(app.panel_drag.has_value());
  send(kDragMain, drag_event(DragKind::PointerMoved, kDragSatellitePlace.x + 560, kDragSatellitePlace.y + 360));
  frames(2);
  EXPECT_EQ(app.panel_drag->over, std::optional<ui_shell::WindowId>(kDragSatellite));
  // Released over the satellite: the pane is in its dashboard.
  send(kDragMain, drag_event(DragKind::PointerUp));
  frames(2);
  EXPECT_FALSE(app.panel_drag.has_value());
  EXPECT_FALSE(app.pointer_capture.has_value());
  EXPECT_EQ(panes(1, target_id), target_before + 1);
  EXPECT_EQ(panes(0, source_id), source_before - 1);
  EXPECT_EQ(placed->captures, (std::vector<std::pair<ui_shell::WindowId, bool>>{{kDragMain, true}, {kDragMain, false}}));
}

// However the drag is cancelled, the pane goes back to its place in the
// dashboard it came from.
TEST_F(PaneDragRun, ACancelledDragSendsThePaneBackToItsDashboard) {
  struct Case {
    const char* name;
    std::vector<std::pair<ui_shell::WindowId, ui_shell::ShellInputEvent>> events;
  };
  ui_shell::ShellInputEvent escape = drag_event(DragKind::Key);
  escape.key.named = window_loop::key::kEscape;
  escape.key.pressed = true;
  // Between the two windows, over neither.
  const float gap_x = kDragMainPlace.width + 50, gap_y = 300;
  const Case cases[] = {
      {"the main window loses the focus (and the hold)", {{kDragMain, drag_event(DragKind::FocusLost)}}},
      {"Escape", {{kDragMain, escape}}},
      {"carried back out of the satellite and released over no window, where its window is refused",
       {{kDragMain, drag_event(DragKind::PointerMoved, gap_x, gap_y)}, {kDragMain, drag_event(DragKind::PointerUp)}}},
  };
  open_two_windows();
  const std::size_t source_before = panes(0, source_id), target_before = panes(1, target_id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    carry_into_satellite();
    ASSERT_TRUE(app.panel_drag.has_value());
    for (const auto& [window, e] : c.events) send(window, e);
    frames(2);
    // Let go over no window, the pane asks for a window of its own; the
    // shell refuses it here.
    for (const ui_shell::WindowRequest& r : std::vector(app.pending_window_requests))
      ui_shell::adopt_requested_window(app, r.id, nullptr);
    EXPECT_FALSE(app.panel_drag.has_value());
    EXPECT_EQ(panes(0, source_id), source_before);
    EXPECT_EQ(panes(1, target_id), target_before);
    send(kDragMain, drag_event(DragKind::PointerUp));
    frames(2);
  }
}

// A tab torn off its pane, or a pane lifted by its header, carried out of
// the main window and let go where no window is: it asks for a window of
// its own beside that point, holding it under the pane's title; the shell
// refusing it, it goes back where it came from (the tab among its pane's
// tabs). Let go over the window's own title strip, past every drop zone,
// or over a window that does not take panes, it goes back at once. Never
// destroyed.
TEST_F(PaneDragRun, APaneLetGoOffEveryWindowAsksForAWindowOfItsOwnAndIsNeverLost) {
  enum class Where { OffEveryWindow, TitleStrip, RefusingWindow };
  struct Case {
    const char* name;
    tabpane::HeaderHit::Code grab;
    Where where;
  };
  const Case cases[] = {
      {"a tab, off every window", tabpane::HeaderHit::kTab, Where::OffEveryWindow},
      {"a pane by its header, off every window", tabpane::HeaderHit::kBlank, Where::OffEveryWindow},
      {"a tab, over the title strip", tabpane::HeaderHit::kTab, Where::TitleStrip},
      {"a pane by its header, over the title strip", tabpane::HeaderHit::kBlank, Where::TitleStrip},
      {"a pane by its header, over a window with a question open", tabpane::HeaderHit::kBlank,
       Where::RefusingWindow},
  };
  open_two_windows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A question open in the satellite: it takes no pane.
    client_root(app.roots[1])->prompt.open = c.where == Where::RefusingWindow;
    const bool off_window = c.where == Where::OffEveryWindow;
    const std::size_t panes_before = panes(0, source_id), dashboards_before = main->dashboards();
    const std::size_t target_before = panes(1, target_id);
    tabpane::TabBox* box = nullptr;
    const auto from = header_point(c.grab, &box);
    ASSERT_TRUE(from.has_value() && box != nullptr) << "nothing to grab";
    const std::size_t tabs_before = box->state.tabs.size();
    const std::optional<std::string> title =
        c.grab == tabpane::HeaderHit::kTab ? std::optional<std::string>(box->state.tabs.items[1].value.caption.text)
                                           : box->active_title();
    const std::pair<float, float> to =
        c.where == Where::OffEveryWindow ? std::pair<float, float>{kDragMainPlace.width + 50, 300}
        : c.where == Where::TitleStrip   ? std::pair<float, float>{700, 8}
                                         : std::pair<float, float>{kDragSatellitePlace.x + 300, 300};
    carry_and_let_go(*from, to);
    EXPECT_FALSE(app.panel_drag.has_value());
    if (off_window) {
      ASSERT_EQ(app.pending_window_requests.size(), 1u);
      EXPECT_EQ(app.pending_window_requests[0].kind, kPaneWindowKind);
      const auto* payload = static_cast<const SatellitePayload*>(app.pending_window_requests[0].payload.get());
      ASSERT_NE(payload, nullptr);
      ASSERT_NE(payload->pane, nullptr);
      EXPECT_EQ(payload->pane->active_title(), title);
      ASSERT_TRUE(payload->home.has_value());
      EXPECT_EQ(payload->home->kind,
                c.grab == tabpane::HeaderHit::kTab ? PaneHome::Kind::InTabHost : PaneHome::Kind::InLayout);
      EXPECT_EQ(payload->home->dashboard, source_id);
      // Its window beside the point it was let go at (no display bounds to
      // keep it within here).
      ASSERT_FALSE(app.deferred_commands.empty());
      const ui_shell::ShellCommand& create = app.deferred_commands.back();
      ASSERT_TRUE(create.attributes.position.has_value());
      EXPECT_EQ(*create.attributes.position, (std::pair<int, int>{int(to.first) + 48, int(to.second) + 48}));
      EXPECT_EQ(create.attributes.title, title.value_or("Panel"));
      // Out of its dashboard meanwhile.
      if (c.grab == tabpane::HeaderHit::kTab) {
        EXPECT_EQ(box->state.tabs.size(), tabs_before - 1);
      } else {
        EXPECT_EQ(panes(0, source_id), panes_before - 1);
      }
      app.deferred_commands.clear();
      ui_shell::adopt_requested_window(app, app.pending_window_requests[0].id, nullptr);
      frames(2);
    } else {
      EXPECT_TRUE(app.pending_window_requests.empty());
    }
    // Back where it came from, nothing new in either window.
    EXPECT_EQ(panes(0, source_id), panes_before);
    EXPECT_EQ(main->dashboards(), dashboards_before);
    EXPECT_EQ(panes(1, target_id), target_before);
    if (c.grab == tabpane::HeaderHit::kTab) {
      tabpane::TabBox* again = nullptr;
      ASSERT_TRUE(header_point(tabpane::HeaderHit::kTab, &again).has_value());
      EXPECT_EQ(again->state.tabs.size(), tabs_before);
    }
    app.pending_window_requests.clear();
  }
  client_root(app.roots[1])->prompt.open = false;
}

}  // namespace
}  // namespace tavrin_client
