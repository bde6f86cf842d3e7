// The cards' name labels as a user meets them on the cylinder, in the whole
// client in mock mode (tests/user_run.hpp: its own X server, the pointer by
// xdotool, pictures read from the server).
//
// The card behind the front one (PM Overview, turned away across the
// cylinder) shows a strip of itself under the front card's lower edge. The
// pointer on that strip hovers it: its ring lights and its name comes up,
// under the front card's name, which stays on top whole: the name of the
// nearer card hides what lies under it of the farther one's, though its own
// ground is translucent (docs/cylinder-back-card-hovered.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace card_labels_run_test {

using namespace std::chrono_literals;
using tavrin_client::user_run::capture_area_steady;
using tavrin_client::user_run::capture_area_when;
using tavrin_client::user_run::dark_pixels;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::same_as_picture;
using tavrin_client::user_run::Shot;
using tavrin_client::user_run::UserRunTest;

// In the 1600 x 900 main window: the back card's strip under the front
// card; the picture's area: the strip, its ring, and the two names under
// it, Risk's pill above PM Overview's, which is wider and reaches out left
// of it.
constexpr int kStripX = 841, kStripY = 606;
constexpr Geometry kLabels{620, 588, 460, 82};
// Within `kLabels`: PM Overview's "PM", left of Risk's pill; a point of
// Risk's ground over PM Overview's pill (right of the name "Risk", above
// its lower edge) and one of Risk's ground above PM Overview's pill.
constexpr Geometry kPmText{162, 46, 20, 14};
constexpr int kOverX = 240, kOverY = 46, kClearX = 240, kClearY = 34;

class CardLabelsRun : public UserRunTest {
 protected:
  CardLabelsRun() : UserRunTest("card-labels-run") {}
};

TEST_F(CardLabelsRun, AHoveredCardBehindTheFrontOneLiftsItsNameUnderTheFrontCardsName) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const Geometry labels{main->x + kLabels.x, main->y + kLabels.y, kLabels.width, kLabels.height};
  const auto pm_shown = [](const Shot& s) {
    return dark_pixels(s, kPmText.x, kPmText.y, kPmText.width, kPmText.height) > 15;
  };
  // Before: the back card's name is not shown (it faces away).
  run.move(main->x + 1300, main->y + 700);
  const auto steady = [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; };
  const auto before = capture_area_steady(run, labels, steady);
  ASSERT_TRUE(before.has_value());
  ASSERT_FALSE(pm_shown(*before)) << "the back card's name shows unhovered; " << keep(*before, "unhovered.png");

  run.move(main->x + kStripX, main->y + kStripY);
  const auto lifted = capture_area_when(run, labels, pm_shown, 10s);
  ASSERT_TRUE(lifted && pm_shown(*lifted)) << "the back card's name did not come up on its hover"
                                           << (lifted ? "; " + keep(*lifted, "not-lifted.png") : std::string());
  // The reading compared is the one that reads as the picture (the name
  // lifts over some frames, and a loaded machine may show two alike on its
  // way); while the pictures are being retaken, one the screen stands still
  // on.
  const std::string golden = ui_paint_testing::docs_picture("cylinder-back-card-hovered.png");
  const auto shot = ui_paint_testing::updating_goldens()
                        ? capture_area_steady(run, labels, steady)
                        : capture_area_when(run, labels, [&](const Shot& s) { return same_as_picture(s, golden); });
  ASSERT_TRUE(shot.has_value());
  // Risk's ground reads alike over the back card's pill and clear of it:
  // nothing of the farther name shows through the nearer one.
  const Shot::Px over = shot->at(kOverX, kOverY), clear = shot->at(kClearX, kClearY);
  const int off = std::abs(over.r - clear.r) + std::abs(over.g - clear.g) + std::abs(over.b - clear.b);
  EXPECT_LE(off, 3) << "the back card's name shows through the front card's: Risk's ground reads (" << over.r << ", "
                    << over.g << ", " << over.b << ") over it, (" << clear.r << ", " << clear.g << ", " << clear.b
                    << ") clear of it; " << keep(*shot, "hovered.png");
  const std::string path = keep(*shot, "cylinder-back-card-hovered.png");
  tavrin_client::program_run::expect_capture(path, golden, std::uint32_t(kLabels.width),
                                             std::uint32_t(kLabels.height));
}

}  // namespace card_labels_run_test
