// A dashboard's card on the stage shows the people's photos its panes
// paint, as the dashboard opened flat does: the real program in mock mode
// on an X server of its own, driven by xdotool as a user drives it (the
// front card clicked open, the Alerts pane's strip menu ⋯, "Hub", Escape
// back to the cylinder), the screen read back from the server.
//
//  - On the front card, back on the cylinder, Sam Lee's tile in the hub
//    tab's rail shows his photo, not the plain crimson square his tile is
//    filled with beneath it (docs/card-hub-tab-photos.png, the card as the
//    screen shows it); so does the same card in the grid (G).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "hub_tab_steps.hpp"
#include "program_run.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace card_photo_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;
using namespace tavrin_client::user_run::hub_tab;

// Where a 1600 x 900 main window draws them: with the cylinder at rest and
// Risk's card in front, a square of the card's hub tab rail around Sam
// Lee's avatar tile (about 11 px a side there), and the card as a picture;
// in the grid, where Risk's card is the first (its tile about 9 px).
constexpr Geometry kCardSam{934, 450, 20, 17};
constexpr Geometry kGridSam{576, 287, 16, 13};
constexpr Geometry kFrontCard{505, 150, 670, 470};

// Sam Lee's tile drawn on the rail of a card: the rail's white along the
// square's top rows (above his row), and more of the square than a rim not
// white.
bool tile_drawn(const Shot& s, const Geometry& at) {
  const bool rail = pixels_of(s, at.x, at.y, at.width, 3, 255, 255, 255) == std::size_t(at.width * 3);
  const auto white = pixels_of(s, at.x, at.y, at.width, at.height, 255, 255, 255);
  return rail && std::size_t(at.width * at.height) - white > std::size_t(at.width * at.height / 6);
}
// The crimson of his tile's fill, with the pixels of its rim that the
// card's scale blends a little with the rail.
std::size_t crimson_in(const Shot& s, const Geometry& at) {
  return pixels_of(s, at.x, at.y, at.width, at.height, kCrimsonR, kCrimsonG, kCrimsonB, 12);
}

class CardPhotoRun : public UserRunTest {
 protected:
  CardPhotoRun() : UserRunTest("card-photo-run") {}
};

TEST_F(CardPhotoRun, ACardShowsThePhotosOfAHubTabInItsPanes) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_hub_tab_in_alerts(run, *g, main_, [&](const Shot& s, const char* name) { return keep(s, name); }));
  // Escape backs out one step at a time (the pane the menu focused lets go
  // first, then the dashboard closes to the cylinder), each press once the
  // screen shows the last one took.
  std::optional<Shot> cylinder;
  for (int press = 0; press < 3 && !(cylinder && !dashboard_open(*cylinder)); ++press) {
    ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window never took the keys (focus " << run.focus() << ")";
    cylinder = capture_when(run, main_, [](const Shot& s) { return !dashboard_open(s); }, 5s);
  }
  ASSERT_TRUE(cylinder && !dashboard_open(*cylinder))
      << "Escape did not go back to the cylinder; " << (cylinder ? keep(*cylinder, "not-back.png") : std::string());
  // The card lands in front and shows the hub tab once its recording is
  // cut; read once the screen is steady over it.
  const auto card = capture_when(run, main_, [](const Shot& s) { return tile_drawn(s, kCardSam); }, 30s);
  ASSERT_TRUE(card && tile_drawn(*card, kCardSam))
      << "the front card shows no hub tab with Sam Lee; " << (card ? keep(*card, "no-card-tile.png") : std::string());
  // The main window once two readings in a row are the same.
  const auto steady_main = [&] {
    return capture_steady([&] { return capture(run.display(), main_); },
                          [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; }, 20s);
  };
  const auto steady = steady_main();
  ASSERT_TRUE(steady.has_value());
  EXPECT_LT(crimson_in(*steady, kCardSam), 10u)
      << "Sam Lee's tile on the card is the plain crimson fill, without his photo; " << keep(*steady, "card-photo.png");
  expect_screen_picture(run, *g, kFrontCard, "card-hub-tab-photos.png", "card-hub-tab-photos.png");

  // The same card in the grid (G), top left.
  ASSERT_TRUE(run.key_in(main_, "g")) << "the main window never took the keys (focus " << run.focus() << ")";
  const auto grid = capture_when(run, main_, [](const Shot& s) { return tile_drawn(s, kGridSam); }, 20s);
  ASSERT_TRUE(grid && tile_drawn(*grid, kGridSam))
      << "G showed no grid with Risk's card and Sam Lee on it; " << (grid ? keep(*grid, "no-grid.png") : std::string());
  const auto grid_steady = steady_main();
  ASSERT_TRUE(grid_steady.has_value());
  EXPECT_LT(crimson_in(*grid_steady, kGridSam), 8u)
      << "Sam Lee's tile on the card in the grid is the plain crimson fill, without his photo; "
      << keep(*grid_steady, "grid-photo.png");
}

}  // namespace card_photo_run_test
