// The scene leaf's per-frame costs over a 50-card viewer scene: sampling a
// card (pose, presence, pills), `changes_between`, snapshot and compare,
// retirement of the scene's bodies, the work budget over 50 candidates and
// one statistics sample. Each benchmark reports "allocs" per iteration:
// steady state must not allocate.
//
//   build-*/bench/scene/bench_scene
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "alloc_count.hpp"
#include "dashboard-scene/budget.hpp"
#include "dashboard-scene/render_stats.hpp"
#include "dashboard-scene/scene.hpp"

namespace {

using namespace dashboard_scene;
constexpr int kCards = 50;

Scene animated_scene(DrawListPool* pool = nullptr) {
  auto body = [&] {
    DrawList l;
    if (pool)
      if (auto r = pool->take()) l = std::move(*r);
    l.base_vertices.resize(64);
    return Body::make(std::move(l));
  };
  CardsScene c;
  c.channels.orbit = {0, 2, 0.25f, 6, 0.0001f, 0, 0.2f, 8};
  c.channels.transition.tween = {0, 440, 0, 1, kSmoothstep};
  c.channels.curve = {0, 700, 0, 1, kSmoothstep};
  for (int i = 0; i < kCards; ++i) {
    SceneCard card;
    card.key = 1000 + i;
    card.presence = {0, 250, 0, 1, kSmoothstep};
    card.pill_a = {0, 0, 1, 12, 0.003f};
    card.pill_b = {0, 0, 1, 12, 0.003f};
    card.layer0 = body();
    card.layer1 = body();
    c.cards.push_back(std::move(card));
    PoseBlend blend;
    blend.mode = 1;
    blend.from.position = {float(i), 0, 0};
    blend.to.position = {0, float(i), 1};
    blend.to.rotation = {0, 0.38268343f, 0, 0.92387953f};
    c.channels.transition.poses.push_back(blend);
  }
  return Scene{std::move(c), {}};
}

template <class F>
void count_allocs(benchmark::State& state, F&& body) {
  std::uint64_t before = bench_support::allocations();
  for (auto _ : state) body();
  state.counters["allocs"] =
      benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
}

void BM_SampleCard(benchmark::State& state) {
  Scene s = animated_scene();
  const auto& c = std::get<CardsScene>(s.content);
  double t = 100;
  std::size_t i = 0;
  count_allocs(state, [&] {
    CardPose p = s.card_pose(i, t);
    float presence = c.cards[i].presence.eased_at(t);
    float a = c.cards[i].pill_a.value_at(t), b = c.cards[i].pill_b.value_at(t);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(presence + a + b);
    i = (i + 1) % kCards;
    t += 0.01;
  });
}
BENCHMARK(BM_SampleCard);

void BM_ChangesBetween50(benchmark::State& state) {
  Scene s = animated_scene();
  // Settled cards except the orbit's yaw: the worst case walks every card.
  auto& c = std::get<CardsScene>(s.content);
  c.channels.orbit.steady_rate = 0;
  c.channels.orbit.velocity = 0;
  double t = 100000;
  count_allocs(state, [&] {
    benchmark::DoNotOptimize(s.changes_between(t, t + 16.7));
    t += 16.7;
  });
  state.counters["per_card_ns"] =
      benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChangesBetween50);

void BM_ActiveChannel50(benchmark::State& state) {
  Scene s = animated_scene();
  auto& c = std::get<CardsScene>(s.content);
  c.channels.orbit = {0, 0, 0, 6, 0.001f, 0, 0, 8};
  double t = 100000;
  count_allocs(state, [&] { benchmark::DoNotOptimize(s.active_channel(t)); });
}
BENCHMARK(BM_ActiveChannel50);

void BM_SnapshotCompare50(benchmark::State& state) {
  Scene s = animated_scene();
  SceneDescriptor last = s.snapshot(), now;
  count_allocs(state, [&] {
    s.snapshot(now);
    benchmark::DoNotOptimize(now == last);
  });
}
BENCHMARK(BM_SnapshotCompare50);

// An idle viewer's frame: the 50-card scene with what the viewer adds (its
// layers by kind, the previews, the text items, the overlay's preview items
// and extra rects, the head-up display), snapshotted each frame and compared
// with the last descriptor. Arg 0: a fresh descriptor per frame (every list
// allocated again); arg 1: the frame loop's way, the same descriptor
// refilled in place (nothing allocated).
void BM_SnapshotIdleViewerFrame(benchmark::State& state) {
  Scene s = animated_scene();
  auto& c = std::get<CardsScene>(s.content);
  auto body = [] {
    DrawList l;
    l.base_vertices.resize(16);
    return Body::make(std::move(l));
  };
  for (std::uint8_t kind = 0; kind < 10; ++kind) c.tagged.push_back({kind, body()});
  for (int i = 0; i < 8; ++i) c.keyed.push_back({body(), std::uint64_t(2000 + i), {800, 480}});
  for (int i = 0; i < 6; ++i)
    c.text_items.push_back({"a text item long enough to live on the heap " + std::to_string(i), {}, 12, 0xFF202020});
  for (int i = 0; i < 8; ++i) c.preview_items.push_back({std::uint64_t(2000 + i), {}, 6, 1, {}});
  for (int i = 0; i < 4; ++i) c.extra_rects.push_back({{}, {1, 0, 0, 1}, {}});
  c.flat_body = body();
  c.hud_body = body();
  const bool reuse = state.range(0) != 0;
  const SceneDescriptor last = s.snapshot();
  SceneDescriptor now;
  std::uint64_t changed = 0;
  count_allocs(state, [&] {
    if (reuse) {
      s.snapshot(now);
    } else {
      now = s.snapshot();
    }
    changed += now == last ? 0 : 1;
  });
  state.counters["changed"] = double(changed);
  state.SetLabel(reuse ? "reused descriptor" : "fresh descriptor");
}
BENCHMARK(BM_SnapshotIdleViewerFrame)->Arg(0)->Arg(1);

void BM_RetireBodies50(benchmark::State& state) {
  DrawListPool pool;
  for (int i = 0; i < 2 * kCards; ++i) pool.give_back(DrawList{});
  Scene warm = animated_scene(&pool);
  for (auto& l : Scene::retire(nullptr, std::move(warm)).recycled) pool.give_back(std::move(l));
  for (auto _ : state) {
    state.PauseTiming();
    Scene old = animated_scene(&pool);
    state.ResumeTiming();
    auto r = Scene::retire(nullptr, std::move(old));
    for (auto& l : r.recycled) pool.give_back(std::move(l));
    benchmark::DoNotOptimize(r.kept);
  }
}
BENCHMARK(BM_RetireBodies50);

void BM_BudgetSelect50(benchmark::State& state) {
  std::vector<budget::WorkCandidate> cs;
  for (int i = 0; i < kCards; ++i)
    cs.push_back({1.0f / float(1 + (i * 7) % kCards), 0.4f, true, i < 5, false, true, i % 3 != 0});
  budget::WorkSelection sel;
  std::size_t cursor = 0;
  count_allocs(state, [&] {
    budget::select_into(sel, cs, cursor, 8, 3, 6.0f, sel.carried);
    cursor = sel.cursor;
    benchmark::DoNotOptimize(sel.chosen.data());
  });
}
BENCHMARK(BM_BudgetSelect50);

void BM_RenderStatsTick(benchmark::State& state) {
  RenderStats stats(true, true);
  RenderSample s;
  s.frames = 1;
  s.presented = 1;
  s.interval = 16.6f;
  s.gpu = GpuReading{1.5f, 1.0f, 0.2f, std::nullopt};
  s.live_desc[0] = 1;
  std::uint64_t lines = 0;
  count_allocs(state, [&] {
    // The 120th sample formats the line (that one allocates its text).
    if (stats.frames() + 1 < RenderStats::kWindowFrames) {
      stats.add(s);
    } else {
      lines += stats.tick(s, false).has_value();
    }
  });
  benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_RenderStatsTick);

}  // namespace

BENCHMARK_MAIN();
