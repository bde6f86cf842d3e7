// The machine shells: what the frame thread waits in a request while a pump
// works, what an idle pump costs per shell, reading a large result page on a
// REST worker, and the avatar resampler at the sizes the panes use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "identity-core/avatar.hpp"
#include "json/json.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-user/shell.hpp"
#include "tavrin-vask/shell.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using machine_shell::testing::FakeRest;
using machine_shell::testing::FakeSession;
using machine_shell::testing::ManualPool;

// The number is spliced into the table name between two raw string pieces: `i` = 7 ends the text
// with "table":"t7"}}. Each frame of a batch thus names a table of its own.
machine_shell::SessionItem data_frame(int i) {
  auth::session::ServerMessage m;
  m.type_id = "EventNotificationDTO";
  m.text = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"data/s","event":{"table":"t)" +
           std::to_string(i) + R"("}})";
  return auth::event::Message{std::move(m)};
}

// The worst time one `catalogue()` call (a queue_request) takes on the frame
// thread while a pump on another thread ingests 1,000 frames. The frame
// thread asks about every 20 µs, far more often than a slot does.
void BM_QueueRequestWhilePumping(benchmark::State& state) {
  auto rest = std::make_shared<FakeRest>();
  auto pool = std::make_shared<ManualPool>();
  auto shell = tavrin_vask::VaskShell::create(rest, std::make_shared<FakeSession>(), pool);
  std::vector<machine_shell::SessionItem> frames;
  for (int i = 0; i < 1000; ++i) frames.push_back(data_frame(i));
  std::int64_t worst_ns = 0;
  std::uint64_t calls = 0;
  std::vector<std::int64_t> waits;
  for (auto _ : state) {
    state.PauseTiming();
    // The frames are handed over with the clock paused, so the timed part starts with the batch
    // waiting and covers the pump, its thread's start and the requests made meanwhile.
    for (const auto& f : frames) shell->ingest(f);
    std::atomic<bool> done{false};
    state.ResumeTiming();
    std::thread pump([&] {
      tavrin_vask::VaskShell::pump(shell, [] {});
      done.store(true);
    });
    // If the pump finishes before the first check of `done`, this loop records nothing for the
    // pass, which is why `waits` can be empty at the end.
    while (!done.load()) {
      const auto t0 = Clock::now();
      shell->catalogue();
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
      worst_ns = std::max<std::int64_t>(worst_ns, ns);
      waits.push_back(ns);
      ++calls;
      // Spinning holds the gap near 20 µs; a sleep that short can overrun by more than its own
      // length. The gap starts after the call returns and is not part of `ns`.
      const auto until = Clock::now() + std::chrono::microseconds(20);
      while (Clock::now() < until) {
      }
    }
    // The lambda captures `done` and `shell` by reference, so the thread has to be joined before
    // `done` goes out of scope at the end of the pass.
    pump.join();
    state.PauseTiming();
    // Replies are taken before and after the extra pump, so the requests queued in this pass do
    // not add work to the next timed one.
    shell->take_replies();
    tavrin_vask::VaskShell::pump(shell, [] {});  // drain the queued requests
    shell->take_replies();
    state.ResumeTiming();
  }
  state.counters["worst_queue_request_us"] = static_cast<double>(worst_ns) / 1000.0;
  // The worst case on a shared machine is mostly the frame thread being
  // descheduled; the high percentiles show what the locks cost.
  std::sort(waits.begin(), waits.end());
  // Both indexes round down and stay below the size. With 2,000 waits p50 reads index 1000 and
  // p999 index 1998; with 1,000 waits or fewer, p999 is simply the largest.
  if (!waits.empty()) {
    state.counters["p50_us"] = static_cast<double>(waits[waits.size() / 2]) / 1000.0;
    state.counters["p999_us"] = static_cast<double>(waits[waits.size() * 999 / 1000]) / 1000.0;
  }
  state.counters["requests_during_pumps"] = static_cast<double>(calls);
}
// Real time is used because the pump works on a second thread, whose CPU time the benchmark
// thread's own clock would not include.
BENCHMARK(BM_QueueRequestWhilePumping)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

void BM_IdlePumpVask(benchmark::State& state) {
  auto rest = std::make_shared<FakeRest>();
  auto shell = tavrin_vask::VaskShell::create(rest, std::make_shared<FakeSession>(), std::make_shared<ManualPool>());
  // One pump and a `take_replies` before the loop keep the start-up work out of the idle figure.
  tavrin_vask::VaskShell::pump(shell, [] {});
  shell->take_replies();
  for (auto _ : state) tavrin_vask::VaskShell::pump(shell, [] {});
}
BENCHMARK(BM_IdlePumpVask)->Unit(benchmark::kMicrosecond);

void BM_IdlePumpUser(benchmark::State& state) {
  auto rest = std::make_shared<FakeRest>();
  auto shell = tavrin_user::UserShell::spawn(rest);
  for (auto _ : state) shell->pump();
}
BENCHMARK(BM_IdlePumpUser)->Unit(benchmark::kMicrosecond);

// Builds a result page whose cell kind follows the column number modulo 4: integer, string,
// decimal, then true or null. Twenty columns give five of each kind, although every column is
// declared as text. Zero rows still give valid JSON with an empty `rows` array.
std::string page_payload(int rows, int cols) {
  std::string s = R"({"columns":[)";
  for (int c = 0; c < cols; ++c) s += (c ? "," : "") + std::string(R"({"name":"c)") + std::to_string(c) + R"(","type":"text"})";
  s += R"(],"rows":[)";
  // The fixed seed yields the same payload on every run, so timings of different runs compare the
  // same bytes.
  std::mt19937 rng(1);
  for (int r = 0; r < rows; ++r) {
    s += r ? ",[" : "[";
    for (int c = 0; c < cols; ++c) {
      if (c) s += ',';
      switch (c % 4) {
        case 0: s += std::to_string(rng() % 1000000); break;
        case 1: s += "\"text value " + std::to_string(rng() % 1000) + "\""; break;
        case 2: s += std::to_string(rng() % 1000) + ".25"; break;
        default: s += (rng() & 1) ? "true" : "null";
      }
    }
    s += ']';
  }
  s += R"(],"more":true,"elapsedMs":5,"executedAs":"select"})";
  return s;
}

void BM_ReadPage50kx20(benchmark::State& state) {
  const std::string payload = page_payload(50000, 20);
  for (auto _ : state) {
    auto page = tavrin_vask::wire::read_page(payload);
    benchmark::DoNotOptimize(page);
  }
  // Both factors are widened to 64 bits before the multiplication, since the payload runs to
  // megabytes and is counted once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(payload.size()));
  state.counters["payload_MB"] = static_cast<double>(payload.size()) / 1e6;
}
BENCHMARK(BM_ReadPage50kx20)->Unit(benchmark::kMillisecond);

// Random bytes at four per pixel, with a fixed seed so that every run resamples the same image.
// Widening `side` first keeps the size from wrapping in 32 bits, which would happen from a side of
// 32,768 on.
std::vector<std::uint8_t> noise(std::uint32_t side) {
  std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
  std::mt19937 rng(3);
  for (auto& b : px) b = static_cast<std::uint8_t>(rng());
  return px;
}

void BM_ResamplePhoto2048To240(benchmark::State& state) {
  const auto px = noise(2048);
  for (auto _ : state) benchmark::DoNotOptimize(identity_core::avatar::resample_square(2048, 2048, px, 240));
}
BENCHMARK(BM_ResamplePhoto2048To240)->Unit(benchmark::kMillisecond);

void BM_ResampleTile240To(benchmark::State& state) {
  const auto px = noise(240);
  // The argument is the target side, so the two registered runs shrink the same 240-pixel tile to
  // a tenth (24) and a fifth (48) of its side.
  const auto side = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(identity_core::avatar::resample_square(240, 240, px, side));
}
BENCHMARK(BM_ResampleTile240To)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
