#include "dashboard-scene/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
  // Turned half way round about y: the anchor (0, offset, -0.8) in the card's
  // frame lands on the camera's side of the card, so nothing is nudged.
  CardPose pose;
  pose.rotation = {0, 1, 0, 0};
  LabelMetrics m;
  auto p = label_placement(cam, pose, {0, 0, 1000, 600}, m, 1.0f, 60);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->pill.x + p->pill.w / 2, 500, 0.5);
  EXPECT_NEAR(p->pill.w, 60 * p->ratio_scale + 2 * m.inset_x, 1e-3);
  EXPECT_NEAR(p->pill.h, m.pill_height * p->ratio_scale, 1e-4);
  EXPECT_NEAR(p->facing, 1, 0.01);
  EXPECT_EQ(p->passthrough, (std::array<float, 4>{1, 2, 3, 4}));
  const float k = 1.6f / p->scale;  // scene units per pixel at the anchor
  EXPECT_NEAR(p->box_extent[0], p->pill.w * k, 1e-5);
  // s = 1000 (stage width on whole pixels): ratio = (1.6 / s) * T / k.
  EXPECT_NEAR(p->ratio_text, (1.6f / 1000) * m.text_size / k, 1e-4);
  // An anchor behind the camera gives no placement.
  CardPose behind = pose;
  behind.position = {0, 0, 6};
  EXPECT_FALSE(label_placement(cam, behind, {0, 0, 1000, 600}, m, 1.0f, 60));
}

TEST(LabelPlacement, NudgesABoxBehindTheCardTowardTheCamera) {
  LabelCamera cam{camera(5, 0, 0, {0, 0, 1000, 600}), {}};
  CardPose pose;  // facing the camera: the anchor sits 0.8 behind the card's plane
  LabelMetrics m;
  auto p = label_placement(cam, pose, {0, 0, 1000, 600}, m, 1.0f, 60);
  ASSERT_TRUE(p);
  const float k = 1.6f / p->scale;
  const float depth_left = p->box_extent[0] / (p->pill.w * k);
  EXPECT_LT(depth_left, 1.0f);
  EXPECT_GE(depth_left, 0.1f);
  // Moved toward the camera (the camera is at +z), at most three box sides.
  EXPECT_GT(p->corner[2], -0.8f);
  EXPECT_LE(p->corner[2] + 0.8f, 3 * std::max(p->pill.w, p->pill.h) * k + 1e-4);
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

}  // namespace
