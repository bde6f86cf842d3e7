// The drain's per-wake work over the real client: the slot pump and the
// input follow-up of a settled mock client with nothing to do (each reports
// "allocs" per call: an idle wake allocates nothing), the session router
// routing 1,000 frames over 8 lanes, and the main window's root frame (the
// viewer's update and its scene) over a flat 100-panel dashboard, both
// settled and re-laid out every frame (target 10 ms CPU, the viewer's 6 ms
// inside).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>  // the fake content header uses its assertions in a fixture we do not use

#include "alloc_count.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-shell/router.hpp"

namespace {

using namespace tavrin_client;

// A private folder for the mock host's corpus, removed at the end.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench-drain-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~ScratchDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

// The client state over the mock host and the test fonts with one main
// root window and its viewer, as the boot makes it (no window opened).
struct MockClient {
  ScratchDir dir;
  os::Env env = os::Env::from_map({{"HOME", dir.path.string()},
                                   {"XDG_DATA_HOME", (dir.path / "data").string()},
                                   {"DASH_TODAY", "20260805"}});
  ui_shell::App app;
  ClientHooks* hooks = nullptr;
  ClientApp* state = nullptr;
  RootDashboards* main = nullptr;

  MockClient() {
    auto h = std::make_unique<ClientHooks>(nullptr, nullptr);
    hooks = h.get();
    state = &h->state;
    app.hooks = std::move(h);
    app.init = std::make_unique<ui_shell::AppInit>();
    app.print = [](std::string_view) {};
    state->fonts = &test_fonts();
    state->registry = std::make_shared<ui_core::ComponentRegistry>();
    state->kit = std::make_shared<DashboardKit>(
        build_dashboard_kit(*state->registry, test_fonts(), state->look, 0, std::nullopt, 0x1234));
    auto builder = std::make_shared<document_host::DockContentBuilder>(*state->registry, state->kit->kit,
                                                                       state->kit->ctx, state->kit->panels);
    document_host::HostContext ctx;
    ctx.builder = builder.get();
    ctx.registry = state->registry.get();
    state->builder = builder;
    state->host = start_mock_host(env, "bench", ctx);
    dashboard::ViewerMetrics vm;
    vm.v = viewer_metrics(state->look->size, true);
    auto r = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5}, test_fonts());
    auto viewer = dashboard::Viewer::create(test_fonts(), {}, vm, state->kit->panels);
    attach_root_modals(*r, *viewer, test_fonts(), state->registry.get());
    auto dashboards =
        std::make_unique<RootDashboards>(std::move(viewer), test_fonts(), state->kit->panels, state->look, std::nullopt);
    main = dashboards.get();
    r->viewer = std::move(dashboards);
    ui_shell::RootWindow w;
    w.window_id = 1;
    w.content = std::move(r);
    app.roots.push_back(std::move(w));
  }

  // The mock corpus on the viewer, the host idle, and a few pumps so every
  // step has sized its lists; false when it never settles. Then a second
  // and a half more of pumps: the rest of the workspace's dashboards land,
  // and the workspace reconcile (every 250 ms) sees each at its settled
  // revision, so what is counted afterwards is the idle pump.
  bool settle() {
    for (int i = 0; i < 5000; ++i) {
      hooks->pump_slots(app);
      if (main->dashboards() >= 2 && !state->host->busy()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) {
          hooks->pump_slots(app);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int j = 0; j < 20; ++j) hooks->after_input(app, 0);
        return !state->host->busy();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

template <class F>
void count_allocs(benchmark::State& state, F&& body) {
  const std::uint64_t before = bench_support::thread_allocations();
  const std::uint64_t before_all = bench_support::allocations();
  for (auto _ : state) body();
  // The call's own (this thread's), and the whole process's in the same
  // time: the mock client's workers and services go on beside it.
  state.counters["allocs"] =
      benchmark::Counter(double(bench_support::thread_allocations() - before), benchmark::Counter::kAvgIterations);
  state.counters["allocs_all_threads"] =
      benchmark::Counter(double(bench_support::allocations() - before_all), benchmark::Counter::kAvgIterations);
}

// One idle slot pump: the event drain, the host and exchange steps, the
// data view hosts, the asset, data, agent, wire, control, hub and team
// steps with nothing arriving.
void BM_IdlePumpSlots(benchmark::State& state) {
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  {
    MockClient c;
    if (!c.settle()) {
      state.SkipWithError("the mock corpus never settled");
    } else {
      count_allocs(state, [&] { c.hooks->pump_slots(c.app); });
      state.counters["dashboards"] = double(c.main->dashboards());
    }
  }
  if (quiet) std::fflush(stderr);
}
BENCHMARK(BM_IdlePumpSlots)->Unit(benchmark::kMicrosecond);

// The main window's input follow-up with nothing left behind (it runs the
// slot pump too, as the first root window's follow-up does).
void BM_IdleAfterInput(benchmark::State& state) {
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  {
    MockClient c;
    if (!c.settle()) {
      state.SkipWithError("the mock corpus never settled");
    } else {
      count_allocs(state, [&] { c.hooks->after_input(c.app, 0); });
    }
  }
  if (quiet) std::fflush(stderr);
}
BENCHMARK(BM_IdleAfterInput)->Unit(benchmark::kMicrosecond);

// 1,000 session frames routed over 8 lanes: each lane follows two channels,
// a channel prefix and an event type; the batch mixes notifications each
// lane wants, notifications no lane wants, other frames (to every lane) and
// heartbeats (to none).
void BM_Route1000FramesOver8Lanes(benchmark::State& state) {
  ui_shell::Router router;
  for (int l = 0; l < 8; ++l) {
    const std::size_t lane = ui_shell::router::register_lane(
        router, "lane", {"ch-" + std::to_string(l) + "-a", "ch-" + std::to_string(l) + "-b"});
    ui_shell::router::add_prefix(router, lane, "pre" + std::to_string(l) + ":");
    ui_shell::router::add_event_type(router, lane, "Type" + std::to_string(l));
  }
  std::vector<ui_shell::SessionEvent> events;
  const std::string notification(ui_shell::router::kNotification);
  for (int i = 0; i < 1000; ++i) {
    const int l = i % 8;
    std::string channel;
    std::string type = "Input";
    switch (i % 5) {
      case 0: channel = "ch-" + std::to_string(l) + "-a"; break;
      case 1: channel = "pre" + std::to_string(l) + ":x" + std::to_string(i); break;
      case 2: channel = "other-" + std::to_string(i); type = "Type" + std::to_string(l); break;
      case 3: channel = "nobody-" + std::to_string(i); break;
      default: break;
    }
    if (i % 5 == 4) {
      events.push_back({i % 10 == 4 ? std::string(ui_shell::router::kHeartbeat) : std::string("tavrin:Asset"),
                        R"({"id":1,"type":"DASHBOARD"})"});
      continue;
    }
    events.push_back({notification, R"({"channelId":")" + channel + R"(","event":{"eventTypeId":")" + type +
                                        R"(","routingDetails":{"eventId":"e)" + std::to_string(i) +
                                        R"("},"channelId":")" + channel + R"(","verb":"ADD","text":"hello"}})"});
  }
  std::size_t routed = 0;
  for (auto _ : state) {
    ui_shell::RouteResult r = ui_shell::router::route(router, events);
    routed = 0;
    for (const auto& lane : r.lanes) routed += lane.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["routed"] = double(routed);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Route1000FramesOver8Lanes)->Unit(benchmark::kMicrosecond);

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

// The main window's root frame over a flat dashboard of 100 panels, at
// 1600 x 900: the viewer's update and its scene. Arg 0: settled (nothing
// moved); arg 1: the window's width changes by a pixel every frame, so the
// dock lays out and every panel is recorded again.
void BM_FlatDashboardRootFrame100(benchmark::State& state) {
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  {
    MockClient c;
    auto log = std::make_shared<docking::testing::Log>();
    dashboard::DashboardEntry e =
        dashboard::DashboardEntry::make("Bench", std::make_unique<docking::DockPane>(no_panels()));
    docking::PanelId last = 0;
    for (std::size_t i = 0; i < 100; ++i) {
      auto [ok, id] = e.content->insert_content(
          std::make_unique<docking::testing::FakeContent>(log, "p" + std::to_string(i)), last,
          i == 0 ? std::nullopt : std::optional(i % 2 ? docking::Side::Right : docking::Side::Bottom));
      if (ok) last = id;
    }
    c.main->add_entry(std::move(e), true);
    const bool resize = state.range(0) == 1;
    std::uint32_t width = 1600;
    auto frame = [&] {
      if (resize) width = width == 1600 ? 1599 : 1600;
      c.main->update(1.0f / 60, 1.0f, float(width), 900.0f);
      c.main->land_cuts();
      benchmark::DoNotOptimize(c.main->record(1, width, 900, 1.0f));
    };
    for (int i = 0; i < 240; ++i) frame();  // the flight to the flat view ends
    if (!c.main->dashboard_open()) {
      state.SkipWithError("the dashboard never opened flat");
    } else {
      count_allocs(state, frame);
    }
  }
  if (quiet) std::fflush(stderr);
}
BENCHMARK(BM_FlatDashboardRootFrame100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
