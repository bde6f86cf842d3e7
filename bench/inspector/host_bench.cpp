// The event inspector's first show of a payload, driven the way the running
// client drives it: the window built as the client's boot builds it (on the
// "dataview-pipeline" pool with the client's thread count, its own OS
// window), the press answered as the hub's drain answers it (the item's
// body copied into the request) and the request handed over as the frame
// tick hands it (take_resolve_ask, the body moved into the ask), then each
// frame the tick's on_due, the host's frame (layout, animate, prepare and
// the body recorded into its picture through the real painter and
// recorder, glyph records included) and the window's packet, until the
// result is adopted and the payload tabs have settled.
//
// Every frame-thread step is timed on its own; the figure is the longest
// (it must stay under one 16 ms frame for any payload up to 10 MB), with
// the step it was.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "body-picture/body_picture.hpp"
#include "hub-slot/shell.hpp"
#include "inspector-window/inspector_window.hpp"
#include "payloads.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "tavrin-client/look.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/worker.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The inspector's OS window as the boot requests it (560 x 460 logical);
// a result with a view asks for 900 x 620, which the frame tick applies
// (apply_inspector_size) and the frames after it see.
constexpr double kBootWidth = 560, kBootHeight = 460;

// One first show, step by step. `body_frame` is the host's frame as one
// step, or (for the parts) the same frame split into its parts, each timed.
struct Show {
  text_engine::FontSystem& fonts = test_fonts();
  hub_slot::InspectRequest request;
  ui_shell::WorkerPool pool =
      ui_shell::WorkerPool::create(ui_shell::worker::default_build_threads(), "dataview-pipeline", [] {});
  double longest_ms = 0;
  const char* longest_step = "none";
  std::uint64_t frames = 0, loading_frames = 0, packets = 0;
  double width = kBootWidth, height = kBootHeight;  // the window's logical size this frame

  explicit Show(const benchmark::State& state) {
    request.event = 41;
    request.conversation = 7;
    request.kind = "LLMComplete";
    request.title = "general";
    request.body = bench_inspector::payload_of(std::size_t(state.range(0)), static_cast<int>(state.range(1)));
    // The main window's first frame has built the icon set the windows
    // share before any event can be pressed.
    (void)ui_icons::IconSet::shared();
  }

  double timed(const char* name, const std::function<void()>& step) {
    const auto t0 = Clock::now();
    step();
    const double ms = ms_since(t0);
    if (ms > longest_ms) {
      longest_ms = ms;
      longest_step = name;
    }
    return ms;
  }

  template <class BodyFrame>
  void run(BodyFrame&& body_frame) {
    // The boot's build of the body (boot_inspector_window), not timed.
    tavrin_client::ClientApp c;
    const tavrin_client::ClientApp* record = &c;
    auto window = std::make_unique<inspector_window::InspectorWindow>(
        fonts, [record] { return tavrin_client::inspector_look(*record); });
    window->with_pool(pool);
    window->set_os_drag(true);
    auto host = std::make_unique<tavrin_client::InspectorHost>(
        std::move(window), tavrin_client::window_theme_provider(c.theme_index), &fonts);
    ui_shell::SecondaryWindow shown;
    shown.visible = true;
    // The press as the hub's drain answers it (the request shares the
    // stored item's body), then the frame tick's hand-over of the request
    // (inspector_refresh).
    hub_slot::InspectRequest taken;
    timed("hub_request", [&] { taken = request; });
    timed("inspect_event", [&] { host->window().inspect_event(tavrin_client::take_resolve_ask(taken), fonts); });
    width = kBootWidth;
    height = kBootHeight;
    int settled = 0;
    while (settled < 20) {
      timed("on_due", [&] { host->window().on_due(fonts); });
      if (const auto wished = host->window().take_wished_size()) {
        width = wished->first;
        height = wished->second;
      }
      body_frame(*host);
      timed("packet", [&] {
        const body_picture::SharedPicture& picture = host->recorder().picture();
        if (picture && picture->version != host->sheet_version) {
          host->sheet_version = picture->version;
          benchmark::DoNotOptimize(tavrin_client::picture_packet(shown, static_cast<std::uint32_t>(width),
                                                                 static_cast<std::uint32_t>(height),
                                                                 host->background(), picture));
          ++packets;
        }
      });
      ++frames;
      if (host->window().busy()) ++loading_frames;
      settled = host->window().in_flight() ? 0 : settled + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Released off the clock: the window's teardown is no show step.
    host.reset();
  }

  void report(benchmark::State& state) const {
    state.counters["payload_bytes"] = static_cast<double>(request.body.size());
    state.counters["longest_step_ms"] = longest_ms;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["loading_frames"] = static_cast<double>(loading_frames);
    state.counters["packets"] = static_cast<double>(packets);
    state.SetLabel(std::string("longest: ") + longest_step);
  }
};

void BM_ClientFirstShowLongestFrameStep(benchmark::State& state) {
  Show show(state);
  for (auto _ : state) {
    show.run([&](tavrin_client::InspectorHost& host) {
      show.timed("frame", [&] { host.frame(1.f / 60, show.width, show.height); });
    });
  }
  show.report(state);
}
BENCHMARK(BM_ClientFirstShowLongestFrameStep)
    ->ArgsProduct({{1, 10}, {0, 1, 2}})
    ->ArgNames({"MB", "kind"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same show with the host's frame split into its parts as
// InspectorHost::frame runs them (the window's layout, animate and prepare,
// then the body recorded into a recorder of the bench's own), each timed:
// which part a long frame spent.
void BM_ClientFirstShowFrameParts(benchmark::State& state) {
  Show show(state);
  const ui_icons::IconSet& icons = ui_icons::IconSet::shared();
  body_picture::BodyRecorder recorder;
  for (auto _ : state) {
    show.run([&](tavrin_client::InspectorHost& host) {
      inspector_window::InspectorWindow& w = host.window();
      show.timed("layout", [&] { w.layout({0, 0, static_cast<float>(show.width), static_cast<float>(show.height)}); });
      show.timed("animate", [&] { w.animate(1.f / 60, show.fonts); });
      if (w.dirty() || !recorder.picture()) {
        show.timed("prepare", [&] { w.prepare(show.fonts, 1); });
        show.timed("record", [&] {
          body_picture::record_body(recorder, static_cast<float>(show.width), static_cast<float>(show.height), 1, icons,
                                    show.fonts, host);
        });
      }
    });
  }
  show.report(state);
}
BENCHMARK(BM_ClientFirstShowFrameParts)
    ->ArgsProduct({{1, 10}, {0, 1, 2}})
    ->ArgNames({"MB", "kind"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
