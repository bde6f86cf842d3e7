// The client's frame kinds on the GL back end, each as a multiple of the
// bare frame of the same window in the same run: the cylinder while it is
// dragged, an opened flat dashboard while it is scrolled, and the dashboard
// browser's window. The scenes come from the client's own code (the mock
// corpus through the document host, the viewer's frame recording, the
// browser's body picture); the render side is the inline executor with the
// embedded fonts, vsync off, at 1600 x 900 with the host's sample count.
//
// A frame's time is wall time from a drained GL queue to a drained queue
// (glFinish on both sides of the publish): recording, replay, llvmpipe's
// rasteriser threads, the resolve and the present. The frame thread's own
// CPU and the CPU of the process's other threads over the frame (mostly
// llvmpipe's rasteriser threads; the mock corpus's workers too) are given
// beside it. Rounds alternate the kinds; each figure is the median of its
// round medians.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 2,3 build/bench/render/bench_render
//     --benchmark_filter=FrameKinds
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "body-picture/body_picture.hpp"
#include "bench_window.hpp"
#include "../support/cpu_time.hpp"
#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/stage.hpp"
#include "tavrin-client/dashboards.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/frame.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

namespace gfx = dashboard_gfx;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kW = 1600, kH = 900;

using bench_support::process_cpu_ms;
using bench_support::thread_cpu_ms;

double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One drawn frame's cost.
struct FrameCost {
  double wall_ms = 0, thread_cpu_ms = 0, other_cpu_ms = 0;
  std::uint32_t draws = 0;
};

// The mock client's dashboards over a settled corpus, as the client builds
// them: the kinds and the tab-box kit, the main window's viewer, the mock
// document host with its data exchange.
struct MockClient {
  text_engine::FontSystem fonts;
  std::string home;
  std::shared_ptr<ui_core::ComponentRegistry> registry = std::make_shared<ui_core::ComponentRegistry>();
  std::shared_ptr<tavrin_client::Look> look = std::make_shared<tavrin_client::Look>();
  std::optional<tavrin_client::DashboardKit> kit;
  std::unique_ptr<tavrin_client::RootDashboards> main;
  std::unique_ptr<document_host::DockContentBuilder> builder;
  std::unique_ptr<document_host::PersistHost> host;
  Clock::time_point last_step = Clock::now();

  // The viewer gets the executor's texture ceiling and the environment's
  // viewer settings as the client's boot hands them over.
  bool boot(const gfx::ExecutorInfo& info) {
    namespace fs = std::filesystem;
    home = (fs::temp_directory_path() / "bench-kinds-XXXXXX").string();
    if (!::mkdtemp(home.data())) return false;
    const os::Env env = os::Env::from_map({{"HOME", home}, {"XDG_DATA_HOME", home}, {"DASH_TODAY", "20260805"}});
    kit.emplace(tavrin_client::build_dashboard_kit(*registry, fonts, look, 0, std::nullopt, 0));
    dashboard::ViewerMetrics vm;
    vm.v = tavrin_client::viewer_metrics(1, true);
    auto viewer = dashboard::Viewer::create(fonts, {}, vm, kit->panels);
    viewer->set_texture_limit({info.max_texture_2d, info.ready && info.sample_count >= 2});
    tavrin_client::apply_viewer_settings(*viewer, env, false);
    main = std::make_unique<tavrin_client::RootDashboards>(std::move(viewer), fonts, kit->panels, look, std::nullopt);
    builder = std::make_unique<document_host::DockContentBuilder>(*registry, kit->kit, kit->ctx, kit->panels);
    document_host::HostContext ctx;
    ctx.builder = builder.get();
    ctx.registry = registry.get();
    host = tavrin_client::start_mock_host(env, "BENCH", std::move(ctx));
    for (int i = 0; i < 5000; ++i) {
      pump();
      if (main->dashboards() >= 2 && !host->busy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  ~MockClient() {
    if (host) host->flush_store();
    host.reset();
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  // The slot pump's dashboard steps: arrivals, the data exchange, and the
  // browser listing when it changed.
  void pump() {
    tavrin_client::host_step(*host, *main);
    tavrin_client::exchange_step(*host, *main);
    if (auto rows = host->browser_model()) main->viewer().browser.set_listing(std::move(*rows));
  }

  // The frame thread's viewer step and recording, as the frame loop does
  // them (steps 7 and 13 of a main-window frame).
  std::shared_ptr<const dashboard_scene::Scene> record() {
    const auto now = Clock::now();
    const float dt = std::chrono::duration<float>(now - last_step).count();
    last_step = now;
    main->update(dt, 1.0f, float(kW), float(kH));
    main->land_cuts();
    return main->record(1, kW, kH, 1.0f);
  }
  dashboard::Viewer& viewer() { return main->viewer(); }
};

// The browser's window body: the viewer's browser painted at the window's
// logical size, as the browser window's body paints it.
class BrowserBody final : public body_picture::BodySource {
 public:
  explicit BrowserBody(dashboard::Viewer& v) : v_(v) {}
  void paint_body(body_picture::BodyCanvas& canvas) override {
    if (!v_.browser.own_window()) return;
    v_.browser.paint(canvas.body, v_.theme, ui_paint::Rect{0, 0, canvas.width, canvas.height});
  }

 private:
  dashboard::Viewer& v_;
};

class KindsRig {
 public:
  bool open(std::string& why) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = "no display (run under xvfb-run)";
      return false;
    }
    sdl_ = SDL_CreateWindow("bench kinds", 0, 0, int(kW), int(kH), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_PumpEvents();
    window_ = std::make_shared<render_bench::BenchWindow>(sdl_);
    text_engine::load_embedded_fonts(client_.fonts);
    setenv("DASH_RENDER_INLINE", "1", 1);
    gfx::FontBundle bundle;
    bundle.setup = std::make_shared<const text_engine::FontSetup>(client_.fonts.setup());
    handle_.emplace(gfx::ExecutorHandle::spawn({{1, window_}}, gfx::RenderConfig{.vsync = false}, bundle, nullptr));
    if (!client_.boot(handle_->info())) {
      why = "the mock corpus never settled";
      return false;
    }
    finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    apply_skips();
    bare_ = gfx::stage_scene(kW, kH, 1.0f);
    background_ = bare_.background;
    return finish_ != nullptr;
  }
  ~KindsRig() {
    if (handle_) handle_->shutdown();
    handle_.reset();
    if (sdl_) SDL_DestroyWindow(sdl_);
    SDL_Quit();
  }

  // A measurement run's layer skips (BENCH_RENDER_SKIP, the words of the
  // viewer's DASH_AB: nofar notext norects noground noband novignette
  // nopills): what one layer costs is the frame with it less the frame
  // without it. The picture is wrong on purpose.
  void apply_skips() {
    const char* env = std::getenv("BENCH_RENDER_SKIP");
    if (env == nullptr) return;
    const std::string words = env;
    auto has = [&](const char* w) { return words.find(w) != std::string::npos; };
    gfx::DiagSwitches& d = static_cast<gfx::InlineExecutor*>(handle_->executor_for_tests())->host().shared().diag;
    d = gfx::DiagSwitches{has("nofar"), has("notext"), has("norects"), has("noground"),
                          has("noband"), has("novignette"), has("nopills")};
    skips = words;
  }
  std::string skips;

  std::uint32_t sample_count() { return handle_->info().sample_count; }

  // ---- The kinds' frames (what the frame thread publishes)
  gfx::FramePacket bare_frame() {
    gfx::ViewerFrame f;
    f.generation = ++generation_;
    f.width = kW;
    f.height = kH;
    f.scene = bare_;
    return f;
  }
  gfx::FramePacket viewer_frame() {
    gfx::ViewerFrame f;
    f.generation = ++generation_;
    f.width = kW;
    f.height = kH;
    f.scene.background = background_;
    f.scene.scale = 1.0f;
    f.viewer_scene = client_.record();
    last_scene = f.viewer_scene;
    return f;
  }
  gfx::FramePacket browser_frame() {
    client_.record();  // the main window's frame steps the browser
    BrowserBody body(client_.viewer());
    body_picture::record_body(browser_recorder_, float(kW), float(kH), 1.0f, icons_, client_.fonts, body);
    gfx::SheetFrame f;
    f.generation = ++generation_;
    f.width = kW;
    f.height = kH;
    const ui_paint::Palette palette = client_.viewer().theme;
    f.scene.background = ui_core::caption::frame_base(ui_core::FloatingFrame{}, palette).linear();
    f.scene.scale = 1.0f;
    f.picture = browser_recorder_.picture();
    return f;
  }

  // Publishes one frame and answers its cost, the queue drained on both
  // sides; `busy` is set when the render side still owed work for it.
  FrameCost draw(gfx::FramePacket packet, bool* busy = nullptr) {
    finish_();
    const double c0 = thread_cpu_ms(), p0 = process_cpu_ms();
    const auto t0 = Clock::now();
    handle_->publish(1, std::move(packet));
    finish_();
    const auto t1 = Clock::now();
    const double c1 = thread_cpu_ms(), p1 = process_cpu_ms();
    FrameCost cost{std::chrono::duration<double, std::milli>(t1 - t0).count(), c1 - c0, (p1 - p0) - (c1 - c0), 0};
    bool owed = false;
    for (const auto& [id, n] : handle_->take_notices()) {
      if (const auto* t = std::get_if<gfx::notice::Timing>(&n)) owed = owed || t->block.pending != 0;
      if (const auto* s = std::get_if<gfx::notice::Stats>(&n)) owed = owed || s->busy;
    }
    if (busy) *busy = owed;
    return cost;
  }

  // Frames until the viewer and the render side owe nothing (glyphs,
  // pictures, transitions), at most `limit`.
  void settle(bool browser, int limit = 400) {
    int quiet = 0;
    for (int i = 0; i < limit && quiet < 3; ++i) {
      client_.pump();
      bool busy = false;
      draw(browser ? browser_frame() : viewer_frame(), &busy);
      const bool moving =
          client_.viewer().needs_frame(client_.viewer().now()).has_value() || client_.main->content_owed();
      quiet = (busy || moving) ? 0 : quiet + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // ---- The kinds' states
  // The cylinder, nothing open, the pointer pressed on the front card.
  void to_cylinder() {
    dashboard::Viewer& v = client_.viewer();
    if (v.flat_focus()) v.close_flat(client_.main->ctx());
    settle(false);
  }
  void drag_start() {
    dashboard::Viewer& v = client_.viewer();
    v.pointer_move(800, 450, client_.main->ctx());
    v.on_press(800, 450, 1.0f, 0, client_.main->ctx());
    drag_x_ = 800;
  }
  // One drag step: the pointer moves 9 px (the cylinder turns); the drag
  // swings back and forth so it never runs off the window.
  void drag_step(int i) {
    drag_x_ += ((i / 30) % 2 == 0) ? 9.0f : -9.0f;
    client_.viewer().pointer_move(drag_x_, 450 + 4 * std::sin(float(i) * 0.3f), client_.main->ctx());
  }
  void drag_end() {
    dashboard::Viewer& v = client_.viewer();
    // A release after a drag ends the drag without opening the card.
    if (v.pressed) v.on_release(client_.main->ctx(), 1.0f);
    settle(false);
  }
  // The front card opened flat (a click on the window's centre, else the
  // ring's front card selected), settled.
  bool to_flat() {
    dashboard::Viewer& v = client_.viewer();
    if (!v.flat_focus()) {
      v.pointer_move(800, 450, client_.main->ctx());
      v.on_press(800, 450, 1.0f, 0, client_.main->ctx());
      v.on_release(client_.main->ctx(), 1.0f);
    }
    settle(false);
    if (!v.flat_focus() && !v.dashboards.empty()) {
      // No card under the window's centre: the ring's front card, as the
      // keyboard's open does.
      const auto [found, front] = v.frontmost_card();
      v.select(found ? front : 0);
      settle(false);
    }
    v.pointer_move(800, 500, client_.main->ctx());
    return v.flat_focus();
  }
  // One wheel notch over the flat dashboard, 40 down then 40 up.
  void scroll_step(int i) { client_.viewer().on_wheel_turn(((i / 40) % 2 == 0) ? -1.0f : 1.0f, false); }
  // The browser open in a window of its own, its listing landed.
  bool to_browser() {
    dashboard::Viewer& v = client_.viewer();
    if (!v.browser.own_window()) v.browser.set_own_window(true);
    if (!v.browser.is_open()) {
      v.browser.set_open(true);
      client_.host->set_browser_open(true);
    }
    for (int i = 0; i < 2000 && v.browser.rows().empty(); ++i) {
      client_.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle(true);
    return !v.browser.rows().empty();
  }

  MockClient& client() { return client_; }
  const body_picture::SharedPicture& browser_picture() const { return browser_recorder_.picture(); }
  std::shared_ptr<const dashboard_scene::Scene> last_scene;  // the last viewer frame's

 private:
  SDL_Window* sdl_ = nullptr;
  std::shared_ptr<render_bench::BenchWindow> window_;
  MockClient client_;
  std::optional<gfx::ExecutorHandle> handle_;
  void (*finish_)() = nullptr;
  gfx::SceneContent bare_;
  std::array<float, 4> background_{0, 0, 0, 1};
  std::uint64_t generation_ = 0;
  body_picture::BodyRecorder browser_recorder_;
  ui_icons::IconSet icons_ = ui_icons::IconSet::build();
  float drag_x_ = 800;
};

// ---- Coverage ---------------------------------------------------------------
//
// What a frame asks the rasteriser to cover, from the scene the frame
// thread published: per layer the triangles' summed area in window pixels
// (overdraw counts each layer over the same pixel again), the part of it
// drawn opaque (alpha 1), and the glyphs. Window-sized layers show as
// about 1.44 Mpx.

struct Coverage {
  double px = 0, opaque_px = 0;
  std::size_t triangles = 0, glyphs = 0;
};

void cover(Coverage& c, const std::vector<dashboard_scene::DrawVertex>& v) {
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const auto& a = v[i].f;
    const auto& b = v[i + 1].f;
    const auto& d = v[i + 2].f;
    const double area = std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2;
    c.px += area;
    if (a[13] >= 1.0f && b[13] >= 1.0f && d[13] >= 1.0f) c.opaque_px += area;
    ++c.triangles;
  }
}

void cover_list(Coverage& c, const dashboard_scene::DrawList& l) {
  cover(c, l.base_vertices);
  cover(c, l.cut_vertices);
  cover(c, l.overlay_vertices);
  c.glyphs += l.base_glyphs.size() + l.overlay_glyphs.size();
}

void print_coverage(const char* kind, const dashboard_scene::Scene& scene) {
  const auto* cards = std::get_if<dashboard_scene::CardsScene>(&scene.content);
  if (!cards) return;
  std::printf("  %s scene: %zu cards%s\n", kind, cards->cards.size(), cards->flat_body ? ", flat dashboard open" : "");
  auto line = [](const std::string& name, const Coverage& c) {
    if (c.triangles == 0 && c.glyphs == 0) return;
    std::printf("    %-22s %8.0f px covered (%4.2f windows), %3.0f%% opaque, %6zu triangles, %5zu glyphs\n", name.c_str(),
                c.px, c.px / (double(kW) * kH), c.px > 0 ? 100 * c.opaque_px / c.px : 0.0, c.triangles, c.glyphs);
  };
  for (const dashboard_scene::TaggedBody& tb : cards->tagged) {
    if (!tb.body) continue;
    Coverage c;
    cover_list(c, *tb.body);
    line("overlay layer " + std::to_string(tb.tag), c);
  }
  if (cards->flat_body) {
    Coverage a, b;
    cover(a, cards->flat_body->base_vertices);
    cover(a, cards->flat_body->cut_vertices);
    a.glyphs = cards->flat_body->base_glyphs.size();
    cover(b, cards->flat_body->overlay_vertices);
    b.glyphs = cards->flat_body->overlay_glyphs.size();
    line("flat base", a);
    line("flat overlay", b);
  }
  Coverage card_content;
  for (const dashboard_scene::SceneCard& sc : cards->cards)
    if (sc.layer0) cover_list(card_content, *sc.layer0);
  line("card contents (own px)", card_content);
  if (cards->hud_body) {
    Coverage h;
    cover_list(h, *cards->hud_body);
    line("hud", h);
  }
}

void print_coverage(const char* kind, const body_picture::BodyPicture& picture) {
  std::printf("  %s picture:\n", kind);
  for (const auto* layer : {&picture.first, &picture.second}) {
    Coverage c;
    for (std::size_t i = 0; i + 2 < layer->rects.size(); i += 3) {
      const auto& a = layer->rects[i].position;
      const auto& b = layer->rects[i + 1].position;
      const auto& d = layer->rects[i + 2].position;
      const double area = std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2;
      c.px += area;
      if (layer->rects[i].colour[3] >= 1.0f) c.opaque_px += area;
      ++c.triangles;
    }
    double quad_px = 0;
    for (const body_picture::BodyQuad& q : layer->quads) quad_px += double(q.rect[2]) * q.rect[3];
    std::printf("    %-22s %8.0f px covered (%4.2f windows), %3.0f%% opaque, %6zu triangles, %5zu glyphs; %zu quads %0.f px\n",
                layer == &picture.first ? "body layer" : "floating layer", c.px, c.px / (double(kW) * kH),
                c.px > 0 ? 100 * c.opaque_px / c.px : 0.0, c.triangles, layer->glyphs.size(), layer->quads.size(), quad_px);
  }
}

enum Kind : std::size_t { kBare, kCylinder, kFlat, kBrowser, kKinds };
constexpr std::array<const char*, kKinds> kKindNames = {"bare", "cylinder", "flat", "browser"};

// Five rounds, each drawing every kind's frames in turn (the bare frame,
// the cylinder dragged, the flat dashboard scrolled, the browser); per
// kind the median over rounds of the round's median frame.
void BM_FrameKinds1600x900(benchmark::State& state) {
  const int rounds = 5;
  const int frames = std::getenv("BENCH_RENDER_FRAMES") ? std::max(1, std::atoi(std::getenv("BENCH_RENDER_FRAMES")))
                                                        : static_cast<int>(state.range(0));
  // The boot's and the host's lines stay off the report.
  std::fflush(stderr);
  const int saved = ::dup(2);
  if (std::FILE* null = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(null), 2);
    std::fclose(null);
  }
  KindsRig rig;
  std::string why;
  const bool opened = rig.open(why);
  std::fflush(stderr);
  if (saved >= 0) {
    ::dup2(saved, 2);
    ::close(saved);
  }
  if (!opened) return state.SkipWithError(why.c_str());
  std::array<std::vector<double>, kKinds> wall, cpu, other, ratio;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      std::array<std::vector<FrameCost>, kKinds> round;
      for (int i = 0; i < frames; ++i) round[kBare].push_back(rig.draw(rig.bare_frame()));
      rig.to_cylinder();
      rig.drag_start();
      for (int i = 0; i < frames; ++i) {
        rig.drag_step(i);
        round[kCylinder].push_back(rig.draw(rig.viewer_frame()));
      }
      std::shared_ptr<const dashboard_scene::Scene> cylinder_scene = rig.last_scene;
      rig.drag_end();
      if (!rig.to_flat()) return state.SkipWithError("the front card did not open flat");
      for (int i = 0; i < frames; ++i) {
        rig.scroll_step(i);
        rig.client().pump();
        round[kFlat].push_back(rig.draw(rig.viewer_frame()));
      }
      if (r == rounds - 1) {
        if (cylinder_scene) print_coverage("cylinder", *cylinder_scene);
        if (rig.last_scene) print_coverage("flat", *rig.last_scene);
      }
      if (!rig.to_browser()) return state.SkipWithError("the browser listing never landed");
      for (int i = 0; i < frames; ++i) round[kBrowser].push_back(rig.draw(rig.browser_frame()));
      if (r == rounds - 1 && rig.browser_picture()) print_coverage("browser", *rig.browser_picture());
      rig.client().viewer().browser.set_open(false);
      for (std::size_t k = 0; k < kKinds; ++k) {
        std::vector<double> w, c, o;
        for (const FrameCost& f : round[k]) {
          w.push_back(f.wall_ms);
          c.push_back(f.thread_cpu_ms);
          o.push_back(f.other_cpu_ms);
        }
        wall[k].push_back(median(w));
        cpu[k].push_back(median(c));
        other[k].push_back(median(o));
      }
      for (std::size_t k = 0; k < kKinds; ++k) ratio[k].push_back(wall[k].back() / wall[kBare].back());
    }
  }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("frame kinds at %ux%u, %u samples, load %.2f %.2f %.2f (median of %d rounds of %d frames)%s%s\n", kW, kH,
              rig.sample_count(), load[0], load[1], load[2], rounds, frames, rig.skips.empty() ? "" : ", skipping ",
              rig.skips.c_str());
  for (std::size_t k = 0; k < kKinds; ++k) {
    std::printf("  %-9s wall %7.2f ms  frame thread %6.2f ms  other threads %6.2f ms  x bare %5.2f  (rounds:", kKindNames[k],
                median(wall[k]), median(cpu[k]), median(other[k]), median(ratio[k]));
    for (double x : ratio[k]) std::printf(" %.2f", x);
    std::printf(")\n");
    const std::string n = kKindNames[k];
    state.counters[n + "_ms"] = median(wall[k]);
    if (k != kBare) state.counters[n + "_x"] = median(ratio[k]);
  }
  std::fflush(stdout);
}
BENCHMARK(BM_FrameKinds1600x900)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
