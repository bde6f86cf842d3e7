#pragma once
// Secondary and satellite windows.
//
// The application never opens a window itself: it queues a `WindowRequest`
// with a CreateWindow command, the shell creates the window (or cannot) and
// reports back through `AppHooks::ensure_secondary_windows`, whose default
// is `adopt_requested_window`. A secondary window (browser, two assistants,
// inspector, editor, Teams) is created hidden and installed for the whole
// run; its body's window sync shows and hides it. A refused one degrades its
// feature with a message. A satellite root window holds a torn-off panel or
// a dashboard the workspace restores into its own window. Frame thread only.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui-shell/app.hpp"

namespace ui_shell {

// The boot's description of a secondary window.
struct WindowSpec {
  std::string_view title;
  std::string_view name;   // the short name in messages
  double width = 0, height = 0;          // logical inner size
  float min_width = 0, min_height = 0;   // logical minimum size
  std::uint32_t dx = 0, dy = 0;          // physical offset from the main window's outer position
};

struct SecondarySpec {
  std::uint64_t kind = 0;
  std::uint64_t index = 0;
  WindowSpec spec;
};

// The boot's requests, in request order.
inline constexpr std::array<SecondarySpec, 6> kSecondarySpecs{{
    {request_kinds::kBrowser, 0, {"Dashboards", "browser", 900, 560, 560, 340, 120, 90}},
    {request_kinds::kAssistant, 0, {"Vezevuru RA", "assistant", 1000, 800, 560, 400, 160, 120}},
    {request_kinds::kAssistant, 1, {"Agent Creator", "agent creator", 1000, 800, 560, 400, 200, 160}},
    {request_kinds::kInspector, 0, {"Event", "inspector", 560, 460, 360, 240, 200, 160}},
    {request_kinds::kEditor, 0, {"Edit", "editor", 900, 640, 320, 240, 240, 200}},
    {request_kinds::kTeams, 0, {"Teams & people", "teams", 900, 620, 560, 380, 240, 140}},
}};

// Why the browser stays a drawer of the main window: none when its window
// is to be requested. `layer_env` is DASH_BROWSER_LAYER (exactly "1" keeps
// the drawer), `golden_scene` the scripted run's scene name; the scene wins
// when both hold. The boot prints "[app] {} — the browser stays the
// in-scene layer\n" with the answer.
std::optional<std::string_view> browser_stays_layer(const char* layer_env, std::optional<std::string_view> golden_scene);

// Queues a secondary window: appends a request with the next id and a
// CreateWindow built from `spec`, placed at the parent's outer position plus
// the offset (no position when `parent_position` is none), sized at the
// main root's scale (1.0 without a root), created hidden and shown after its
// first present with focus. Answers the request id.
std::uint64_t request_window(App& app, std::uint64_t kind, std::uint64_t index, std::shared_ptr<void> payload,
                             const WindowSpec& spec, std::optional<std::pair<int, int>> parent_position);

// The run-time variant for satellites, with prepared attributes: the initial
// physical size is the attributes' logical inner size at the main root's
// scale, rounded (1100 x 700 without one); fixed-step pacing while
// `scripted` (a scripted run is active). Requests of kinds 0..2 are made
// during a root frame and wait in the deferred commands.
std::uint64_t request_window_with_attrs(App& app, std::uint64_t kind, std::uint64_t index,
                                        std::shared_ptr<void> payload, window_loop::WindowAttributes attributes,
                                        bool scripted);

// Which bodies the boot built (a body it did not build gets no window), the
// browser-layer settings and the Teams slot's arm.
struct BootWindows {
  bool browser = true;
  std::array<bool, 2> assistants{true, true};
  bool inspector = true;
  bool editor = true;
  bool teams = true;
  const char* browser_layer_env = nullptr;  // DASH_BROWSER_LAYER
  std::optional<std::string_view> golden_scene;
  bool teams_live = false;
};

// The boot's requests, in order, placed from the main window's outer
// position; prints why the browser stays a drawer when it does, and the
// Teams feed's arm after the Teams request.
void request_secondary_windows(App& app, const BootWindows& which);

// The shell's report for request `link`: installs the window (secondary or
// satellite) or degrades the feature when `window` is none. A link that
// matches no pending request releases the window and changes nothing.
void adopt_requested_window(App& app, std::uint64_t link, std::shared_ptr<window_loop::Window> window);

// The physical size for a logical size at a scale, each side clamped into
// 0..4294967295 and truncated.
window_loop::PhysicalSize physical_size_for(double width, double height, double scale);

// Keeps a secondary window in step with the pane it hosts: shown while the
// pane is open in its own-window mode (its first frame drawn afresh),
// hidden otherwise, each change of visibility queued once. While the main
// window's prompt is open, the first call that finds the window visible
// brings the main window to the front instead (once, `main_refocused`).
// `raise` brings an open, visible window to the front.
void sync_secondary_window(App& app, SecondaryWindow& window, bool own_window, bool open, bool raise);
// That first step alone, for the windows that synchronise themselves
// (Teams & people, the assistants, the inspector, the editor): while the
// main window's prompt is open and `window`, in its own-window mode, is
// shown, the main window comes to the front with the keys, once while the
// prompt stays open; a question would otherwise wait unseen behind it.
void raise_main_for_prompt(App& app, const SecondaryWindow& window);

// The secondary windows that exist, in this order: browser, assistant 0,
// assistant 1, inspector, Teams (the editor's is not listed). A window is
// found by its kind, never by its place in this list.
std::vector<SecondaryWindow*> secondary_window_records(App& app);

}  // namespace ui_shell
