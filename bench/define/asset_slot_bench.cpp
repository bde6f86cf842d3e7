// The asset slot's per-wake cost with nothing to answer: the pump on the
// mock arm (the seeded built-in store) and on the live arm (a quiet
// explorer shell), each after a served preview so every queue has been
// used once. Target: no allocation per pump.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "alloc_count.hpp"
#include "asset-slot/slot.hpp"
#include "asset-slot/tests/fake_explorer.hpp"

namespace {

constexpr std::uint64_t kNow = 1'790'000'000'000;

void run_idle(benchmark::State& state, asset_slot::AssetSlot& slot) {
  slot.preview("system/role/orchestrator", std::nullopt, 1);
  slot.pump(kNow);
  (void)slot.take_define_updates();
  slot.pump(kNow);
  const std::uint64_t before = bench_support::allocations();
  std::uint64_t now = kNow;
  for (auto _ : state) benchmark::DoNotOptimize(slot.pump(++now));
  state.counters["allocs_per_pump"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_IdleAssetSlotPumpMock(benchmark::State& state) {
  auto slot = asset_slot::AssetSlot::new_mock([](std::string_view) {});
  run_idle(state, *slot);
}
BENCHMARK(BM_IdleAssetSlotPumpMock)->Unit(benchmark::kNanosecond);

void BM_IdleAssetSlotPumpLive(benchmark::State& state) {
  auto fake = asset_slot::testing::seeded_explorer();
  asset_slot::AssetSlot slot(asset_slot::AssetArm(std::shared_ptr<asset_slot::ExplorerPort>(fake)),
                             asset_slot::TitleIndex::from_catalogue(), [](std::string_view) {});
  run_idle(state, slot);
}
BENCHMARK(BM_IdleAssetSlotPumpLive)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
