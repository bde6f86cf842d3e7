// The whole client in mock mode as a new user meets it (tests/user_run.hpp:
// its own X server, clicks and keys by xdotool, pictures read from the server):
//
//  - The Dashboards window (B) with Risk selected shows Risk's rendered
//    preview in its preview pane, not the two plain boxes of its layout
//    outline (docs/browser-preview.png); "Load data" makes the preview live,
//    and its data views fill in with the data (docs/browser-preview-data.png).
//  - The list as the user walks it: "Yours" (FX Desk, Risk) above "Shared
//    with you" (Flow Monitor, PM Overview), in that order after a sort by
//    name the other way too; the arrows step to the row above or below on
//    screen; a search that leaves nothing says so in the list, and the
//    preview pane no longer shows the dashboard it hid.
//  - Down to the last row, PM Overview with its two versions: the Versions
//    strip grows for them over the list's lower rows, and the selected row
//    stays whole in the list's view (docs/browser-last-row.png).
//  - Then Up back to the first row, FX Desk: "Yours" shows whole over it,
//    never half under the column titles (docs/browser-back-to-first-row.png).
//  - At size L the column titles and the owner, time and sharing cells take
//    the larger text, as the names do.
//  - Risk opened flat, its first pane popped out into a window of its own and
//    the other dragged by its header into that window: the main window,
//    left without a pane, shows the empty dashboard's state, not a blank
//    white window (docs/main-window-emptied.png).
//
// Skipped without Xvfb or xdotool. Beside the runs, the drain's live
// preview step over the mock host without a window (LivePreviewDrain): Load
// data makes the shown preview live and served by the data exchange, another
// selection ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "mock_client_run.hpp"
#include "control-host/tabs/host_exchange.hpp"
#include "dashboard-persist/workspace.hpp"
#include "tavrin-client/drain.hpp"
#include "ui-paint/testing/null_paint.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace browser_run_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrin_client::user_run::capture_area;
using tavrin_client::user_run::capture_area_when;
using tavrin_client::user_run::dark_pixels;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::Shot;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::UserRunTest;
using tavrin_client::user_run::kRiskRowX;
using tavrin_client::user_run::kRiskRowY;
using tavrin_client::user_run::run_tool;

// In the Dashboards window (its frame fills the window; the fixture has the
// Risk row): the preview pane of a frame of width W with the pane's starting
// width 300: the picture area (16:10) at x = W - 298, 286 wide, under Risk's
// title, its description and "Load data".
constexpr int kAreaRight = 12, kAreaWidth = 286, kAreaY = 186, kAreaHeight = 179;
constexpr int kLoadDataY = 155;

// The distinct colours of a rectangle. A picture area holding the layout
// outline's two plain boxes (and their tab marks) has a few dozen, at their
// rounded edges; a rendered dashboard, its pane headers, hairlines and
// labels scaled down, some hundreds.
std::size_t colours(const Shot& s, int x, int y, int w, int h) {
  std::set<int> seen;
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      seen.insert((p.r << 16) | (p.g << 8) | p.b);
    }
  return seen.size();
}

// The pixels of a rectangle that differ between two pictures.
std::size_t changed(const Shot& a, const Shot& b, int x, int y, int w, int h) {
  std::size_t n = 0;
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx) {
      const Shot::Px p = a.at(x + dx, y + dy), q = b.at(x + dx, y + dy);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) >= 30) ++n;
    }
  return n;
}

// The window's picture once `ready` holds and the screen has stood still
// over the whole window for a second (five readings alike, 250 ms apart):
// on a busy machine two readings alike can both fall inside one late frame
// of a fade (the selection moving from row to row), and a picture compared
// with the documentation's must not catch it. The last reading when that
// never came within `limit`.
std::optional<Shot> settled_when(const ProgramOnDisplay& run, const Geometry& g,
                                 const std::function<bool(const Shot&)>& ready, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<Shot> last = capture_area(run.display(), g);
  int alike = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (last && ready(*last) && alike >= 4) return last;
    std::this_thread::sleep_for(250ms);
    std::optional<Shot> next = capture_area(run.display(), g);
    alike = last && next && changed(*last, *next, 0, 0, int(next->width), int(next->height)) == 0 ? alike + 1 : 0;
    last = std::move(next);
  }
  return last;
}

class BrowserRun : public UserRunTest {
 protected:
  BrowserRun() : UserRunTest("browser-run") {}
  // The picture against docs/<name>, the search field's caret (it blinks)
  // painted over in both. A scaled-down preview raster differs by a few
  // levels from run to run (where its glyphs landed in the atlas), so the
  // picture area `loose`, when given, is held to a looser tolerance apart.
  // `unsteady`: further parts painted over (the list's scroll bars, which
  // fade in and out with the pointer).
  void expect_picture(const Shot& shot, const std::string& name,
                      std::optional<tavrin_client::program_run::UnsteadyArea> loose = std::nullopt,
                      std::vector<tavrin_client::program_run::UnsteadyArea> unsteady = {}) {
    std::vector<tavrin_client::program_run::UnsteadyArea> masked{{0, 30, shot.width, 40}};
    masked.insert(masked.end(), unsteady.begin(), unsteady.end());
    if (loose) masked.push_back(*loose);
    const std::string golden = ui_paint_testing::docs_picture(name);
    tavrin_client::program_run::expect_steady_capture(keep(shot, name), golden, shot.width, shot.height, masked);
    if (!loose || HasFatalFailure() || IsSkipped()) return;
    ui_paint_testing::Frame want;
    ASSERT_TRUE(gpu_testing::read_png(golden, want.rgba, want.width, want.height)) << golden;
    const std::size_t off = off_from(shot, want, *loose);
    EXPECT_LT(off, std::size_t(loose->width) * loose->height / 50)
        << off << " pixels of the picture area differ by more than 40 from " << golden;
  }
  // Whether the picture area of `shot` is as docs/<name> has it, within the
  // loose tolerance above (always, while the pictures are being retaken).
  static bool area_as_in(const Shot& shot, const std::string& name,
                         const tavrin_client::program_run::UnsteadyArea& area) {
    if (ui_paint_testing::updating_goldens()) return true;
    ui_paint_testing::Frame want;
    if (!gpu_testing::read_png(ui_paint_testing::docs_picture(name), want.rgba, want.width, want.height))
      return false;
    return off_from(shot, want, area) < std::size_t(area.width) * area.height / 50;
  }

 private:
  // The pixels of `area` that differ from `want` by more than 40 in a
  // channel.
  static std::size_t off_from(const Shot& shot, const ui_paint_testing::Frame& want,
                              const tavrin_client::program_run::UnsteadyArea& area) {
    if (want.width < shot.width || want.height < shot.height) return std::size_t(area.width) * area.height;
    std::size_t off = 0;
    for (std::uint32_t y = area.y; y < area.y + area.height; ++y)
      for (std::uint32_t x = area.x; x < area.x + area.width; ++x) {
        const Shot::Px p = shot.at(int(x), int(y));
        const std::uint8_t* q = want.at(x, y);
        if (std::abs(p.r - q[0]) > 40 || std::abs(p.g - q[1]) > 40 || std::abs(p.b - q[2]) > 40) ++off;
      }
    return off;
  }
};

TEST_F(BrowserRun, TheSelectedDashboardsPreviewIsDrawnInThePaneAndLoadDataFillsInItsData) {
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(boot(run).has_value());
  // Risk clicked once its row is drawn, and seen selected.
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const std::optional<Geometry> bg = opened->at;
  ASSERT_GE(bg->width, 900) << "the Dashboards window is too narrow for its preview pane";
  // The pointer off the pane, so no hover tints it.
  rest_on_foot(run, *bg);
  // The preview is recorded once Risk's load lands and the pool has built
  // it: on a loaded machine that takes seconds, so the run looks until the
  // rendered preview shows for the selected row. A line in the pane (its
  // "Select a dashboard", the area's "Loading preview…") has colours at its
  // glyphs' edges too, all in the pane's middle band: a rendered preview
  // has its many colours in the area's upper part as well.
  const int ax = bg->width - kAreaRight - kAreaWidth;
  const tavrin_client::program_run::UnsteadyArea area{std::uint32_t(ax), kAreaY, kAreaWidth, kAreaHeight};
  auto preview_colours = [&](const Shot& s) {
    return colours(s, ax + 4, kAreaY + 4, kAreaWidth - 8, kAreaHeight - 8);
  };
  auto upper_colours = [&](const Shot& s) { return colours(s, ax + 4, kAreaY + 4, kAreaWidth - 8, 60); };
  auto shows_preview = [&](const Shot& s) {
    return tavrin_client::user_run::browser_row_selected(s, kRiskRowY) && preview_colours(s) > 150 &&
           upper_colours(s) > 60;
  };
  // The reading compared is taken once the window has stood still over
  // it.
  const auto rendered = settled_when(
      run, *bg, [&](const Shot& s) { return shows_preview(s) && area_as_in(s, "browser-preview.png", area); }, 40s);
  const auto& before = rendered;
  ASSERT_TRUE(before.has_value());
  const std::size_t drawn = preview_colours(*before);
  EXPECT_TRUE(rendered && shows_preview(*rendered)) << "no rendered preview of the selected Risk within 40 s";
  EXPECT_TRUE(tavrin_client::user_run::browser_row_selected(*before, kRiskRowY))
      << "Risk is not selected; " << keep(*before, "preview-before.png");
  EXPECT_GT(drawn, 150u) << "the preview pane shows Risk's layout outline, not its rendered preview ("
                         << drawn << " colours); " << keep(*before, "preview-before.png");
  EXPECT_GT(upper_colours(*before), 60u) << "the preview area holds a line, not Risk's rendered preview; "
                                         << keep(*before, "preview-before.png");
  // The list's scroll bars: along its right edge (the divider is 11 left of
  // the pane) and along the strip's top.
  const std::vector<tavrin_client::program_run::UnsteadyArea> bars{{std::uint32_t(ax - 32), 95, 20, 255},
                                                                   {0, 328, std::uint32_t(ax - 12), 18}};
  expect_picture(*before, "browser-preview.png", area, bars);

  // "Load data": the preview becomes the live one and its data views fill in.
  run.click(*bg, bg->width - kAreaRight - 30, kLoadDataY);
  rest_on_foot(run, *bg);
  // The data views fill in as their queries answer; the picture is taken
  // once the area shows them filled in and the window has stood still.
  const auto filled = settled_when(
      run, *bg,
      [&](const Shot& s) {
        return changed(*before, s, ax, kAreaY, kAreaWidth, kAreaHeight) > 500 &&
               area_as_in(s, "browser-preview-data.png", area);
      },
      40s);
  EXPECT_TRUE(filled && changed(*before, *filled, ax, kAreaY, kAreaWidth, kAreaHeight) > 500)
      << "Load data changed nothing in the preview within 40 s";
  const auto& after = filled;
  ASSERT_TRUE(after.has_value());
  const std::size_t moved = changed(*before, *after, ax, kAreaY, kAreaWidth, kAreaHeight);
  EXPECT_GT(moved, 500u) << "Load data changed nothing in the preview (" << moved << " pixels); "
                         << keep(*after, "preview-after.png");
  expect_picture(*after, "browser-preview-data.png", area, bars);
}

// In the Dashboards window: the rows' middles under "Yours" (FX Desk, then
// Risk) and under "Shared with you" (Flow Monitor first); the first group
// row's label; the Name column's header.
constexpr int kFxDeskRowY = 166, kFlowRowY = 292;
constexpr int kGroupLabelX = 30, kGroupLabelY = 114, kGroupLabelW = 100, kGroupLabelH = 20;
constexpr int kNameHeaderX = 28, kNameHeaderY = 88;

// The first group row's label, cut from a picture of the window.
Shot group_label(const Shot& s) {
  Shot part;
  part.width = kGroupLabelW;
  part.height = kGroupLabelH;
  for (int y = 0; y < kGroupLabelH; ++y)
    for (int x = 0; x < kGroupLabelW; ++x) {
      const Shot::Px p = s.at(kGroupLabelX + x, kGroupLabelY + y);
      part.rgba.insert(part.rgba.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b), 255});
    }
  return part;
}

TEST_F(BrowserRun, TheListKeepsItsGroupsTheArrowsWalkItAsShownAndASearchThatLeavesNothingSaysSo) {
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(boot(run).has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const std::optional<Geometry> bg = opened->at;
  rest_on_foot(run, *bg);
  const auto selected_at = [&](int y, const char* what) {
    const auto shot = capture_area_when(
        run, *bg, [&](const Shot& s) { return tavrin_client::user_run::browser_row_selected(s, y); }, 5s);
    const bool ok = shot && tavrin_client::user_run::browser_row_selected(*shot, y);
    EXPECT_TRUE(ok) << what << (shot ? "; " + keep(*shot, std::string(what) + ".png") : std::string());
    return ok;
  };
  const auto key = [&](const char* name) {
    EXPECT_TRUE(run.key_in(opened->id, name)) << "the Dashboards window never took the keys (focus " << run.focus()
                                               << ")";
  };
  // Down from Risk, the last of "Yours": the first shared row under it.
  key("Down");
  selected_at(kFlowRowY, "down-from-risk");
  key("Up");
  selected_at(kRiskRowY, "up-once");
  key("Up");
  selected_at(kFxDeskRowY, "up-twice");
  // A sort by name the other way keeps "Yours" at the top.
  const auto ascending = capture_area(run.display(), *bg);
  ASSERT_TRUE(ascending.has_value());
  ASSERT_GT(dark_pixels(group_label(*ascending), 0, 0, kGroupLabelW, kGroupLabelH), 20u) << "no group label at the top";
  run.click(*bg, kNameHeaderX, kNameHeaderY);
  rest_on_foot(run, *bg);
  // The sort mark turns once the list is sorted the other way.
  const auto turned = [&](const Shot& s) { return changed(*ascending, s, 50, 80, 20, 16) > 10; };
  const auto descending = capture_area_when(run, *bg, turned, 5s);
  ASSERT_TRUE(descending && turned(*descending)) << "the click on Name did not sort the list the other way";
  const Shot a = group_label(*ascending), d = group_label(*descending);
  EXPECT_EQ(changed(a, d, 0, 0, kGroupLabelW, kGroupLabelH), 0u)
      << "the groups swapped places with the sort; " << keep(*descending, "sorted-descending.png");
  run.click(*bg, kNameHeaderX, kNameHeaderY);
  // A search that leaves no row: the list says so where its first row would
  // be, and the preview pane shows no dashboard.
  rest_on_foot(run, *bg);
  ASSERT_TRUE(run.wait_focus(opened->id)) << "the Dashboards window never took the keys (focus " << run.focus() << ")";
  run_tool(run.display(), {"xdotool", "type", "--delay", "60", "zzz"});
  // The preview pane's title (the dashboard's name at its top).
  const int ax = bg->width - kAreaRight - kAreaWidth;
  const auto pane_title = [&](const Shot& s) { return dark_pixels(s, ax, 86, kAreaWidth, 20); };
  const auto emptied = [&](const Shot& s) { return dark_pixels(s, 12, 114, 250, 20) > 60 && pane_title(s) < 5; };
  const auto searched = capture_area_when(run, *bg, emptied, 10s);
  ASSERT_TRUE(searched.has_value());
  EXPECT_GT(dark_pixels(*searched, 12, 114, 250, 20), 60u)
      << "the emptied list says nothing; " << keep(*searched, "no-match.png");
  EXPECT_LT(pane_title(*searched), 5u) << "the preview pane still shows the dashboard the search hid; "
                                       << keep(*searched, "no-match.png");
}

// The lines of the window, under the list's header, across which the
// list's selection fill runs (its columns left of the preview pane, more
// than a third of them where a line crosses the row's text): the selected
// row's band, as many lines as the row is high (42) when it is whole in
// view (the Versions strip covers what the list cannot show).
int selected_lines(const Shot& s) {
  int lines = 0;
  for (int y = 110; y < int(s.height); ++y) {
    int n = 0;
    for (int x = 240; x < 580; ++x) {
      const Shot::Px p = s.at(x, y);
      if (std::abs(p.r - 239) <= 3 && std::abs(p.g - 243) <= 3 && std::abs(p.b - 249) <= 3) ++n;
    }
    if (n > 120) ++lines;
  }
  return lines;
}

// PM Overview's two versions listed: the strip has grown for them, and the
// versions' column titles stand a row higher than for one version (a
// selection still on Risk, its one version listed, leaves that line blank).
bool two_versions_listed(const Shot& s) { return dark_pixels(s, 205, 378, 60, 14) > 20; }

TEST_F(BrowserRun, DownToTheLastRowKeepsItWholeInViewOnceItsVersionsGrowTheStrip) {
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(boot(run).has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const Geometry bg = opened->at;
  rest_on_foot(run, bg);
  // Risk, the last of "Yours", then Flow Monitor and PM Overview, each
  // press once the window holds the keys and the one before shows.
  ASSERT_TRUE(run.key_in(opened->id, "Down")) << "the Dashboards window never took the keys (focus " << run.focus()
                                               << ")";
  const auto on_flow = [](const Shot& s) { return tavrin_client::user_run::browser_row_selected(s, kFlowRowY); };
  const auto flow = capture_area_when(run, bg, on_flow, 10s);
  ASSERT_TRUE(flow && on_flow(*flow)) << "Down from Risk did not select Flow Monitor"
                                      << (flow ? "; " + keep(*flow, "not-on-flow.png") : std::string());
  ASSERT_TRUE(run.key_in(opened->id, "Down")) << "the Dashboards window never took the keys (focus " << run.focus()
                                               << ")";
  // Once the screen is steady: PM Overview's two versions listed (the
  // second one's date under the first) and the strip grown for them.
  const auto listed = [&](const Shot& s) {
    return dark_pixels(s, bg.width - kAreaRight - kAreaWidth, 86, 120, 20) > 20 &&
           dark_pixels(s, 205, 430, 130, 18) > 20 && two_versions_listed(s);
  };
  const auto shot = settled_when(run, bg, listed, 20s);
  ASSERT_TRUE(shot.has_value());
  const int band = selected_lines(*shot);
  EXPECT_GE(band, 40) << "the selected row shows " << band << " of its lines; " << keep(*shot, "last-row.png");
  expect_picture(*shot, "browser-last-row.png", std::nullopt, {{std::uint32_t(bg.width - kAreaRight - kAreaWidth), kAreaY,
                                                                 kAreaWidth, kAreaHeight}});
}

// Escape in the Dashboards window with its Versions strip expanded folds the
// strip and leaves the window open (the list takes the strip's room); the
// next Escape closes the window.
TEST_F(BrowserRun, EscapeFoldsTheVersionsStripBeforeItClosesTheWindow) {
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(boot(run).has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const Geometry bg = opened->at;
  rest_on_foot(run, bg);
  // Risk's one version listed in the strip, under its column titles.
  const auto versions_listed = [](const Shot& s) { return dark_pixels(s, 205, 430, 130, 18) > 20; };
  const auto expanded = capture_area_when(run, bg, versions_listed, 10s);
  ASSERT_TRUE(expanded && versions_listed(*expanded)) << "the Versions strip shows no version";
  ASSERT_TRUE(run.key_in(opened->id, "Escape")) << "the Dashboards window never took the keys (focus " << run.focus()
                                                 << ")";
  const auto folded = capture_area_when(run, bg, [&](const Shot& s) { return !versions_listed(s); }, 10s);
  ASSERT_TRUE(folded && !versions_listed(*folded))
      << "Escape left the Versions strip expanded" << (folded ? "; " + keep(*folded, "not-folded.png") : std::string());
  EXPECT_FALSE(run.window("^Dashboards$").empty()) << "Escape closed the Dashboards window with its strip expanded";
  ASSERT_TRUE(run.key_in(opened->id, "Escape")) << "the Dashboards window lost the keys (focus " << run.focus() << ")";
  EXPECT_TRUE(run.wait_no_window("^Dashboards$")) << "the second Escape left the Dashboards window open";
}

// Down to the last row (the list scrolls as the Versions strip grows for PM
// Overview's two versions), then Up back to the first: "Yours" shows whole
// over FX Desk, where it stood when the window opened, never cut by the
// column titles (docs/browser-back-to-first-row.png).
TEST_F(BrowserRun, UpBackToTheFirstRowShowsItsGroupsTitleWhole) {
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(boot(run).has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const Geometry bg = opened->at;
  rest_on_foot(run, bg);
  const auto at_open = capture_area(run.display(), bg);
  ASSERT_TRUE(at_open.has_value());
  const Shot yours = group_label(*at_open);
  ASSERT_GT(dark_pixels(yours, 0, 0, kGroupLabelW, kGroupLabelH), 20u) << "no \"Yours\" over the list";
  const auto key = [&](const char* name) {
    ASSERT_TRUE(run.key_in(opened->id, name)) << "the Dashboards window never took the keys (focus " << run.focus()
                                               << ")";
  };
  // Down to PM Overview, its two versions listed: the list has scrolled.
  key("Down");
  key("Down");
  const auto down = settled_when(run, bg, two_versions_listed, 20s);
  ASSERT_TRUE(down.has_value());
  ASSERT_GT(changed(group_label(*down), yours, 0, 0, kGroupLabelW, kGroupLabelH), 20u)
      << "the list did not scroll for the last row; " << keep(*down, "down.png");
  // Up three rows, to FX Desk, seen selected where it stood at the start.
  key("Up");
  key("Up");
  key("Up");
  const auto up = settled_when(
      run, bg, [](const Shot& s) { return tavrin_client::user_run::browser_row_selected(s, kFxDeskRowY); }, 20s);
  ASSERT_TRUE(up.has_value());
  EXPECT_TRUE(tavrin_client::user_run::browser_row_selected(*up, kFxDeskRowY))
      << "FX Desk is not selected at the top of the list; " << keep(*up, "up.png");
  const std::size_t cut = changed(group_label(*up), yours, 0, 0, kGroupLabelW, kGroupLabelH);
  EXPECT_EQ(cut, 0u) << "\"Yours\" is not whole over FX Desk (" << cut << " pixels differ); " << keep(*up, "up.png");
  expect_picture(*up, "browser-back-to-first-row.png", std::nullopt,
                 {{std::uint32_t(bg.width - kAreaRight - kAreaWidth), kAreaY, kAreaWidth, kAreaHeight}});
}

// The width of the text drawn in a band of a picture: from its first to
// its last column holding a dark pixel (0 for none).
int text_width(const Shot& s, int x0, int x1, int y0, int y1) {
  int first = -1, end = -1;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) {
      const Shot::Px p = s.at(x, y);
      if (p.r < 190 && p.g < 190 && p.b < 190) {
        if (first < 0) first = x;
        end = x + 1;
        break;
      }
    }
  return first < 0 ? 0 : end - first;
}

// Where the Dashboards window draws a text at M (900 x 560) and at L (1040 x
// 650): the band of its column (left of the next column's text) and of its
// line.
struct TextAt {
  const char* what;
  int m_x0, m_x1, m_y;
  int l_x0, l_x1, l_y;
};
constexpr TextAt kSizedTexts[] = {
    {"the Modified column's title", 290, 420, 88, 384, 530, 100},
    {"FX Desk's name", 40, 125, 158, 44, 150, 178},
    {"FX Desk's Modified time", 290, 420, 166, 384, 530, 188},
    {"Flow Monitor's owner", 203, 290, 292, 281, 384, 329},
    {"Flow Monitor's Sharing", 440, 530, 292, 554, 655, 329},
};

// Settings > Size > L, as a user sets it in the Settings window opened from
// the rail, and Settings closed again.
void choose_size_l(ProgramOnDisplay& run, const Geometry& main) {
  constexpr int kSizeLX = 850, kSizeLY = 407;
  run.click(main, tavrin_client::user_run::kRailSettingsX, tavrin_client::user_run::kRailSettingsY);
  const auto size_row = [](const Shot& s) { return dark_pixels(s, 610, kSizeLY - 8, 40, 16) > 20; };
  const auto opened = capture_area_when(run, main, size_row, 10s);
  ASSERT_TRUE(opened && size_row(*opened)) << "the Settings window did not open";
  run.click(main, kSizeLX, kSizeLY);
  run.move(main.x + 1300, main.y + 700);
  // At L the window grows left past 585, where it started at M.
  const auto white = [](const Shot& s) {
    int n = 0;
    for (int y = 300; y < 600; ++y) {
      const Shot::Px p = s.at(585, y);
      if (p.r >= 250 && p.g >= 250 && p.b >= 250) ++n;
    }
    return n;
  };
  const auto grown = capture_area_when(run, main, [&](const Shot& s) { return white(s) > 250; }, 10s);
  ASSERT_TRUE(grown && white(*grown) > 250) << "Settings did not take L";
  ASSERT_TRUE(run.key_in(run.window("^dashboard "), "Escape")) << "the main window never took the keys";
  ASSERT_TRUE(capture_area_when(run, main, [&](const Shot& s) { return white(s) < 10; }, 10s).has_value());
}

// At L every text of the Dashboards window's list grows with the size, as
// the names do: the column titles and the owner, time and sharing cells
// too (docs/browser-size-large.png holds the whole window at L).
TEST_F(BrowserRun, AtSizeLTheColumnTitlesAndCellsGrowAsTheNamesDo) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  const auto listed = [](const Shot& s) { return tavrin_client::user_run::browser_row_drawn(s, kFlowRowY); };
  // At M.
  const auto m_at = browser_window(run);
  ASSERT_TRUE(m_at.has_value());
  rest_on_foot(run, *m_at);
  const auto at_m = capture_area_when(run, *m_at, listed, 10s);
  ASSERT_TRUE(at_m && listed(*at_m)) << "the list is not drawn at M";
  const std::string m_window = run.window("^Dashboards$");
  // The first Escape folds the Versions strip, the second closes.
  ASSERT_TRUE(run.key_in(m_window, "Escape")) << "the Dashboards window never took the keys";
  ASSERT_TRUE(run.key_in(m_window, "Escape")) << "the Dashboards window never took the keys";
  for (int i = 0; i < 50 && !run.window("^Dashboards$").empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(run.window("^Dashboards$").empty()) << "Escape left the Dashboards window open";
  // At L, in the window grown for it.
  choose_size_l(run, *main);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys back";
  const std::string browser = run.wait_window("^Dashboards$", 10s);
  ASSERT_FALSE(browser.empty()) << "B opened no Dashboards window at L";
  std::optional<Geometry> l_at;
  for (int i = 0; i < 50; ++i) {
    l_at = run.geometry(browser);
    if (l_at && l_at->width == 1040) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(l_at && l_at->width == 1040 && l_at->height == 650) << "the Dashboards window did not grow for L";
  rest_on_foot(run, *l_at);
  const auto listed_l = [](const Shot& s) { return tavrin_client::user_run::browser_row_drawn(s, 329); };
  const auto at_l = settled_when(run, *l_at, listed_l, 20s);
  ASSERT_TRUE(at_l && listed_l(*at_l)) << "the list is not drawn at L";
  for (const TextAt& t : kSizedTexts) {
    const int m = text_width(*at_m, t.m_x0, t.m_x1, t.m_y - 9, t.m_y + 9);
    const int l = text_width(*at_l, t.l_x0, t.l_x1, t.l_y - 10, t.l_y + 10);
    ASSERT_GT(m, 10) << t.what << " is not drawn at M; " << keep(*at_m, "browser-at-m.png");
    // L's text is 15 px to M's 13 (the names 14.5 to 13).
    EXPECT_GT(double(l) / m, 1.08) << t.what << " is " << l << " px wide at L, " << m << " at M; "
                                   << keep(*at_m, "browser-at-m.png") << ", " << keep(*at_l, "browser-at-l.png");
  }
}

// The size the workspace keeps for the user, read as the program reads it
// at its start (none while there is no record).
std::optional<std::string> kept_size(const fs::path& dir) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir / "data", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "workspace.json") continue;
    if (auto r = dashboard_persist::workspace::read_record(it->path())) return r->size;
  }
  return std::nullopt;
}

// The Dashboards window's size once it has taken the one its size setting
// gives it (some frames after it shows), or what it kept when it never did
// within `limit`.
std::optional<Geometry> browser_size_when(const ProgramOnDisplay& run, const std::string& id, int width, int height,
                                          std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<Geometry> g = run.geometry(id);
  while (!(g && g->width == width && g->height == height) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(100ms);
    g = run.geometry(id);
  }
  return g;
}

// L chosen in one run and the program quit by its close button; started
// again on the same data folder it restores L from the workspace, and the
// Dashboards window (B) opens at L's 1040 x 650, as it does when L is chosen
// in Settings, and shows what it shows then (docs/browser-size-large.png).
// Without a window manager and under openbox: the restored size reaches the
// window while it is still hidden, before a window manager maps it.
class SizeRestoredRun : public BrowserRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BrowserRun::SetUp();
    if (IsSkipped()) return;
    if (GetParam() && (!tavrin_client::user_run::have_tool("openbox") || !tavrin_client::user_run::have_tool("xprop")))
      GTEST_SKIP() << "needs openbox and xprop";
  }
};

TEST_P(SizeRestoredRun, SizeLKeptFromTheLastRunOpensTheDashboardsWindowAsLChosenDoes) {
  constexpr int kCloseX = 1575, kCloseY = 23;
  {
    ProgramOnDisplay first(dir_, GetParam());
    const auto main = boot(first);
    ASSERT_TRUE(main.has_value());
    choose_size_l(first, *main);
    if (HasFatalFailure()) return;
    first.click(*main, kCloseX, kCloseY);
    ASSERT_TRUE(first.wait_log("close flow complete -- exiting", 30s)) << first.log();
  }
  ASSERT_EQ(kept_size(dir_), std::optional<std::string>("L")) << "the first run did not keep L";

  // The second start reopens the dashboards the first left on the cylinder
  // (no first run's opening line): their cards drawn, the first draws'
  // warm-up ends.
  ProgramOnDisplay run(dir_, GetParam());
  const auto main = boot(run, "[render] warm-up done");
  ASSERT_TRUE(main.has_value());
  ASSERT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys";
  const std::string browser = run.wait_window("^Dashboards$", 10s);
  ASSERT_FALSE(browser.empty()) << "B opened no Dashboards window\n" << run.log();
  const auto at = browser_size_when(run, browser, 1040, 650, 10s);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->width, 1040) << "the Dashboards window kept M's size at the L restored";
  EXPECT_EQ(at->height, 650) << "the Dashboards window kept M's size at the L restored";
  if (HasFailure()) return;
  rest_on_foot(run, *at);
  const auto listed = [](const Shot& s) { return tavrin_client::user_run::browser_row_drawn(s, 329); };
  const auto shot = settled_when(run, *at, listed, 20s);
  ASSERT_TRUE(shot && listed(*shot)) << "the list is not drawn at L";
  expect_picture(*shot, "browser-size-large.png");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SizeRestoredRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoWindowManager";
                         });

TEST_F(BrowserRun, TheMainWindowShowsItsEmptyStateOnceItsLastPaneIsDraggedIntoAPopOut) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const std::string satellite = pop_out_first_pane(run, *g);
  ASSERT_FALSE(satellite.empty()) << "the pop-out opened no window\n" << run.log();
  const auto sg = run.geometry(satellite);
  ASSERT_TRUE(sg.has_value());
  drag_other_pane_into(run, *g, *sg);
  // The pop-out took the dropped pane and came forward; the main window is
  // brought back in front by a click where the pop-out leaves it showing,
  // then the pointer goes off both windows' controls.
  ASSERT_GT(sg->x, g->x + 420) << "the pop-out covers the main window's left part";
  run.click(*g, 400, 700);
  EXPECT_TRUE(run.wait_focus(main_)) << "the click left the main window without the keys (focus " << run.focus()
                                     << ")";
  run.move(g->x + 1500, g->y + 850);
  // The empty dashboard's words in the middle of the stage, read once the
  // window stands still.
  const auto words = [](const Shot& s) { return dark_pixels(s, 700, 440, 200, 40) > 40u; };
  const auto shot = settled_when(run, *g, words, 20s);
  ASSERT_TRUE(shot.has_value());
  EXPECT_GT(dark_pixels(*shot, 700, 440, 200, 40), 40u)
      << "the main window is blank after its last pane left; " << keep(*shot, "emptied.png");
  expect_picture(*shot, "main-window-emptied.png");
}

// The drain's live preview step over the mock host, without a window: the
// preview "Load data" made the host's view becomes live (served by the data
// exchange under its key) and stops being live once another row is chosen.
class LivePreviewDrain : public tavrin_client::testing_support::MockClientRun {
 protected:
  LivePreviewDrain() : MockClientRun(false) {}
  // Drains and pumps the host until `done` holds; false when it never does.
  bool drain_until(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      tavrin_client::drain_events(app);
      tavrin_client::host_step(*state->host, *main);
      tavrin_client::exchange_step(*state->host, *main);
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  dashboard::PreviewSlot* shown() {
    dashboard::Viewer& v = main->viewer();
    const dashboard::BrowserRow* row = v.browser.selected() ? v.browser.row_by_id(*v.browser.selected()) : nullptr;
    const auto* ready = row ? std::get_if<dashboard::PreviewState::Ready>(&row->preview.v) : nullptr;
    return ready ? v.preview_slot(ready->picture) : nullptr;
  }
  bool served(std::uint64_t key) {
    auto* hub = tavrin_client::data_exchange(*state->host);
    if (hub == nullptr) return false;
    const auto& entries = main->screen(hub, hub->probe());
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.key == key; });
  }
};

TEST_F(LivePreviewDrain, LoadDataMakesTheShownPreviewLiveAndAnotherSelectionEndsIt) {
  ASSERT_TRUE(settle());
  dashboard::Viewer& v = main->viewer();
  v.browser.set_open(true);
  state->host->set_browser_open(true);
  ASSERT_TRUE(drain_until([&] { return v.browser.row_by_id("d-1") != nullptr; })) << "no listing";
  v.browser.select_by_id("d-1");
  ASSERT_TRUE(drain_until([&] { return shown() != nullptr; })) << "Risk's preview was never hosted";
  const std::uint64_t key = shown()->dashboard_id;
  EXPECT_FALSE(shown()->live);
  EXPECT_FALSE(served(key)) << "a preview nobody asked data for is not served";
  // Load data, as the drawer queues it.
  ui_paint_testing::NullPaint nothing;
  v.browser.paint(nothing, v.theme, ui_paint::Rect{0, 0, 1600, 900});
  ASSERT_TRUE(v.browser.preview_rect());
  const ui_paint::Rect area = *v.browser.preview_rect();
  const float x = area.right() - 20, y = area.y - v.browser.metrics.space_xl - (v.browser.metrics.line_height + 12) / 2;
  v.browser.on_press(ui_paint::Rect{0, 0, 1600, 900}, x, y);
  v.browser.on_release(ui_paint::Rect{0, 0, 1600, 900}, x, y);
  ASSERT_TRUE(drain_until([&] { return shown() != nullptr && shown()->live; })) << "Load data left the preview asleep";
  EXPECT_TRUE(served(key)) << "the live preview's data views are not served";
  // Another row: the host's view goes, and with it the preview's live state.
  v.browser.select_by_id("d-2");
  dashboard::PreviewSlot* risk = v.preview_slot(key);
  ASSERT_TRUE(drain_until([&] { risk = v.preview_slot(key); return risk == nullptr || !risk->live; }));
  EXPECT_FALSE(served(key));
}

}  // namespace browser_run_test
