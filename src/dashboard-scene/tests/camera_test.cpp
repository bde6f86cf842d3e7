#include "dashboard-scene/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ui-paint/mat4.hpp"

namespace {

using namespace dashboard_scene;

preview_labels::CameraFrame camera(float distance, float yaw, float pitch, Rect4 viewport) {
  return preview_labels::card_matrix({distance, yaw, pitch}, viewport, &ui_paint::mat4::inverse);
}

TEST(CardMatrix, OrbitsTheOriginAndProjects) {
  auto cam = camera(5, 0, 0, {0, 0, 800, 600});
  EXPECT_NEAR(cam.eye[0], 0, 1e-6);
  EXPECT_NEAR(cam.eye[2], 5, 1e-6);
  EXPECT_NEAR(cam.right[0], 1, 1e-6);
  EXPECT_NEAR(cam.up[1], 1, 1e-6);
  EXPECT_NEAR(cam.projection[0], 3.7320507f / (800.0f / 600.0f), 1e-6);
  EXPECT_EQ(cam.projection[10], -1.001001f);
  EXPECT_EQ(cam.projection[14], -0.1001001f);
  EXPECT_EQ(cam.projection[11], -1.0f);

  // A quarter turn of yaw puts the eye on the x axis, looking at the origin.
  auto side = camera(5, static_cast<float>(M_PI / 2), 0, {0, 0, 800, 600});
  EXPECT_NEAR(std::fabs(side.eye[0]), 5, 1e-5);
  EXPECT_NEAR(side.eye[2], 0, 1e-5);
  // Pitch lifts the eye.
  auto tilted = camera(5, 0, 0.3f, {0, 0, 800, 600});
  EXPECT_NEAR(std::hypot(tilted.eye[1], tilted.eye[2]), 5, 1e-5);
  EXPECT_NEAR(std::fabs(tilted.eye[1]), 5 * std::sin(0.3f), 1e-5);
  // A viewport of height 0 projects like height 1.
  EXPECT_EQ(camera(5, 0, 0, {0, 0, 100, 0}).projection, camera(5, 0, 0, {0, 0, 100, 1}).projection);
}

Mat4 view_projection(const preview_labels::CameraFrame& cam) {
  return ui_paint::mat4::multiply(cam.projection, cam.view);
}

TEST(ProjectQuad, SizesTheCardAndRejectsBehindTheCamera) {
  auto cam = camera(5, 0, 0, {0, 0, 800, 800});
  auto size = project_quad(view_projection(cam), 0.8f, 0.5f, 800, 800);
  ASSERT_TRUE(size);
  // At distance 5 with f = 3.732: x extent 0.8 -> 0.8 * 3.732 / 5 of half the width.
  EXPECT_NEAR((*size)[0], 2 * 0.8 * 3.7320507 / 5 * 400, 0.01);
  EXPECT_NEAR((*size)[1], 2 * 0.5 * 3.7320507 / 5 * 400, 0.01);
  // The camera inside the quad's plane region behind it: w <= 0.0001.
  auto close = camera(-1, 0, 0, {0, 0, 800, 800});
  EXPECT_FALSE(project_quad(view_projection(close), 0.8f, 0.5f, 800, 800));
}

TEST(LabelPlacement, CentredUnderTheCardWithItsScale) {
  LabelCamera cam{camera(5, 0, 0, {0, 0, 1000, 600}), {1, 2, 3, 4}};
  // Turned half way round about y: the anchor (0, offset) in the card's
  // frame (y down the card) lies under the card in its plane.
  CardPose pose;
  pose.rotation = {0, 1, 0, 0};
  LabelMetrics m;
  auto p = label_placement(cam, pose, {0, 0, 1000, 600}, m, 1.0f, 60);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->pill.x + p->pill.w / 2, 500, 0.5);
  // Under the card: below its bottom edge (the card is ph high about the
  // middle of the stage, at 5 units), and on the camera's side.
  const float ph = (1.6f * 600 - 76.8f) / 1000;
  const float bottom_px = 300 + (ph / 2) / (5 * 0.5358984f / 600);
  EXPECT_GT(p->pill.y, bottom_px);
  EXPECT_NEAR(p->corner[2], 0.016f, 1e-3) << "just in front of the card's plane";
  EXPECT_NEAR(p->pill.w, 60 * p->ratio_scale + 2 * m.inset_x, 1e-3);
  EXPECT_NEAR(p->pill.h, m.pill_height * p->ratio_scale, 1e-4);
  EXPECT_NEAR(p->facing, 1, 0.01);
  EXPECT_EQ(p->passthrough, (std::array<float, 4>{1, 2, 3, 4}));
  const float k = 1.6f / p->scale;  // scene units per pixel at the anchor
  // The box's extent: sized by the anchor's depth (a little under its
  // distance, the anchor lies under the axis) and scaled by the little
  // depth the nudge took off.
  EXPECT_NEAR(p->box_extent[0], p->pill.w * k, 0.02f * p->pill.w * k);
  EXPECT_LE(p->box_extent[0], p->pill.w * k);
  // s = 1000 (stage width on whole pixels): ratio = (1.6 / s) * T / k.
  EXPECT_NEAR(p->ratio_text, (1.6f / 1000) * m.text_size / k, 1e-4);
  // An anchor behind the camera gives no placement.
  CardPose behind = pose;
  behind.position = {0, 0, 5.5f};
  EXPECT_FALSE(label_placement(cam, behind, {0, 0, 1000, 600}, m, 1.0f, 60));
}

TEST(LabelPlacement, NudgesABoxInTheCardsPlaneTowardTheCamera) {
  LabelCamera cam{camera(5, 0, 0, {0, 0, 1000, 600}), {}};
  CardPose pose;  // facing the camera: the anchor sits in the card's plane
  LabelMetrics m;
  auto p = label_placement(cam, pose, {0, 0, 1000, 600}, m, 1.0f, 60);
  ASSERT_TRUE(p);
  const float k = 1.6f / p->scale;
  const float depth_left = p->box_extent[0] / (p->pill.w * k);
  EXPECT_LT(depth_left, 1.0f);
  EXPECT_GE(depth_left, 0.1f);
  // Moved toward the camera (the camera is at +z) to the clearance, at
  // most three box sides.
  EXPECT_NEAR(p->corner[2], 0.016f, 1e-3);
  EXPECT_LE(p->corner[2], 3 * std::max(p->pill.w, p->pill.h) * k + 1e-4);
}

// Every card's name hangs the same gap under the card's projected bottom
// edge, wherever the card sits on the stage: the last row of a grid as the
// first, a card off to the side as one in the middle. (An anchor set back
// behind the card would project toward the stage's middle and put the
// lowest row's names across their cards' lower edges.)
TEST(LabelPlacement, ANameHangsTheSameGapUnderEveryRowsCards) {
  const Rect4 stage{0, 0, 1200, 700};
  LabelCamera cam{camera(6, 0, 0, stage), {}};
  const Mat4 vp = view_projection(cam.frame);
  const float card_h = (1.6f * stage.h - 76.8f) / stage.w;
  const auto bottom_px = [&](const CardPose& pose) {
    const Vec3 p{pose.position[0], pose.position[1] - card_h / 2, pose.position[2]};
    std::array<float, 4> c{};
    for (int r = 0; r < 4; ++r) c[r] = vp[r] * p[0] + vp[4 + r] * p[1] + vp[8 + r] * p[2] + vp[12 + r];
    return (1 - c[1] / c[3]) * 0.5f * stage.h;
  };
  LabelMetrics m;
  struct Case {
    float x, y;
  };
  // Two rows of a grid of four and the middle; left, middle and right.
  const Case cases[] = {{-1.7f, 1.1f}, {0, 1.1f}, {1.7f, 1.1f}, {0, 0}, {-1.7f, -1.1f}, {0, -1.1f}, {1.7f, -1.1f}};
  std::optional<float> first_gap;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "card at " << c.x << ", " << c.y);
    CardPose pose;
    pose.position = {c.x, c.y, 0};
    const auto p = label_placement(cam, pose, stage, m, 1.0f, 80);
    ASSERT_TRUE(p);
    const float gap = p->pill.y - bottom_px(pose);
    EXPECT_GT(gap, 8.0f) << "the name is drawn over its card";
    if (!first_gap) first_gap = gap;
    EXPECT_NEAR(gap, *first_gap, 1.0f);
  }
}

// The nudged box still covers the pill's pixel rectangle: its moved top-left
// corner and its far corner (spanned along the camera's right and up axes
// by the box's extents) project around the rectangle, also for a card off
// the middle of the stage, where sliding the corner along the anchor's ray
// would shift the box sideways.
TEST(LabelPlacement, NudgedBoxCoversThePillsPixels) {
  const Rect4 stage{0, 0, 1000, 600};
  LabelCamera cam{camera(5, 0, 0, stage), {}};
  const Mat4 vp = view_projection(cam.frame);
  auto to_px = [&](const Vec3& p) {
    std::array<float, 4> c{};
    for (int r = 0; r < 4; ++r) c[r] = vp[r] * p[0] + vp[4 + r] * p[1] + vp[8 + r] * p[2] + vp[12 + r];
    return std::array<float, 2>{(1 + c[0] / c[3]) * 0.5f * stage.w, (1 - c[1] / c[3]) * 0.5f * stage.h};
  };
  for (float x : {0.0f, 1.2f, -2.0f}) {
    CardPose pose;  // facing the camera: the box is nudged
    pose.position = {x, 0.2f, 0};
    LabelMetrics m;
    const auto p = label_placement(cam, pose, stage, m, 1.0f, 90);
    ASSERT_TRUE(p) << x;
    ASSERT_LT(p->box_extent[0], p->pill.w * 1.6f / p->scale) << "nudged: " << x;
    const auto& r = cam.frame.right;
    const auto& u = cam.frame.up;
    const Vec3 far{p->corner[0] + r[0] * p->box_extent[0] - u[0] * p->box_extent[1],
                   p->corner[1] + r[1] * p->box_extent[0] - u[1] * p->box_extent[1],
                   p->corner[2] + r[2] * p->box_extent[0] - u[2] * p->box_extent[1]};
    const auto a = to_px(p->corner), b = to_px(far);
    // Centred on the pill, hanging from its top edge; the box is sized by
    // the distance to the anchor (not its depth), a few per cent larger off
    // the axis.
    EXPECT_NEAR((a[0] + b[0]) / 2, p->pill.x + p->pill.w / 2, 0.5) << x;
    EXPECT_NEAR(a[1], p->pill.y, 0.5) << x;
    EXPECT_NEAR((b[0] - a[0]) / p->pill.w, 1, 0.08) << x;
    EXPECT_NEAR((b[1] - a[1]) / p->pill.h, 1, 0.08) << x;
  }
}

// The scene's twelve label values read as the viewer reads them, and the
// least text size keeps a far card's name legible.
TEST(PillMetrics, ReadsTheViewersValuesInTheirPackedOrder) {
  // Values 11, 0, 1, 2, 3, 5, 4, 9, 6, 39, 7, 8 of the medium preset.
  const std::array<float, 12> packed{15, 16, 22, 8, 2, 6, 6, 22, 220, 16, 8, 0.7f};
  const LabelMetrics m = pill_metrics(packed);
  EXPECT_EQ(m.inset_x, 8);
  EXPECT_EQ(m.inset_top, 2);
  EXPECT_EQ(m.pill_height, 26);
  EXPECT_EQ(m.text_height, 22);
  EXPECT_EQ(m.text_size, 16);
  EXPECT_EQ(m.corner_radius, 8);
  const Rect4 stage{0, 0, 1000, 600};
  CardPose pose;  // turned round: the anchor lies on the camera's side
  pose.rotation = {0, 1, 0, 0};
  // Far away the name stays at 15 px (f = 15 / 16); close up it grows with the card.
  const auto far = label_placement({camera(40, 0, 0, stage), {}}, pose, stage, m, 1.0f, 100);
  ASSERT_TRUE(far);
  EXPECT_FLOAT_EQ(far->ratio_scale, 15.0f / 16.0f);
  EXPECT_NEAR(far->pill.h, 26 * 15.0f / 16.0f, 1e-4);
  const auto near = label_placement({camera(1.2f, 0, 0, stage), {}}, pose, stage, m, 1.0f, 100);
  ASSERT_TRUE(near);
  EXPECT_NEAR(near->ratio_scale, near->ratio_text / 16, 1e-5);
  EXPECT_GT(near->ratio_scale, 15.0f / 16.0f);
}

TEST(ScalarHelpers, ByTable) {
  EXPECT_FLOAT_EQ(fade_band(0.1f), 0.5f);
  EXPECT_FLOAT_EQ(fade_band(1), 1);
  EXPECT_FLOAT_EQ(fade_band(-1), 0);
  EXPECT_FLOAT_EQ(edge_fade(1, 1), 1);
  EXPECT_FLOAT_EQ(edge_fade(0.5f, 1), 0);
  EXPECT_FLOAT_EQ(edge_fade(1, 0.025f), 0.5f);
  EXPECT_FLOAT_EQ(mix_toward_one(0.5f, 0.5f, 0.2f), 0.75f);
  EXPECT_FLOAT_EQ(mix_toward_one(0.5f, 2, 0), 1);
}

// A card's name shows at rest only while the card faces the camera: turned
// about y (as the cylinder turns its cards) the placement's fade falls to 0
// well before a neighbour's angle, and a card seen from behind gives 0. The
// flat arrangement or the card's emphasis lift it back to full.
TEST(LabelPlacement, FadesANameWithItsCardsTurnAndLiftsItBack) {
  const Rect4 stage{0, 0, 1000, 600};
  LabelCamera cam{camera(6, 0, 0, stage), {}};
  LabelMetrics m;
  struct Case {
    float degrees;       // the card's turn about y
    float flatness, emphasis;
    float fade_lo, fade_hi;  // the placement's fade
    float shown;             // the pill's visibility
  };
  const Case cases[] = {
      {0, 0, 0, 0.99f, 1.0f, 1},      // facing the camera
      {5, 0, 0, 0.99f, 1.0f, 1},      // a little turned
      {45, 0, 0, 0, 0, 0},            // a neighbour on a ring of eight
      {72, 0, 0, 0, 0, 0},            // a neighbour on a ring of five
      {180, 0, 0, 0, 0, 0},           // seen from behind (|cos| is 1)
      {45, 1, 0, 0, 0, 1},            // the grid: every name
      {45, 0, 1, 0, 0, 1},            // hovered: its ring lifts it
      {45, 0.1f, 0, 0, 0, 0.5f},      // lifted to 0.1: half way up the band
      {45, NAN, NAN, 0, 0, 0},        // NaN lifts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " deg, flat " << c.flatness << ", emphasis " << c.emphasis);
    CardPose pose;
    const float half = c.degrees * static_cast<float>(M_PI) / 360.0f;
    pose.rotation = {0, std::sin(half), 0, std::cos(half)};
    pose.position = {0, 0, 1.5f};
    const auto p = label_placement(cam, pose, stage, m, 1.0f, 60);
    ASSERT_TRUE(p);
    EXPECT_GE(p->fade, c.fade_lo);
    EXPECT_LE(p->fade, c.fade_hi);
    EXPECT_NEAR(pill_visibility(*p, c.flatness, c.emphasis), c.shown, 1e-4);
  }
}

}  // namespace
