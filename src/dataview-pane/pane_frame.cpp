#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "chart/chart.hpp"
#include "table/style.hpp"

// Sections: tick and pacing; preparation; painting.

namespace dataview_pane {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

ui_paint::Rgba paint_colour(const table::Rgba& c) { return table::to_paint(c); }

void set_label(ui_core::Label& label, const std::string& text, float size, float line, std::uint16_t weight,
               text_engine::FontSystem& fonts) {
  if (label.font_size != size || label.line_height != line) label.set_size(size, line, fonts);
  if (label.weight != weight) label.set_weight(weight, fonts);
  if (label.text != text) label.set_text(text);
  label.layout(fonts);
}

}  // namespace

// ---------------------------------------------------------- tick and pacing

bool DataViewPane::tick(float dt) {
  bool moving = false;
  if (!(dt > 0)) dt = 0;
  if (split_progress < 1.0f) {
    split_progress = std::min(1.0f, split_progress + dt / kSplitSeconds);
    moving = true;
  }
  if (status == StatusState::Requesting || status == StatusState::Refreshing) {
    if (!reduced_motion) {
      spinner_phase = std::fmod(spinner_phase + dt / kSpinnerPeriod, 1.0f);
      moving = true;
    }
  }
  if (grid_kind == GridKind::Tree) moving = tree_grid.tick(dt) || moving;
  if (grid_kind == GridKind::Pivot) moving = pivot_grid.tick(dt) || moving;
  if (chart && chart_visible()) moving = chart->tick(dt) || moving;
  if (!drawer_open && drawer_kind == MessageKind::NoKind) drawer_kind_shown = MessageKind::NoKind;
  frames_wanted = frames_wanted || moving || dirty;
  return moving;
}

std::optional<float> DataViewPane::next_frame_delay() const {
  if (split_progress < 1.0f) return kFrame;
  if ((status == StatusState::Requesting || status == StatusState::Refreshing) && !reduced_motion)
    return kSpinnerPeriod / 32.0f + kFrame;
  return std::nullopt;
}

// ------------------------------------------------------------- preparation

void DataViewPane::prepare(text_engine::FontSystem& fonts, const table::TableStyle& grid_style,
                           float device_scale) {
  style = grid_style;
  scale = device_scale > 0 ? device_scale : 1.0f;
  if (dirty) {
    set_label(title_label, title_text, metrics.bar.heading_size + 1, metrics.bar.heading_line + 2,
              metrics.text_weight(), fonts);
    std::string line = std::to_string(row_count) + (row_count == 1 ? " row" : " rows");
    if (!shaping_summary.empty()) line += " \xc2\xb7 " + shaping_summary;
    set_label(status_label, line, metrics.text.small_size, metrics.text.small_line, 400, fonts);
    std::string empty;
    if (!empty_lines.empty()) {
      for (const auto& l : empty_lines) empty += (empty.empty() ? "" : "  ") + l;
    } else if (empty_text) {
      empty = *empty_text;
    }
    set_label(empty_label, empty, metrics.text.body_size, metrics.text.body_line, 400, fonts);
    dirty = false;
  }
}

// ---------------------------------------------------------------- painting

void DataViewPane::paint(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                         float ox, float oy) {
  const Rect all{bounds.x + ox, bounds.y + oy, bounds.width, bounds.height};
  painter.fill_rect(all, paint_colour(style.surface));
  const float inset = metrics.body_inset();
  const float header = metrics.bands[0];
  painter.text(title_label.buffer, all.x + inset, all.y + (header - title_label.line_height) / 2 + inset / 4, all,
               paint_colour(style.text));

  const SplitRects r = split_rects();
  if (r.table.width > 2) {
    const Rect area{r.table.x + ox, r.table.y + oy, r.table.width, r.table.height};
    table::Table* grid = shown_grid();
    if (grid && !in_empty_state()) {
      grid->rect = area;
      grid->paint(fonts, style, scale);
      grid->draw(painter);
      if (empty_text && !empty_label.text.empty())
        painter.text(empty_label.buffer, area.x + inset, area.y + grid->header_height() + inset, area,
                     paint_colour(style.muted_text));
    } else if (!empty_label.text.empty()) {
      painter.text(empty_label.buffer, area.x + inset, area.y + inset, area, paint_colour(style.muted_text));
    }
  }
  if (r.chart.width > 2 && chart) {
    const Rect area{r.chart.x + ox, r.chart.y + oy, r.chart.width, r.chart.height};
    const chart::ChartStyle cs = chart::ChartStyle::from_theme(palette);
    chart->rect = area;
    chart->prepare(fonts, cs, scale);
    chart->paint(painter, cs);
  }
  if (r.divider.width > 0) {
    const Rect d{r.divider.x + ox + r.divider.width / 2, r.divider.y + oy, 1, r.divider.height};
    painter.fill_rect(d, paint_colour(style.rule));
  }
  const float bar_y = all.y + all.height - metrics.bands[2] - (drawer_open ? drawer_height : 0);
  painter.fill_rect({all.x, bar_y, all.width, 1}, paint_colour(style.rule));
  painter.text(status_label.buffer, all.x + inset, bar_y + (metrics.bands[2] - status_label.line_height) / 2, all,
               paint_colour(style.muted_text));
  frames_wanted = false;
}

}  // namespace dataview_pane
