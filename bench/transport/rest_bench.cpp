// REST client throughput against the loopback back-end: 1000 GETs through
// 100 workers (the data pool's default) and through 8, with the 99th
// percentile of the time requests waited in the queue; and the cost of
// reading the bearer token per request.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "auth/rest.hpp"
#include "fake_backend.hpp"

namespace {

void BM_RestGets(benchmark::State& state) {
  const auto workers = static_cast<std::uint32_t>(state.range(0));
  constexpr int kRequests = 1000;
  fake_backend::FakeBackend fake;
  fake.route("GET", "/api/q", {.body = R"({"rows":[1,2,3]})", .gzip = true});
  auth::RestConfig config;
  config.base_url = fake.rest_url();
  config.workers = workers;
  auth::RestClient client(config);
  std::vector<std::uint32_t> queued;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) client.submit(auth::RestRequest{.path = "/api/q"});
    int got = 0;
    while (got < kRequests) {
      auto replies = client.take_replies();
      for (const auto& r : replies) queued.push_back(r.queued_ms);
      got += static_cast<int>(replies.size());
      if (replies.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  std::sort(queued.begin(), queued.end());
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.counters["p99_queued_ms"] = queued.empty() ? 0 : queued[queued.size() * 99 / 100];
}
BENCHMARK(BM_RestGets)->Arg(100)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The bearer token is read from the credential file for every request (so a
// new sign-in takes effect at once); this is its cost.
void BM_BearerToken(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("bench-bearer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "secret.txt";
  std::ofstream(file) << "c2VjcmV0LXRva2VuLXZhbHVlLTAxMjM0NTY3ODk";
  const auto env = os::Env::from_map({});
  for (auto _ : state) benchmark::DoNotOptimize(auth::rest::bearer_token(file, env));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BearerToken)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
