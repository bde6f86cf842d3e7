// The viewer's per-frame costs: the tick of 50 cards, the flat recording of
// a 100-panel dashboard, one card's recording for a cut and the cut, an
// idle viewer of 50 cards, the per-frame update idle with 20 and 50 cards
// (publishes), a theme change converging over 50 dashboards, and the cut
// latency through a worker thread, and the flat title's fitting. Each benchmark reports "allocs" per iteration
// (steady state must not allocate) and, where lists circulate, "fresh"
// (draw lists made because none could be recycled).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "alloc_count.hpp"
#include "dashboard/viewer.hpp"
#include <gtest/gtest.h>  // the fake content header uses its assertions in a fixture we do not use

#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

using namespace dashboard;
using docking::testing::FakeContent;

template <class F>
void count_allocs(benchmark::State& state, F&& body) {
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) body();
  state.counters["allocs"] = benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
}

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

std::unique_ptr<Viewer> viewer_of(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back("Dashboard " + std::to_string(i + 1));
  auto v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), no_panels());
  v->viewport = {0, 0, 1600, 900};
  return v;
}

const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

// A dashboard of `n` panels, settled.
DashboardEntry dashboard_of(std::size_t n, const RecordPainter& painter) {
  auto log = std::make_shared<docking::testing::Log>();
  DashboardEntry e = DashboardEntry::make("Bench", std::make_unique<docking::DockPane>(no_panels()));
  docking::PanelId last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto [ok, id] = e.content->insert_content(std::make_unique<FakeContent>(log, "p" + std::to_string(i)), last,
                                              i == 0 ? std::nullopt
                                                     : std::optional(i % 2 ? docking::Side::Right : docking::Side::Bottom));
    if (ok) last = id;
  }
  render_core::Mesh m, o;
  DrawList scratch;
  for (int i = 0; i < 120; ++i) {
    e.content->tick(1.0f / 60.0f);
    scratch.clear_arrays();
    record_direct(*e.content, painter, 84, 48, 1516, 852, 1.0f, m, o, scratch);
  }
  return e;
}

// The tick of a viewer of 50 cards, nothing moving.
void BM_TickIdle50(benchmark::State& state) {
  auto v = viewer_of(50);
  for (int i = 0; i < 10; ++i) v->tick(1.0f / 60, 1);
  count_allocs(state, [&] { benchmark::DoNotOptimize(v->tick(1.0f / 60, 1)); });
}
BENCHMARK(BM_TickIdle50);

// The tick of 50 cards while auto-rotating with a layout transition.
void BM_TickMoving50(benchmark::State& state) {
  auto v = viewer_of(50);
  v->auto_rotate = true;
  v->tick(1.0f / 60, 1);
  count_allocs(state, [&] {
    if (!v->transition) v->switch_layout(!v->layout->is_flat());
    benchmark::DoNotOptimize(v->tick(1.0f / 60, 1));
  });
}
BENCHMARK(BM_TickMoving50);

// The flat recording of a 100-panel dashboard into a reused body.
void BM_RecordDirect100(benchmark::State& state) {
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  docking::PanelCtx ctx;
  RecordPainter painter{test_fonts(), icons(), palette, ctx};
  DashboardEntry e = dashboard_of(100, painter);
  DrawListPool pool;
  std::vector<DrawList> local;
  std::uint64_t fresh = 0;
  Body body = Body::make(DrawList{});
  render_core::Mesh m, o;
  double ms = 0;
  std::uint64_t n = 0;
  count_allocs(state, [&] {
    DrawList& l = body_mut(body, local, &pool, fresh);
    ms += record_direct(*e.content, painter, 84, 48, 1516, 852, 1.0f, m, o, l);
    ++n;
  });
  state.counters["record_ms"] = ms / double(std::max<std::uint64_t>(n, 1));
  state.counters["fresh"] = double(fresh);
  state.counters["vertices"] = double(body->base_vertices.size());
}
BENCHMARK(BM_RecordDirect100)->Unit(benchmark::kMillisecond);

// One card of `range(0)` panels: its recording for a cut, then the cut.
void BM_RecordForCutAndCut(benchmark::State& state) {
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  docking::PanelCtx ctx;
  RecordPainter painter{test_fonts(), icons(), palette, ctx};
  DashboardEntry e = dashboard_of(std::size_t(state.range(0)), painter);
  CardRecord card = CardRecord::make(test_fonts(), "Bench", 16, 22, 12, 22);
  DrawListPool pool;
  std::uint64_t fresh = 0;
  double record_ms = 0, cut_ms = 0;
  std::uint64_t n = 0;
  for (auto _ : state) {
    record_ms += record_for_cut(card, e, painter, 1516, 852, 1.0f, 0, &pool, fresh, false);
    CutRequest req = std::move(*card.pending);
    card.pending.reset();
    auto [result, sink] = run_cut_job(std::move(req));
    cut_ms += result.stats.cut_ms;
    // The render side retires the body; its list comes back.
    if (auto l = result.body.try_take()) pool.give_back(std::move(*l));
    card.fill = std::move(result.fill);
    ++n;
  }
  state.counters["record_ms"] = record_ms / double(std::max<std::uint64_t>(n, 1));
  state.counters["cut_ms"] = cut_ms / double(std::max<std::uint64_t>(n, 1));
  state.counters["fresh"] = double(fresh);
  state.counters["vertices"] = double(card.last_vertices);
}
BENCHMARK(BM_RecordForCutAndCut)->Arg(6)->Arg(100)->Unit(benchmark::kMillisecond);

// An idle viewer's frame queries: nothing allocates.
void BM_IdleQueries50(benchmark::State& state) {
  auto v = viewer_of(50);
  for (int i = 0; i < 10; ++i) v->tick(1.0f / 60, 1);
  count_allocs(state, [&] {
    benchmark::DoNotOptimize(v->active_channel(v->now()));
    benchmark::DoNotOptimize(v->needs_frame(v->now()));
    benchmark::DoNotOptimize(v->cut_pending());
    benchmark::DoNotOptimize(v->take_cut_requests());
  });
}
BENCHMARK(BM_IdleQueries50);

// body_mut on a body the render side holds: lists circulate through the
// pool instead of being made anew.
void BM_BodyMutRecycles(benchmark::State& state) {
  DrawListPool pool;
  std::vector<DrawList> local;
  std::uint64_t fresh = 0;
  Body slot = Body::make(DrawList{});
  count_allocs(state, [&] {
    Body held = slot;  // the published scene's reference
    DrawList& l = body_mut(slot, local, &pool, fresh);
    benchmark::DoNotOptimize(l);
    if (auto old = held.try_take()) pool.give_back(std::move(*old));  // retired
  });
  state.counters["fresh"] = double(fresh);
}
BENCHMARK(BM_BodyMutRecycles);

// The per-frame update of 50 cards once everything is recorded: no
// publishes (the scene's descriptor stays equal), no allocations counted.
struct FrameBench {
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  docking::PanelCtx ctx;
  RecordPainter painter{test_fonts(), icons(), palette, ctx};
  std::unique_ptr<Viewer> v;
  explicit FrameBench(std::size_t n) {
    v = viewer_of(n);
    auto log = std::make_shared<docking::testing::Log>();
    for (DashboardEntry& e : v->dashboards)
      e.content->insert_content(std::make_unique<FakeContent>(log, "a"), 0, std::nullopt);
    v->cuts_inline = true;
    v->set_buffer_pool(std::make_shared<BufferPool>());
    // The chrome as a window shows it: rail entries, identity, clocks.
    v->rail_items = {{"Dashboards", "squares-four", RailKind::Tile, RailGroup::Top},
                     {"Data", "database", RailKind::Tile, RailGroup::Top},
                     {"", "", RailKind::Separator, RailGroup::Top},
                     {"Settings", "gear", RailKind::Square, RailGroup::Bottom}};
    v->rail_current = 0;
    v->set_identity("u-1", "Ana Ruiz");
    v->set_clocks({{"09:30", "London", "London", "LDN", false}, {"17:30", "Tokyo", "Tokyo", "TYO", true}});
    v->set_connection(ConnectionStatus{"Connected", "", 0});
    v->fit_step();
    // Warm up past the settling: label fades, the rest that lets previews
    // retarget, the first recordings, and the first periodic report (every
    // 120 frames; it prints the warm-up's recordings).
    dashboard_scene::Scene scene;
    for (int i = 0; i < 130; ++i) {
      v->tick(1.0f / 60, 1);
      v->update_frame(scene, painter, 1, 1600, 900, 1.0f);
    }
  }
};

void BM_UpdateFrameIdle(benchmark::State& state) {
  FrameBench b(std::size_t(state.range(0)));
  dashboard_scene::Scene first;
  b.v->update_frame(first, b.painter, 1, 1600, 900, 1.0f);
  dashboard_scene::SceneDescriptor last = first.snapshot();
  std::uint64_t publishes = 0;
  const std::uint64_t fresh0 = b.v->fresh_allocations;
  const std::uint64_t allocs0 = bench_support::allocations();
  std::uint64_t in_tick = 0, in_update = 0, in_chrome = 0;
  // The frame loop's scene, handed back every frame (nothing publishes it).
  dashboard_scene::Scene s;
  dashboard_scene::SceneDescriptor d = last;
  for (auto _ : state) {
    std::uint64_t at = bench_support::allocations();
    b.v->tick(1.0f / 60, 1);
    in_tick += bench_support::allocations() - at;
    at = bench_support::allocations();
    b.v->update_frame(s, b.painter, 1, 1600, 900, 1.0f);
    in_update += bench_support::allocations() - at;
    // Compared as the frame loop does: the descriptor filled in place.
    s.snapshot(d);
    if (!(d == last)) {
      ++publishes;
      last = d;
    }
    // The chrome alone, painted again over the same state.
    at = bench_support::allocations();
    b.v->paint_chrome(b.painter, 1.0f, {1600, 900}, 0, 0, 1.0f);
    in_chrome += bench_support::allocations() - at;
  }
  // Totals per frame (tick, update and snapshot); then the tick's, the
  // update's (which includes one chrome paint) and one chrome paint's share.
  state.counters["allocs"] =
      benchmark::Counter(double(bench_support::allocations() - allocs0 - in_chrome), benchmark::Counter::kAvgIterations);
  state.counters["allocs_tick"] = benchmark::Counter(double(in_tick), benchmark::Counter::kAvgIterations);
  state.counters["allocs_update"] = benchmark::Counter(double(in_update), benchmark::Counter::kAvgIterations);
  state.counters["allocs_chrome"] = benchmark::Counter(double(in_chrome), benchmark::Counter::kAvgIterations);
  state.counters["publishes"] = double(publishes);
  state.counters["fresh"] = double(b.v->fresh_allocations - fresh0);
}
BENCHMARK(BM_UpdateFrameIdle)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// A theme change over 50 dashboards: frames until every card is recorded
// again, and the recording time of the busiest frame.
void BM_ThemeChangeConverges(benchmark::State& state) {
  FrameBench b(50);
  double frames = 0, worst = 0;
  std::uint64_t runs = 0;
  for (auto _ : state) {
    b.v->set_content_theme(runs % 2 ? 0 : 1);
    int n = 0;
    for (; n < 200; ++n) {
      b.v->tick(1.0f / 60, 1);
      dashboard_scene::Scene s;
      b.v->update_frame(s, b.painter, 1, 1600, 900, 1.0f);
      const auto& c = std::get<dashboard_scene::CardsScene>(s.content);
      worst = std::max(worst, double(c.recording.record_ms));
      if (c.recording.records == 0) break;
    }
    frames += n;
    ++runs;
  }
  state.counters["frames"] = frames / double(std::max<std::uint64_t>(runs, 1));
  state.counters["worst_record_ms"] = worst;
}
BENCHMARK(BM_ThemeChangeConverges)->Unit(benchmark::kMillisecond)->Iterations(3);

// The chrome of a flat dashboard whose long title must be shortened: once
// fitted, later frames reuse the fitted text ("fits" stays 1) and allocate
// nothing.
void BM_FlatTitleFitting(benchmark::State& state) {
  FrameBench b(1);
  b.v->dashboards[0].name = std::string(300, 'W');
  const std::uint64_t id = b.v->dashboards[0].id;
  b.v->paint_chrome(b.painter, 1.0f, {1600, 900}, id, 0, 1.0f);
  const std::uint64_t fits0 = b.v->title_fits;
  count_allocs(state, [&] { benchmark::DoNotOptimize(b.v->paint_chrome(b.painter, 1.0f, {1600, 900}, id, 0, 1.0f)); });
  state.counters["fits"] = double(b.v->title_fits - fits0 + 1);
}
BENCHMARK(BM_FlatTitleFitting)->Unit(benchmark::kMicrosecond);

// Cut latency through a worker thread: submission to landing.
void BM_CutLatencyPool(benchmark::State& state) {
  FrameBench b(1);
  for (auto _ : state) {
    b.v->dashboards[0].dirty = true;
    b.v->cuts_inline = false;
    b.v->tick(1.0f / 60, 1);
    dashboard_scene::Scene scene;
    b.v->update_frame(scene, b.painter, 1, 1600, 900, 1.0f);
    auto reqs = b.v->take_cut_requests();
    std::thread worker([&] {
      for (auto& r : reqs) {
        auto [res, sink] = run_cut_job(std::move(r));
        sink->put(std::move(res));
      }
    });
    worker.join();
    b.v->land_cuts();
  }
  state.counters["latency_ms"] =
      double(b.v->cut_stats.latency_sum) / double(std::max<std::uint32_t>(b.v->cut_stats.latency_count, 1));
  state.counters["landed"] = double(b.v->cut_stats.landings);
}
BENCHMARK(BM_CutLatencyPool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
