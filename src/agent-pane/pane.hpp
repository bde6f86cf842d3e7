#pragma once
// The agent monitor pane (`AgentPane`): the body of the Studio's Run
// section. Five regions over four draggable splits -- the agents panel (a
// banner and the agents grid by folder), the selected agent's overview
// column, the state panel (the behaviour-tree chart with three header
// buttons), the details panel (Events, Memory and Properties tabs) and the
// notice strip -- and a floating layer with the pane's menu, its confirm
// dialog and a delayed tooltip.
//
// One plain record owned by the Run section and used on the frame thread
// only. Per frame the section calls, in order: `sync_feed` (copies what moved
// in the model), `layout`, `paint` (labels, rows, the text-preparation cycle,
// the grids), `paint_panels`, `chart_rect` / `paint_chart`, and later
// `paint_overlay`. Input comes through `pointer_*`, `context_click`, `wheel`
// and `key`, which answer `AgentAction`s the section applies to the model.
// The pane never changes the model itself, never blocks, and once a
// preparer is attached never shapes the overview or memory texts on the
// frame thread; values it gives up go to the preparer's retire thread.
//
// Sources: pane.cpp (construction, metrics, look, options, preparer, layout,
// tick), sync.cpp (the feed sync), prepare.cpp (per-frame preparation, cell
// painters, chart), text_prepare.cpp (off-thread text jobs), panels.cpp
// (panel painting), overlay.cpp (menu, dialog, tooltip), input.cpp (pointer,
// wheel, keys, menus, dialogs).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent-pane/adapter.hpp"
#include "agent-pane/text_prepare.hpp"
#include "pane-metrics/agent_pane_metrics.hpp"
#include "table-ui/grid.hpp"
#include "treechart/chart.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/popup.hpp"
#include "ui-core/prompt.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/scroll.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"

namespace agent_pane {

using ui_core::Label;
using ui_paint::Rect;

// The look the pane paints in: the palette, whether it is dark, and the
// eight token colour words of highlighted memory values.
struct AgentLook {
  ui_paint::Palette palette;
  bool dark = false;
  std::array<std::uint32_t, 8> tokens{};

  static AgentLook light();
  static AgentLook dark_look();
  // The look of a host's theme, with the host's dark test.
  static AgentLook of(const ui_paint::Theme& theme, bool dark);
};

// What the pane asks the Run section to do.
struct AgentAction {
  enum Kind : std::uint8_t {
    Select = 0,
    Pause = 1,
    Resume = 2,
    Restart = 3,
    Delete = 4,
    Review = 5,
    RefreshMemory = 6,
    DismissNotice = 7,
    HostVerb = 8,
  };
  std::uint8_t kind = Select;
  std::optional<std::string> text;  // agent id (0-5), host verb (8)
  std::size_t index = 0;            // notice index (7)
  friend bool operator==(const AgentAction&, const AgentAction&) = default;
};

using DialogSpec = ui_core::PromptSpec;

// The key events the Run section forwards.
struct AgentKey {
  enum Kind : std::uint8_t { Text, Enter, Escape, Backspace };
  Kind kind = Text;
  std::string text;
};
// A key's answer: handled, and the actions a finished dialog made.
struct KeyOutcome {
  bool handled = false;
  std::vector<AgentAction> actions;
};

// Per agent, for menus and dialogs.
struct AgentMenuRecord {
  std::string id;
  std::string name;
  std::optional<std::string> source_asset;
  bool paused = false;
  bool has_source = false;
  bool may_manage = false;
  bool may_operate = false;
  friend bool operator==(const AgentMenuRecord&, const AgentMenuRecord&) = default;
};

// The rows the two grids hold.
struct AgentGridRow {
  std::string id;
  std::vector<std::string> path;
  std::string label;
  bool paused = false;
  std::uint8_t state = 1;
};
struct MemoryGridRow {
  std::string key;  // dotted
  std::string label;
};

// A scrolling region with its own scrollbar.
struct ScrollView {
  ui_core::Scroll scroll;
  ui_core::Scrollbar bar;
  Rect viewport;
  Rect track;
  bool active = false;
  float visibility = 0;
  float speed = 1;

  // Viewport = r, track of width `bar_width` along its right edge.
  void set_rect(Rect r, float bar_width);
};

struct Tooltip {
  std::string text;
  Rect anchor;
  float elapsed = 0;
  std::uint8_t state = 2;  // 0 counting, 1 shown, 2 idle
  float delay = 0.5f;
  float gap = 8;

  void set_target(std::optional<std::pair<std::string, Rect>> target);
};

struct PendingConfirm {
  enum Kind : std::uint8_t { Restart = 0, Delete = 1, None = 2 };
  std::uint8_t kind = None;
  std::string agent_id;
};

struct MenuStyle {
  float item_height = 26, padding = 8, gap = 6, width = 200;
  ui_core::MenuMetrics metrics() const { return {item_height, padding, padding, width}; }
};

// One built row of the events list.
struct EventRowLabels {
  std::size_t row = 0;    // list position
  std::size_t event = 0;  // index into `events`
  Label title, time, detail;
};
struct PropertyRowLabels {
  Label name, value;
};

// Settings the grids' name-cell painters were built from.
struct AgentCellLook {
  std::array<table::Rgba, 3> status{};
  table::Rgba edge;
  float chip = 0, icon = 0, indent = 0, pad = 0;
  friend bool operator==(const AgentCellLook&, const AgentCellLook&) = default;
};
struct MemoryCellLook {
  float icon = 0, indent = 0, pad = 0;
  friend bool operator==(const MemoryCellLook&, const MemoryCellLook&) = default;
};

// The model's revisions as last synced.
struct SeenRevisions {
  std::uint64_t total = 0;
  std::array<std::uint64_t, 8> areas{};
};

class AgentPane {
 public:
  // ---- geometry and look ----
  Rect bounds{0, 0, 100, 100};
  AgentPaneMetrics metrics = AgentPaneMetrics::preset(1);
  float scale = 1;
  std::uint64_t look_generation = 0;
  std::uint8_t tab = 1;  // 0 Events, 1 Memory, 2 Properties

  // ---- splits ----
  ui_core::Splitter agents_split, detail_split, state_split, memory_split;

  // ---- widgets ----
  table::Table agents_table = table::Table::make();
  table::Table memory_table = table::Table::make();
  ui_core::SegmentStrip tab_strip = ui_core::SegmentStrip::with_len(3);
  ui_core::ListBox events_list = ui_core::ListBox::make(34);
  ui_core::TextField filter_input;
  treechart::TreeChart state_chart;
  ScrollView overview_scroll, memory_scroll, properties_scroll;
  // The "System Events" check: its label area is its second hit rect, its
  // toggled state whether system events are shown.
  ui_core::ToggleButton system_events_box;
  ui_paint::IconButton vertical_button, horizontal_button, properties_button, notice_close;
  Rect system_events_group;
  Rect notice_strip;
  Rect agents_panel, agents_rect, overview_panel, state_panel, details_panel, chart_content, tab_content;

  // ---- labels (empty slots are prepared before their next use) ----
  std::optional<Label> agents_title, state_title, tab_title, filter_placeholder, system_events_label, banner_label,
      notice_label, select_hint, empty_label, name_label, status_label, caption_label, preparing_label, failed_label,
      tooltip_label;
  std::string tooltip_label_text;
  std::vector<Label> menu_labels;
  std::vector<Label> dialog_lines;
  std::optional<Label> dialog_title;
  std::vector<Label> dialog_captions;
  std::vector<EventRowLabels> event_rows;
  std::pair<std::size_t, std::size_t> event_range{0, 0};
  float event_row_width = -1;
  std::map<std::size_t, PropertyRowLabels> property_rows;
  bool property_rows_valid = false;
  std::pair<float, float> property_columns{-1, -1};

  // ---- texts and copies of the model ----
  std::string banner_text;
  std::vector<std::string> notices;
  std::optional<std::string> selected_agent;
  std::vector<agent::AgentRow> agent_rows;
  std::uint64_t agent_rows_revision = 0;
  std::vector<AgentMenuRecord> agent_records;
  std::uint64_t agent_records_revision = 0;
  std::shared_ptr<const std::string> overview_name = std::make_shared<const std::string>();
  std::shared_ptr<const std::string> overview_description = std::make_shared<const std::string>();
  std::shared_ptr<const std::vector<OverviewSection>> overview_sections =
      std::make_shared<const std::vector<OverviewSection>>();
  std::uint64_t overview_revision = 0;
  std::uint64_t overview_changes = 0;
  std::vector<std::pair<std::string, std::string>> parameters;
  std::optional<std::string> chart_status;
  SharedDoc chart_document;
  std::uint64_t chart_revision = 0;
  std::vector<std::string> active_path;
  std::uint64_t active_path_revision = 0;
  std::shared_ptr<const std::vector<MemoryEntry>> memory_entries = std::make_shared<const std::vector<MemoryEntry>>();
  std::uint64_t memory_revision = 0;
  std::uint64_t memory_changes = 0;
  std::optional<std::size_t> selected_memory_entry;
  std::uint64_t memory_selection_revision = 0;
  std::string memory_time;
  std::vector<AgentEvent> events;
  std::uint64_t events_revision = 0;
  std::vector<std::size_t> visible_events;
  std::optional<SeenRevisions> seen_revisions;
  std::uint64_t filter_runs = 0;  // how often the events filter ran

  // ---- frame-thread texts (no preparer) ----
  SharedOverview inline_overview;
  float overview_width = 0;  // 0: build anew
  std::optional<TextBlock> inline_memory;
  struct InlineMemoryKey {
    std::optional<std::size_t> entry;
    float width = 0;
    std::uint64_t colours = 0;
    friend bool operator==(const InlineMemoryKey&, const InlineMemoryKey&) = default;
  };
  std::optional<InlineMemoryKey> inline_memory_key;

  // ---- cell painters ----
  std::optional<AgentCellLook> agent_cell_look;
  std::optional<MemoryCellLook> memory_cell_look;

  // ---- input state ----
  PendingConfirm pending_confirm;
  std::uint8_t menu_context = 0;
  bool follow_events = true;
  std::optional<std::size_t> selected_event_row;  // the events list's selected row, once one was pressed
  bool press_in_agents = false, press_in_chart = false, press_in_memory = false, selecting_filter = false;

  // ---- floating layer ----
  ui_core::Menu menu;
  MenuStyle menu_style;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  Tooltip tooltip;

  // ---- host link and text preparation ----
  std::vector<std::pair<std::string, std::string>> host_actions;
  std::optional<Preparer> preparer;

  // ---- flags ----
  bool needs_paint_flag = true;
  bool dirty = false;
  bool repaint = true;
  bool relabel = true;
  bool memory_band = false;
  bool rows_built = false;
  std::array<float, 3> label_widths{};
  bool label_widths_valid = false;
  std::uint64_t label_generation = 0;

  // ---- structure (pane.cpp) ----
  static AgentPane make(FontSystem& fonts);  // `new`
  AgentPane();
  ~AgentPane();
  AgentPane(AgentPane&&) noexcept;
  AgentPane& operator=(AgentPane&&) noexcept;
  AgentPane(const AgentPane&) = delete;
  AgentPane& operator=(const AgentPane&) = delete;

  void set_metrics(const AgentPaneMetrics& m, FontSystem& fonts);
  void set_options(std::vector<std::pair<std::string, std::string>> actions);
  void attach_preparer(std::shared_ptr<JobSink> sink, std::shared_ptr<RetireHandle> retire);
  void release_preparer();
  void apply_look(FontSystem& fonts);
  void layout(Rect r, FontSystem& fonts);
  bool tick(float dt);
  bool needs_paint() const;

  // ---- feed sync (sync.cpp) ----
  void sync_feed(const AgentAdapter& model, FontSystem& fonts);

  // ---- preparation and grids (prepare.cpp) ----
  void paint(FontSystem& fonts, const AgentLook& look, float scale);
  Rect chart_rect() const;
  void paint_chart(ui_paint::Paint& painter, const AgentLook& look, std::uint8_t flag);
  // The key of the current frame (text_prepare.cpp).
  TextPrepKey current_key(const AgentLook& look) const;

  // ---- panels (panels.cpp) ----
  void paint_panels(ui_paint::Paint& painter, const AgentLook& look);
  void paint_text_placeholder(ui_paint::Paint& painter, const AgentLook& look, Rect r) const;

  // ---- floating layer (overlay.cpp) ----
  void paint_overlay(ui_paint::Paint& painter, const AgentLook& look);

  // ---- input (input.cpp) ----
  std::optional<AgentAction> pointer_down(double x, double y, FontSystem& fonts);
  std::vector<AgentAction> pointer_up(double x, double y, FontSystem& fonts);
  bool pointer_move(double x, double y, FontSystem& fonts);
  bool pointer_leave();
  std::optional<AgentAction> context_click(double x, double y);
  bool wheel(double x, double y, float delta);
  KeyOutcome key(const AgentKey& event, FontSystem& fonts);
  std::uint8_t cursor_at(double x, double y) const;
  static DialogSpec confirm_delete(std::string_view name);
  static DialogSpec confirm_restart(std::string_view name, std::string_view source);
  void open_dialog(DialogSpec spec, FontSystem& fonts);
  void refilter_events();
  treechart::Point chart_point(double x, double y) const;

  // Hands a value to the retire thread when a preparer is attached;
  // otherwise it is freed here.
  template <class T>
  void give_up(T value) {
    if (preparer && preparer->retire) preparer->retire->retire(boxed(std::move(value)));
  }

 private:
  void submit_and_adopt(FontSystem& fonts, const AgentLook& look);
  void adopt(PreparedTexts result, const TextPrepKey& current);
  void prepare_labels(FontSystem& fonts);
  void prepare_overview_inline(FontSystem& fonts);
  void prepare_events(FontSystem& fonts);
  void prepare_memory_inline(FontSystem& fonts, const AgentLook& look);
  void prepare_properties(FontSystem& fonts);
  void install_cell_painters(const AgentLook& look);
  void forget_layouts();
  std::vector<AgentAction> take_dialog_outcome();
  std::vector<ui_core::MenuItem> agent_menu_items() const;
  const AgentMenuRecord* selected_record() const;
  Rect menu_window() const { return bounds; }
};

// What a scroll view's thumb is drawn from.
struct ScrollRecord {
  bool dragging = false;
  bool vertical = true;
  float fade = 0;
  float offset = 0, viewport = 0, content = 0;
  Rect bar;
};
// A scroll view's thumb, along the bar's far edge; nothing for content that
// fits, or while idle and faded out.
void paint_scrollbar(const AgentPaneMetrics& m, ui_paint::Paint& painter, const AgentLook& look,
                     const ScrollRecord& record);
// An icon button with its hover or press tint over the packed background
// colour behind it.
void paint_icon_button(ui_paint::Paint& painter, const AgentLook& look, const ui_paint::IconButton& button,
                       std::uint32_t background);

// Row keys of the grids: each segment followed by U+001F, then the key.
std::string row_key(const std::vector<std::string>& segments, std::string_view key);
// The memory grid's rows of the entries.
std::unique_ptr<table::Tree<MemoryGridRow>> build_memory_rows(const std::vector<MemoryEntry>& entries);
std::unique_ptr<table::Tree<AgentGridRow>> build_agent_rows(const std::vector<agent::AgentRow>& rows);
// The node names along a node path, root first; empty when it names no node.
std::vector<std::string> resolve_node_path(const treechart::TreeDoc& document, std::string_view path);
// HH:MM:SS of the time of day (UTC) of a time in milliseconds.
std::string clock_text(std::int64_t ms);

}  // namespace agent_pane

namespace agent_pane {

// The tree chart's text measuring over a font system (frame thread).
class ChartText final : public treechart::TextMeasure {
 public:
  explicit ChartText(FontSystem& fonts) : fonts_(fonts) {}
  float text_width(std::string_view text, float font_size, float line_height) override;
  std::shared_ptr<const text_engine::Buffer> layout_line(std::string_view text, float font_size,
                                                         float line_height) override;

 private:
  FontSystem& fonts_;
};

}  // namespace agent_pane
