// The gallery (Y) opened and left as a user does it, in the whole client in
// mock mode (tests/user_run.hpp: its own X server, clicks and keys by
// xdotool, pictures read from the server): the dashboards' trees stay as the user left
// them, on the cards and once opened flat.
//
//  - On the cylinder: the front card (Risk, its trees open as the corpus
//    stores them) shows the same rows after Y and Y as before.
//  - Opened flat, with one of its groups (Equity, in the Limits pane) closed
//    by a click on its caret: after Y and Y the pane shows that group still
//    closed and every other one still open.
//
// And the Dashboards window (B) as the user left it before the gallery,
// whose samples borrow the browser's drawer: opened again after Y and Y it
// shows the user's own listing as it was, the selection, the list's scroll
// and the Versions strip open or collapsed (GalleryListingRun).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace gallery_trees_run_test {

using namespace std::chrono_literals;
using tavrin_client::user_run::capture_area;
using tavrin_client::user_run::capture_area_steady;
using tavrin_client::user_run::capture_area_when;
using tavrin_client::user_run::dark_pixels;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::kCardX;
using tavrin_client::user_run::kCardY;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::Shot;
using tavrin_client::user_run::UserRunTest;
using tavrin_client::user_run::browser_row_selected;
using tavrin_client::user_run::kRiskRowX;
using tavrin_client::user_run::kRiskRowY;

// In the 1600 x 900 main window: the front card of the cylinder; once Risk
// is open flat, the Limits pane's rows and the caret of its Equity group; a
// blank point of the top bar, where the pointer rests (no row or card takes
// a hover there); the middle of the window, where the gallery's dialog
// stands.
constexpr Geometry kFrontCard{530, 175, 620, 400};
constexpr Geometry kLimitsRows{112, 150, 890, 690};
constexpr int kEquityCaretX = 131, kEquityCaretY = 388;
constexpr int kRestX = 700, kRestY = 20;
constexpr Geometry kDialog{600, 370, 400, 150};

// The pixels of two pictures of one size that differ by 30 or more over
// their three channels.
std::size_t changed(const Shot& a, const Shot& b) {
  std::size_t n = 0;
  for (int y = 0; y < int(a.height); ++y)
    for (int x = 0; x < int(a.width); ++x) {
      const Shot::Px p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) >= 30) ++n;
    }
  return n;
}

bool same(const Shot& a, const Shot& b) { return a.width == b.width && a.height == b.height && changed(a, b) == 0; }

// The same rows: a card is rastered again once the drawer has passed over
// it, and a few of its glyphs' edge pixels may land otherwise; trees that
// fold or open move thousands.
constexpr std::size_t kRasterNoise = 40;
bool same_rows(const Shot& a, const Shot& b) {
  return a.width == b.width && a.height == b.height && changed(a, b) <= kRasterNoise;
}

// What the screen shows at `area` once it has stood still for a second and
// a half (six readings alike, 300 ms apart): a card's picture is refined
// more than once after it first lands, and the reading the gallery is
// measured against must be the last of them.
std::optional<Shot> capture_settled(const ProgramOnDisplay& run, const Geometry& area) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<Shot> last = capture_area(run.display(), area);
  int alike = 0;
  while (alike < 5 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(300ms);
    std::optional<Shot> next = capture_area(run.display(), area);
    alike = last && next && same(*last, *next) ? alike + 1 : 0;
    last = std::move(next);
  }
  return last;
}

class GalleryTreesRun : public UserRunTest {
 protected:
  GalleryTreesRun() : UserRunTest("gallery-trees-run") {}

  // A part of the main window, at (x, y) of it.
  static Geometry part(const Geometry& main, const Geometry& area) {
    return {main.x + area.x, main.y + area.y, area.width, area.height};
  }
  // Key `name` in the main window, once it holds the keys (they go to the
  // window that has them).
  bool main_key(ProgramOnDisplay& run, const std::string& name) {
    if (run.key_in(main_, name)) return true;
    ADD_FAILURE() << "the main window never took the keys (focus " << run.focus() << ")";
    return false;
  }
  // Y, once the main window has the keys, and the gallery's dialog on the
  // screen; then Y again, once the screen shows it: the gallery left as a
  // user leaves it. False, with the picture kept, when the dialog never
  // showed.
  bool open_and_leave_gallery(ProgramOnDisplay& run, const Geometry& main, const Shot& before_dialog,
                              const std::string& name) {
    if (!main_key(run, "y")) return false;
    const Geometry dialog = part(main, kDialog);
    const auto shown = [&](const Shot& s) { return changed(before_dialog, s) > 2000; };
    const auto up = capture_area_when(run, dialog, shown, 20s);
    if (!(up && shown(*up))) {
      ADD_FAILURE() << "Y showed no gallery dialog"
                    << (up ? "; " + keep(*up, name + "-no-gallery.png") : std::string()) << "\n" << run.log();
      return false;
    }
    if (!run.wait_log("[gallery] ON", 5s)) {
      ADD_FAILURE() << "the gallery did not say it is on\n" << run.log();
      return false;
    }
    return main_key(run, "y");
  }
  // Waits for the screen at `area` to show `want` again, and says how it
  // differs when it does not (the picture kept as `name`).
  void expect_shows_again(ProgramOnDisplay& run, const Geometry& area, const Shot& want, const std::string& name,
                          const std::string& what) {
    const auto again = capture_area_when(run, area, [&](const Shot& s) { return same_rows(s, want); }, 20s);
    ASSERT_TRUE(again.has_value()) << "no picture of the screen";
    if (same_rows(*again, want)) return;
    // What the screen settled on instead.
    const auto settled = capture_area_steady(run, area, [](const Shot& a, const Shot& b) { return same(a, b); });
    const Shot& shot = settled ? *settled : *again;
    ADD_FAILURE() << what << ": " << changed(shot, want) << " pixels differ from before the gallery; "
                  << keep(want, name + "-before.png") << " and " << keep(shot, name + "-after.png");
  }
};

TEST_F(GalleryTreesRun, OpeningAndLeavingTheGalleryLeavesTheTreesAsTheUserLeftThem) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const auto steady = [](const Shot& a, const Shot& b) { return same(a, b); };
  run.move(main->x + kRestX, main->y + kRestY);

  // On the cylinder: the front card before and after.
  const Geometry card = part(*main, kFrontCard);
  // The card's picture lands some time after the boot on a busy machine.
  const auto card_text = [](const Shot& s) { return dark_pixels(s, 0, 0, int(s.width), int(s.height)); };
  const auto drawn = capture_area_when(run, card, [&](const Shot& s) { return card_text(s) > 300; }, 30s);
  ASSERT_TRUE(drawn && card_text(*drawn) > 300) << "the front card shows no rows"
                                                << (drawn ? "; " + keep(*drawn, "card-empty.png") : std::string());
  // The idle warm-up of the first draws is over, and the card at rest.
  run.wait_log("[render] warm-up done", 30s);
  const auto card_before = capture_settled(run, card);
  ASSERT_TRUE(card_before.has_value());
  const auto dialog_area = capture_area(run.display(), part(*main, kDialog));
  ASSERT_TRUE(dialog_area.has_value());
  ASSERT_TRUE(open_and_leave_gallery(run, *main, *dialog_area, "card"));
  expect_shows_again(run, card, *card_before, "card", "the front card's trees changed with the gallery");

  // Risk open flat, its Equity group closed by its caret.
  run.click(*main, kCardX, kCardY);
  run.move(main->x + kRestX, main->y + kRestY);
  const Geometry rows = part(*main, kLimitsRows);
  const auto listed = [](const Shot& s) { return dark_pixels(s, 0, 0, 400, 480) > 1500; };
  const auto opened = capture_area_when(run, rows, listed, 20s);
  ASSERT_TRUE(opened && listed(*opened)) << "Risk did not open flat with its rows"
                                         << (opened ? "; " + keep(*opened, "flat-not-open.png") : std::string());
  const auto open_rows = capture_area_steady(run, rows, steady);
  ASSERT_TRUE(open_rows.has_value());
  run.click(*main, kEquityCaretX, kEquityCaretY);
  run.move(main->x + kRestX, main->y + kRestY);
  const auto closed = capture_area_when(run, rows, [&](const Shot& s) { return changed(*open_rows, s) > 500; }, 10s);
  ASSERT_TRUE(closed && changed(*open_rows, *closed) > 500)
      << "the click on Equity's caret closed nothing"
      << (closed ? "; " + keep(*closed, "equity-open.png") : std::string());
  // The click gave the pane the keys: Escape lets go of it, so Y is the
  // window's again.
  ASSERT_TRUE(main_key(run, "Escape"));
  const auto flat_before = capture_settled(run, rows);
  ASSERT_TRUE(flat_before.has_value());
  const auto flat_dialog = capture_area(run.display(), part(*main, kDialog));
  ASSERT_TRUE(flat_dialog.has_value());
  ASSERT_TRUE(open_and_leave_gallery(run, *main, *flat_dialog, "flat"));
  expect_shows_again(run, rows, *flat_before, "flat", "the open dashboard's trees changed with the gallery");
}

// In the 900 x 560 Dashboards window: the Versions strip's collapse caret
// (on its header, under the list), PM Overview's row once the list has
// scrolled it whole into view (the last row, over the strip grown for its
// two versions), the search field's band (its caret blinks) and the
// preview's picture area.
constexpr int kStripCaretX = 565, kStripCaretY = 365, kCollapsedCaretY = 498;
constexpr int kBrowserCloseX = 882, kBrowserCloseY = 17;  // the window's ×
constexpr int kLastRowY = 292;
constexpr Geometry kSearchBand{0, 30, 900, 40};
constexpr Geometry kPreviewArea{602, 186, 286, 179};

bool inside(const Geometry& g, int x, int y) { return x >= g.x && y >= g.y && x < g.x + g.width && y < g.y + g.height; }

// The pixels of two pictures of the Dashboards window that differ by 30 or
// more, outside the search field's band; inside the preview's picture area
// only those that differ by more than 120 (a scaled-down preview drawn again
// may land its glyphs a level or two otherwise, a different dashboard's
// differs wholly).
std::size_t listing_changed(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height) return std::size_t(a.width) * a.height;
  std::size_t n = 0;
  for (int y = 0; y < int(a.height); ++y)
    for (int x = 0; x < int(a.width); ++x) {
      if (inside(kSearchBand, x, y)) continue;
      const Shot::Px p = a.at(x, y), q = b.at(x, y);
      const int d = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      if (d >= (inside(kPreviewArea, x, y) ? 120 : 30)) ++n;
    }
  return n;
}

class GalleryListingRun : public GalleryTreesRun {
 protected:
  // The Dashboards window at `at` once `ready` holds and it has stood still
  // for a second and a half, the pointer resting on its foot.
  std::optional<Shot> browser_settled(ProgramOnDisplay& run, const Geometry& at,
                                      const std::function<bool(const Shot&)>& ready) {
    rest_on_foot(run, at);
    const auto shown = capture_area_when(run, at, ready, 20s);
    if (!(shown && ready(*shown))) return shown;
    return capture_settled(run, at);
  }
  // The user leaves the Dashboards window as `before` shows it (its ×: an
  // Escape would fold an expanded Versions strip first), goes through the
  // gallery (Y and Y in the main window) and opens the window again (B): it
  // shows `before` again, or the failure says how it differs.
  void leave_through_the_gallery_and_back(ProgramOnDisplay& run, const Geometry& main, const std::string& browser,
                                          const Shot& before, const std::string& name) {
    const auto shown = run.geometry(browser);
    ASSERT_TRUE(shown.has_value());
    run.click(*shown, kBrowserCloseX, kBrowserCloseY);
    for (int i = 0; i < 100 && !run.window("^Dashboards$").empty(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(run.window("^Dashboards$").empty()) << "its \u00d7 left the Dashboards window open";
    run.move(main.x + kRestX, main.y + kRestY);
    const auto dialog_area = capture_settled(run, part(main, kDialog));
    ASSERT_TRUE(dialog_area.has_value());
    ASSERT_TRUE(open_and_leave_gallery(run, main, *dialog_area, name));
    // The gallery's dialog gone, B once the main window has the keys back.
    const auto gone = capture_area_when(run, part(main, kDialog), [&](const Shot& s) { return changed(*dialog_area, s) < 200; }, 20s);
    ASSERT_TRUE(gone && changed(*dialog_area, *gone) < 200) << "the gallery's dialog stayed";
    ASSERT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys back";
    const std::string again = run.wait_window("^Dashboards$", 10s);
    ASSERT_FALSE(again.empty()) << "B opened no Dashboards window after the gallery\n" << run.log();
    const auto at = run.geometry(again);
    ASSERT_TRUE(at.has_value());
    const auto as_before = [&](const Shot& s) { return listing_changed(s, before) == 0; };
    const auto after = browser_settled(run, *at, as_before);
    ASSERT_TRUE(after.has_value());
    if (as_before(*after)) return;
    ADD_FAILURE() << "the Dashboards window after the gallery is not as the user left it: "
                  << listing_changed(*after, before) << " pixels differ; " << keep(before, name + "-before.png")
                  << " and " << keep(*after, name + "-after.png");
  }
};

// Three listings the user leaves, each the Dashboards window's listing after
// the gallery as before it: Risk selected in the list at its top over the
// Versions strip (the samples' list stood scrolled down to their selection,
// over a strip grown for nine versions); Risk with the strip collapsed by its
// caret; PM Overview, the last row, with the strip open again (the list
// scrolled it whole into view over the strip grown for its two versions).
TEST_F(GalleryListingRun, LeavingTheGalleryGivesBackTheUsersOwnListingAsTheyLeftIt) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const Geometry bg = opened->at;
  ASSERT_EQ(bg.width, 900) << "the window's marks are those of its 900 x 560";

  // Risk selected, the list at its top over the strip.
  const auto strip_open = [](const Shot& s) {
    return browser_row_selected(s, kRiskRowY) && dark_pixels(s, 12, 355, 60, 20) > 20;
  };
  const auto open_strip = browser_settled(run, bg, strip_open);
  ASSERT_TRUE(open_strip && strip_open(*open_strip)) << "no Versions strip under the list";
  leave_through_the_gallery_and_back(run, *main, opened->id, *open_strip, "risk");
  if (HasFatalFailure()) return;

  // The strip collapsed (the window where it opened again).
  const std::string browser = run.window("^Dashboards$");
  const auto at = run.geometry(browser);
  ASSERT_TRUE(at.has_value());
  run.click(*at, kStripCaretX, kStripCaretY);
  const auto collapsed = [&](const Shot& s) {
    return browser_row_selected(s, kRiskRowY) && changed(s, *open_strip) > 2000;
  };
  const auto risk = browser_settled(run, *at, collapsed);
  ASSERT_TRUE(risk && collapsed(*risk)) << "the caret did not collapse the Versions strip"
                                        << (risk ? "; " + keep(*risk, "not-collapsed.png") : std::string());
  leave_through_the_gallery_and_back(run, *main, browser, *risk, "risk-collapsed");
  if (HasFatalFailure()) return;

  // The strip open again by its caret, then Down to Flow Monitor and PM
  // Overview.
  const auto back = run.geometry(browser);
  ASSERT_TRUE(back.has_value());
  run.click(*back, kStripCaretX, kCollapsedCaretY);
  const auto reopened = [](const Shot& s) { return dark_pixels(s, 12, 355, 60, 20) > 20; };
  const auto strip = capture_area_when(run, *back, reopened, 10s);
  ASSERT_TRUE(strip && reopened(*strip)) << "the caret did not open the Versions strip again"
                                         << (strip ? "; " + keep(*strip, "not-reopened.png") : std::string());
  ASSERT_TRUE(run.key_in(browser, "Down")) << "the Dashboards window never took the keys";
  ASSERT_TRUE(run.key_in(browser, "Down")) << "the Dashboards window never took the keys";
  const auto last = [](const Shot& s) { return browser_row_selected(s, kLastRowY); };
  const auto pm = browser_settled(run, *back, last);
  ASSERT_TRUE(pm && last(*pm)) << "PM Overview did not show selected over the strip"
                               << (pm ? "; " + keep(*pm, "pm-not-selected.png") : std::string());
  leave_through_the_gallery_and_back(run, *main, browser, *pm, "last-row");
}

}  // namespace gallery_trees_run_test
