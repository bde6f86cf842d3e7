#pragma once
// The per-wake drain: the connection status line, the document host's step
// (the pending host request, the host's dialogs in the shared root prompt
// and their answers), dashboards whose cards left the viewer, and the end
// of the close flow.
//
// The drain reaches the document host through `DrainHost`, which the
// application binds to its `PersistHost` over the windows on screen (tests
// bind a fake). It draws nothing: what must be seen again gets a redraw
// reason on its window. Frame thread only; never re-entered.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard/browser.hpp"
#include "dashboard/layout.hpp"
#include "tavrin-client/app_requests.hpp"
#include "ui-core/prompt.hpp"
#include "ui-shell/app.hpp"

namespace document_host {
class PersistHost;
}

namespace modal_host {
class ModalHost;
}

namespace tavrin_client {

class ClientRoot;
using modal_host::ModalHost;
struct ClientApp;

// The signed-in user's own settings, as their workspace record keeps them.
struct UserSettings {
  bool grid = false;
  std::optional<std::string> theme, size, font, motion;
};

// The document host as the drain drives it. Every call that needs the
// dashboards on screen describes them afresh.
class DrainHost {
 public:
  virtual ~DrainHost() = default;
  // The host's reconciliation of the screen; unforced it throttles itself.
  virtual void reconcile(bool forced) = 0;
  // The mock user switcher (the host prints its refusal in other modes).
  virtual void switch_user() = 0;
  // A live session signed in as another principal than the one whose
  // workspace is loaded: the switch flow to them starts over the windows on
  // screen (asking first about unsaved work), unless another flow runs
  // (it starts once that one ends). True when it began.
  virtual bool switch_to_new_principal() = 0;
  virtual void save(std::uint64_t key, std::string_view name) = 0;
  virtual void adopt_dividers(std::uint64_t key, std::string_view name) = 0;
  // Starts the quit flow; false when a flow already runs.
  virtual bool begin_quit() = 0;
  // The host asked for its open dialog to be closed (taken).
  virtual bool take_close_prompt() = 0;
  // The root prompt's answer; the viewer key of a dashboard it brings
  // forward, if any.
  virtual std::optional<std::uint64_t> answer(std::size_t button, std::optional<std::string> text) = 0;
  // The next question for the root prompt; none while one is open or none
  // is queued.
  virtual std::optional<ui_core::PromptSpec> next_dialog() = 0;
  // The quit flow is complete: nothing asked, nothing in flight, written.
  virtual bool quit_complete() = 0;
  // A dashboard whose card left the viewer: its last state is reconciled
  // and a question is queued when closing it would lose work. True when
  // the host asks about it (the application keeps the entry until then).
  virtual bool depart(dashboard::DashboardEntry& entry) = 0;
  // The host still asks about (or is saving) the departed dashboard `key`.
  virtual bool still_asks(std::uint64_t key) = 0;
  // The browser's listing when it changed (taken).
  virtual std::optional<std::vector<dashboard::BrowserRow>> take_listing() = 0;
  // A browser action; the dashboard to bring forward when it is open
  // already (an open of another one lands later as an arrival).
  virtual std::optional<std::uint64_t> browser_action(const dashboard::BrowserAction& action) = 0;
  // The signed-in person as the dashboard calls slot reports them: (user
  // id, display name); ("—", "connecting…") before a live sign-in.
  // The answer is the host's own, valid until the next call.
  virtual const std::pair<std::string, std::string>& whoami() = 0;
  // A user switch finished: the new user's record is read and their
  // dashboards are on their way. True once per switch.
  virtual bool complete_switch() = 0;
  virtual UserSettings user_settings() = 0;
  // Requests in flight or records not yet written.
  virtual bool is_busy() = 0;
  // The preview the drawer's selection stands for: the selected dashboard
  // (none without a selected row) at the pinned version (none: its
  // latest). Asked on every drain while the drawer is open; the host loads
  // only a pair it does not hold already.
  virtual void request_preview(const std::optional<std::string>& id, std::optional<std::uint32_t> pinned) = 0;
  // The version history of the last answer to a versions request: the
  // dashboard it is about and its versions as the drawer's rows (none
  // before any answer, and after a user switch).
  virtual std::optional<std::pair<std::string, std::vector<dashboard::VersionRow>>> versions() = 0;
  // The keys of the previews the host still stands behind; the window
  // drops the others.
  virtual std::vector<std::uint64_t> live_previews() = 0;
  // A preview whose load landed for the current selection, built: its key
  // and its dashboard (taken; none when none is ready).
  virtual std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> take_preview() = 0;
  // The dashboards the host takes off the screen by viewer key (one
  // reloaded at its latest version comes back as an arrival); taken.
  virtual std::vector<std::uint64_t> take_close_list() = 0;
  // A Share… chosen in the browser: the dashboard's id and name; taken.
  virtual std::optional<std::pair<std::string, std::string>> take_share() = 0;
  // The hash of the host's view key (the browser preview "Load data" made
  // live; `persist_host::view_key_hash`), none while there is none.
  virtual std::optional<std::uint64_t> view_key() { return std::nullopt; }
};

// The browser drawer as the preview and versions steps read it.
struct BrowserPick {
  bool open = false;
  std::optional<std::string> selected;  // the selected row's dashboard
  bool selected_listed = false;         // the listing has a row for it
  // The versions panel: the dashboard it is about, whether its list is
  // still on its way, and the version chosen in it (none chosen).
  std::string versions_about;
  bool versions_loading = false;
  std::optional<std::uint32_t> chosen;
};

// The main window's side of the host step: its browser drawer and its
// viewer's dashboards.
class DrainWindow {
 public:
  virtual ~DrainWindow() = default;
  virtual void set_listing(std::vector<dashboard::BrowserRow> rows) = 0;
  virtual std::optional<dashboard::BrowserAction> take_browser_action() = 0;
  // Selects the dashboard with the viewer key; false when not open here.
  virtual bool select_dashboard(std::uint64_t key) = 0;
  // The signed-in person the chrome shows at the rail's foot (none before
  // one was handed over; views of the window's own texts), and the pair
  // that replaces it.
  virtual std::optional<std::pair<std::string_view, std::string_view>> identity() const = 0;
  virtual void set_identity(const std::pair<std::string, std::string>& who) = 0;
  // The user switcher was asked for (the avatar clicked); taken.
  virtual bool take_user_switcher() = 0;
  virtual BrowserPick browser_pick() const = 0;
  // A dashboard's version history for the versions panel (ignored unless
  // the panel is about that dashboard and it is still the selected row).
  virtual void set_versions(std::string_view id, std::vector<dashboard::VersionRow> rows) = 0;
  // The previews the viewer holds for the drawer: those of other keys
  // dropped, and a built one taken in.
  virtual void retain_previews(const std::vector<std::uint64_t>& keys) = 0;
  virtual void adopt_preview(std::uint64_t key, dashboard::DashboardEntry entry) = 0;
  // A completed user switch: the flat view left, every dashboard removed
  // (their contents dropped), the new user's grid flag, view toggles and
  // theme, the browser drawer closed and emptied.
  virtual void reset_for_user(const UserSettings& settings) = 0;
  // Gallery mode: the drawer shows the samples and its actions are inert.
  virtual bool gallery() const = 0;
  // The gallery's drawer was closed: the gallery ends (its sample dialog
  // closes with it).
  virtual void leave_gallery() = 0;
  // Hands a share request to the main window (`deliver_share_request`).
  virtual void deliver_share(const ShareSubject& subject) = 0;
  // The flat view shows a dashboard with a focused (spotlit) pane.
  virtual bool flat_focused_component() const = 0;
  // The viewer's popups (tips, hovers, a pane's open popup) close: a dialog
  // is about to open over them.
  virtual void dismiss_popups() = 0;
  // Each hosted browser preview is live when its key is `live_key`: one
  // whose live state changed has its data view tabs bound to the build pool
  // (live) or unbound from it, and is drawn again. True when any changed.
  virtual bool sync_live_previews(std::optional<std::uint64_t> live_key) {
    (void)live_key;
    return false;
  }
};

// The status line of a run without a server session.
inline constexpr std::string_view kMockStatusLine = "Mock services \xC2\xB7 local, no server session";
inline constexpr std::string_view kCloseFlowDoneLine = "[app] close flow complete -- exiting\n";
inline constexpr std::string_view kGalleryInertLine = "[gallery] actions are inert here -- [Y] to leave the gallery\n";

// The drain's own state on the application record.
struct DrainState {
  bool status_shown = false;
  // How many times the drain ran (one per pump).
  std::uint64_t runs = 0;
  // Dashboards whose cards left the viewer while the host still asks
  // about them (kept so an answer can still save them).
  std::vector<dashboard::DashboardEntry> departed;
  // The panes' requests of the application and the pending drop.
  AppRequestState requests;
  // The title each root window was given, by window id.
  std::vector<std::pair<ui_shell::WindowId, std::string>> titles;
  std::string title_scratch;  // the title being built, kept for its storage
  // The host as the drain drives it, bound once to the document host
  // (`bound_to`) and kept, so a drain allocates nothing for it.
  std::unique_ptr<DrainHost> bound_host;
  const document_host::PersistHost* bound_to = nullptr;
  // The version history last handed to the versions panel.
  std::optional<std::pair<std::string, std::vector<dashboard::VersionRow>>> versions_handed;
  // The main window's last answer to whether its flat view shows a
  // focused pane.
  bool flat_focused = false;
};

// What the host step leaves for the rest of the drain.
struct HostStepOutcome {
  bool quit = false;  // the quit flow completed
  // A user switch completed: the new user's settings, for the look of
  // every window and the other root windows' closing.
  std::optional<UserSettings> switched;
  // The dashboards the host takes off the screen, by viewer key, in order.
  std::vector<std::uint64_t> close;
};

// The host step over `host`: the pending request first (a request without
// the boot record is dropped with its text), then the host's dialog answer,
// the browser's listing and actions (in gallery mode only the inert
// actions' lines, the sample dialog's answer dropped, and the gallery's end
// once its drawer is closed), the preview the drawer's selection asks for,
// the previews kept, a finished one adopted, the version histories for its
// versions panel (`state`
// remembers the one handed last), a completed user switch (the main
// window reset for the new user), the user switcher's request (a switch
// for the next drain), the quit flow, the host's next dialog in `prompt`,
// the signed-in person (handed to the main window when it differs from the
// one shown, "damage"), the host's busy count, a Share… chosen in the
// browser (handed to the main window), and the dashboards the browser
// opened. The host's close list is taken and left in the outcome.
HostStepOutcome host_drain_step(ui_shell::App& app, DrainHost& host, DrainWindow& main, ui_core::Prompt& prompt,
                                text_engine::FontSystem& fonts, DrainState& state);

// The host's close list on the windows: for each key in order, the last
// root window whose viewer holds that dashboard removes it (its content
// dropped, "sweep"); a window other than the main one left without
// dashboards closes (no re-homing, "damage"). A key no window holds is
// passed over.
void close_listed_dashboards(ui_shell::App& app, const std::vector<std::uint64_t>& keys);

// The names the host took from the service (`PersistHost::take_renamed`) on
// the windows: each root window whose viewer holds that dashboard shows the
// name in its card, its label and its header ("sweep"). True when a window
// showed a new name. The titles are the caller's to follow
// (`show_window_titles`).
bool show_service_names(ui_shell::App& app, document_host::PersistHost& host);

// A share request for the main window: dropped before the boot completed;
// opened in the main window's Teams & people pane when its modal host has
// one and it is idle ("damage"); otherwise dropped with the line
// "[access] Share… on {name}: another room is open (one modal per window;
// close it first)". `from`: the window whose control asked for it (the
// Dashboards window's Share…), when it is not the main one.
void deliver_share_request(ui_shell::App& app, const ShareSubject& subject,
                           std::optional<ui_shell::WindowId> from = std::nullopt);
// Opens the main window's share dialog when its modal host can now; the
// main window comes to the front with the keys. The window that asked
// (`from`, else the other window that holds the keys now) is remembered:
// once the dialog closes, `return_from_dialog` hands the keys back to it.
bool open_share_dialog(ui_shell::App& app, const ShareSubject& subject,
                       std::optional<ui_shell::WindowId> from = std::nullopt);
// The document host's question has just opened in the main window's
// prompt, or "Who can see this?" in its modal host: another window holding
// the keys (the Dashboards window whose Rename…, Describe… or Delete…
// asked it, a pop-out saved by Ctrl+S) is remembered, and the main window
// comes to the front with the keys.
void host_dialog_opened(ui_shell::App& app);
// After input in the main window: a dialog opened for another window (the
// share dialog, the access picker, the host's question) that has closed
// since, with no other open, brings that window back to the front with the
// keys, when it is still shown; the user is back where they were.
void return_from_dialog(ui_shell::App& app);

// The theme a user setting names: "Dark" 1, "Terminal" 2, anything else
// (or none) 0.
std::uint32_t user_theme(const std::optional<std::string>& theme);

// The operating-system titles of the root windows: each window's title
// from the host (its flat dashboard's name with the user, or the user
// alone), handed to `set_title` only when it differs from the one the
// window was last given.
using SetTitle = std::function<void(ui_shell::RootWindow& root, std::string_view title)>;
void sync_window_titles(ui_shell::App& app, document_host::PersistHost& host, const SetTitle& set_title);
// The same onto the root windows themselves.
void show_window_titles(ui_shell::App& app, document_host::PersistHost& host);

// Dashboards whose cards finished leaving: each retired id still in the
// viewer's list leaves it (`remove` answers the entry, none for an id no
// longer listed) and goes to the host; an entry the host asks about is
// kept in `state` until the host is done with it, any other is dropped.
// Answers whether any dashboard left.
using RemoveById = std::function<std::optional<dashboard::DashboardEntry>(std::uint64_t id)>;
bool take_departures(const std::vector<std::uint64_t>& retired, const RemoveById& remove, DrainHost* host,
                     DrainState& state);
// Drops the departed entries the host no longer asks about.
void release_departed(DrainHost& host, DrainState& state);

// The whole drain on the application (nothing without a document host).
// It runs only inside the slot pump, whose deadline `drain_due` covers.
void drain_events(ui_shell::App& app);

// Whether the drain has work of its own that cannot wait for the host's
// next wake: a pending host request, the status line not yet shown, an
// answer to the host's dialog waiting in the main window's prompt, or a
// grid switched on the main window that the user's record does not hold yet
// (the drain's reconcile records it).
bool drain_due(const ui_shell::App& app);

// The dashboard asks step, the slot pump's last: at most 8 of the agents'
// asks answered against the open dashboards of every root window (one
// snapshot of them per ask; a Create call opens its new data view panel
// through the tab kinds' registry), each answer said and sent once.
// "live.rpc" is counted once for a batch; the root windows whose
// dashboards a call changed get "damage", and so does the main window
// while asks stay queued. The last dashboard that gained a panel is brought
// forward on the main window unless a gesture is in progress there. Asks
// arriving before the boot completed are dropped with one line. Answers
// the number of asks taken.
std::size_t dashboard_asks_step(ui_shell::App& app);

// The slot pump's app request steps in its order: stage one (the agent
// and sharing requests), the catalogue check when the data slot moved, the
// drop confirmation's answer, stage two (the Data section's requests).
// `data_moved`: the data slot moved in this pump.
void app_request_steps(ui_shell::App& app, bool data_moved = false);

// The signed-in person of the host's service arm, as the main window's
// chrome shows them: (user id, display name).
std::pair<std::string, std::string> signed_in(document_host::PersistHost& host);

// "Teams & people…" chosen in the settings window of `modal` (the request
// is taken): without a Teams window this session says so; with one, the
// window is brought in line with its body's frame and drawn again. True
// when a request was taken.
bool teams_follow_up(ui_shell::App& app, ModalHost& modal);
inline constexpr std::string_view kNoTeamsWindowLine =
    "[access] Teams & people: this session has no Teams window (refused at boot; the layer arm is owed)\n";

// The host bound to the application's document host and its windows.
std::unique_ptr<DrainHost> bind_drain_host(ui_shell::App& app, document_host::PersistHost& host);

}  // namespace tavrin_client
