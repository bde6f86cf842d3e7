// The data pane's construction: splits, grids, filter field and strip,
// buttons and the fixed captions.
#include "agentdata-pane/pane.hpp"

#include "ui-paint/theme.hpp"

namespace agentdata_pane {

bool filter_accepts(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

namespace {

ui_core::Splitter make_split(std::uint8_t axis, float share, float min_first, float min_second) {
  ui_core::Splitter s;
  s.axis = axis;
  s.thickness = 1.0f;
  s.hit_thickness = 11.0f;
  s.min_first = min_first;
  s.min_second = min_second;
  s.collapse_duration = 0.28f;
  s.blend_duration = 0.28f;
  s.target_fn = ui_core::split::first_takes_all;
  s.set_fraction(share);
  return s;
}

ResultButton result_button(std::string id, bool right, std::uint8_t style) {
  ResultButton b;
  b.right_aligned = right;
  b.style = style;
  b.key = id == "load-more" ? std::string() : id;
  b.id = std::move(id);
  return b;
}

}  // namespace

// The tree column of a flat grid: no width, nothing painted.
class NoCell final : public table::CellPainter {
 public:
  void paint(const table::CellContext&, Rect, ui_paint::PaintList&) override {}
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }
};

DataPane DataPane::make(FontSystem& fonts) {
  DataPane p;
  p.metrics = DataPaneMetrics::preset(1);
  p.results_grid.horizontal_scroll = true;
  // Columns narrower than the grid share its free width (proportionally), so
  // texts are not cut beside empty space; wider ones scroll as they are.
  p.results_grid.stretch_columns = true;
  p.results_grid.fit_tree_column = true;  // the results grid's further option: the key column is fitted
  p.catalogue_grid.scrollbar_gutter = true;  // the rail keeps its scrollbar's width off the rows
  p.catalogue_grid.header_row_height = 0;
  p.catalogue_grid.header_rule = false;
  p.dock_grid.header_row_height = 0;
  p.results_grid.painters[table::kTreePainter] = std::make_unique<NoCell>();
  p.dock_grid.painters[table::kTreePainter] = std::make_unique<NoCell>();
  p.rail_split = make_split(0, 0.22f, 160, 360);
  p.dock_split = make_split(0, 0.72f, 320, 180);
  p.editor_split = make_split(1, 0.38f, 120, 120);
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  p.tab_style = build_tab_style(p.metrics, palette, palette.panel);
  const DataPaneMetrics& m = p.metrics;
  ui_core::FieldStyle fs;
  fs.font_size = 13;
  fs.line_height = 18;
  fs.height = 28;
  fs.inset = 6;
  p.catalogue_filter = ui_core::SearchField<std::string>::with_text("Filter relations\u2026", "", filter_accepts, fs, fonts);
  table::InputStyle is;
  is.font_size = m.small_size;
  is.line_height = m.small_line;
  is.height = m.square;
  is.inset = m.inset();
  is.placeholder_size = m.small_size;
  is.placeholder_line_height = m.small_line;
  p.results_filter = table::FilterStrip::make(is, fonts);
  p.result_actions.push_back(result_button("load-more", false, 0));
  p.result_actions.push_back(result_button("delete-rows", true, 2));
  p.result_actions.push_back(result_button("copy", true, 0));
  p.result_actions.push_back(result_button("export", true, 0));
  static constexpr std::array<std::string_view, kButtonCount> kIcons = {
      "brackets-curly", "dots-three", "square-split-horizontal", "play", "magnifying-glass", "check",
      "x", "x", "pencil-simple", "clock-counter-clockwise", "trash", "x"};
  for (std::size_t i = 0; i < kButtonCount; ++i) {
    ui_paint::IconButton& b = p.icon_buttons[i];
    b.icon = kIcons[i];
    b.icon_size = 16.0f;
    b.radius = 6.0f;
    b.enabled = 1;
  }
  p.icon_buttons[kDockToggle].active = true;
  p.tip = Tip{};
  p.restyle_metrics(fonts);
  p.relabel(fonts);
  return p;
}

}  // namespace agentdata_pane
