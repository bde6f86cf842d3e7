// The main window's title through a save, as a user meets it in the whole
// client in mock mode (tests/user_run.hpp: its own X server, clicks and
// keys by xdotool): Risk opened from the front card, a tab added to it
// (its title gains "*"), then Ctrl+S. Once the store has saved it, the
// title loses its "*" with no further input: the pointer rests where it
// was and no key is pressed.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace save_title_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them with Risk open flat: the "+"
// after its first panel's tabs, and an empty point of the title strip.
constexpr int kAddTabX = 287, kAddTabY = 79;
constexpr int kEmptyTitleX = 1180, kEmptyTitleY = 23;

class SaveTitleRun : public UserRunTest {
 protected:
  SaveTitleRun() : UserRunTest("save-title-run") {}
  std::string title(ProgramOnDisplay& run) { return run.title(main_); }
  // Waits until the main window's title holds `ready`; the title then.
  std::string title_when(ProgramOnDisplay& run, const std::function<bool(const std::string&)>& ready,
                         std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string t = title(run);
    while (!ready(t) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      t = title(run);
    }
    return t;
  }
};

TEST_F(SaveTitleRun, CtrlSTakesTheStarOffTheTitleWithNoFurtherInput) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto ends_with = [](std::string_view end) {
    return [end](const std::string& t) { return t.ends_with(end); };
  };
  run.click(*g, kCardX, kCardY);
  ASSERT_TRUE(ends_with(" \u2014 Risk")(title_when(run, ends_with(" \u2014 Risk"), 15s)))
      << "the front card opened no Risk: " << title(run);
  // Risk drawn flat, at rest, before its tab strip is used.
  capture_area_steady(run, *g, [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; }, 15s);
  run.click(*g, kAddTabX, kAddTabY);
  ASSERT_TRUE(ends_with("Risk*")(title_when(run, ends_with("Risk*"), 10s)))
      << "the new tab left Risk without changes: " << title(run);
  // The pointer rests on the title strip from here on.
  run.move(g->x + kEmptyTitleX, g->y + kEmptyTitleY);
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.wait_log("[persist] saved 'Risk' as v2", 10s)) << run.log();
  const std::string saved = title_when(run, ends_with(" \u2014 Risk"), 5s);
  EXPECT_TRUE(saved.ends_with(" \u2014 Risk")) << "saved, the title still says it has changes: " << saved;
}

}  // namespace save_title_run_test
