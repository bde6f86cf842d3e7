// The whole client driven as a user drives it, shared by the user-run
// tests and the interaction benchmark: the program on an X server of its own
// (optionally with openbox), the tools that type and click at the server
// (xdotool) and read its screen back (straight from the server), and the
// main window's geometry.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "program_start.hpp"

namespace tavrin_client::user_run {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrin_client::program_run::PrivateDisplay;
using tavrin_client::program_run::stop_child;

// A tool's run: its exit code and what it wrote to standard output.
struct ToolRun {
  int code = -1;
  std::string out;
};

// Runs a tool (xdotool, xprop, xwininfo) at `display`. A tool that has not
// ended within `limit` is killed and fails the test, naming it: a tool
// waiting on something that never comes (a pointer that does not move, a
// server held by another client) would otherwise hold the run until the
// suite's time-out, with nothing said of what it waited for. The slowest
// tool asked for here, xdotool's `--sync` move, gives up by itself after
// 15 s.
inline ToolRun run_tool(const std::string& display, std::vector<std::string> args,
                        std::chrono::milliseconds limit = 60s) {
  ToolRun r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  std::vector<std::string> env_texts{"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, so that a stopped tool takes whatever it started
  // with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return r;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  const auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
  };
  bool timed_out = false;
  char buf[65536];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  // The tool closed its output; it ends a moment later.
  while (!timed_out && ::waitpid(pid, &status, WNOHANG) != pid) {
    if (left_ms() == 0) {
      timed_out = true;
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  if (timed_out) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    ADD_FAILURE() << "`" << line << "` had not ended after " << limit.count() << " ms; it was stopped";
    return r;
  }
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

// Where the display's pointer is; none when xdotool did not say.
inline std::optional<std::pair<int, int>> pointer_at(const std::string& display) {
  std::istringstream in(run_tool(display, {"xdotool", "getmouselocation", "--shell"}).out);
  std::optional<int> x, y;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
  }
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// The display's pointer moved to (x, y) of the screen, once it is there.
// xdotool's --sync waits for the pointer to leave where it was, so a move
// to where it already rests would wait on (15 s seen, each time a run
// rested the pointer on one spot twice in a row): none is sent then.
inline void move_pointer(const std::string& display, int x, int y) {
  if (pointer_at(display) == std::pair{x, y}) return;
  run_tool(display, {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

inline bool have_tool(const char* name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

// A picture of the screen (or of one window): RGBA rows.
struct Shot {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  struct Px {
    int r = 0, g = 0, b = 0;
  };
  Px at(int x, int y) const {
    if (x < 0 || y < 0 || std::uint32_t(x) >= width || std::uint32_t(y) >= height) return {};
    const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// The dark pixels (text, lines) of a rectangle of a picture: the words of
// a window's empty state, a pane's grid; a blank window has none.
inline std::size_t dark_pixels(const Shot& shot, int x, int y, int width, int height) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.r < 190 && p.g < 190 && p.b < 190) ++n;
    }
  return n;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Reads `area` of drawable `id` of `display` (its root when 0; when `area`
// is none, the whole root, or as much of a window as lies on the screen)
// straight from the server (GetImage, ZPixmap), in this process: a screen
// a step is waited on is read many times a second, and a reading tool
// started each time, the whole screen piped through it, spent more of a
// small machine's time than the program it watched. The parts of `area`
// off the drawable read black, as `Shot::at` answers past its edges.
inline std::optional<Shot> read_pixels(const std::string& display, std::uint32_t id,
                                       const std::optional<Geometry>& area = std::nullopt) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const auto done = [&](std::optional<Shot> shot) {
    xcb_disconnect(c);
    return shot;
  };
  if (xcb_connection_has_error(c)) return done(std::nullopt);
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen == nullptr) return done(std::nullopt);
  const xcb_drawable_t drawable = id == 0 ? screen->root : id;
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), nullptr);
  if (size == nullptr) return done(std::nullopt);
  const Geometry whole{0, 0, size->width, size->height};
  std::free(size);
  Geometry want = whole;
  if (area) {
    want = *area;
  } else if (drawable != screen->root) {
    // A window reads as much of it as lies on the screen (a window's
    // parts off it cannot be read).
    xcb_translate_coordinates_reply_t* on = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, drawable, screen->root, 0, 0), nullptr);
    if (on == nullptr) return done(std::nullopt);
    const int left = std::max(0, -on->dst_x), top = std::max(0, -on->dst_y);
    want = {left, top, std::min(whole.width, screen->width_in_pixels - on->dst_x) - left,
            std::min(whole.height, screen->height_in_pixels - on->dst_y) - top};
    std::free(on);
  }
  if (want.width <= 0 || want.height <= 0) return done(std::nullopt);
  // What of `want` lies on the drawable.
  const int x0 = std::max(want.x, 0), y0 = std::max(want.y, 0);
  const int x1 = std::min(want.x + want.width, whole.width), y1 = std::min(want.y + want.height, whole.height);
  Shot shot;
  shot.width = std::uint32_t(want.width);
  shot.height = std::uint32_t(want.height);
  shot.rgba.assign(std::size_t(shot.width) * shot.height * 4, 0);
  for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
  if (x1 <= x0 || y1 <= y0) return done(std::move(shot));
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(x0), std::int16_t(y0), std::uint16_t(x1 - x0),
                    std::uint16_t(y1 - y0), ~0u),
      nullptr);
  if (image == nullptr) return done(std::nullopt);
  // The pixel format of the image's depth, and its visual's channels (a
  // pixmap has none: the screen's own visual).
  int bpp = 0, pad = 32;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == image->depth) bpp = f.data->bits_per_pixel, pad = f.data->scanline_pad;
  const xcb_visualid_t visual = image->visual != 0 ? image->visual : screen->root_visual;
  const xcb_visualtype_t* type = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !type; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == visual) type = v.data;
  const std::size_t w = std::size_t(x1 - x0), h = std::size_t(y1 - y0), step = std::size_t(bpp) / 8;
  const std::size_t line = (w * std::size_t(bpp) + std::size_t(pad) - 1) / std::size_t(pad) * std::size_t(pad) / 8;
  const std::uint8_t* data = xcb_get_image_data(image);
  // A GL window may have a DirectColor visual: its pixels are read by the
  // channel masks as a TrueColor one's (the server's default ramps are the
  // identity).
  const bool channels = type != nullptr && (type->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                            type->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
  const bool readable = channels && (bpp == 24 || bpp == 32) &&
                        std::size_t(xcb_get_image_data_length(image)) >= line * h;
  if (!readable) {
    std::free(image);
    return done(std::nullopt);
  }
  const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  // Each channel's mask, its shift and its largest value, found once.
  struct Channel {
    std::uint32_t mask = 0, top = 1;
    int shift = 0;
  };
  const auto channel_of = [](std::uint32_t mask) {
    Channel c{mask, 1, 0};
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1u) == 0) ++c.shift;
    c.top = mask >> c.shift;
    return c;
  };
  const Channel red = channel_of(type->red_mask), green = channel_of(type->green_mask),
                blue = channel_of(type->blue_mask);
  const auto channel = [](std::uint32_t v, const Channel& c) {
    return std::uint8_t(((v & c.mask) >> c.shift) * 255u / c.top);
  };
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = data + y * line;
    std::uint8_t* out = shot.rgba.data() + ((std::size_t(y0 - want.y) + y) * shot.width + std::size_t(x0 - want.x)) * 4;
    for (std::size_t x = 0; x < w; ++x, row += step, out += 4) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < step; ++k) v |= std::uint32_t(row[k]) << (8 * (lsb ? k : step - 1 - k));
      out[0] = channel(v, red);
      out[1] = channel(v, green);
      out[2] = channel(v, blue);
    }
  }
  std::free(image);
  return done(std::move(shot));
}

// The screen of `display` (its root window, "root"), or the whole of one
// window (its id, as xdotool gives it).
inline std::optional<Shot> capture(const std::string& display, const std::string& window = "root") {
  if (window == "root") return read_pixels(display, 0);
  char* end = nullptr;
  const unsigned long id = std::strtoul(window.c_str(), &end, 0);
  if (end == window.c_str() || *end != '\0' || id == 0) return std::nullopt;
  return read_pixels(display, std::uint32_t(id));
}

// The first mapped window of `display` whose title matches `pattern` (a
// regular expression, as xdotool reads it); empty when none.
inline std::string find_window(const std::string& display, const std::string& pattern) {
  const ToolRun r = run_tool(display, {"xdotool", "search", "--onlyvisible", "--name", pattern});
  std::istringstream in(r.out);
  std::string id;
  in >> id;
  return id;
}

// Where window `id` of `display` lies on the screen.
inline std::optional<Geometry> window_geometry(const std::string& display, const std::string& id) {
  if (id.empty()) return std::nullopt;
  const ToolRun r = run_tool(display, {"xdotool", "getwindowgeometry", "--shell", id});
  Geometry g;
  std::istringstream in(r.out);
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    const int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X") g.x = v, any = true;
    if (k == "Y") g.y = v;
    if (k == "WIDTH") g.width = v;
    if (k == "HEIGHT") g.height = v;
  }
  return any ? std::optional<Geometry>(g) : std::nullopt;
}

// What the screen shows of a window's rectangle (read from the root: a
// window read by its own id can come back black on a server without a
// compositor).
inline std::optional<Shot> capture_area(const std::string& display, const Geometry& g) {
  return read_pixels(display, 0, g);
}

// The program's run: its process, its display's tools and its log.
class ProgramOnDisplay {
 public:
  // Why a run cannot start here, or empty.
  static std::string tools_missing() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || !have_tool("xdotool"))
      return "needs Xvfb and xdotool (scripts/setup.sh installs them)";
    return {};
  }
  // `extra`: variables on top of the run's (TAVRIN_LIVE=0, mock mode);
  // `before_start`: called with the display once it (and its window
  // manager) is up, before the program starts.
  ProgramOnDisplay(const fs::path& dir, bool window_manager, std::map<std::string, std::string> extra = {},
                   const std::function<void(const std::string&)>& before_start = {})
      : dir_(dir) {
    if (display_.name().empty()) return;
    if (window_manager) {
      std::vector<std::string> args{"openbox"};
      std::vector<char*> argv{args[0].data(), nullptr};
      std::string env_text = "DISPLAY=" + display_.name();
      std::string home = "HOME=" + dir.string();
      std::vector<char*> envp{env_text.data(), home.data(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      if (posix_spawnp(&wm_, "openbox", &actions, nullptr, argv.data(), envp.data()) != 0) wm_ = 0;
      posix_spawn_file_actions_destroy(&actions);
      // The window manager owns the screen before the first window maps.
      for (int i = 0; i < 100; ++i) {
        if (run_tool(display_.name(), {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
            std::string::npos)
          break;
        std::this_thread::sleep_for(50ms);
      }
    }
    if (before_start) before_start(display_.name());
    extra.emplace("TAVRIN_LIVE", "0");
    started_ = tavrin_client::program_run::start_program(dir, extra, display_);
  }
  ~ProgramOnDisplay() {
    if (started_.pid > 0) stop_child(started_.pid, 10s);
    // openbox has 5 s to end on SIGTERM, then is killed: nothing it does
    // on the way out matters to a run, and a wait without end would hold
    // the test until the suite's time-out with nothing said.
    if (wm_ > 0 && !stop_child(wm_, 5s)) std::fprintf(stderr, "[run] openbox was killed: it had not ended on SIGTERM\n");
  }
  bool started() const { return started_.pid > 0; }
  pid_t pid() const { return started_.pid; }
  const std::string& display() const { return display_.name(); }
  std::string log() const { return tavrin_client::program_run::read_text(started_.err_path); }
  // Waits until the log holds `text` (at least `count` times).
  bool wait_log(const std::string& text, std::chrono::milliseconds limit, std::size_t count = 1) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string l = log();
      std::size_t n = 0;
      for (std::size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
      if (n >= count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // The first mapped window whose title matches `pattern` (a regular
  // expression, as xdotool reads it).
  std::string window(const std::string& pattern) const { return find_window(display(), pattern); }
  // Waits for such a window; empty when none came within `limit`.
  std::string wait_window(const std::string& pattern, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string id = window(pattern);
    while (id.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      id = window(pattern);
    }
    return id;
  }
  // The window of that title however the window manager holds it (its
  // frame may keep the client from counting as visible); the last found.
  std::string any_window(const std::string& pattern) const {
    const ToolRun r = run_tool(display(), {"xdotool", "search", "--name", pattern});
    std::istringstream in(r.out);
    std::string id, last;
    while (in >> id) last = id;
    return last;
  }
  std::optional<Geometry> geometry(const std::string& id) const { return window_geometry(display(), id); }
  // A click at (x, y) of window `id`'s content, after the pointer rested
  // there (the program sees the move before the press).
  void click(const Geometry& g, int x, int y) const {
    move_pointer(display(), g.x + x, g.y + y);
    std::this_thread::sleep_for(250ms);
    run_tool(display(), {"xdotool", "click", "1"});
  }
  // The pointer to (x, y) of the screen; a press or release of its first
  // button where it is.
  void move(int x, int y) const { move_pointer(display(), x, y); }
  void button(bool down) const { run_tool(display(), {"xdotool", down ? "mousedown" : "mouseup", "1"}); }
  void key(const std::string& name) const { run_tool(display(), {"xdotool", "key", name}); }
  std::string focus() const {
    std::istringstream in(run_tool(display(), {"xdotool", "getwindowfocus"}).out);
    std::string id;
    in >> id;
    return id;
  }
  // Waits until window `id` holds the keys: a window just opened, raised or
  // clicked takes them from the window manager (or the program, without
  // one) some frames later, and a key sent before goes to the window that
  // had them. Whether it did within `limit`.
  bool wait_focus(const std::string& id, std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!id.empty()) {
      if (focus() == id) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // Key `name` (as xdotool names keys) pressed in window `id`, once that
  // window holds the keys; false, and nothing sent, when it never did.
  bool key_in(const std::string& id, const std::string& name) const {
    if (!wait_focus(id)) return false;
    key(name);
    return true;
  }
  // Waits until window `id` is mapped and viewable (a click sent before it
  // is lands on whatever lies beneath); whether it was within `limit`.
  bool wait_shown(const std::string& id, std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!id.empty()) {
      if (run_tool(display(), {"xwininfo", "-id", id}).out.find("IsViewable") != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // Window `id`'s title, as the window manager reads it.
  std::string title(const std::string& id) const {
    std::string t = run_tool(display(), {"xdotool", "getwindowname", id}).out;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
  }
  // Waits until no mapped window's title matches `pattern` (a window just
  // closed leaves the screen some frames later); whether none did within
  // `limit`.
  bool wait_no_window(const std::string& pattern, std::chrono::milliseconds limit = 10s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!window(pattern).empty()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }
  // The pixels at which two readings of one rectangle differ (a channel
  // apart by more than 24); every pixel when their sizes differ.
  static std::size_t differing(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height) return std::size_t(std::max(a.width * a.height, b.width * b.height));
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 24) {
          ++n;
          break;
        }
    return n;
  }
  // What the screen shows at `area` once three readings in a row, 300 ms
  // apart, differ at no more than `noise` pixels (a caret's blink); none
  // when they never did within `limit`. Two alone can agree while a busy
  // machine holds the program mid-fade.
  std::optional<Shot> steady(const Geometry& area, std::size_t noise = 60,
                             std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<Shot> last = capture_area(display(), area);
    int agreeing = 0;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(300ms);
      std::optional<Shot> next = capture_area(display(), area);
      agreeing = last && next && differing(*last, *next) <= noise ? agreeing + 1 : 0;
      if (agreeing >= 2) return next;
      last = std::move(next);
    }
    return std::nullopt;
  }
  // What the screen shows at `area` once `step` (a click, a key) has been
  // drawn there: a reading that differs from the one before the step at
  // more than `least` pixels, then, once steady as above (a dialog's fade,
  // a slide's push over), the steady reading. Something else in the area
  // may never rest (a clock ticking in a list, a caret in a tall field,
  // read slowly on a busy machine): after `settle` the last reading since
  // the change stands. None when no change came within `limit`.
  std::optional<Shot> after_step(const Geometry& area, const std::function<void()>& step, std::size_t least = 200,
                                 std::size_t noise = 60, std::chrono::milliseconds limit = 20s,
                                 std::chrono::milliseconds settle = 8s) const {
    const std::optional<Shot> before = capture_area(display(), area);
    step();
    if (!before) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<Shot> changed;
    for (;;) {
      changed = capture_area(display(), area);
      if (changed && differing(*before, *changed) > least) break;
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(150ms);
    }
    if (std::optional<Shot> rest = steady(area, noise, settle)) return rest;
    std::optional<Shot> last = capture_area(display(), area);
    return last ? last : changed;
  }

 private:
  fs::path dir_;
  PrivateDisplay display_;
  pid_t wm_ = 0;
  tavrin_client::program_run::StartedProgram started_;
};

// Takes pictures until `ready` holds for one or `limit` has passed, and
// answers the last. A loaded machine draws the same frames later than an
// idle one: the fixed waits before a check are the least a step takes, and
// this takes up what a slow machine adds.
inline std::optional<Shot> capture_until(const std::function<std::optional<Shot>()>& take,
                                         const std::function<bool(const Shot&)>& ready,
                                         std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<Shot> shot = take();
  while (!(shot && ready(*shot)) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(250ms);
    shot = take();
  }
  return shot;
}

// Takes pictures, 300 ms apart, until two in a row are `same` (or `limit`
// has passed), and answers the last: a reading to compare later ones with
// must not catch a frame still on its way (a busy machine's screen trails
// the program's frames), and no single reading tells that it did not.
inline std::optional<Shot> capture_steady(const std::function<std::optional<Shot>()>& take,
                                          const std::function<bool(const Shot&, const Shot&)>& same,
                                          std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<Shot> last = take();
  for (;;) {
    if (std::chrono::steady_clock::now() >= until) return last;
    std::this_thread::sleep_for(300ms);
    std::optional<Shot> next = take();
    if (last && next && last->width == next->width && last->height == next->height && same(*last, *next))
      return next;
    last = std::move(next);
  }
}

// The same for the picture of `window`.
inline std::optional<Shot> capture_when(const ProgramOnDisplay& run, const std::string& window,
                                        const std::function<bool(const Shot&)>& ready,
                                        std::chrono::milliseconds limit = 20s) {
  return capture_until([&] { return capture(run.display(), window); }, ready, limit);
}

// What the screen shows of a window's rectangle once two readings in a row
// are `same`.
inline std::optional<Shot> capture_area_steady(const ProgramOnDisplay& run, const Geometry& g,
                                               const std::function<bool(const Shot&, const Shot&)>& same,
                                               std::chrono::milliseconds limit = 20s) {
  return capture_steady([&] { return capture_area(run.display(), g); }, same, limit);
}

// The same for what the screen shows of a window's rectangle.
inline std::optional<Shot> capture_area_when(const ProgramOnDisplay& run, const Geometry& g,
                                             const std::function<bool(const Shot&)>& ready,
                                             std::chrono::milliseconds limit = 20s) {
  return capture_until([&] { return capture_area(run.display(), g); }, ready, limit);
}

// Whether a picture matches a picture file, every channel within 3, but
// for the `unsteady` parts (those that differ from run to run).
inline bool same_as_picture(const Shot& shot, const std::string& path,
                            std::span<const tavrin_client::program_run::UnsteadyArea> unsteady = {}) {
  namespace pr = tavrin_client::program_run;
  std::vector<std::uint8_t> want;
  std::uint32_t w = 0, h = 0;
  if (!gpu_testing::read_png(path, want, w, h) || w != shot.width || h != shot.height) return false;
  // A picture of the whole main window leaves its clock line out.
  std::vector<pr::UnsteadyArea> masks(unsteady.begin(), unsteady.end());
  if (w == pr::kMainWidth && h == pr::kMainHeight) masks.push_back(pr::kClockLine);
  const auto kept = [&](std::uint32_t x, std::uint32_t y) {
    for (const auto& a : masks)
      if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) return false;
    return true;
  };
  for (std::size_t i = 0; i < want.size(); i += 4) {
    if (!masks.empty() && !kept(std::uint32_t(i / 4 % w), std::uint32_t(i / 4 / w))) continue;
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(shot.rgba[i + c]) - int(want[i + c])) > 3) return false;
  }
  return true;
}

// A reading of the screen to compare with the picture file `golden`: the
// first that matches it (but for `unsteady`), or, while the pictures are
// being retaken, the screen once it has stood still (the first reading may
// still be on its way: keys being typed, a dialog fading in).
inline std::optional<Shot> capture_for_picture(const std::function<std::optional<Shot>()>& take,
                                               const std::string& golden,
                                               std::span<const tavrin_client::program_run::UnsteadyArea> unsteady = {},
                                               std::chrono::milliseconds limit = 8s) {
  if (ui_paint_testing::updating_goldens())
    return capture_steady(
        take, [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; }, limit);
  return capture_until(
      take, [&](const Shot& s) { return same_as_picture(s, golden, unsteady); }, limit);
}
// The same for a window's rectangle `g` and for a whole window.
inline std::optional<Shot> capture_area_for_picture(
    const ProgramOnDisplay& run, const Geometry& g, const std::string& golden,
    std::span<const tavrin_client::program_run::UnsteadyArea> unsteady = {}, std::chrono::milliseconds limit = 8s) {
  return capture_for_picture([&] { return capture_area(run.display(), g); }, golden, unsteady, limit);
}
inline std::optional<Shot> capture_window_for_picture(const ProgramOnDisplay& run, const std::string& window,
                                                      const std::string& golden,
                                                      std::chrono::milliseconds limit = 20s) {
  return capture_for_picture([&] { return capture(run.display(), window); }, golden, {}, limit);
}

}  // namespace tavrin_client::user_run
