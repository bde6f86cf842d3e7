// The viewer model: construction and settings, restyling, theme, raster
// reports, hand-ins, the content interface's state, camera and layouts,
// modes and selection, tick and liveness.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>

#include "dashboard-scene/clock.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

using docking::testing::FakeContent;
using docking::testing::Log;

docking::PanelFactory fake_panels(std::shared_ptr<Log> log) {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [log](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) -> std::unique_ptr<docking::PanelContent> {
        return std::make_unique<FakeContent>(log, "f");
      });
}

std::vector<std::string> names(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("Dashboard " + std::to_string(i + 1));
  return out;
}

struct ViewerFixture {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  explicit ViewerFixture(std::size_t n = 3) {
    v = Viewer::create(test_fonts(), names(n), ViewerMetrics::medium(), fake_panels(log));
    v->viewport = {0, 0, 1600, 900};
    v->fit_step();
  }
  // Two panes in every dashboard.
  void fill_panes() {
    for (DashboardEntry& e : v->dashboards) {
      auto [ok, a] = e.content->insert_content(std::make_unique<FakeContent>(log, "a"), 0, std::nullopt);
      ASSERT_TRUE(ok);
      auto [ok2, b] = e.content->insert_content(std::make_unique<FakeContent>(log, "b"), a, docking::Side::Right);
      ASSERT_TRUE(ok2);
      (void)b;
    }
  }
  void clear_dirty() {
    for (auto& e : v->dashboards) e.dirty = false;
  }
};

// ---- Construction and settings -------------------------------------------------------

TEST(ViewerModel, EmptyViewerStillMeasuresTheNewCard) {
  ViewerFixture f(0);
  EXPECT_TRUE(f.v->dashboards.empty());
  EXPECT_TRUE(f.v->cards.empty());
  EXPECT_EQ(f.v->labels.size(), 0u);
  EXPECT_GT(f.v->new_card_title_width, 100.0f);  // "New dashboard" at 44 px
  EXPECT_EQ(f.v->distance, f.v->fit_distance());
  EXPECT_EQ(f.v->texture_limit, 8192u);
}

TEST(ViewerModel, BuildsOneCardAndLabelPerDashboardWithUniqueIds) {
  ViewerFixture f(4);
  ASSERT_EQ(f.v->dashboards.size(), 4u);
  EXPECT_EQ(f.v->cards.size(), 4u);
  EXPECT_EQ(f.v->labels.size(), 4u);
  EXPECT_EQ(f.v->raster_extents.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(f.v->dashboards[i].dirty);
    EXPECT_EQ(f.v->labels[i].card_id, f.v->dashboards[i].id);
    EXPECT_EQ(f.v->raster_extents[i], (dashboard_scene::RasterRequest{1, 256, 256, 1.0f}));
    EXPECT_GT(f.v->cards[i].title_width, 2 * ViewerMetrics::medium().card_title_layout());
    if (i) {
      EXPECT_GT(f.v->dashboards[i].id, f.v->dashboards[i - 1].id);
    }
    // Every content holds the viewer's style.
    EXPECT_EQ(f.v->dashboards[i].content->look().content_metrics[0], 16.0f);
  }
}

TEST(ViewerModel, TextureLimitNeverBelow1024) {
  ViewerFixture f(0);
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1024}, {1024, 1024}, {1025, 1025}, {16384, 16384}};
  for (auto [given, want] : cases) {
    f.v->set_texture_limit({given, true});
    EXPECT_EQ(f.v->texture_limit, want) << given;
    EXPECT_TRUE(f.v->texture_flag);
  }
}

TEST(ViewerModel, MetricsRestyleOnlyWhenAValueDiffers) {
  ViewerFixture f(2);
  f.clear_dirty();
  f.v->set_metrics(ViewerMetrics::medium());
  for (auto& e : f.v->dashboards) EXPECT_FALSE(e.dirty);

  ViewerMetrics large = ViewerMetrics::large();
  f.v->identity_initials_width = 30;
  f.v->set_metrics(large);
  for (auto& e : f.v->dashboards) {
    EXPECT_TRUE(e.dirty);
    EXPECT_EQ(e.content->look().content_metrics[0], 18.0f);  // card title size of L
    EXPECT_EQ(e.content->look().content_metrics[3], 23.0f + 14);
  }
  EXPECT_EQ(f.v->identity_initials_width, -1.0f);  // caches dropped
  EXPECT_EQ(f.v->cards[0].title_size, 18.0f);

  // A NaN is never equal: the same record with a NaN restyles every time.
  large.v[7] = std::nanf("");
  f.v->set_metrics(large);
  f.clear_dirty();
  f.v->set_metrics(large);
  for (auto& e : f.v->dashboards) EXPECT_TRUE(e.dirty);
}

TEST(ViewerModel, FontRefreshRemeasuresAndRestylesEveryContent) {
  ViewerFixture f(2);
  f.clear_dirty();
  f.v->connection_word_width = 12;
  const float before = f.v->new_card_title_width;
  f.v->new_card_title_width = 0;
  f.v->refresh_fonts(test_fonts());
  EXPECT_EQ(f.v->new_card_title_width, before);
  EXPECT_EQ(f.v->connection_word_width, -1.0f);
  for (auto& e : f.v->dashboards) EXPECT_TRUE(e.dirty);
}

TEST(ViewerModel, PresetsBySizeSetting) {
  EXPECT_EQ(ViewerMetrics::preset(0)[20], 72.0f);
  EXPECT_EQ(ViewerMetrics::preset(1)[20], 84.0f);
  EXPECT_EQ(ViewerMetrics::preset(2)[20], 96.0f);
  EXPECT_EQ(ViewerMetrics::preset(7)[20], 84.0f);
  EXPECT_EQ(ViewerMetrics::medium().label_band(), 32.0f);
  EXPECT_EQ(ViewerMetrics::small()[37], 14.0f);
  EXPECT_EQ(ViewerMetrics::large()[21], 14.0f);
}

// ---- Theme ------------------------------------------------------------------------------

TEST(ContentTheme, PresetsAndTheBarColourRule) {
  struct Case {
    std::uint64_t n;
    std::uint64_t index;
    std::uint8_t slot0_r;
    std::size_t bar_slot;
    float preview_alpha;
  };
  const Case cases[] = {{0, 0, 0x1f, 10, 0.25f}, {1, 1, 0x7e, 11, 0.35f}, {2, 2, 0xff, 11, 0.28f},
                        {4, 1, 0x7e, 11, 0.35f}};
  for (const Case& c : cases) {
    const ui_paint::Theme t = theme_preset(c.n);
    EXPECT_EQ(t.at(0).r, c.slot0_r) << c.n;
    const docking::DockLook look = content_style(t, ViewerMetrics::medium(), true, "arrow-square-out");
    EXPECT_EQ(look.backdrop_colour, t.at(c.bar_slot).linear()) << c.n;
    EXPECT_EQ(look.dim_colour, t.at(14).linear());
    EXPECT_FLOAT_EQ(look.preview_colour[3], c.preview_alpha) << c.n;
    EXPECT_EQ(look.content_text_colour, t.at(39).argb());
    EXPECT_EQ(look.action_icon, "arrow-square-out");
  }
}

// The application's theme cell is written with the theme the main viewer
// keeps (the client's look tests).
TEST(ContentTheme, SetThemeTakesModuloThreeAndOwesRepaints) {
  ViewerFixture f(2);
  f.clear_dirty();
  for (auto& c : f.v->cards) c.repaint_owed = false;
  f.v->chrome_dirty = false;
  f.v->set_content_theme(4);
  EXPECT_EQ(f.v->theme_index, 1u);
  EXPECT_EQ(f.v->theme_record.at(8).r, 0x14);  // the dark window colour
  // The palette every pane and card of the viewer paints with.
  EXPECT_EQ(f.v->theme.canvas, ui_paint::Palette::from_theme(ui_paint::Theme::dark()).canvas);
  EXPECT_EQ(f.v->theme.text, ui_paint::Palette::from_theme(ui_paint::Theme::dark()).text);
  EXPECT_EQ(f.v->stage_clear, f.v->theme_record.at(14).linear());
  for (auto& e : f.v->dashboards) {
    EXPECT_TRUE(e.dirty);
    EXPECT_EQ(e.content->look().backdrop_colour, f.v->theme_record.at(11).linear());
  }
  for (auto& c : f.v->cards) EXPECT_TRUE(c.repaint_owed);
  EXPECT_TRUE(f.v->chrome_dirty);
}

// ---- Raster reports and hand-ins -------------------------------------------------------------

TEST(RasterReports, CopyByIdIgnoreRemovedIdsAndNoteValues) {
  ViewerFixture f(2);
  RasterReport r;
  r.cards.push_back({f.v->dashboards[1].id, 512, 256, 512, 256, 1.5f, 1, 2});
  r.cards.push_back({999999, 1, 1, 1, 1, 0, 0, 0});  // removed meanwhile
  r.avatars.push_back({7, 64});
  r.flag = 3;
  f.v->apply_raster_report(r);
  EXPECT_EQ(f.v->cards[1].placement.target_width, 512u);
  EXPECT_EQ(f.v->cards[1].placement.flag_b, 2);
  EXPECT_EQ(f.v->cards[0].placement.target_width, 0u);
  EXPECT_EQ(f.v->avatar_requests, (std::vector<AvatarRequest>{{7, 64}}));
  EXPECT_FALSE(f.v->report_seen);
  EXPECT_EQ(f.v->report_flag, 3);
  r.values = {1};
  f.v->apply_raster_report(r);
  EXPECT_TRUE(f.v->report_seen);
  r.values.clear();
  f.v->apply_raster_report(r);
  EXPECT_TRUE(f.v->report_seen);  // never cleared
}

TEST(HandIns, UnknownIdsHandThePayloadBack) {
  ViewerFixture f(1);
  f.fill_panes();
  auto payload = std::make_unique<FakeContent>(f.log, "p");
  auto* raw = payload.get();
  auto back = f.v->deliver_to_pane(123456789, 1, std::move(payload), f.ctx);
  EXPECT_EQ(back.get(), raw);

  docking::Cargo cargo;
  cargo.content = std::make_unique<FakeContent>(f.log, "c");
  auto returned = f.v->insert_pane(123456789, std::move(cargo));
  ASSERT_TRUE(returned);
  EXPECT_NE(returned->content, nullptr);

  f.clear_dirty();
  returned->kind = 0;  // as the root of an empty layout: refused here (the layout has panes)
  auto refused = f.v->insert_pane(f.v->dashboards[0].id, std::move(*returned));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(f.v->dashboards[0].dirty);
  EXPECT_EQ(f.v->contents().size(), 1u);
}

// ---- The content interface's state ----------------------------------------------------------

TEST(ContentState, GestureThresholdWheelAndHandOffs) {
  docking::testing::Fixture t;
  docking::DashboardContent& c = t.pane;
  // A new layout.
  EXPECT_TRUE(c.is_empty());
  EXPECT_FALSE(c.is_busy());
  EXPECT_FALSE(c.spotlight());
  EXPECT_EQ(c.take_unhomed_cargo(), nullptr);
  const docking::PanelId a = t.add("a");
  t.settle();
  // An armed drag is a gesture at once; it counts as moved at 4 px.
  c.begin_new_carry(100, 100);
  EXPECT_TRUE(c.is_busy());
  EXPECT_FALSE(c.is_dragging());
  c.pointer_move(103, 100, t.ctx);
  EXPECT_FALSE(c.is_dragging());
  c.pointer_move(104, 100, t.ctx);
  EXPECT_TRUE(c.is_dragging());
  // Wheel notches: none for 0.
  const auto level = c.drop_level();
  c.carry_wheel(0);
  c.tick(0.01f);
  EXPECT_EQ(c.drop_level(), level);
  c.pointer_cancel(t.ctx);
  EXPECT_FALSE(c.is_busy());
  // set_bounds: a 10-wide rectangle with the margin 8 leaves no inner width.
  c.set_bounds(docking::Rect{0, 0, 10, 40});
  EXPECT_EQ(c.inner_bounds().width, 0.0f);
  // A foreign drop is refused while earlier cargo waits for its owner.
  c.set_bounds(docking::Rect{0, 0, 1016, 616});
  auto first = c.begin_foreign_carry(300, 300, t.make("x"));
  EXPECT_EQ(first, nullptr);
  EXPECT_TRUE(c.is_dragging());  // carried in: moved from the start
  auto second = c.begin_foreign_carry(310, 300, t.make("y"));
  ASSERT_NE(second, nullptr);  // handed back
  c.pointer_cancel(t.ctx);
  (void)a;
}

// ---- Camera and layouts ------------------------------------------------------------------------

TEST(Camera, ProjectionAndViewMatrices) {
  ViewerFixture f(3);
  const auto p = f.v->projection();
  const auto st = f.v->stage();
  EXPECT_FLOAT_EQ(p[0], 3.7320507f / (st.w / st.h));
  EXPECT_FLOAT_EQ(p[5], 3.7320507f);
  EXPECT_FLOAT_EQ(p[10], -1.001001f);
  EXPECT_FLOAT_EQ(p[11], -1.0f);
  EXPECT_FLOAT_EQ(p[14], -0.1001001f);
  EXPECT_EQ(st.x, 84.0f);
  // The area right of the rail with the top bar: the aspect 1516 / 900.
  EXPECT_EQ(st.y, 0.0f);
  EXPECT_EQ(st.w, 1600.0f - 84);
  EXPECT_EQ(st.h, 900.0f);
  // The view looks at the pivot from +z at the distance.
  f.v->tilt = 0;
  const auto cam = f.v->camera_now();
  EXPECT_NEAR(cam.eye[2], f.v->distance, 1e-4);
  EXPECT_NEAR(cam.eye[0], 0, 1e-5);
}

TEST(Camera, FitClampsToTheDistanceRange) {
  ViewerFixture f(3);
  const auto [lo, hi] = f.v->distance_range();
  EXPECT_EQ(lo, 3.0f);  // no deep zoom
  EXPECT_GE(hi, lo + 0.1f);
  EXPECT_GE(f.v->fit_distance(), lo);
  EXPECT_LE(f.v->fit_distance(), hi);
  EXPECT_TRUE(f.v->fitted);
}

TEST(Camera, ResizeRefitsOnlyPastHalfAPixel) {
  ViewerFixture f(3);
  ASSERT_TRUE(f.v->fitted);
  f.v->viewport.w += 0.5f;
  EXPECT_FALSE(f.v->fit_step());
  EXPECT_FALSE(f.v->transition);
  f.v->viewport.w += 0.1f;
  EXPECT_TRUE(f.v->fit_step());
  ASSERT_TRUE(f.v->transition);
  EXPECT_EQ(f.v->transition->poses.size(), 3u);
  EXPECT_EQ(f.v->transition->tween.duration, 440.0);
}

TEST(Camera, DragMovesYawAndClampsTilt) {
  ViewerFixture f(3);
  const double t = f.v->now();
  const float yaw0 = f.v->yaw_at(t);
  f.v->drag_camera(100, 0);
  EXPECT_NEAR(f.v->yaw_at(f.v->now()), yaw0 + 0.5f, 1e-4);
  for (int i = 0; i < 100; ++i) f.v->drag_camera(0, 50);
  EXPECT_EQ(f.v->tilt, 0.9f);
  for (int i = 0; i < 200; ++i) f.v->drag_camera(0, -50);
  EXPECT_EQ(f.v->tilt, -0.9f);
}

TEST(Camera, AutoRotationEasesInAndOutWithoutAJump) {
  ViewerFixture f(3);
  f.v->auto_rotate = true;
  const double t0 = 1000.0;
  const float before = f.v->yaw_at(t0);
  f.v->auto_rotate_step(t0);
  EXPECT_EQ(f.v->spin.steady_rate, 0.25f);
  EXPECT_NEAR(f.v->yaw_at(t0), before, 1e-6);
  // Long after, the rate is the steady one.
  const double late = t0 + 10000;
  EXPECT_NEAR((f.v->yaw_at(late + 1000) - f.v->yaw_at(late)), 0.25f, 1e-3);
  // Hovering a card slows it to rest, continuously.
  f.v->hovered = 0;
  const float at = f.v->yaw_at(late);
  f.v->auto_rotate_step(late);
  EXPECT_EQ(f.v->spin.steady_rate, 0.0f);
  EXPECT_NEAR(f.v->yaw_at(late), at, 1e-4);
  EXPECT_NEAR(f.v->yaw_at(late + 60000) - f.v->yaw_at(late + 59000), 0.0f, 1e-4);
}

TEST(Camera, CylinderRowsAndGridPlacement) {
  ViewerFixture f(0);
  f.v->new_card_shown = true;
  // With no dashboards and the New card: one slot on a 3-column ring.
  EXPECT_EQ(f.v->slot_count(), 1u);
  const auto shape = CylinderLayout(10, 19).shape(1, f.v->layout_params());
  EXPECT_EQ(shape.rows, 1u);
  EXPECT_EQ(shape.columns, 3u);
  const std::pair<std::uint64_t, std::uint64_t> rows[] = {{9, 1}, {10, 2}, {19, 3}, {4, 1}};
  for (auto [n, r] : rows) EXPECT_EQ(CylinderLayout(10, 19).shape(n, f.v->layout_params()).rows, r) << n;
  EXPECT_EQ(CylinderLayout(10, 19).shape(10, f.v->layout_params()).columns, 5u);
  EXPECT_EQ(CylinderLayout(10, 19).shape(19, f.v->layout_params()).columns, 7u);
}

TEST(Camera, TransitionsBlendPosesAndOrbit) {
  ViewerFixture f(4);
  const auto start = f.v->card_pose(1);
  f.v->switch_layout(true);
  ASSERT_TRUE(f.v->transition);
  // At the start the cards stand where they were; at the end on the grid
  // (the clock held still by a freeze).
  f.v->set_frozen(true);
  f.v->transition->tween.start = f.v->now();
  EXPECT_NEAR(f.v->card_pose(1).position[0], start.position[0], 1e-4);
  EXPECT_EQ(f.v->arrangement_blend(), 1.0f);
  f.v->transition->tween.start = f.v->now() - 1000;
  const auto end = f.v->card_pose(1);
  EXPECT_NEAR(end.position[2], 0.0f, 1e-5);  // the grid is flat
  EXPECT_EQ(end.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(f.v->arrangement_blend(), 0.0f);
}

TEST(Picking, CardsSlotsAndPlanes) {
  ViewerFixture f(1);
  f.v->switch_layout(true);
  f.v->transition.reset();
  f.v->distance = f.v->fit_distance();
  const auto st = f.v->stage();
  const float cx = st.x + st.w / 2, cy = st.y + st.h / 2;
  // One card on the grid, centred in x: the middle of the stage hits it.
  auto pose = f.v->card_pose(0);
  EXPECT_NEAR(pose.position[0], 0.0f, 1e-5);
  // A point projected from the card's centre picks it.
  const auto cam = f.v->camera_now();
  auto project = [&](float x, float y, float z) {
    const auto& v = cam.view;
    const auto& p = cam.projection;
    float e[4], c[4];
    for (int r = 0; r < 4; ++r) e[r] = v[r] * x + v[4 + r] * y + v[8 + r] * z + v[12 + r];
    for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    return std::pair<float, float>{st.x + (1 + c[0] / c[3]) * 0.5f * st.w, st.y + (1 - c[1] / c[3]) * 0.5f * st.h};
  };
  const auto [px, py] = project(pose.position[0], pose.position[1], pose.position[2]);
  EXPECT_EQ(f.v->pick_card(px, py), std::optional<std::size_t>(0));
  const auto hit = f.v->unproject(px, py, 0);
  ASSERT_TRUE(hit);
  EXPECT_NEAR((*hit)[0], pose.position[0], 1e-3);
  EXPECT_NEAR((*hit)[1], pose.position[1], 1e-3);
  EXPECT_EQ(f.v->nearest_slot(px, py), (std::pair<bool, std::size_t>{true, 0}));
  // Far off to the side: nothing.
  EXPECT_FALSE(f.v->pick_card(st.x + 2, cy));
  EXPECT_FALSE(f.v->nearest_slot(st.x + 2, st.y + 2).first);
  (void)cx;
}

TEST(Picking, TheNewCardBehindANearerCardIsNotPicked) {
  ViewerFixture f(2);
  f.v->new_card_shown = true;
  f.v->switch_layout(true);
  f.v->transition.reset();
  f.v->distance = f.v->fit_distance();
  const auto st = f.v->stage();
  // Find a point over the New card (the grid's last slot).
  float x_on = -1, y_on = -1;
  for (float y = st.y; y < st.y + st.h && x_on < 0; y += 6)
    for (float x = st.x; x < st.x + st.w; x += 6)
      if (f.v->pick_new_card(x, y)) {
        x_on = x;
        y_on = y;
        break;
      }
  ASSERT_GE(x_on, 0.0f);
  EXPECT_FALSE(f.v->pick_card(x_on, y_on));
  // A dragged card floats above the grid, held under the pointer: in
  // front of the New card, which is then not picked.
  f.v->card_drag = {true, f.v->dashboards[0].id, 0, 0, 0};
  f.v->pointer_x = x_on;
  f.v->pointer_y = y_on;
  EXPECT_EQ(f.v->pick_card(x_on, y_on), std::optional<std::size_t>(0));
  EXPECT_FALSE(f.v->pick_new_card(x_on, y_on));
}

// ---- Modes and selection --------------------------------------------------------------------------

TEST(Modes, DerivedByTable) {
  ViewerFixture f(2);
  Viewer& v = *f.v;
  EXPECT_EQ(v.mode().mode, ViewerMode::NoSelection);
  EXPECT_EQ(v.mode().code(), 2);
  v.select(0);
  EXPECT_EQ(v.mode().mode, ViewerMode::Selected);
  EXPECT_EQ(v.mode().code(), 1);
  EXPECT_FALSE(v.flat_focus());
  v.select_now(0);
  EXPECT_EQ(v.mode().code(), 4);
  EXPECT_TRUE(v.flat_focus());
  v.set_frozen(true);
  EXPECT_EQ(v.mode().code(), 5);
  EXPECT_FALSE(v.flat_focus());
  v.set_frozen(false);
  v.close_flat(f.ctx);
  EXPECT_EQ(v.mode().code(), 0);
  EXPECT_FALSE(v.open_requested);
}

TEST(Selection, OpenAndCloseRunInProportionToTheDistanceLeft) {
  ViewerFixture f(2);
  OpenTween t;
  retarget_open(t, 1.0f, 1000, 0);
  EXPECT_EQ(t.duration_ms, 450.0);
  EXPECT_EQ(t.from, 0.0f);
  // Closing at 0.5 runs back in 225 ms; opening again from 0.2 in 360 ms.
  retarget_open(t, 0.0f, 1225, std::nullopt);
  EXPECT_NEAR(t.duration_ms, 225.0, 1e-3);
  EXPECT_FLOAT_EQ(t.from, 0.5f);
  retarget_open(t, 1.0f, 1360, 1);
  EXPECT_NEAR(t.duration_ms, 360.0, 1e-3);
  EXPECT_FLOAT_EQ(t.from, 0.2f);
  EXPECT_EQ(t.index, 1u);
  // At the goal: put at rest.
  OpenTween done{0, 0, 0, 1, 1, 0};
  retarget_open(done, 1.0f, 5000, 0);
  EXPECT_EQ(done.duration_ms, 0.0);
  // An absent tween is not closed.
  OpenTween none;
  retarget_open(none, 0.0f, 5000, std::nullopt);
  EXPECT_FALSE(none.present());
}

TEST(Selection, ActivateCycleAndClose) {
  ViewerFixture f(3);
  Viewer& v = *f.v;
  v.activate(1, f.ctx);  // not in flat focus
  EXPECT_FALSE(v.selected);
  v.select_now(0);
  f.clear_dirty();
  v.activate(0, f.ctx);  // the selected one
  EXPECT_FALSE(v.dashboards[0].dirty);
  v.cycle_selection(-1, f.ctx);
  EXPECT_EQ(v.selected, std::optional<std::size_t>(2));
  EXPECT_TRUE(v.dashboards[0].dirty);
  EXPECT_TRUE(v.dashboards[2].dirty);
  EXPECT_EQ(v.switch_tween.from_id, v.dashboards[0].id);
  EXPECT_EQ(v.switch_tween.to_id, v.dashboards[2].id);
  EXPECT_TRUE(v.flat_focus());
  EXPECT_TRUE(v.mode().switching);
  v.close_flat(f.ctx);
  EXPECT_EQ(v.last_closed_index(), std::optional<std::size_t>(2));
  EXPECT_TRUE(v.selected);  // the tick drops it once the tween ran back
  v.open_tween.start_ms -= 10000;
  v.tick(0.016f, 1);
  EXPECT_FALSE(v.selected);
  EXPECT_FALSE(v.open_tween.present());

  ViewerFixture one(1);
  one.v->select_now(0);
  one.v->cycle_selection(1, one.ctx);
  EXPECT_EQ(one.v->switch_tween.kind, 255);
}

TEST(Spotlight, FocusPaneAndLeafKeepOneLitDashboard) {
  ViewerFixture f(2);
  f.fill_panes();
  Viewer& v = *f.v;
  EXPECT_FALSE(v.focus_pane(1).first);  // no selection
  v.select_now(0);
  const auto order = v.dashboards[0].content->panel_ids();
  auto [lit, leaf] = v.focus_pane(-1);
  EXPECT_TRUE(lit);
  EXPECT_EQ(leaf, order.back());
  std::tie(lit, leaf) = v.focus_pane(1);  // wraps to the first
  EXPECT_EQ(leaf, order.front());
  const auto second = v.dashboards[1].content->panel_ids();
  EXPECT_TRUE(v.focus_leaf(v.dashboards[1].id, second[0]));
  EXPECT_FALSE(v.dashboards[0].content->spotlight());
  EXPECT_EQ(v.focused_dashboard(), (std::optional<std::pair<std::uint64_t, docking::PanelId>>{
                                       std::pair{v.dashboards[1].id, second[0]}}));
  EXPECT_FALSE(v.focus_leaf(424242, 1));
  v.clear_focus();
  EXPECT_FALSE(v.focused_dashboard());
}

TEST(Input, KeysWheelAndPressesReachOnlyTheOpenDashboard) {
  ViewerFixture f(2);
  f.fill_panes();
  Viewer& v = *f.v;
  docking::KeyEvent key;
  key.named = 1;
  key.pressed = true;
  EXPECT_FALSE(v.on_key(key));  // nothing open flat
  EXPECT_FALSE(v.press_content(800, 400, 0, 1, f.ctx));
  v.select_now(1);
  // A secondary click on the rail or the top bar is not delivered.
  f.clear_dirty();
  EXPECT_FALSE(v.on_context_click(20, 400, 1, f.ctx));
  EXPECT_FALSE(v.dashboards[1].dirty);
  // One in the content rectangle reaches the pane under it, which answers;
  // on the margin around the panes no pane answers.
  const docking::Rect r = v.content_rect(1);
  f.log->calls.clear();
  EXPECT_TRUE(v.on_context_click(r.x + 300, r.y + 200, 1, f.ctx));
  EXPECT_EQ(f.log->calls, (std::vector<std::string>{"a.double"}));
  EXPECT_TRUE(v.dashboards[1].dirty);
  f.log->calls.clear();
  EXPECT_FALSE(v.on_context_click(r.x + 2, r.y + 2, 1, f.ctx));
  EXPECT_TRUE(f.log->calls.empty());
  f.clear_dirty();
  // A primary press in the content rectangle goes to the content.
  EXPECT_EQ(r.x, 84.0f);
  EXPECT_EQ(r.y, 48.0f);
  EXPECT_TRUE(v.press_content(r.x + 300, r.y + 200, 0, 1, f.ctx));
  EXPECT_EQ(v.drag, PressKind::Content);
  EXPECT_TRUE(v.dashboards[1].dirty);
  EXPECT_EQ(v.dashboards[1].content->inner_bounds().x, r.x + 8);
  EXPECT_TRUE(v.release_content());
  EXPECT_EQ(v.drag, PressKind::Idle);
  // The wheel notches reach a content only while it drags a pane.
  v.wheel_remainder = 0.7f;
  EXPECT_FALSE(v.add_drag_wheel(1));
  EXPECT_EQ(v.wheel_remainder, 0.0f);
  v.set_frozen(true);
  EXPECT_EQ(v.splitter_cursor(r.x + 10, r.y + 10), kCursorNone);
  EXPECT_EQ(v.content_cursor(r.x + 10, r.y + 10), kCursorNone);
  EXPECT_FALSE(v.on_key(key));
}

// ---- Tick and liveness ------------------------------------------------------------------------------

// The viewer's next wanted frame: the earliest end of its running tweens,
// or the earliest later frame one of its panes waits for; a pane's wish
// already past asks for nothing, and a frozen viewer wants none.
TEST(Liveness, TheNextFrameIsTheEarliestTweenEndOrPaneWish) {
  ViewerFixture f(2);
  Viewer& v = *f.v;
  f.fill_panes();
  const double t = v.now();
  EXPECT_EQ(v.needs_frame(t), std::nullopt) << "at rest";
  auto* pane = [&] {
    docking::DashboardContent& c = *v.dashboards[1].content;
    return dynamic_cast<FakeContent*>(c.content_of_mut(c.panel_ids().front()));
  }();
  ASSERT_NE(pane, nullptr);
  pane->frame_at = t + 500;
  EXPECT_EQ(v.needs_frame(t), t + 500) << "a pane's tooltip delay";
  pane->frame_at = t - 1;
  EXPECT_EQ(v.needs_frame(t), std::nullopt) << "a wish already past";
  // A card fading out ends before the pane's wish: it comes first.
  pane->frame_at = t + 500;
  v.cards[0].presence = {t - 100, 300.0, 1, 0, dashboard_scene::kSmoothstep};
  ASSERT_TRUE(v.needs_frame(t));
  EXPECT_NEAR(*v.needs_frame(t), t + 200, 1e-6);
  v.set_frozen(true);
  EXPECT_EQ(v.needs_frame(t), std::nullopt);
}

TEST(Liveness, FreezeAndThaw) {
  ViewerFixture f(2);
  Viewer& v = *f.v;
  v.set_frozen(false);  // not frozen: nothing
  EXPECT_FALSE(v.frozen_at);
  v.select(0);  // the open tween runs 450 ms
  const double start = v.open_tween.start_ms;
  // A presence tween that ended long ago keeps its start.
  v.cards[1].presence = {v.now() - 100, 10.0, 0, 1, dashboard_scene::kSmoothstep};
  const double presence_start = v.cards[1].presence.start;
  v.set_frozen(true);
  const double at = *v.frozen_at;
  v.set_frozen(true);  // twice: nothing changes
  EXPECT_EQ(*v.frozen_at, at);
  EXPECT_EQ(v.active_channel(v.now()), std::nullopt);
  EXPECT_FALSE(v.needs_frame(v.now()));
  // While frozen, nothing moves the camera or the contents.
  const float d = v.distance;
  v.viewport.w = 1000;
  v.tick(0.5f, 1);
  EXPECT_EQ(v.distance, d);
  EXPECT_EQ(v.total_s, 0.0f);
  // 5 ms pass on either arm of the process clock: a picture test earlier in
  // the process leaves it on the fixed arm, which moves only when stepped
  // (a bare wait for the wall time never ended there).
  while (dashboard_scene::process_clock_ms() < at + 5) {
    if (dashboard_scene::clock_is_fixed()) dashboard_scene::step_fixed_clock();
  }
  v.set_frozen(false);
  EXPECT_GE(v.open_tween.start_ms, start + 5);
  EXPECT_EQ(v.cards[1].presence.start, presence_start);
}

// A thaw moves every time-based value still running at the freeze on by the
// frozen time, so that nothing jumps, and leaves every settled one where it
// was. Each case sets one channel up at the freeze instant `at` and reads
// its start back; the clock's fixed arm makes the frozen time exactly 300 ms.
TEST(Liveness, AThawShiftsWhatRanAtTheFreezeByTheFrozenTime) {
  using dashboard_scene::Tween;
  using dashboard_scene::kLinear;
  struct Case {
    const char* name;
    std::function<void(Viewer&, double)> set;
    std::function<double(const Viewer&)> start;
    bool shifted;
  };
  auto tw = [](double start, double dur, float from, float to) { return Tween{start, dur, from, to, kLinear}; };
  auto transition_at = [](Tween t) {
    LayoutTransition lt;
    lt.tween = t;
    return lt;
  };
  const Case cases[] = {
      {"spin still decaying", [](Viewer& v, double at) { v.spin = {at - 10, 3, 0, 1, 0.0001f, 0, 0, 6}; },
       [](const Viewer& v) { return v.spin.start_ms; }, true},
      {"spin auto-rotating", [](Viewer& v, double at) { v.spin = {at - 1e6, 0, 0.5f, 1, 0.0001f, 0, 0, 6}; },
       [](const Viewer& v) { return v.spin.start_ms; }, true},
      {"spin settled", [](Viewer& v, double at) { v.spin = {at - 1e6, 3, 0, 1, 0.0001f, 0, 0, 6}; },
       [](const Viewer& v) { return v.spin.start_ms; }, false},
      {"transition running", [&](Viewer& v, double at) { v.transition = transition_at(tw(at - 10, 440, 0, 1)); },
       [](const Viewer& v) { return v.transition->tween.start; }, true},
      {"transition ended", [&](Viewer& v, double at) { v.transition = transition_at(tw(at - 500, 440, 0, 1)); },
       [](const Viewer& v) { return v.transition->tween.start; }, false},
      {"curve running", [&](Viewer& v, double at) { v.curve_tween = tw(at - 10, 300, 1, 0); },
       [](const Viewer& v) { return v.curve_tween.start; }, true},
      {"curve ended", [&](Viewer& v, double at) { v.curve_tween = tw(at - 400, 300, 1, 0); },
       [](const Viewer& v) { return v.curve_tween.start; }, false},
      {"curve with equal ends", [&](Viewer& v, double at) { v.curve_tween = tw(at - 10, 300, 1, 1); },
       [](const Viewer& v) { return v.curve_tween.start; }, false},
      {"curtain running", [&](Viewer& v, double at) { v.curtain = tw(at - 10, 300, 0, 1); },
       [](const Viewer& v) { return v.curtain.start; }, true},
      {"curtain absent", [](Viewer& v, double at) { v.curtain = {at - 10, 300, 0, 1, dashboard_scene::kAbsent}; },
       [](const Viewer& v) { return v.curtain.start; }, false},
      {"open tween running", [](Viewer& v, double at) { v.open_tween = {0, at - 10, 450, 0, 1, 0}; },
       [](const Viewer& v) { return v.open_tween.start_ms; }, true},
      {"open tween ended", [](Viewer& v, double at) { v.open_tween = {0, at - 500, 450, 0, 1, 0}; },
       [](const Viewer& v) { return v.open_tween.start_ms; }, false},
      {"switch running", [](Viewer& v, double at) { v.switch_tween = {1, 2, at - 10, 250, 0, 1, 0}; },
       [](const Viewer& v) { return v.switch_tween.start_ms; }, true},
      {"switch ended", [](Viewer& v, double at) { v.switch_tween = {1, 2, at - 300, 250, 0, 1, 0}; },
       [](const Viewer& v) { return v.switch_tween.start_ms; }, false},
      {"card presence running", [&](Viewer& v, double at) { v.cards[0].presence = tw(at - 10, 250, 0, 1); },
       [](const Viewer& v) { return v.cards[0].presence.start; }, true},
      {"card presence ended", [&](Viewer& v, double at) { v.cards[0].presence = tw(at - 300, 250, 0, 1); },
       [](const Viewer& v) { return v.cards[0].presence.start; }, false},
      {"label fade towards 1, settled", [](Viewer& v, double at) { v.labels[0].presence = {at - 1e6, 0, 1, 12, 0.003f}; },
       [](const Viewer& v) { return v.labels[0].presence.start; }, true},
      {"label fade towards 0, running", [](Viewer& v, double at) { v.labels[0].highlight = {at - 10, 1, 0, 12, 0.003f}; },
       [](const Viewer& v) { return v.labels[0].highlight.start; }, true},
      {"label fade towards 0, settled", [](Viewer& v, double at) { v.labels[0].highlight = {at - 1e6, 1, 0, 12, 0.003f}; },
       [](const Viewer& v) { return v.labels[0].highlight.start; }, false},
      {"new card fade running", [&](Viewer& v, double at) { v.new_card_fade = tw(at - 10, 200, 0, 1); },
       [](const Viewer& v) { return v.new_card_fade.start; }, true},
  };
  dashboard_scene::testing::restart_fixed_clock(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerFixture f(2);
    Viewer& v = *f.v;
    ASSERT_GE(v.labels.size(), 1u);
    v.set_frozen(true);
    const double at = *v.frozen_at;
    c.set(v, at);
    const double before = c.start(v);
    for (int i = 0; i < 3; ++i) dashboard_scene::step_fixed_clock();
    v.set_frozen(false);
    // The frozen time is a difference of clock readings: equal to 300 ms
    // within the rounding of the readings, not bit for bit.
    EXPECT_NEAR(c.start(v), c.shifted ? before + 300 : before, 1e-6);
  }
}

// What the scene carries of a thawed viewer continues from where the frozen
// picture stood: every channel of its animation block samples at the thaw
// as it did at the freeze.
TEST(Liveness, AThawedSceneContinuesWhereTheFrozenOneStood) {
  using namespace dashboard_scene;
  dashboard_scene::testing::restart_fixed_clock(100);
  ViewerFixture f(2);
  Viewer& v = *f.v;
  v.set_frozen(true);
  const double at = *v.frozen_at;
  v.spin = {at - 50, 3, 0.2f, 1, 0.0001f, 0, 0, 6};
  v.curve_tween = {at - 100, 300, 1, 0, kSmoothstep};
  v.curtain = {at - 20, 300, 0, 1, kLinear};
  v.open_tween = {0, at - 100, 450, 0, 1, 0};
  v.switch_tween = {1, 2, at - 50, 250, 0, 1, 0};
  Channels frozen_block;
  v.fill_animation_block(frozen_block);
  for (int i = 0; i < 4; ++i) step_fixed_clock();
  v.set_frozen(false);
  const double now = v.now();
  ASSERT_EQ(now, at + 400);
  Channels thawed;
  v.fill_animation_block(thawed);
  EXPECT_FLOAT_EQ(thawed.orbit.at(now), frozen_block.orbit.at(at));
  EXPECT_FLOAT_EQ(thawed.curve.eased_at(now), frozen_block.curve.eased_at(at));
  EXPECT_FLOAT_EQ(thawed.curtain.linear_at(now), frozen_block.curtain.linear_at(at));
  EXPECT_FLOAT_EQ(thawed.open.linear_at(now), frozen_block.open.linear_at(at));
  EXPECT_FLOAT_EQ(thawed.flip.linear_at(now), frozen_block.flip.linear_at(at));
  // The unshifted block would have moved on by the frozen time.
  EXPECT_NE(frozen_block.curve.eased_at(now), frozen_block.curve.eased_at(at));
}

TEST(Liveness, ActiveChannelNamesTheFirstRunningAnimation) {
  ViewerFixture f(2);
  Viewer& v = *f.v;
  const double t = v.now();
  // Settle the labels' fades first.
  for (std::size_t i = 0; i < v.labels.size(); ++i) {
    v.labels[i].presence = {0, 1, 1, 12, 0.003f};
    v.labels[i].highlight = {0, 0, 0, 12, 0.003f};
  }
  EXPECT_EQ(v.active_channel(t), std::nullopt);
  v.labels[0].highlight = {t, 0, 1, 12, 0.003f};
  EXPECT_EQ(v.active_channel(t), std::optional<std::string_view>("pill"));
  v.start_curtain_fade();
  EXPECT_EQ(v.active_channel(t + 1), std::optional<std::string_view>("birth"));
  v.drag_yaw(0.5f, t);
  v.spin.velocity = 2;
  v.spin.decay = 6;
  v.spin.start_ms = t;
  EXPECT_EQ(v.active_channel(t + 1), std::optional<std::string_view>("spin"));
  EXPECT_EQ(dashboard_scene::channel_index(*v.active_channel(t + 1)), std::optional<std::size_t>(0));
}

TEST(Liveness, TickNamesItsReasons) {
  ViewerFixture f(2);
  Viewer& v = *f.v;
  v.start_curtain_fade();
  EXPECT_TRUE(v.tick(0.016f, 1));
  EXPECT_TRUE(v.live_reasons()[std::size_t(LiveReason::Chrome)]);
  v.curtain.start -= 1000;
  v.ids_overlay = true;
  EXPECT_TRUE(v.tick(0.016f, 1));
  EXPECT_TRUE(v.live_reasons()[std::size_t(LiveReason::Overlay)]);
  EXPECT_FALSE(v.curtain.present());
  v.ids_overlay = false;
  v.overlay.amount = 0;
  EXPECT_FALSE(v.tick(0.016f, 1));
  EXPECT_EQ(v.total_s, 0.048f);
  // Preview breathing puts every content in the foreground.
  v.preview_breath = true;
  v.tick(0.016f, 1);
}

TEST(Liveness, TitleStripAndCutQueries) {
  ViewerFixture none(0);
  EXPECT_EQ(none.v->title_strip().block_height, 28.0f);
  EXPECT_EQ(none.v->title_strip().height, 48.0f);
  ViewerFixture f(2);
  EXPECT_FALSE(f.v->cut_pending());
  EXPECT_EQ(f.v->cuts_in_flight(), 0u);
  f.v->cards[1].cut_in_flight = 1;
  EXPECT_EQ(f.v->cuts_in_flight(), 1u);
  f.v->cards[0].slots[0].sink->put(CutResult{});
  EXPECT_TRUE(f.v->cut_pending());
  f.v->cards[1].pending = CutRequest{};
  const auto taken = f.v->take_cut_requests();
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_FALSE(f.v->cards[1].pending);
  EXPECT_TRUE(f.v->take_cut_requests().empty());
}

}  // namespace
}  // namespace dashboard

namespace dashboard {
namespace {

// ---- List changes and layout switching -----------------------------------------------------

TEST(ListChanges, AddStartsPresenceKeepsListsInStepAndBlends) {
  ViewerFixture f(0);
  Viewer& v = *f.v;
  // The first dashboard: index 0; nothing was drawn before, so only a camera
  // change can start a blend.
  EXPECT_EQ(v.add_dashboard(dialog::placeholder_content("One", fake_panels(f.log))), 0u);
  EXPECT_EQ(v.add_dashboard(dialog::placeholder_content("Two", fake_panels(f.log))), 1u);
  ASSERT_EQ(v.cards.size(), 2u);
  EXPECT_EQ(v.labels.size(), 2u);
  EXPECT_EQ(v.raster_extents[1], (dashboard_scene::RasterRequest{1, 256, 256, 1.0f}));
  EXPECT_EQ(v.cards[1].presence.duration, 250.0);
  EXPECT_EQ(v.cards[1].presence.to, 1.0f);
  ASSERT_TRUE(v.transition);  // the second add captured the first card
  EXPECT_EQ(v.transition->poses.size(), 1u);
  EXPECT_EQ(v.transition->tween.duration, 440.0);
  EXPECT_TRUE(v.chrome_dirty);
}

TEST(ListChanges, RemoveCorrectsSelectionDragsAndPresses) {
  struct Case {
    std::size_t selected, removed;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {{1, 1, std::nullopt}, {2, 0, 1}, {0, 2, 0}};
  for (const Case& c : cases) {
    ViewerFixture f(3);
    Viewer& v = *f.v;
    v.select(c.selected);
    const std::uint64_t id = v.dashboards[c.removed].id;
    auto out = v.remove_dashboard(c.removed);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, id);
    EXPECT_EQ(v.selected, c.want) << c.selected << " " << c.removed;
    if (!c.want) {
      EXPECT_FALSE(v.open_requested);
      EXPECT_FALSE(v.open_tween.present());
    } else {
      EXPECT_EQ(v.open_tween.index, *c.want);
    }
    EXPECT_EQ(v.cards.size(), 2u);
    EXPECT_EQ(v.labels.size(), 2u);
    EXPECT_EQ(v.raster_extents.size(), 2u);
  }
  ViewerFixture f(3);
  Viewer& v = *f.v;
  EXPECT_FALSE(v.remove_dashboard(3));
  // Dragging another card: its target clamps to the new last index.
  v.card_drag = {true, v.dashboards[0].id, 2, 0, 0};
  v.remove_dashboard(1);
  EXPECT_TRUE(v.card_drag.active);
  EXPECT_EQ(v.card_drag.target, 1u);
  // Removing the dragged card ends the drag.
  v.pressed = true;
  v.remove_dashboard(0);
  EXPECT_FALSE(v.card_drag.active);
  EXPECT_FALSE(v.pressed);
  // A pending press on a card shifts with it or ends with it.
  ViewerFixture g(3);
  g.v->drag = PressKind::Card;
  g.v->drag_index = 2;
  g.v->remove_dashboard(0);
  EXPECT_EQ(g.v->drag_index, 1u);
  g.v->remove_dashboard(1);
  EXPECT_EQ(g.v->drag, PressKind::Idle);
}

TEST(ListChanges, ARenameRelabelsTheCardAndRecordsTheChromeAgain) {
  ViewerFixture f(3);
  Viewer& v = *f.v;
  const float before = v.labels[1].width;
  const std::uint64_t id = v.dashboards[1].id;
  v.chrome_dirty = false;
  EXPECT_TRUE(v.rename_dashboard(1, "A much longer name than before"));
  EXPECT_EQ(v.dashboards[1].name, "A much longer name than before");
  EXPECT_EQ(v.dashboards[1].id, id);
  EXPECT_EQ(v.labels[1].card_id, id);
  EXPECT_GT(v.labels[1].width, before) << "the label laid out for the new name";
  EXPECT_TRUE(v.chrome_dirty) << "titles, pills and header recorded again";
  v.chrome_dirty = false;
  EXPECT_FALSE(v.rename_dashboard(1, "A much longer name than before")) << "the same name changes nothing";
  EXPECT_FALSE(v.rename_dashboard(3, "None")) << "no such dashboard";
  EXPECT_FALSE(v.chrome_dirty);
}

TEST(ListChanges, GridUnwindsTheSpinAndLevelsTheCamera) {
  ViewerFixture f(5);
  Viewer& v = *f.v;
  v.drag_yaw(7 * 3.14159265f + 0.3f, v.now());  // several half turns
  v.tilt = 0.4f;
  v.switch_layout(true);
  ASSERT_TRUE(v.transition);
  EXPECT_LE(std::fabs(v.transition->from_yaw), 3.1415927f);
  EXPECT_EQ(v.tilt, 0.0f);
  EXPECT_EQ(v.yaw_at(v.now()), 0.0f);
  EXPECT_EQ(v.distance, v.fit_distance());
  // No stage: the distance stays and no blend starts.
  ViewerFixture g(3);
  g.v->viewport = {0, 0, 0, 0};
  g.v->transition.reset();
  const float d = g.v->distance;
  g.v->switch_layout(true);
  EXPECT_FALSE(g.v->transition);
  EXPECT_EQ(g.v->distance, d);
}

TEST(ListChanges, AChangeDuringABlendStartsFromWhatIsDrawn) {
  ViewerFixture f(4);
  Viewer& v = *f.v;
  v.switch_layout(true);
  v.set_frozen(true);  // hold the clock still
  v.transition->tween.start = v.now() - 220;  // half way
  const auto drawn = v.card_pose(2);
  v.add_dashboard(dialog::placeholder_content("Five", fake_panels(f.log)));
  ASSERT_TRUE(v.transition);
  v.transition->tween.start = v.now();
  const auto now_pose = v.card_pose(2);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(now_pose.position[k], drawn.position[k], 1e-3);
  EXPECT_TRUE(v.select_by_id(v.dashboards[3].id));
  EXPECT_EQ(v.selected, std::optional<std::size_t>(3));
  EXPECT_FALSE(v.select_by_id(987654321));
}

}  // namespace
}  // namespace dashboard
