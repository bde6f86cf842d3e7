#pragma once
// app-loop's ports: a root window's viewer and deck as the frame loop drives
// them, and what the head-up display's mode line is picked from. The
// application implements the ports over its own viewer and deck, so its
// headers name them through this file alone; the frame loop itself
// (app_loop.hpp) and the render side it drives stay in the files that run
// frames. Frame thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui-shell/shell_types.hpp"

namespace dashboard_scene {
struct Scene;
struct RenderFigures;
}
namespace dashboard_gfx {
struct DeckPacket;
}

namespace app_loop {

using ui_shell::WindowId;

// What picks the HUD's mode line: the deck's surface (while it switches or
// holds a current slide), else whether a dashboard is open, else the
// overview's counts.
struct HudModeInputs {
  bool deck_surface = false;
  std::string surface_name = "surface";  // the launcher item standing for the current slide
  bool switching = false;
  bool motion_push = true;  // the deck's motion: "push", else "slide-fade"
  bool dashboard_open = false;
  std::size_t dashboards = 0;
  std::size_t popped_out = 0;  // root windows beyond the main one
};

// Where a root window's help line stands and in which colours: the box's
// left and bottom edges (logical px) and its width, where it covers none of
// the window's chrome (right of the rail, above the footer's toggles while
// they show), and a text colour that reads on the opaque backing (linear
// RGBA) drawn under the lines.
struct HelpPlace {
  float left = 0, bottom = 0, width = 0;
  std::uint32_t text = 0;            // 0xAARRGGBB
  std::array<float, 4> backing{};    // linear RGBA
};

// A root window's dashboard viewer as the frame loop drives it; the
// application implements it over its viewer.
class RootViewer {
 public:
  virtual ~RootViewer() = default;
  // Advances the viewer by `dt` seconds laid out over the window's logical
  // size; true when the viewer changed.
  virtual bool update(float dt, float scale, float logical_width, float logical_height) = 0;
  // The window's maximised state as the frame starts (its title-bar
  // buttons show it).
  virtual void set_maximized(bool maximized) { (void)maximized; }
  // Adopts the preview cuts that landed; true when any did.
  virtual bool land_cuts() = 0;
  // The viewer's scene of this frame for the window's target.
  virtual std::shared_ptr<const dashboard_scene::Scene> record(WindowId window, std::uint32_t width_px,
                                                               std::uint32_t height_px, float scale) = 0;
  // Content the viewer still owes (recordings waiting, cuts in flight).
  virtual bool content_owed() = 0;
  virtual bool dashboard_open() const = 0;
  virtual std::size_t dashboards() const = 0;
  // Settled in the flat mode (no switch running): the report's "flat".
  virtual bool is_settled() const { return dashboard_open(); }
  // The viewer draws its flat dashboards directly (not through pictures).
  virtual bool direct_draw() const { return false; }
  // The viewer's two render backlogs: records due beyond this frame's
  // budget, and a browser preview record waiting.
  virtual std::pair<bool, bool> render_backlog() const { return {false, false}; }
  // The phase loop's turn (DASH_PHASE_LOOP): with a dashboard open on a
  // settled viewer and its content not busy, the content's phase items
  // (empty otherwise), and the step that takes one of them.
  virtual void phase_items(std::vector<std::uint64_t>& out) { out.clear(); }
  virtual void phase_step(std::uint64_t item) {}
  // The help line's place and colours in this window (none: along the
  // window's bottom edge in the head-up display's own colour).
  virtual std::optional<HelpPlace> help_place() const { return std::nullopt; }
  // The render side's figures of the window's frames since the last
  // report, for the viewer's periodic line.
  virtual void add_render_figures(const dashboard_scene::RenderFigures& figures) { (void)figures; }
};

// The slide deck of a root window as the frame loop drives it; the
// application implements it over the window's deck (the main window's
// only).
class RootDeck {
 public:
  virtual ~RootDeck() = default;
  // Lays the deck over the window's logical size beside the viewer's rail
  // with the viewer's chrome values, steps its transition by `dt` seconds
  // and tells the viewer whether the deck covers it. True while the
  // transition is in progress.
  virtual bool step(float dt, float scale, float logical_width, float logical_height) = 0;
  // A transition runs or a slide is current.
  virtual bool covers() const = 0;
  // The deck's part of this frame (none while the surface shows alone);
  // the pictures newly allocated since the last call are added to `fresh`.
  virtual std::shared_ptr<const dashboard_gfx::DeckPacket> frame(std::uint32_t& fresh) = 0;
  // True once per capture request: the capture command goes out now.
  virtual bool take_capture_send() = 0;
  // The render side captured the surface at this pixel size.
  virtual void capture_landed(std::uint32_t width, std::uint32_t height) = 0;
  // The settled current slide owes content.
  virtual bool content_owed() = 0;
  // The deck's part of the HUD's mode line, and whether its help line is
  // asked for (the HUD then shows without DASH_HUD).
  virtual void hud_mode(HudModeInputs& in) const = 0;
  virtual bool help() const = 0;
};

}  // namespace app_loop
