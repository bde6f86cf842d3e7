#pragma once
// `DataPane`: the SQL workbench of the Studio's Data section. A catalogue
// rail on the left (title, filter field, catalogue grid, schema and version
// lines), a work area (a band with three buttons, the editor card with the
// query tab row, Run, Explain, the active tab's editor and status footer,
// the results card with its grid, filter strip and footer of actions), an
// optional row dock on the right (the selected row, its history, three row
// actions) and a notice bar.
//
// Owned by the Studio's Data section and used on the frame thread only. It
// reads the `DataAdapter` only inside `sync` and speaks to it only through
// `outbox` (requests the Studio drains every frame) and `retired` (result
// snapshots it lets go of, dropped off the frame thread by the data slot).
// Never: read the adapter outside `sync`, drop a result snapshot on the frame
// thread, keep the font system, or lay out a label whose inputs did not
// change.
//
// Sources: pane.cpp (construction), metrics.cpp (metrics, look, captions,
// tab row style, icon buttons), grids.cpp (catalogue rail, enabled rules,
// selection, result commands, authored statements), sync.cpp, layout.cpp,
// prepare.cpp, draw.cpp, input.cpp (pointer, menus, wheel, overlay) and
// keys.cpp (keys, hover, tick).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agentdata-pane/adapter.hpp"
#include "agentdata/rail.hpp"
#include "pane-metrics/data_pane_metrics.hpp"
#include "table-ui/filter_strip.hpp"
#include "table-ui/grid.hpp"
#include "tabpane/paint.hpp"
#include "tabpane/query_tabs.hpp"
#include "text/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/search_field.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"

namespace agentdata_pane {

using pane_metrics::DataPaneMetrics;
using text_engine::FontSystem;
using ui_paint::Rect;

// The twelve icon buttons, by index.
enum ButtonIndex : std::size_t {
  kOpenInDefine = 0,
  kMore = 1,
  kDockToggle = 2,
  kRun = 3,
  kExplain = 4,
  kConfirm = 5,
  kCancel = 6,
  kDockClose = 7,
  kEditRow = 8,
  kRestore = 9,
  kDeleteRow = 10,
  kDismiss = 11,
};
inline constexpr std::size_t kButtonCount = 12;
// `relation_kind` of a result whose source the catalogue does not list.
inline constexpr std::uint8_t kUnlistedRelation = 0xFF;
// The status line while the service's catalogue is asked for again.
inline constexpr std::string_view kCatalogueRetrying =
    "The data store's catalogue could not be loaded \u2014 retrying\u2026";

enum class PaneFocus : std::uint8_t {
  NoFocus = 0,
  EditorFocus = 1,
  ResultsFilterFocus = 2,
  ResultsFocus = 3,
  CatalogueFilterFocus = 4
};

// A result footer button ("load-more", "delete-rows", "copy", "export").
struct ResultButton {
  std::optional<ui_core::Label> caption;
  bool right_aligned = false;
  std::uint8_t style = 0;  // the caption button kind the draw uses
  Rect rect;
  std::string key;         // empty for "load-more", else the id
  std::pair<float, float> metrics{16.0f, 6.0f};
  bool hovered = false, pressed = false, active = false, enabled = false;
  std::string id;
};

// One query tab's editor and what it shows.
struct TabEditor {
  std::unique_ptr<text::TextEditor> editor;
  std::optional<RelationName> relation;
  TabId id = 0;
  std::optional<std::uint64_t> seen_version;  // the prepare pass's last seen revision
};

// The row dock's record: the adapter's row, copied.
using DockRecord = DockRow;

// The query tab row's style: the tab header's metrics, the row painter's
// colours and the room the layout keeps free right of the tabs.
struct TabStyle {
  tabpane::TabMetrics tabs;
  tabpane::RowStyle row;
  ui_paint::Rgba hover_overlay{}, press_overlay{}, secondary_text{}, secondary_text_2{}, main_text{};
  float reserve = 0;
};

// The last row-history report: never sent, or (tab, optional row).
struct HistoryAsk {
  bool sent = false;
  TabId tab = 0;
  std::optional<std::size_t> row;
};

// The results filter last reported to the adapter.
struct SentView {
  bool set = false;
  ResultsFilter filter;
};

// The catalogue rail's row: a schema's relation with its kind and count.
struct RailItem {
  std::string schema;
  std::string relation;
  agentdata::RelationKind kind = agentdata::RelationKind::Table;
  std::optional<std::int64_t> rows;
};
using RailTree = table::Tree<RailItem>;

// Paints the catalogue rail's cells (the tree column of the rail grid).
class CatalogueCell final : public table::CellPainter {
 public:
  std::vector<std::pair<std::string, std::string>> badges;  // (schema, badge text)
  ui_paint::Rgba muted{};
  float icon = 14, indent = 12, gap = 10, count_width = 48;

  void paint(const table::CellContext& cell, Rect rect, ui_paint::PaintList& list) override;
  std::optional<table::CellAction> hit_test(const table::CellContext& cell, Rect rect, double x, double y) override;
};
inline constexpr std::uint16_t kCataloguePainter = 40;

// The tip under the pointer: state 0 pending, 1 shown, 2 none.
struct Tip {
  std::string text;
  Rect anchor;
  float timer = 0;
  std::uint8_t state = 2;
  float delay = 0.5f;
  float gap = 8.0f;
  std::optional<ui_core::Label> label;
  std::string laid_out;
};

// The key events the Studio's Data section hands the pane.
struct PaneKey {
  enum class Kind : std::uint8_t {
    Insert, Enter, Backspace, Delete, Indent, Unindent, Escape, Motion, SelectAll, Copy, Cut, Redo, Undo, Run,
    Explain
  };
  enum class Move : std::uint8_t { Left, Right, Up, Down, Home, End };
  Kind kind = Kind::Escape;
  std::string text;  // Insert only
  Move motion = Move::Left;
  bool extend = false;

  static PaneKey insert(std::string t) { return {Kind::Insert, std::move(t), Move::Left, false}; }
  static PaneKey of(Kind k) { return {k, {}, Move::Left, false}; }
  static PaneKey move(Move m, bool extend) { return {Kind::Motion, {}, m, extend}; }
};

// Paints one icon button over the given background (linear): a plate when
// enabled and on, hovered or pressed; the icon inset by a fifth of its width.
void paint_icon_button(ui_paint::Paint& painter, const ui_paint::IconButton& button, const ui_paint::Palette& palette,
                       const ui_paint::Linear& background);

// Rectangle hit test of the pane: a non-empty rectangle, all four edges in.
inline bool inside(const Rect& r, float x, float y) { return r.width > 0 && r.height > 0 && r.contains(x, y); }

// Two results filters ask for the same rows.
inline bool same_filter(const ResultsFilter& a, const ResultsFilter& b) {
  return a.text == b.text && a.columns == b.columns && a.level == b.level;
}

// The rail's version lines of a schema's versions: "Versions", drafts
// before applied versions, newest first, four at most, then a count of the
// rest.
std::vector<std::string> version_lines_for(std::vector<agentdata::Migration> versions);

// The caption the catalogue filter accepts: U+0020 and above, outside
// U+007F..U+009F.
bool filter_accepts(char32_t c);

class DataPane {
 public:
  // ---- geometry and style
  Rect bounds;
  DataPaneMetrics metrics = DataPaneMetrics::preset(1);
  float paint_scale = 1.0f;
  TabStyle tab_style;
  Rect rail_band, rail_info, main_band, editor_card, tab_strip, editor_text, editor_footer, results_card,
      results_footer, dock_band, dock_body, dock_footer, notice_bar;
  std::vector<Rect> cramped_regions;
  ui_core::Splitter rail_split, dock_split, editor_split;

  // ---- widgets
  table::Table catalogue_grid = table::Table::make();
  ui_core::SearchField<std::string> catalogue_filter;
  mutable tabpane::QueryTabStrip tab_row;  // its painter keeps paint-time marks
  std::vector<TabEditor> tab_editors;
  std::vector<TabId> tab_order;
  table::Table results_grid = table::Table::make();
  table::FilterStrip results_filter;
  table::Table dock_grid = table::Table::make();
  std::array<ui_paint::IconButton, kButtonCount> icon_buttons{};
  std::vector<ResultButton> result_actions;
  ui_core::Menu menu;
  std::vector<ui_core::Label> menu_labels;
  std::vector<std::pair<std::uint64_t, std::string>> host_menu;  // (entry id, label) from the host
  // Why the host cannot serve Open in Define now: while set, the button is
  // disabled and the reason is its tip; none leaves it enabled.
  std::optional<std::string> define_reason;

  // ---- labels
  std::optional<ui_core::Label> title_label, filter_placeholder, relation_caption, relation_name_label, run_label,
      run_shortcut_label, explain_label, status_label, confirm_label, row_count_label, empty_label,
      dock_title_label, history_title_label, edit_row_label, restore_label, delete_row_label, enlarge_hint_label,
      dock_empty_label, notice_label;
  std::vector<ui_core::Label> info_lines, history_lines;
  // The rail list's line while the catalogue is asked for again and lists
  // nothing yet, wrapped to the rail.
  std::vector<ui_core::Label> catalogue_note_lines;
  // The status line's lines after its first: a status wider than the
  // footer (a failed statement's message) wraps onto them, the footer
  // growing to hold them, instead of being cut at the edge.
  std::vector<ui_core::Label> status_more;

  // ---- copies of the adapter (written by `sync`)
  std::optional<std::uint64_t> seen_revision;
  std::optional<std::array<std::uint64_t, 8>> seen_parts;
  std::optional<agentdata::Catalogue> catalogue;
  std::optional<RelationName> selected_relation;
  std::vector<agentdata::Migration> relation_versions;
  std::vector<std::string> version_lines;
  agentdata::AccessLevel access_level = agentdata::AccessLevel::Viewer;
  agentdata::AccessLevel tab_level = agentdata::AccessLevel::Viewer;     // the active tab's schema
  agentdata::AccessLevel source_level = agentdata::AccessLevel::Viewer;  // the result's source schema
  std::optional<TabId> active_tab;
  std::uint8_t tab_phase = 0xFF;
  bool write_running = false;
  std::optional<std::vector<std::string>> key_columns;
  std::optional<RelationName> result_source;
  // The result source's kind byte (0 table, 1 view, 2 system table), or
  // kUnlistedRelation when the catalogue does not list the source (a WITH
  // query's name, a relation that does not exist): it has no kind to name.
  std::uint8_t relation_kind = 0;
  std::optional<std::uint64_t> relation_rows;
  std::optional<std::string> result_message;
  std::optional<std::string> last_write;
  std::optional<ResultSort> result_sort;
  std::string status_line;
  SharedRows rows_handle;
  SharedProjection projection_handle;
  std::optional<TabId> shown_tab;  // the tab whose snapshots the results grid shows
  std::vector<Retired> retired;
  TabId pending_tab = 0;
  std::uint64_t pending_estimate = 0;
  std::optional<std::string> pending_sql;
  std::optional<DockRecord> dock_row;
  std::vector<agentdata::HistoryEntry> row_history;
  bool history_loading = false;
  std::vector<std::string> notices;
  std::uint8_t link = 0xFF;
  bool catalogue_retrying = false;  // the service's catalogue is being asked for again
  std::uint64_t tabs_generation = 0, results_generation = 0, dock_generation = 0;

  // ---- catalogue rail
  std::vector<agentdata::RailRow> rail_entries;
  std::string applied_filter;
  std::uint64_t rail_generation = 0;
  std::vector<std::pair<std::string, std::string>> schema_badges;
  bool catalogue_painter_stale = true;
  struct CellLook {
    std::uint32_t colour = 0;
    float icon = 0, indent = 0, gap = 0, count = 0;
    friend bool operator==(const CellLook&, const CellLook&) = default;
  };
  std::optional<CellLook> catalogue_look;

  // ---- interaction
  PaneFocus focus = PaneFocus::NoFocus;
  bool window_focused = true;
  bool pressed_in_catalogue = false, pressed_in_editor = false, pressed_in_results = false;
  std::pair<double, double> press_point{0, 0};
  std::pair<double, double> pointer{-10000, -10000};
  std::vector<std::size_t> selected_rows;
  std::optional<std::size_t> inspected_row;
  HistoryAsk last_history_ask;
  SentView sent_view;
  bool notice_is_alert = false;
  Tip tip;
  bool menu_press_closed = false;
  float filter_fade = 0;
  std::uint64_t clock_ms = 0;  // advanced by `tick`; the filter strip's key times

  // ---- change flags
  bool layout_changed = true;
  bool texts_changed = true;
  bool dirty = false;
  bool needs_paint = true;
  bool dock_rows_stale = true;
  bool history_stale = true;

  // ---- outgoing
  std::vector<DataAsk> outbox;

  // ---- caches of the prepare pass
  struct Caches {
    std::vector<std::string> info_texts;
    float info_width = -1;
    bool catalogue_note = false;
    float catalogue_note_width = -1;
    std::string status_text;
    float status_width = -1;
    // The status as the layout wrapped it: its lines at `wrap_width`, and
    // how many of them the footer shows (the last shown one ends with "…"
    // when the rest does not fit).
    std::string wrap_text;
    float wrap_width = -1;
    std::vector<std::string> wrap_lines;
    std::size_t wrap_shown = 1;
    std::string confirm_text;
    std::string count_text;
    std::string empty_text;
    std::string title_text, subtitle_text;
    std::size_t notice_count = ~std::size_t{0};
    float notice_width = -1;
    std::size_t history_count = ~std::size_t{0};
    bool history_loading = false;
    float history_width = -1;
    std::optional<std::pair<bool, std::size_t>> dock_rows;  // (inspected, field count) installed
    std::vector<std::pair<std::size_t, std::size_t>> history_spans;  // per entry: (first line, line count)
    std::uint64_t labels_laid_out = 0;  // every label layout of the pass counts here
  } cache;
  std::vector<std::pair<Rect, Rect>> tab_rects;  // per tab: its rectangle and close mark
  table::StripGrid strip_grid;
  std::vector<table::NodeId> strip_leaves;
  std::vector<table::LayoutSpan> strip_layout;
  std::vector<table::NodeId> strip_key_node;  // the leaf each strip column's name was made for
  // The active editor's statement kind, kept per (tab, editor revision): the
  // enabled rules and the status line ask every frame.
  std::optional<std::pair<TabId, std::uint64_t>> kind_key;
  agentdata::StatementKind kind_value = agentdata::StatementKind::Empty;
  std::uint64_t classify_runs = 0;
  bool filter_edited = true;  // the catalogue filter's text may differ from the applied one
  struct FrameKeys {
    std::optional<std::array<std::uint64_t, 4>> info, band, count;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> editor;  // (tab, revision) last shaped
    float editor_w = -1, editor_h = -1;
    // The scroll offsets (vertical, sideways) the view was last laid out at.
    std::pair<float, float> editor_scroll{-1, -1};
    bool highlight_pending = false;
    Rect tab_bounds{-1, -1, -1, -1};
    float tab_close = -1;
    // Each tab's width when its caption was last fitted: a caption re-measured
    // in another style (a look change before the first prepare restyles with
    // the default style) changes its tab's width and must be fitted again.
    std::vector<float> tab_widths;
    std::uint64_t confirm = ~std::uint64_t{0};
  } keys;

  // ---- construction and look (pane.cpp, metrics.cpp)
  static DataPane make(FontSystem& fonts);  // `new`
  void set_metrics(const DataPaneMetrics& m, FontSystem& fonts);
  void apply_look(FontSystem& fonts);
  void relabel(FontSystem& fonts);
  static TabStyle build_tab_style(const DataPaneMetrics& m, const ui_paint::Palette& palette,
                                  const ui_paint::Linear& background);

  // ---- grid models and result actions (grids.cpp)
  void rebuild_catalogue();
  void refresh_enabled();
  // Sets or clears the Open in Define reason; true, with a repaint asked
  // for, only when the reason changed.
  bool set_define_reason(std::optional<std::string> reason);
  void sync_selection();
  void request_row_history();
  std::optional<std::string> tab_text_for(const std::string& schema, const std::string& relation) const;
  std::optional<DataAsk> result_command(std::string_view id) const;
  std::optional<DataAsk> author_delete(const std::vector<std::size_t>& rows) const;
  std::optional<DataAsk> author_edit() const;
  std::optional<DataAsk> author_restore() const;
  bool tab_is_write(const TabEditor& e);
  agentdata::StatementKind active_kind();
  bool row_writes_allowed() const;
  const RowModel* shown_model() const;
  const TabEditor* active_editor() const;
  TabEditor* active_editor();

  // The status line's text and whether it is an alert (drawn in the
  // danger colour): the connection, the catalogue's retry, a tab's failure,
  // its phase, an authored write, else the last result's line.
  std::pair<std::string_view, bool> status_text();
  // The width the status line's text wraps at in an editor footer that wide.
  float status_wrap_width(float footer_width) const;

  // ---- frame operations
  void sync(const DataAdapter& adapter, FontSystem& fonts);
  void layout(Rect r, FontSystem& fonts);
  void prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale);
  void draw(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;

  // ---- pointer, menus, wheel (input.cpp)
  std::optional<DataAsk> pointer_down(double x, double y, bool shift, FontSystem& fonts);
  std::vector<DataAsk> pointer_up(double x, double y, FontSystem& fonts);
  void context_click(double x, double y);
  bool wheel(double x, double y, float lines);
  std::uint8_t cursor_at(double x, double y) const;
  bool pointer_leave();
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  bool focused_text() const;
  void set_focus(PaneFocus f);
  ui_core::MenuMetrics menu_metrics() const;

  // ---- keys, hover, tick (keys.cpp)
  bool key(const PaneKey& k, FontSystem& fonts);
  bool results_filter_key(const PaneKey& k, FontSystem& fonts);
  bool pointer_move(double x, double y, FontSystem& fonts);
  bool tick(float dt);

 private:
  void restyle_metrics(FontSystem& fonts);
  void take_press_buttons(std::initializer_list<std::size_t> which, float x, float y, bool& taken);
  bool release_button(std::size_t i, float x, float y);
  void end_filter_strip_edit();
  void fit_filter_strip(FontSystem& fonts);
  std::vector<DataAsk> choose_menu_item(const std::string& id);
  void open_schema_menu();
};

}  // namespace agentdata_pane
