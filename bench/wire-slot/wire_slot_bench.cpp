// The wire slot's per-wake cost and its decode road: an idle pump and
// restamp over 500 listed rows (target under 0.2 ms, no allocation once the
// labels stand), the once-a-minute restamp of those rows, and a pushed feed frame of 1 MB or 10 MB from the slot's
// inbox to a landed fire, decoded on the slot's worker pool (the frame
// thread only takes and lands).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "alloc_count.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "wire-slot/tests/support.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

using wire_slot::WireSlot;

constexpr std::uint64_t kNow = 1789257600000 + 13 * 3600000;

// 500 subscriptions, each with a next fire time.
std::vector<wire::WireSchedule> rows(std::size_t n) {
  std::vector<wire::WireSchedule> out;
  for (std::size_t i = 0; i < n; ++i) {
    auto r = wire_slot::test::subscription(fmt::format("s{}", i), "Holdings Watch", fmt::format("topic {}", i));
    r.next_fire = std::int64_t(kNow) + std::int64_t(i) * 3'600'000;
    out.push_back(std::move(r));
  }
  return out;
}

void BM_IdleSlotPump500Rows(benchmark::State& state) {
  auto slot = WireSlot::start_mock([](std::string_view) {});
  slot->set_zone_source([] { return base::TimeZone(nullptr); });
  slot->pump(kNow);
  wire_slot::WireSlotProbe::list(*slot, rows(500));
  slot->refresh_listing(kNow);
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(slot->pump(kNow));
    slot->refresh_listing(kNow);
  }
  state.counters["allocs_per_pump"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["rows"] = double(slot->model().rows.size());
}
BENCHMARK(BM_IdleSlotPump500Rows)->Unit(benchmark::kMicrosecond);

// The restamp at the first pump of each minute: all 500 labels worked out
// again (the idle pump skips it within the minute).
void BM_RestampNewMinute500Rows(benchmark::State& state) {
  auto slot = WireSlot::start_mock([](std::string_view) {});
  slot->set_zone_source([] { return base::TimeZone(nullptr); });
  slot->pump(kNow);
  wire_slot::WireSlotProbe::list(*slot, rows(500));
  std::uint64_t now = kNow;
  for (auto _ : state) slot->refresh_listing(now += 60'000);
}
BENCHMARK(BM_RestampNewMinute500Rows)->Unit(benchmark::kMicrosecond);

// A fire notification whose result is a data document of about `bytes`.
std::string fire_frame(std::string_view id, std::size_t bytes) {
  std::string doc = R"({"dataViewSpecDTO":{"name":"v","dataSpec":{"type":"T"}},"tree":{"columns":[{"id":"a"}],"root":{"leaves":[)";
  const std::string cell(100, 'x');
  for (std::size_t i = 0; doc.size() < bytes; ++i) {
    if (i > 0) doc += ',';
    doc += fmt::format(R"({{"values":["{:08} {}"]}})", i, cell);
  }
  doc += "]}}}";
  std::string quoted;
  quoted.reserve(doc.size() + doc.size() / 4);
  for (char c : doc) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format(
      R"({{"channelId":"Desk","event":{{"eventTypeId":"ScheduledMcpComplete","routingDetails":{{"eventId":"{}","timestamp":1789308300000}},"result":"{}","success":true,"properties":{{"topic":"eu"}},"request":{{"serviceName":"Keld:dataview:requestData"}}}}}})",
      id, quoted);
}

void BM_FrameDecodeOnTheLane(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  auto slot = WireSlot::live(std::make_unique<tavrin_wire::WireShell>(session, rest), rest, [](std::string_view) {});
  std::atomic<int> wakes{0};
  wire_slot::WireFeed::set_worker(*slot, ui_shell::WorkerPool::create(2, "wire-slot-bench", [&] { ++wakes; }));
  slot->push_event(auth::event::Authenticated{"me@x", "1"});
  slot->with_service([](wire::WireService& w) { w.follow({"Desk", "eu"}); });
  slot->pump(0);
  const std::string frame = fire_frame("f", bytes);
  std::size_t landed = 0;
  for (auto _ : state) {
    slot->push_event(auth::event::Message{auth::session::ServerMessage{"EventNotificationDTO", frame, {}}});
    for (;;) {
      slot->pump(0);
      const auto items = slot->with_service([](wire::WireService& w) { return w.take_landed(); });
      if (!items.empty()) {
        landed += items.size();
        break;
      }
      std::this_thread::yield();
    }
  }
  state.counters["frame_MB"] = double(frame.size()) / double(1 << 20);
  state.counters["landed"] = double(landed);
}
BENCHMARK(BM_FrameDecodeOnTheLane)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
