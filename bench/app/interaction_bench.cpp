// Interaction latency of the real client: the program itself (mock mode, the
// software rasteriser, a 1600 x 900 main window) on an Xvfb server of its
// own, driven by pointer clicks and keys typed at the server (xdotool, as the
// user-run tests drive it), and the server's pixels read back after every
// frame the program presents.
//
// A frame is one presented picture: the server's DAMAGE extension reports
// each present as a damaged rectangle, with the server's clock. Before each
// interaction the pointer rests on its target until the screen is quiet; the
// watched rectangle is read as the reference; the input goes out; then each
// frame after it is read back and compared:
//  - first change: the first frame that differs from the reference (more
//    than a few pixels: a pressed state, a progress state, the result);
//  - result: the last frame that still changed the picture noticeably
//    before it stayed put for 1.5 s (a caret's blink is below the bar).
// Both as frames after the input and as milliseconds on the server's clock
// from the moment the input was sent; beside them the program's CPU time
// over the measurement and the part of it the software rasteriser's workers
// (llvmpipe-N) spent. At start: the program's first frame
// and the first frame whose cylinder shows the cards' content (the grid's
// red bars on the front card), from the first frame.
//
// Target (idle machine, software rasteriser, 1600 x 900): the first change
// in the next frame, the result within 300 ms, the cards within 2 s of the
// first frame. Where the design itself asks for a longer animation, the
// target holds for what comes before and beside it: each row names that
// animation and its length ("anim") and prints the result less it ("ours"),
// and the target column judges "ours" against the 300 ms. Each figure is
// printed with the 1-minute load average taken when it was measured;
// figures taken under load say little.
//
//   bench_interaction [--rounds N] [--keep DIR] [--perf] [--start-only]
//                     [--frames TEXT] [--shared-cache DIR] [--env K=V]...
//
// --keep DIR keeps each round's folder (the program's log, and per
// interaction its frames' times, changes and presented rectangles (which
// window drew), and its reference, first-change and result pictures as PPM); --perf runs the program with DASH_PERF=1 (its
// own frame reports in that log; they cost a little); --start-only ends each
// round once the cards show content (the start's figure alone); --frames TEXT keeps
// every frame of the interactions whose names hold TEXT as well;
// --shared-cache DIR gives every round the same cache folder (the GL
// driver's shader cache): the first round fills it, the later ones start as
// a second run of the program on this machine does; --env K=V sets a
// variable of the program's (DASH_RENDER_INLINE=1, say) on top of the run's.
//
// Each round starts a fresh program (the issue is about first responses).
// Needs Xvfb, xdotool and the server's DAMAGE library (libXdamage.so.1, loaded
// at run time); exits 77 when one is missing.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "thread_figures.hpp"
#include "user_run.hpp"

// After the runs' helpers: Xlib's macros (None, Status, ...) would break
// the test framework's headers they include.
#include "screen_frames.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::have_tool;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::run_tool;
using namespace tavrin_client::screen_frames;

double load1() {
  std::ifstream f("/proc/loadavg");
  double v = -1;
  f >> v;
  return v;
}

// The CPU time (ms) the program's threads have used so far: all of them,
// and those of the software rasteriser's own workers (llvmpipe-N), which
// rasterise every frame the render thread submits.
struct CpuTime {
  double all = 0, raster = 0;
};
CpuTime cpu_of(pid_t pid) {
  CpuTime out;
  if (pid <= 0) return out;
  const double tick_ms = tavrin_client::thread_figures::tick_ms();
  for (const auto& [tid, t] : tavrin_client::thread_figures::of_threads(pid)) {
    const double ms = double(t.ticks) * tick_ms;
    out.all += ms;
    if (t.name.starts_with("llvmpipe")) out.raster += ms;
  }
  return out;
}

struct Figure {
  std::string name;
  std::optional<int> first_frames, result_frames;
  std::optional<long> first_ms, result_ms;
  double load = 0;
  int frames = 0;
  // The program's CPU time over the measurement, and the rasteriser's part.
  double cpu_ms = 0, raster_ms = 0;
  // The boot's row: the cards' content is its result, its own target.
  bool boot = false;
};

// Waits until the picture in `r` has not changed noticeably for `quiet`
// (or `limit` passed).
void settle(ServerScreen& s, const Rect& r, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  s.drop_frames();
  Picture prev = s.grab(r);
  auto last = Clock::now();
  while (Clock::now() < end && Clock::now() - last < quiet) {
    if (!s.next_frame(std::min(end, last + quiet))) continue;
    s.drop_frames();
    Picture now = s.grab(r);
    if (differing(now, prev) > 64) last = Clock::now();
    prev = std::move(now);
  }
}

// Where a kept round writes each interaction's frames (their times and
// changes, one line each) and its reference, first-change and result
// pictures; empty: nowhere.
fs::path g_keep;
// The program's own frame reports (DASH_PERF=1) in its standard error.
bool g_perf = false;
// The start alone: a round ends once the cards show content.
bool g_start_only = false;
// Every frame of the interactions whose names hold this text is kept too.
std::string g_frames_of;
// A cache folder shared by the rounds (the GL driver's shader cache): the
// first round fills it, the later ones start as a second run of the program
// on the same machine does. Empty: each round has a fresh one.
fs::path g_cache;
// Variables given on the command line (--env K=V), on top of the run's.
std::map<std::string, std::string> g_env;

std::string file_name(const std::string& name) {
  std::string out;
  for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return out;
}

// One interaction: the reference read, `act` sent, the frames after it.
Figure measure(ServerScreen& s, pid_t pid, const std::string& name, const Rect& r, const std::function<void()>& act) {
  Figure f;
  const CpuTime cpu0 = cpu_of(pid);
  f.name = name;
  const Picture ref = s.grab(r);
  s.drop_frames();
  const Time t0 = s.server_now();
  const auto start = Clock::now();
  act();
  Picture prev = ref;
  std::optional<Clock::time_point> last_change;
  std::ofstream log;
  Picture first_pic, result_pic;
  if (!g_keep.empty()) log.open(g_keep / (file_name(name) + ".frames.txt"));
  for (;;) {
    const auto now = Clock::now();
    if (now - start > 12s) break;
    if (!f.first_ms && now - start > 5s) break;
    if (last_change && now - *last_change > 1500ms) break;
    const auto t = s.next_frame(std::min(start + 12s, now + 200ms));
    if (!t) continue;
    ++f.frames;
    const Picture p = s.grab(r);
    const long ms = long(*t) - long(t0);
    const std::size_t from_ref = differing(p, ref), from_prev = differing(p, prev);
    if (!g_keep.empty() && !g_frames_of.empty() && name.find(g_frames_of) != std::string::npos)
      write_ppm(g_keep / (file_name(name) + ".frame-" + std::to_string(f.frames) + ".ppm"), p);
    if (log.is_open()) log << "frame " << f.frames << " at " << ms << " ms: " << from_ref << " px from the reference, "
                           << from_prev << " from the frame before; presented " << s.last_box().w << "x"
                           << s.last_box().h << "+" << s.last_box().x << "+" << s.last_box().y << "\n";
    if (!f.first_ms && from_ref > 16) {
      f.first_frames = f.frames;
      f.first_ms = ms;
      last_change = Clock::now();
      if (!g_keep.empty()) first_pic = p;
    }
    if (f.first_ms && from_prev > 64) {
      f.result_frames = f.frames;
      f.result_ms = ms;
      last_change = Clock::now();
      if (!g_keep.empty()) result_pic = p;
    }
    prev = p;
  }
  if (!g_keep.empty()) {
    write_ppm(g_keep / (file_name(name) + ".0-reference.ppm"), ref);
    if (!first_pic.px.empty()) write_ppm(g_keep / (file_name(name) + ".1-first.ppm"), first_pic);
    if (!result_pic.px.empty()) write_ppm(g_keep / (file_name(name) + ".2-result.ppm"), result_pic);
  }
  if (f.first_ms && !f.result_ms) {
    f.result_frames = f.first_frames;
    f.result_ms = f.first_ms;
  }
  f.load = load1();
  const CpuTime cpu1 = cpu_of(pid);
  f.cpu_ms = cpu1.all - cpu0.all;
  f.raster_ms = cpu1.raster - cpu0.raster;
  return f;
}

// The animation each interaction's design asks for, and its length: the
// part of the result that is the design's, not a delay of ours. The result
// less it is what the program spends before and beside the animation.
struct DesignAnimation {
  const char* interaction;
  const char* animation;
  long ms;
};
constexpr DesignAnimation kDesignAnimations[] = {
    // The card appearance: a new card's presence tween, 250 ms smoothstep.
    {"start: cards show content", "card appearance", 250},
    // The deck's `push` slide transition, 320 ms once the fresh capture lands.
    // The deck ticks no slide while its transition runs, so the Studio's card
    // canvas adopts its first layout (drawn for the first time by that
    // switch) when the push has ended, and animates it then: the cards glide
    // and fade in over 0.52 s, the links fade in from 0.52 s to 0.88 s.
    {"slide switch: Studio", "push, then canvas", 320 + 880},
    {"slide switch: Dashboards", "deck push", 320},
    // The layout transition between the cylinder and the grid: 440 ms smoothstep.
    {"cards: grid layout", "layout transition", 440},
    {"cards: ring layout", "layout transition", 440},
    // The open tween of a card going flat: 450 ms for a complete open.
    {"open the front card flat", "open tween", 450},
    // The table <-> chart split transition: 0.57 s smootherstep.
    {"view toggle: chart", "split transition", 570},
    {"view toggle: grid", "split transition", 570},
    // A popup menu opens at once.
    {"strip menu (⋯)", "-", 0},
    // The dialog's FloatingFrame fades in over 0.15 s and out over 0.1 s.
    {"Configure view", "frame fade in", 150},
    {"Submit", "frame fade out", 100},
    // The browser's FloatingFrame in its own window: 0.15 s in, 0.1 s out.
    {"browser: B opens", "frame fade in", 150},
    {"browser: Esc closes", "frame fade out", 100},
    // The pane fades out where it stands (0.25 s, the layout's closing
    // fade) and leaves only when that ends; then the panes left behind
    // re-lay out over the space it held (0.44 s) while its own window opens
    // beside them.
    {"pop-out", "fade out + relayout", 690},
};

const DesignAnimation* design_of(const std::string& name) {
  for (const DesignAnimation& d : kDesignAnimations)
    if (name == d.interaction) return &d;
  return nullptr;
}

std::string cell(const std::optional<int>& frames, const std::optional<long>& ms) {
  if (!ms) return "     -        -";
  char b[64];
  std::snprintf(b, sizeof b, "%6d %8ld", *frames, *ms);
  return b;
}

// The target: the first change in the next frame and the result within
// 300 ms beyond the design's animation (the cards within 2 s).
bool misses(const Figure& f) {
  if (f.boot) return !f.result_ms || *f.result_ms > 2000;
  const DesignAnimation* d = design_of(f.name);
  const long anim = d != nullptr ? d->ms : 0;
  return !f.first_frames || *f.first_frames > 1 || !f.result_ms || *f.result_ms - anim > 300;
}

void print(const std::vector<Figure>& figures) {
  std::printf("%-28s %15s %15s %6s %8s %8s %6s %-6s %-18s %6s %6s\n", "interaction", "first: frames ms",
              "result: frames ms", "frames", "cpu ms", "raster", "load1", "target", "design animation", "anim",
              "ours");
  for (const Figure& f : figures) {
    // The result less the design's animation; "-" without a result.
    const DesignAnimation* d = design_of(f.name);
    char ours[32] = "-";
    if (d != nullptr && f.result_ms) std::snprintf(ours, sizeof ours, "%ld", *f.result_ms - d->ms);
    std::printf("%-28s %s %s %6d %8.0f %8.0f %6.2f %-6s %-18s %6ld %6s\n", f.name.c_str(),
                cell(f.first_frames, f.first_ms).c_str(), cell(f.result_frames, f.result_ms).c_str(), f.frames,
                f.cpu_ms, f.raster_ms, f.load, misses(f) ? "MISS" : "ok", d ? d->animation : "?", d ? d->ms : 0L,
                ours);
  }
  std::fflush(stdout);
}

// Where the main window (1600 x 900, scale 1) draws what is clicked.
struct Point {
  int x, y;
};
constexpr Point kStudio{42, 530}, kDashboards{42, 358};
constexpr Point kGridLayout{802, 876}, kRingLayout{772, 876};
constexpr Point kFrontCard{840, 390};
// The open dashboard's first pane: its view toggles (chart, grid), its
// strip's ⋯ and that menu's first entry (Configure…), the dialog's Submit,
// the pane's pop-out button.
constexpr Point kChartToggle{964, 115}, kGridToggle{916, 115};
constexpr Point kStripMenu{932, 79}, kConfigureEntry{978, 99}, kSubmit{1260, 750};
constexpr Point kPopOut{977, 79};
constexpr Point kTitle{600, 22};

class Round {
 public:
  Round(const fs::path& dir) : dir_(dir) {}

  std::vector<Figure> run() {
    std::vector<Figure> out;
    std::string failed;
    std::optional<Time> started;
    std::map<std::string, std::string> vars{{"LIBGL_ALWAYS_SOFTWARE", "1"}};
    if (g_perf) vars["DASH_PERF"] = "1";
    // The driver keeps its shaders under MESA_SHADER_CACHE_DIR when it is set,
    // which a program run sets to the test suite's cache: a round names its
    // own folder (the run's private cache home) or the shared one.
    if (!g_cache.empty()) {
      vars["XDG_CACHE_HOME"] = g_cache.string();
      vars["MESA_SHADER_CACHE_DIR"] = g_cache.string();
    } else {
      vars["MESA_SHADER_CACHE_DIR"] = (dir_ / "cache").string();
    }
    for (const auto& [k, v] : g_env) vars[k] = v;
    ProgramOnDisplay program(dir_, false, vars, [&](const std::string& display) {
      failed = screen_.open(display);
      if (failed.empty()) started = screen_.server_now();
    });
    // The connection closes before the program's server stops.
    struct Closer {
      ServerScreen& s;
      ~Closer() { s.close(); }
    } closer{screen_};
    if (!failed.empty() || !program.started()) {
      std::fprintf(stderr, "bench_interaction: %s\n", failed.empty() ? "the program did not start" : failed.c_str());
      return out;
    }
    program_ = &program;
    // The start: the first frame of the main window, then its cards' content.
    Figure boot;
    boot.name = "start: cards show content";
    const CpuTime boot_cpu0 = cpu_of(program.pid());
    boot.boot = true;
    std::optional<Time> first;
    const auto end = Clock::now() + 60s;
    int frames = 0;
    while (Clock::now() < end) {
      const auto t = screen_.next_frame(end);
      if (!t) break;
      if (!main_) {
        const std::string id = program.window("^dashboard ");
        if (!id.empty()) {
          if (auto g = program.geometry(id)) main_ = Rect{g->x, g->y, g->width, g->height};
        }
        if (!main_) continue;
      }
      const Picture p = screen_.grab(*main_);
      if (!first) {
        if (uniform(p)) continue;
        first = *t;
        boot.first_ms = long(*t) - long(*started);
        boot.first_frames = 0;
      }
      ++frames;
      if (red_pixels(p, Rect{120, 120, main_->w - 160, 560}) >= 300) {
        boot.result_ms = long(*t) - long(*first);
        boot.result_frames = frames;
        break;
      }
    }
    boot.frames = frames;
    boot.load = load1();
    const CpuTime boot_cpu1 = cpu_of(program.pid());
    boot.cpu_ms = boot_cpu1.all - boot_cpu0.all;
    boot.raster_ms = boot_cpu1.raster - boot_cpu0.raster;
    out.push_back(boot);
    if (!main_) {
      std::fprintf(stderr, "bench_interaction: no main window\n%s\n", program.log().c_str());
      return out;
    }
    std::printf("  (start to first frame: %ld ms, load1 %.2f)\n", boot.first_ms.value_or(-1), boot.load);
    if (g_start_only) return out;
    settle(screen_, *main_, 1500ms, 15s);

    out.push_back(click("slide switch: Studio", kStudio));
    out.push_back(click("slide switch: Dashboards", kDashboards));
    out.push_back(click("cards: grid layout", kGridLayout));
    out.push_back(click("cards: ring layout", kRingLayout));
    out.push_back(click("open the front card flat", kFrontCard));
    out.push_back(click("view toggle: chart", kChartToggle));
    out.push_back(click("view toggle: grid", kGridToggle));
    out.push_back(click("strip menu (⋯)", kStripMenu));
    out.push_back(click("Configure view", kConfigureEntry));
    out.push_back(click("Submit", kSubmit));
    out.push_back(key("browser: B opens", "b", screen_.screen()));
    // The browser's own window holds the keyboard with its search field
    // focused: "b" would type into the field; Escape closes it.
    out.push_back(key("browser: Esc closes", "Escape", screen_.screen()));
    out.push_back(click("pop-out", kPopOut, screen_.screen()));
    program_ = nullptr;
    return out;
  }

 private:
  void rest_at(const Point& p) {
    run_tool(program_->display(), {"xdotool", "mousemove", "--sync", std::to_string(main_->x + p.x),
                                   std::to_string(main_->y + p.y)});
    settle(screen_, screen_.screen(), 1000ms, 8s);
  }
  Figure click(const std::string& name, const Point& p, std::optional<Rect> watch = std::nullopt) {
    rest_at(p);
    return measure(screen_, program_->pid(), name, watch.value_or(*main_),
                   [&] { run_tool(program_->display(), {"xdotool", "click", "1"}); });
  }
  Figure key(const std::string& name, const std::string& k, const Rect& watch) {
    settle(screen_, screen_.screen(), 1000ms, 8s);
    return measure(screen_, program_->pid(), name, watch, [&] { run_tool(program_->display(), {"xdotool", "key", k}); });
  }

  fs::path dir_;
  ServerScreen screen_;
  ProgramOnDisplay* program_ = nullptr;
  std::optional<Rect> main_;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::optional<fs::path> keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
    else if (a == "--perf") g_perf = true;
    else if (a == "--start-only") g_start_only = true;
    else if (a == "--shared-cache" && i + 1 < argc) g_cache = fs::absolute(argv[++i]);
    else if (a == "--env" && i + 1 < argc && std::strchr(argv[i + 1], '=') != nullptr) {
      const std::string kv = argv[++i];
      g_env[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
    }
    else if (a == "--frames" && i + 1 < argc) g_frames_of = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_interaction [--rounds N] [--keep DIR] [--perf] [--start-only] [--frames TEXT] [--shared-cache DIR] [--env K=V]...\n");
      return 2;
    }
  }
  if (::access("/usr/bin/Xvfb", X_OK) != 0 || !have_tool("xdotool")) {
    std::fprintf(stderr, "bench_interaction: needs Xvfb and xdotool\n");
    return 77;
  }
  std::printf("bench_interaction: %s, mock mode, LIBGL_ALWAYS_SOFTWARE=1, 1600x900, %d round(s); ms on the "
              "server's clock from the input; frames = presents after it\n",
              TAVRIN_CLIENT_BINARY, rounds);
  std::map<std::string, std::vector<Figure>> all;
  std::vector<std::string> order;
  bool any = false;
  for (int r = 0; r < rounds; ++r) {
    fs::path dir;
    if (keep) {
      dir = *keep / ("round-" + std::to_string(r + 1));
      fs::remove_all(dir);
      fs::create_directories(dir);
      g_keep = dir;
    } else {
      std::string tmpl = (fs::temp_directory_path() / "bench-interaction-XXXXXX").string();
      if (::mkdtemp(tmpl.data()) == nullptr) return 1;
      dir = tmpl;
    }
    std::printf("round %d (load1 %.2f at start)\n", r + 1, load1());
    const std::vector<Figure> figures = Round(dir).run();
    print(figures);
    for (const Figure& f : figures) {
      if (!all.contains(f.name)) order.push_back(f.name);
      all[f.name].push_back(f);
      any = true;
    }
    if (!keep) fs::remove_all(dir);
  }
  if (!any) return 1;
  if (rounds > 1) {
    // The median round of each figure by its result (each row keeps its own
    // load average).
    std::printf("median of %d rounds (by result ms)\n", rounds);
    std::vector<Figure> med;
    for (const std::string& name : order) {
      std::vector<Figure> v = all[name];
      std::sort(v.begin(), v.end(),
                [](const Figure& a, const Figure& b) { return a.result_ms.value_or(1 << 30) < b.result_ms.value_or(1 << 30); });
      med.push_back(v[v.size() / 2]);
    }
    print(med);
  }
  return 0;
}
