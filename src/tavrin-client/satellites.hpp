#pragma once
// Satellite root windows: a pane popped out of a dashboard of the main
// window gets a root window of its own, holding it in a placeholder
// dashboard shown flat at once. Its input reaches its viewer, its frames
// draw its viewer, and it closes by the root windows' rule: its single pane
// goes back to where it came from, or its dashboards join the main window.
// A pane popped out of a satellite goes home too, and a satellite left with
// no pane closes.
//
// Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dashboard/viewer.hpp"
#include "tavrin-client/pane_drag.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

// What a satellite request carries until its window exists: a torn-off
// pane with its title and where it came from, or a dashboard restored into
// a window of its own.
struct SatellitePayload {
  PanePtr pane;
  std::string title;
  std::optional<PaneHome> home;
  std::optional<dashboard::DashboardEntry> dashboard;
};

// The request kind of a pane's window (kinds 0..2 are torn-off panes).
inline constexpr std::uint64_t kPaneWindowKind = 0;
// A popped-out pane's window: its logical inner size, and its offset
// (physical) from the pointer.
inline constexpr double kPaneWindowWidth = 1100;
inline constexpr double kPaneWindowHeight = 700;
inline constexpr std::int64_t kPaneWindowOffset = 48;
// The satellite's extra title-bar button, left of the others: the pane
// goes home.
inline constexpr std::string_view kHouseIcon = "house";

// Where a popped-out pane's window opens, in physical pixels: on each axis
// the main window's outer position plus the pointer (logical) times the
// scale, truncated toward zero into 32 bits (saturating, not-a-number 0),
// plus 48; none when the outer position is unknown.
std::optional<std::pair<int, int>> pane_window_position(std::optional<std::pair<int, int>> outer, float pointer_x,
                                                        float pointer_y, double scale);

// The name of the dashboard a pane's window holds: the pane's title, and
// the dashboard it came from when that is open (`home`): "Limits (from
// Risk)". A pop-out is a dashboard of its own, saved apart from the one it
// left; its name says which that was.
std::string popped_name(ui_shell::App& app, std::string title, const std::optional<PaneHome>& home);

// Asks the shell for a satellite window holding `payload` (kind 0 for a
// pane, 3 for a restored dashboard); the window arrives in a later frame
// (`build_satellite_root`). Answers the request id.
std::uint64_t open_pane_window(ui_shell::App& app, std::uint64_t kind, SatellitePayload payload,
                               window_loop::WindowAttributes attributes);

// Asks for a window of its own for a dashboard the host restored to a
// satellite place (kind 3), titled with its name; the window arrives in a
// later frame, and a refused one hands the dashboard to the main viewer.
void open_restored_satellite(ui_shell::App& app, dashboard::DashboardEntry entry,
                             window_loop::WindowAttributes attributes);

// The follow-ups of a root window's input (`after_input`):
// - every satellite whose dashboards hold two or more panes forgets its
//   home placement;
void forget_shared_homes(ui_shell::App& app);
// - a satellite whose panes have work in progress asks the main window
//   for a frame, so that the slot pump (which runs with the main window's
//   follow-up) serves them;
void wake_pump_for_satellite(ui_shell::App& app, std::size_t index);
// - a pane popped out of root window `index`: from the main window it gets
//   a satellite (true: the follow-up ends here); from a satellite it goes
//   home (to the satellite's own home when no pane is left there, else to
//   a dashboard of its own in the main window). A pane carried out of the
//   window and let go off every window gets a satellite where it was let
//   go, from any window (true from the main window); let go over the
//   window's own chrome, or another window, it goes back where it came
//   from;
bool take_popped_pane(ui_shell::App& app, std::size_t index);
// - a satellite whose dashboards hold no pane closes, re-homing nothing;
//   not while a pane drag started in it or is held by it (the dragged pane
//   may go back there).
void close_emptied_satellite(ui_shell::App& app, std::size_t index);

// A satellite for a pane let go off every window at screen point (sx, sy)
// (physical), beside it as a pop-out opens beside the pointer (the shell
// keeps it wholly on the display); it goes `home` when the window closes
// or cannot be opened.
void open_torn_window(ui_shell::App& app, PanePtr pane, std::optional<PaneHome> home, double sx, double sy);

// The shell created the window of a satellite request: the root window's
// content, built as the boot builds the main one, with the request's pane
// (or dashboard) selected at once. Without a payload it has no dashboard.
std::unique_ptr<ui_shell::RootContent> build_satellite_root(ui_shell::App& app, const ui_shell::WindowRequest& request,
                                                            const std::shared_ptr<window_loop::Window>& window);
// The shell refused it: a pane goes back where it came from (else to a
// dashboard of its own in the main window), a restored dashboard joins the
// main viewer.
void refuse_satellite_request(ui_shell::App& app, const ui_shell::WindowRequest& request);

// Whether root window `index` shows the house button (left of the others).
bool has_house_button(ui_shell::App& app, std::size_t index);

// Sends a pane home (client_hooks.cpp): back to `home` when some root
// window's dashboard takes it there, else a dashboard of its own in the
// main window.
void rehome_pane(ui_shell::App& app, std::optional<PaneHome> home, PanePtr pane, ui_shell::Reason reason);
// Whether the screen point (physical) lies over some root window, whether
// or not it would take a pane there (client_hooks.cpp).
bool over_root_window(ui_shell::App& app, double sx, double sy);

}  // namespace tavrin_client
