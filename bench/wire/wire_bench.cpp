// The live wire arm's hot paths: the frame filter on a 4 KB notification
// (target under 5 us), a burst of 1,000 frames of 1 MB (what waits never
// exceeds 8 queued plus 2 in flight; the counters say what was dropped),
// frame to landed fire through a worker pool, a history page of 50 events
// of 1 MB decoded on one thread (as on one REST worker), and the idle pump
// (microseconds, no allocation).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "alloc_count.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-wire/lane.hpp"

namespace {

using tavrin_wire::DecodedFrame;
using tavrin_wire::WireMachine;

std::string fire_event(std::string_view id, long long at, std::string_view result) {
  std::string quoted;
  quoted.reserve(result.size() + 2);
  quoted += '"';
  for (char c : result) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return fmt::format(
      R"({{"eventTypeId":"ScheduledMcpComplete","routingDetails":{{"eventId":"{}","timestamp":{}}},"result":{},"success":true,"properties":{{"topic":"eu"}},"request":{{"serviceName":"Keld:dataview:requestData"}}}})",
      id, at, quoted);
}

const std::string kDocument =
    R"({"dataViewSpecDTO":{"name":"v","dataSpec":{"type":"T"}},"tree":{"columns":[{"id":"a"}],"root":{"leaves":[{"values":["x"]}]}}})";

std::string notification(std::string_view id, std::string_view result = kDocument) {
  return fmt::format(R"({{"channelId":"Desk","event":{}}})", fire_event(id, 1789308300000, result));
}

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The filter on a 4096-byte notification that names the followed channel
// but is no completion: the whole prefix is scanned and the frame dropped.
void BM_FrameFilter4K(benchmark::State& state) {
  WireMachine m;
  m.follow({"Desk", "eu"});
  std::string body = R"({"channelId":"Desk","event":{"eventTypeId":"Text","text":")";
  body.resize(4094, 'x');
  body += "\"}";
  body.resize(4096, '}');
  for (auto _ : state) {
    std::string copy = body;
    m.on_notification(std::move(copy));
    benchmark::DoNotOptimize(m.decode_queue.size());
  }
  state.counters["queued"] = double(m.decode_queue.size());
}
BENCHMARK(BM_FrameFilter4K);

// 1,000 frames of 1 MB arrive faster than the lane lands them (two land per
// four frames): bytes waiting peak at 10 frames' worth.
void BM_Burst1000Of1MB(benchmark::State& state) {
  const std::string big(1 << 20, ' ');
  std::size_t peak_bytes = 0;
  std::uint64_t dropped = 0, landed = 0, queued = 0;
  double rss_before = resident_mb(), rss_peak = 0;
  for (auto _ : state) {
    WireMachine m;
    m.follow({"Desk", "eu"});
    std::vector<tavrin_wire::QueuedFrame> flying;
    for (int i = 0; i < 1000; ++i) {
      m.on_notification(big);  // long: queued untested
      std::size_t bytes = 0;
      for (const auto& f : m.decode_queue) bytes += f.text.size();
      for (const auto& f : flying) bytes += f.text.size();
      peak_bytes = std::max(peak_bytes, bytes);
      if (i % 4 == 3) {
        for (auto& f : flying) m.land_decoded(f.seq, DecodedFrame{DecodedFrame::NotAFire{"bench"}});
        flying = m.take_frames();
        rss_peak = std::max(rss_peak, resident_mb());
      }
    }
    for (auto& f : flying) m.land_decoded(f.seq, DecodedFrame{DecodedFrame::NotAFire{"bench"}});
    dropped = m.dropped;
    landed = m.released;
    queued = m.decode_queue.size();
  }
  state.counters["peak_waiting_MB"] = double(peak_bytes) / double(1 << 20);
  state.counters["dropped"] = double(dropped);
  state.counters["landed"] = double(landed);
  state.counters["left_queued"] = double(queued);  // dropped + landed + left = 1000
  state.counters["rss_growth_MB"] = rss_peak - rss_before;
}
BENCHMARK(BM_Burst1000Of1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// One fire from the session's inbox to a landed item, decoded on a pool.
void BM_FrameToLandedFireWithPool(benchmark::State& state) {
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  std::atomic<int> wakes{0};
  tavrin_wire::WireShell shell(session, rest);
  tavrin_wire::DecodeLane lane;
  lane.set_worker(shell, ui_shell::WorkerPool::create(2, "wire-bench", [&] { ++wakes; }));
  shell.follow({"Desk", "eu"});
  int n = 0;
  for (auto _ : state) {
    shell.push_event(auth::event::Message{
        auth::session::ServerMessage{"EventNotificationDTO", notification(fmt::format("f{}", n++)), {}}});
    for (;;) {
      shell.pump(0);
      lane.run(shell);
      if (!shell.take_landed().empty()) break;
      std::this_thread::yield();
    }
  }
}
BENCHMARK(BM_FrameToLandedFireWithPool)->Unit(benchmark::kMicrosecond);

// A history page of 50 events of 1 MB each, read and its newest two decoded.
void BM_HistoryPage50Of1MB(benchmark::State& state) {
  const std::string filler(1 << 20, 'x');
  std::string body = R"({"events":[)";
  for (int i = 0; i < 50; ++i) {
    if (i > 0) body += ",";
    body += fire_event(fmt::format("h{}", i), 1789308300000 + i, i >= 48 ? kDocument : filler);
  }
  body += "]}";
  const wire::FeedAddress feed{"Desk", "eu"};
  std::size_t entries = 0;
  for (auto _ : state) {
    auto page = tavrin_wire::decode_history_page(feed, body, tavrin_wire::decode_data_document);
    entries = std::get<std::vector<tavrin_wire::HistoryPage::Entry>>(page.outcome).size();
  }
  state.counters["entries"] = double(entries);
  state.counters["page_MB"] = double(body.size()) / double(1 << 20);
}
BENCHMARK(BM_HistoryPage50Of1MB)->Unit(benchmark::kMillisecond);

// A pump with nothing to do: time and allocations per pump.
void BM_IdlePump(benchmark::State& state) {
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  tavrin_wire::WireShell shell(session, rest);
  shell.push_event(auth::event::Authenticated{"me@x", "1"});
  shell.pump(0);
  shell.pump(0);
  shell.take_events();
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) shell.pump(0);
  state.counters["allocs_per_pump"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_IdlePump);

}  // namespace

BENCHMARK_MAIN();
