#pragma once
// The application's half of the `App` record: the parts that name
// subsystems above the window shell (the look, the modal hosts, the market
// clocks, the people directory, the document host, the window bodies and the
// per-run state of the per-wake work), kept beside `ui_shell::App` and
// reached through its hooks (`client(app)`).
//
// Frame thread only, like the `App` itself. The viewer, the window bodies
// and the document host are other components; the application reaches them
// through the small ports below, so a window or body that a run does not
// have (a headless test, a mode without it) is simply absent (a null port),
// never a half-built stand-in. Each root window's
// `RootContent` is a `ClientRoot`: the window's viewer port, its modal host
// and its prompt.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tavrin-client/chrome.hpp"
#include "tavrin-client/clocks.hpp"
#include "tavrin-client/control_step.hpp"
#include "tavrin-client/pane_drag.hpp"
#include "tavrin-client/tab_rename.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/golden_run.hpp"
#include "hub-slot/shell.hpp"
#include "studio/cells_fwd.hpp"
#include "ui-core/prompt.hpp"
#include "ui-core/registry.hpp"
#include "window-loop/window_helpers.hpp"
#include "ui-shell/app.hpp"

namespace hub_slot {
struct HubShell;
struct SharedDirectory;
template <class T>
class Cell;
}  // namespace hub_slot

namespace document_host {
class ContentBuilder;
class PersistHost;
}  // namespace document_host

namespace dashboard_scene {
class DrawListPool;  // dashboard-scene/draw_list.hpp
}

namespace data_slot {
class DataSlot;
}  // namespace data_slot

namespace agent_slot {
class AgentFeed;
}  // namespace agent_slot

namespace asset_slot {
class AssetSlot;
}  // namespace asset_slot

namespace wire {
class WireService;
}  // namespace wire

namespace wire_slot {
class WireSlot;
struct FeedCatalogueCell;
}  // namespace wire_slot

namespace dataview_tab::dvhost {
struct HostState;
}

namespace inspector_window {
struct ChangesAsk;
}

namespace modal_host {
class ModalHost;  // modal-host/modal_host.hpp, named in modal_hook.hpp
}

namespace text_engine {
class FontSystem;
}

namespace tavrin_client {

using modal_host::ModalHost;

struct DashboardKit;  // dashboards.hpp
struct DrainState;    // drain.hpp
struct WirePumpState;  // wire_pump.hpp
struct LiveServices;  // live_boot.hpp
struct TeamHost;      // team_host.hpp

// The dashboard viewer of a root window, as the application drives it.
class ViewerPort {
 public:
  virtual ~ViewerPort() = default;
  virtual void set_metrics(const ViewerMetrics& metrics) = 0;
  virtual void set_browser_metrics(const BrowserMetrics& metrics) = 0;
  // Re-measures the viewer's own texts after a font change.
  virtual void restyle_text() = 0;
  // Keeps the theme modulo 3 and answers the kept value.
  virtual std::uint32_t set_theme(std::uint32_t theme) = 0;
  virtual bool has_deck() const = 0;
  // Restyles every slide of the deck, drops their cached layouts, lays the
  // deck out again and marks it dirty.
  virtual void restyle_deck(const Look& look) = 0;
  // A dashboard is shown flat with the camera at rest (or the flat view
  // switches between dashboards).
  virtual bool focus_state() const = 0;
  // Adds an empty placeholder dashboard titled `title`, handed the look once;
  // answers its index.
  virtual std::size_t insert_dashboard(std::string title, const Look& look) = 0;
  virtual void activate(std::size_t index) = 0;
  virtual void select(std::size_t index) = 0;
  // What a scripted run's settle probe reads: cuts in flight, whether a
  // preview redraw waits, each dashboard's content revision in order.
  virtual std::uint64_t cut_backlog() const = 0;
  virtual bool preview_pending() const = 0;
  virtual std::vector<std::optional<std::uint64_t>> dashboard_revisions() const = 0;
};

// A secondary window's body, as the look reaches it.
class WindowBody {
 public:
  virtual ~WindowBody() = default;
  virtual void apply_look(const Look& look, bool font_changed) = 0;
};

// The document host's workspace record, as the look writes it (the host
// marks the record for saving only when a value differs).
class WorkspaceLook {
 public:
  virtual ~WorkspaceLook() = default;
  virtual void set_look(std::string_view size, std::string_view font, std::string_view motion) = 0;
  virtual void set_theme(std::string_view theme) = 0;
};

// The application's side of one root window.
class ViewerInput;  // root_input.hpp
class DeckHost;     // deck_host.hpp

class ClientRoot final : public ui_shell::RootContent {
 public:
  explicit ClientRoot(base::CivilDate today);
  // The modal host with the configure-view dialog shaped by `fonts`.
  ClientRoot(base::CivilDate today, text_engine::FontSystem& fonts);
  ~ClientRoot() override;

  std::unique_ptr<ViewerPort> viewer;  // none until the viewer is built
  // The deck of slides over the viewer (the main window's only).
  std::shared_ptr<DeckHost> deck;
  // The window's input port (built with the first input).
  std::unique_ptr<ViewerInput> input;

 private:
  std::unique_ptr<ModalHost> modal_host_;  // what `modal` names

 public:
  // The viewer's modal host, held behind the root so that a file reaching
  // the record compiles none of it; the files that read it include
  // modal_hook.hpp.
  ModalHost& modal;
  // The shared root prompt; the viewer paints it and routes its pointer.
  ui_core::Prompt prompt = ui_core::Prompt::make();
  // The data view host of the window: the configure-view dialog against
  // the window's data view tabs.
  std::unique_ptr<dataview_tab::dvhost::HostState> dv;
  // What the viewer keeps, mirrored here so that a window without a viewer
  // still answers its look.
  std::uint32_t theme = 0;
  ViewerMetrics metrics{};
  BrowserMetrics browser{};
  std::array<window_loop::TitlebarButton, 3> buttons = window_loop::titlebar_buttons();
  bool maximised = false;
  std::optional<std::pair<double, double>> pointer;  // logical pixels
  // A satellite's home placement: where its single pane was taken from.
  std::optional<PaneHome> home;
  // The window that held the keys when this window opened a dialog for it
  // (its share dialog, or a question of the document host in its prompt):
  // it takes the front and the keys back once no such dialog is open.
  std::optional<ui_shell::WindowId> dialog_return;

  // The chrome the application paints until the viewer draws its own: its
  // state, shaped labels, the clock line shown and a revision that changes
  // whenever what it paints does (a new frame is built then). Under the
  // viewer the labels still turn with the minute, but the revision stays:
  // the viewer's top bar shows them from its own copy.
  ChromeState chrome_state;
  WindowChrome chrome;
  std::vector<ClockLabel> clock_labels;
  std::uint64_t chrome_revision = 1;
  std::uint64_t chrome_drawn = 0;
  bool shows_clock() const override { return !clock_labels.empty(); }
  // A text field of the window holds the keys: the prompt's, the browser
  // drawer's search while the drawer is open in the window, or a field of
  // the modal host's dialogs (the share dialog's search, the configure
  // dialog's fields). Its caret blinks; a secondary window shown meanwhile
  // raises this one once (client_hooks.cpp).
  bool has_text_focus() const override;
  // 1 while the viewer's scene animation runs, else 0.
  int animation_state() const override;
  // The viewer's next wanted frame (`Viewer::needs_frame`).
  std::optional<double> next_frame_at(double t_ms) override;
  std::uint64_t cut_backlog() const override { return viewer ? viewer->cut_backlog() : 0; }
  bool preview_pending() const override { return viewer && viewer->preview_pending(); }
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override {
    return viewer ? viewer->dashboard_revisions() : std::vector<std::optional<std::uint64_t>>{};
  }
  // The deck's part (deck_host.cpp).
  bool has_deck() const override;
  std::optional<double> deck_settle_at(double t_ms) const override;
  bool deck_caret_tick(ui_shell::Instant now) override;
  std::optional<ui_shell::Instant> deck_next_caret_change() const override;
  // The viewer's browser in its own window (browser_window.cpp); only the
  // main window's viewer has a browser window.
  bool browser_popped_out() const override;
  void set_browser_popped_out(bool popped) override;
};

// The window bodies the boot builds, each optional.
struct WindowBodies {
  std::array<std::unique_ptr<WindowBody>, 2> assistants;  // 0 "Vezevuru RA", 1 "Agent Creator"
  std::unique_ptr<WindowBody> inspector;
  std::unique_ptr<WindowBody> editor;
  std::unique_ptr<WindowBody> teams;
};

// The single pending request for the document host.
enum class HostAction : std::uint8_t { SwitchUser, Save, AdoptDividers, Quit };

// The application record's parts beyond `ui_shell::App`, which holds the
// windows, the worker pools, the shell command queue, the frame interval,
// the vsync flag the V key toggles and the boot record's render half. Here
// are the look, the window bodies, the document host and the control host,
// the hub's shell, the service slots of the agents, the assets, the teams,
// the data store and the wire (each on its mock arm, or its live arm in a
// live run), the Studio's ask queue and outbox, the wire pump's state and
// the drain's (whose request queue the panes append to).
//
// The drain's and the wire pump's states live behind the record: each is
// held where it stands in the record (so the record still takes its parts
// down in the same order) and reached through its reference, both made
// with the record in client_hooks.cpp; a file reaching the record compiles
// neither, and one that reads them includes drain.hpp or wire_pump.hpp.
struct ClientApp {
  ClientApp();
  ~ClientApp();
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  std::string env_name;
  std::shared_ptr<Look> look = std::make_shared<Look>();
  // The theme index every theme provider reads; the main viewer writes it.
  std::shared_ptr<std::uint32_t> theme_index = std::make_shared<std::uint32_t>(0);
  // Borrowed from the frame hooks, which own the font system.
  text_engine::FontSystem* fonts = nullptr;
  // Sends the render executor the restyle command (no payload).
  std::function<void()> restyle_executor;
  // The render executor's draw-list pool, lent to every root window's
  // viewer: the lists of the scenes the render side retires come back to
  // it for the viewers' next recordings.
  std::shared_ptr<dashboard_scene::DrawListPool> draw_lists;
  WindowBodies bodies;
  // The hub's two inspector asks until the frame tick takes them: the wire
  // pump's Show changes, and the event the hub shell asked to inspect.
  std::shared_ptr<inspector_window::ChangesAsk> inspector_changes;
  std::optional<hub_slot::InspectRequest> inspector_resolve;
  // The browser window's body (browser_window.cpp), made once that window
  // and the main viewer exist.
  std::shared_ptr<ui_shell::SecondaryBody> browser_body;
  // The size index the browser window's size was last set for (it opens
  // at M's).
  std::uint32_t browser_window_sized_for = 1;
  std::unique_ptr<WorkspaceLook> workspace;  // the document host, once built

  // The boot record's parts beyond `ui_shell::AppInit`.
  std::shared_ptr<ui_core::ComponentRegistry> registry;
  // The dashboard kinds' kit, the content builder and the document host of
  // the run (the host borrows the builder and the registry).
  std::shared_ptr<DashboardKit> kit;
  std::shared_ptr<document_host::ContentBuilder> builder;
  // The people directory (built with the App, emptied by a live boot); the
  // document host borrows it, so it is declared first and outlives the host.
  BuiltInPeople people = mock_people();
  // The hub: the one shell every hosting reads (the mock corpus in this
  // build) and the people directory as the hub's hostings see it; the Hub
  // window body and each "hub.v1" tab hold a hub slot over both.
  std::shared_ptr<hub_slot::Cell<hub_slot::HubShell>> hub_shell;
  std::shared_ptr<hub_slot::Cell<hub_slot::SharedDirectory>> hub_directory;
  // The text settings every hub slot reads (the Hub slide's, each "hub.v1"
  // tab's and both assistant windows'): the look's size preset, moved by
  // `apply_look`.
  std::shared_ptr<hub_slot::Cell<hub_slot::TextSettings>> hub_text;
  // The wire slot's arm as the dashboard host's data exchange holds it
  // (declared before the host, which keeps a pointer to it).
  std::shared_ptr<wire::WireService> wire_service;
  std::shared_ptr<document_host::PersistHost> host;
  // The control host (the P key's tour, control requests), made with the
  // document host.
  std::unique_ptr<ControlSlot> control;
  std::optional<std::uint64_t> stall_ms;
  bool phase_loop = false;
  std::optional<GoldenRun> golden;
  // The live services of a LIVE or CAPTURE run (none otherwise).
  std::shared_ptr<LiveServices> live;
  // The team slot with the application's one team feed (mock, or live in
  // a live run); the modal hosts hold the same feed.
  std::shared_ptr<TeamHost> teams;
  // The data slot (the seeded mock store, or the live vask shell in a live
  // run) that the Studio's Data section will host.
  std::shared_ptr<data_slot::DataSlot> data;
  // The agent feed (the mock agents) that the Studio's Run section will
  // host; pumped once per wake by the slot pump.
  std::shared_ptr<agent_slot::AgentFeed> agent;
  // The asset slot (the seeded mock store, or the live explorer shell in a
  // live run) that the Studio's Define section and the editor window share;
  // pumped once per wake by the slot pump.
  std::shared_ptr<asset_slot::AssetSlot> assets;
  // The wire slot the Studio's Wire section shows (a mock slot until the
  // boot's wire step chooses its arm).
  std::shared_ptr<wire_slot::WireSlot> wire;
  // The Studio's ask queue (the wire pump's Open in Studio › Wire and seeded
  // New Subscription forms) and the studio outbox of requests only the
  // application serves (kind 7: a feed to show on a dashboard).
  std::shared_ptr<studio::StudioInbox> studio_inbox = studio::make_inbox();
  std::shared_ptr<studio::StudioOutbox> studio_outbox = studio::make_outbox();

 private:
  std::unique_ptr<WirePumpState> wire_pump_state_;  // what `wire_pump` names

 public:
  // The wire pump's state and the published feeds it derives from the
  // wire slot (the list every configure-view dialog offers).
  WirePumpState& wire_pump;
  std::shared_ptr<wire_slot::FeedCatalogueCell> feeds;

  // Built with the App, before the event loop runs.
  MarketClocks clocks = MarketClocks::make();
  // The system zone's calendar date at the last minute tick; absent until
  // the first one.
  std::optional<base::CivilDate> local_date;
  std::optional<HostAction> host_action;

 private:
  std::unique_ptr<DrainState> drain_state_;  // what `drain` names

 public:
  // The drain's state: the status line shown, departed dashboards.
  DrainState& drain;
  // The tab rename waiting for its prompt's answer.
  std::optional<PendingRename> rename;
  // A pane carried between root windows.
  PaneDragger panes;
  std::uint64_t dashboard_counter = 0;
  bool gallery = false;
};

// The slot pump's minute tick, on the first pump of every new minute of
// the wall clock: the clock labels for the viewer's top bar (and the title
// bar that stands in for it over a bare stage), and at the turn of the
// local date the wire slot's next-fire texts restamped. True when the main
// window's clock line changed.
bool step_clocks(ui_shell::App& app, std::int64_t unix_seconds, std::uint32_t nanos);
// The minute tick at the frame loop's wall clock (`AppClocks::wall_ms`).
bool step_clocks(ui_shell::App& app);

// Runs title-bar button `button` of root window `index`: minimise,
// maximise or restore, or close (the main window's close starts the close
// flow; another root window closes). An absent button does nothing.
void on_titlebar_button(ui_shell::App& app, std::size_t index, std::size_t button);
// A press at (x, y) of root window `index` while its prompt or a layer of
// its modal host is up, when it lies on the window's close button (the
// caption buttons wait for those otherwise): the settings window, the menu
// and the share dialog close and the button takes the press, so its
// release closes the window; an open question, the sharing question or the
// configure dialog keeps the window open, said on a line, and takes the
// press. False for any other press.
bool press_close_under_modal(ui_shell::App& app, std::size_t index, float x, float y);

// The application's record of a booted `App`; a broken invariant (with the
// message "{what} after init") when the hooks are not the application's
// (`ClientHooks`, client_hooks.hpp).
ClientApp& client(ui_shell::App& app, const char* what = "client");
// The root window's application side; none before its content is built.
ClientRoot* client_root(ui_shell::RootWindow& root);

}  // namespace tavrin_client
