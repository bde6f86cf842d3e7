// The lines the main window says over its stage, as a new user meets them
// in the whole client in mock mode (tests/user_run.hpp: its own X server,
// keys by xdotool, pictures read from the server):
//
//  - F12, the help line: it stands right of the rail and above the view
//    toggles, so the avatar chip and the toggles show as before, on a
//    backing it reads on (golden docs/help-line.png; its first line, with
//    the frame rate and the GPU's name, painted over).
//  - Ctrl+S with nothing chosen on the cards: "Nothing selected to save"
//    over the stage, above the toggles, for a moment (golden
//    docs/stage-notice.png).
//  - Ctrl+S on a card Right chose, which has no changes: "FX Desk has no
//    changes to save" over the stage likewise, once the ring has come to
//    rest, when nothing else on the screen moves (golden
//    docs/stage-notice-clean.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace stage_lines_user_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;
using tavrin_client::program_run::UnsteadyArea;

// A part of the main window (its pixels) cut out of a picture of it.
Shot cut(const Shot& window, int x, int y, int width, int height) {
  Shot out;
  out.width = std::uint32_t(width);
  out.height = std::uint32_t(height);
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = window.at(x + dx, y + dy);
      out.rgba.insert(out.rgba.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b), 255});
    }
  return out;
}

// The pixels of a rectangle that differ between two pictures at all.
std::size_t differing(const Shot& a, const Shot& b, int x, int y, int width, int height) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = a.at(x + dx, y + dy), q = b.at(x + dx, y + dy);
      if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
    }
  return n;
}

// Whether every pixel of a rectangle is the light theme's panel colour
// (247, 248, 250): a backing or a pill drawn there, wholly opaque.
bool panel_white(const Shot& s, int x, int y, int width, int height) {
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      if (std::abs(p.r - 247) > 2 || std::abs(p.g - 248) > 2 || std::abs(p.b - 250) > 2) return false;
    }
  return true;
}

// The main window at 1600 x 900: the rail's avatar chip, the footer's view
// toggles, and the band above them where the stage's lines stand.
constexpr int kAvatarX = 16, kAvatarY = 844, kAvatarSize = 52;
constexpr int kTogglesX = 752, kTogglesY = 858, kTogglesWidth = 170, kTogglesHeight = 34;
constexpr int kBandY = 776, kBandHeight = 124;

// Whether two pictures agree on the avatar chip and the view toggles, the
// parts a line over the stage must leave as they were.
bool chrome_alike(const Shot& a, const Shot& b) {
  return differing(a, b, kAvatarX, kAvatarY, kAvatarSize, kAvatarSize) == 0 &&
         differing(a, b, kTogglesX, kTogglesY, kTogglesWidth, kTogglesHeight) == 0;
}

class StageLinesUserRun : public UserRunTest {
 protected:
  StageLinesUserRun() : UserRunTest("stage-lines-user-run") {}
  // Whether the band of a picture of the window reads as docs/<name>, the
  // unsteady parts painted over in both, every channel within 3: a line
  // fading in (its pill's inset already opaque over the stage, its text
  // still light) does not. While the pictures are being retaken: whether
  // the band is as the reading before showed it.
  static std::function<bool(const Shot&)> band_reads(const std::string& name, std::vector<UnsteadyArea> unsteady) {
    return [golden = ui_paint_testing::docs_picture(name), unsteady = std::move(unsteady),
            last = std::optional<Shot>()](const Shot& window) mutable {
      Shot band = cut(window, 0, kBandY, int(window.width), kBandHeight);
      if (!ui_paint_testing::updating_goldens()) return same_as_picture(band, golden, unsteady);
      for (const UnsteadyArea& a : unsteady) tavrin_client::program_run::blank(band.rgba, band.width, band.height, a);
      const bool same = last && last->rgba == band.rgba;
      last = std::move(band);
      return same;
    };
  }
  // The band of `window` against docs/<name>, `unsteady` painted over.
  void expect_band(const Shot& window, const std::string& name, std::vector<UnsteadyArea> unsteady) {
    const Shot band = cut(window, 0, kBandY, int(window.width), kBandHeight);
    tavrin_client::program_run::expect_steady_capture(keep(band, name), ui_paint_testing::docs_picture(name),
                                                      band.width, band.height, unsteady);
  }
};

TEST_F(StageLinesUserRun, TheHelpLineStandsClearOfTheRailAndTheTogglesAndReads) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> g = boot(run);
  ASSERT_TRUE(g.has_value());
  run.move(g->x + 1500, g->y + 300);  // the pointer off the cards and the chrome
  // The picture to compare with once the chrome's frames have landed.
  const auto before = capture_area_steady(run, *g, chrome_alike);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(run.key_in(main_, "F12")) << "the main window never took the keys (focus " << run.focus() << ")";
  // The backing under the lines, right of the rail, above the toggles: its
  // top inset, over the first line; the reading taken once the lines read
  // whole on it (the backing shows opaque before its text has faded in).
  const auto backed = [](const Shot& s) { return panel_white(s, 100, 801, 800, 2); };
  // The first line's frame rate, timings and GPU name change from run to
  // run, and with them where the backing ends.
  const std::vector<UnsteadyArea> unsteady{{88, 27, 1512, 18}, {996, 22, 604, 46}};
  const auto reads = band_reads("help-line.png", unsteady);
  const auto shown = capture_area_when(run, *g, [&](const Shot& s) { return backed(s) && reads(s); });
  ASSERT_TRUE(shown.has_value());
  if (!backed(*shown)) keep(*shown, "no-help-line.png");
  ASSERT_TRUE(backed(*shown)) << "no help line on its backing above the toggles";
  EXPECT_EQ(differing(*before, *shown, kAvatarX, kAvatarY, kAvatarSize, kAvatarSize), 0u)
      << "the help line covers the avatar chip";
  EXPECT_EQ(differing(*before, *shown, kTogglesX, kTogglesY, kTogglesWidth, kTogglesHeight), 0u)
      << "the help line covers the view toggles";
  expect_band(*shown, "help-line.png", unsteady);
}

TEST_F(StageLinesUserRun, CtrlSWithNothingChosenSaysSoOverTheStage) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> g = boot(run);
  ASSERT_TRUE(g.has_value());
  run.move(g->x + 1500, g->y + 300);
  // The picture to compare with once the chrome's frames have landed.
  const auto before = capture_area_steady(run, *g, chrome_alike);
  ASSERT_TRUE(before.has_value());
  // The pill centred over the stage above the toggles, once wholly opaque:
  // its inset above the text; the reading taken once its text reads whole
  // too (the inset shows opaque before the text has faded in).
  const auto pill = [](const Shot& s) { return panel_white(s, 770, 808, 140, 4); };
  const auto reads = band_reads("stage-notice.png", {});
  const auto whole = [&](const Shot& s) { return pill(s) && reads(s); };
  std::optional<Shot> shown;
  // It shows for a few seconds: a loaded machine may read the screen after
  // it faded, and then the key is pressed again.
  for (int attempt = 0; attempt < 4 && !(shown && whole(*shown)); ++attempt) {
    ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
    shown = capture_area_when(run, *g, whole, 2s);
  }
  ASSERT_TRUE(shown.has_value());
  if (!pill(*shown)) keep(*shown, "no-notice.png");
  ASSERT_TRUE(pill(*shown)) << "no notice over the stage";
  EXPECT_TRUE(run.wait_log("[persist] nothing selected to save", 5s)) << run.log();
  EXPECT_EQ(differing(*before, *shown, kTogglesX, kTogglesY, kTogglesWidth, kTogglesHeight), 0u)
      << "the notice covers the view toggles";
  expect_band(*shown, "stage-notice.png", {});
}

TEST_F(StageLinesUserRun, CtrlSOnAChosenCardWithoutChangesSaysSoOverTheStage) {
  ProgramOnDisplay run(dir_, false);
  const std::optional<Geometry> g = boot(run);
  ASSERT_TRUE(g.has_value());
  run.move(g->x + 1500, g->y + 300);
  const auto before = capture_area_when(run, *g, [](const Shot&) { return true; });
  ASSERT_TRUE(before.has_value());
  // Right chooses the card after the front one and the ring turns it to
  // the front; the user reads the cards at rest before saving.
  ASSERT_TRUE(run.key_in(main_, "Right")) << "the main window never took the keys (focus " << run.focus() << ")";
  constexpr int kCardsX = 300, kCardsY = 120, kCardsWidth = 1000, kCardsHeight = 520;
  std::optional<Shot> last = before;
  const auto at_rest = [&](const Shot& s) {
    const bool turned = differing(*before, s, kCardsX, kCardsY, kCardsWidth, kCardsHeight) > 0;
    const bool still = last && differing(*last, s, kCardsX, kCardsY, kCardsWidth, kCardsHeight) == 0;
    last = s;
    return turned && still;
  };
  const auto rested = capture_area_when(run, *g, at_rest);
  ASSERT_TRUE(rested.has_value() && at_rest(*rested)) << "the ring did not come to rest after Right";
  const auto pill = [](const Shot& s) { return panel_white(s, 770, 808, 140, 4); };
  const auto reads = band_reads("stage-notice-clean.png", {});
  const auto whole = [&](const Shot& s) { return pill(s) && reads(s); };
  std::optional<Shot> shown;
  // The notice shows for under three seconds, wholly opaque for a little
  // over two: the screen is read from the press on, for longer than the
  // notice lives, so the next press comes only once the one before has
  // gone. A loaded machine may draw too few frames of it or read the
  // screen too seldom to catch it whole: then the key is pressed again.
  for (int attempt = 0; attempt < 5 && !(shown && whole(*shown)); ++attempt) {
    ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
    shown = capture_area_when(run, *g, whole, 3s);
    ASSERT_TRUE(run.wait_log("[persist] 'FX Desk' is clean -- nothing to save", 5s, std::size_t(attempt) + 1))
        << run.log();
  }
  ASSERT_TRUE(shown.has_value());
  if (!pill(*shown)) keep(*shown, "no-notice.png");
  ASSERT_TRUE(pill(*shown)) << "no notice over the stage";
  EXPECT_EQ(run.log().find("nothing selected to save"), std::string::npos) << run.log();
  expect_band(*shown, "stage-notice-clean.png", {});
}

}  // namespace stage_lines_user_run_test
