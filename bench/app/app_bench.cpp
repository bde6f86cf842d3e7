// The application's small per-event and per-minute work: keyboard map
// lookups, next-fire labels, the clock line's minute step, and one frame of
// the settings window (layout and paint into a recording painter; target
// under 1 ms CPU). The mock boot: its dashboard steps timed one by one (the
// kinds and kit, the viewer, the document host over the seeded corpus,
// the corpus landed in the viewer), and the program itself from its start
// to "init complete" under the display (skipped without one). The data
// exchange of the settled mock corpus over the real screen adapters
// (docking contents, tab boxes, data view tabs, the run's hub), with its
// allocations per call.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "alloc_count.hpp"
#include "app-loop/input.hpp"
#include "control-host/tabs/host_exchange.hpp"
#include "tavrin-client/clocks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/keymaps.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace tavrin_client;

void BM_KeyboardMaps(benchmark::State& state) {
  const KeyPress keys[] = {
      {NamedKey::None, "z", std::nullopt, true, true}, {NamedKey::ArrowLeft, "", std::nullopt, true, false},
      {NamedKey::None, "q", std::string("q"), false, false}, {NamedKey::Escape, "", std::nullopt, false, false}};
  // The same keys as the window hands them to the viewer's key filter.
  window_loop::KeyEvent events[4];
  events[0].character = "z";
  events[1].named = window_loop::key::kArrowLeft;
  events[2].character = "q";
  events[2].text = "q";
  events[3].named = window_loop::key::kEscape;
  const ClipboardRead none = [] { return std::optional<std::string>(); };
  for (auto _ : state) {
    for (std::size_t i = 0; i < 4; ++i) {
      const KeyPress& k = keys[i];
      benchmark::DoNotOptimize(editor_key_command(k, none));
      benchmark::DoNotOptimize(text_field::key_action(k));
      benchmark::DoNotOptimize(named_key_action(events[i], k.shift, k.command));
      benchmark::DoNotOptimize(app_loop::viewer_key(events[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_KeyboardMaps);

void BM_NextFireLabel(benchmark::State& state) {
  const TimeZone zone = zone_by_name("Europe/London");
  const std::int64_t now = 1'786'000'000'000;
  std::int64_t at = now;
  for (auto _ : state) {
    at += 3'600'000;
    if (at > now + 20 * 86'400'000LL) at = now;
    benchmark::DoNotOptimize(base::next_fire_label(at, now, zone));
  }
}
BENCHMARK(BM_NextFireLabel);

void BM_ClockStep(benchmark::State& state) {
  const MarketClocks clocks = MarketClocks::make();
  std::int64_t t = 1'786'000'000;
  for (auto _ : state) {
    t += 60;
    benchmark::DoNotOptimize(clocks.labels(t, 0));
  }
}
BENCHMARK(BM_ClockStep);

void BM_SettingsWindowFrame(benchmark::State& state) {
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ModalHost host({2026, 8, 5});
  settings_window::open(host, 0, 1, 0, false);
  host.settings.frame.fade = 1;
  const ui_paint::Rect window{0, 0, 1600, 900};
  render_core::Mesh mesh;
  ui_paint::DrawLists lists;
  float x = 700;
  for (auto _ : state) {
    mesh.clear();
    lists.clear();
    x = x > 900 ? 700 : x + 7;  // the pointer moves over the rows
    host.settings.pointer_move(window, x, 420);
    ui_paint::UiPainter painter(mesh, lists, icons, window, ui_paint::Rgba{0, 0, 0, 0}, 1.0f);
    host.settings.paint(painter, window, palette, fonts);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_SettingsWindowFrame)->Unit(benchmark::kMicrosecond);

// The mock boot's dashboard steps, each timed on its own (manual time):
// arg 0 the kinds and the kit, 1 the viewer, 2 the document host over the
// seeded corpus (first run: the corpus file written), 3 the corpus landed
// in the viewer (host pumps until nothing is pending).
void BM_MockBootSteps(benchmark::State& state) {
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "bench-boot-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", tmpl}, {"DASH_TODAY", "20260805"}});
  using Clock = std::chrono::steady_clock;
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  for (auto _ : state) {
    fs::remove_all(fs::path(tmpl) / "TAVRIN_BENCH");
    double spent[4] = {0, 0, 0, 0};
    auto t0 = Clock::now();
    auto registry = std::make_shared<ui_core::ComponentRegistry>();
    auto look = std::make_shared<Look>();
    DashboardKit kit = build_dashboard_kit(*registry, fonts, look, 0, std::nullopt, 0);
    auto t1 = Clock::now();
    dashboard::ViewerMetrics vm;
    vm.v = viewer_metrics(1, true);
    RootDashboards main(dashboard::Viewer::create(fonts, {}, vm, kit.panels), fonts, kit.panels, look, std::nullopt);
    auto t2 = Clock::now();
    document_host::DockContentBuilder builder(*registry, kit.kit, kit.ctx, kit.panels);
    document_host::HostContext ctx;
    ctx.builder = &builder;
    ctx.registry = registry.get();
    auto host = document_host::PersistHost::new_mock(env, "BENCH", std::move(ctx));
    auto t3 = Clock::now();
    for (int i = 0; i < 50 && !host->pending().empty(); ++i) host_step(*host, main);
    host_step(*host, main);
    auto t4 = Clock::now();
    spent[0] = std::chrono::duration<double>(t1 - t0).count();
    spent[1] = std::chrono::duration<double>(t2 - t1).count();
    spent[2] = std::chrono::duration<double>(t3 - t2).count();
    spent[3] = std::chrono::duration<double>(t4 - t3).count();
    state.SetIterationTime(spent[state.range(0)]);
    state.counters["dashboards"] = static_cast<double>(main.dashboards());
    host->flush_store();
  }
  if (quiet) std::fflush(stderr);
  fs::remove_all(tmpl);
}
BENCHMARK(BM_MockBootSteps)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The program from its start to "[app] init complete" on standard error,
// in mock mode at 1600 x 900 (needs a display; the program is then ended).
void BM_MockBootToInitComplete(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  const std::string program = TAVRIN_CLIENT_BINARY;
  if (!display || !std::filesystem::exists(program)) {
    state.SkipWithError("needs a display and the built program");
    return;
  }
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "bench-start-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const char* xauth = std::getenv("XAUTHORITY");
    std::string e[] = {std::string("DISPLAY=") + display, std::string("XAUTHORITY=") + (xauth ? xauth : ""), "HOME=" + tmpl, "XDG_DATA_HOME=" + tmpl + "/data",
                       "XDG_STATE_HOME=" + tmpl + "/state", "TAVRIN_LIVE=0", "DASH_WINDOW=1600x900",
                       std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
    char* envp[] = {e[0].data(), e[1].data(), e[2].data(), e[3].data(), e[4].data(), e[5].data(), e[6].data(), e[7].data(), nullptr};
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      state.SkipWithError("could not start the program");
      break;
    }
    std::string seen;
    char buf[4096];
    bool found = false;
    while (!found) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
      found = seen.find("[app] init complete") != std::string::npos;
    }
    const auto end = std::chrono::steady_clock::now();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    if (!found) {
      state.SkipWithError("the program ended before init complete");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  fs::remove_all(tmpl);
}
BENCHMARK(BM_MockBootToInitComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The document host's data exchange once the mock corpus has landed and
// its data arrived: every dashboard's panes and data view tabs seen through
// the real adapters (`DockScreen` over the docking content, the tab boxes,
// `TabView` over each data view tab) and the run's `HubExchange`, lanes
// retirable. An unchanged call allocates nothing.
void BM_MockExchangeSteady(benchmark::State& state) {
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "bench-exchange-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  {
    const os::Env env = os::Env::from_map({{"HOME", tmpl}, {"XDG_DATA_HOME", tmpl}, {"DASH_TODAY", "20260805"}});
    auto registry = std::make_shared<ui_core::ComponentRegistry>();
    auto look = std::make_shared<Look>();
    DashboardKit kit = build_dashboard_kit(*registry, fonts, look, 0, std::nullopt, 0);
    dashboard::ViewerMetrics vm;
    vm.v = viewer_metrics(1, true);
    RootDashboards main(dashboard::Viewer::create(fonts, {}, vm, kit.panels), fonts, kit.panels, look, std::nullopt);
    document_host::DockContentBuilder builder(*registry, kit.kit, kit.ctx, kit.panels);
    document_host::HostContext ctx;
    ctx.builder = &builder;
    ctx.registry = registry.get();
    auto host = start_mock_host(env, "BENCH", std::move(ctx));
    bool settled = false;
    for (int i = 0; i < 5000 && !settled; ++i) {
      host_step(*host, main);
      exchange_step(*host, main);
      settled = main.dashboards() >= 2 && !host->busy();
      if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    control_host::dvtab::HubExchange* hub = data_exchange(*host);
    if (!settled || hub == nullptr) {
      state.SkipWithError("the mock corpus never settled");
    } else {
      const std::vector<document_host::ScreenEntry>& entries = main.screen(hub, hub->probe());
      const std::vector<std::uint64_t> selected = main.selected_keys();
      for (int i = 0; i < 3; ++i) host->exchange_data(entries, true, selected);  // lists sized
      std::uint64_t tabs = 0;
      for (const document_host::ScreenEntry& e : entries)
        for (std::uint64_t id : e.content->pane_ids())
          if (document_host::ScreenPane* p = e.content->pane(id)) p->visit_data_tabs([&](auto&) { ++tabs; });
      const std::uint64_t before = bench_support::allocations();
      for (auto _ : state) benchmark::DoNotOptimize(host->exchange_data(entries, true, selected));
      state.counters["allocs/call"] = static_cast<double>(bench_support::allocations() - before) /
                                      static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
      state.counters["dashboards"] = static_cast<double>(entries.size());
      state.counters["tabs"] = static_cast<double>(tabs);
    }
    host->flush_store();
  }
  if (quiet) std::fflush(stderr);
  fs::remove_all(tmpl);
}
BENCHMARK(BM_MockExchangeSteady)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
