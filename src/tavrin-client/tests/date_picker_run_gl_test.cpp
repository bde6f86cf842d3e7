// The date picker of Configure view's Data tab as a user meets it, in the
// whole client in mock mode (tests/user_run.hpp: the program on an X server
// of its own, clicks by xdotool, pictures read from the server; the runs'
// today is 5 August 2026): Risk opened flat, its Alerts pane's strip ⋯ and
// Configure…, whose Data tab shows the view's "Date range" (the last five
// days). Its calendar button opens the picker with July and August side by
// side and the presets beside them; "Last 7 days" moves the selection's
// first day to 29 July, Apply closes the picker and writes the range into
// the field, and the picker opened again shows it; a day clicked and then
// Cancel leaves the applied range as it was.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// In a 1600 x 900 main window with Risk open flat: the Alerts pane's strip
// ⋯ and that menu's "Configure…"; in Configure view's Data tab, the Date
// range field and its calendar button; in the picker below it, the "Last 7
// days" preset, Apply and Cancel, and the day cells of 29 July (not in the
// view's last five days), 10 July and 5 August (today, the range's end).
constexpr int kStripMenuX = 1502, kStripMenuY = 79;
constexpr int kConfigureX = 1336, kConfigureY = 99;
constexpr Geometry kDateField{684, 376, 200, 26};
constexpr int kCalendarX = 914, kCalendarY = 388;
constexpr int kLast7X = 727, kLast7Y = 523;
constexpr int kApplyX = 1271, kApplyY = 796;
constexpr int kCancelX = 1198, kCancelY = 796;
constexpr int kJuly29X = 963, kJuly29Y = 603;
constexpr int kJuly10X = 1019, kJuly10Y = 508;
constexpr int kAugust5X = 1175, kAugust5Y = 508;

// Whether the day cell centred at (x, y) of the main window is filled with
// the selection's end colour (a strong blue).
bool cell_marked(const Shot& s, int x, int y) {
  std::size_t n = 0;
  for (int dy = -6; dy <= 6; ++dy)
    for (int dx = -6; dx <= 6; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      if (p.b > p.r + 90 && p.b > 150) ++n;
    }
  return n > 60;
}

class DatePickerRun : public UserRunTest {
 protected:
  DatePickerRun() : UserRunTest("date-picker-run") {}
  // A click at (x, y) of window `g`, and what it changed drawn at rest.
  void step(ProgramOnDisplay& run, const Geometry& g, int x, int y, const char* what) {
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, x, y); }).has_value()) << what << " changed nothing";
  }
  // The whole main window once `ready` holds for it; kept and failed when
  // it never did.
  Shot shown_when(ProgramOnDisplay& run, const Geometry& g, const std::function<bool(const Shot&)>& ready,
                  const std::string& what) {
    const auto s = capture_area_when(run, g, ready);
    EXPECT_TRUE(s && ready(*s)) << what << (s ? "; " + keep(*s, what + ".png") : "");
    return s.value_or(Shot{});
  }
};

TEST_F(DatePickerRun, APresetAppliedIsTheRangeTheFieldAndThePickerShow) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  step(run, *g, kCardX, kCardY, "opening Risk");
  step(run, *g, kStripMenuX, kStripMenuY, "the Alerts strip's menu");
  step(run, *g, kConfigureX, kConfigureY, "Configure\xE2\x80\xA6");
  const Geometry field{g->x + kDateField.x, g->y + kDateField.y, kDateField.width, kDateField.height};
  const auto field_before = run.steady(field);
  ASSERT_TRUE(field_before.has_value());
  ASSERT_GT(dark_pixels(*field_before, 0, 0, field.width, field.height), 40) << "the Date range field shows no dates";

  const auto open = [&](const char* what) {
    run.click(*g, kCalendarX, kCalendarY);
    return shown_when(run, *g, [](const Shot& s) { return cell_marked(s, kAugust5X, kAugust5Y); }, what);
  };
  // The view's last five days end today; 29 July lies before them.
  const Shot first = open("picker-open");
  ASSERT_FALSE(HasFailure());
  EXPECT_FALSE(cell_marked(first, kJuly29X, kJuly29Y)) << keep(first, "picker-first.png");

  // "Last 7 days" starts the selection on 29 July.
  run.click(*g, kLast7X, kLast7Y);
  shown_when(run, *g, [](const Shot& s) { return cell_marked(s, kJuly29X, kJuly29Y); }, "preset-not-shown");
  ASSERT_FALSE(HasFailure());

  // Apply closes the picker and the field shows the new range.
  run.click(*g, kApplyX, kApplyY);
  shown_when(run, *g, [](const Shot& s) { return !cell_marked(s, kAugust5X, kAugust5Y); }, "picker-not-closed");
  ASSERT_FALSE(HasFailure());
  const auto field_after = run.steady(field);
  ASSERT_TRUE(field_after.has_value());
  EXPECT_GT(run.differing(*field_before, *field_after), 40u)
      << "the field still shows the old range; " << keep(*field_after, "field-after.png");

  // Opened again, the picker shows the applied range.
  const Shot again = open("picker-reopen");
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(cell_marked(again, kJuly29X, kJuly29Y)) << keep(again, "picker-again.png");

  // A day clicked starts a new selection there; Cancel drops it, and the
  // applied range stands.
  run.click(*g, kJuly10X, kJuly10Y);
  shown_when(run, *g, [](const Shot& s) { return cell_marked(s, kJuly10X, kJuly10Y); }, "day-not-marked");
  ASSERT_FALSE(HasFailure());
  run.click(*g, kCancelX, kCancelY);
  shown_when(run, *g, [](const Shot& s) { return !cell_marked(s, kAugust5X, kAugust5Y); }, "cancel-not-closed");
  ASSERT_FALSE(HasFailure());
  const auto field_cancelled = run.steady(field);
  ASSERT_TRUE(field_cancelled.has_value());
  EXPECT_LE(run.differing(*field_after, *field_cancelled), 10u)
      << "Cancel changed the field; " << keep(*field_cancelled, "field-cancelled.png");
  const Shot last = open("picker-after-cancel");
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(cell_marked(last, kJuly29X, kJuly29Y)) << keep(last, "picker-after-cancel.png");
  EXPECT_FALSE(cell_marked(last, kJuly10X, kJuly10Y)) << keep(last, "picker-after-cancel.png");
}

}  // namespace
}  // namespace tavrin_client::user_run
