// A pane carried between root windows over fake windows and viewers: the
// drag starts only when the pointer reaches another window, the pane is
// handed from window to window, dropped where it is held, and goes home on
// a cancel (its dashboard, else a dashboard of its own in the main window;
// dropped only without a home).
#include "tavrin-client/pane_drag.hpp"

#include <gtest/gtest.h>

#include "docking/tests/fake_content.hpp"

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
    if (held) placed.push_back(std::move(held));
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
  EXPECT_EQ(d.drag_window_index(w, 2), 2u);  // no drag: the argument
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
  EXPECT_EQ(d.drag_window_index(w, 0), 1u);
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
  // Released there: the third window's dashboard keeps it.
  w.log.clear();
  d.drop_drag(w);
  EXPECT_FALSE(d.drag().has_value());
  EXPECT_EQ(w.log, (std::vector<std::string>{"third release", "third settle"}));
  EXPECT_EQ(w.viewers[2].placed.size(), 1u);
  EXPECT_EQ(w.content_log->destroyed, 0);
  // The satellite (one pane plus none dropped on it) keeps its home.
  EXPECT_TRUE(w.homes[1]);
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
  // Over no window at all.
  w.pointers[0] = {900, 300};
  d.on_drag(w, 0);
  EXPECT_FALSE(d.drag()->over.has_value());
  d.drop_drag(w);
  EXPECT_EQ(w.docked, (std::vector<std::string>{"Positions"}));  // home gone: its own dashboard
}

TEST(PaneDrag, RehomeWithoutAPlacementDocksAndAPaneWithNoHomeIsDropped) {
  Windows w;
  PaneDragger d;
  auto log = std::make_shared<Log>();
  d.rehome_pane(w, std::nullopt, std::make_unique<FakeContent>(log, "Orders"), "input");
  EXPECT_EQ(w.docked, (std::vector<std::string>{"Orders"}));
  d.restore_pane(w, PaneHome{}, std::make_unique<FakeContent>(log, "Gone"), "input");
  EXPECT_EQ(w.docked.size(), 1u);
  EXPECT_EQ(log->destroyed, 1);
}

}  // namespace
}  // namespace tavrin_client
