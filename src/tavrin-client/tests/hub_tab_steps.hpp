// The steps of a mock program run into a hub tab of a dashboard pane, as a
// user takes them: the front card clicked open (Risk, flat), the Alerts
// pane's strip menu ⋯, "Hub"; and what the screen shows of it (the open
// dashboard, the menu, Sam Lee's avatar tile in the hub tab's rail and the
// crimson his tile is filled with beneath his photo).
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run::hub_tab {

// Where a 1600 x 900 main window draws them with Risk open flat: the
// Alerts pane's header (a white band on the open dashboard, the grey stage
// on the cylinder), its strip menu's ⋯ and that menu's "Hub" item; with
// the hub tab in the pane, Sam Lee's avatar tile in its rail (Direct
// Messages), and the pane as a picture.
inline constexpr int kHeaderX = 1100, kHeaderY = 64, kHeaderWidth = 350, kHeaderHeight = 30;
inline constexpr int kStripMenuX = 1502, kStripMenuY = 79;
inline constexpr int kHubItemX = 1316, kHubItemY = 183;
inline constexpr int kSamTileX = 1040, kSamTileY = 620, kSamTileSide = 21;
inline constexpr Geometry kPane{1030, 60, 562, 830};
// A point of the rail's empty middle, where the pointer rests for the
// pictures (no hover in the pane).
inline constexpr int kRestX = 42, kRestY = 640;
// The crimson of Sam Lee's avatar bucket, which his tile is filled with
// and his photo covers.
inline constexpr int kCrimsonR = 197, kCrimsonG = 42, kCrimsonB = 81;

// Pixels of a rectangle of a picture within `near` of (r, g, b) in every
// channel.
inline std::size_t pixels_of(const Shot& s, int x, int y, int width, int height, int r, int g, int b,
                             int near = 3) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      if (std::abs(p.r - r) <= near && std::abs(p.g - g) <= near && std::abs(p.b - b) <= near) ++n;
    }
  return n;
}

inline bool dashboard_open(const Shot& s) {
  return pixels_of(s, kHeaderX, kHeaderY, kHeaderWidth, kHeaderHeight, 255, 255, 255) >
         std::size_t(kHeaderWidth * kHeaderHeight * 9 / 10);
}
// The strip menu's "Hub" label drawn (the grid's empty white there before).
inline bool menu_open(const Shot& s) { return dark_pixels(s, kHubItemX - 16, kHubItemY - 8, 40, 16) > 10; }
// Sam Lee's tile drawn: a square that is not the rail's white.
inline bool sam_tile_drawn(const Shot& s) {
  return kSamTileSide * kSamTileSide - pixels_of(s, kSamTileX, kSamTileY, kSamTileSide, kSamTileSide, 255, 255, 255) >
         300;
}
inline std::size_t crimson(const Shot& s) {
  return pixels_of(s, kSamTileX, kSamTileY, kSamTileSide, kSamTileSide, kCrimsonR, kCrimsonG, kCrimsonB);
}

// Risk opened flat from the front card of window `main` (at `g`) and its
// Alerts pane made a hub tab, each step taken once the screen shows what
// a user waits for (a strip menu that did not open is asked again); the
// pointer then rests on the rail. The picture of the main window once the
// pane shows Sam Lee's tile; none, with the failure said and the picture
// kept (`keep`: a picture and its file name, answers its path), when a
// step did not show.
inline std::optional<Shot> open_hub_tab_in_alerts(ProgramOnDisplay& run, const Geometry& g, const std::string& main,
                                                  const std::function<std::string(const Shot&, const char*)>& keep) {
  using namespace std::chrono_literals;
  const auto main_when = [&](const std::function<bool(const Shot&)>& ready) {
    return capture_when(run, main, ready, 30s);
  };
  run.click(g, kCardX, kCardY);
  const auto open = main_when(dashboard_open);
  if (!(open && dashboard_open(*open))) {
    ADD_FAILURE() << "the front card did not open flat; " << (open ? keep(*open, "not-open.png") : std::string());
    return std::nullopt;
  }
  // The pane's strip menu, clicked once the dashboard rests open (a menu
  // that did not open is asked again).
  std::optional<Shot> menu;
  for (int attempt = 0; attempt < 3 && !(menu && menu_open(*menu)); ++attempt) {
    capture_steady([&] { return capture(run.display(), main); }, same_pixels, 10s);
    run.click(g, kStripMenuX, kStripMenuY);
    menu = capture_when(run, main, menu_open, 5s);
  }
  if (!(menu && menu_open(*menu))) {
    ADD_FAILURE() << "the strip menu did not open; " << (menu ? keep(*menu, "no-menu.png") : std::string());
    return std::nullopt;
  }
  run.click(g, kHubItemX, kHubItemY);
  run.move(g.x + kRestX, g.y + kRestY);
  const auto hub = main_when(sam_tile_drawn);
  if (!(hub && sam_tile_drawn(*hub))) {
    ADD_FAILURE() << "the pane shows no hub tab with Sam Lee; " << (hub ? keep(*hub, "no-hub-tab.png") : std::string());
    return std::nullopt;
  }
  return hub;
}

}  // namespace tavrin_client::user_run::hub_tab
