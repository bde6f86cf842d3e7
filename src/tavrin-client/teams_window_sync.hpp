#pragma once
// The "Teams & people" window as the rest of the client drives it: the
// boot, the window sync, its frame, and the few reads of its body that
// other files need (the feed it shows, its caret), over the body named
// only. The body itself (`TeamsHost`, over teams-window's window) is in
// teams_window_host.hpp, which only the files that build or read the body
// include.
//
// Frame thread only.
#include <cstdint>
#include <optional>

#include "ui-shell/app.hpp"

namespace app_loop {
class FrameHooks;  // app_loop.hpp
}
namespace team_slot {
class TeamFeed;
}

namespace tavrin_client {

struct ClientApp;  // client_app.hpp
class TeamsHost;   // teams_window_host.hpp

// Boot: builds the body over the application's team feed and people
// directory; answers whether it exists (its window is then requested).
bool boot_teams_window(ui_shell::App& app);
// The application's Teams body; none before the boot built it.
TeamsHost* teams_host(ui_shell::App& app);
// Opens the body (and shows or raises its window at the next sync).
void open_teams_window(ui_shell::App& app);
// `sync_teams_window`: shows the window while the body is open, hides it
// once closed, raises it when asked.
void sync_teams(ui_shell::App& app);
ui_shell::WindowFrame teams_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                  const ui_shell::FrameRequest& request);
// The team feed body `host` shows.
const team_slot::TeamFeed* shown_feed(TeamsHost& host);
// The body's caret as the frame tick reads it (none without a body), and
// its blink state set.
std::optional<std::uint64_t> teams_caret_input(const ClientApp& state);
void set_teams_caret(ui_shell::App& app, bool shown);
// The body as the window input routing takes it (none without a body).
ui_shell::SecondaryBody* teams_secondary_body(ui_shell::App& app);

}  // namespace tavrin_client
