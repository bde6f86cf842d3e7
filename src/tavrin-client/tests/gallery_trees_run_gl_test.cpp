// The gallery (Y) opened and left as a user does it, in the whole client in
// mock mode (tests/user_run.hpp: its own X server, clicks and keys by
// xdotool, pictures by xwd): the dashboards' trees stay as the user left
// them, on the cards and once opened flat.
//
//  - On the cylinder: the front card (Risk, its trees open as the corpus
//    stores them) shows the same rows after Y and Y as before.
//  - Opened flat, with one of its groups (Equity, in the Limits pane) closed
//    by a click on its caret: after Y and Y the pane shows that group still
//    closed and every other one still open.
//
// Skipped without Xvfb, xdotool or xwd.
#include <gtest/gtest.h>

#include <chrono>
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
  // The main window holds the keys (they go to the window that has them).
  bool main_has_keys(ProgramOnDisplay& run) {
    for (int i = 0; i < 100; ++i) {
      if (run.focus() == main_) return true;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the main window never took the keys (focus " << run.focus() << ")";
    return false;
  }
  // Y, once the main window has the keys, and the gallery's dialog on the
  // screen; then Y again, once the screen shows it: the gallery left as a
  // user leaves it. False, with the picture kept, when the dialog never
  // showed.
  bool open_and_leave_gallery(ProgramOnDisplay& run, const Geometry& main, const Shot& before_dialog,
                              const std::string& name) {
    if (!main_has_keys(run)) return false;
    run.key("y");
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
    run.key("y");
    return true;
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
  const auto flat_before = capture_settled(run, rows);
  ASSERT_TRUE(flat_before.has_value());
  const auto flat_dialog = capture_area(run.display(), part(*main, kDialog));
  ASSERT_TRUE(flat_dialog.has_value());
  ASSERT_TRUE(open_and_leave_gallery(run, *main, *flat_dialog, "flat"));
  expect_shows_again(run, rows, *flat_before, "flat", "the open dashboard's trees changed with the gallery");
}

}  // namespace gallery_trees_run_test
