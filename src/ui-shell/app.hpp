#pragma once
// Application state and window registry.
//
// `App` is the frame thread's application state: every window of the
// program, the frame loop's deadlines, the commands queued for the shell and
// the worker pools. The shell builds it, the boot fills it, and every hook of
// the frame loop receives it. Nothing outside the frame thread touches it;
// work done elsewhere comes back through mailboxes and render notices.
//
// The subsystems that live above the shell (the viewer and deck of a root
// window, the window bodies, the service slots, the document host, the
// scripted run) are reached through two interfaces the application
// implements: `RootContent` per root window and `AppHooks` for the rest. Their
// default answers are those of a process in which that part does not exist.
#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui_shell {

class App;

// Redraw reasons are short static texts.
using Reason = std::string_view;

// The viewer and deck of one root window, as the frame loop reads them.
class RootContent {
 public:
  virtual ~RootContent() = default;
  virtual bool has_text_focus() const { return false; }
  virtual bool preview_pending() const { return false; }
  // 1 while an animation runs that must be followed to its end.
  virtual int animation_state() const { return 0; }
  // The process-clock time (ms), later than `t_ms`, at which the window
  // next needs a frame with no input: a tween's end, a pane's tooltip delay
  // or spinner step. Asks the panes, so once per tick.
  virtual std::optional<double> next_frame_at(double t_ms) { return std::nullopt; }
  virtual bool shows_clock() const { return false; }
  virtual std::uint64_t cut_backlog() const { return 0; }
  // The browser's placement: popped out into its own window, or docked.
  virtual bool browser_popped_out() const { return false; }
  virtual void set_browser_popped_out(bool popped) {}
  // The deck: whether one exists; the instant (process-clock ms) at which a
  // running slide motion settles, when one runs at process time `t`; the
  // caret step and the next caret change while idle.
  virtual bool has_deck() const { return false; }
  virtual std::optional<double> deck_settle_at(double t_ms) const { return std::nullopt; }
  virtual bool deck_caret_tick(Instant now) { return false; }
  virtual std::optional<Instant> deck_next_caret_change() const { return std::nullopt; }
  // The content revisions of the window's dashboards, in order (for the
  // scripted run's fingerprint).
  virtual std::vector<std::optional<std::uint64_t>> dashboard_revisions() const { return {}; }
};

struct SettleRecord {
  bool armed = false;
  double at = 0;  // process-clock ms
};

struct CaretBlink {
  std::optional<Instant> started;
  std::uint64_t input = 0;
  bool shown = true;
};

struct SecondaryWindow {
  std::shared_ptr<window_loop::Window> window;
  WindowId window_id = 0;
  bool visible = false;
  bool repaint = false;
  std::vector<Reason> redraw_reasons;
  std::uint64_t serial = 0;
  bool built = false;
  bool presented = false;
  std::uint8_t visibility = 2;
  // The last logical pointer position the window received (presses,
  // releases and wheel turns use it, not their own coordinates).
  float pointer_x = 0, pointer_y = 0;

  // Only a visible window takes redraw reasons.
  void push_reason(Reason reason) {
    if (visible) redraw_reasons.push_back(reason);
  }
};

struct RootWindow {
  std::unique_ptr<RootContent> content;  // the viewer and deck; null before they exist
  std::shared_ptr<window_loop::Window> window;
  WindowId window_id = 0;
  std::vector<Reason> redraw_reasons;  // pushes are never dropped
  SettleRecord settle;
  std::optional<Instant> created;
  bool fresh = true;
  bool owed = false;
  bool golden_redraw = false;
  std::uint64_t serial = 0;
  // Stored by the runner before each tick.
  bool repaint_pending = false;
  bool ready_for_frame = true;

  // Window input: the last logical pointer position (presses, releases and
  // wheel turns use it), the last single press on the title strip (for the
  // double click), the mirror of the maximised state, and the arrangement
  // (false: cylinder, true: 2D grid).
  float pointer_x = 0, pointer_y = 0;
  struct TitleClick {
    Instant at;
    float x = 0, y = 0;
  };
  std::optional<TitleClick> title_click;
  bool maximized = false;
  bool grid = false;
  // The frame period of the window's monitor (seconds), read when the
  // window is installed.
  float period = 1.0f / 60.0f;

  void push_reason(Reason reason) { redraw_reasons.push_back(reason); }
};

// The one request for the document host that waits for the event drain.
struct HostRequest {
  enum class Kind : std::uint8_t { SwitchUser, Save, AdoptDividers, CloseFlow };
  Kind kind = Kind::SwitchUser;
  std::string dashboard_id;  // Save, AdoptDividers
  std::string name;          // Save, AdoptDividers
  friend bool operator==(const HostRequest&, const HostRequest&) = default;
};

// A panel drag of the pointer-drag feature: the window it started in and,
// while it crosses into another window, the window it is over.
struct PanelDrag {
  WindowId started_in = 0;
  std::optional<WindowId> over;
};

// A window asked of the shell and not yet reported back.
struct WindowRequest {
  std::uint64_t id = 0;
  std::uint64_t index = 0;  // the assistant index for assistants, else 0
  std::uint64_t kind = 0;   // 0..2 torn-off panel, 3 restored satellite, 4 browser, 5 assistant, 6 inspector, 7 editor, 8 Teams
  // For satellites: what the window hosts and where it came from; the boot
  // and the document host read it.
  std::shared_ptr<void> payload;
};

namespace request_kinds {
inline constexpr std::uint64_t kRestoredSatellite = 3;
inline constexpr std::uint64_t kBrowser = 4;
inline constexpr std::uint64_t kAssistant = 5;
inline constexpr std::uint64_t kInspector = 6;
inline constexpr std::uint64_t kEditor = 7;
inline constexpr std::uint64_t kTeams = 8;
}  // namespace request_kinds

class RootInput;
class SecondaryBody;

// Which window a window id denotes.
struct WindowKind {
  std::int64_t kind = -1;  // 0 root, 1 browser, 2 assistant, 3 inspector, 4 editor, 5 Teams, -1 none
  std::uint64_t index = 0;
  friend bool operator==(WindowKind, WindowKind) = default;
};

namespace window_kinds {
inline constexpr std::int64_t kNone = -1;
inline constexpr std::int64_t kRoot = 0;
inline constexpr std::int64_t kBrowser = 1;
inline constexpr std::int64_t kAssistant = 2;
inline constexpr std::int64_t kInspector = 3;
inline constexpr std::int64_t kEditor = 4;
inline constexpr std::int64_t kTeams = 5;
}  // namespace window_kinds

// The windows whose text carets the frame tick blinks on their own records.
enum class CaretWindow : std::uint8_t { Assistant0, Assistant1, Editor, Teams };

// The settle probe of a scripted run, in the run's order.
struct SettleProbe {
  std::uint64_t pane_probes = 0;
  std::uint64_t cut_backlog = 0;
  std::uint64_t fingerprint = 0;
  std::uint64_t render_count = 0;
  std::uint64_t dashboards = 0;
  bool owed = false;
  bool services_busy = false;
  bool render_pending = false;
  bool dirty_unsettled = false;
  // The main window's frame loop, for a run that does not settle to say
  // why: a packet is on its way and no present has answered it yet; the
  // render side refuses further frames (its target waits to be drawn).
  bool awaiting_present = false;
  bool frames_refused = false;
};

// A scripted (golden) run, as the frame tick steps it.
class GoldenRun {
 public:
  virtual ~GoldenRun() = default;
  virtual bool done() const = 0;
  virtual std::optional<std::string> result_text() const = 0;
  virtual std::optional<Instant> next_step() const = 0;
  virtual int scene_index() const = 0;
  // Steps the run; the application then performs its input steps.
  virtual void tick(App& app, const SettleProbe& probe, Instant now) = 0;
};

// What the service slots report for the services-busy flag.
struct ServicesBusy {
  bool persist = false;
  bool control = false;
  bool users = false;
  bool asset_mock = false;
  bool team_mock = false;
  bool data_mock = false;
  bool wire_mock = false;
};

// The job sources whose scheduled work the tick watches.
struct DoorSource {
  std::string_view source;
  std::string_view counter;
};
inline constexpr std::array<DoorSource, 4> kDoorSources{{
    {"data", "data.due"},
    {"agent", "run.job.due"},
    {"team", "team.job.due"},
    {"asset", "asset.job.due"},
}};

// The boot record: present once the boot has run.
struct AppInit {
  std::shared_ptr<ExecutorHandle> executor;
  bool executor_threaded = false;
  std::unique_ptr<GoldenRun> golden;
};

// The application's side of the frame loop.
class AppHooks {
 public:
  virtual ~AppHooks() = default;

  // -- the runner's five hooks ------------------------------------------
  virtual void handle_input(App& app, WindowId window, const ShellInputEvent& event) {}
  virtual WindowFrame window_frame(App& app, const FrameRequest& request);
  virtual EventOutcome handle_render_event(App& app, WindowId window, const NoticeBox& notice) { return {}; }
  virtual void frame_tail(App& app, WindowId window, std::uint8_t outcome) {}
  // The application's processing after a handled root-window input (and at
  // the end of every root frame): carries out what the viewer, its prompts
  // and dialogs queued. `root_index` is the window's place in `App::roots`.
  virtual void after_input(App& app, std::size_t root_index) {}

  // -- the shell's calls into the boot ---------------------------------
  virtual void pump_slots(App& app) {}
  // Without a document host the close flow ends the program at once.
  virtual void begin_close_flow(App& app);
  virtual void close_root_window(App& app, std::size_t index, bool flag, Reason reason);
  // By default `adopt_requested_window` (secondary_windows.hpp).
  virtual void ensure_secondary_windows(App& app, std::uint64_t link, std::shared_ptr<window_loop::Window> window);
  // Closing a secondary window closes its body; the sync then hides it.
  // By default the body's own close steps (`SecondaryBody::close_by_user`).
  virtual void close_secondary_body(App& app, std::int64_t kind, std::uint64_t index);

  // -- the frame tick's neighbours -------------------------------------
  virtual void sync_browser_window(App& app) {}
  virtual void sync_assistant_window(App& app, std::size_t index) {}
  virtual void sync_inspector_window(App& app, bool raise) {}
  virtual void sync_editor_window(App& app) {}
  virtual void sync_teams_window(App& app) {}
  virtual bool browser_docked(const App& app) const { return false; }
  // The inspector body: its due step, pending size request and title.
  virtual bool inspector_exists(const App& app) const { return false; }
  virtual bool inspector_on_due(App& app) { return false; }
  virtual std::optional<window_loop::LogicalSize> take_inspector_size_request(App& app) { return std::nullopt; }
  virtual std::string inspector_title(const App& app) const { return {}; }
  // The hub's two pending inspector requests (each take leaves none).
  virtual bool take_hub_show_changes(App& app) { return false; }
  virtual std::optional<std::uint64_t> take_hub_inspect_event(App& app) { return std::nullopt; }
  virtual void inspector_show_changes(App& app) {}
  virtual void inspector_refresh(App& app, std::uint64_t event) {}
  // An animating data view in the inspector: its remaining seconds.
  virtual std::optional<double> inspector_animating(const App& app) const { return std::nullopt; }
  // The scripted run's input steps after a tick; its settle-probe inputs.
  virtual void fold_main_notices_for_golden(App& app) {}
  virtual SettleProbe settle_probe_parts(const App& app) const { return {}; }
  // Slots: the earliest deadline, and the due times the tick watches (wall
  // time, Unix ms).
  virtual std::optional<Instant> slots_next_deadline(App& app, Instant now) { return std::nullopt; }
  virtual std::optional<std::uint64_t> hub_due_ms(const App& app) const { return std::nullopt; }
  virtual std::optional<std::uint64_t> agent_next_run_ms(const App& app) const { return std::nullopt; }
  virtual std::optional<std::uint64_t> wire_next_fire_ms(const App& app) const { return std::nullopt; }
  virtual std::optional<std::uint64_t> door_next_due(const App& app, std::size_t source) const { return std::nullopt; }
  virtual void door_kick(App& app, std::size_t source) {}
  virtual ServicesBusy services_busy(const App& app) const { return {}; }
  // Window bodies with a text caret.
  virtual std::optional<std::uint64_t> caret_input(const App& app, CaretWindow window) const { return std::nullopt; }
  virtual void set_caret(App& app, CaretWindow window, bool shown) {}

  // -- window input ------------------------------------------------------
  // The viewer, deck, prompt and modal of root window `index`; none: the
  // window has no viewer yet (input then meets a window that takes nothing).
  virtual RootInput* root_input(App& app, std::size_t index) { return nullptr; }
  // The body of a secondary window (kind and index of `window_kind`); none:
  // the body does not exist and its window's events are dropped.
  virtual SecondaryBody* secondary_body(App& app, std::int64_t kind, std::uint64_t index) { return nullptr; }
  // The panel drag (`App::panel_drag`): continue it with the root's pointer,
  // end it, and take the left-button release over the window under it.
  virtual void on_drag(App& app, std::size_t root_index) {}
  virtual void end_drag(App& app);
  virtual void drag_over(App& app);
  virtual void run_titlebar_button(App& app, std::size_t root_index, std::size_t button) {}
  virtual bool has_document_host(const App& app) const { return false; }
  // PersistHost::set_browser_open; with the close path's extra step of
  // dropping the host's pending browser text.
  virtual void host_set_browser_open(App& app, bool open) {}
  virtual std::uint32_t main_theme_index(const App& app) const { return 0; }
  virtual void toggle_theme(App& app, std::uint32_t theme, Reason reason) {}
  virtual void seed_mock_dashboards(App& app, std::size_t root_index) {}
  virtual void toggle_browser(App& app, std::size_t root_index) {}
  virtual void start_tour(App& app) {}
  // The document host builds its docked-browser dashboard and the main
  // viewer adds it.
  virtual void build_docked_browser(App& app) {}
  // The clipboard as text (none: nothing to paste, whatever went wrong).
  virtual std::optional<std::string> clipboard_text(App& app);
  virtual void set_clipboard_text(App& app, std::string text);
  // The hub slot cell's revision (read around assistant input); none
  // without a hub slot.
  virtual std::optional<std::uint64_t> hub_revision(const App& app) const { return std::nullopt; }
  // The window library's operations on one window of the App (a root or a
  // secondary window); an id that names none does nothing (answers 1.0,
  // none, false). Errors of move, resize and maximise are dropped.
  virtual double window_scale(App& app, WindowId window);
  virtual std::optional<window_loop::LogicalSize> window_logical_size(App& app, WindowId window);
  virtual bool window_maximized(App& app, WindowId window);
  virtual void set_window_maximized(App& app, WindowId window, bool maximized);
  virtual void set_window_cursor(App& app, WindowId window, std::uint32_t icon);
  virtual void begin_window_move(App& app, WindowId window);
  virtual void begin_window_resize(App& app, WindowId window, window_loop::ResizeDirection direction);
  virtual void minimize_window(App& app, WindowId window);
  // The client area's origin on the screen (physical pixels; frameless
  // windows: the outer position); none when it cannot be read.
  virtual std::optional<std::pair<int, int>> window_origin(App& app, WindowId window);
  // Holds (or lets go of) every pointer event for the window while a button
  // is down, wherever the pointer goes.
  virtual void set_pointer_capture(App& app, WindowId window, bool captured);
  // A window that is gone: whatever the frame loop keeps for it (its
  // pending render notices, its frame state) is dropped with it.
  virtual void forget_window(App& app, WindowId window) {}

  // -- secondary and satellite windows ---------------------------------
  // A refused secondary window: the feature degrades (the deck's assistant
  // launcher entry, the editor body and asset editing, ...).
  virtual void secondary_refused(App& app, const WindowRequest& request) {}
  // A satellite root window: its viewer with the request's dashboard or
  // panel selected at once; none leaves the window without content.
  virtual std::unique_ptr<RootContent> build_satellite(App& app, const WindowRequest& request,
                                                       const std::shared_ptr<window_loop::Window>& window) {
    return nullptr;
  }
  // A refused satellite: the panel goes home (`dock_home`), a restored
  // dashboard joins the main viewer.
  virtual void satellite_refused(App& app, const WindowRequest& request) {}
};

// The frame loop's clocks; tests replace them.
struct AppClocks {
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
  // Milliseconds since 1970-01-01 (0 before the epoch).
  std::function<std::uint64_t()> wall_ms;
  // The process clock (f64 ms).
  std::function<double()> process_ms;
  // The monotonic instant of a process-clock time.
  std::function<Instant(double)> instant_at_ms;
  // Whether the process clock moves only as frames are drawn (a scripted
  // run's fixed steps): a later process time is then reached by drawing.
  std::function<bool()> steps_with_frames;
  AppClocks();
};

class App {
 public:
  App();

  // Windows.
  std::vector<RootWindow> roots;
  std::optional<SecondaryWindow> browser;
  std::array<std::optional<SecondaryWindow>, 2> assistants;
  std::optional<SecondaryWindow> inspector;
  std::optional<SecondaryWindow> editor;
  std::optional<SecondaryWindow> teams;

  // The boot record; while absent every frame-loop hook does nothing.
  std::unique_ptr<AppInit> init;
  std::unique_ptr<AppHooks> hooks;
  std::optional<WindowId> frame_window;

  // Commands for the shell.
  std::vector<ShellCommand> shell_commands;
  std::vector<ShellCommand> deferred_commands;

  // Deadlines of the frame tick.
  std::optional<Instant> pump_due;
  // A window other than the main one took a press, a release, a key or a
  // wheel: what it queued is carried by a slot pump before the loop sleeps
  // (the main window's input pumps the slots itself).
  bool pump_owed = false;
  std::optional<Instant> preview_due;
  std::optional<Instant> blink_due;
  std::optional<Instant> next_wake;
  std::array<CaretBlink, 4> carets;  // assistant 0, assistant 1, editor, Teams
  SettleRecord inspector_settle;
  std::array<std::optional<std::uint64_t>, 4> door_kicked;
  std::optional<std::uint64_t> shown_minute;
  std::chrono::nanoseconds frame_interval{0};

  // Flags.
  bool anim_requested = false;
  bool main_refocused = false;
  std::uint32_t modifiers = 0;
  bool vsync = true;

  // Window input and requests.
  std::optional<PanelDrag> panel_drag;
  // The root window whose left-button press holds the pointer until the
  // button comes up: a drag out of it keeps going over other windows, and
  // only the loss of that hold (or a leave with no button down) ends it.
  std::optional<WindowId> pointer_capture;
  std::optional<HostRequest> pending_host_request;
  std::vector<WindowRequest> pending_window_requests;
  std::uint64_t window_request_counter = 0;
  std::shared_ptr<std::set<WindowId>> secondary_window_ids = std::make_shared<std::set<WindowId>>();

  // One diagnostic line to standard error (the text carries its line
  // break); tests capture it.
  std::function<void(std::string_view)> print;

  // The worker pools, shared handles.
  std::optional<WorkerPool> ctl_pool;
  std::optional<WorkerPool> pipeline_pool;
  window_loop::EventProxy proxy;

  AppClocks clocks;

  AppHooks& hook() { return *hooks; }
  void queue_command(ShellCommand c) { shell_commands.push_back(std::move(c)); }
  // The frame interval, zero meaning 16,667,000 ns.
  std::chrono::nanoseconds effective_frame_interval() const;
};

inline constexpr std::chrono::nanoseconds kDefaultFrameInterval{16'667'000};

WindowKind window_kind(const App& app, WindowId window);

// The modifier tests of the input: Control held and Alt not (Shift and
// Super not looked at); neither Control nor Super.
inline bool ctrl_only(std::uint32_t modifiers) { return (modifiers & 0x120u) == 0x20u; }
inline bool no_ctrl_or_super(std::uint32_t modifiers) { return (modifiers & 0x820u) == 0; }
inline bool shift_held(std::uint32_t modifiers) { return (modifiers & 0x4u) != 0; }
inline bool alt_held(std::uint32_t modifiers) { return (modifiers & 0x100u) != 0; }
// The secondary window of a kind (and index for assistants), when it exists.
SecondaryWindow* secondary(App& app, std::int64_t kind, std::uint64_t index = 0);
// The window object of a root or secondary window; none for an unknown id.
window_loop::Window* find_window(App& app, WindowId window);
// Every window's redraw reasons, in registry order; every list is emptied.
std::vector<std::pair<WindowId, Reason>> drain_redraw_reasons(App& app);

}  // namespace ui_shell
