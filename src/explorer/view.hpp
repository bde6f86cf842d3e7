#pragma once
// The asset explorer's view: the navigator tree on the left, the card
// canvas in the middle (toolbar above, kind legend and the "Issues" strip
// below) and the asset inspector on the right, inside one rectangle.
//
// The explorer is fed and never fetches. Its host hands it listing states,
// prepared derivations (adopted only under this explorer's configuration
// fingerprint), node records and version lists, and drains the actions it
// queues (`take_action`): node and folder commands, record requests and
// version choices. Requests carry a generation; answers to anything but
// the latest request are dropped.
//
// Frame thread only: the explorer owns everything it shows. The navigator's
// rebuilds and the canvas's card layouts run on the job lanes the host
// installs and come back through one-slot mailboxes. Diagnostics go to
// standard error, begin "explorer: " and print ids only, never payload text.
//
// `editable`, the edit pencil and the Edit mode are display hints: the
// service authorises every commit.
//
// Sections: view.cpp (construction, layout, adoption, focus and history,
// selection, tick, paint preparation), view_input.cpp (pointer, wheel,
// keys, context menu, actions and records, overlay), view_paint.cpp
// (paint and the canvas paint).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/canvas.hpp"
#include "explorer/inspector.hpp"
#include "explorer/issues_panel.hpp"
#include "explorer/legend.hpp"
#include "explorer/metrics.hpp"
#include "explorer/navigator.hpp"
#include "explorer/toolbar.hpp"
#include "ui-core/item_strip.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/palette.hpp"

namespace explorer {

struct ListingState {
  enum class Kind : std::uint8_t { Loading, Failed, Loaded };
  Kind kind = Kind::Loading;
  std::string message;  // Failed only
  static ListingState loading() { return {}; }
  static ListingState failed(std::string m) { return {Kind::Failed, std::move(m)}; }
  static ListingState loaded() { return {Kind::Loaded, {}}; }
  friend bool operator==(const ListingState&, const ListingState&) = default;
};

// What the explorer asks of its host; the variant index is the tag of the
// host contract (0 to 3).
struct NodeCommand {
  std::string node, command;
  friend bool operator==(const NodeCommand&, const NodeCommand&) = default;
};
struct FolderCommand {
  std::string key, command;
  friend bool operator==(const FolderCommand&, const FolderCommand&) = default;
};
struct RecordRequest {
  std::optional<std::uint64_t> version;  // none: the latest
  std::string node;
  std::uint64_t generation = 0;
  friend bool operator==(const RecordRequest&, const RecordRequest&) = default;
};
struct VersionChosen {
  std::string node;
  std::uint64_t version = 0;
  friend bool operator==(const VersionChosen&, const VersionChosen&) = default;
};
using ExplorerAction = std::variant<NodeCommand, FolderCommand, RecordRequest, VersionChosen>;

struct MenuTargetRow {
  enum class Kind : std::uint8_t { None, NodeRow, FolderRow, VersionList };
  Kind kind = Kind::None;
  std::string text;
};

// "v:{u64}" with an optional leading plus; anything else (a sign alone,
// nothing after the prefix, a minus, an overflow) is none.
std::optional<std::uint64_t> parse_version_item(std::string_view id);

// The delta a host hands `Explorer::wheel` for one wheel event: the
// vertical steps × −40 pixels. A horizontal-only event gives none and must
// not be forwarded: a delta of 0 zooms the canvas out.
std::optional<float> wheel_delta(float steps_x, float steps_y);

inline constexpr std::string_view kAdoptRefused =
    "explorer: adopt refused -- the prepared value was derived under another config (its navigator rows would not "
    "match this explorer's tables)";

class Explorer {
 public:
  Explorer(const explorer_core::ExplorerConfig& config, ui_core::FontSystem& fonts);

  void set_nav_jobs(std::optional<ui_shell::WorkerPool> pool, std::string lane);
  void set_canvas_jobs(std::optional<ui_shell::WorkerPool> pool, std::string lane);
  void set_metrics(const ExplorerMetrics& m);
  void apply_look();
  void layout(ui_paint::Rect rect);
  void set_listing(ListingState state);
  // The line that says which parts of the shown graph could not be loaded
  // and are fetched again ("The tool catalogue could not be loaded —
  // retrying…"), drawn along the canvas's foot over the cards while a
  // graph is shown; empty: none. True when it changed.
  bool set_missing_line(std::string text);
  const std::string& missing_line() const { return missing_text; }
  bool adopt(explorer_core::Prepared prepared);
  void focus(std::string_view id);
  void show_node(std::string_view id, bool keep_selection);
  void history_back();
  void history_forward();
  bool tick(float dt);
  void prepare_paint(ui_core::FontSystem& fonts, const ui_paint::Palette& palette);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  void paint_canvas(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  // The missing line (over the canvas) and the open context menu.
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  void paint_missing_line(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  ui_paint::Rect canvas_rect() const;
  struct Preview {
    std::string text;
    ui_paint::Rect rect;
  };
  std::optional<Preview> payload_preview() const;
  // The alpha at which the host covers the markdown preview with its panel
  // colour (of alpha `colour_alpha`) while the inspector fades: (1 −
  // smoothstep(fade)) × that alpha, so the preview fades like the
  // inspector's own subjects; 0 once shown.
  float preview_cover_alpha(float colour_alpha) const;

  // ---- input (view_input.cpp) ----
  void pointer_down(double x, double y, ui_core::FontSystem& fonts);
  void pointer_up(double x, double y);
  void pointer_cancel();
  bool pointer_move(double x, double y, ui_core::FontSystem& fonts);
  bool hover_at(double x, double y);
  void wheel(double x, double y, float delta);
  void context_click(double x, double y);
  void insert_char(char32_t c);
  void backspace();
  bool escape();
  std::uint8_t cursor_at(double x, double y) const;
  std::optional<ExplorerAction> take_action();
  void request_record(std::string id, std::optional<std::uint64_t> version);
  void refresh_record();
  void inspect_by_id(std::string_view id, std::uint64_t generation, InspectorSubject subject);
  void set_versions(std::string_view id, std::uint64_t generation, std::vector<VersionEntry> versions);

  // ---- parts ----
  Navigator navigator;
  Canvas canvas;
  AssetInspector inspector;
  ui_core::Menu menu;
  ui_core::ItemStrip issues_strip;
  std::optional<std::uint64_t> shown_version;
  CanvasToolbar toolbar;
  std::optional<ui_core::Label> status_label, header_label;
  explorer_core::Graph graph;
  explorer_core::ExplorerConfig config;
  MenuTargetRow menu_target;
  KindLegend legend;
  IssuesPanel issues;
  std::vector<ui_core::Label> menu_labels;
  std::vector<std::string> back, forward;
  std::deque<ExplorerAction> actions;
  std::optional<std::string> focused, selection, pending_record;
  std::uint64_t pending_generation = 0;
  std::optional<std::string> versions_for;
  std::vector<VersionEntry> held_versions;  // the version list of `versions_for`
  std::optional<std::string> status_text;
  std::string missing_text;
  std::optional<ui_core::Label> missing_label;
  ListingState listing;
  ui_core::Splitter nav_split, inspector_split;
  ExplorerMetrics metrics = ExplorerMetrics::preset(1);
  ui_core::MenuMetrics menu_metrics{26, 8, 6, 180};
  std::uint64_t generation = 0;
  ui_paint::Rect rect;
  bool spine_only = false;
  bool dragging = false;
  std::uint64_t fingerprint = 0;  // of `config`, taken once
  // Where the legend band and the canvas area are (layout results).
  ui_paint::Rect strip_content;
  float legend_height = 0;
  std::pair<float, float> viewport_{0, 0};

  // Texts laid out anew by the explorer's own caches so far (labels of the
  // toolbar, legend, issues, inspector, menu, status and spine label, and
  // the search placeholder); an idle frame adds none. Card texts are the
  // layout jobs'.
  std::uint64_t text_layouts() const;
  std::uint64_t label_builds = 0;

 private:
  void relayout_canvas();
  void refresh_selection();
  bool is_node(std::string_view id) const;
  const explorer_core::AssetNode* node_of(std::string_view id) const;
  // The node may be opened for editing: its own flag and its kind's.
  bool editable(const explorer_core::AssetNode& node) const;
  void open_menu(float x, float y, std::vector<ui_core::MenuItem> items, MenuTargetRow target);

  // The pool of the navigator's or the canvas's jobs: what an adoption
  // replaces (as large as the graph) is freed on its retire thread.
  std::optional<ui_shell::WorkerPool> retire_pool_;
};

}  // namespace explorer
