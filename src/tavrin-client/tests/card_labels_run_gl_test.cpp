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
// With the names turned off (the tag button under the cylinder) only a
// hovered card shows its name: the pointer going from the front card down
// to the back card's strip fades the front card's name out while the back
// card's comes up under it. In every frame of that fade, however faint the
// front card's name, nothing of the back card's name shows through it.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
// Risk's name, above the back card's pill.
constexpr Geometry kRiskText{192, 30, 40, 11};
constexpr int kOverX = 240, kOverY = 46, kClearX = 240, kClearY = 34;
// The names button under the cylinder (the tag), in the main window.
constexpr int kNamesX = 910, kNamesY = 876;

int apart(const Shot::Px& a, const Shot::Px& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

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
  const int off = apart(over, clear);
  EXPECT_LE(off, 3) << "the back card's name shows through the front card's: Risk's ground reads (" << over.r << ", "
                    << over.g << ", " << over.b << ") over it, (" << clear.r << ", " << clear.g << ", " << clear.b
                    << ") clear of it; " << keep(*shot, "hovered.png");
  const std::string path = keep(*shot, "cylinder-back-card-hovered.png");
  tavrin_client::program_run::expect_capture(path, golden, std::uint32_t(kLabels.width),
                                             std::uint32_t(kLabels.height));
}

TEST_F(CardLabelsRun, AFadingFrontNameStaysOverTheBackCardsNameInEveryFrame) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const Geometry labels{main->x + kLabels.x, main->y + kLabels.y, kLabels.width, kLabels.height};
  const auto risk_shown = [](const Shot& s) {
    return dark_pixels(s, kRiskText.x, kRiskText.y, kRiskText.width, kRiskText.height) > 15;
  };
  const auto pm_shown = [](const Shot& s) {
    return dark_pixels(s, kPmText.x, kPmText.y, kPmText.width, kPmText.height) > 15;
  };
  // The names off: the front card's name goes.
  run.click(*main, kNamesX, kNamesY);
  const auto steady = [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; };
  const auto bare = capture_area_when(run, labels, [&](const Shot& s) { return !risk_shown(s); }, 10s);
  ASSERT_TRUE(bare && !risk_shown(*bare)) << "the names button left the front card's name up"
                                          << (bare ? "; " + keep(*bare, "names-on.png") : std::string());
  const auto stage = capture_area_steady(run, labels, steady);
  ASSERT_TRUE(stage.has_value());
  const Shot::Px stage_clear = stage->at(kClearX, kClearY);
  // The front card hovered: its name alone.
  run.move(main->x + tavrin_client::user_run::kCardX, main->y + tavrin_client::user_run::kCardY);
  const auto front = capture_area_when(run, labels, risk_shown, 10s);
  ASSERT_TRUE(front && risk_shown(*front)) << "the hovered front card showed no name"
                                           << (front ? "; " + keep(*front, "front-hovered.png") : std::string());
  ASSERT_TRUE(capture_area_steady(run, labels, steady).has_value());
  // Down to the back card's strip: every frame until the front card's
  // name is gone and the back card's stands.
  run.move(main->x + kStripX, main->y + kStripY);
  std::vector<Shot> frames;
  const auto until = std::chrono::steady_clock::now() + 15s;
  std::optional<Shot> last;
  for (;;) {
    std::optional<Shot> s = tavrin_client::user_run::capture_area(run.display(), labels);
    ASSERT_TRUE(s.has_value());
    if (!last || last->rgba != s->rgba) frames.push_back(*s);
    const bool front_gone = apart(s->at(kClearX, kClearY), stage_clear) <= 1;
    if (front_gone && pm_shown(*s) && last && last->rgba == s->rgba) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the names did not settle; " << keep(*s, "unsettled.png");
    last = std::move(s);
  }
  std::size_t checked = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Shot& f = frames[i];
    // A frame in which the front card's ground still shows above the back
    // card's pill: at the point where it lies over that pill it reads the
    // same.
    if (apart(f.at(kClearX, kClearY), stage_clear) < 3) continue;
    ++checked;
    const Shot::Px over = f.at(kOverX, kOverY), clear = f.at(kClearX, kClearY);
    EXPECT_LE(apart(over, clear), 3) << "frame " << i << " of the fade: the back card's name shows through the front "
                                     << "card's, whose ground reads (" << over.r << ", " << over.g << ", " << over.b
                                     << ") over it, (" << clear.r << ", " << clear.g << ", " << clear.b
                                     << ") clear of it; " << keep(f, "fade-" + std::to_string(i) + ".png");
  }
  EXPECT_GT(checked, 0u) << "no frame showed the front card's name fading";
}

}  // namespace card_labels_run_test
