// Configure view's field picker as a user meets it after sorting a data
// view by one of its column headers: the user opens Risk flat, clicks the
// first pane's "Market Value" header (the grid sorts by it, a sort the view
// keeps apart from its spec), opens Configure view from the pane's strip
// and its Fields tab: SELECTED FIELDS marks that field's row "°"
// (docs/run-picker-header-sort.png). In the same dialog the user selects a
// field, opens its filter from the inspector, adds a term and types into it:
// the letters show in the term. Deleting a selected field (its row
// clicked, then Delete) lets the rows below it glide up to their new places:
// with TABLE_TRACE=1 the grids log their pending row offsets, and a click on
// a row of the data view's grid logs the grid's press and release lines.
// The wheel over AVAILABLE FIELDS scrolls the list 60 px a notch; with Shift
// held the turn goes sideways, which the list (its columns fitted to its
// width) does not take, so the list stays where it was.
// In the Table tab a click on the "Row lines" label checks its box once the
// grid's look has taken it, and a second click clears it.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// In a 1600 x 900 main window with Risk open flat: the first pane's
// "Market Value" header, its strip's ⋯ and that menu's "Configure…";
// Configure view's Fields tab and its SELECTED FIELDS list.
constexpr int kMarketValueX = 500, kMarketValueY = 153;
constexpr int kStripMenuX = 932, kStripMenuY = 79;
constexpr int kStripConfigureX = 978, kStripConfigureY = 99;
constexpr int kFieldsTabX = 342, kFieldsTabY = 206;
constexpr Geometry kSelectedFields{664, 244, 370, 200};
// A point inside AVAILABLE FIELDS' rows.
constexpr int kAvailableX = 480, kAvailableY = 420;
// The "Exposure" row of SELECTED FIELDS, the inspector's Filter button and,
// in the filter popup that opens from it, aligned with that button, "+ term"
// and the term it adds.
constexpr int kExposureX = 724, kExposureY = 385;
constexpr int kFilterButtonX = 1163, kFilterButtonY = 691;
constexpr int kAddTermX = 1088, kAddTermY = 409;
constexpr int kTermInputX = 1281, kTermInputY = 413;
constexpr Geometry kTermRow{1206, 390, 160, 46};

class FieldPickerRun : public UserRunTest {
 protected:
  FieldPickerRun() : UserRunTest("field-picker-run") {}
  // A click at (x, y) of window `g`, and what it changed drawn at rest.
  void step(ProgramOnDisplay& run, const Geometry& g, int x, int y, const char* what) {
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, x, y); }).has_value()) << what << " changed nothing";
  }
  // From the ring: Risk opened and its strip's Configure….
  void to_configure_view(ProgramOnDisplay& run, const Geometry& g) {
    step(run, g, kCardX, kCardY, "opening Risk");
    step(run, g, kStripMenuX, kStripMenuY, "the strip's menu");
    step(run, g, kStripConfigureX, kStripConfigureY, "Configure\xE2\x80\xA6");
  }
  // The same, then the Fields tab and the Exposure row chosen there.
  void to_exposure_row(ProgramOnDisplay& run, const Geometry& g) {
    ASSERT_NO_FATAL_FAILURE(to_configure_view(run, g));
    step(run, g, kFieldsTabX, kFieldsTabY, "the Fields tab");
    step(run, g, kExposureX, kExposureY, "the Exposure row");
  }
};

TEST_F(FieldPickerRun, AFieldSortedFromItsColumnHeaderIsMarkedInConfigureView) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  step(run, *g, kCardX, kCardY, "opening Risk");
  step(run, *g, kMarketValueX, kMarketValueY, "the Market Value header");
  // The pointer off the grid, so its hover leaves the strip as it rests.
  run.move(g->x + kStripMenuX - 200, g->y + kStripMenuY + 200);
  ASSERT_TRUE(run.steady(*g).has_value());
  step(run, *g, kStripMenuX, kStripMenuY, "the strip's menu");
  step(run, *g, kStripConfigureX, kStripConfigureY, "Configure\xE2\x80\xA6");
  step(run, *g, kFieldsTabX, kFieldsTabY, "the Fields tab");
  run.move(g->x + 1500, g->y + 880);
  expect_screen_picture(run, *g, kSelectedFields, "run-picker-header-sort.png", "picker-header-sort.png", 20s);
}

// Configure view's Table tab and, in it, the "Row lines" check's box and a
// point on its label.
constexpr int kTableTabX = 341, kTableTabY = 270;
constexpr int kRowLinesBoxX = 414, kRowLinesBoxY = 251;
constexpr int kRowLinesLabelX = 455, kRowLinesLabelY = 251;

// The accent-filled pixels of the 12 x 12 square centred on (x, y): a checked
// box is filled, an unchecked one is not.
std::size_t accent_pixels(const Shot& shot, int x, int y) {
  std::size_t n = 0;
  for (int dy = -6; dy < 6; ++dy) {
    for (int dx = -6; dx < 6; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.b - p.r > 80) ++n;
    }
  }
  return n;
}

TEST_F(FieldPickerRun, ALookCheckClickedOnItsLabelTurnsOnAndOff) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_NO_FATAL_FAILURE(to_configure_view(run, *g));
  step(run, *g, kTableTabX, kTableTabY, "the Table tab");
  const auto shows = [&](bool checked) {
    // The pointer off the row, so its hover does not tint the box.
    run.move(g->x + 1500, g->y + 880);
    const auto shot = capture_until([&] { return capture_area(run.display(), *g); },
                                    [&](const Shot& s) {
                                      const std::size_t n = accent_pixels(s, kRowLinesBoxX, kRowLinesBoxY);
                                      return checked ? n > 40 : n == 0;
                                    },
                                    20s);
    if (shot) keep(*shot, checked ? "row-lines-on.png" : "row-lines-off.png");
    return shot && (accent_pixels(*shot, kRowLinesBoxX, kRowLinesBoxY) > 40) == checked;
  };
  ASSERT_TRUE(shows(false)) << "the Row lines check starts checked";
  run.click(*g, kRowLinesLabelX, kRowLinesLabelY);
  ASSERT_TRUE(shows(true)) << "a click on the label left the check empty";
  run.click(*g, kRowLinesLabelX, kRowLinesLabelY);
  EXPECT_TRUE(shows(false)) << "a second click left the check checked";
}

TEST_F(FieldPickerRun, TypingIntoAFilterTermShowsTheLetters) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_NO_FATAL_FAILURE(to_exposure_row(run, *g));
  step(run, *g, kFilterButtonX, kFilterButtonY, "the inspector's Filter button");
  step(run, *g, kAddTermX, kAddTermY, "+ term");
  step(run, *g, kTermInputX, kTermInputY, "the term's input");
  const Geometry term{g->x + kTermRow.x, g->y + kTermRow.y, kTermRow.width, kTermRow.height};
  const auto typed = run.after_step(term, [&] {
    for (const char* letter : {"e", "u", "r", "o", "p", "e"}) ASSERT_TRUE(run.key_in(main_, letter));
  });
  if (!typed) keep(*capture_area(run.display(), *g), "filter-term-untyped.png");
  ASSERT_TRUE(typed.has_value()) << "the typed letters never showed in the term";
}


// The "[table-trace]" lines of `log` from `from` on that show rows still
// gliding (a non-zero offset count).
std::size_t gliding_lines(const std::string& log, std::size_t from) {
  static const std::regex gliding(R"(\[table-trace\] rows=\d+ .* offsets=([1-9]\d*) )");
  std::size_t n = 0;
  const std::string tail = from < log.size() ? log.substr(from) : std::string();
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), gliding); it != std::sregex_iterator(); ++it) ++n;
  return n;
}

TEST_F(FieldPickerRun, RowsBelowADeletedFieldGlideUp) {
  ProgramOnDisplay run(dir_, false, {{"TABLE_TRACE", "1"}});
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_NO_FATAL_FAILURE(to_exposure_row(run, *g));
  ASSERT_TRUE(run.steady(*g).has_value());
  const std::size_t before = run.log().size();
  ASSERT_EQ(gliding_lines(run.log(), before), 0u);
  const Geometry list{g->x + kSelectedFields.x, g->y + kSelectedFields.y, kSelectedFields.width,
                      kSelectedFields.height};
  const auto deleted = run.after_step(list, [&] { ASSERT_TRUE(run.key_in(main_, "Delete")); });
  ASSERT_TRUE(deleted.has_value()) << "Delete changed nothing in SELECTED FIELDS";
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (gliding_lines(run.log(), before) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_GT(gliding_lines(run.log(), before), 0u) << "the rows jumped to their new places";
}

// With TABLE_TRACE=1 a click on a row of the first pane's grid logs the
// grid's press line (where, which row and node, what a painter claimed, the
// scroll and the row total) and then its release line.
TEST_F(FieldPickerRun, TracedGridLogsAPressAndItsRelease) {
  ProgramOnDisplay run(dir_, false, {{"TABLE_TRACE", "1"}});
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  step(run, *g, kCardX, kCardY, "opening Risk");
  const std::size_t before = run.log().size();
  // The first row under the Market Value header.
  step(run, *g, kMarketValueX, kMarketValueY + 28, "a row of the first pane");
  static const std::regex press(
      R"(\[table-trace\] press at \(\d+\.\d,\d+\.\d\) row=0 node=[1-9]\d* claimed=None scroll=0\.00 rows=[1-9]\d*\n)"
      R"(([^\n]*\n)*\[table-trace\] release pending_toggle=None drag=None\n)");
  const auto traced = [&] {
    const std::string log = run.log();
    return before < log.size() && std::regex_search(log.substr(before), press);
  };
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!traced() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(traced()) << "no press line followed by its release line after the click:\n" << run.log().substr(before);
}

// A grid's vertical scroll as a "[table-trace]" frame line prints it: the
// offset, the viewport and the content.
struct TracedScroll {
  double offset, viewport, content;
};

// The scrolls of the frame lines of `log` from `from` on, in order.
std::vector<TracedScroll> traced_scrolls(const std::string& log, std::size_t from) {
  static const std::regex line(R"(\[table-trace\] rows=\d+ scroll=(-?[\d.]+) vp=(-?[\d.]+) virt=(-?[\d.]+) )");
  std::vector<TracedScroll> out;
  const std::string tail = from < log.size() ? log.substr(from) : std::string();
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return out;
}

// Three notches down over AVAILABLE FIELDS scroll it by 180 px (60 a
// notch). Three more down with Shift held are a sideways turn, which the
// list (its columns fitted to its width) does not take; one notch up then
// brings it to 120 px. Had Shift scrolled it down, the first move after
// 180 px would be to 240 px.
TEST_F(FieldPickerRun, TheWheelScrollsTheFieldListAndShiftWheelGoesSideways) {
  ProgramOnDisplay run(dir_, false, {{"TABLE_TRACE", "1"}});
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  step(run, *g, kCardX, kCardY, "opening Risk");
  step(run, *g, kStripMenuX, kStripMenuY, "the strip's menu");
  step(run, *g, kStripConfigureX, kStripConfigureY, "Configure\xE2\x80\xA6");
  step(run, *g, kFieldsTabX, kFieldsTabY, "the Fields tab");
  run.move(g->x + kAvailableX, g->y + kAvailableY);
  ASSERT_TRUE(run.steady(*g).has_value());
  // Shift is seen by the window that has the keyboard.
  ASSERT_TRUE(run.wait_focus(main_)) << "the main window never took the keys";
  // `n` notches of wheel button `button` (4 up, 5 down), Shift held around
  // them when `shift` is set.
  const auto wheel = [&](const char* button, int n, bool shift) {
    std::vector<std::string> args{"xdotool"};
    if (shift) args.insert(args.end(), {"keydown", "shift"});
    for (int i = 0; i < n; ++i) args.insert(args.end(), {"click", button});
    if (shift) args.insert(args.end(), {"keyup", "shift"});
    run_tool(run.display(), args);
  };
  // The first traced scroll from `from` on that `pick` accepts.
  const auto first = [&](std::size_t from, const std::function<bool(const TracedScroll&)>& pick) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    do {
      for (const TracedScroll& t : traced_scrolls(run.log(), from))
        if (pick(t)) return std::optional<TracedScroll>(t);
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::optional<TracedScroll>();
  };
  std::size_t from = run.log().size();
  wheel("5", 3, false);
  const auto down = first(from, [](const TracedScroll& t) { return t.offset == 180.0; });
  ASSERT_TRUE(down.has_value()) << "three notches down did not scroll AVAILABLE FIELDS by 180 px:\n"
                                << run.log().substr(from);
  ASSERT_GE(down->content - down->viewport, 240.0) << "the list is too short to tell a vertical turn";
  from = run.log().size();
  wheel("5", 3, true);
  wheel("4", 1, false);
  const auto moved = first(from, [&](const TracedScroll& t) {
    return t.viewport == down->viewport && t.content == down->content && t.offset != 180.0;
  });
  ASSERT_TRUE(moved.has_value()) << "the list never moved again:\n" << run.log().substr(from);
  EXPECT_EQ(moved->offset, 120.0) << "Shift+wheel down scrolled the list vertically";
}

}  // namespace
}  // namespace tavrin_client::user_run
