#include "dashboard-scene/channels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace dashboard_scene;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Tween, SamplesByTable) {
  struct Case {
    Tween tw;
    double t;
    float eased, linear;
  };
  const Tween smooth{1000, 250, 0, 1, kSmoothstep};
  const Case cases[] = {
      {smooth, 1125, 0.5f, 0.5f},
      {smooth, 1062.5, 0.15625f, 0.25f},
      {smooth, 900, 0.0f, 0.0f},    // before start: progress clamps to 0
      {smooth, 1250, 1.0f, 1.0f},   // at the end: `to`
      {smooth, 5000, 1.0f, 1.0f},
      {{1000, 250, 0.3f, 0.3f, kSmoothstep}, 0, 0.3f, 0.3f},  // from = to: never runs
      {{1000, 0, 0, 1, kSmoothstep}, 1000, 1.0f, 1.0f},       // zero duration
      // Values outside 0..1: clamped before easing, unclamped linearly.
      {{0, 100, 2, 4, kSmoothstep}, 50, 1.0f, 3.0f},
      // The easing applies to the value: a tween from 0.3 continues on the curve.
      {{0, 100, 0.3f, 1, kSmoothstep}, 0, 0.3f * 0.3f * (3 - 0.6f), 0.3f},
      {{0, 100, 0, 1, kSmootherstep}, 50, 0.5f, 0.5f},
      {{0, 100, 0, 1, kLinear}, 25, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.tw.eased_at(c.t), c.eased, 1e-6) << c.tw.from << "->" << c.tw.to << " at " << c.t;
    EXPECT_NEAR(c.tw.linear_at(c.t), c.linear, 1e-6) << c.tw.from << "->" << c.tw.to << " at " << c.t;
  }
  Tween nan{0, 100, kNaN, 1, kLinear};
  EXPECT_TRUE(nan.runs(10));  // a NaN end counts as moving
  EXPECT_FALSE(smooth.runs(1250));
}

TEST(Approach, SettlesAndSamples) {
  Approach a{1000, 1, 0, 12, 0.003f};
  const double settle = 1000 + std::log(1 / 0.003) / 12 * 1000;
  EXPECT_NEAR(a.settle_at(), settle, 1e-3);
  EXPECT_NEAR(settle - 1000, 484.1, 0.1);
  EXPECT_EQ(a.value_at(settle), 0.0f);
  EXPECT_EQ(a.value_at(settle + 1000), 0.0f);
  EXPECT_NEAR(a.value_at(1000), 1.0f, 1e-6);
  EXPECT_NEAR(a.value_at(1100), std::exp(-1.2), 1e-6);
  EXPECT_NEAR(a.value_at(500), 1.0f, 1e-6);  // before start: tau clamps to 0
  EXPECT_TRUE(a.active(1100));
  EXPECT_FALSE(a.active(settle));

  Approach rate0{1000, 5, 2, 0, 0.01f};
  EXPECT_EQ(rate0.settle_at(), 1000);
  EXPECT_EQ(rate0.value_at(1000), 2.0f);
  EXPECT_EQ(rate0.value_at(4000), 2.0f);
}

TEST(Approach, RetargetKeepsValueContinuousAndCollapsesOnce) {
  Approach a{0, 0, 1, 10, 0.001f};
  float before = a.value_at(100);
  EXPECT_TRUE(a.retarget(100, -1));
  EXPECT_EQ(a.start, 100);
  EXPECT_FLOAT_EQ(a.value_at(100), before);
  EXPECT_EQ(a.to, -1);

  // Same target before the settle time: nothing changes.
  Approach b{0, 0, 1, 10, 0.001f};
  EXPECT_FALSE(b.retarget(10, 1));
  // Same target after it: collapsed once, then stable.
  EXPECT_TRUE(b.retarget(b.settle_at() + 1, 1));
  EXPECT_EQ(b.from, 1.0f);
  EXPECT_FALSE(b.retarget(b.settle_at() + 2, 1));
  // A NaN target counts as different.
  EXPECT_TRUE(b.retarget(5000, kNaN));
}

TEST(Orbit, AngleIsTheExactIntegralAndSettles) {
  Orbit o{1000, 2, 0, 6, 0.0001f, 0.5f, 0.1f, 5};
  const double settle = 1000 + std::log(20000.0) / 6 * 1000;
  EXPECT_NEAR(o.settle_at(), settle, 1e-3);
  EXPECT_NEAR(settle - 1000, 1650.6, 0.1);
  EXPECT_TRUE(o.active(settle - 1));
  EXPECT_FALSE(o.active(settle + 1));
  EXPECT_FLOAT_EQ(o.at(1000), 0.5f);  // Ease::at at the anchor is the base
  EXPECT_NEAR(o.at(1500), 0.5 + 2 * (1 - std::exp(-3.0)) / 6, 1e-5);
  // At rest the angle stays fixed.
  EXPECT_FLOAT_EQ(o.at(settle + 10), o.at(settle + 10000));

  // A steady spin: always active, the angle grows at the steady rate.
  Orbit steady{0, 0.25f, 0.25f, 6, 0.0001f, 0, 0, 5};
  EXPECT_TRUE(steady.active(1e9));
  EXPECT_NEAR(steady.at(4000) - steady.at(2000), 0.5, 1e-5);
  // Decaying towards a steady rate: after settling the slope is the steady rate.
  Orbit flick{0, 3, 0.25f, 4, 0.001f, 0, 0, 5};
  double s = flick.settle_at();
  EXPECT_NEAR((flick.at(s + 2000) - flick.at(s + 1000)), 0.25, 1e-4);
  // Decay 0: grows at the start velocity only at the anchor, then the
  // steady rate.
  Orbit nodecay{0, 1, 0.5f, 0, 0.001f, 0, 0, 5};
  EXPECT_NEAR(nodecay.at(2000), 1.0, 1e-6);
}

TEST(Poses, ShortArcAndModes) {
  Transition tr;
  tr.tween = {0, 100, 0, 1, kLinear};
  CardPose a, b;
  a.rotation = {0, 0, 0, 1};
  b.rotation = {0, 0, -0.70710678f, -0.70710678f};  // the same as +90 deg about z, opposite hemisphere
  a.position = {0, 0, 0};
  b.position = {2, 4, 6};
  PoseBlend blend{1, a, b};
  CardPose mid = blend_pose(blend, tr.tween, 50);
  EXPECT_NEAR(mid.position[0], 1, 1e-6);
  EXPECT_NEAR(mid.position[2], 3, 1e-6);
  // Short arc: 45 degrees about +z, w positive.
  EXPECT_NEAR(mid.rotation[2], std::sin(M_PI / 8), 1e-5);
  EXPECT_NEAR(mid.rotation[3], std::cos(M_PI / 8), 1e-5);
  CardPose start = blend_pose(blend, tr.tween, 0);
  EXPECT_NEAR(start.rotation[3], 1, 1e-6);
  // Other modes give `to` at every time.
  PoseBlend hold{0, a, b};
  EXPECT_EQ(blend_pose(hold, tr.tween, 50), b);
  EXPECT_EQ(blend_pose(blend, tr.tween, 100), b);
  // The optional further blend is absent with mode 2.
  EXPECT_FALSE(extra_pose_at(tr, 50));
  tr.extra = blend;
  EXPECT_TRUE(extra_pose_at(tr, 50));
  // Nearly equal rotations take the normalised linear blend.
  CardPose c = a;
  c.rotation = {0, 0, 1e-5f, 1};
  PoseBlend near{1, a, c};
  auto q = blend_pose(near, tr.tween, 50).rotation;
  EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-6);
}

TEST(Camera, BlendsFromTheTransitionStarts) {
  Orbit o{0, 0, 0, 0, 0.001f, 1.0f, 0.2f, 10};
  Transition tr;
  tr.tween = {0, 100, 0, 1, kLinear};
  tr.start_distance = 4;
  CameraPose mid = camera_at(o, tr, 50);
  EXPECT_FLOAT_EQ(mid.distance, 7);
  EXPECT_FLOAT_EQ(mid.yaw, 1.0f);
  EXPECT_FLOAT_EQ(mid.tilt, 0.2f);
  EXPECT_FLOAT_EQ(camera_at(o, tr, 200).distance, 10);
  tr.pair_a = {10, 20};
  EXPECT_FLOAT_EQ(transition_scalar(tr, tr.pair_a, 25), 12.5f);
  EXPECT_FLOAT_EQ(transition_scalar(tr, tr.pair_a, 500), 20);
}

TEST(ChannelBlock, ShiftMovesOnlyRunningChannels) {
  Channels ch;
  ch.transition.tween = {0, 440, 0, 1, kSmoothstep};  // running at 100
  ch.curve = {0, 50, 0, 1, kSmoothstep};              // ended at 100
  ch.open = {50, 200, 0, 1, kSmoothstep};
  ch.orbit = {0, 2, 0, 6, 0.0001f, 0, 0, 5};  // still decaying at 100
  Channels shifted = ch;
  shift_running(shifted, 1000, 100);
  EXPECT_EQ(shifted.transition.tween.start, 1000);
  EXPECT_EQ(shifted.curve.start, 0);
  EXPECT_EQ(shifted.open.start, 1050);
  EXPECT_EQ(shifted.curtain, Tween::absent());
  EXPECT_EQ(shifted.orbit.start_ms, 1000);
  // A settled orbit stays put.
  Channels rest;
  rest.orbit = {0, 0, 0, 6, 0.001f, 1, 0, 5};
  shift_running(rest, 1000, 100);
  EXPECT_EQ(rest.orbit.start_ms, 0);
}

TEST(ChannelBlock, NextTweenEnd) {
  Channels ch;
  ch.curve = {0, 50, 0, 1, kSmoothstep};  // not one of the three optional tweens
  EXPECT_FALSE(next_tween_end(ch, {}, true, 10));
  ch.flip = {0, 250, 0, 1, kLinear};
  ch.curtain = {0, 300, 1, 0, kLinear};
  const Tween cards[] = {{0, 100, 0, 1, kSmoothstep},   // towards 1: never a candidate
                         {0, 200, 1, 0, kSmoothstep}};  // towards 0
  EXPECT_EQ(next_tween_end(ch, cards, false, 10), 200);
  ch.transition.tween = {0, 150, 0, 1, kSmoothstep};
  EXPECT_EQ(next_tween_end(ch, cards, true, 10), 150);
  EXPECT_EQ(next_tween_end(ch, cards, false, 10), 200);
  EXPECT_FALSE(next_tween_end(ch, cards, true, 1000));  // everything ended
}

TEST(Deck, SlidesTowardTheirTargets) {
  DeckMotion m;
  m.slides = {{1, -300, 1}, {2, 300, 1}, {3, 600, 1}};
  m.tween = {0, 100, 0, 1, kLinear};
  m.current = 2;
  m.width = 400;
  m.fade = 1;
  auto cur = deck_slide_at(m, 2, 100);
  ASSERT_TRUE(cur);
  EXPECT_EQ(cur->offset_x, 0);
  EXPECT_EQ(cur->alpha, 1);
  EXPECT_FALSE(deck_slide_at(m, 1, 100));  // a neighbour fades out: absent
  EXPECT_FALSE(deck_slide_at(m, 9, 50));   // unknown key
  auto half = deck_slide_at(m, 1, 50);
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->offset_x, -300 + (-48 + 300) * 0.5f);
  EXPECT_FLOAT_EQ(half->alpha, 0.5f);

  m.fade = 0;
  auto vis = deck_visible_slides(m, 100);
  // Slide mode: neighbours end a full width away, which is not visible.
  ASSERT_EQ(vis.size(), 1u);
  EXPECT_EQ(vis[0].key, 2u);
  vis = deck_visible_slides(m, 50);
  ASSERT_EQ(vis.size(), 2u);  // 3 sits at 500: beyond the width
  EXPECT_EQ(vis[0].key, 1u);
  EXPECT_EQ(vis[1].key, 2u);
}

}  // namespace
