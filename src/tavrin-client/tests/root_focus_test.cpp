// What a root window answers the frame loop of its text focus and its
// scene animation: a field holding the keys keeps the caret blinking (a
// redraw each half period) and keeps the main window raised once while a
// secondary window shows; a running scene animation keeps a settle armed,
// so its last frame is drawn when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "mock_client_run.hpp"
#include "ui-core/prompt.hpp"
#include "ui-shell/frame_tick.hpp"

namespace tavrin_client {
namespace {

struct RootFocus : testing_support::MockClientRun {
  RootFocus() : MockClientRun(true) {}
};

TEST_F(RootFocus, AFieldHoldingTheKeysIsTheWindowsTextFocus) {
  ASSERT_TRUE(settle());
  dashboard::Browser& browser = main->viewer().browser;
  struct Case {
    const char* what;
    std::function<void()> set;
    bool focus;
  };
  const Case cases[] = {
      {"nothing open", [] {}, false},
      {"the prompt with its field",
       [&] {
         ui_core::PromptSpec spec;
         spec.title = "Rename tab";
         spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Rename")};
         spec.initial_text = "Limits";
         root->prompt.open_with(spec, test_fonts());
       },
       true},
      {"the prompt closed", [&] { root->prompt.close(); }, false},
      {"the browser drawer open in the window", [&] { browser.set_open(true); }, true},
      {"the browser in a window of its own", [&] { browser.set_own_window(true); }, false},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(root->has_text_focus(), c.focus) << c.what;
  }
}

TEST_F(RootFocus, WhileThePromptIsOpenTheMainWindowIsRaisedOnceNotEveryTick) {
  ASSERT_TRUE(settle());
  ui_core::PromptSpec spec;
  spec.title = "Name this dashboard";
  spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Create")};
  spec.initial_text = "";
  root->prompt.open_with(spec, test_fonts());
  app.main_refocused = true;  // a secondary window's synchronisation raised it
  for (int i = 0; i < 3; ++i) {
    ui_shell::frame_tick(app, app.clocks.now(), false);
    EXPECT_TRUE(app.main_refocused) << "tick " << i << ": the raised-once flag was cleared with the prompt open";
  }
  root->prompt.close();
  ui_shell::frame_tick(app, app.clocks.now(), false);
  EXPECT_FALSE(app.main_refocused) << "the prompt closed: the next prompt raises the window again";
}

TEST_F(RootFocus, ARunningSceneAnimationArmsTheWindowsSettle) {
  ASSERT_TRUE(settle());
  main->viewer().toggle_curve();
  ASSERT_TRUE(main->viewer().active_channel(dashboard_scene::process_clock_ms()).has_value());
  EXPECT_EQ(root->animation_state(), 1);
  ui_shell::frame_tick(app, app.clocks.now(), false);
  EXPECT_TRUE(app.roots[0].settle.armed) << "the animation owes the window frames";
  // Its end: the armed settle asks the window for the last frame, once.
  for (int i = 0; i < 500 && root->animation_state() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(root->animation_state(), 0) << "the curve's animation never ended";
  app.roots[0].redraw_reasons.clear();
  const auto asked = ui_shell::frame_tick(app, app.clocks.now(), false);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<ui_shell::WindowId, ui_shell::Reason>{1, "deadline"}),
            asked.end());
  EXPECT_FALSE(app.roots[0].settle.armed);
}

}  // namespace
}  // namespace tavrin_client
