// Pointer gestures over the viewer: clicks and their 5 px rule, double
// background clicks, card drags that reorder, wheel zoom limits, the flat
// view's clicks, and reordering's index fix-ups.
#include <gtest/gtest.h>

#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

struct Pointer {
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  explicit Pointer(std::size_t n, bool grid) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("D" + std::to_string(i));
    v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), nullptr);
    v->viewport = {0, 0, 1600, 900};
    v->fit_step();
    if (grid) v->switch_layout(true);
    v->transition.reset();
  }
  std::array<float, 2> centre(std::size_t i) { return *v->project(v->target_pose(i).position); }
  void click(float x, float y, float dx = 0, float dy = 0) {
    v->pointer_move(x, y, ctx);
    v->on_press(x, y, 1, 0, ctx);
    v->pointer_move(x + dx, y + dy, ctx);
    v->on_release(ctx, 1);
  }
};

TEST(Gestures, AClickMovesLessThanFivePixels) {
  Pointer p(3, true);
  const auto c = p.centre(1);
  p.click(c[0], c[1], 3, 3);  // 18 squared: a click
  EXPECT_EQ(p.v->selected, std::optional<std::size_t>(1));
  Pointer q(3, true);
  const auto d = q.centre(1);
  q.click(d[0], d[1], 3, 4);  // exactly 25: not a click
  EXPECT_FALSE(q.v->selected);
}

TEST(Gestures, TwoBackgroundClicksFitAThirdStartsAfresh) {
  // Ten seconds in, and forty days in: the clock keeps tenths of a second
  // after days of running (a single-precision clock would count in halves
  // of a second by then and take 0.45 s for 0.39 s).
  for (const double start : {10.0, 40 * 86400.0}) {
    Pointer p(3, false);
    const float x = 100, y = 880;  // the stage's empty bottom left
    p.v->distance = 9;
    p.v->running_seconds = start;
    p.click(x, y);
    EXPECT_EQ(p.v->distance, 9.0f) << start;
    p.v->running_seconds = start + 0.39;
    p.click(x, y);
    EXPECT_NE(p.v->distance, 9.0f) << start;  // fitted
    EXPECT_EQ(p.v->tilt, -0.12f) << start;
    p.v->distance = 9;
    p.v->running_seconds = start + 0.45;
    p.click(x, y);
    EXPECT_EQ(p.v->distance, 9.0f) << start;
  }
}

TEST(Gestures, DraggingACardOnTheGridReordersOrSettlesBack) {
  Pointer p(4, true);
  const std::uint64_t id0 = p.v->dashboards[0].id;
  const auto from = p.centre(0), to = p.centre(2);
  p.v->pointer_move(from[0], from[1], p.ctx);
  p.v->on_press(from[0], from[1], 1, 0, p.ctx);
  EXPECT_EQ(p.v->drag, PressKind::Card);
  p.v->pointer_move(from[0] + 10, from[1], p.ctx);
  EXPECT_TRUE(p.v->card_drag.active);
  p.v->pointer_move(to[0], to[1], p.ctx);
  EXPECT_EQ(p.v->card_drag.target, 2u);
  EXPECT_TRUE(p.v->transition);  // the others make room
  p.v->on_release(p.ctx, 1);
  EXPECT_EQ(p.v->dashboards[2].id, id0);
  EXPECT_FALSE(p.v->card_drag.active);
  EXPECT_FALSE(p.v->selected);
  // Released on its own slot: no reorder.
  Pointer q(4, true);
  const std::uint64_t first = q.v->dashboards[0].id;
  const auto c = q.centre(0);
  q.v->on_press(c[0], c[1], 1, 0, q.ctx);
  q.v->pointer_move(c[0] + 20, c[1], q.ctx);
  q.v->pointer_move(c[0], c[1], q.ctx);
  q.v->on_release(q.ctx, 1);
  EXPECT_EQ(q.v->dashboards[0].id, first);
}

TEST(Gestures, ReorderFixesStoredIndices) {
  Pointer p(3, false);
  const std::uint64_t at1 = p.v->dashboards[1].id, at2 = p.v->dashboards[2].id;
  p.v->select(0);
  // A press on a card that has not turned into a drag yet follows its card.
  p.v->drag = PressKind::Card;
  p.v->drag_index = 1;
  p.v->reorder(0, 2);
  EXPECT_EQ(p.v->dashboards[1].id, at2);
  EXPECT_EQ(p.v->selected, std::optional<std::size_t>(2));
  EXPECT_EQ(p.v->dashboards[p.v->drag_index].id, at1);
  EXPECT_EQ(p.v->open_tween.index, 2u);
  EXPECT_EQ(p.v->labels[2].card_id, p.v->dashboards[2].id);
  p.v->reorder(1, 1);
  p.v->reorder(0, 7);
  EXPECT_EQ(p.v->dashboards[1].id, at2);
}

TEST(Gestures, CtrlArrowsMoveTheCardUnderThePointer) {
  // The cards of the grid under the pointer, the ids after each step; the
  // first card never goes below the first place.
  struct Case {
    std::size_t hovered;
    std::int32_t step;
    std::vector<std::size_t> order;  // the starting indices, in the new order
  } cases[] = {
      {1, 1, {0, 2, 1}},
      {1, -1, {1, 0, 2}},
      {0, -1, {0, 1, 2}},
      {2, 1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Pointer p(3, true);
    std::vector<std::uint64_t> ids;
    for (const DashboardEntry& e : p.v->dashboards) ids.push_back(e.id);
    const auto at = p.centre(c.hovered);
    p.v->pointer_move(at[0], at[1], p.ctx);
    ASSERT_EQ(p.v->hovered, std::optional<std::size_t>(c.hovered));
    EXPECT_TRUE(p.v->reorder_hovered(c.step));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.v->dashboards[i].id, ids[c.order[i]]) << c.hovered << c.step;
    // The hovered mark follows its card.
    EXPECT_EQ(p.v->dashboards[*p.v->hovered].id, ids[c.hovered]);
  }
  Pointer none(3, true);
  none.v->pointer_move(5, 5, none.ctx);
  EXPECT_FALSE(none.v->reorder_hovered(1));
}

TEST(Gestures, WheelZoomStaysInRangeAndTheGridDoesNotZoom) {
  Pointer p(3, false);
  const auto [lo, hi] = p.v->distance_range();
  for (int i = 0; i < 50; ++i) p.v->on_wheel_turn(3, false);
  EXPECT_EQ(p.v->distance, lo);
  for (int i = 0; i < 50; ++i) p.v->on_wheel_turn(-3, false);
  EXPECT_EQ(p.v->distance, hi);
  Pointer g(3, true);
  const float d = g.v->distance;
  EXPECT_FALSE(g.v->on_wheel_turn(2, false));
  EXPECT_EQ(g.v->distance, d);
}

TEST(Gestures, InFlatViewTheTopBarClosesTheRailDoesNot) {
  Pointer p(2, false);
  p.v->select_now(0);
  p.click(40, 400);  // the rail
  EXPECT_TRUE(p.v->open_requested);
  p.click(800, 20);  // the top bar
  EXPECT_FALSE(p.v->open_requested);
  // No card hover while open flat.
  Pointer q(2, false);
  q.v->select_now(0);
  const auto c = q.centre(0);
  q.v->pointer_move(c[0], c[1], q.ctx);
  EXPECT_FALSE(q.v->hovered);
}

TEST(Gestures, ClosingACardFadesItOutAndRetiresIt) {
  Pointer p(2, false);
  const std::uint64_t id = p.v->dashboards[1].id;
  p.v->close_card(id);
  EXPECT_TRUE(p.v->cards[1].hidden);
  EXPECT_EQ(p.v->cards[1].presence.to, 0.0f);
  p.v->cards[1].presence.start -= 1000;
  p.v->tick(0.016f, 1);
  EXPECT_EQ(p.v->take_retired_ids(), std::vector<std::uint64_t>{id});
  EXPECT_TRUE(p.v->take_retired_ids().empty());
}

}  // namespace
}  // namespace dashboard
