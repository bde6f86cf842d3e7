// The data pane's metrics and look: taking a new metrics record, a look
// change, the fixed captions, the query tab row's style and icon buttons.
#include <algorithm>
#include <cmath>

#include "agentdata-pane/pane.hpp"
#include "ui-paint/paint.hpp"

namespace agentdata_pane {

namespace {

// Pushes sizes and colours into the pane's widgets and throws away what was measured with the old
// ones. `set_metrics` handles a new size record through `restyle_metrics`, and `apply_look`
// handles a changed look; both end in `relabel` and raise the flags that ask for a new layout and
// repaint. `build_tab_style` touches no pane state: it returns a complete tab style that its
// caller has to store. `paint_icon_button` stands apart and draws one button, picking its colours
// by the same dark or light test as the tab style.
struct TabPreset {
  float height, left, right, close_floor, close_gap;
  float min_width, button_gap;
  float flare, button_size, strip_gap, indicator_width;
  float caption_size, caption_line;
  float content_inset;
};

// Indexed by the metrics' size, from 0 to 2. The values are positional, so a field added to or
// moved in the struct must change in all three rows: the middle row means height 30, left padding
// 14, right padding 6, close mark at least 18.
constexpr TabPreset kTabPresets[3] = {
    {26, 12, 6, 16, 5, 42, 4, 6, 14, 14, 12, 12.5f, 16, 0},
    {30, 14, 6, 18, 5, 48, 4, 6, 16, 16, 14, 14, 18, 0},
    {36, 16, 6, 20, 5, 56, 4, 6, 19, 18, 16, 16, 22, 0},
};

// Alpha comes first in the entry but last in the source colour, hence the reordering.
ui_core::ColourEntry entry_of(ui_paint::Rgba c) { return {c.a, c.r, c.g, c.b}; }

// The weights are meant for linear light, not for gamma-encoded bytes. They add up to 1, so black
// gives 0 and white 1; alpha is ignored.
float linear_luminance(const ui_paint::Linear& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

}  // namespace

void DataPane::set_metrics(const DataPaneMetrics& m, FontSystem& fonts) {
  // An equal record costs nothing and invalidates nothing. `make` calls `restyle_metrics` directly
  // for that reason: its preset is already stored and would be turned away here.
  if (m == metrics) return;
  metrics = m;
  restyle_metrics(fonts);
}

// Reads the stored metrics, so they must be assigned before the call.
void DataPane::restyle_metrics(FontSystem& fonts) {
  const DataPaneMetrics& m = metrics;
  for (table::Table* g : {&catalogue_grid, &results_grid, &dock_grid}) {
    g->row_height = m.row_height;
    g->text_metrics = text_engine::Metrics{m.text_size(), m.text_line()};
    g->scrollbar_width = m.grid_gutter;
    g->scrollbar_thickness = m.grid_thumb;
    g->scrollbar_inset = m.grid_inset;
  }
  results_grid.header_row_height = m.band();
  // The results and dock grids show their models' own first columns (the
  // key "#", the field name): the grid's tree column, which would repeat
  // them, takes no width and paints nothing.
  results_grid.tree_column_width = 0;
  dock_grid.tree_column_width = 0;
  results_grid.view.set_width("#", m.results_col);
  catalogue_grid.selection_inset = m.gap();
  // The menu takes its metrics from `menu_metrics()` at each call.
  ui_core::FieldStyle fs = catalogue_filter.field.style;
  fs.font_size = m.text_size();
  fs.line_height = m.text_line();
  fs.height = m.text_line() + 10;
  fs.inset = m.inset();
  catalogue_filter.field.apply_style(fs, fonts);
  table::InputStyle is = results_filter.style;
  is.font_size = m.small_size;
  is.line_height = m.small_line;
  is.placeholder_size = m.small_size;
  is.placeholder_line_height = m.small_line;
  is.height = m.square;
  is.inset = m.inset();
  results_filter.set_style(is, fonts);
  for (TabEditor& e : tab_editors) e.editor->set_metrics(m.editor_text, m.editor_line, m.inset(), fonts);
  history_stale = true;
  notice_label.reset();
  confirm_label.reset();
  row_count_label.reset();
  // A count no list can reach, so the next comparison fails and the notice label is made again.
  cache.notice_count = ~std::size_t{0};
  cache.confirm_text.clear();
  cache.count_text.clear();
  // Sizes above 2 fall back to the largest preset instead of reading past the table.
  const TabPreset& tp = kTabPresets[std::min<std::uint64_t>(m.size, 2)];
  // The height is held in both the tab metrics and the row style, and the two must agree; `layout`
  // takes the strip's height from the first. The other preset values reach the style through
  // `build_tab_style`.
  tab_style.tabs.header_height = tp.height;
  tab_style.tabs.row_height = tp.height;
  tab_style.row.header_height = tp.height;
  tab_row.state.label_metrics = {};
  catalogue_grid.label_cache.clear();
  // The defaults are absent values and negative sizes that match no real frame, so work remembered
  // by these keys is done again.
  keys = {};
  // Comes before the next layout, which sizes the buttons from these captions.
  relabel(fonts);
  layout_changed = true;
  dock_rows_stale = true;
  dirty = true;
}

void DataPane::apply_look(FontSystem& fonts) {
  for (TabEditor& e : tab_editors) e.editor->restyle(fonts);
  // Uses the tab style as it stands, so a style for the new look has to be stored before this
  // method is called.
  tab_row.restyle(tab_style.tabs, fonts);
  for (table::Table* g : {&catalogue_grid, &results_grid, &dock_grid}) g->label_cache.clear();
  catalogue_filter.field.layout(fonts);
  results_filter.relayout(fonts);
  history_stale = true;
  notice_label.reset();
  confirm_label.reset();
  row_count_label.reset();
  cache.notice_count = ~std::size_t{0};
  cache.confirm_text.clear();
  cache.count_text.clear();
  menu_labels.clear();
  // The label and the text it was laid out for are dropped together; keeping the text would make
  // the missing label look current.
  tip.label.reset();
  tip.laid_out.clear();
  relabel(fonts);
  layout_changed = true;
  dock_rows_stale = true;
  dirty = true;
}

void DataPane::relabel(FontSystem& fonts) {
  const DataPaneMetrics& m = metrics;
  auto caption = [&](std::string_view text) {
    ui_core::Label l = ui_core::Label::make(std::string(text), m.button_text(), m.button_line(), fonts);
    // Laid out at once, because `layout` reads the shown width and does no measuring of captions
    // itself.
    l.layout(fonts);
    return l;
  };
  auto small = [&](std::string_view text) {
    ui_core::Label l = ui_core::Label::make(std::string(text), m.small_size, m.small_line, fonts);
    l.layout(fonts);
    return l;
  };
  run_label = caption("Run");
  // The key that runs the statement on this platform: Ctrl with Enter.
  run_shortcut_label = small("Ctrl+\u21a9");
  explain_label = caption("Explain");
  edit_row_label = caption("Edit row\u2026");
  restore_label = caption("Restore previous");
  delete_row_label = caption("Delete row");
  for (ResultButton& b : result_actions) {
    // Serves as the default for an id not named below, which among the buttons built by `make` is
    // "delete-rows".
    std::string_view text = "Delete row";
    if (b.id == "copy") text = "Copy";
    else if (b.id == "export") text = "Export CSV";
    else if (b.id == "load-more") text = "Load more";
    // Left-aligned buttons get the small text size, right-aligned ones the button size. Their
    // widths in the footer follow from this.
    b.caption = b.right_aligned ? caption(text) : small(text);
  }
  ++cache.labels_laid_out;
}

// The returned style has a reserve of 0; the real one is known only after `layout` has placed Run
// and Explain, so storing a new style calls for a new layout.
TabStyle DataPane::build_tab_style(const DataPaneMetrics& m, const ui_paint::Palette& palette,
                                   const ui_paint::Linear& background) {
  const TabPreset& tp = kTabPresets[std::min<std::uint64_t>(m.size, 2)];
  TabStyle s;
  tabpane::TabMetrics& t = s.tabs;
  t.strip_colour = {0, 0, 0, 0};
  t.active_colour = palette.accent;
  t.background = background;
  t.header_height = tp.height;
  t.row_height = tp.height;
  t.tab_left_padding = tp.left;
  t.tab_right_padding = tp.right;
  t.header_right_padding = tp.right;
  // The preset gives a lower bound: with a floor of 18 a square of 24 gives 24, and one of 16
  // gives 18.
  t.close_size = std::max(tp.close_floor, m.square);
  t.close_gap = tp.close_gap;
  t.min_tab_width = tp.min_width;
  t.button_gap = tp.button_gap;
  t.tab_flare = tp.flare;
  t.button_size = tp.button_size;
  t.caption_text_size = tp.caption_size;
  t.caption_line_height = tp.caption_line;
  t.content_inset = tp.content_inset;
  t.underline_height = 2.0f;
  t.underline_slide_time = 0.25f;
  t.slide_time = 0;  // tabs come and go with the adapter; no grow animation
  t.button_padding = 2.0f;
  t.button_style = {0.08f, 0.75f};
  (void)m.button_height;  // the row's buttons are the tab marks; the height rides in the row style
  // The threshold is in linear light, so it lies well above middle grey: an sRGB grey of 180 is
  // about 0.46 and counts as dark, 190 is about 0.51 and counts as light.
  const bool dark = linear_luminance(background) < 0.5f;
  const std::uint32_t text = palette.text;
  // Unpacks red, green and blue from the low 24 bits, each cast dropping the higher ones: 0x1C2024
  // becomes 28, 32, 36. The alpha is set to 1 whatever the top byte holds.
  const ui_paint::Rgba text_rgba{std::uint8_t(text >> 16), std::uint8_t(text >> 8), std::uint8_t(text), 1.0f};
  if (dark) {
    s.hover_overlay = {255, 255, 255, 0.08f};
    s.press_overlay = {255, 255, 255, 0.12f};
    s.secondary_text = {text_rgba.r, text_rgba.g, text_rgba.b, 0.75f};
    s.secondary_text_2 = s.secondary_text;
    s.main_text = text_rgba;
  } else {
    s.hover_overlay = {0, 0, 51, 0.06f};
    s.press_overlay = {0, 0, 45, 0.09f};
    // On a light background the text colours are fixed and the palette's text colour is not used;
    // on a dark one they derive from it.
    s.secondary_text = {96, 100, 108, 1.0f};
    s.secondary_text_2 = s.secondary_text;
    s.main_text = {28, 32, 36, 1.0f};
  }
  // Filled after the overlays and text colours above, since most of its colours are taken from
  // them.
  tabpane::RowStyle& r = s.row;
  r.line = palette.divider;
  r.indicator = palette.accent;
  r.hover = s.hover_overlay.linear();
  r.button_normal = entry_of({0, 0, 0, 0});
  r.button_hover = entry_of(s.hover_overlay);
  r.icon_normal = entry_of(s.secondary_text);
  r.icon_hover = entry_of(s.main_text);
  r.header_height = tp.height;
  r.header_right_padding = tp.right;
  r.close_size = t.close_size;
  r.button_size = tp.button_size;
  r.line_height = tp.caption_line;
  r.caption_normal = {s.secondary_text.r, s.secondary_text.g, s.secondary_text.b};
  // Equal to the normal caption colour in both branches, so hovering shows through the overlay and
  // the icon instead.
  r.caption_hovered = {s.secondary_text_2.r, s.secondary_text_2.g, s.secondary_text_2.b};
  r.caption_active = {s.main_text.r, s.main_text.g, s.main_text.b};
  t.caption_colour = r.caption_normal;
  t.muted_colour = r.caption_hovered;
  return s;
}

void paint_icon_button(ui_paint::Paint& painter, const ui_paint::IconButton& b, const ui_paint::Palette& palette,
                       const ui_paint::Linear& background) {
  // `layout` gives an empty rectangle to a button that has no room, and this is where it drops out
  // of the painting.
  if (b.rect.width <= 0) return;
  const bool dark = linear_luminance(background) < 0.5f;
  ui_paint::Rgba press_plate, hover_plate, idle;
  const std::uint32_t text = palette.text;
  if (dark) {
    press_plate = {255, 255, 255, 0.12f};
    hover_plate = {255, 255, 255, 0.08f};
    idle = {std::uint8_t(text >> 16), std::uint8_t(text >> 8), std::uint8_t(text), 0.75f};
  } else {
    press_plate = {0, 0, 45, 0.09f};
    hover_plate = {0, 0, 51, 0.06f};
    idle = {96, 100, 108, 1.0f};
  }
  const bool enabled = b.enabled == 1;
  // A press shows while the pointer is over the button or the button is on; dragging off a plain
  // button takes the pressed look away.
  const bool pressed_shown = b.pressed && (b.hover || b.active);
  if (enabled && (b.active || b.hover || pressed_shown)) {
    // Low buttons get a smaller corner: at height 20 a palette radius of 8 is cut to 6.
    const float radius = std::min(palette.radius, 0.3f * b.rect.height);
    painter.fill_rounded_rect_uniform(b.rect, radius, (b.active || pressed_shown) ? press_plate : hover_plate);
  }
  // A fifth of the width is taken off on all four sides, so a 28 by 28 button leaves 16.8 by 16.8
  // for the icon.
  const float in = 0.2f * b.rect.width;
  const Rect icon{b.rect.x + in, b.rect.y + in, std::max(b.rect.width - 2 * in, 0.0f),
                  std::max(b.rect.height - 2 * in, 0.0f)};
  ui_paint::Rgba colour = (b.active || pressed_shown) ? ui_paint::Rgba::from_linear(palette.accent) : idle;
  if (b.active || pressed_shown) colour.a = palette.accent[3];
  // Applied last, on top of the alpha already chosen: an idle icon on dark goes from 0.75 to 0.3.
  // A disabled button that is on keeps the accent colour, faded, without a plate.
  if (!enabled) colour.a *= 0.4f;
  painter.icon(b.icon, icon, b.rect, colour);
}

}  // namespace agentdata_pane
