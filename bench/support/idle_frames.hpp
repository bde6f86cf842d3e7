// The idle-frame measurement of a window body: every iteration ticks the
// body one frame (1/60 s) and asks whether it needs paint; the counters are
// allocations and repaints per frame and the body's layouts over the run.
// The body offers `tick(dt)`, `needs_paint()` and `layouts()`.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "alloc_count.hpp"

namespace bench_support {

// Runs the benchmark's loop; `extra_layouts` adds layouts counted outside
// the body's own figure (a hosted section's) between the loop's start and end.
template <class Body, class ExtraLayouts>
void idle_frames(benchmark::State& state, Body& body, ExtraLayouts extra_layouts) {
  const std::uint64_t layouts = body.layouts() + extra_layouts();
  const std::uint64_t before = allocations();
  std::uint64_t painted = 0, iterations = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(body.tick(1.0f / 60));
    if (body.needs_paint()) ++painted;
    ++iterations;
  }
  const double n = double(std::max<std::uint64_t>(iterations, 1));
  state.counters["allocs/iter"] = benchmark::Counter(double(allocations() - before) / n);
  state.counters["needs_paint/iter"] = benchmark::Counter(double(painted) / n);
  state.counters["layouts"] = benchmark::Counter(double(body.layouts() + extra_layouts() - layouts));
}

template <class Body>
void idle_frames(benchmark::State& state, Body& body) {
  idle_frames(state, body, [] { return std::uint64_t{0}; });
}

}  // namespace bench_support
