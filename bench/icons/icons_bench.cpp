// The icon set: building it (parse and tessellate all documents, once at
// start-up; the aim is tens of milliseconds) and drawing an icon into a mesh,
// fully visible and clipped. Drawing reports "allocs" per icon: drawn into a
// mesh whose storage is reused, it allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_count.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

void BM_IconSetBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto set = ui_icons::IconSet::build();
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_IconSetBuild)->Unit(benchmark::kMillisecond);

void BM_IconDraw(benchmark::State& state) {
  const auto set = ui_icons::IconSet::build();
  render_core::Mesh mesh;
  const bool clipped = state.range(0) != 0;
  const render_core::Rect rect{10, 10, 16, 16};
  const render_core::Rect clip = clipped ? render_core::Rect{0, 0, 18, 18} : render_core::Rect{0, 0, 100, 100};
  // One pass over every icon first, so the mesh holds room for the largest.
  for (auto name : ui_icons::kIconNames) {
    mesh.vertices.clear();
    set.draw(mesh, name, rect, clip, {1, 1, 1, 1});
  }
  std::size_t i = 0;
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    mesh.vertices.clear();
    set.draw(mesh, ui_icons::kIconNames[i++ % ui_icons::kIconCount], rect, clip, {1, 1, 1, 1});
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["allocs"] = benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(clipped ? "clipped" : "visible");
}
BENCHMARK(BM_IconDraw)->Arg(0)->Arg(1);

}  // namespace
BENCHMARK_MAIN();
