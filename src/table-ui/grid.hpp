#pragma once
// The grid widget `Table`: a virtualised, hierarchical, column-headed list
// over one row tree, with a multi-level header, frozen and scrolled columns,
// level buttons, fitted widths and per-column cell painters.
//
// A pane owns its `Table`s and drives them on the frame thread: it sets the
// public options, installs rows (`set_columns`, `set_shared_tree`,
// `set_shared_pivot`), forwards pointer events, calls `paint` once per frame
// and replays the recorded display list onto its painter with `draw`. The model
// (tree, rank, view state, header) lives in the toolkit-free `table`
// component; this widget only reads it, except for the view state it shares
// with the pane and the grid's own editable tree.
//
// Never: block the frame thread, walk every row (only the row window and the
// rows an operation names are visited), keep a font system, or cast a float
// to an integer without the saturating helper of base/num (a NaN position
// hits nothing).
//
// Sections live in several sources:
//   grid.cpp           construction, row sources, per-row and per-point ops
//   grid_painters.cpp  the five built-in cell painters
//   grid_geometry.cpp  width rule, layout, clipping, level buttons, fitting
//   grid_rows.cpp      row index upkeep, toggles, level toggles, release
//   grid_display.cpp   display list, op translation, label cache, draw
//   grid_frame.cpp     the frame: preparation, rows, header, thumbs, trace
//   grid_reproject.cpp expansions indexed off the frame thread
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "table/cell_value.hpp"
#include "table/drag.hpp"
#include "table/geometry.hpp"
#include "table/header.hpp"
#include "table/order.hpp"
#include "table/pivot.hpp"
#include "table/rank.hpp"
#include "table/scale_lookup.hpp"
#include "table/style.hpp"
#include "table/tree.hpp"
#include "table/view_state.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-core/scroll.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/paint_list.hpp"

namespace table {

using ui_paint::PaintList;
using ui_paint::Radii;
using ui_paint::Rect;
using text_engine::FontSystem;

// ---------------------------------------------------------------------------
// Cell painters

struct CellAction {
  enum class Kind : std::uint8_t { Toggle, Custom };
  Kind kind = Kind::Toggle;
  std::uint32_t value = 0;  // Custom only
  static CellAction toggle() { return {}; }
  static CellAction custom(std::uint32_t v) { return {Kind::Custom, v}; }
  friend bool operator==(const CellAction&, const CellAction&) = default;
};

// One cell as the frame (or a hit test) sees it; read-only for painters.
struct CellContext {
  CellValue value;
  const TreeBase* tree = nullptr;
  const TableStyle* style = nullptr;
  ScaleLookup scales;  // this column's derived extremes
  NodeId node = 0;
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  const std::string* bar_colour = nullptr;
  NumberFormat number_format;
  std::uint16_t depth = 0;
  bool expanded = true;
  bool has_children = false;
  bool hovered = false;
  bool cell_hovered = false;
  bool selected = false;
  std::uint8_t cell_align = 1;

  // Flag 0 the maximum, 1 the minimum of this column at `node`; Empty on
  // every miss (no derived column, a row node, a short aggregate list).
  CellValue derived_value(std::uint8_t flag, NodeId node) const { return scales.cell(flag == 1, node); }
};

class CellPainter {
 public:
  virtual ~CellPainter() = default;
  virtual void paint(const CellContext& cell, Rect rect, PaintList& list) = 0;
  virtual std::optional<CellAction> hit_test(const CellContext& cell, Rect rect, double x, double y) = 0;
};

// Built-in painter ids.
inline constexpr std::uint16_t kTextPainter = 0;
inline constexpr std::uint16_t kTreePainter = 1;
inline constexpr std::uint16_t kBarPainter = 2;
inline constexpr std::uint16_t kSignedBarPainter = 3;
inline constexpr std::uint16_t kSignedTextPainter = 4;

class TextPainter : public CellPainter {
 public:
  explicit TextPainter(bool signed_colour = false) : signed_(signed_colour) {}
  void paint(const CellContext& cell, Rect rect, PaintList& list) override;
  std::optional<CellAction> hit_test(const CellContext&, Rect, double, double) override { return std::nullopt; }

 private:
  bool signed_;
};

class TreeColumnPainter : public CellPainter {
 public:
  bool whole_cell = false;
  void paint(const CellContext& cell, Rect rect, PaintList& list) override;
  std::optional<CellAction> hit_test(const CellContext& cell, Rect rect, double x, double y) override;
};

class BarPainter : public CellPainter {
 public:
  explicit BarPainter(bool signed_bar) : signed_(signed_bar) {}
  void paint(const CellContext& cell, Rect rect, PaintList& list) override;
  std::optional<CellAction> hit_test(const CellContext&, Rect, double, double) override { return std::nullopt; }

 private:
  bool signed_;
};

using PainterMap = std::unordered_map<std::uint16_t, std::unique_ptr<CellPainter>>;

namespace cell_painters {
// The standard registry: ids 0 to 4, each a fresh instance.
PainterMap with_defaults();
// The cell text: the value formatted by the column's number format.
std::string cell_text(const CellContext& cell);
}  // namespace cell_painters

// ---------------------------------------------------------------------------
// Rows

// The rows of a grid in one of three forms: its own editable tree, or a
// tree or pivot result shared with the builder. The row tree is the tree of
// whichever form is present; the pivot columns exist only in the pivot form.
struct RowSource {
  enum class Form : std::uint8_t { Tree, SharedTree, SharedPivot };
  Form form = Form::Tree;
  std::shared_ptr<TreeBase> own_tree;           // Tree (owned, editable)
  std::shared_ptr<const TreeBase> shared_tree;  // SharedTree
  std::shared_ptr<const PivotBase> shared_pivot;  // SharedPivot

  const TreeBase& tree() const;
  const PivotBase* pivot() const;
  // The grid's own editable tree: the plain Tree form only.
  TreeBase* editable_tree() { return form == Form::Tree ? own_tree.get() : nullptr; }
};

// ---------------------------------------------------------------------------
// Events, drags, animation records (the state the frame reads)

struct TableEvent {
  struct Toggled { std::string key; bool expanded = false; };
  struct RowPressed { std::string key; };
  struct CellPressed { std::string key; std::string column; };
  struct CellClaimed { std::string key; std::uint32_t value = 0; std::uint64_t column = 0; };
  struct RowMoved { std::string key; std::string parent; std::uint64_t index = 0; };
  struct ColumnMoved { std::string key; std::uint64_t index = 0; };
  struct ColumnResized { std::string key; float width = 0; };
  struct HeaderClicked { std::string key; };
  std::variant<Toggled, RowPressed, CellPressed, CellClaimed, RowMoved, ColumnMoved, ColumnResized, HeaderClicked> v;
};

struct CellHit {
  std::string key;
  std::uint64_t column = 0;
  CellAction action;
  friend bool operator==(const CellHit&, const CellHit&) = default;
};

enum class RowDragMode : std::uint8_t { KeepParent, Free };

struct RowDragTarget {
  bool into = false;  // Between (false) or Into `node`
  NodeId node = 0;
};

struct RowDrag {
  RowDragTarget target;
  std::string key;
  NodeId node = 0;
  double press_x = 0, press_y = 0;
  double x = 0, y = 0;
  std::uint64_t slot = 0;
  float grab = 0;
  bool started = false;
};

struct DropPreview {
  enum class Phase : std::uint8_t { Outside, Inside };
  Phase phase = Phase::Outside;
  std::uint64_t slot = 0;
  std::optional<NodeId> excluded;
  double x = 0, y = 0;
  float grab = 0;
};

struct ColumnDrag {
  struct Move {
    NodeId node = 0;
    std::uint64_t index = 0;
    double press_x = 0, press_y = 0;
    double x = 0, y = 0;
    float grab = 0;
    bool started = false;
  };
  struct Resize {
    std::vector<float> widths;
    std::vector<NodeId> leaves;
    NodeId node = 0;
    double press_x = 0;
  };
  std::variant<Move, Resize> v;
};

struct Sweep {
  NodeId node = 0;
  float amount = 0, start = 0, target = 0, elapsed = 0, amplitude = 0, duration = 0;
  bool closing = false;
  std::uint8_t kind = 1;
};

struct Ghost {
  bool anchored = false;
  NodeId anchor = 0;
  NodeId node = 0;
  float y = 0;
  float offset = 0;
  float alpha = 1;
  std::uint16_t depth = 0;
};

// A sweep seen against the current rank (the row window and the row walk
// read these).
struct SweepRange {
  NodeId node = 0;
  std::uint64_t first_row = 0;
  std::uint64_t end_row = 0;
  std::uint64_t extra_row = 0;
  float start_y = 0;
  float height = 0;
  float shown_end = 0;
  float extra = 0;
  float held = 0;
  bool closing = false;
  std::uint8_t kind = 1;
};

// ---------------------------------------------------------------------------
// Geometry and fitting records

// One column of a layout (`ColumnSpan` in the grid vocabulary; the name is
// taken by the width helpers of table/geometry.hpp).
struct LayoutSpan {
  float x = 0;
  float width = 0;
  NodeId leaf = 0;
  friend bool operator==(const LayoutSpan&, const LayoutSpan&) = default;
};

struct LevelButtons {
  bool present = false;
  Rect collapse;
  Rect expand;
};

using order::TextMeasure;
struct FitGroup {
  std::string key;
  std::vector<TextMeasure> measures;
  float floor = 40.0f;
};
struct FitSample {
  std::optional<std::uint64_t> token;
  std::vector<FitGroup> groups;
  std::uint64_t sequence = 0;
};

// ---------------------------------------------------------------------------
// Display list

struct LabelKey {
  NodeId node = 0;
  std::uint64_t column = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const LabelKey&, const LabelKey&) = default;
};
struct LabelKeyHash {
  std::size_t operator()(const LabelKey& k) const;
};

// One recorded drawing step; fixed size, no strings (texts live in labels).
struct DisplayOp {
  enum Kind : std::uint32_t {
    Fill = 0,         // fill_rect(rect, colour)
    Fill2 = 1,        // hairline(rect, colour): the second filled form
    Rounded = 2,      // fill_rounded_rect(rect, radii, colour)
    Bordered = 3,     // bordered_rounded_rect(rect, width, radii, colour2, colour)
    CellText = 4,     // label_cache[key] at (x, y), clip, colour
    HeaderText = 5,   // header_labels[header_node] at (x, y), clip, colour
    Icon = 6,         // icon(name, rect, clip, colour)
    PassThrough = 7,  // embed(word32, rect, nullptr)
    Picture = 8,      // image(word, rect, clip, width (radius), colour.a)
    LayerRounded = 9,
    LayerBordered = 10,
  };
  std::uint32_t kind = Fill;
  ui_paint::Rgba colour;   // fill, text or icon colour
  ui_paint::Rgba colour2;  // border colour
  Rect rect;
  Rect clip;
  Radii radii{};
  float width = 0;  // border width, picture radius
  float x = 0, y = 0;
  LabelKey key;
  NodeId header_node = 0;
  std::string_view icon;  // static names only
  std::uint64_t word = 0;
  std::uint32_t word32 = 0;
};

using LabelCache = std::unordered_map<LabelKey, ui_core::Label, LabelKeyHash>;

// Where the rows stood on screen before a change; the animation starts
// them from there.
struct LayoutSnapshot {
  struct AreaEnd {  // where the shown part of a sweep's area ends
    bool found = false;
    NodeId node = 0;
    float distance = 0;  // below that row's layout y
    NodeId parent = 0;
    std::uint64_t row = 0;
    float area_start = 0;
    float shown = 0;
  };
  struct WindowRow {
    std::uint64_t row = 0;
    NodeId node = 0;
    std::uint16_t depth = 0;
  };
  bool gap_on = false;
  std::uint64_t gap_row = 0;
  std::vector<SweepRange> ranges;
  std::vector<AreaEnd> ends;
  std::vector<WindowRow> window;
  std::unordered_map<NodeId, std::pair<float, float>> positions;  // (drawn y, base y)
  std::unordered_set<NodeId> masked;
  std::unordered_map<NodeId, float> ghost_y;
  std::unordered_map<NodeId, float> ghost_alpha;
  float row_height = 0;
  float scroll = 0;
};

// Pending deferred toggles (the host replaces the rows to end it).
struct Deferral {
  LayoutSnapshot snapshot;
  std::vector<std::pair<std::string, bool>> changes;
  std::uint64_t generation = 0;
  std::uint64_t token = 0;
  bool reported = false;
};

// ---------------------------------------------------------------------------
// Reprojection: the visible-row index of a deferred expansion, built off the
// frame thread and installed by the grid that asked for it

// What a worker needs to build the index of the grid's current expansion:
// shared, immutable handles only (the view state copies its collapsed keys
// before it changes them again).
struct ReprojectionRequest {
  std::uint64_t id = 0;          // the grid's request number, from 1
  std::uint64_t token = 0;       // the deferral window it was asked in
  std::uint64_t generation = 0;  // the view state's expansion generation
  std::shared_ptr<const TreeBase> tree;
  std::shared_ptr<const KeySet> collapsed;
};

// A finished reprojection: the index built for one request. After the grid
// adopts it, `rank` holds the index it replaced, so that the caller can drop
// that off the frame thread too.
struct Reprojection {
  std::uint64_t id = 0;
  std::uint64_t token = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<const TreeBase> tree;  // the rows it was built for (identity)
  std::optional<Rank> rank;
};

// Builds the index a request asks for. Any thread: it reads only the
// request's shared handles.
Reprojection reproject(const ReprojectionRequest& request);

// ---------------------------------------------------------------------------
// Frame records (the frame's own working values; kept in the grid between
// frames only so that a steady frame reuses their storage)

namespace frame {

struct CellSpan {
  std::uint64_t first_row = 0, last_row = 0;
  std::uint64_t first_column = 0, last_column = 0;
};

struct Prep {
  std::vector<LayoutSpan> layout;
  float header_height = 0;  // band + levels x header row height
  Rect body;
  float content_width = 0;
  std::size_t frozen_count = 0;
  float frozen_edge = 0;
  std::optional<std::uint64_t> hover_row;
  std::optional<NodeId> selected_node;
  std::optional<CellSpan> cell_span;
  std::optional<std::uint64_t> hover_column;
  // Row drag values.
  bool dragging = false;
  bool drop_into = false;
  NodeId into_node = 0;
  NodeId drag_node = 0;
  float drag_y = 0;
  std::optional<std::uint16_t> drop_depth;  // a Between drag's drop place depth
  std::optional<std::uint16_t> into_depth;
  std::unordered_map<NodeId, float> frame_offsets;
  std::unordered_set<NodeId> moved_leaves;
  std::vector<std::size_t> paint_order;
  std::vector<RowRange> row_ranges;
  std::vector<NodeId> leaves;
  std::vector<RowRange> merged;
  std::vector<std::uint64_t> far_rows;
  std::vector<SweepRange> sweep_ranges;
  table::RowWindowScratch window_scratch;
};

struct PaintRow {
  std::uint64_t kind = 1;  // 0 ghost, 1 live row, 2 the dragged row
  std::uint64_t row = 0;
  NodeId node = 0;
  std::uint16_t depth = 0;
  bool clipped = false;
  float clip_top = 0, clip_bottom = 0;
  float y = 0;
  float alpha = 1;
  float dx = 0;
};

// Storage a frame reuses: the preparation, the paint list of rows, the
// overlay, the painters' scratch list and the pruning key list.
struct Scratch {
  Prep prep;
  std::vector<PaintRow> rows;
  std::vector<VisibleRow> walked;  // one run of ranked rows of the row walk
  Rank::WalkPath walk_path;
  std::vector<DisplayOp> overlay;
  PaintList cell_ops;
  std::vector<LabelKey> used_labels;
  std::vector<NodeId> header_order;
  std::vector<NodeId> extent_leaves;
};

}  // namespace frame

// ---------------------------------------------------------------------------
// The grid

struct Table {
  // Rows and their index
  std::optional<RowSource> rows;
  RankKeeper rank_keeper;  // holds `rank`; its refreshes are `rank_builds`
  bool rank_valid = false;
  std::uint64_t rank_generation = 0;
  std::vector<VisibleRow> visible_rows;
  std::optional<std::uint64_t> deferral_open;
  std::optional<Deferral> deferral;
  std::unordered_map<NodeId, std::uint32_t> deferred_expanded;
  std::optional<std::string> pending_toggle;
  // Where the caret of `pending_toggle` was pressed: 3 px of travel from
  // there turn the press into movement and drop the toggle.
  std::pair<double, double> pending_toggle_at{0, 0};
  // Present while the host builds expansions off the frame thread
  // (`offload_expansion`): the last request handed out and the one the grid
  // waits for, with the expansion generation it was asked for.
  struct ReprojectionState {
    std::uint64_t issued = 0;
    std::optional<std::uint64_t> pending;
    std::uint64_t generation = 0;
  };
  std::optional<ReprojectionState> reprojection;

  // Header and columns
  HeaderTree header;
  std::vector<ui_core::Label> header_labels;
  PainterMap painters = cell_painters::with_defaults();
  std::optional<std::pair<std::string, bool>> sort;  // (column key, descending)
  struct DragOptions {
    bool movable = false;
    bool resizable = false;
  };
  std::optional<DragOptions> column_drag_options;
  std::uint64_t frozen_columns = 0;
  std::optional<float> first_column_pad;
  std::vector<std::optional<std::vector<NodeId>>> fit_queue;
  std::uint64_t fit_requested = 0;
  std::uint64_t fit_applied = 0;
  bool fit_paused = false;
  bool fit_tree_column = false;
  std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> tree_fit_mark;

  // Shared user state
  ViewState view;

  // Geometry and metrics
  Rect rect;
  float row_height = 26.0f;
  float header_row_height = 28.0f;
  float header_band = 0.0f;
  text_engine::Metrics text_metrics{13.0f, 18.0f};
  std::uint16_t header_weight = 600;
  std::uint16_t strong_weight = 600;
  std::uint16_t emphasis_weight = 500;
  float tree_column_width = 220.0f;
  std::uint64_t row_window_extra = 200;
  float selection_inset = 0.0f;
  float scrollbar_width = 10.0f;
  float scrollbar_thickness = 4.0f;
  float scrollbar_inset = 2.0f;
  ui_core::Scroll scroll_y;
  ui_core::Scroll scroll_x;
  float pixel_scale = 1.0f;

  // Options
  bool scrollbar_gutter = false;
  bool horizontal_scroll = false;
  // While the horizontal bar shows, it has a band of its own along the
  // grid's foot: the rows end above it (and scroll to their last above it)
  // instead of running under the bar.
  bool hbar_band = false;
  bool stretch_columns = false;
  bool cell_mode = false;
  bool header_rule = true;
  bool header_fill = false;
  bool zebra = false;
  bool row_lines = false;
  bool column_lines = false;
  bool defer_toggles = false;
  std::uint8_t reveal_mode = 2;
  std::optional<RowDragMode> row_drag_mode;
  bool drop_into_groups = false;
  bool drag_rows_only = false;

  // Pointer and presses
  std::optional<std::pair<double, double>> pointer;
  struct HeaderPress {
    bool armed = false;
    NodeId node = 0;
    double x = 0, y = 0;
  } header_press;
  struct LastClick {
    bool armed = false;
    NodeId node = 0;
    std::uint64_t time_ms = 0;
  } last_click;
  struct LevelPress {
    bool expand = false;
    double x = 0, y = 0;
  };
  std::optional<LevelPress> level_press;
  bool cell_drag = false;
  ui_core::Scrollbar vbar{0, 0, 1};
  ui_core::Scrollbar hbar{0, 0, 0};
  float scrollbar_alpha = 0.0f;
  bool scrollbar_wanted = false;  // the pointer is inside the grid
  float scrollbar_fade_scale = 1.0f;
  float header_hover = 0.0f;

  // Drags
  std::optional<RowDrag> row_drag;
  std::optional<DropPreview> drop_preview;
  std::optional<ColumnDrag> col_drag;

  // Animation
  std::unordered_map<NodeId, float> row_offsets;
  std::unordered_map<NodeId, float> column_offsets;
  std::unordered_map<NodeId, float> fades;
  std::unordered_map<NodeId, float> row_alpha;
  std::vector<Ghost> ghosts;
  std::vector<Sweep> sweeps;
  std::optional<NodeId> landing_row;
  float landing_dx = 0.0f;

  // Frame caches
  std::vector<DisplayOp> display_list;
  LabelCache label_cache;
  std::optional<std::pair<std::string, std::optional<NodeId>>> selection_cache;
  std::optional<std::string> last_trace;
  frame::Scratch scratch;  // reused storage of the frame, no state

  // --- construction and rows (grid.cpp) ---
  static Table make();  // `new`: every default above
  // Installs the grid's own tree with its one-level header.
  void set_columns(std::unique_ptr<TreeBase> tree);
  // Host-installed forms; the header comes from the pivot for pivots.
  void set_shared_tree(std::shared_ptr<const TreeBase> tree);
  void set_shared_pivot(std::shared_ptr<const PivotBase> pivot);

  const TreeBase* tree() const { return rows ? &rows->tree() : nullptr; }
  const Rank* rank() const { return rank_keeper.rank(); }
  std::uint64_t rank_builds() const { return rank_keeper.refreshes(); }
  std::uint16_t header_levels() const { return header.depth > 1 ? header.depth : 1; }
  float header_height() const;
  float body_top() const { return rect.y + header_height(); }
  // The rows' height: under the header, above the horizontal bar's band.
  float body_height() const;
  float content_width() const;
  // The columns are wider than the grid: the horizontal bar shows.
  bool hbar_shown() const;
  // The slot rows are pushed down from, when a gap is open.
  std::optional<std::uint64_t> gap_slot() const;
  std::optional<NodeId> excluded_node() const;

  // --- one row or one point ---
  void reveal(std::string_view key);
  std::optional<Rect> row_rect(std::string_view key);
  void land_row(std::string_view key, float x, float y);
  void set_row_alpha(std::span<const std::pair<std::string, float>> alphas);
  std::optional<CellHit> cell_at(std::uint64_t row, NodeId node, std::uint16_t depth, double x, double y);
  std::optional<CellHit> hit_cell(double x, double y);

  // The painter of a header leaf (never null: the default painter).
  CellPainter& painter_for(NodeId leaf);
  std::uint16_t painter_id(NodeId leaf) const;
  // The cell context of (node, leaf) without the frame's hover flags.
  CellContext cell_context(const TableStyle& style, NodeId node, std::uint16_t depth, std::uint64_t row,
                           std::uint64_t column, NodeId leaf, bool expanded) const;

  // --- header geometry and fitting (grid_geometry.cpp) ---
  float leaf_width(NodeId leaf) const;
  std::vector<LayoutSpan> column_layout() const;
  // The header leaves in display order into `out` (storage reused).
  void leaves_into(std::vector<NodeId>& out) const;
  // The same into `out` (its storage reused); `leaves` is scratch.
  void column_layout_into(std::vector<LayoutSpan>& out, std::vector<NodeId>& leaves) const;
  std::vector<LayoutSpan> clip_columns(std::vector<LayoutSpan> layout, bool clip_right) const;
  std::optional<std::pair<std::uint64_t, std::string>> column_at_x(double x) const;
  LevelButtons level_buttons(std::span<const LayoutSpan> layout) const;
  std::uint8_t level_button_at() const;
  void set_column_width(NodeId node, float width);
  std::optional<FitSample> fit_sample();
  // Takes a measured fit (a sample from `fit_sample`, measured here or on a
  // worker). A result outside (fit_applied, fit_requested], or made for
  // another deferral token, is refused and leaves the widths alone (the
  // latter asks for its columns again). True when a stored width changed.
  bool apply_fit(const fit::Result& r);
  // Leading top-level non-pivot leaves of `leaves`, at most `frozen_columns`.
  std::size_t frozen_run(std::span<const NodeId> leaves) const;

  // --- row upkeep and toggles (grid_rows.cpp) ---
  void ensure_rows();
  bool toggle(std::string_view key);
  void expand_level();
  void collapse_level();
  std::optional<TableEvent> pointer_up();
  // Marks every group of the tree collapsed in the view state and shows it
  // at once (a pending deferral is dropped: its toggles are superseded).
  void collapse_all();

  // --- reprojection (grid_reproject.cpp) ---
  // With a token: expands and level toggles on shared rows are deferred in
  // that window and their index is asked for through
  // `reprojection_request`. Without: the window closes, and a pending
  // deferral is dropped so the next upkeep rebuilds here.
  void offload_expansion(std::optional<std::uint64_t> token);
  // The request for the current expansion while a deferral is pending and
  // that expansion was not asked for yet; none otherwise.
  std::optional<ReprojectionRequest> reprojection_request();
  // The request the grid still waits for (its deferral pending), if any.
  std::optional<std::uint64_t> reprojection_pending() const;
  // Installs a finished index when it answers the pending request for the
  // current expansion of the same rows; the deferral ends and the rows
  // animate from where they stood before its first toggle, as a toggle here
  // would have. False, and nothing changes, for any other result.
  bool adopt_reprojection(Reprojection& finished);

  // --- frame (grid_frame.cpp) and display list (grid_display.cpp) ---
  void paint(FontSystem& fonts, const TableStyle& style, float scale);
  void draw(ui_paint::Paint& painter) const;
  void prune_labels();
  std::vector<SweepRange> sweep_ranges() const;

  // --- row animation and reload (grid_anim.cpp) ---
  LayoutSnapshot snapshot();
  // `old_rank`: the index before the change, for the same tree (or null).
  void animate_rows(LayoutSnapshot snap, bool suppress_sweeps, const Rank* old_rank,
                    std::optional<RankKeeper::ChangeLog> log);
  void reload();
  void show_drop_preview(std::optional<NodeId> excluded, double x, double y, std::uint64_t slot, float grab);
  void move_drop_preview(double x, double y, std::uint64_t slot, float grab);
  // One frame of every moving value; true while something still moves.
  bool tick(float dt);

  // --- pointer (grid_pointer.cpp) ---
  std::optional<TableEvent> pointer_down(double x, double y, std::uint64_t time_ms, bool fit_all);
  // Whether (x, y) should show the column-resize cursor: over the resize
  // grip of a resizable column edge in the header cells, or while a column
  // is being resized.
  bool cursor_at(double x, double y) const;
  std::optional<std::string> row_at_y(double x, double y);
  bool pointer_move(double x, double y);
  Rect hbar_track() const;
  Rect vbar_track() const;
  // Installs a new own tree and slides kept rows from their old places.
  void set_model(std::unique_ptr<TreeBase> tree);
  float row_opacity(std::string_view key) const;  // the host-facing `row_alpha` lookup
  void scroll_x_by(float delta);

  // --- column dragging (grid_columns.cpp) ---
  struct ColumnSiblings {
    std::vector<std::pair<float, float>> spans;  // (x, width) per sibling
    NodeId parent = 0;
    std::size_t index = 0;
    std::size_t first_movable = 0;
  };
  std::optional<ColumnSiblings> column_siblings(NodeId node, std::span<const LayoutSpan> layout) const;
  std::optional<TableEvent> finish_column_drag(bool cancel);

  // --- row dragging (grid_row_drag.cpp) ---
  bool row_draggable(NodeId node) const;
  void begin_row_drag();
  void track_row_drag();
  std::uint64_t slot_at_y(double y, float grab, bool keep, std::uint64_t current, std::uint64_t max) const;
  void shift_row_offsets(std::uint64_t from, std::uint64_t to, float delta, std::uint64_t gap);
  std::optional<drag::DropTarget> row_drop_target(const RowDrag& d) const;
  std::optional<TableEvent> finish_row_drag(bool cancel);
  void prepare_drag_rows();
  bool drag_over(double x, double y, float grab, std::optional<std::string_view> key);
  struct DropPlace {
    std::string parent;
    std::uint64_t index = 0;
    friend bool operator==(const DropPlace&, const DropPlace&) = default;
  };
  std::optional<DropPlace> finish_drag_over();

  // A header press helper of the pointer handlers.
  bool column_changed(double x, bool by_position, std::uint64_t position) const;

 private:
  void run_level_toggle(bool expand);
  bool deferral_applies(bool was_expanded, bool level) const;
  void defer_change(bool level, bool expand, std::string_view key);
  // Snapshot, rank handed over with the change, rebuild or patch, animate.
  template <class Change>
  // `keep_old` false: the tree itself changed, so neither the old rank nor
  // the log may be read against it.
  void relayout(bool force_rebuild, bool suppress_sweeps, Change&& change, bool keep_old = true);
};

// The fitter's input form of a sample (each measure's extra width becomes
// the run's offset inside the cell).
fit::Sample to_fit_sample(const FitSample& s);
// Measures a sample with the shared font system; callable off the frame
// thread (the sample owns its texts).
fit::Result measure_fit(const FitSample& s, FontSystem& fonts);

namespace layout {
// Widths squeezed into `available` (none below min(minimum, own width)),
// then placed from 0 with edges rounded to device pixels; `scale` > 0.
std::vector<std::pair<float, float>> fit_spans(float available, std::span<const float> widths, float minimum,
                                               float scale);
}  // namespace layout

namespace header_nodes {
// Position of `key` among `parent`'s children; none when absent.
std::optional<std::size_t> child_position(const HeaderTree& header, NodeId key, NodeId parent);
// Not the root, the tree-column kind, no children.
bool is_empty_group(const HeaderTree& header, NodeId n);
}  // namespace header_nodes

// Converts the model's colour to the painter's.
inline ui_paint::Rgba to_paint(const Rgba& c) { return ui_paint::Rgba{c.r, c.g, c.b, c.a}; }
inline ui_paint::Rgba with_alpha(const Rgba& c, float a) { return ui_paint::Rgba{c.r, c.g, c.b, a < 0 ? 0.0f : a}; }

// Frame helpers, shared by the frame and the tests.
namespace frame {
// v x scale rounded half away from zero, over scale; v itself when scale <= 0.
float snap(float v, float scale);
// The hairline width: max(round(scale), 1) / scale.
float hairline_width(float scale);
// The trace text of one frame (also what is compared with `last_trace`).
std::string trace_line(const Table& t);
// Writes the trace line to `out` when it differs from `last_trace`.
bool write_trace(Table& t, std::FILE* out);
}  // namespace frame

}  // namespace table
