#pragma once
// `DvTab`: the content of a dashboard tab of kind "dataview.v1" (also made
// for the older "table.v1"). It owns one data view pane, one view adapter
// (the tab's source: this card's spec or a followed feed, its data and its
// hub lane) and the plumbing that sends builds and captures to the
// "dataview-pipeline" pool and adopts their results.
//
// Construction: `DvTab::with_spec` (this card's spec), `DvTab::following` (a
// feed) or `DvTab::from_config` (a stored configuration); each ends with a
// build request. The host then shares its look cell and feed catalogue,
// attaches the pool (`attach_pool`), and each event drain calls
// `deliver_hub` and `adopt_jobs`, ORing their answers, and ORs
// `has_pending_work` into its wake decision.
//
// Frame thread only. Jobs reach the tab solely through its four mailboxes
// and own what they compute on; large values the tab lets go of leave on the
// pool's retire thread, never in a frame.
//
// Sources: dvtab.cpp (record, tab operations, painting and input),
// dvtab_jobs.cpp (builds, captures and their adoption), dvtab_config.cpp
// (configuration and personal state).
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dataview-pane/pane.hpp"
#include "dataview-pane/reprojection.hpp"
#include "dataview/feed_catalogue.hpp"
#include "ui-core/tab_content.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace dataview_tab {

using dataview::DataViewSpec;
using dataview_pane::DataViewAdapter;
using dataview_pane::DataViewPane;

// The look every data view tab of a host shares: the density and text-size
// preset indexes (0..2) and the theme the host last applied.
struct LookCell {
  std::uint8_t density = 1;
  std::uint8_t text_size = 0;
  std::uint64_t theme = 0;
};

// The data view hub as a tab reaches it: it performs the adapter's queued
// requests and hands back what arrived for the adapter's lane.
class HubPort {
 public:
  virtual ~HubPort() = default;
  // Applies every item queued for the adapter's lane; true when one changed
  // the adapter.
  virtual bool deliver(DataViewAdapter& adapter) = 0;
};

struct BuildPanicked {
  std::uint64_t serial = 0;
};
using BuildResult = std::variant<BuildPanicked, dataview_pane::BuiltView>;

// A column fit measured off the frame thread, with the grid it was made
// for (false the tree grid, true the pivot grid). None: the fit job failed
// and the widths stand.
struct FitAnswer {
  bool pivot = false;
  table::fit::Result result;
};
using FitResult = std::optional<FitAnswer>;

struct CaptureResult {
  std::uint64_t revision = 0;
  std::optional<std::string> text;
};

// What the last pooled build was made from. Data are held by handle, so an
// identity test never mistakes a new value at a reused address for the old.
struct LastRequest {
  dataview::SharedRows data;
  bool has_previous = false;
  dataview::SharedRows previous;
  DataViewSpec spec;
  std::uint64_t model_serial = 0;
  bool want_chart = false;
  bool decorate = false;
  std::uint64_t filter_generation = 0;
};

struct TabIds {
  std::string type_id = "dataview.v1";
  std::string instance_id;
};

// The source a configuration holds.
struct ConfigSnapshot {
  std::optional<DataViewSpec> spec;                                       // this card
  std::optional<std::pair<wire::FeedAddress, dataview::Presentation>> feed;  // a feed
};

// What a configuration or a configure dialog names as a tab's source: the
// card's own view specification, a feed with the presentation the card
// shows it with, or none.
struct TabSource {
  struct Spec {
    DataViewSpec spec;
  };
  struct Feed {
    wire::FeedAddress feed;
    dataview::Presentation presentation;
  };
  std::variant<std::monostate, Spec, Feed> v;
  // The source a configuration holds (its feed before its spec).
  static TabSource of(ConfigSnapshot snapshot);
};

// What a stored configuration text says: the source it names (none when it
// names none or that could not be read), whether some of it could not be
// read (the text is then kept whole as the configuration), and the lines
// the tab logs about what it could not read.
struct ConfigReading {
  ConfigSnapshot snapshot;
  bool unread = false;
  std::vector<std::string> lines;
};

class DvTab final : public ui_core::TabContent {
 public:
  // A tab showing this card's own view specification.
  static std::unique_ptr<DvTab> with_spec(TabIds ids, text_engine::FontSystem& fonts, DataViewSpec spec);
  // A tab following a published feed under the card's presentation.
  static std::unique_ptr<DvTab> following(TabIds ids, text_engine::FontSystem& fonts, wire::FeedAddress feed,
                                          dataview::Presentation presentation);
  // A tab from its stored configuration text (unreadable parts are logged
  // and the tab opens without them).
  static std::unique_ptr<DvTab> from_config(TabIds ids, text_engine::FontSystem& fonts, std::string_view config);
  // The reading of a stored configuration text `from_config` opens the tab
  // with. Pure; any thread.
  static ConfigReading read_config(std::string_view config);
  // The same reading of a configuration already parsed (a dashboard
  // document's copy of the tab's configuration).
  static ConfigReading read_config_value(const json::Value& config);

  // --- TabContent ---
  void set_bounds(ui_core::Rect rect) override;
  void paint(ui_core::PaintContext& ctx, ui_core::Rect clip) override;
  void paint_overlay(ui_core::PaintContext& ctx, ui_core::Rect clip) override;
  void set_scale(float scale) override;
  void set_hidden(bool hidden) override;
  void set_clip(std::optional<ui_core::Rect> clip) override;
  bool has_popup() override;
  bool dismiss_popups() override;
  // With `zoom` the pane zooms by `delta` steps; without it the shown grid
  // scrolls three rows a step.
  bool wheel(float x, float y, float delta, bool zoom) override;
  bool pointer_down(float x, float y) override;
  bool pointer_down_mods(float x, float y, std::uint32_t mods) override;
  void pointer_up(float x, float y) override;
  bool pointer_move(float x, float y) override;
  bool key(const window_loop::KeyEvent& event) override;
  void set_fronted(bool fronted) override;
  bool wants_frames() override;
  bool double_click(float x, float y) override;
  std::uint8_t cursor_at(float x, float y) override;
  bool tick(float dt) override;
  bool needs_paint() override;
  bool has_pending() override;
  std::optional<double> next_frame_at() override;
  void apply_look(const ui_core::TabMetrics& look) override;
  std::optional<std::pair<std::string, std::string>> ids() override;
  ui_core::SharedText config_json() override;
  ui_core::SharedText personal_json() override;
  std::optional<std::uint64_t> revision() override;
  bool restore_personal(std::string_view data) override;
  bool import_foreign_state(std::string_view data) override;
  std::any as_any() override;

  // --- host-facing ---
  bool adopt_jobs();
  bool deliver_hub(HubPort& hub);
  bool has_pending_work() const { return has_pending_work(true); }
  // A column fit waiting to go out or to land counts too, so the host keeps
  // trading until the widths arrive. `with_feeds` false leaves out a feed's
  // follow and its wait for the first event: work that nothing answers while
  // the host has no wire service.
  bool has_pending_work(bool with_feeds) const;
  void attach_pool(std::optional<ui_shell::WorkerPool> pool);
  void detach_pool();
  void request_build();
  // With a pool: the pane's pending column fit goes out as a "fit" job on
  // the tab's lane, measured with the shared font system; without one the
  // grids fit inside their own frames and nothing is submitted.
  void request_fit();
  // With a pool: the tree grid's deferred expansion goes out as a
  // "reproject" job on the tab's lane; its index lands through the
  // reprojection mailbox. Without one the grid indexes in its own frame.
  void request_reprojection();
  // Applies a proposed specification to the adapter (the dialog's Submit
  // on a card of its own, or an agent's proposal), answers how the change
  // was classified and requests a build. The fields whose captions changed
  // keep the pane's view state (widths, sorts, order) under their new
  // captions: the state is keyed by caption.
  dataview_pane::SubmitOutcome apply_proposal(DataViewSpec spec);
  // Makes `source` the tab's and requests a build. A spec equal to the
  // current one of a tab that follows a feed leaves the feed and keeps that
  // view as the card's own request, which its status says; any other spec
  // becomes the card's request.
  void set_source(TabSource source);
  void rebuild_personal();
  ConfigSnapshot snapshot_config() const;
  static std::optional<std::string> encode_config(const ConfigSnapshot& snapshot);
  std::uint64_t delivery_count() const;
  // The content revision of a config revision, a pane state revision, the
  // personal flag and the revision of the cached capture.
  static std::uint64_t revision_of(std::uint64_t config, std::uint64_t state, bool personal,
                                   std::optional<std::uint64_t> capture);
  // The tab's jobs' pool lane: its label.
  const std::string& job_lane() const { return label; }

  DataViewPane pane;
  DataViewAdapter adapter;
  dataview::DataViewViewState base_view_state;
  bool look_applied = false;
  std::uint64_t look_theme = 0;
  bool build_panicked = false;
  std::uint64_t panicked_serial = 0;
  std::optional<LastRequest> last_request;
  std::string type_id;
  std::string instance_id;
  // "{instance id}@{n}", n a process-wide count of the tabs made (from 1):
  // the adapter's view key in the hub and the tab's pool lane. Stored
  // dashboards reuse instance ids across documents, so the instance id
  // alone does not name one tab among the open dashboards.
  std::string label;
  std::shared_ptr<LookCell> look = std::make_shared<LookCell>();
  std::shared_ptr<const dataview::FeedCatalogue> feed_catalogue = std::make_shared<dataview::FeedCatalogue>();
  ui_shell::ResultMailbox<BuildResult> build_mailbox;
  ui_shell::ResultMailbox<FitResult> fit_mailbox;
  ui_shell::ResultMailbox<dataview_pane::ReprojectionOutcome> reprojection_mailbox;
  ui_shell::ResultMailbox<CaptureResult> capture_mailbox;
  ui_core::SharedText personal_value = std::make_shared<const std::string>("{}");
  ui_core::Rect bounds;
  std::pair<double, double> last_pointer{-10000, -10000};
  std::optional<ui_shell::WorkerPool> pool;
  std::optional<ui_shell::WorkerPool> retire_pool;
  bool capture_in_flight = false;
  // A fit job is out and its answer not yet taken.
  bool fit_in_flight = false;
  // A reproject job is out and its answer not yet taken.
  bool reprojection_in_flight = false;
  std::uint64_t capture_revision = 0;
  std::uint64_t noted_filter_generation = 0;
  std::optional<std::pair<std::uint64_t, std::optional<std::string>>> personal_cache;
  std::optional<std::pair<std::uint64_t, ui_core::SharedText>> config_cache;
  float scale = 1.0f;
  std::uint32_t modifiers = 0;
  bool has_personal = false;
  bool hidden = false;
  // The stored configuration text when the tab could not read its source:
  // answered until the tab gets a new source, so a save never drops it.
  std::optional<std::pair<std::uint64_t, ui_core::SharedText>> unread_config;
  // Personal text restored and not yet captured again.
  ui_core::SharedText restored_personal;

 private:
  DvTab(TabIds ids, text_engine::FontSystem& fonts);
  void stamp_clock();
  std::vector<std::string> view_names() const;
  void retire(dataview_pane::RetiredBundle bundle);
  void retire_data(std::vector<dataview::SharedRows> data);
  void retire_reprojection(dataview_pane::ReprojectionOutcome outcome);
  bool reprojection_due() const;
  void prepare_frame(text_engine::FontSystem& fonts, const table::TableStyle& style);
  std::array<std::optional<std::string>, 4> identity_texts() const;
  std::uint64_t recorded_filter_generation() const;
  void mark_waiting();
  std::optional<std::string> capture_text(const dataview_pane::CaptureInput& input) const;
  void log(std::string_view line) const;

  text_engine::FontSystem* fonts_;
  std::uint64_t deliveries_ = 0;
};

// Whether a key event is Select All (the bare "a" key: the chord types no
// text).
bool is_select_all(const window_loop::KeyEvent& event);

// "HH:MM:SS" of a millisecond time stamp in the given zone (UTC when the
// zone cannot be read); empty outside the years -9999..9999.
std::string clock_text(std::int64_t ms);

// The label of the next tab made for `instance_id` (takes a number).
std::string next_tab_label(std::string_view instance_id);

// The data view tab behind a component (a tab content's `as_any`); null
// for any other component.
DvTab* as_dvtab(const std::any& component);
DvTab* as_dvtab(ui_core::TabContent& content);

}  // namespace dataview_tab
