#pragma once
// `DataViewPane`: the visible body of one data view. A header (title, source
// pill, topic, view toggle, menu button), a body with a tree or pivot grid, a
// chart, or both beside a divider, and a messages drawer whose header strip
// is the status bar.
//
// The pane receives finished builds (`adopt_build`, `install_build`), shows
// them and answers clicks with commands its owner carries out; it never
// talks to a service. It lives on the frame thread only, owned by its data
// view tab (or the event inspector window), moved, never shared. Values it
// stops referencing leave in a `RetiredBundle` for the owner to drop off the
// frame thread; nothing large is released here.
//
// Sources:
//   pane.cpp          record, regions, status, messages and drawer
//   pane_adopt.cpp    adopting and installing builds, chart on demand,
//                     inline builds, personal state restore and revision
//   pane_hosting.cpp  hosting operations, view-state capture and conversion
//   pane_frame.cpp    tick, the geometry step and the region colours
//   pane_paint.cpp    painting: header, table, chart, overlay
//   pane_input.cpp    context menu, pointer, keys and the filter strip
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/view.hpp"
#include "dataview-pane/adapter.hpp"
#include "dataview-pane/build.hpp"
#include "pane-metrics/pane_metrics.hpp"
#include "table-ui/filter_strip.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/item_strip.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/splitter.hpp"

namespace dataview_pane {

using ui_paint::Rect;

enum class ViewMode : std::uint8_t { Table = 0, Split = 1, Chart = 2 };
enum class GridKind : std::uint8_t { None = 0, Tree = 1, Pivot = 2 };
enum class FocusRegion : std::uint8_t { None = 0, Table = 1, Chart = 2 };
enum class MessageKind : std::uint8_t { Info = 0, Warning = 1, Error = 2, NoKind = 255 };
enum class StatusState : std::uint8_t {
  NoData = 0,
  Requesting = 1,
  Cached = 2,
  Refreshing = 3,
  RefreshFailed = 4,
  Live = 5,
  DataAsOf = 6
};

inline constexpr float kSplitSeconds = 0.57f;
inline constexpr float kDrawerDefault = 132.0f;
inline constexpr float kSpinnerPeriod = 1.6f;
inline constexpr float kDividerMin = 120.0f;

// Values the pane no longer references, released by the owner in a free job
// on its pool (or at once without a pool).
struct RetiredBundle {
  std::vector<std::shared_ptr<const BuiltView>> builds;  // replaced installed builds
  std::vector<BuiltView> refused;                         // stale builds never installed
  std::vector<std::shared_ptr<const table::TreeBase>> trees;
  std::vector<std::shared_ptr<const table::PivotBase>> pivots;
  std::vector<chart::ChartModel> charts;
  std::vector<dataview::SharedRows> data;
  std::vector<std::shared_ptr<const ReplyDiff>> diffs;

  bool empty() const {
    return builds.empty() && refused.empty() && trees.empty() && pivots.empty() && charts.empty() && data.empty() &&
           diffs.empty();
  }
  void append(RetiredBundle&& other);
};

// A header or status-bar button.
struct PaneButton {
  Rect rect{-10000, -10000, 0, 0};
  std::string icon;
  std::array<float, 2> size{16, 6};  // (icon size, gap)
  bool hovered = false, pressed = false, toggled = false, visible = true, enabled = true;
};

struct FeedHeader {
  std::string source_text, topic_text;
  std::uint8_t state = 0;
  std::optional<std::string> detail;
  friend bool operator==(const FeedHeader&, const FeedHeader&) = default;
};

// The last build's inputs, kept to build the chart later on the frame thread.
struct BuildInputs {
  DataViewSpec spec;
  dataview::SharedRows data;
  dataview::SharedRows previous_data;
};

// What the capture job turns into a `DataViewViewState`.
// A grid's fit input with the grid it belongs to (false tree, true pivot).
struct PendingFit {
  bool pivot = false;
  table::FitSample sample;
};

struct CaptureInput {
  table::ViewState tree_view;
  table::ViewState pivot_view;
  std::optional<dataview::ViewMode> mode;
  std::optional<float> split_fraction;
  std::optional<float> messages_px;
  std::optional<float> scale;
  std::optional<std::uint64_t> pinned_columns;
  std::array<std::optional<bool>, 4> flags;  // zebra, row lines, column lines, fit tree column
};

// A grid's display options beside its view state.
struct TableOptions {
  std::uint64_t pinned = 0;
  std::uint8_t option = 0;
  std::array<std::uint8_t, 4> flags{};  // zebra, row lines, column lines, fit tree column
  friend bool operator==(const TableOptions&, const TableOptions&) = default;
};

// What a click on the pane asks its owner to do.
struct PaneCommand {
  enum class Kind : std::uint8_t {
    ShowChanges,
    Configure,
    Refresh,
    FitColumns,
    SwitchView,
    RefreshDashboard,
    RefreshAll,
    CopyCsv,
    CopySpec,
    PasteSpec,
    Host
  };
  Kind kind = Kind::Refresh;
  bool on = false;                   // ShowChanges
  ViewMode mode = ViewMode::Table;   // unused by menu commands
  std::uint64_t view = 0;            // SwitchView
  std::string host;                  // Host
  // The variant name, with its value in parentheses for ShowChanges,
  // SwitchView and Host.
  std::string debug() const;
  friend bool operator==(const PaneCommand&, const PaneCommand&) = default;
};

// A grid action a release yields: sorting by a column key.
struct GridAction {
  std::string sort_column;
  friend bool operator==(const GridAction&, const GridAction&) = default;
};

// The command a chosen menu entry asks for; none for the "coming soon"
// entries, unknown ids and malformed view numbers.
std::optional<PaneCommand> command_for_id(std::string_view id);

struct ReleaseOutcome {
  std::optional<GridAction> grid;
  std::optional<PaneCommand> command;
};

// The three regions of the body.
struct SplitRects {
  Rect table, divider, chart;
};

// `area_below_band`'s answer: the area without the banner band, and whether
// the band lies on the chart (chart mode).
struct BandArea {
  Rect area;
  bool chart_mode = false;
};

class DataViewPane {
 public:
  // `new`: the widgets and the defaults; `fonts` lays out the chart title.
  static DataViewPane make(text_engine::FontSystem& fonts);

  // Owned widgets.
  table::Table tree_grid;
  table::Table pivot_grid;
  std::unique_ptr<chart::ChartView> chart;
  TableOptions tree_options, pivot_options;
  bool streaming = false;  // the host has a worker pool for grid work
  // The grid's filter chips, painted in the slot the shown grid keeps under
  // its header rows.
  table::FilterStrip filter_strip;
  // The three-way view toggle: segments "table", "square-split-horizontal",
  // "chart-bar", one toggle row height wide each.
  ui_core::SegmentStrip view_toggle = ui_core::SegmentStrip::with_len(3);
  // The messages drawer: a collapsible section at the bottom of the body
  // whose header strip is the status bar.
  ui_core::ItemStrip drawer;
  // Between table (first side) and chart; its fraction is the divider ratio.
  ui_core::Splitter divider;
  float ratio_at_press = 0.5f;   // the divider ratio when its drag began
  float drawer_at_press = 0;     // the drawer height when its press began
  ui_core::Menu menu;
  std::vector<ui_core::Label> menu_labels;
  // The commands the host can carry out (bit per `PaneCommand::Kind`); menu
  // entries whose command has no route are disabled. All by default.
  std::uint32_t routed_commands = 0xFFFFFFFFu;
  // The menu's "Configure…" is the pane's own door to its configuration. A
  // host that configures the pane elsewhere (a dashboard tab: its strip's
  // ⋯) turns it off and the entry is drawn disabled, never enabled and
  // doing nothing.
  bool menu_configure = true;
  // The menu's row width: its widest label with the icon and gaps beside
  // it, set with the labels (so no entry is cut while the pane has room).
  float menu_width = 200;
  bool zoom_dragging = false;
  // The status tooltip: none, hovering (waiting out the delay) or shown.
  enum class Tooltip : std::uint8_t { None, Hovering, Shown };
  Tooltip tooltip_state = Tooltip::None;
  float hover_time = 0;
  std::optional<double> hover_timer;  // the pane time of its last reading
  Rect tooltip_anchor{-10000, -10000, 0, 0};
  std::optional<double> spinner_start;  // pane time at which the phase was 0
  std::optional<double> ticked_at;      // pane time of the last tick
  std::uint64_t last_signature = 0;     // the tick's change signature

  PaneButton menu_button, info_badge, warning_badge, error_badge, drawer_close, changes_button, zoom_button,
      zoom_reset;

  // Data from builds and from the tab.
  GridKind grid_kind = GridKind::None;
  std::shared_ptr<const BuiltView> last_build;
  std::uint64_t row_count = 0;
  bool view_empty = false;
  table::FilterOutcome filter_outcome;
  bool has_chart_model = false;
  std::uint64_t chart_model_id = 0;
  std::uint64_t adopted_serial = 0;
  std::optional<BuildInputs> build_inputs;
  bool awaiting_data = false;
  bool build_pending = false;
  std::optional<FeedHeader> feed_header;
  std::optional<std::pair<std::string, std::string>> data_identity;
  std::array<std::optional<std::string>, 4> identity;
  std::string title_text, as_of_text, as_of_short, status_text, shaping_summary;
  std::optional<std::string> failure_detail;
  std::array<std::vector<std::string>, 3> messages;
  std::array<std::uint64_t, 3> unseen{};
  std::optional<std::string> empty_text;
  std::vector<std::string> empty_lines;
  // The line along the foot of the body while the data service asks again
  // for what it could not load (`texts::retry_line`); none otherwise.
  std::optional<std::string> retry_text;
  std::vector<std::pair<std::string, std::string>> hosts;
  std::vector<std::string> view_names;
  StatusState status = StatusState::NoData;
  StatusState settled_status = StatusState::Requesting;

  // View state.
  ViewMode view_mode = ViewMode::Table;
  bool view_mode_set_by_user = false;
  float split_from = 1.0f, split_to = 1.0f;
  float split_progress = 1.0f;  // `split_anim`: at rest at 1 of `kSplitSeconds`
  float fade_progress = 0.0f;
  float zoom = 1.0f;
  MessageKind drawer_kind = MessageKind::NoKind;
  MessageKind drawer_kind_shown = MessageKind::NoKind;
  FocusRegion focus = FocusRegion::Table;
  PaneFilter filter;
  std::uint64_t filter_generation = 0;
  bool show_changes = false;
  bool clipboard_has_config = false;
  bool zoom_open = false;
  bool fronted = false;
  bool reduced_motion = false;
  float spinner_phase = 0.0f;
  std::uint8_t header_mode = 1;
  bool show_menu_button = true;

  // Geometry, time and bookkeeping.
  Rect bounds{0, 0, 100, 100};
  std::optional<Rect> bounds_override;
  float scale = 1.0f;
  pane_metrics::DataViewPaneMetrics metrics;
  table::TableStyle style;
  std::uint64_t now_ms = 0;
  bool clock_injected = false;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  bool dirty = true;
  std::uint64_t paint_serial = 0;
  bool state_dirty = false;
  std::uint64_t state_bumps = 0;  // mode changes feed the state revision
  bool frames_wanted = true;
  // The shared font system the pane was last prepared with: the filter
  // strip's key editing shapes with it. It outlives every pane.
  text_engine::FontSystem* fonts_for_keys = nullptr;
  // Laid-out texts (the text step of `prepare`).
  ui_core::Label title_label, status_label, empty_label, source_label, topic_label, note_label, rows_label,
      changes_label, zoom_label, time_label, summary_label, drawer_heading;
  std::vector<ui_core::Label> empty_line_labels, drawer_labels;
  // "50%", "200%", "reset to 100%" of the zoom popover.
  std::vector<ui_core::Label> zoom_labels;
  std::array<std::optional<ui_core::Label>, 3> badge_labels;
  ui_core::Label retry_label;
  bool has_source_label = false, has_topic_label = false, has_note_label = false, has_rows_label = false,
       has_empty_label = false, has_heading = false, has_retry_label = false;
  // Geometry placed by `prepare`.
  Rect header_rect, title_rect, source_rect, topic_rect, toggle_rect, status_bar_rect, status_icon_rect,
      status_hover_rect, time_rect, rows_rect, summary_rect, drawer_rect, banner_rect, tooltip_rect, retry_rect;
  std::array<Rect, 3> zoom_text_rects{};
  std::vector<Rect> drawer_line_rects;
  table::StripGrid strip_grid;  // what the filter strip last synced against
  std::vector<table::NodeId> strip_leaves;          // scratch of the sync
  const table::TreeBase* strip_title_of = nullptr;  // the tree `strip_title` names
  std::string strip_title;                          // its group titles, " / "-joined
  bool source_shown = false, topic_shown = false;
  std::array<bool, 8> status_bar_shown{true, true, true, true, true, true, true, true};

  // --- regions and status (pane.cpp) ---
  SplitRects split_rects() const;
  float current_fraction() const;
  bool table_visible() const;
  bool chart_visible() const;
  bool wants_chart() const;
  bool in_empty_state() const;
  bool takes_keys() const;
  // The divider ratio; the drawer height and its visible body height.
  float divider_ratio() const { return divider.fraction; }
  float drawer_height() const { return drawer.size; }
  bool drawer_expanded() const { return !drawer.collapsed(); }
  float drawer_body_height() const;
  // Opens or collapses the drawer with its 0.28 s animation.
  void expand_drawer(bool open);
  // The banner band's height: smootherstep(`fade`) × the band height,
  // rounded; 0 below 1.
  float band_height() const;
  // The retry line's band at the foot of the body above the drawer: a small
  // text line with a gap above and below it while `retry_text` is set, else
  // 0. The table, chart and divider share what is left above it.
  float retry_band_height() const;
  void set_messages(MessageKind kind, std::vector<std::string> list);
  void open_drawer(MessageKind kind);
  void close_drawer();
  void sync_drawer();
  void set_identity(std::array<std::optional<std::string>, 4> ids);
  void set_streaming(bool on);
  // Ends a spinner state the tab learned will not be answered.
  void settle_status();

  // --- builds (pane_adopt.cpp) ---
  RetiredBundle adopt_build(std::optional<BuiltView> build, const RequestState& request,
                            const std::vector<std::string>& names);
  void rebuild_inline(const RequestState& request, const std::vector<std::string>& names);
  RetiredBundle run_build_inline(const RequestState& request, const std::vector<std::string>& names,
                                 std::string_view label);
  RetiredBundle install_build(BuiltView build);
  bool chart_stale() const;
  RetiredBundle ensure_chart();
  void restore_view_state(const dataview::DataViewViewState& state);
  void remap_view_state(const std::vector<std::pair<std::string, std::string>>& renames);
  std::uint64_t state_revision() const;
  // The grid's tracked keys for a pooled build (none: the grid tracks none).
  std::shared_ptr<const TrackedPaths> tracked_paths() const;
  // A column fit for a worker: the fit input of the first grid that asks for
  // one (the tree grid first), tagged with its grid; none when no grid asks.
  std::optional<PendingFit> pending_fit();
  // While fits are measured off the frame, the grids' frames leave their
  // fit requests to `pending_fit` (and measure nothing themselves).
  void set_fits_offloaded(bool offloaded);
  // Reprojection (reprojection.cpp). While offloaded, the tree grid defers
  // its expands and level toggles and asks for their row index here; the
  // tab builds it on its pool and hands back the finished index, or the
  // failure of the request it answered.
  void set_reprojection_offloaded(bool offloaded);
  std::optional<table::ReprojectionRequest> reprojection_request();
  bool adopt_reprojection(table::Reprojection& finished);
  void reprojection_collapse(std::uint64_t id);

  // --- hosting (pane_hosting.cpp) ---
  void set_view_mode(ViewMode mode);
  void set_zoom(float factor);
  bool scroll_y(float delta, bool horizontal);
  void apply_look_if_changed(const pane_metrics::DataViewPaneMetrics& m);
  void set_table_options(const TableOptions& options);
  std::vector<std::string> leading_column_names() const;
  double now_seconds() const;
  CaptureInput capture_input() const;
  static dataview::DataViewViewState capture(const CaptureInput& input);
  dataview::DataViewViewState capture_state() const;
  void set_filter(PaneFilter f);
  void pointer_down_at(double x, double y) { pointer_down(x, y, false); }
  // The point in the shown grid's content coordinates.
  std::pair<double, double> to_content(double x, double y) const;
  BandArea area_below_band(Rect area, bool for_table) const;
  // Applies a measured fit to the grid it was made for (false the tree grid,
  // true the pivot grid); a result the grid no longer waits for is refused.
  // True when a width changed (the personal state then changed too).
  bool apply_fit(bool pivot, const table::fit::Result& result);
  // After a look change: every laid-out text is made again and the chart's
  // labels take the new look.
  void apply_look(text_engine::FontSystem& fonts);
  // The accent for the grid: the palette's, or its alternative when not
  // lighter than the background.
  static ui_paint::Linear accent_for(const ui_paint::Palette& palette);

  // --- input (pane_input.cpp) ---
  void pointer_down(double x, double y, bool extend);
  ReleaseOutcome pointer_up(double x, double y);
  bool pointer_move(double x, double y);
  void pointer_leave();
  bool text_input(std::string_view text);
  void clear_marks();
  bool strip_key_used(std::uint8_t code);
  bool key_escape();
  bool key_action(std::uint8_t code);
  bool close_popups();
  bool open_context_menu(double x, double y);
  void apply_filter_edits();
  void zoom_by(float delta);
  bool cursor_at(double x, double y) const;
  bool drawer_cursor(double x, double y) const;
  std::vector<std::vector<ui_core::MenuItem>> build_menu() const;
  ui_core::MenuMetrics menu_metrics() const;
  Rect menu_window() const { return bounds_override ? *bounds_override : bounds; }
  Rect zoom_popover_rect() const;
  void zoom_at_x(double x);
  bool routes(PaneCommand::Kind k) const { return (routed_commands >> static_cast<unsigned>(k)) & 1u; }
  void paint_overlay(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                     float ox, float oy);

  // --- frame (pane_frame.cpp) ---
  bool tick(float dt);
  // The frame the pane waits for (a tooltip's delay, the split's motion, a
  // spinner's step) as a time on its clock (seconds): the tooltip's wait
  // counts from its last reading, the motions from the last tick.
  // Stays put until the pane is ticked again, so a pane that is not drawn
  // (a preview in the background) asks for nothing once it has passed.
  std::optional<double> next_frame_at() const;
  // The split's and the spinner's part of the delay, from the last tick.
  std::optional<float> motion_delay() const;
  void prepare_texts(text_engine::FontSystem& fonts);
  void layout_frame(text_engine::FontSystem& fonts);
  void sync_filter_strip(table::Table& grid, text_engine::FontSystem& fonts);
  // The region border colour by status, focus and the spinner pulse.
  ui_paint::Linear header_fill(const ui_paint::Palette& palette, bool for_table) const;
  void prepare(text_engine::FontSystem& fonts, const table::TableStyle& grid_style, float device_scale);
  // The table region without the banner band (unless in chart mode), and
  // the chart region with it only in chart mode; snapped to device pixels.
  Rect table_body_rect() const;
  Rect chart_body_rect() const;
  // The pane paints at (ox, oy) in the painter's coordinates.
  void paint_header(ui_paint::Paint& painter, const ui_paint::Palette& palette, float ox, float oy);
  // Inside the table body, scaled by `zoom`: the painter's origin is the
  // body's top-left.
  void paint_table(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette);
  // Inside the chart body at (ox, oy).
  void paint_chart(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                   float ox, float oy);
  // The whole sequence a host without its own clipping runs: header, the
  // table clipped and zoomed, the chart clipped.
  void paint(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
             float ox, float oy);

  table::Table* shown_grid();
  const table::Table* shown_grid() const;
};

namespace texts {
// "{n} rows" with a "," before every group of three digits.
std::string rows_text(std::uint64_t n);
// "{zoom × 100 rounded}%"; a non-number gives "0%".
std::string zoom_text(float zoom);
// The status line: where the data on screen comes from and how fresh it is.
std::string status_line(StatusState status, const std::optional<FeedHeader>& header, std::string_view time,
                        const std::optional<std::string>& failure);
// The unseen count of a badge: none below 1, "9+" past the cap.
std::optional<std::string> badge_text(std::uint64_t unseen, std::uint64_t cap = 9);
// The line while the data service asks again for what it could not load:
// "The view's data could not be loaded — retrying…", "The data type
// catalogue …" or both parts joined by " and "; none when neither is.
std::optional<std::string> retry_line(bool data, bool catalogue);
}  // namespace texts

// smootherstep x³(6x² − 15x + 10), x clamped to 0..1.
float smootherstep(float x);

table::ViewState view_state_from_table(const dataview::TableState& state, const table::ViewState& current);
dataview::TableState table_state_from_view(const table::ViewState& view);
dataview::TableState table_state_remap(const dataview::TableState& state,
                                       const std::vector<std::pair<std::string, std::string>>& renames);
table::Table new_grid();

// One header or status-bar button: a pressed or hover background, the icon
// centred in the accent (pressed or toggled) or the given colour, at 0.4
// opacity when disabled.
void paint_header_button(ui_paint::Paint& painter, const PaneButton& button, const ui_paint::Palette& palette,
                         ui_paint::Rgba colour, float ox, float oy);

}  // namespace dataview_pane
