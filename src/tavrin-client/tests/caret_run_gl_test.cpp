// The real client (mock mode) on an X server of its own, driven by pointer
// clicks as a user drives it: Settings on the rail, "Teams & people…", a
// click into the window's "Find a team" field. The field's caret blinks on
// the screen, and the program stays idle between the blink's flips: the
// frame tick wakes the loop at each flip instead of the window asking for
// frames back to back while its caret blinks (it once ran about 1,700
// frames that built nothing in four seconds).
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

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// Where a 1600 x 900 main window puts Settings on the rail and the settings
// dialog's "Teams & people…" button; the search field's left end in the
// Teams & people window, and the square around its caret.
constexpr int kSettingsX = 42, kSettingsY = 799;
constexpr int kTeamsButtonX = 755, kTeamsButtonY = 520;
constexpr int kSearchX = 139, kSearchY = 100;
constexpr int kCaretX = 12, kCaretY = 85, kCaretSide = 30;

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

class CaretRun : public UserRunTest {
 protected:
  CaretRun() : UserRunTest("caret-run") {}
};

TEST_F(CaretRun, TheTeamsSearchFieldsCaretBlinksWhileTheProgramStaysIdleBetweenFlips) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> main = boot(run);
  ASSERT_TRUE(main.has_value());
  run.click(*main, kSettingsX, kSettingsY);
  std::this_thread::sleep_for(1500ms);
  run.click(*main, kTeamsButtonX, kTeamsButtonY);
  const std::string teams = run.wait_window("^Teams & people$", 15s);
  ASSERT_FALSE(teams.empty()) << "the Teams & people window did not open\n" << run.log();
  std::this_thread::sleep_for(2s);
  const std::optional<Geometry> t = run.geometry(teams);
  ASSERT_TRUE(t.has_value());
  run.click(*t, kSearchX, kSearchY);
  std::this_thread::sleep_for(300ms);

  // Three seconds of the six the caret blinks for after the field took the
  // focus: its square read every half second, and the frame thread's CPU.
  const Geometry caret{t->x + kCaretX, t->y + kCaretY, kCaretSide, kCaretSide};
  const std::optional<double> cpu0 = thread_cpu_s(run.pid(), run.pid());
  const auto wall0 = std::chrono::steady_clock::now();
  std::set<std::vector<std::uint8_t>> looks;
  std::vector<Shot> shots;
  while (std::chrono::steady_clock::now() - wall0 < 3s) {
    if (std::optional<Shot> s = capture_area(run.display(), caret)) {
      looks.insert(s->rgba);
      shots.push_back(std::move(*s));
    }
    std::this_thread::sleep_for(250ms);
  }
  const std::optional<double> cpu1 = thread_cpu_s(run.pid(), run.pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  ASSERT_TRUE(cpu0 && cpu1);
  const double busy = (*cpu1 - *cpu0) / wall;
  std::fprintf(stderr, "[test] %zu reads, %zu looks of the caret; frame thread busy %.1f%% of %.2f s\n", shots.size(),
               looks.size(), busy * 100, wall);
  EXPECT_GE(looks.size(), 2u) << "the caret did not blink";
  // A loop that frames back to back keeps its thread busy throughout; six
  // flips that each repaint a 900 x 620 window take a small part of it.
  EXPECT_LT(busy, 0.3) << "the frame thread ran between the caret's flips";
  if (HasFailure())
    for (std::size_t i = 0; i < shots.size(); ++i) keep(shots[i], "caret-" + std::to_string(i) + ".png");
}

}  // namespace
}  // namespace tavrin_client::user_run
