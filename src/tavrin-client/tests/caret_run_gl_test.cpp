// The real client (mock mode) on an X server of its own, driven by pointer
// clicks as a user drives it: Settings on the rail, "Teams & people…", a
// click into the window's "Find a team" field; the AI entry on the rail and
// a click into the assistant's composer. Each field's caret blinks on the
// screen, and the program stays idle between the blink's flips: the frame
// tick wakes the loop at each flip. The Teams & people window once asked
// for frames back to back while its caret blinked (about 1,700 frames that
// built nothing in four seconds), and the assistant's caret never blinked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "user_run.hpp"
#include "user_run_fixture.hpp"
// Last: its macros (None, Status, ...) would reach the headers above (the
// file is compiled on its own, so no other unit follows it).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

struct Point {
  int x, y;
};
// Where a 1600 x 900 main window puts Settings and the AI entry on the rail,
// and the settings dialog's "Teams & people…" button; in the Teams & people
// window the search field's left end and the square around its caret; in
// the assistant's window its composer and the square around its caret.
constexpr Point kSettings{42, 799}, kAiEntry{42, 280}, kTeamsButton{755, 520};
constexpr Point kSearchField{139, 100}, kSearchCaret{12, 85};
constexpr Point kComposer{498, 735}, kComposerCaret{7, 720};
constexpr int kCaretSide = 30;

// CPU time (user + system) the thread `tid` of `pid` has used, in seconds.
std::optional<double> thread_cpu_s(pid_t pid, pid_t tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');  // the name may hold spaces and brackets
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string s; fields >> s;) f.push_back(s);
  // After the name: state (field 3) ... utime (14), stime (15).
  if (f.size() < 13) return std::nullopt;
  const double ticks = std::stod(f[11]) + std::stod(f[12]);
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

// A square of the screen of `display`, read straight from the server
// (0xRRGGBB a pixel); empty when it cannot be read.
class SquareReader {
 public:
  explicit SquareReader(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}
  ~SquareReader() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  SquareReader(const SquareReader&) = delete;
  SquareReader& operator=(const SquareReader&) = delete;
  bool open() const { return dpy_ != nullptr; }
  std::vector<std::uint32_t> read(int x, int y, int side) {
    std::vector<std::uint32_t> px;
    XImage* im = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(side), unsigned(side), AllPlanes, ZPixmap);
    if (im == nullptr) return px;
    px.reserve(std::size_t(side) * std::size_t(side));
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) px.push_back(std::uint32_t(XGetPixel(im, c, r)) & 0xffffff);
    XDestroyImage(im);
    return px;
  }

 private:
  Display* dpy_;
};

class CaretRun : public UserRunTest {
 protected:
  CaretRun() : UserRunTest("caret-run") {}

  // A click into the field at `field` of the window `g`, then at least three
  // seconds of the six its caret blinks for: the caret's square read until
  // it showed both states (or five seconds passed), and the frame thread's
  // CPU over that time. Only the square is read, straight from the server
  // (a whole screen through xwd took a second and more on a busy machine,
  // and reads that far apart can fall into step with the blink, 0.53 s on
  // and 0.53 s off); the pauses between reads alternate for the same reason.
  void expect_blink_while_idle(ProgramOnDisplay& run, const Geometry& g, Point field, Point caret_corner,
                               const std::string& name) {
    SquareReader screen(run.display());
    ASSERT_TRUE(screen.open()) << "cannot open display " << run.display();
    run.click(g, field.x, field.y);
    std::this_thread::sleep_for(300ms);
    const int caret_x = g.x + caret_corner.x, caret_y = g.y + caret_corner.y;
    const std::optional<double> cpu0 = thread_cpu_s(run.pid(), run.pid());
    const auto wall0 = std::chrono::steady_clock::now();
    std::set<std::vector<std::uint32_t>> looks;
    std::vector<Shot> shots;
    for (int i = 0;; ++i) {
      const auto elapsed = std::chrono::steady_clock::now() - wall0;
      if (elapsed >= 5s || (elapsed >= 3s && looks.size() >= 2)) break;
      const std::vector<std::uint32_t> px = screen.read(caret_x, caret_y, kCaretSide);
      if (!px.empty()) {
        looks.insert(px);
        Shot s;
        s.width = s.height = std::uint32_t(kCaretSide);
        for (const std::uint32_t v : px)
          s.rgba.insert(s.rgba.end(), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 255});
        shots.push_back(std::move(s));
      }
      std::this_thread::sleep_for(i % 2 == 0 ? 90ms : 310ms);
    }
    const std::optional<double> cpu1 = thread_cpu_s(run.pid(), run.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    ASSERT_TRUE(cpu0 && cpu1);
    const double busy = (*cpu1 - *cpu0) / wall;
    std::fprintf(stderr, "[test] %s: %zu reads, %zu looks of the caret; frame thread busy %.1f%% of %.2f s\n",
                 name.c_str(), shots.size(), looks.size(), busy * 100, wall);
    EXPECT_GE(looks.size(), 2u) << name << ": the caret did not blink";
    // A loop that frames back to back keeps its thread busy throughout; six
    // flips that each repaint the window take a small part of it.
    EXPECT_LT(busy, 0.3) << name << ": the frame thread ran between the caret's flips";
    if (HasFailure())
      for (std::size_t i = 0; i < shots.size(); ++i) keep(shots[i], name + "-caret-" + std::to_string(i) + ".png");
  }
};

TEST_F(CaretRun, TheTeamsSearchFieldsCaretBlinksWhileTheProgramStaysIdleBetweenFlips) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> main = boot(run);
  ASSERT_TRUE(main.has_value());
  run.click(*main, kSettings.x, kSettings.y);
  std::this_thread::sleep_for(1500ms);
  run.click(*main, kTeamsButton.x, kTeamsButton.y);
  const std::string teams = run.wait_window("^Teams & people$", 15s);
  ASSERT_FALSE(teams.empty()) << "the Teams & people window did not open\n" << run.log();
  std::this_thread::sleep_for(2s);
  const std::optional<Geometry> t = run.geometry(teams);
  ASSERT_TRUE(t.has_value());
  expect_blink_while_idle(run, *t, kSearchField, kSearchCaret, "teams");
}

// The assistant's composer (the AI entry on the rail): its caret blinks
// too, where it once stayed on.
TEST_F(CaretRun, TheAssistantsComposerCaretBlinksWhileTheProgramStaysIdleBetweenFlips) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> main = boot(run);
  ASSERT_TRUE(main.has_value());
  run.click(*main, kAiEntry.x, kAiEntry.y);
  const std::string assistant = run.wait_window("^Vezevuru RA$", 15s);
  ASSERT_FALSE(assistant.empty()) << "the assistant window did not open\n" << run.log();
  std::this_thread::sleep_for(2s);
  const std::optional<Geometry> a = run.geometry(assistant);
  ASSERT_TRUE(a.has_value());
  expect_blink_while_idle(run, *a, kComposer, kComposerCaret, "assistant");
}

}  // namespace
}  // namespace tavrin_client::user_run
