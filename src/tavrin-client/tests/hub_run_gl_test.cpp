// The Hub of the real client in mock mode, driven as a user drives it: the
// program on an X server of its own, clicks and keys typed at the server by
// xdotool where the Hub draws its controls, the screen read back from the server.
//
//  - The members panel opened by the agents chip at the header's right end,
//    where the panel's close mark then appears under the resting pointer:
//    a click there closes it, the next opens it again, time after time, the
//    pointer resting after each click (the slide of the panel once stopped
//    where it was for want of a pointer move, and the panel would not
//    close).
//  - The enabled Send button's label reads over its fill (WCAG 4.5:1).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "ui-paint/colour.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace hub_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where the main window (1600 x 900) draws what the runs click: the Hub on
// the rail, the desk-commentary channel in the Hub's rail, the agents chip
// at the right end of the conversation's header (where the members panel's
// close mark comes when the panel is open), and the composer.
constexpr int kRailX = 42, kHubY = 464;
constexpr int kDeskCommentaryX = 176, kDeskCommentaryY = 296;
constexpr int kAgentsChipX = 1575, kAgentsChipY = 70;
constexpr int kComposerX = 900, kComposerY = 845;

// The row of the composer's footer, through the Send button.
constexpr int kFooterY = 880;

// The right end of what the footer row draws (the Send button's right
// edge): the composer spans the transcript column, which ends at the
// window's edge with the members panel closed and at the panel with it open.
std::optional<int> footer_right_end(const Shot& shot) {
  for (int x = int(shot.width) - 1; x >= 1000; --x) {
    const Shot::Px p = shot.at(x, kFooterY);
    if (p.r < 250 || p.g < 250 || p.b < 250) return x;
  }
  return std::nullopt;
}

// The panel's state as the footer shows it: open when the transcript column
// ends well before the window's right edge, closed when it reaches it.
enum class Panel { Open, Closed, Between };
Panel panel_of(const Shot& shot) {
  const std::optional<int> end = footer_right_end(shot);
  if (!end) return Panel::Between;
  if (*end > int(shot.width) - 30) return Panel::Closed;
  if (*end < int(shot.width) - 200) return Panel::Open;
  return Panel::Between;
}

const char* name_of(Panel p) { return p == Panel::Open ? "open" : p == Panel::Closed ? "closed" : "half-way"; }

std::uint32_t argb_of(const Shot::Px& p) {
  return 0xFF000000u | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.b);
}

class HubRun : public UserRunTest {
 protected:
  HubRun() : UserRunTest("hub-run") {}
  // The Hub on the rail, then desk-commentary (one agent among its members),
  // each drawn at rest.
  void open_desk_commentary(ProgramOnDisplay& run, const Geometry& g) {
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, kRailX, kHubY); }).has_value()) << "the Hub did not open";
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, kDeskCommentaryX, kDeskCommentaryY); }).has_value())
        << "desk-commentary did not open";
  }
};

// The slide of the panel runs to its end with the pointer at rest: on a
// loaded machine its frames used to stop part-way until the pointer moved
// (the render side's wake sat unseen in Xlib's queue). The Hub's own half
// is held by PaneTest.ASlidingSplitAsksForFramesUntilItRests.
TEST_F(HubRun, TheMembersPanelOpenedByTheAgentsChipClosesByTheMarkUnderTheRestingPointer) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_desk_commentary(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  const auto before = capture_area(run.display(), *g);
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(panel_of(*before), Panel::Closed) << "the members panel is open before any click; "
                                              << keep(*before, "members-before.png");
  // The same point clicked again and again: the chip opens the panel, the
  // close mark that appears there closes it. Before each click the hand
  // settles on the point (a pixel off and back, which lights the close mark
  // once the panel is there); then it rests, so no motion of its own drives
  // the frames of the slide.
  for (int round = 1; round <= 3; ++round) {
    for (const Panel want : {Panel::Open, Panel::Closed}) {
      run.move(g->x + kAgentsChipX + 1, g->y + kAgentsChipY);
      std::this_thread::sleep_for(400ms);
      run.click(*g, kAgentsChipX, kAgentsChipY);
      const auto shot =
          capture_area_when(run, *g, [&](const Shot& s) { return panel_of(s) == want; }, 6s);
      ASSERT_TRUE(shot.has_value());
      const std::string name = "members-" + std::to_string(round) + "-" + name_of(want) + ".png";
      ASSERT_EQ(panel_of(*shot), want) << "click " << round << " meant to leave the panel " << name_of(want)
                                       << ", it is " << name_of(panel_of(*shot)) << "; " << keep(*shot, name);
    }
  }
}

// The enabled Send button in the Light look: the pixels of its label, the
// one farthest in lightness from the button's fill, reach 4.5:1 against it.
TEST_F(HubRun, TheEnabledSendButtonsLabelReadsOverItsFill) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_desk_commentary(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  run.click(*g, kComposerX, kComposerY);
  ASSERT_TRUE(run.wait_focus(main_)) << "the main window never took the keys";
  run_tool(run.display(), {"xdotool", "type", "--delay", "40", "hello"});
  // Off the button, so no hover tints it.
  run.move(g->x + 800, g->y + 400);
  // The button's fill in the accent blue, found in the footer's right part
  // (below the composer, whose focus ring is in the accent too).
  const auto accent = [](const Shot::Px& p) { return p.b - p.r >= 120 && p.b >= 180; };
  const auto bounds = [&](const Shot& s) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = kFooterY - 14; y <= kFooterY + 14; ++y)
      for (int x = 1400; x < int(s.width); ++x)
        if (accent(s.at(x, y))) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return std::array<int, 4>{x0, y0, x1, y1};
  };
  (void)capture_area_when(
      run, *g, [&](const Shot& s) { const auto b = bounds(s); return b[2] - b[0] > 40 && b[3] - b[1] > 18; }, 10s);
  // The label's contrast read once the button is drawn at rest (its fill
  // can turn accent before its label's fade is over).
  const auto shot = run.steady(*g);
  ASSERT_TRUE(shot.has_value());
  const std::string path = keep(*shot, "send-enabled.png");
  const auto [x0, y0, x1, y1] = bounds(*shot);
  ASSERT_GT(x1 - x0, 40) << "no enabled Send button; " << path;
  ASSERT_GT(y1 - y0, 18) << "no enabled Send button; " << path;
  // The fill: the commonest colour inside the button.
  std::map<std::uint32_t, int> counts;
  for (int y = y0 + 2; y <= y1 - 2; ++y)
    for (int x = x0 + 2; x <= x1 - 2; ++x) ++counts[argb_of(shot->at(x, y))];
  const std::uint32_t fill =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  // The label: the pixel of the button's middle that stands out the most.
  float best = 1;
  for (int y = y0 + 4; y <= y1 - 4; ++y)
    for (int x = x0 + 6; x <= x1 - 6; ++x)
      best = std::max(best, ui_paint::contrast_ratio(argb_of(shot->at(x, y)), fill));
  EXPECT_GE(best, ui_paint::kMinContrast) << "the Send label reaches " << best << ":1 over its fill; " << path;
}

}  // namespace hub_run_test
