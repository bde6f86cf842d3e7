// The live boot against the loopback back-end: the live services built and
// the session registered (the boot's step 7 and the session thread's sign-in),
// and then the live document host until the service's dashboards have
// opened (the sample world of three; its payloads are staggered 250 ms apart,
// so that case is bounded below by 500 ms). Wall time per run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "document-host/content.hpp"
#include "document-host/persist_host.hpp"
#include "fake_backend.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-dashboard/shell.hpp"

namespace {

using namespace tavrin_client;
using Clock = std::chrono::steady_clock;

// Restores nothing; every open is one entry.
class BenchTitles final : public document_host::ContentBuilder {
 public:
  document_host::BuiltContent build_document(std::string title, const dashboard_persist::DefinitionDoc&,
                                             const dashboard_persist::DashboardViewState&,
                                             const document_host::ConfigHalves&) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, {}};
  }
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, true};
  }
  dashboard::DashboardEntry build_text_lines(std::string title, std::string,
                                             std::vector<document_host::TextLine>) override {
    return dashboard::DashboardEntry{std::move(title), nullptr, ++key_, false, false};
  }

 private:
  std::uint64_t key_ = 0;
};

// 0: to a registered session; 1: to the world's dashboards opened.
void BM_LiveBoot(benchmark::State& state) {
  const bool to_world = state.range(0) == 1;
  fake_backend::FakeBackend backend;
  const auto world = fake_backend::sample_dashboard_world();
  fake_backend::serve_dashboard_world(backend, world);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-live-boot";
  std::filesystem::create_directories(dir);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  const os::Env env = os::Env::from_map(
      {{"XDG_DATA_HOME", dir.string()}, {"CHAT_URL", backend.chat_url()}, {"REST_URL", backend.rest_url()}});
  for (auto _ : state) {
    const auto start = Clock::now();
    auto live = start_live_services(RunMode::Live, {&env, "BENCH", std::nullopt, true, std::nullopt});
    if (!live || !*live) {
      state.SkipWithError("the live services did not start");
      break;
    }
    LiveServices& s = **live;
    bool done = false;
    const auto give_up = start + std::chrono::seconds(20);
    if (!to_world) {
      while (!(done = s.session->is_connected()) && Clock::now() < give_up) std::this_thread::yield();
    } else {
      BenchTitles builder;
      document_host::HostContext ctx;
      ctx.builder = &builder;
      auto host = start_live_host(s, env, std::nullopt, ctx);
      tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(*host);
      LaneArms arms;
      arms.live[s.lanes.dashboard] = [shell](const auth::SessionEvent& e) { shell->ingest(e); };
      std::size_t opened = 0;
      while (!(done = opened >= world.dashboards.size()) && Clock::now() < give_up) {
        std::vector<auth::SessionEvent> batch = s.link.session->take_events();
        if (!batch.empty()) deliver_batch(batch, s.router, s.lanes, arms, [](std::string_view) {});
        opened += host->pump_outcomes().size();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!done) {
      state.SkipWithError("timed out");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LiveBoot)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
