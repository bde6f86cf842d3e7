// A hub tab in a pane of the open dashboard shows the people's photos as
// the Hub's slide does: the real program in mock mode on an X server of its
// own, driven by xdotool as a user drives it (the front card clicked open,
// the Alerts pane's strip menu ⋯, "Hub"), the screen read back by xwd.
//
//  - Sam Lee's row under Direct Messages shows his photo, not the plain
//    crimson square his tile is filled with beneath it
//    (docs/hub-tab-photos.png, the pane as the screen shows it).
//
// Skipped without Xvfb, xdotool or xwd.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "program_run.hpp"
#include "screen_colours.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace hub_tab_photo_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them with Risk open flat: the
// Alerts pane's header (a white band on the open dashboard, the grey stage
// on the cylinder), its strip menu's ⋯ and that menu's "Hub" item; with
// the hub tab in the pane, Sam Lee's avatar tile in its rail (Direct
// Messages), and the pane as a picture.
constexpr int kHeaderX = 1100, kHeaderY = 64, kHeaderWidth = 350, kHeaderHeight = 30;
constexpr int kStripMenuX = 1502, kStripMenuY = 79;
constexpr int kHubItemX = 1316, kHubItemY = 183;
constexpr int kSamTileX = 1040, kSamTileY = 620, kSamTileSide = 21;
constexpr Geometry kPane{1030, 60, 562, 830};
// A point of the rail's empty middle, where the pointer rests for the
// pictures (no hover in the pane).
constexpr int kRestX = 42, kRestY = 640;

bool dashboard_open(const Shot& s) {
  return pixels_of(s, kHeaderX, kHeaderY, kHeaderWidth, kHeaderHeight, 255, 255, 255) >
         std::size_t(kHeaderWidth * kHeaderHeight * 9 / 10);
}
// The strip menu's "Hub" label drawn (the grid's empty white there before).
bool menu_open(const Shot& s) { return dark_pixels(s, kHubItemX - 16, kHubItemY - 8, 40, 16) > 10; }
// Sam Lee's tile drawn: a square that is not the rail's white.
bool sam_tile_drawn(const Shot& s) {
  return kSamTileSide * kSamTileSide - pixels_of(s, kSamTileX, kSamTileY, kSamTileSide, kSamTileSide, 255, 255, 255) >
         300;
}
// The crimson his tile is filled with (the colour of his avatar bucket),
// which his photo covers.
std::size_t crimson(const Shot& s) { return pixels_of(s, kSamTileX, kSamTileY, kSamTileSide, kSamTileSide, 197, 42, 81); }

class HubTabPhotoRun : public UserRunTest {
 protected:
  HubTabPhotoRun() : UserRunTest("hub-tab-photo-run") {}
};

TEST_F(HubTabPhotoRun, APersonsPhotoShowsInAHubTabOfADashboardPane) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto main_when = [&](const std::function<bool(const Shot&)>& ready) {
    return capture_when(run, main_, ready, 30s);
  };
  run.click(*g, kCardX, kCardY);
  const auto open = main_when(dashboard_open);
  ASSERT_TRUE(open && dashboard_open(*open)) << "the front card did not open flat; "
                                             << (open ? keep(*open, "not-open.png") : std::string());
  // The pane's strip menu, clicked once the dashboard rests open (a menu
  // that did not open is asked again).
  std::optional<Shot> menu;
  for (int attempt = 0; attempt < 3 && !(menu && menu_open(*menu)); ++attempt) {
    std::this_thread::sleep_for(500ms);
    run.click(*g, kStripMenuX, kStripMenuY);
    menu = capture_when(run, main_, menu_open, 5s);
  }
  ASSERT_TRUE(menu && menu_open(*menu)) << "the strip menu did not open; "
                                        << (menu ? keep(*menu, "no-menu.png") : std::string());
  run.click(*g, kHubItemX, kHubItemY);
  run.move(g->x + kRestX, g->y + kRestY);
  const auto hub = main_when(sam_tile_drawn);
  ASSERT_TRUE(hub && sam_tile_drawn(*hub)) << "the pane shows no hub tab with Sam Lee; "
                                           << (hub ? keep(*hub, "no-hub-tab.png") : std::string());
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
