#pragma once
// The application's half of the `App` record: the parts that name
// subsystems above the window shell (the look, the modal hosts, the market
// clocks, the people directory, the document host, the window bodies and the
// per-run state of the per-wake work), kept beside `ui_shell::App` and
// reached through its hooks (`client(app)`).
//
// Frame thread only, like the `App` itself. The viewer, the window bodies
// and the document host are other components; the application reaches them
// through the small ports below, so a part that is not built yet is simply
// absent (a null port), never a half-built stand-in. Each root window's
// `RootContent` is a `ClientRoot`: the window's viewer port, its modal host
// and its prompt.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-loop/app_loop.hpp"
#include "tavrin-client/chrome.hpp"
#include "tavrin-client/clocks.hpp"
#include "tavrin-client/control_step.hpp"
#include "tavrin-client/pane_drag.hpp"
#include "tavrin-client/tab_rename.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/golden_run.hpp"
#include "hub-slot/shell.hpp"
#include "studio/cells.hpp"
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

namespace tavrin_client {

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
  ModalHost modal;                     // the viewer's modal host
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

  // The chrome the application paints until the viewer draws its own: its
  // state, shaped labels, the clock line shown and a revision that changes
  // whenever any of them does (a new frame is built then).
  ChromeState chrome_state;
  WindowChrome chrome;
  std::vector<ClockLabel> clock_labels;
  std::uint64_t chrome_revision = 1;
  std::uint64_t chrome_drawn = 0;
  bool shows_clock() const override { return !clock_labels.empty(); }
  std::uint64_t cut_backlog() const override { return viewer ? viewer->cut_backlog() : 0; }
  bool preview_pending() const override { return viewer && viewer->preview_pending(); }
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override {
    return viewer ? viewer->dashboard_revisions() : std::vector<std::optional<std::uint64_t>>{};
  }
  // The deck's part (deck_host.cpp).
  bool has_deck() const override;
  std::optional<double> deck_settle_at(double t_ms) const override;
  bool deck_caret_tick(ui_shell::Instant now) override;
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
  WindowBodies bodies;
  // The hub's two inspector asks until the frame tick takes them: the wire
  // pump's Show changes, and the event the hub shell asked to inspect.
  std::shared_ptr<inspector_window::ChangesAsk> inspector_changes;
  std::optional<hub_slot::InspectRequest> inspector_resolve;
  // The browser window's body (browser_window.cpp), made once that window
  // and the main viewer exist.
  std::shared_ptr<ui_shell::SecondaryBody> browser_body;
  std::unique_ptr<WorkspaceLook> workspace;  // the document host, once built

  // The boot record's parts beyond `ui_shell::AppInit`.
  std::shared_ptr<ui_core::ComponentRegistry> registry;
  // The dashboard kinds' kit, the content builder and the document host of
  // the run (the host borrows the builder and the registry).
  std::shared_ptr<DashboardKit> kit;
  std::shared_ptr<document_host::ContentBuilder> builder;
  // The people directory (built with the App); the document host borrows
  // it, so it is declared first and outlives the host.
  BuiltInPeople people = mock_people();
  // The hub: the one shell every hosting reads (the mock corpus in this
  // build) and the people directory as the hub's hostings see it; the Hub
  // window body and each "hub.v1" tab hold a hub slot over both.
  std::shared_ptr<hub_slot::Cell<hub_slot::HubShell>> hub_shell;
  std::shared_ptr<hub_slot::Cell<hub_slot::SharedDirectory>> hub_directory;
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

// The application's hooks: the frame hooks of the render side plus the
// application's record.
class ClientHooks : public app_loop::FrameHooks {
 public:
  using app_loop::FrameHooks::FrameHooks;
  ClientApp state;

  // The root windows' frames carry the application's chrome (and an open
  // settings window) over the render side's stage.
  ui_shell::WindowFrame window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) override;
  // Every window event through the window input routing (app-loop's
  // input), then the follow-ups of the root window's input.
  void handle_input(ui_shell::App& app, ui_shell::WindowId window, const ui_shell::ShellInputEvent& event) override;
  // The routing's questions, answered for this application (client_hooks.cpp).
  ui_shell::RootInput* root_input(ui_shell::App& app, std::size_t index) override;
  void run_titlebar_button(ui_shell::App& app, std::size_t root_index, std::size_t button) override;
  bool has_document_host(const ui_shell::App& app) const override { return state.host != nullptr; }
  void host_set_browser_open(ui_shell::App& app, bool open) override;
  std::uint32_t main_theme_index(const ui_shell::App& app) const override { return *state.theme_index; }
  void toggle_theme(ui_shell::App& app, std::uint32_t theme, ui_shell::Reason reason) override;
  void toggle_browser(ui_shell::App& app, std::size_t root_index) override;
  // The P key: the control host's tour over the current dashboard's panes.
  void start_tour(ui_shell::App& app) override;
  // The [Y] key: on the main window it toggles the gallery (the mock
  // dashboard set itself is seeded by the mock host on its first run).
  void seed_mock_dashboards(ui_shell::App& app, std::size_t root_index) override;
  void build_docked_browser(ui_shell::App& app) override;
  void close_root_window(ui_shell::App& app, std::size_t index, bool rehome, ui_shell::Reason reason) override;
  // Satellite root windows (satellites.cpp): the window's content holding
  // the request's pane or dashboard; a refused window sends it home.
  std::unique_ptr<ui_shell::RootContent> build_satellite(ui_shell::App& app, const ui_shell::WindowRequest& request,
                                                         const std::shared_ptr<window_loop::Window>& window) override;
  void satellite_refused(ui_shell::App& app, const ui_shell::WindowRequest& request) override;
  // The pane drag between root windows (`App::panel_drag` mirrors it).
  void on_drag(ui_shell::App& app, std::size_t root_index) override;
  void end_drag(ui_shell::App& app) override;
  void drag_over(ui_shell::App& app) override;
  void sync_browser_window(ui_shell::App& app) override;
  // The editor window (editor_host.cpp): its window follows the editor's
  // open state, its frame records the editor's body picture, its body
  // takes the window's input.
  void sync_editor_window(ui_shell::App& app) override;
  // The Teams & people window (teams_window_host.cpp): shown while its body
  // is open, hidden once the user closed it.
  void sync_teams_window(ui_shell::App& app) override;
  // The assistant windows (assistant_host.cpp): shown while their body is
  // open, hidden once closed; the hub shell's version around their input.
  void sync_assistant_window(ui_shell::App& app, std::size_t index) override;
  std::optional<std::uint64_t> hub_revision(const ui_shell::App& app) const override;
  // The event inspector (inspector_host.cpp): its window sync, due step,
  // size request and title, and the hub's two asks.
  void sync_inspector_window(ui_shell::App& app, bool raise) override;
  bool inspector_exists(const ui_shell::App& app) const override;
  bool inspector_on_due(ui_shell::App& app) override;
  std::optional<window_loop::LogicalSize> take_inspector_size_request(ui_shell::App& app) override;
  std::string inspector_title(const ui_shell::App& app) const override;
  bool take_hub_show_changes(ui_shell::App& app) override;
  std::optional<std::uint64_t> take_hub_inspect_event(ui_shell::App& app) override;
  void inspector_show_changes(ui_shell::App& app) override;
  void inspector_refresh(ui_shell::App& app, std::uint64_t event) override;
  std::optional<double> inspector_animating(const ui_shell::App& app) const override;
  ui_shell::SecondaryBody* secondary_body(ui_shell::App& app, std::int64_t kind, std::uint64_t index) override;
  // The carets of the assistants' and the Teams & people windows
  // (editor_host.cpp): the frame tick keeps their blink and wakes the loop
  // at each flip.
  std::optional<std::uint64_t> caret_input(const ui_shell::App& app, ui_shell::CaretWindow window) const override;
  void set_caret(ui_shell::App& app, ui_shell::CaretWindow window, bool shown) override;
  ui_shell::WindowFrame editor_window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request);
  // The browser lives in its own window whenever that window exists (it
  // stays a drawer of the main window when the window was not requested or
  // was refused), except while the gallery shows its samples: they are a
  // drawer under the gallery's dialog in the main window.
  bool browser_docked(const ui_shell::App&) const override { return state.gallery; }
  // A root window's dashboards, once its viewer is built.
  app_loop::RootViewer* root_viewer(ui_shell::App& app, ui_shell::RootWindow& root) override;
  // DASH_PHASE_LOOP as the boot read it.
  bool phase_loop(const ui_shell::App&) const override { return state.phase_loop; }
  // DASH_STALL_MS as the boot read it.
  std::optional<std::uint64_t> stall_ms(const ui_shell::App&) const override { return state.stall_ms; }
  // The main window's deck of slides (deck_host.cpp).
  app_loop::RootDeck* root_deck(ui_shell::App& app, ui_shell::RootWindow& root) override;
  // The dashboard host step: the document host's answers, its landed
  // dashboards joining the main viewer; its next wake while it works.
  void pump_slots(ui_shell::App& app) override;
  // The follow-up to a root window's input and frames: the slot pump (main
  // window) and the viewer's new-dashboard request.
  void after_input(ui_shell::App& app, std::size_t root_index) override;
  std::optional<ui_shell::Instant> slots_next_deadline(ui_shell::App& app, ui_shell::Instant now) override;
  ui_shell::ServicesBusy services_busy(const ui_shell::App& app) const override;
  // The mock wire's next scripted fire (wire time, Unix ms).
  std::optional<std::uint64_t> wire_next_fire_ms(const ui_shell::App& app) const override;
  // The hub's due time (wall time, Unix ms): the live hub's next deadline,
  // or the mock counterpart's next scripted step. The frame tick fires it
  // at the main window, whose frame runs the slot pump and so the hub step.
  std::optional<std::uint64_t> hub_due_ms(const ui_shell::App& app) const override;
  // The frame tick's job sources: the team feed's live shell (team_host.cpp).
  std::optional<std::uint64_t> door_next_due(const ui_shell::App& app, std::size_t source) const override;
  void door_kick(ui_shell::App& app, std::size_t source) override;
  // A refused editor window turns asset editing off for the session
  // (asset_host.cpp).
  void secondary_refused(ui_shell::App& app, const ui_shell::WindowRequest& request) override;
  // The scripted run: one read-back of the main window once it asks for
  // the capture, and the settle probe's parts from the main viewer.
  bool wants_readback(ui_shell::App& app, ui_shell::RootWindow& root) override;
  ui_shell::SettleProbe settle_probe_parts(const ui_shell::App& app) const override;

 private:
  // What a root window's input left behind (`after_input`): the tab rename
  // before the slot pump; departed cards and the footer's toggle after it.
  void rename_follow_up(ui_shell::App& app, std::size_t index, ClientRoot& root);
  void card_follow_ups(ui_shell::App& app, std::size_t index, ClientRoot& root);
  void paint_overlay(ui_shell::App& app, ClientRoot& root, std::size_t index, float width, float height,
                     dashboard_gfx::ViewerFrame& frame);
  render_core::Mesh overlay_mesh_;
  ui_paint::DrawLists overlay_lists_;
};

// The minute tick of the clock line: new labels when the wall clock's
// minute changed since the last call; true when the main window's labels
// changed.
bool step_clocks(ui_shell::App& app, std::int64_t unix_seconds, std::uint32_t nanos);

// Runs title-bar button `button` of root window `index`: minimise,
// maximise or restore, or close (the main window's close starts the close
// flow; another root window closes). An absent button does nothing.
void on_titlebar_button(ui_shell::App& app, std::size_t index, std::size_t button);

// The application's record of a booted `App`; a broken invariant (with the
// message "{what} after init") when the hooks are not the application's.
ClientApp& client(ui_shell::App& app, const char* what = "client");
// The root window's application side; none before its content is built.
ClientRoot* client_root(ui_shell::RootWindow& root);

}  // namespace tavrin_client
