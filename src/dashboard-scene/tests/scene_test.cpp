#include "dashboard-scene/scene.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace dashboard_scene;

Body body_of(float width) {
  DrawList list;
  list.width = width;
  list.base_vertices.resize(4);
  return Body::make(std::move(list));
}

// A settled cards scene of n cards, every card with two layer bodies.
Scene settled_scene(int n) {
  CardsScene c;
  c.channels.orbit = {0, 0, 0, 6, 0.001f, 0, 0, 5};
  for (int i = 0; i < n; ++i) {
    SceneCard card;
    card.key = 100 + i;
    card.presence = {0, 250, 0, 1, kSmoothstep};
    card.layer0 = body_of(1);
    card.layer1 = body_of(2);
    c.cards.push_back(std::move(card));
    CardPose to;
    to.position = {float(i), 0, 0};
    c.channels.transition.poses.push_back({0, {}, to});
  }
  return Scene{std::move(c), {}};
}

CardsScene& cards(Scene& s) { return std::get<CardsScene>(s.content); }

TEST(ChannelIndex, ByName) {
  EXPECT_EQ(channel_index("spin"), 0u);
  EXPECT_EQ(channel_index("presence"), 4u);
  EXPECT_EQ(channel_index("flight"), 9u);
  EXPECT_FALSE(channel_index("presense"));
  EXPECT_FALSE(channel_index(""));
}

TEST(ActiveChannel, FirstActiveInTableOrder) {
  static constexpr double t = 10000;
  struct Case {
    const char* name;
    void (*arm)(CardsScene&);
    const char* expect;  // nullptr: none
  };
  const Case cases[] = {
      {"settled", [](CardsScene&) {}, nullptr},
      {"steady spin", [](CardsScene& c) { c.channels.orbit.steady_rate = 0.25f; }, "spin"},
      {"flick", [](CardsScene& c) { c.channels.orbit = {9900, 2, 0, 6, 0.0001f, 0, 0, 5}; }, "spin"},
      {"poses before curve",
       [](CardsScene& c) {
         c.channels.transition.tween = {t, 440, 0, 1, kSmoothstep};
         c.channels.curve = {t, 700, 0, 1, kSmoothstep};
       },
       "poses"},
      {"curve", [](CardsScene& c) { c.channels.curve = {t, 700, 0, 1, kSmoothstep}; }, "curve"},
      {"sel before presence",
       [](CardsScene& c) {
         c.channels.open = {t, 300, 0, 1, kSmoothstep};
         c.cards[0].presence = {t, 250, 0, 1, kSmoothstep};
       },
       "sel"},
      {"presence", [](CardsScene& c) { c.cards[1].presence = {t, 250, 0, 1, kSmoothstep}; }, "presence"},
      {"flip before birth",
       [](CardsScene& c) {
         c.channels.flip = {t, 250, 0, 1, kLinear};
         c.channels.curtain = {t, 250, 0, 1, kLinear};
       },
       "flip"},
      {"birth", [](CardsScene& c) { c.channels.curtain = {t, 250, 0, 1, kLinear}; }, "birth"},
      {"pill", [](CardsScene& c) { c.cards[0].pill_b = {t, 1, 0, 12, 0.003f}; }, "pill"},
      {"ghost", [](CardsScene& c) { c.ghost.tween = {t, 250, 0, 1, kLinear}; }, "ghost"},
      {"flight",
       [](CardsScene& c) {
         c.has_flight = true;
         c.flight = FlightInner{{}, {t, 250, 0, 1, kLinear}, 0, 0, 0, 0};
       },
       "flight"},
      {"frozen hides spin",
       [](CardsScene& c) {
         c.channels.orbit.steady_rate = 0.25f;
         c.flags.frozen = true;
       },
       nullptr},
      {"frozen keeps flight",
       [](CardsScene& c) {
         c.channels.orbit.steady_rate = 0.25f;
         c.flags.frozen = true;
         c.has_flight = true;
         c.flight = FlightInner{{}, {t, 250, 0, 1, kLinear}, 0, 0, 0, 0};
       },
       "flight"},
  };
  for (const Case& c : cases) {
    Scene s = settled_scene(2);
    c.arm(cards(s));
    auto got = s.active_channel(t + 1);
    if (c.expect)
      EXPECT_EQ(got, std::optional<std::string_view>(c.expect)) << c.name;
    else
      EXPECT_FALSE(got) << c.name << ": " << got.value_or("");
  }
  // A flick settles: spin until ln(20000)/6 s, none after.
  Scene s = settled_scene(1);
  cards(s).channels.orbit = {0, 2, 0, 6, 0.0001f, 0, 0, 5};
  EXPECT_EQ(s.active_channel(1650), std::optional<std::string_view>("spin"));
  EXPECT_FALSE(s.active_channel(1651));
  // A Single scene never animates.
  Scene single{SingleScene{}, {}};
  EXPECT_FALSE(single.active_channel(0));
}

TEST(ChangesBetween, SampledValuesOnly) {
  Scene s = settled_scene(2);
  EXPECT_FALSE(s.changes_between(1000, 2000));
  cards(s).channels.orbit.steady_rate = 0.25f;
  EXPECT_TRUE(s.changes_between(1000, 2000));  // the camera's yaw moves

  Scene p = settled_scene(2);
  cards(p).cards[1].pill_a = {1000, 1, 0, 12, 0.003f};
  EXPECT_TRUE(p.changes_between(1000, 1100));
  EXPECT_FALSE(p.changes_between(3000, 4000));  // settled by then

  Scene pose = settled_scene(2);
  auto& blend = cards(pose).channels.transition.poses[1];
  blend.mode = 1;
  blend.from.position = {5, 0, 0};
  cards(pose).channels.transition.tween = {1000, 440, 0, 1, kSmoothstep};
  EXPECT_TRUE(pose.changes_between(1100, 1200));
  EXPECT_FALSE(pose.changes_between(2000, 3000));

  // A running transition moves nothing by itself: with every pose static
  // and the ring's radius and arrangement held, its frames are alike; a
  // radius or a bend that moves with it, or the New card's pose, is a
  // change (the render side spaces and bends the cards by them).
  struct Moved {
    const char* name;
    void (*arm)(CardsScene&);
  };
  const Moved moved[] = {
      {"radius", [](CardsScene& c) { c.channels.transition.pair_a = {2, 3}; }},
      {"bend", [](CardsScene& c) { c.channels.transition.pair_b = {0, 1}; }},
      {"new card",
       [](CardsScene& c) {
         c.channels.transition.extra = {1, {}, {}};
         c.channels.transition.extra.from.position = {5, 0, 0};
       }},
  };
  Scene held = settled_scene(2);
  cards(held).channels.transition.tween = {1000, 440, 0, 1, kSmoothstep};
  ASSERT_TRUE(held.active_channel(1100));
  EXPECT_FALSE(held.changes_between(1100, 1200));
  for (const Moved& m : moved) {
    Scene t = settled_scene(2);
    cards(t).channels.transition.tween = {1000, 440, 0, 1, kSmoothstep};
    m.arm(cards(t));
    EXPECT_TRUE(t.changes_between(1100, 1200)) << m.name;
    EXPECT_FALSE(t.changes_between(2000, 3000)) << m.name << ", after the transition";
  }

  Scene nan = settled_scene(1);
  cards(nan).cards[0].pill_width = std::numeric_limits<float>::quiet_NaN();  // not sampled
  EXPECT_FALSE(nan.changes_between(1000, 2000));
  cards(nan).channels.orbit.tilt = std::numeric_limits<float>::quiet_NaN();  // sampled: NaN differs
  EXPECT_TRUE(nan.changes_between(1000, 2000));
}

TEST(CardPose, SamplesTheTransition) {
  Scene s = settled_scene(2);
  auto& blend = cards(s).channels.transition.poses[0];
  blend.mode = 1;
  blend.from.position = {4, 0, 0};
  blend.to.position = {0, 0, 0};
  cards(s).channels.transition.tween = {0, 100, 0, 1, kLinear};
  EXPECT_FLOAT_EQ(s.card_pose(0, 50).position[0], 2);
  EXPECT_FLOAT_EQ(s.card_pose(1, 50).position[0], 1);  // static: `to`
  EXPECT_ANY_THROW(s.card_pose(2, 50));
}

TEST(Snapshot, EqualWhileOnlyTimePasses) {
  Scene a = settled_scene(3);
  cards(a).channels.orbit.steady_rate = 0.25f;
  SceneDescriptor d1 = a.snapshot();
  SceneDescriptor d2 = a.snapshot();
  EXPECT_EQ(d1, d2);
  EXPECT_EQ(d1.bodies.size(), 6u);
  EXPECT_EQ(d1.bodies[2].role, 0);
  EXPECT_EQ(d1.bodies[3].key, 101u);

  // Same values, a body replaced by an equal-looking one: different.
  Scene b = a;
  cards(b).cards[1].layer1 = body_of(2);
  EXPECT_NE(b.snapshot(), d1);
  // Same bodies (shared), a new target value: different.
  Scene c = a;
  cards(c).channels.curve.to = 1;
  cards(c).channels.curve.duration = 700;
  EXPECT_NE(c.snapshot(), d1);
  // A copy shares the bodies: equal.
  Scene same = a;
  EXPECT_EQ(same.snapshot(), d1);
}

// A descriptor reused frame after frame (as the frame loop keeps it) always
// equals a fresh snapshot of the same scene, whatever it held before: a
// scene of the other kind, more cards, a flight.
TEST(Snapshot, AReusedDescriptorEqualsAFreshOne) {
  Scene big = settled_scene(4);
  cards(big).has_flight = true;
  cards(big).flight = FlightInner{};
  cards(big).flight_bodies.push_back({7, 101, body_of(9)});
  cards(big).keyed.push_back({body_of(8), 42, {1, 2}});
  cards(big).text_items.push_back({"Risk", {1, 2, 3, 4}, 12, 0xFF000000});
  const Scene small = settled_scene(1);
  const Scene single{SingleScene{{7, {1, 2, 3, 4}}, body_of(11)}, {}};
  const Scene empty_cards{CardsScene{}, {}};
  const Scene* order[] = {&big, &small, &single, &big, &single, &empty_cards, &small, &big};
  SceneDescriptor reused;
  for (const Scene* s : order) {
    s->snapshot(reused);
    EXPECT_EQ(reused, s->snapshot()) << int(reused.kind) << " " << reused.card_values.size();
  }
}

// The viewer overlay's values travel in the scene, so a change of any of
// them is a new descriptor (a new frame) and an equal copy is none.
TEST(Snapshot, OverlayValuesAreComparedWithTheScene) {
  const Scene a = settled_scene(2);
  const SceneDescriptor d = a.snapshot();
  struct Case {
    const char* what;
    void (*change)(CardsScene&);
  } cases[] = {
      {"a foreign stage", [](CardsScene& c) { c.foreign_stage = ForeignStage{}; }},
      {"its clear colour", [](CardsScene& c) { c.foreign_stage = ForeignStage{true, {0.1f, 0.2f, 0.3f}}; }},
      {"the overlay image", [](CardsScene& c) { c.image = OverlayImage{55, {1, 2, 3, 4}}; }},
      {"a preview item", [](CardsScene& c) { c.preview_items.push_back({900, {20, 20, 160, 96}, 6, 1, {}}); }},
      {"an extra rect", [](CardsScene& c) { c.extra_rects.push_back({{10, 60, 100, 20}, {1, 0, 0, 1}, {}}); }},
      {"the head-up display's record", [](CardsScene& c) { c.hud_body = body_of(12); }},
  };
  for (const Case& k : cases) {
    Scene b = a;
    k.change(cards(b));
    const SceneDescriptor changed = b.snapshot();
    EXPECT_NE(changed, d) << k.what;
    Scene copy = b;
    EXPECT_EQ(copy.snapshot(), changed) << k.what;
  }
  Scene tinted = a;
  cards(tinted).image = OverlayImage{55, {1, 2, 3, 4}};
  Scene retinted = tinted;
  cards(retinted).image->tint[3] = 0.5f;
  EXPECT_NE(retinted.snapshot(), tinted.snapshot()) << "the tint";
}

TEST(Bodies, RoleOrder) {
  Scene s = settled_scene(1);
  auto& c = cards(s);
  c.cards[0].layer2 = body_of(3);  // without 3 and 4: not listed
  c.ghost.tween = {0, 250, 0, 1, kLinear};
  c.ghost_body = body_of(5);
  c.flat_body = body_of(6);
  c.tagged.push_back({7, body_of(7)});
  c.keyed.push_back({body_of(8), 42, {}});
  c.flight_bodies.push_back({0, 9, body_of(9)});  // absent flight: not listed
  c.second_body = body_of(10);
  c.hud_body = body_of(12);
  std::vector<int> roles;
  for (const auto& b : s.bodies()) roles.push_back(b.role);
  EXPECT_EQ(roles, (std::vector<int>{0, 1, 5, 6, 7, 8, 10, 12}));
  Scene single{SingleScene{{}, body_of(11)}, {}};
  ASSERT_EQ(single.bodies().size(), 1u);
  EXPECT_EQ(single.bodies()[0].role, 11);
}

TEST(Retire, RecyclesOnlyBodiesNobodyElseHolds) {
  Scene old = settled_scene(2);
  Scene next = old;  // shares every body under the same role and key
  auto r = Scene::retire(&next, std::move(old));
  EXPECT_TRUE(r.recycled.empty());
  EXPECT_EQ(r.kept, 0u);

  // Without a successor every uniquely held body is recycled.
  auto all = Scene::retire(nullptr, std::move(next));
  EXPECT_EQ(all.recycled.size(), 4u);

  // The same body under another key is not "held by the new scene".
  Scene a = settled_scene(1);
  Scene b = a;
  cards(b).cards[0].key = 7;
  Body outside = cards(a).cards[0].layer1;  // someone else still holds this one
  auto moved = Scene::retire(&b, std::move(a));
  EXPECT_EQ(moved.recycled.size(), 0u);  // b still holds both
  EXPECT_EQ(moved.kept, 2u);
}

TEST(Retire, NeverRecyclesABodyAnotherThreadHolds) {
  // The render side retires while the frame thread keeps copies of some
  // bodies and drops them concurrently; a body is recycled at most once
  // and never while someone still holds it.
  for (int round = 0; round < 50; ++round) {
    Scene old = settled_scene(8);
    std::vector<Body> held;
    for (const auto& card : cards(old).cards) held.push_back(card.layer0);
    std::thread other([&] {
      for (Body& b : held) {
        if (b->width != 1) std::abort();  // readable until released
        b.reset();
      }
    });
    auto r = Scene::retire(nullptr, std::move(old));
    other.join();
    EXPECT_EQ(r.recycled.size() + r.kept, 16u);
    EXPECT_GE(r.recycled.size(), 8u);  // the layer1 bodies were unique
  }
}

TEST(Pool, KeepsAtMost32) {
  DrawListPool pool;
  for (int i = 0; i < 32; ++i) {
    DrawList l;
    l.base_vertices.resize(10);
    EXPECT_TRUE(pool.give_back(std::move(l)));
  }
  DrawList extra;
  EXPECT_FALSE(pool.give_back(std::move(extra)));
  EXPECT_EQ(pool.size(), 32u);
  auto taken = pool.take();
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->base_vertices.empty());
  EXPECT_GE(taken->base_vertices.capacity(), 10u);  // cleared, storage kept
}

TEST(Shared, UniqueAndTake) {
  Body a = body_of(1);
  EXPECT_TRUE(a.is_unique());
  EXPECT_NE(a.unique_mut(), nullptr);
  Body b = a;
  EXPECT_FALSE(a.is_unique());
  EXPECT_EQ(a.unique_mut(), nullptr);
  EXPECT_FALSE(a.try_take());  // b still holds it: only the reference goes
  EXPECT_FALSE(a);
  EXPECT_TRUE(b.is_unique());
  auto taken = b.try_take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->width, 1);
}

TEST(TexelExtent, RoundsUpAndClamps) {
  struct Case {
    float w, h, scale;
    std::uint32_t limit, ew, eh;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {300, 10, 1, 8192, 512, 256},
      {0, 0, 1, 8192, 256, 256},
      {5000, 10, 1, 1024, 1024, 256},
      {256, 257, 1, 8192, 256, 512},
      {100, 100, 2.5f, 8192, 256, 256},
      {nan, -5, 1, 8192, 256, 256},
      // 2^32 - 1 and beyond round up in 64 bits, then clamp: never 0.
      {4294967295.0f, 1e30f, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    auto [w, h] = texel_extent(c.w, c.h, c.scale, c.limit);
    EXPECT_EQ(w, c.ew) << c.w;
    EXPECT_EQ(h, c.eh) << c.h;
  }
}

TEST(PackArgb, RoundsAndClampsAlpha) {
  EXPECT_EQ(pack_argb(0x11, 0x22, 0x33, 0.5f), 0x80112233u);
  EXPECT_EQ(pack_argb(1, 2, 3, 2.0f), 0xFF010203u);
  EXPECT_EQ(pack_argb(1, 2, 3, -1.0f), 0x00010203u);
  EXPECT_EQ(pack_argb(1, 2, 3, std::numeric_limits<float>::quiet_NaN()), 0x00010203u);
}

}  // namespace
