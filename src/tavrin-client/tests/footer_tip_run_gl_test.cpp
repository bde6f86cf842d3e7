// The view toggles' tooltips under the cylinder, as a user meets them: the
// whole client in mock mode (tests/user_run.hpp: its own X server, the
// pointer by xdotool, pictures read from the server). Resting the pointer
// on the Grid button brings its name up above it; when the main window
// loses the keys (B opens the Dashboards window, which takes them) the
// button loses its hover and the tooltip goes with it, though the pointer
// has not moved.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "program_run.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace footer_tip_run_test {

using namespace std::chrono_literals;
using tavrin_client::user_run::capture_area_steady;
using tavrin_client::user_run::capture_area_when;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::same_pixels;
using tavrin_client::user_run::Shot;
using tavrin_client::user_run::UserRunTest;

// In the 1600 x 900 main window: the Grid button of the footer (the second
// of the five toggles centred under the cylinder), and the strip above the
// toggles where its tooltip comes up.
constexpr int kGridX = 802, kGridY = 876;
constexpr Geometry kTipArea{700, 822, 200, 30};
// A resting place of the pointer on the cylinder's empty right side.
constexpr int kAsideX = 1300, kAsideY = 700;

// Pixels of two pictures of one size that differ in any channel by more
// than 24.
std::size_t changed(const Shot& a, const Shot& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 24) {
        ++n;
        break;
      }
    }
  }
  return n;
}

class FooterTipRun : public UserRunTest {
 protected:
  FooterTipRun() : UserRunTest("footer-tip-run") {}

  // The tip area without a tooltip, then the pointer rested on Grid until
  // its tooltip shows there. False, with the pictures kept, when it did not.
  bool tip_shown(ProgramOnDisplay& run, const Geometry& main, const Geometry& area, std::optional<Shot>& bare) {
    run.move(main.x + kAsideX, main.y + kAsideY);
    bare = capture_area_steady(run, area, same_pixels);
    if (!bare) {
      ADD_FAILURE() << "the tip area never stood still";
      return false;
    }
    run.move(main.x + kGridX, main.y + kGridY);
    const auto shown = capture_area_when(run, area, [&](const Shot& s) { return changed(s, *bare) > 150; }, 10s);
    if (!shown || changed(*shown, *bare) <= 150) {
      ADD_FAILURE() << "Grid's tooltip did not come up; " << keep(*bare, "bare.png")
                    << (shown ? "; " + keep(*shown, "no-tip.png") : std::string());
      return false;
    }
    return true;
  }
};

TEST_F(FooterTipRun, TheTooltipGoesWhenTheWindowLosesTheKeys) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const Geometry area{main->x + kTipArea.x, main->y + kTipArea.y, kTipArea.width, kTipArea.height};
  std::optional<Shot> bare;
  ASSERT_TRUE(tip_shown(run, *main, area, bare));
  // B opens the Dashboards window, which takes the keys; the pointer stays
  // where it rests, on Grid under the main window's cylinder.
  ASSERT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys (focus " << run.focus() << ")";
  const std::string browser = run.wait_window("^Dashboards$", 20s);
  ASSERT_FALSE(browser.empty()) << run.log();
  ASSERT_TRUE(run.wait_shown(browser));
  ASSERT_TRUE(run.wait_focus(browser)) << "the Dashboards window never took the keys (focus " << run.focus() << ")";
  const auto gone = capture_area_when(run, area, [&](const Shot& s) { return changed(s, *bare) < 20; }, 5s);
  ASSERT_TRUE(gone.has_value());
  EXPECT_LT(changed(*gone, *bare), 20u) << "the tooltip stayed over the unlit button after the window lost the keys; "
                                        << keep(*gone, "tip-stayed.png");
}

}  // namespace footer_tip_run_test
