#include "window-loop/window_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace window_loop;

TEST(TitlebarButtons, ThreeEntriesInOrderWithTheirIconsAndKinds) {
  const auto b = titlebar_buttons();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], (TitlebarButton{0, "minus", std::nullopt, 16, 6, true}));
  EXPECT_EQ(b[1], (TitlebarButton{1, "corners-out", std::string_view("corners-in"), 16, 6, true}));
  EXPECT_EQ(b[2], (TitlebarButton{2, "x", std::nullopt, 16, 6, true}));
}

TEST(RefreshPeriod, RateGivesItsPeriodAndZeroGivesSixtyHertz) {
  EXPECT_FLOAT_EQ(refresh_period_for_rate(0), 0.016666668f);
  EXPECT_FLOAT_EQ(refresh_period_for_rate(60), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(refresh_period_for_rate(144), 1.0f / 144.0f);
  EXPECT_EQ(refresh_period_for_rate(144), 1000.0f / (144.0f * 1000.0f));
}

TEST(MinSize, GrowsOnlyTheDimensionsThatAreTooSmall) {
  struct Case {
    PhysicalSize now;
    double scale;
    float min_w, min_h;
    std::optional<PhysicalSize> want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{800, 600}, 1.0, 640, 480, std::nullopt},
      {{800, 600}, 1.0, 800, 600, std::nullopt},
      {{800, 600}, 1.0, 1000, 480, PhysicalSize{1000, 600}},
      {{800, 600}, 1.0, 480, 700, PhysicalSize{800, 700}},
      // 641 x 481 logical at 1.5 is 961.5 x 721.5: halves round away from zero.
      {{600, 450}, 1.5, 641, 481, PhysicalSize{962, 722}},
      // A NaN minimum keeps the current value of that side.
      {{800, 600}, 1.0, nan, 700, PhysicalSize{800, 700}},
      // Beyond the 32-bit range the request is clamped.
      {{800, 600}, 1.0, 1e20f, 600, PhysicalSize{std::numeric_limits<std::uint32_t>::max(), 600}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(min_size_request(c.now, c.scale, c.min_w, c.min_h), c.want)
        << c.now.width << "x" << c.now.height << " @" << c.scale << " min " << c.min_w << "x" << c.min_h;
  }
}

}  // namespace

// A window asked for at a position opens wholly inside the usable bounds:
// the offset is kept where it fits, a position off any edge is pulled in
// just far enough, and a window larger than the bounds starts at their
// near edge (its title bar in reach).
TEST(FitWindowPosition, KeepsWhatFitsAndPullsInWhatDoesNot) {
  struct Case {
    const char* what;
    std::pair<int, int> asked;
    PhysicalSize size;
    DisplayBounds bounds;
    std::pair<int, int> placed;
  };
  const DisplayBounds hd{0, 0, 1920, 1080}, panel{0, 32, 1920, 1048}, second{1920, 0, 1280, 1024},
      small{0, 0, 1024, 768};
  const Case cases[] = {
      // The satellite of the fault: 1100 x 700 asked at x 1754 on a 1920-wide display.
      {"pointer near the right edge", {1754, 400}, {1100, 700}, hd, {820, 380}},
      {"fits beside the pointer", {208, 138}, {1100, 700}, hd, {208, 138}},
      {"off the left edge", {-900, 100}, {1100, 700}, hd, {0, 100}},
      {"off the top edge", {100, -300}, {1100, 700}, hd, {100, 0}},
      {"off the bottom edge", {100, 1000}, {1100, 700}, hd, {100, 380}},
      {"off the bottom right corner", {5000, 5000}, {1100, 700}, hd, {820, 380}},
      {"under a top panel", {100, 0}, {1100, 700}, panel, {100, 32}},
      {"main window on a second display", {3100, 900}, {1100, 700}, second, {2100, 324}},
      {"stored on a display that is gone", {2400, 200}, {1100, 700}, hd, {820, 200}},
      {"larger than the display", {300, 300}, {1600, 900}, small, {0, 0}},
      {"exactly the display", {0, 0}, {1920, 1080}, hd, {0, 0}},
      {"int extremes", {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}, {1100, 700}, hd, {820, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_window_position(c.asked, c.size, c.bounds), c.placed) << c.what;
}
