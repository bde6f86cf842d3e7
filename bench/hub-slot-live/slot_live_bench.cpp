// The hub slot's steady per-pump work on the live arm:
// - `live_history` over a signed-in live hub that follows 200 channels with
//   nothing due: no REST request, no reply, no feed-index build (target
//   at most 0.1 ms);
// - the avatar feed's frame (`avatar_feed::pump` then
//   `avatar_feed::request_photos`) over 500 people whose photos are all
//   held: asks nothing and walks no directory.
// "allocs" counts allocations per iteration.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "alloc_count.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"
#include "identity-core/avatar_feed.hpp"
#include "identity-core/mock_user_service.hpp"

namespace {

void BM_LiveHistoryNothingDue(benchmark::State& state) {
  auth::RestConfig rc;
  rc.base_url = "http://127.0.0.1:9";
  rc.workers = 1;
  auto rest = std::make_shared<auth::RestClient>(rc);
  auto shell = hub_slot::live_shell(nullptr, rest, hub::mock::seed_accounts().front(), [](std::string_view) {});
  {
    auto s = shell->hold();
    hub_slot::LiveArm& arm = *s->live();
    arm.hub.offer_session_event(auth::event::Authenticated{"p0@fx.com", "v"});
    for (int i = 0; i < 200; ++i) arm.replay_requested.insert(fmt::format("ch-{}", i));
  }
  // The registration's grants ask goes out once and fails; let it land.
  const std::uint64_t now = hub_slot::time::now_unix_ms();
  hub_slot::live_history(*shell, now);
  for (int i = 0; i < 500 && shell->hold()->live()->grants_in_flight; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    hub_slot::live_history(*shell, now);
  }
  if (shell->hold()->live()->grants_in_flight) state.SkipWithError("the grants ask never landed");
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) benchmark::DoNotOptimize(hub_slot::live_history(*shell, now));
  state.counters["allocs"] =
      benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
  if (!shell->hold()->live()->pending_history.empty()) state.SkipWithError("a history page was asked");
}
BENCHMARK(BM_LiveHistoryNothingDue)->Unit(benchmark::kMicrosecond);

void BM_AvatarFeedFrameAllHeld(benchmark::State& state) {
  identity_core::MockUserService service;
  for (int i = 0; i < 500; ++i) {
    const auto p = identity_core::Principal::user(fmt::format("p{}@fx.com", i));
    service.upsert_user(identity_core::User{p, fmt::format("P {}", i), {}, {}, identity_core::PhotoState::Unknown});
    service.set_photo(p, identity_core::AvatarImage::solid(40, {10, 20, 30}));
  }
  identity_core::Directory directory;
  service.request_directory();
  for (int round = 0; round < 20; ++round) {
    identity_core::avatar_feed::pump(directory, service);
    identity_core::avatar_feed::request_photos(directory, service, 40);
  }
  if (directory.tiles().size() != 500) state.SkipWithError("not every photo is held");
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(identity_core::avatar_feed::pump(directory, service));
    identity_core::avatar_feed::request_photos(directory, service, 40);
  }
  state.counters["allocs"] =
      benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
  if (service.has_pending()) state.SkipWithError("the frame asked for a photo");
}
BENCHMARK(BM_AvatarFeedFrameAllHeld)->Unit(benchmark::kNanosecond);

}  // namespace
BENCHMARK_MAIN();
