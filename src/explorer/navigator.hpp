#pragma once
// The navigator: the explorer's left column. From top to bottom a search
// field ("Filter…"), a header row of three icon buttons (collapse one
// level, expand one level, group by kind), the tree of assets, and a bottom
// strip with the spine check box whose label is the configuration's
// `spine_label`.
//
// The rows are derived off the frame thread by `NavRows` (nav.hpp) from the
// adopted entries, the search text and the grouping; the navigator hands
// each adopted model to its grid and keeps the selection revealed. The
// check box shows the explorer's spine setting and never its own: a click
// only reports `SpineToggled`. Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explorer/metrics.hpp"
#include "explorer/nav.hpp"
#include "explorer/nav_painter.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/popup.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"

namespace explorer {

struct NavColours {
  ui_paint::Rgba field_fill, field_border, text, placeholder, accent, caret, hover_fill, check_mark;
  float radius = 6;
};

enum class NavRelease : std::uint8_t { SpineToggled, Handled };

class Navigator {
 public:
  Navigator(ui_core::FontSystem& fonts, const ExplorerMetrics& m, std::string spine_label);

  bool layout(ui_paint::Rect rect, const ExplorerMetrics& m);
  void paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const NavColours& c) const;
  std::pair<bool, bool> pointer_move(double x, double y);
  std::optional<std::string> pointer_down(double x, double y, ui_core::FontSystem& fonts);
  NavRelease pointer_up(double x, double y);
  void scroll(float delta);
  std::optional<NavTarget> context_target(double x, double y);

  // A new derivation's rows and the configuration's skeleton folders.
  void adopt_entries(std::vector<NavRow> entries, std::vector<std::string> extra_folders);
  // Group names, and the row painter when the look, row height or an issue
  // colour changed.
  void sync_kinds(const ExplorerMetrics& m, const explorer_core::ExplorerConfig& config, bool dark,
                  ui_paint::Rgba error, ui_paint::Rgba warning);
  void prepare(ui_core::FontSystem& fonts, const table::TableStyle& style, float scale, const ExplorerMetrics& m);
  void reveal(std::string_view id);
  void set_pool(std::optional<ui_shell::WorkerPool> pool, std::string lane) {
    rows.set_pool(std::move(pool), std::move(lane));
  }
  // After a look change: the search field and the placeholder are laid out
  // again at the next prepare.
  void restyle() { text_size = 0; }
  bool rebuild_running() const { return rows.rebuild_running(); }
  // Ends the grid's press or drag without its effect (a pointer cancel).
  void cancel_tree_press();

  // Search editing, as the explorer's keys reach it.
  void insert_text(std::string_view utf8);
  void backspace();
  bool clear_search();
  std::string search_text() const { return search.input.text(); }

  table::Table tree;
  NavRows rows;
  std::optional<ui_core::Label> placeholder;
  ui_core::TextField search;
  bool search_focused = false;
  bool search_selecting = false;
  std::string spine_label;
  // The check box: its label's rect, when laid out, also counts as the box;
  // `toggled` is the checked flag, which shows the explorer's setting.
  ui_core::ToggleButton spine_box;
  ui_paint::IconButton collapse_button, expand_button, group_button;
  struct KindMarks {
    bool dark = false;
    float row_height = 0;
    ui_paint::Rgba error, warning;
    friend bool operator==(const KindMarks&, const KindMarks&) = default;
  };
  std::optional<KindMarks> kind_marks;
  std::shared_ptr<const std::vector<NavRow>> entries;
  std::shared_ptr<const std::vector<std::string>> extra_folders;
  ui_paint::Rect rect, search_rect, strip_rect, header_rect, spine_square;
  float label_width = 0;
  float text_size = 0;
  bool group_by_kind = false;
  bool shown_by_kind = false;
  std::optional<std::string> selected_id;  // the asset to keep revealed
  std::uint64_t placeholder_builds = 0;

 private:
  std::optional<std::string> leaf_key(std::string_view id) const;
};

}  // namespace explorer
