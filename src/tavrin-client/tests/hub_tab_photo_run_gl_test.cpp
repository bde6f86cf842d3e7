// A hub tab in a pane of the open dashboard shows the people's photos as
// the Hub's slide does: the real program in mock mode on an X server of its
// own, driven by xdotool as a user drives it (the front card clicked open,
// the Alerts pane's strip menu ⋯, "Hub"), the screen read back from the server.
//
//  - Sam Lee's row under Direct Messages shows his photo, not the plain
//    crimson square his tile is filled with beneath it
//    (docs/hub-tab-photos.png, the pane as the screen shows it).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "hub_tab_steps.hpp"
#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace hub_tab_photo_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;
using namespace tavrin_client::user_run::hub_tab;

class HubTabPhotoRun : public UserRunTest {
 protected:
  HubTabPhotoRun() : UserRunTest("hub-tab-photo-run") {}
};

TEST_F(HubTabPhotoRun, APersonsPhotoShowsInAHubTabOfADashboardPane) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_hub_tab_in_alerts(run, *g, main_, [&](const Shot& s, const char* name) { return keep(s, name); }));
  // Read once the screen is steady: the photo may land a frame after the
  // row.
  const auto steady = capture_steady([&] { return capture(run.display(), main_); },
                                     [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; }, 20s);
  ASSERT_TRUE(steady.has_value());
  EXPECT_LT(crimson(*steady), 20u) << "Sam Lee's tile is the plain crimson fill, without his photo; "
                                   << keep(*steady, "tab-photo.png");
  expect_screen_picture(run, *g, kPane, "hub-tab-photos.png", "hub-tab-photos.png");
}

}  // namespace hub_tab_photo_run_test
