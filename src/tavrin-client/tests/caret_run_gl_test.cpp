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
// Last: Xlib's macros (None, Status, ...) would reach the headers above
// (the file is compiled on its own, so no other unit follows it).
#include "screen_frames.hpp"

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

// A connection of the test's own to the run's X server (the caret's
// square is read through it), closed before the server goes.
struct OwnDisplay {
  explicit OwnDisplay(const std::string& name) : dpy(XOpenDisplay(name.c_str())) {}
  ~OwnDisplay() {
    if (dpy != nullptr) XCloseDisplay(dpy);
  }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  Display* dpy;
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
    const OwnDisplay screen(run.display());
    ASSERT_NE(screen.dpy, nullptr) << "cannot open display " << run.display();
    run.click(g, field.x, field.y);
    std::this_thread::sleep_for(300ms);
    const screen_frames::Rect caret{g.x + caret_corner.x, g.y + caret_corner.y, kCaretSide, kCaretSide};
    const std::optional<double> cpu0 = thread_cpu_s(run.pid(), run.pid());
    const auto wall0 = std::chrono::steady_clock::now();
    std::set<std::vector<std::uint32_t>> looks;
    std::vector<screen_frames::Picture> shots;
    for (int i = 0;; ++i) {
      const auto elapsed = std::chrono::steady_clock::now() - wall0;
      if (elapsed >= 5s || (elapsed >= 3s && looks.size() >= 2)) break;
      screen_frames::Picture p = screen_frames::grab_root(screen.dpy, caret);
      if (!p.px.empty()) {
        looks.insert(p.px);
        shots.push_back(std::move(p));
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
      for (std::size_t i = 0; i < shots.size(); ++i)
        screen_frames::write_ppm(dir_ / (name + "-caret-" + std::to_string(i) + ".ppm"), shots[i]);
  }
};

TEST_F(CaretRun, TheTeamsSearchFieldsCaretBlinksWhileTheProgramStaysIdleBetweenFlips) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> main = boot(run);
  ASSERT_TRUE(main.has_value());
  ASSERT_TRUE(run.after_step(*main, [&] { run.click(*main, kSettings.x, kSettings.y); }).has_value())
      << "Settings opened no dialog";
  run.click(*main, kTeamsButton.x, kTeamsButton.y);
  const std::string teams = run.wait_window("^Teams & people$", 15s);
  ASSERT_FALSE(teams.empty()) << "the Teams & people window did not open\n" << run.log();
  ASSERT_TRUE(run.wait_shown(teams));
  const std::optional<Geometry> t = run.geometry(teams);
  ASSERT_TRUE(t.has_value());
  ASSERT_TRUE(run.steady(*t).has_value()) << "the Teams & people window was never drawn at rest";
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
  ASSERT_TRUE(run.wait_shown(assistant));
  const std::optional<Geometry> a = run.geometry(assistant);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(run.steady(*a).has_value()) << "the assistant window was never drawn at rest";
  expect_blink_while_idle(run, *a, kComposer, kComposerCaret, "assistant");
}

}  // namespace
}  // namespace tavrin_client::user_run
