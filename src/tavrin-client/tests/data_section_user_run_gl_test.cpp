// The Studio's Data section on the real windows of a mock run, with the
// pointer and keys a user has (xdotool on the program's own X server): the
// Studio by its rail entry, the Data tab, a click into the editor, Ctrl+A,
// a statement typed, Ctrl+Return. A statement the store refuses shows its
// message in the danger colour across two lines of the editor's footer; the
// next statement's status takes its place on the screen without the
// pointer moving again.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "data_steps.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace data_section_user_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them: the Studio's rail entry, the
// Data tab, and the editor footer's two status lines.
constexpr int kRailX = 42, kStudioY = 530, kDataTabX = 753;
constexpr int kFooterX = 430, kFooterW = 820;
constexpr int kFirstLineY = 344, kSecondLineY = 358, kLineH = 12;

// The danger-red text pixels of a window rectangle.
std::size_t red_pixels(const Shot& shot, int x, int y, int width, int height) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.r >= 140 && p.g < 120 && p.b < 120 && p.r - p.g >= 60) ++n;
    }
  return n;
}

class DataSectionUserRun : public UserRunTest {
 protected:
  DataSectionUserRun() : UserRunTest("data-section-user-run") {}
};

TEST_F(DataSectionUserRun, ARefusedStatementsMessageWrapsAndTheNextStatusReplacesIt) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kStudioY, kDataTabX)) << "the Studio's Data tab did not open";
  ASSERT_TRUE(run.steady(*g).has_value()) << "the Data tab was never drawn at rest";

  ASSERT_TRUE(run_statement(run, *g, "SELECT count(*) FROM entry")) << "the main window never took the keys";
  const auto refused = capture_when(run, main_, [](const Shot& s) {
    return red_pixels(s, kFooterX, kSecondLineY, kFooterW, kLineH) > 20;
  });
  ASSERT_TRUE(refused.has_value());
  keep(*refused, "refused.png");
  EXPECT_GT(red_pixels(*refused, kFooterX, kFirstLineY, kFooterW, kLineH), 100u) << "no message on the first line";
  EXPECT_GT(red_pixels(*refused, kFooterX, kSecondLineY, kFooterW, kLineH), 20u)
      << "the message's end is not on a second line";

  // The pointer stays where the click into the editor left it.
  ASSERT_TRUE(run_statement(run, *g, "SELECT * FROM person")) << "the main window never took the keys";
  // The message gone, then the footer read once it is drawn at rest.
  (void)capture_when(run, main_, [](const Shot& s) {
    return red_pixels(s, kFooterX, kFirstLineY - 8, kFooterW, 2 * kLineH + 16) == 0;
  });
  ASSERT_TRUE(run.steady({g->x + kFooterX, g->y + kFirstLineY - 8, kFooterW, 2 * kLineH + 16}).has_value());
  const auto next = capture(run.display(), main_);
  ASSERT_TRUE(next.has_value());
  keep(*next, "next.png");
  EXPECT_EQ(red_pixels(*next, kFooterX, kFirstLineY - 8, kFooterW, 2 * kLineH + 16), 0u)
      << "the refused statement's message is still drawn";
}

}  // namespace data_section_user_run_test
