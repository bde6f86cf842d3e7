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
