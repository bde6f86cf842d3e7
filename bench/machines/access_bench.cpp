// The access machine: an idle pump of the shell, and the world merge of
// 1,000 roles of 50 members each (the role list applied, every member list
// read and folded in, and the World outcome built).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "machine-shell/testing/fakes.hpp"
#include "tavrin-access/shell.hpp"

namespace tavrin_access {
namespace {

void BM_AccessIdlePump(benchmark::State& state) {
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  auto pool = std::make_shared<machine_shell::testing::ManualPool>();
  auto shell = AccessShell::create(nullptr, rest, pool);
  // One pump runs before the clock starts, so first-run work stays out of the idle figure.
  shell->schedule_pump();
  pool->run_all();
  for (auto _ : state) {
    shell->schedule_pump();
    pool->run_all();
    benchmark::DoNotOptimize(shell->take_outbox());
  }
}
BENCHMARK(BM_AccessIdlePump)->Unit(benchmark::kMicrosecond);

void BM_AccessWorldMerge1000x50(benchmark::State& state) {
  std::string roles = "[";
  for (int i = 1; i <= 1000; ++i) roles += fmt::format(R"({}{{"id":{},"displayName":"group/team {}"}})", i > 1 ? "," : "", i, i);
  roles += "]";
  // Slot 0 stays empty so that a role's id indexes its member list directly. Every role lists the
  // same user ids 0 to 49, so the 50,000 memberships name only 50 users.
  std::vector<std::string> members(1001);
  for (int i = 1; i <= 1000; ++i) {
    std::string m = "[";
    for (int j = 0; j < 50; ++j) m += fmt::format(R"({}{{"id":{},"email":"User{}@Example.com"}})", j ? "," : "", j, j);
    members[i] = m + "]";
  }
  for (auto _ : state) {
    // A fresh machine per iteration makes each merge start from nothing; sign-in and the copying
    // of reply bodies are timed with it.
    AccessMachine m;
    m.on_event(auth::event::Authenticated{"me@x", "1"});
    for (auto& r : m.take_rest()) m.on_raw_reply(r.job, auth::outcome::Reply{200, R"({"id":1,"email":"me@x"})"});
    // Replies can raise further requests, which a later round picks up: the member lists can be
    // asked for only once the role ids are known.
    for (int round = 0; round < 3; ++round)
      for (auto& r : m.take_rest()) {
        std::string body = "[]";
        if (r.request.path == "/api/auth/role") body = roles;
        else if (r.request.path.ends_with("/member")) {
          // The prefix `/api/auth/role/` is 15 characters and `stoi` stops at the next slash, so
          // `/api/auth/role/37/member` gives 37.
          const auto id = std::stoi(r.request.path.substr(15));
          body = members[static_cast<std::size_t>(id)];
        }
        m.on_raw_reply(r.job, auth::outcome::Reply{200, std::move(body)});
      }
    m.settle(1);
    auto out = m.take_outbox();
    // Marks the run as failed when the outbox holds fewer than two entries, so an unfinished merge
    // is not reported as a time.
    if (out.size() < 2) state.SkipWithError("world not published");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AccessWorldMerge1000x50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin_access

BENCHMARK_MAIN();
