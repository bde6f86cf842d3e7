// The client left alone costs nothing: the program on an X server of its
// own, booted to the mock corpus on the cylinder and left untouched once
// its screen stays put. Its main thread (the window loop's) then sleeps
// until something happens: read from /proc over ten seconds that hold no
// turn of the minute (the clock line's redraw), it goes to sleep under
// twice a second and spends no clock tick. A loop that woke
// itself to look around (a wait cut into 50 ms slices did, twenty times a
// second) fails. bench_idle measures the same at the length: 30 s
// from 25 s after the start.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "thread_figures.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace idle_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;
namespace figures = tavrin_client::thread_figures;

class IdleRun : public UserRunTest {
 protected:
  IdleRun() : UserRunTest("idle-run") {}
};

// Every thread's wakes and ticks between two readings, for the failure's text.
std::string threads_between(const std::map<pid_t, figures::ThreadFigures>& before,
                            const std::map<pid_t, figures::ThreadFigures>& after) {
  std::ostringstream out;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    if (b == before.end()) continue;
    const long wakes = a.wakes - b->second.wakes, ticks = a.ticks - b->second.ticks;
    if (wakes != 0 || ticks != 0) out << "  " << tid << " " << a.name << ": " << wakes << " wakes, " << ticks << " ticks\n";
  }
  return out.str();
}

TEST_F(IdleRun, TheMainThreadOfAClientLeftAloneSleeps) {
  ProgramOnDisplay run(dir_, false);
  // The render side's warm-up runs on after the first frames (longer on a
  // busy machine); the client is left alone once it has said it is done.
  const auto main = boot(run, "[render] warm-up done");
  ASSERT_TRUE(main.has_value());
  // At rest: the main window's picture unchanged over two seconds.
  std::optional<Shot> last;
  const auto come_to_rest = [&] {
    int same = 0;
    for (const auto end = std::chrono::steady_clock::now() + 60s; same < 2 && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(1s);
      auto shot = capture_area(run.display(), *main);
      same = shot && last && shot->rgba == last->rgba ? same + 1 : 0;
      last = std::move(shot);
    }
    return same == 2;
  };
  ASSERT_TRUE(come_to_rest()) << "the screen never came to rest";
  constexpr auto kWindow = 10s;
  // The clock line turns at the minute, and drawing it is work the loop is
  // meant to do: when the turn would fall inside the window, the client is
  // watched from the new minute on, once the screen has shown it.
  const auto minute_of = [](std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::minutes>(t);
  };
  const auto now = std::chrono::system_clock::now();
  if (minute_of(now + kWindow + 3s) != minute_of(now)) {
    const Shot before_turn = *last;
    const auto turned = capture_area_when(
        run, *main, [&](const Shot& s) { return s.rgba != before_turn.rgba; }, 90s);
    ASSERT_TRUE(turned && turned->rgba != before_turn.rgba) << "the clock line never turned";
    ASSERT_TRUE(come_to_rest()) << "the screen never came to rest after the minute turned";
  }
  keep(*last, "at-rest.png");
  const auto window_minute = minute_of(std::chrono::system_clock::now());
  const auto threads0 = figures::of_threads(run.pid());
  const auto before = figures::of_main_thread(run.pid());
  ASSERT_TRUE(before.has_value());
  std::this_thread::sleep_for(kWindow);
  const auto after = figures::of_main_thread(run.pid());
  const auto threads1 = figures::of_threads(run.pid());
  ASSERT_TRUE(after.has_value()) << "the program ended\n" << run.log();
  ASSERT_EQ(minute_of(std::chrono::system_clock::now()), window_minute)
      << "the window took in a turn of the minute; the clock line is drawn then";
  const long wakes = after->wakes - before->wakes, ticks = after->ticks - before->ticks;
  const long seconds = std::chrono::duration_cast<std::chrono::seconds>(kWindow).count();
  EXPECT_LT(wakes, 2 * seconds) << "the main thread woke " << wakes << " times in " << seconds << " s at rest\n"
                                << threads_between(threads0, threads1);
  EXPECT_EQ(ticks, 0) << "the main thread spent " << ticks << " ticks in " << seconds << " s at rest\n"
                      << threads_between(threads0, threads1);
}

}  // namespace idle_run_test
