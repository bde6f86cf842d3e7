#pragma once
// The dashboard document host: the one object through which the client
// lists, opens, saves and remembers dashboards, over the mock store (`Mock`),
// a captured corpus (`Replay`) or the dashboard service machine (`Live`).
// It keeps the open documents by the viewer's dashboard key, the user's
// workspace record, the requests in flight, the queue of questions for the
// user and the browser's listing, selection and preview.
//
// Owned by the application state and touched only on the frame thread.
// Every request returns at once; its answer lands through `pump_outcomes`,
// matched by `RequestId` (answers that match nothing are dropped). The
// record writer thread shares only the writer's slot; the host never writes
// the workspace record itself and never blocks, except in the explicit
// writer waits of the close flow.
//
// Must stay true: one save in flight per dashboard (later edits go out with
// the new base once the answer lands); opening a stored dashboard the host
// holds, stands behind with a tile or is loading brings that one forward
// and never loads a second copy; a stale answer (an entry closed or
// reopened meanwhile, or overtaken by a newer answer) changes nothing; the
// principal id enters a path only as one safe segment.
//
// Sections (sources): persist_host.cpp construction, modes, reopen, wake,
// store write; host_browser.cpp saves, loads, browser; host_outcomes.cpp the
// pump and the read outcomes; host_writes.cpp the write outcomes;
// close_prompts.cpp the close prompts and the view-state merge;
// host_reconcile.cpp reconcile and the record handoff; host_dialogs.cpp the
// questions and their answers; host_flows.cpp the quit and switch flows, the
// save command, the launcher and the docked browser; host_exchange.cpp the
// data-hub exchange and the tab queries.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/mock.hpp"
#include "dashboard-persist/reconcile.hpp"
#include "dashboard-persist/workspace.hpp"
#include "dashboard/browser_rows.hpp"
#include "dashboard/layout.hpp"
#include "document-host/asks.hpp"
#include "document-host/content.hpp"
#include "document-host/live_view.hpp"
#include "document-host/records.hpp"
#include "document-host/screen.hpp"
#include "document-host/service.hpp"
#include "document-host/store_writer.hpp"
#include "identity-core/directory.hpp"
#include "machine-shell/retry.hpp"
#include "os/env.hpp"
#include "ui-core/prompt.hpp"
#include "ui-shell/record_writer.hpp"

namespace document_host {

namespace dp = dashboard_persist;

// The identity of one open document's live copy: a new entry gets a new one,
// so an answer for an older copy is recognised.
using DocHandle = std::shared_ptr<const std::uint64_t>;

struct DocEntry {
  std::uint64_t key = 0;
  std::string owner;
  std::string owner_display;  // may be empty: the owner id is shown then
  std::string name;
  std::uint32_t version = 0;
  std::optional<std::string> doc_id;  // none: never saved
  dp::DefinitionDoc stored;
  dp::DefinitionDoc current;
  DocHandle handle;
  std::uint64_t save_seq = 0;
  std::uint64_t answered_seq = 0;
  std::uint32_t base = 0;
  // A save was asked while this entry's save was in flight with another
  // definition: it goes out, with the new base, when that answer lands.
  bool save_queued = false;

  bool changed() const { return !(current == stored); }
};

struct PreviewKey {
  std::string id;
  std::uint32_t version = 0;
  friend auto operator<=>(const PreviewKey&, const PreviewKey&) = default;
};

enum class Place : std::uint8_t { Main = 0, Satellite = 1 };
struct Rect4 {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect4&, const Rect4&) = default;
};

struct RestoreEntry {
  std::string id;
  dp::VersionRef pin;
  Place place = Place::Main;
  Rect4 rect;
};

enum class MetaChangeKind : std::uint8_t { SetName, SetDescription, SetVisibility, DeleteDocument };
struct MetaChange {
  MetaChangeKind kind = MetaChangeKind::SetName;
  std::string text;  // SetName: the new name; SetDescription: the text
  bool organisation = false;  // SetVisibility
};

struct PendingRequest {
  struct Listing {};
  struct BrowserListing {};
  struct Preview {
    PreviewKey key;
  };
  struct History {
    std::string id;
  };
  struct RestoreFetch {
    std::string id;
    std::string name;
    std::uint32_t latest = 0;
  };
  struct RestoreCommit {
    std::string name;
    std::uint32_t restored = 0;
  };
  struct MetaEdit {
    std::string id;
    MetaChange change;
  };
  struct Open {
    std::string id;
    dp::VersionRef pin;
    Place place = Place::Main;
    Rect4 rect;
    bool restore = false;
    // The tile that stands in for this dashboard while it is asked for
    // again (a recorded open that failed for a passing cause).
    std::optional<std::uint64_t> tile;
  };
  struct Save {
    std::string id;
    dp::DefinitionDoc doc;
    DocHandle handle;
    std::uint64_t key = 0;
    std::uint64_t seq = 0;
    std::uint32_t base = 0;
  };
  struct Create {
    std::string name;
    dp::DefinitionDoc doc;
    dp::DashboardViewState halves;
    std::uint64_t key = 0;
    NamePurpose purpose = NamePurpose::SaveAs;
  };
  struct ReplaceSave {
    std::string existing_id;
    std::string name;
    dp::DefinitionDoc doc;
    dp::DashboardViewState halves;
    std::uint64_t key = 0;
    NamePurpose purpose = NamePurpose::SaveAs;
    std::uint32_t latest = 0;
  };
  using Kind = std::variant<Listing, BrowserListing, Preview, History, RestoreFetch, RestoreCommit, MetaEdit, Open, Save,
                            Create, ReplaceSave>;

  RequestId id;
  Kind kind;

  // RestoreFetch, RestoreCommit, MetaEdit, Save, Create, ReplaceSave.
  bool is_write() const;
};

struct LoadedPreview {
  std::string id;
  dp::DefinitionDoc doc;
  std::uint32_t version = 0;
};

struct HistoryRow {
  std::string author;
  std::string author_id;  // the author as the service names them (an id)
  std::string time_text;
  std::uint32_t version = 0;
  bool agent = false;  // the directory entry's kind is 2
};

struct HistoryView {
  std::string id;
  std::vector<HistoryRow> rows;
};

struct Arrival {
  dashboard::DashboardEntry content;
  Place place = Place::Main;
  std::optional<Rect4> rect;
  bool front = false;
  // The key of the tile this dashboard stood behind while it was asked for
  // again: the content takes its place where the tile stands (the tile is
  // also in the close list, for a window that holds it elsewhere).
  std::optional<std::uint64_t> replaces;
};

// The people directory of the drain's account descriptor, as far as the
// host reads it.
struct AccountInfo {
  bool first_flag = false;
  struct Person {
    std::string display;
    std::uint8_t kind = 0;
  };
  std::map<std::string, Person, std::less<>> people;
};

struct FlowKind {
  struct Quit {};
  struct Switch {
    std::string target;
  };
  std::variant<Quit, Switch> v;
  std::string debug() const;
};

// What boot hands over: where the clocks come from (tests fix them) and the
// content builder the viewer binds.
struct HostContext {
  ContentBuilder* builder = nullptr;
  // The pane kinds, asked whether a component's configuration is worth
  // keeping; none: every typed component is.
  const ui_core::ComponentRegistry* registry = nullptr;
  std::function<std::uint64_t()> wall_ms;         // ms since the Unix epoch; empty: the system clock
  std::function<std::chrono::steady_clock::time_point()> steady;  // empty: the steady clock
};

// The open dashboards of one window, as the close prompts read them.
struct WindowDashboard {
  std::uint64_t key = 0;
  std::string title;
  const LiveDashboard* live = nullptr;  // none: no layout tree
};

// Eight ASCII digits for today (UTC), or `DASH_TODAY` when it is eight digits.
std::string today_stamp(const os::Env& env);
std::string today_stamp(const os::Env& env, std::uint64_t now_ms);
std::string today_stamp();

// The application-data folder / "TAVRIN_{env}", else ".persist".
std::filesystem::path local_data_folder(const os::Env& env, std::string_view env_name);

// SipHash-1-3 (zero keys) of the id, 0xFF, the version and the preview's
// base size 768 x 480, each as 4 little-endian bytes.
std::uint64_t view_key_hash(std::string_view id, std::uint32_t version);

// A definition's split tree as the browser's preview outline (the axis
// inverted: the document's "h" puts panes side by side, which the outline
// calls a split of the width).
std::shared_ptr<const dashboard::PreviewNode> layout_from_definition(const dp::DefinitionDoc& doc);

// One row of the launcher (the application's main menu).
struct LauncherItem {
  std::string label;
  std::string icon;
  std::uint8_t row_kind = 0;
  std::uint8_t section = 0;
  std::uint64_t action = 0;  // 0 nothing, 1 new dashboard, 2 browser, 3 surface, 4 pane, 5 settings, 6 assistant
  std::uint64_t pane = 0;    // action 4
  friend bool operator==(const LauncherItem&, const LauncherItem&) = default;
};

namespace persist_host {
// The launcher rows; the assistant row first only when asked for.
std::vector<LauncherItem> launcher_items(bool with_assistant);
// (found, index) of the row standing for a pane: pane 0 the row with action
// 3, any other pane the row with action 4 and that pane. Not found: (false,
// number of rows).
std::pair<bool, std::size_t> launcher_index(std::uint64_t pane, bool with_assistant);
// The listing row's detail: "{owner} — v{latest} — {public|private} — {YYYY-MM-DD HH:MM}".
std::pair<std::string, std::string> listing_row_texts(const dashboard_persist::DashboardSummary& row);
// The notes a listing row carries for a document this build cannot show
// normally: reason 0 (its layout holds a shape of the previous client) and
// any other reason (its stored layout did not decode).
inline constexpr std::string_view kPreviousClientNote = "made in the previous client";
inline constexpr std::string_view kUnreadableNote = "cannot be read by this build";
// A drawer row's subtitle: the description, or with a note the note alone
// (empty description) or "{note} · {description}".
std::string listing_subtitle(std::string_view description, std::optional<std::uint8_t> unreadable_reason);
}  // namespace persist_host

// The owner token of the document host's asks in the shared root prompt.
inline constexpr std::uint64_t kPromptOwner = 0x646f63686f7374ULL;  // "dochost"

// Where a replay of `replay_dir` keeps what the user saved and its records:
// "replay-state" inside it, its store "mock-store.json" there.
std::filesystem::path replay_state_dir(const std::filesystem::path& replay_dir);

class PersistHost {
 public:
  using Writer = ui_shell::RecordWriter<dp::DashboardUserState>;

  // --- Construction (persist_host.cpp)
  PersistHost(std::unique_ptr<DocumentService> arm, std::filesystem::path record_dir, std::filesystem::path store_path,
              HostContext ctx, bool persist_enabled);
  ~PersistHost();
  PersistHost(const PersistHost&) = delete;
  PersistHost& operator=(const PersistHost&) = delete;

  // Starts the mock data engine for the today stamp and gives its pump,
  // which every outcome pump runs (the calls slot's mock arm builder).
  using EngineFactory = std::function<StoreArm::DataStep(const std::string& today)>;
  // A ready `Mock` host: corpus read (or seeded), record read, reopen asked.
  // Boot, for example:
  //   std::optional<control_host::RpcSlot> slot;
  //   auto host = PersistHost::new_mock(env, env_name, ctx, [&](const std::string& today) {
  //     slot = control_host::RpcSlot::open_mock_engine(today, env);
  //     return slot->data_step();
  //   });
  static std::unique_ptr<PersistHost> new_mock(const os::Env& env, std::string_view env_name, HostContext ctx,
                                               EngineFactory engine = {});
  // A `Live` host that reads its record when the first principal is known.
  static std::unique_ptr<PersistHost> new_live(const os::Env& env, std::string_view env_name,
                                               std::unique_ptr<DocumentService> machine, HostContext ctx);
  // The `Replay` host over an opened captured store; `limit` caps the
  // dashboards opened (the start line says how many of the store's stay in
  // the Dashboards window only). Saves go to the replay state's store
  // (`replay_state_dir`), which the next replay of the folder opens.
  static std::unique_ptr<PersistHost> replayed(const std::filesystem::path& replay_dir,
                                               std::unique_ptr<DocumentService> replay_arm,
                                               std::optional<std::size_t> limit, HostContext ctx);

  HostMode mode() const { return arm_->mode(); }
  std::optional<std::string> principal_id() const { return arm_->principal(); }
  // The mock store's principal in place (the arm's principal when the arm
  // holds a store); null on the other arms, which hand copies.
  const std::string* store_principal() const {
    const dashboard_persist::MockStore* store = arm_->store();
    return store != nullptr ? &store->principal() : nullptr;
  }
  // The principal id, or "—".
  std::string user_display() const;
  DocumentService& arm() { return *arm_; }
  const std::filesystem::path& record_dir() const { return record_dir_; }
  const std::filesystem::path& record_path() const { return record_path_; }
  const std::filesystem::path& store_path() const { return store_path_; }

  void reopen_workspace();
  std::optional<std::chrono::steady_clock::time_point> next_wake(std::chrono::steady_clock::time_point now,
                                                                  std::chrono::nanoseconds poll) const;
  // Outside `Live`: hands a copy of the corpus to the store writer thread;
  // false when the file was left alone (an unreadable corpus file that
  // could not be kept aside).
  bool write_store();
  // Returns once the store file holds every corpus handed over so far.
  void flush_store() { store_writer_.wait_idle(); }
  void mark_unreadable(const std::string& id, bool did_not_decode);
  void load_user_record();
  void set_account_info(AccountInfo info);
  // The App's people directory, borrowed for the drawer's rows (whether an
  // owner's fetched photo was applied); it must outlive the host or be
  // replaced first. None: no owner has a photo.
  void set_people(const identity_core::Directory* people) {
    people_ = people;
    browser_changed_ = true;
  }
  // Who holds a grant on each dashboard (by id) besides the administrators
  // and the organisation, from the access service: people by e-mail, teams
  // by a key no e-mail equals ("team:3"). A dashboard one of them holds,
  // other than its owner, reads "Shared" in the browser.
  void set_dashboard_holders(std::map<std::string, std::vector<std::string>> holders) {
    if (holders == dashboard_holders_) return;
    dashboard_holders_ = std::move(holders);
    browser_changed_ = true;
  }
  void set_capture_run(bool on) { capture_run_ = on; }
  void set_data_hub_busy(bool busy) { data_hub_busy_ = busy; }
  // Marks a store file that could not be read at start: the first store
  // write keeps it aside under another name before replacing it.
  void set_store_unreadable(bool on) { store_unreadable_ = on; }

  // --- Flow bookkeeping the outcome handling relies on
  void cancel_flow(std::string_view reason);
  void notify_write_failed(std::string_view what);
  void begin_flow_state(FlowKind flow) { flow_ = std::move(flow); }
  const std::optional<FlowKind>& flow() const { return flow_; }

  // --- Saving, loading and the browser (host_browser.cpp)
  void save(std::uint64_t key, std::string id);
  void set_browser_open(bool open);
  void refresh_listing();
  void request_load(std::optional<std::string> id, bool pinned, std::uint32_t version);
  std::optional<std::uint64_t> browser_action(const dashboard::BrowserAction& action);
  std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> take_preview();
  void set_visibility(const std::string& id, bool organisation);
  void adopt_dividers(std::uint64_t key, std::string_view title);
  void record_new_id(std::uint64_t key, const std::optional<std::string>& old_id, const std::string& new_id);
  dashboard::DashboardEntry unavailable_tile(const std::string& id, const PersistError& error);
  // The tile of a recorded dashboard while it is asked for again: titled
  // `name`, saying that it could not be loaded and is retried.
  dashboard::DashboardEntry retrying_tile(const std::string& id, const std::string& name, const PersistError& error);
  std::optional<std::vector<dashboard::BrowserRow>> browser_model();
  // The name a version's author is shown by: the people directory's display
  // name for the author's id, else the service's own name for that id (the
  // owner name a listed dashboard of theirs carries), else the history's
  // text (the account's name for them, or the id when no name is known).
  std::string version_author(const HistoryRow& row) const;
  std::vector<std::string> known_ids() const;
  std::vector<std::pair<std::uint64_t, const dp::ScratchEntry*>> scratch_list() const;

  // --- The outcome pump (host_outcomes.cpp, host_writes.cpp)
  // A failed listing is asked again on the service machines' backoff until
  // one lands (and at once when the service's missing dashboards arrive);
  // its question is queued with the first failure of a run only and leaves
  // when a listing lands. A recorded dashboard that failed to load for a
  // passing cause (the service unavailable, an answer lost or unreadable)
  // shows a tile with its name that says it is retrying, and is asked for
  // again on the same backoff until it lands in the tile's place; closing
  // the tile ends it. `next_wake` wakes the loop for the retries.
  std::vector<Arrival> pump_outcomes();
  void route_outcome(dp::DashboardOutcome outcome);
  bool busy() const;
  // The window's title written into `out` (its storage kept): with the mock
  // store's principal it allocates nothing once `out` is large enough.
  void window_title_into(std::string& out, bool shows_selected, std::optional<std::uint64_t> key,
                         std::string_view title) const;
  void put_doc(std::uint64_t key, DocEntry entry);
  // The name the service gives the dashboard `key`, for the windows to show
  // (`take_renamed`); a later name for the same key replaces it.
  void rename_shown(std::uint64_t key, std::string name);

  // --- Close prompts and the view-state merge (close_prompts.cpp)
  void queue_close_prompts(const std::vector<WindowDashboard>& entries);
  std::pair<dp::DefinitionDoc, dp::DashboardViewState> definition_with_view_state(const DocEntry& doc) const;

  // --- Reconcile and the record handoff (host_reconcile.cpp)
  // Unforced: at most every 250 ms, walking only dashboards whose revision
  // moved. Hands the record to the writer when it changed.
  void reconcile(const MainWindow& main, const std::vector<SatelliteWindow>& satellites, bool forced);
  bool reconcile_window(const std::vector<ScreenEntry>& dashboards, bool forced, std::set<std::uint64_t>& walked);
  void attach_cached_halves(std::uint64_t key, dp::LiveNode& description, const dp::DashboardViewState& view);
  // Unforced handoffs at most once a second; `wait` blocks until the writer
  // is idle.
  void handoff_record(bool wait);
  // The look's changes (theme, size, font, motion, and the grid a reconcile
  // sees) are handed to the writer as they are made, never held back by the
  // handoffs' pace: an idle program may run no drain until the user's next
  // input, and a crash meanwhile would lose them.
  void set_look(std::string size, std::string font, std::string motion);
  void set_theme(std::string theme);
  // The look on screen when its changes start to be recorded: before the
  // sign-in, what a change is told apart from (a size changed alone leaves
  // the record's font as it is).
  void set_shown_look(std::string theme, std::string size, std::string font, std::string motion);
  // Whether a sign-in has loaded the signed-in user's record since the last
  // call: the client then restores the look the record keeps (a live run
  // knows its user, and so its record, only once signed in).
  bool take_record_loaded() { return std::exchange(record_loaded_, false); }

  // --- Questions and answers (host_dialogs.cpp)
  // The next question as the root prompt shows it (owner `kPromptOwner`);
  // none while one is open or none is queued.
  std::optional<ui_core::PromptSpec> next_dialog();
  // A question is queued and none is open: `next_dialog` has one to give.
  bool dialog_waiting() const { return !dialog_ && !asks_.empty(); }
  // The prompt's answer: the button index and the field's trimmed text.
  // Returns the viewer key of a dashboard the answer brings forward (a
  // failed open's Retry on one that is open, or stands in a retrying tile,
  // by now).
  std::optional<std::uint64_t> answer(std::size_t button, std::optional<std::string> text);
  const std::vector<AskChoice>& dialog_choices() const { return dialog_choices_; }

  // --- Flows, save command, users, quit (host_flows.cpp)
  // The user switcher's command: mock only (the other modes print the
  // refusal line); starts the `Switch` flow to `next_user`.
  bool switch_by_command(const MainWindow& main, const std::vector<SatelliteWindow>& satellites);
  // Live: the signed-in principal changed; runs the same switch flow.
  bool switch_to_new_principal(const MainWindow& main, const std::vector<SatelliteWindow>& satellites);
  bool begin_flow(FlowKind flow, const MainWindow& main, const std::vector<SatelliteWindow>& satellites);
  bool finish_switch();
  bool flush_for_switch();
  bool quit_ready();
  // Ctrl+S on the dashboard or tile `key`: saved, asked for a name, or said
  // why not. False when there is nothing to save (a placeholder, a
  // dashboard without changes).
  bool save_command(std::uint64_t key, std::string_view name);
  std::string next_user() const;
  // The docked browser tile (a new viewer entry, dirty), or an empty entry
  // without a content builder.
  dashboard::DashboardEntry docked_browser();

  // --- Data exchange and the tab queries (host_exchange.cpp)
  void set_data_hub(std::unique_ptr<DataHub> hub) { hub_ = std::move(hub); }
  DataHub* data_hub() { return hub_.get(); }
  bool exchange_data(const std::vector<ScreenEntry>& dashboards, bool retire,
                     const std::vector<std::uint64_t>& selected_keys);
  bool data_hub_busy() const { return data_hub_busy_; }

  // --- The live view's component cache (live_view.cpp)
  ComponentCache& component_cache() { return cache_; }

  // --- State the drain and the dialog step read and change.
  dp::DashboardUserState& record() { return record_; }
  const dp::DashboardUserState& record() const { return record_; }
  bool record_dirty() const { return record_dirty_; }
  void set_record_dirty(bool v) { record_dirty_ = v; }
  Writer& writer() { return writer_; }
  std::unordered_map<std::uint64_t, DocEntry>& docs() { return docs_; }
  const std::unordered_map<std::uint64_t, DocEntry>& docs() const { return docs_; }
  std::unordered_map<std::uint64_t, dp::ScratchEntry>& scratch() { return scratch_; }
  std::unordered_map<std::uint64_t, std::string>& placeholders() { return placeholders_; }
  std::unordered_map<std::uint64_t, std::uint64_t>& revisions() { return revisions_; }
  std::unordered_map<std::uint64_t, Rect4>& satellite_of() { return satellite_of_; }
  std::uint64_t generation() const { return generation_; }
  const std::vector<PendingRequest>& pending() const { return pending_; }
  void add_pending(RequestId id, PendingRequest::Kind kind) {
    pending_.push_back(PendingRequest{id, std::move(kind)});
    ++requests_made_;
  }
  const std::vector<RestoreEntry>& restore_list() const { return restore_list_; }
  const std::optional<std::string>& front() const { return front_; }
  const std::set<std::string>& opening() const { return opening_; }
  const std::map<std::string, bool, std::less<>>& unreadable() const { return unreadable_; }
  std::deque<Ask>& asks() { return asks_; }
  void queue_back(Ask ask) { asks_.push_back(std::move(ask)); }
  void queue_front(Ask ask) { asks_.push_front(std::move(ask)); }
  std::optional<Ask>& dialog() { return dialog_; }
  bool browser_open() const { return browser_open_; }
  bool browser_changed() const { return browser_changed_; }
  const std::vector<dp::DashboardSummary>& listing() const { return listing_; }
  const std::optional<PreviewKey>& selection() const { return selection_; }
  const std::optional<PreviewKey>& preview_target() const { return preview_target_; }
  const std::optional<LoadedPreview>& loaded_preview() const { return loaded_preview_; }
  const std::map<PreviewKey, std::shared_ptr<const dashboard::PreviewNode>>& preview_docs() const { return preview_docs_; }
  const std::deque<PreviewKey>& recent_previews() const { return recent_previews_; }
  const std::set<PreviewKey>& failed_previews() const { return failed_previews_; }
  const std::optional<HistoryView>& history_view() const { return history_view_; }
  const std::optional<std::pair<std::string, std::string>>& share_target() const { return share_target_; }
  std::uint64_t clock_ms() const { return clock_ms_; }
  // Whether a failed listing waits to be asked again (or is asked again):
  // the windows say the dashboards are missing meanwhile.
  bool listing_retrying() const { return !listing_retries_.empty(); }
  // The recorded dashboards asked for again, by stored id, with their tile.
  struct RetryingOpen {
    std::uint64_t tile = 0;
    dp::VersionRef pin;
    Place place = Place::Main;
    Rect4 rect;
    std::string name;
  };
  const std::map<std::string, RetryingOpen, std::less<>>& retrying_opens() const { return retrying_opens_; }
  // When a recorded dashboard's next try is due on the pump's clock
  // (`clock_ms`); none while its load is on its way or it is not retried.
  std::optional<std::int64_t> open_retry_due(const std::string& id) const { return open_retries_.deadline(id); }
  std::vector<std::uint64_t> take_reload_keys() { return std::exchange(reload_keys_, {}); }
  std::vector<std::uint64_t>& reload_keys() { return reload_keys_; }
  bool take_close_prompt() { return std::exchange(close_prompt_, false); }
  std::vector<std::pair<std::string, std::string>> take_created() { return std::exchange(created_, {}); }
  // The dashboards on screen whose name the service changed (a rename, a
  // create or replace that named them, a listing that names them anew):
  // (dashboard key, name), for the windows to show it in the card, the
  // header and the title.
  std::vector<std::pair<std::uint64_t, std::string>> take_renamed() { return std::exchange(renamed_, {}); }
  bool persist_enabled() const { return persist_enabled_; }
  // Live: a principal other than the one whose record is loaded signed in;
  // the drain starts the user switch to it.
  std::optional<std::string> take_principal_switch() { return std::exchange(principal_switch_, std::nullopt); }
  // Such a switch waits for the drain (`switch_to_new_principal` starts it
  // once no other flow runs).
  bool principal_switch_pending() const { return principal_switch_.has_value(); }

 private:
  std::uint64_t wall_ms() const;
  std::chrono::steady_clock::time_point steady_now() const;
  RequestId send_load(const std::string& id, bool pinned, std::uint32_t version);
  const dp::DashboardSummary* listing_row(std::string_view id) const;
  void forget_previews_of(std::string_view id);
  DocHandle new_handle();
  void send_save(DocEntry& entry, std::string id);

  // Outcome paths.
  void on_listed(PendingRequest::Kind& kind, dp::PersistResult<std::vector<dp::DashboardSummary>> result);
  // The listing answered while the dashboards were missing, asked again now
  // that they arrived; its question leaves with it.
  void relist_owed();
  // The listings whose retry is due, asked again unless one of their kind
  // is on its way.
  void relist_due();
  // Sends the first run's listing or the browser's, unless one of that kind
  // is pending; whether it went.
  bool send_listing(bool first_run);
  // The listing questions (of one kind, or both) leave the queue and the
  // screen.
  void drop_listing_questions(std::optional<bool> first_run);
  // The pump's clock for the retries, in the signed milliseconds they count.
  std::int64_t retry_clock() const;
  // A recorded open that failed for a passing cause: its tile (the first
  // time) and its next try.
  void retry_recorded_open(const PendingRequest::Open& req, const PersistError& err);
  // The recorded opens whose retry is due, asked for again while their tile
  // is on screen.
  void reopen_due();
  // The user opened a recorded dashboard whose tile stands in while it is
  // asked for again: its next try goes now, unless one is on its way.
  void ask_again_now(const std::string& id);
  // The next try of a recorded open whose tile stands in.
  void send_retry(const std::string& id, const RetryingOpen& r);
  // A recorded dashboard no longer asked for (it landed, or its tile closed).
  void forget_retrying_open(const std::string& id);
  // What stands for the stored dashboard `id` on the stage: its document's
  // key, or the key of the tile that stands in while its load is retried.
  struct Standing {
    std::uint64_t key = 0;
    bool retrying_tile = false;
  };
  std::optional<Standing> standing_for(std::string_view id) const;
  // Opens the stored dashboard `id` for the user (the browser's Open, a
  // failed open's Retry): the key of the dashboard or tile already standing
  // for it (to bring forward), else none and its load is asked for, unless
  // one is on its way already (it then comes forward when it lands).
  std::optional<std::uint64_t> open_asked(const std::string& id, const dp::VersionRef& pin);
  // The name to show for a dashboard the host holds no document of.
  std::string shown_name_of(const std::string& id) const;
  void on_loaded(PendingRequest::Kind& kind, dp::PersistResult<dp::LoadedDashboard> result);
  void on_preview(const PendingRequest::Preview& req, dp::PersistResult<dp::LoadedDashboard> result);
  void on_open(PendingRequest::Open& req, dp::PersistResult<dp::LoadedDashboard> result);
  void on_history(const PendingRequest::History& req, dp::PersistResult<std::vector<dp::VersionMeta>> result);
  void on_upstream(const std::string& id);
  void on_created(PendingRequest::Create& req, dp::PersistResult<dp::DashboardSummary> result);
  void on_saved(PendingRequest::Save& req, dp::PersistResult<dp::VersionMeta> result);
  void on_replaced(PendingRequest::ReplaceSave& req, dp::PersistResult<dp::VersionMeta> result);
  void on_restore_fetched(PendingRequest::RestoreFetch& req, dp::PersistResult<dp::LoadedDashboard> result);
  void on_restore_committed(PendingRequest::RestoreCommit& req, dp::PersistResult<dp::VersionMeta> result);
  void on_meta(PendingRequest::MetaEdit& req, dp::PersistResult<void> result);

  // Dialog answers.
  void carry_out(const AskChoice& choice, Ask& ask, std::optional<std::string>& text);
  void save_version(const Ask::UnsavedChanges& ask);
  void commit_name(const Ask::NameDashboard& ask, std::optional<std::string>& text);
  void reload(const Ask::ChangedUpstream& ask);
  void replace(Ask::NameTaken& ask);
  void commit_meta(const Ask::EditDetails& ask, std::optional<std::string>& text);
  void reset_for_switch();

  // 1. Service arm
  std::unique_ptr<DocumentService> arm_;
  AccountInfo account_info_;
  const identity_core::Directory* people_ = nullptr;
  std::map<std::string, std::vector<std::string>> dashboard_holders_;
  HostContext ctx_;
  // 2. Files
  std::filesystem::path record_dir_;
  std::filesystem::path record_path_;
  std::filesystem::path store_path_;
  bool store_unreadable_ = false;
  // 3. Workspace record
  dp::DashboardUserState record_;
  bool record_dirty_ = false;
  std::chrono::steady_clock::time_point last_reconcile_, last_handoff_;
  Writer writer_;
  StoreWriter store_writer_;
  // 4. Documents
  std::unordered_map<std::uint64_t, DocEntry> docs_;
  std::unordered_map<std::uint64_t, dp::ScratchEntry> scratch_;
  std::unordered_map<std::uint64_t, std::string> placeholders_;
  std::unordered_map<std::uint64_t, std::uint64_t> revisions_;
  std::unordered_map<std::uint64_t, Rect4> satellite_of_;
  ComponentCache cache_;
  std::uint64_t generation_ = 0;
  std::uint64_t next_handle_ = 1;
  // 5. Requests and restore
  std::vector<PendingRequest> pending_;
  // Every request handed to the arm, counted: a live arm sends what it was
  // asked for only when it is advanced.
  std::uint64_t requests_made_ = 0;
  std::vector<RestoreEntry> restore_list_;
  std::optional<std::string> front_;
  std::vector<Arrival> arrivals_;
  std::set<std::string> opening_;
  std::map<std::string, bool, std::less<>> unreadable_;
  // 6. Questions and flow
  std::deque<Ask> asks_;
  std::optional<Ask> dialog_;
  std::vector<AskChoice> dialog_choices_;
  std::optional<FlowKind> flow_;
  // 7. Browser
  bool browser_open_ = false;
  bool browser_changed_ = false;
  std::vector<dp::DashboardSummary> listing_;
  // A listing failed while the service's dashboards were missing: it is
  // asked again (the first run's when set true, else the browser's) once
  // they arrive, whatever the user made of its question meanwhile.
  std::optional<bool> listing_owed_;
  // The failed listings by kind (true: the first run's, false: the
  // browser's), each asked again when its backoff is over.
  machine_shell::RetryMap<bool> listing_retries_{0x6c69'7374'696e'6773ull};
  // The recorded opens asked for again, by stored id.
  machine_shell::RetryMap<std::string> open_retries_{0x6f70'656e'7472'7973ull};
  std::map<std::string, RetryingOpen, std::less<>> retrying_opens_;
  std::optional<PreviewKey> selection_;
  std::optional<PreviewKey> preview_target_;
  std::optional<LoadedPreview> loaded_preview_;
  std::map<PreviewKey, std::shared_ptr<const dashboard::PreviewNode>> preview_docs_;
  std::deque<PreviewKey> recent_previews_;
  std::set<PreviewKey> failed_previews_;
  std::optional<HistoryView> history_view_;
  std::optional<std::pair<std::string, std::string>> share_target_;
  // What the answer being carried out brings forward (see `answer`).
  std::optional<std::uint64_t> brought_forward_;
  // 8. Drain hand-offs
  std::uint64_t clock_ms_ = 0;
  std::vector<std::uint64_t> reload_keys_;
  bool close_prompt_ = false;
  std::vector<std::pair<std::string, std::string>> created_;
  std::vector<std::pair<std::uint64_t, std::string>> renamed_;
  // 9. Flags
  bool persist_enabled_ = false;
  bool capture_run_ = false;
  bool data_hub_busy_ = false;
  std::optional<std::string> record_principal_;  // whose record is loaded (Live)
  std::optional<std::string> principal_switch_;
  // The record file could not be read: kept aside before the first write.
  bool record_unreadable_ = false;
  // Set when a sign-in has just loaded the signed-in user's record.
  bool record_loaded_ = false;
  // What the user changed of the look before anyone signed in (a live run
  // knows whose record to load only then): laid over the record the first
  // sign-in loads, so that the choice is neither undone nor lost. A field
  // counts as changed while it differs from the look shown when recording
  // started (`set_shown_look`; none told: any value set), the grid while
  // the screen's differs from the one first seen.
  struct LookTexts {
    std::optional<std::string> theme, size, font, motion;
  };
  struct EarlyLook {
    LookTexts shown, chosen;
    std::optional<bool> first_grid, grid;
  };
  EarlyLook early_look_;
  void keep_early_look();
  // The record handed to the writer now, whatever the pace (host_reconcile.cpp).
  void submit_record();
  // A change of the look: recorded at once once a record is loaded.
  void record_look_change();
  std::set<std::uint64_t> warned_no_revision_;
  // The reconcile pass's lists, kept between passes so that a pass over
  // unchanged windows allocates nothing (host_reconcile.cpp): the keys on
  // screen (sorted), and the open and satellite lists it builds to compare
  // with the record's.
  std::vector<std::uint64_t> on_screen_;
  std::vector<dp::OpenRef> open_scratch_;
  std::vector<dp::SatelliteRef> satellites_scratch_;
  std::unique_ptr<DataHub> hub_;
  // The exchange's lists, kept between calls so that a steady exchange
  // allocates nothing of its own (host_exchange.cpp).
  struct ExchangeScratch;
  std::shared_ptr<ExchangeScratch> exchange_scratch_;
};

}  // namespace document_host
