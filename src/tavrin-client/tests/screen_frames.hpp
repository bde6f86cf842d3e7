// The X server's screen as a program run and the interaction benchmark
// watch it: each present of any window as a frame, with the server's time
// (the DAMAGE extension reports every drawing request as damaged
// rectangles, and a present is one), read-backs of the root window's
// pixels, and the server's clock now. What a user sees after an input is
// the next frame the server shows, so a test that asks whether an input
// changed the picture in the next frame reads that frame here.
//
// The DAMAGE calls are loaded at run time (libXdamage.so.1, which Mesa's
// GLX carries) because the development headers are not always installed.
// One thread only; `close` before the server goes (Xlib ends the process
// on a connection it lost).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin_client::screen_frames {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A read-back rectangle: 0xRRGGBB per pixel.
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
};

// Pixels whose channels differ by more than 24 in any channel.
inline std::size_t differing(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h) return std::size_t(std::max(a.w * a.h, b.w * b.h));
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) {
    const std::uint32_t p = a.px[i], q = b.px[i];
    if (p == q) continue;
    for (int s = 0; s < 24; s += 8) {
      const int d = int((p >> s) & 0xff) - int((q >> s) & 0xff);
      if (d > 24 || d < -24) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// A pixel of the grid's red bars (the front dashboard's content).
inline bool is_red(std::uint32_t v) { return ((v >> 16) & 0xff) >= 230 && ((v >> 8) & 0xff) < 180 && (v & 0xff) < 180; }

// The grid's red bars in a rectangle of the picture, every second pixel.
inline std::size_t red_pixels(const Picture& p, const Rect& r) {
  std::size_t n = 0;
  for (int y = r.y; y < std::min(p.h, r.y + r.h); y += 2)
    for (int x = r.x; x < std::min(p.w, r.x + r.w); x += 2)
      if (is_red(p.px[std::size_t(y) * p.w + x])) ++n;
  return n;
}

// A pixel of the page's light ground (no ink, no bar).
inline bool is_light(std::uint32_t v) { return ((v >> 16) & 0xff) >= 200 && ((v >> 8) & 0xff) >= 200 && (v & 0xff) >= 200; }

// Pixels of the bars in one picture that are light ground in the other:
// how far the bars stand from where they stand in `b`. Text drawn over a
// bar in one picture and missing in the other does not count (its pixels
// are dark there), so a frame with its bars at rest and its text missing
// reads 0, and a card's picture a few pixels short of its landing place
// reads thousands.
inline std::size_t bars_moved(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h) return std::size_t(std::max(a.w * a.h, b.w * b.h));
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) {
    const std::uint32_t p = a.px[i], q = b.px[i];
    if ((is_red(p) && is_light(q)) || (is_red(q) && is_light(p))) ++n;
  }
  return n;
}

inline bool uniform(const Picture& p) {
  return std::all_of(p.px.begin(), p.px.end(), [&](std::uint32_t v) { return v == p.px.front(); });
}

// The libXdamage calls, loaded at run time: the machine carries the library
// (Mesa's GLX uses it) but not always its development headers.
using Damage = XID;
struct DamageNotify {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  Damage damage;
  int level;
  Bool more;
  Time timestamp;
  XRectangle area;
  XRectangle geometry;
};

// A rectangle of the root window of `dpy`, read straight from the server;
// empty when it cannot be read.
inline Picture grab_root(Display* dpy, const Rect& r) {
  Picture out;
  XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
  if (im == nullptr) return out;
  out.w = r.w;
  out.h = r.h;
  out.px.resize(std::size_t(r.w) * r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) out.px[std::size_t(y) * r.w + x] = std::uint32_t(XGetPixel(im, x, y)) & 0xffffff;
  XDestroyImage(im);
  return out;
}

// The server's screen: each present of any window as a frame with the
// server's time, read-backs of the root window, and the server's time now.
class ServerScreen {
 public:
  std::string open(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) return "cannot open display " + display;
    lib_ = dlopen("libXdamage.so.1", RTLD_NOW);
    if (lib_ == nullptr) return "no libXdamage.so.1";
    auto query = reinterpret_cast<Bool (*)(Display*, int*, int*)>(dlsym(lib_, "XDamageQueryExtension"));
    auto version = reinterpret_cast<Status (*)(Display*, int*, int*)>(dlsym(lib_, "XDamageQueryVersion"));
    auto create = reinterpret_cast<Damage (*)(Display*, Drawable, int)>(dlsym(lib_, "XDamageCreate"));
    if (!query || !version || !create) return "libXdamage lacks its calls";
    int error_base = 0;
    if (!query(dpy_, &damage_event_, &error_base)) return "the server has no DAMAGE";
    int major = 1, minor = 1;
    version(dpy_, &major, &minor);
    root_ = DefaultRootWindow(dpy_);
    // Raw rectangles: one event per drawing request, so one per present.
    create(dpy_, root_, 0);
    clock_window_ = XCreateSimpleWindow(dpy_, root_, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy_, clock_window_, PropertyChangeMask);
    clock_atom_ = XInternAtom(dpy_, "BENCH_CLOCK", False);
    XSync(dpy_, False);
    // Whatever the creation itself reported.
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
    return {};
  }
  ~ServerScreen() { close(); }
  // Before the server goes: Xlib ends the process on a connection it lost.
  void close() {
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }
  // The server's clock now (ms): a property change on a window of ours and
  // its notification's time. Frames seen meanwhile are kept.
  Time server_now() {
    const unsigned char v = 0;
    XChangeProperty(dpy_, clock_window_, clock_atom_, XA_INTEGER, 8, PropModeReplace, &v, 1);
    XFlush(dpy_);
    for (;;) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == PropertyNotify && e.xproperty.window == clock_window_) return e.xproperty.time;
      keep(e);
    }
  }
  // The pointer's button pressed or released by the XTEST extension on this
  // connection (libXtst.so.6, which xdotool carries, loaded at run time):
  // the server takes it after every request sent before it, so a
  // `server_now` just before it is a time at which it had not yet happened.
  // False without XTEST.
  bool fake_button(unsigned button, bool down) {
    if (xtest_lib_ == nullptr && (xtest_lib_ = dlopen("libXtst.so.6", RTLD_NOW)) != nullptr)
      fake_button_ = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(
          dlsym(xtest_lib_, "XTestFakeButtonEvent"));
    if (fake_button_ == nullptr) return false;
    fake_button_(dpy_, button, down ? True : False, CurrentTime);
    XFlush(dpy_);
    return true;
  }
  // The next frame's server time, or none by `until`.
  std::optional<Time> next_frame(Clock::time_point until) {
    for (;;) {
      if (!pending_.empty()) {
        const Time t = pending_.front();
        pending_.erase(pending_.begin());
        last_box_ = boxes_.front();
        boxes_.erase(boxes_.begin());
        return t;
      }
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        keep(e);
      }
      if (!pending_.empty()) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&p, 1, int(std::min<long long>(left, 100)));
    }
  }
  // Frames already reported are dropped (a read-back follows).
  void drop_frames() {
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      keep(e);
    }
    pending_.clear();
    boxes_.clear();
  }
  // The damaged rectangle of the frame `next_frame` answered last.
  const Rect& last_box() const { return last_box_; }
  Picture grab(const Rect& r) { return grab_root(dpy_, r); }
  Rect screen() const {
    return {0, 0, DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))};
  }

 private:
  void keep(const XEvent& e) {
    if (e.type != damage_event_) return;
    const auto& d = reinterpret_cast<const DamageNotify&>(e);
    // One drawing request reports its rectangles as a run of events, all but
    // the last marked `more` (a window's present where another window lies
    // over it comes as the rectangles around that one): the run is one
    // frame. The pointer's sprite and small repairs are no frames.
    group_area_ += long(d.area.width) * long(d.area.height);
    const Rect a{d.area.x, d.area.y, d.area.width, d.area.height};
    if (group_box_.w == 0) {
      group_box_ = a;
    } else {
      const int x1 = std::max(group_box_.x + group_box_.w, a.x + a.w), y1 = std::max(group_box_.y + group_box_.h, a.y + a.h);
      group_box_.x = std::min(group_box_.x, a.x);
      group_box_.y = std::min(group_box_.y, a.y);
      group_box_.w = x1 - group_box_.x;
      group_box_.h = y1 - group_box_.y;
    }
    if (d.more) return;
    const long area = std::exchange(group_area_, 0);
    const Rect box = std::exchange(group_box_, Rect{});
    if (area < 64 * 64) return;
    pending_.push_back(d.timestamp);
    boxes_.push_back(box);
  }
  Display* dpy_ = nullptr;
  void* lib_ = nullptr;
  void* xtest_lib_ = nullptr;
  int (*fake_button_)(Display*, unsigned, Bool, unsigned long) = nullptr;
  Window root_ = 0, clock_window_ = 0;
  Atom clock_atom_ = 0;
  int damage_event_ = 0;
  std::vector<Time> pending_;
  // The damaged rectangle of each pending frame (which window presented).
  std::vector<Rect> boxes_;
  Rect last_box_;
  long group_area_ = 0;
  Rect group_box_;
};

// Writes a picture as a binary PPM.
inline void write_ppm(const std::filesystem::path& path, const Picture& p) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << p.w << " " << p.h << "\n255\n";
  std::string row(std::size_t(p.w) * 3, '\0');
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      const std::uint32_t v = p.px[std::size_t(y) * p.w + x];
      row[std::size_t(x) * 3] = char(v >> 16);
      row[std::size_t(x) * 3 + 1] = char(v >> 8);
      row[std::size_t(x) * 3 + 2] = char(v);
    }
    f.write(row.data(), std::streamsize(row.size()));
  }
}

}  // namespace tavrin_client::screen_frames
