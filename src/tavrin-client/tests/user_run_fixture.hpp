// The user runs' test fixture: a run folder of its own (kept when the test
// fails), the boot as a user waits for it, pictures kept in the folder, and
// the pop-out and drag-dock a user makes on the open dashboard.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"

namespace tavrin_client::user_run {

// Where a 1600 x 900 main window puts them: the front card of the cylinder;
// the open dashboard's first pane's pop-out button, a point low in the
// other pane and a blank point of that pane's header, where a drag lifts it;
// in the Dashboards window, the "Risk" row (the second under "Yours") and
// the Share… button.
inline constexpr int kCardX = 840, kCardY = 390;
inline constexpr int kPopOutX = 977, kPopOutY = 79;
inline constexpr int kLowInPaneX = 340, kLowInPaneY = 810;
inline constexpr int kHeaderBlankX = 540, kHeaderBlankY = 79;
inline constexpr int kRiskRowX = 55, kRiskRowY = 208;
inline constexpr int kShareX = 764, kShareY = 537;
// The rail's Settings entry, the settings dialog's "Teams & people…" and
// its Done button (the left end of its blue fill).
inline constexpr int kRailSettingsX = 42, kRailSettingsY = 799;
inline constexpr int kTeamsButtonX = 755, kTeamsButtonY = 520;
inline constexpr int kDoneX = 915, kDoneY = 558;

// The blue fill of a button (the settings dialog's Done) around (x, y) of
// a picture of the main window's rectangle.
inline bool blue_button(const Shot& s, int x, int y) {
  std::size_t n = 0;
  for (int dy = 0; dy < 14; ++dy)
    for (int dx = 0; dx < 50; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      if (p.r < 40 && std::abs(p.g - 95) <= 20 && std::abs(p.b - 205) <= 20) ++n;
    }
  return n > 400;
}

// Two pictures of one size alike in every pixel.
inline bool same_pixels(const Shot& a, const Shot& b) { return a.rgba == b.rgba; }

// The Dashboards window's list as a picture of that window shows it: a
// row's name drawn (the dark pixels of its first letters), and the row
// shown selected (the list's selection fill across the row, above its
// texts). `y` is the row's middle.
inline bool browser_row_drawn(const Shot& s, int y) { return dark_pixels(s, kRiskRowX - 14, y - 8, 50, 16) > 20; }
inline bool browser_row_selected(const Shot& s, int y) {
  std::size_t n = 0;
  for (int x = 240; x < 580; ++x)
    for (int dy = -18; dy < -14; ++dy) {
      const Shot::Px p = s.at(x, y + dy);
      if (std::abs(p.r - 239) <= 3 && std::abs(p.g - 243) <= 3 && std::abs(p.b - 249) <= 3) ++n;
    }
  return n > 1000;
}

class UserRunTest : public ::testing::Test {
 protected:
  explicit UserRunTest(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    if (const std::string missing = ProgramOnDisplay::tools_missing(); !missing.empty()) GTEST_SKIP() << missing;
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix_) + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    if (HasFailure()) std::fprintf(stderr, "[test] the run's folder is kept: %s\n", dir_.c_str());
  }
  // The program booted, its main window found (1600 x 900) and the mock
  // corpus landed on the cylinder with the cards' cuts and first previews.
  // `landed`: the line that says the corpus landed (a replay's differs).
  std::optional<Geometry> boot(ProgramOnDisplay& run, const std::string& landed = "opening 4 readable dashboards") {
    EXPECT_TRUE(run.started());
    if (!run.started()) return std::nullopt;
    EXPECT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
    EXPECT_TRUE(run.wait_log(landed, 30s)) << run.log();
    main_ = run.window("^dashboard ");
    EXPECT_FALSE(main_.empty()) << "no main window";
    const auto g = run.geometry(main_);
    EXPECT_TRUE(g.has_value());
    if (!g) return std::nullopt;
    EXPECT_EQ(g->width, 1600);
    EXPECT_EQ(g->height, 900);
    // The cards' cuts and first previews land after that line. The render
    // loop warms up once it has had nothing to draw for a while (a run that
    // has no warm-up waits its limit out), and the boot ends once the main
    // window's picture stands still.
    std::this_thread::sleep_for(1s);
    run.wait_log("[render] warm-up done", 30s);
    capture_area_steady(run, *g, same_pixels);
    return g;
  }
  // Writes the picture into the run's folder; its path.
  std::string keep(const Shot& shot, const std::string& name) {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(gpu_testing::write_png(path, shot.rgba, shot.width, shot.height)) << path;
    return path;
  }
  // The Studio by its rail entry (at `rail` of the main window), then its
  // tab centred at `tab_x`, each clicked once the screen shows what a user
  // waits for: the Studio at rest on its first tab, Define, then the tab
  // clicked selected. False, with the picture kept, when either did not
  // show.
  bool open_studio_tab(ProgramOnDisplay& run, const Geometry& main, int rail_x, int rail_y, int tab_x) {
    constexpr int kDefineX = 466, kTabY = 23;
    run.click(main, rail_x, rail_y);
    if (!tab_selected_when(run, kDefineX, "studio-not-shown.png")) return false;
    // The slide's push ends in the frame after its last pose: the tab is
    // clicked once the window stands still.
    capture_steady([&] { return capture_area(run.display(), main); }, same_pixels, 10s);
    run.click(main, tab_x, kTabY);
    return tab_selected_when(run, tab_x, "studio-tab-not-selected.png");
  }
  // The Dashboards window opened with B and Risk selected in it, as a user
  // does it: the row clicked once it is drawn, and seen selected (a click
  // that came before the list was laid out is tried again); its id (empty
  // when B opened none, or Risk did not show selected, with the picture
  // kept).
  std::string open_browser_on_risk(ProgramOnDisplay& run) {
    if (!run.key_in(main_, "b")) {
      ADD_FAILURE() << "the main window never took the keys (focus " << run.focus() << ")";
      return {};
    }
    const std::string browser = run.wait_window("^Dashboards$", 20s);
    if (browser.empty() || !run.wait_shown(browser)) return {};
    const auto bg = run.geometry(browser);
    if (!bg) return {};
    const auto drawn = [](const Shot& s) { return browser_row_drawn(s, kRiskRowY); };
    const auto selected = [](const Shot& s) { return browser_row_selected(s, kRiskRowY); };
    std::optional<Shot> shot;
    for (int attempt = 0; attempt < 3; ++attempt) {
      capture_area_when(run, *bg, drawn, 20s);
      run.click(*bg, kRiskRowX, kRiskRowY);
      shot = capture_area_when(run, *bg, selected, 5s);
      if (shot && selected(*shot)) return browser;
    }
    ADD_FAILURE() << "the Risk row of the Dashboards window did not show selected"
                  << (shot ? "; " + keep(*shot, "risk-not-selected.png") : std::string());
    return {};
  }
  // The Dashboards window opened by B with Risk selected in it
  // (`open_browser_on_risk`) and where it lies on the screen; none, with the
  // failure said, when either is missing.
  struct OpenBrowser {
    std::string id;
    Geometry at;
  };
  std::optional<OpenBrowser> browser_on_risk(ProgramOnDisplay& run) {
    const std::string id = open_browser_on_risk(run);
    EXPECT_FALSE(id.empty()) << "B opened no Dashboards window with Risk selected\n" << run.log();
    const auto at = run.geometry(id);
    if (id.empty() || !at) return std::nullopt;
    return OpenBrowser{id, *at};
  }
  // The pointer at rest on the Dashboards window at `browser`, on its foot
  // away from its rows and buttons (no hover tints what a picture shows):
  // once the list's side of the window (left of the preview pane, whose
  // preview may still be on its way) stands still, the search field's
  // blinking caret aside.
  void rest_on_foot(ProgramOnDisplay& run, const Geometry& browser) {
    run.move(browser.x + 400, browser.y + browser.height - 20);
    std::this_thread::sleep_for(300ms);
    const int list_width = browser.width - 310;
    capture_area_steady(run, browser, [list_width](const Shot& a, const Shot& b) {
      for (int y = 0; y < int(a.height); ++y) {
        if (y >= 30 && y < 70) continue;
        for (int x = 0; x < list_width; ++x) {
          const Shot::Px p = a.at(x, y), q = b.at(x, y);
          if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
        }
      }
      return true;
    });
  }
  // The Dashboards window opened with B; its geometry (none when B opened
  // no window).
  std::optional<Geometry> browser_window(ProgramOnDisplay& run) {
    EXPECT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys (focus " << run.focus() << ")";
    const std::string browser = run.wait_window("^Dashboards$", 20s);
    EXPECT_FALSE(browser.empty()) << "B opened no Dashboards window\n" << run.log();
    if (browser.empty()) return std::nullopt;
    // Shown, with the keys, and its list drawn.
    EXPECT_TRUE(run.wait_shown(browser)) << "the Dashboards window never showed";
    EXPECT_TRUE(run.wait_focus(browser)) << "the Dashboards window never took the keys (focus " << run.focus() << ")";
    const auto g = run.geometry(browser);
    if (!g) return g;
    const auto drawn = [](const Shot& s) { return browser_row_drawn(s, kRiskRowY); };
    const auto listed = capture_area_when(run, *g, drawn);
    EXPECT_TRUE(listed && drawn(*listed)) << "the Dashboards window lists nothing";
    return g;
  }
  // Settings from the rail, once its dialog shows (its Done button's fill);
  // false, with the picture kept, when it did not.
  bool open_settings(ProgramOnDisplay& run, const Geometry& main) {
    run.click(main, kRailSettingsX, kRailSettingsY);
    const auto shown = [](const Shot& s) { return blue_button(s, kDoneX, kDoneY); };
    const auto dialog = capture_area_when(run, main, shown, 10s);
    if (dialog && shown(*dialog)) return true;
    ADD_FAILURE() << "the settings dialog did not show" << (dialog ? "; " + keep(*dialog, "no-settings.png") : "");
    return false;
  }
  // The Teams & people window through the rail's Settings and the settings
  // dialog's "Teams & people…", shown and holding the keys, once its
  // picture stands still; its geometry.
  std::optional<Geometry> teams_window(ProgramOnDisplay& run, const Geometry& main) {
    if (!open_settings(run, main)) return std::nullopt;
    run.click(main, kTeamsButtonX, kTeamsButtonY);
    const std::string teams = run.wait_window("^Teams & people$", 15s);
    EXPECT_FALSE(teams.empty()) << "the Teams & people window did not open\n" << run.log();
    if (teams.empty()) return std::nullopt;
    EXPECT_TRUE(run.wait_shown(teams)) << "the Teams & people window never showed";
    EXPECT_TRUE(run.wait_focus(teams)) << "the Teams & people window never took the keys (focus " << run.focus()
                                       << ")";
    const auto g = run.geometry(teams);
    if (g) capture_area_steady(run, *g, same_pixels, 10s);
    return g;
  }
  // What the screen shows at `area` of window `g` against docs/`picture`:
  // waited for (the screen may draw it some frames late), kept in the run's
  // folder as `kept`, then compared every pixel within 3 per channel, the
  // `unsteady` parts painted over in both (TAVRIN_UPDATE_GOLDEN=1: the
  // capture becomes the picture).
  void expect_screen_picture(ProgramOnDisplay& run, const Geometry& g, const Geometry& area, const std::string& picture,
                             const std::string& kept, std::chrono::milliseconds limit = 8s,
                             std::span<const tavrin_client::program_run::UnsteadyArea> unsteady = {}) {
    const Geometry at{g.x + area.x, g.y + area.y, area.width, area.height};
    const std::string golden = ui_paint_testing::docs_picture(picture);
    // A part of the main window paints over what it holds of the clock
    // line.
    std::vector<tavrin_client::program_run::UnsteadyArea> masks(unsteady.begin(), unsteady.end());
    if (!main_.empty()) {
      const auto m = run.geometry(main_);
      if (m && m->x == g.x && m->y == g.y && m->width == 1600 && m->height == 900) {
        const auto clocks = tavrin_client::program_run::within(tavrin_client::program_run::kClockLine,
                                                               std::uint32_t(area.x), std::uint32_t(area.y),
                                                               std::uint32_t(area.width), std::uint32_t(area.height));
        if (clocks.width != 0) masks.push_back(clocks);
      }
    }
    const auto shot = capture_area_for_picture(run, at, golden, masks, limit);
    ASSERT_TRUE(shot.has_value()) << "no picture of the screen";
    const std::string path = keep(*shot, kept);
    if (masks.empty())
      tavrin_client::program_run::expect_capture(path, golden, std::uint32_t(area.width), std::uint32_t(area.height));
    else
      tavrin_client::program_run::expect_steady_capture(path, golden, std::uint32_t(area.width),
                                                        std::uint32_t(area.height), masks);
  }
  // Share… pressed in the Dashboards window `browser`: true once the main
  // window's share dialog says it opened.
  bool press_share(ProgramOnDisplay& run, const std::string& browser) {
    const auto bg = run.geometry(browser);
    if (!bg) return false;
    run.click(*bg, kShareX, kShareY);
    return run.wait_log("[access] Share\xE2\x80\xA6 on Risk", 10s);
  }
  // Risk opened flat from the front card and its first pane popped out
  // into a window of its own, once Risk's name is on the main window's
  // title and the dashboard at rest; that window's id (empty when none
  // opened).
  std::string pop_out_first_pane(ProgramOnDisplay& run, const Geometry& main) {
    run.click(main, kCardX, kCardY);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!run.title(main_).ends_with("\u2014 Risk") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(run.title(main_).ends_with("\u2014 Risk")) << "the front card opened no Risk: " << run.title(main_);
    capture_area_steady(run, main, same_pixels);
    return pop_out_pane(run, main, kPopOutX, "Limits");
  }
  // The pane of the dashboard open flat whose pop-out button is at
  // (`button_x`, kPopOutY) popped out into a window of its own, whose title
  // `title` matches (as xdotool reads a pattern); that window's id (empty
  // when none opened). The header shows its buttons once the pointer is
  // over the pane: a click that came before they were laid out is tried
  // again.
  std::string pop_out_pane(ProgramOnDisplay& run, const Geometry& main, int button_x, const std::string& title) {
    std::string satellite;
    for (int attempt = 0; attempt < 3 && satellite.empty(); ++attempt) {
      run.click(main, button_x - 200, kPopOutY + 200);
      std::this_thread::sleep_for(1s);
      run.click(main, button_x, kPopOutY);
      for (int i = 0; i < 50 && satellite.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        satellite = run.any_window(title);
      }
    }
    if (satellite.empty()) {
      if (const auto shot = capture(run.display())) keep(*shot, "no-pop-out.png");
      return satellite;
    }
    // Shown where it lies, and drawn: its picture standing still.
    EXPECT_TRUE(run.wait_shown(satellite)) << "the pop-out never showed";
    if (const auto g = run.geometry(satellite)) capture_area_steady(run, *g, same_pixels);
    return satellite;
  }
  // The main window's other pane lifted by its header and carried into the
  // pop-out at `satellite`, by pointer. The click in the pane brings the
  // main window forward: the drag starts once it holds the keys and its
  // picture stands still.
  void drag_other_pane_into(ProgramOnDisplay& run, const Geometry& main, const Geometry& satellite) {
    run.click(main, kLowInPaneX, kLowInPaneY);
    EXPECT_TRUE(run.wait_focus(main_)) << "the click left the main window without the keys (focus " << run.focus()
                                       << ")";
    capture_area_steady(run, main, same_pixels);
    drag_by_pointer(run, main.x + kHeaderBlankX, main.y + kHeaderBlankY, satellite.x + 550, satellite.y + 350);
  }
  // A press at screen point (x0, y0), the pointer carried in small steps
  // (first a short way along, so the press reads as a drag, then to the
  // target) and released at (tx, ty); then the screen once it stands
  // still (what the drop opened, closed or moved drawn).
  void drag_by_pointer(ProgramOnDisplay& run, int x0, int y0, int tx, int ty) {
    const auto move = [&](int x, int y) {
      run.move(x, y);
      std::this_thread::sleep_for(40ms);
    };
    move(x0, y0);
    std::this_thread::sleep_for(300ms);
    run.button(true);
    std::this_thread::sleep_for(300ms);
    for (int i = 1; i <= 20; ++i) move(x0 + 3 * i, y0 + i);
    for (int i = 1; i <= 12; ++i) move(x0 + 60 + (tx - x0 - 60) * i / 12, y0 + 20 + (ty - y0 - 20) * i / 12);
    std::this_thread::sleep_for(1s);
    run.button(false);
    std::this_thread::sleep_for(1s);
    capture_steady([&] { return capture(run.display()); }, same_pixels, 20s);
  }

  fs::path dir_;
  std::string main_;

 private:
  // Whether the main window's title bar shows the selected tab's pill (the
  // light theme's) around x, waiting for it; the picture kept as `name`
  // when it did not show.
  bool tab_selected_when(ProgramOnDisplay& run, int x, const std::string& name) {
    const auto pill = [x](const Shot& s) {
      std::size_t n = 0;
      for (int y = 14; y < 35; ++y)
        for (int dx = -30; dx <= 30; ++dx) {
          const Shot::Px p = s.at(x + dx, y);
          if (std::abs(p.r - 217) <= 3 && std::abs(p.g - 231) <= 3 && std::abs(p.b - 248) <= 3) ++n;
        }
      return n > 400;
    };
    const auto shot = capture_when(run, main_, pill, 30s);
    if (shot && pill(*shot)) return true;
    if (shot) keep(*shot, name);
    return false;
  }
  const char* prefix_;
};

}  // namespace tavrin_client::user_run
