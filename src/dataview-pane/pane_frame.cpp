#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "chart/chart.hpp"
#include "table/style.hpp"

// Sections: tick and pacing; the geometry step; region colours; painting.

namespace dataview_pane {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPillInset = 7, kPillIcon = 11, kPillMin = 20, kTitleLimit = 180, kTitleMin = 48;

ui_paint::Rgba argb(std::uint32_t c) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ui_paint::argb_alpha(c)};
}
ui_paint::Rgba lin(const ui_paint::Linear& c) { return ui_paint::Rgba::from_linear(c); }

ui_paint::Linear mix(const ui_paint::Linear& a, const ui_paint::Linear& b, float m) {
  return {a[0] + (b[0] - a[0]) * m, a[1] + (b[1] - a[1]) * m, a[2] + (b[2] - a[2]) * m, a[3] + (b[3] - a[3]) * m};
}

float text_width(ui_core::Label& l, text_engine::FontSystem& fonts) { return l.width(fonts); }

bool spinning(StatusState s) { return s == StatusState::Requesting || s == StatusState::Refreshing; }

const char* status_icon(StatusState s) {
  switch (s) {
    case StatusState::NoData: return "clock-counter-clockwise";
    case StatusState::Requesting: return "arrows-clockwise";
    case StatusState::Cached: return "warning";
    case StatusState::Refreshing: return "arrows-clockwise";
    case StatusState::RefreshFailed: return "x-circle";
    case StatusState::Live: return "wave-sine";
    case StatusState::DataAsOf: return "clock-counter-clockwise";
  }
  return "clock-counter-clockwise";
}

ui_paint::Rgba status_colour(StatusState s, const ui_paint::Palette& p) {
  switch (s) {
    case StatusState::Requesting:
    case StatusState::Cached:
    case StatusState::Refreshing: return argb(p.warning_text);
    case StatusState::RefreshFailed: return argb(p.danger);
    case StatusState::Live: return argb(p.success);
    default: return argb(p.text_muted);
  }
}

ui_paint::Radii radii_all(float v) { return {v, v, v, v}; }

float line_y(const Rect& r, float line_height) { return r.y + (r.height - line_height) / 2; }

}  // namespace

// ---------------------------------------------------------- tick and pacing

bool DataViewPane::tick(float dt) {
  bool moving = false;
  if (!(dt > 0)) dt = 0;
  if (grid_kind == GridKind::Tree) moving = tree_grid.tick(dt) || moving;
  if (grid_kind == GridKind::Pivot) moving = pivot_grid.tick(dt) || moving;
  if (chart && chart_visible()) moving = chart->tick(dt) || moving;
  if (split_progress < 1.0f) {
    split_progress = std::min(1.0f, split_progress + dt / kSplitSeconds);
    moving = true;
  }
  const bool note_wanted = feed_header && feed_header->state >= 2 && identity[3];
  const float target = note_wanted ? 1.0f : 0.0f;
  if (fade_progress != target) {
    const float step = dt / 0.28f;
    fade_progress = target > fade_progress ? std::min(target, fade_progress + step) : std::max(target, fade_progress - step);
    moving = true;
  }
  if (!drawer_open && drawer_kind == MessageKind::NoKind && drawer_kind_shown != MessageKind::NoKind) {
    drawer_kind_shown = MessageKind::NoKind;
    dirty = true;
  }
  const bool state = std::exchange(state_dirty, false);
  bool tooltip_changed = false;
  const double now = now_seconds();
  if (hover_timer) {
    const double elapsed = std::clamp(now - *hover_timer, 0.0, 10.0);
    hover_timer = now;
    if (tooltip_state == Tooltip::Hovering) {
      hover_time += static_cast<float>(elapsed);
      if (hover_time >= 0.5f) {
        tooltip_state = Tooltip::Shown;
        tooltip_changed = true;
      }
    }
  }
  bool spinner_changed = false;
  if (spinning(status) && !reduced_motion) {
    const auto step_of = [](float phase) {
      return std::lround(16.0 * (0.5 - std::cos(2 * std::numbers::pi * phase) / 2));
    };
    const long before = step_of(spinner_phase);
    spinner_phase = std::fmod(spinner_phase + dt / kSpinnerPeriod, 1.0f);
    spinner_changed = step_of(spinner_phase) != before;
  }
  frames_wanted = frames_wanted || moving || spinner_changed || tooltip_changed || dirty || state;
  return moving || spinner_changed || tooltip_changed || state;
}

std::optional<float> DataViewPane::next_frame_delay() const {
  std::optional<float> best;
  auto take = [&](float v) { best = best ? std::min(*best, v) : v; };
  if (split_progress < 1.0f) take(kFrame);
  if (tooltip_state == Tooltip::Hovering) take(std::max(0.5f - hover_time, 0.0f) + kFrame);
  if (spinning(status) && !reduced_motion) {
    const double two_pi = 2 * std::numbers::pi;
    const double f = spinner_phase - std::floor(spinner_phase);
    const double p = (1 - std::cos(two_pi * f)) / 2;
    const double k = std::round(16 * p);
    double next;
    if (f < 0.5) {
      const double v = (k + 0.5) / 16;
      next = v >= 1 ? 1 - std::acos(1 - 2 * ((k - 0.5) / 16)) / two_pi : std::acos(1 - 2 * v) / two_pi;
    } else {
      const double v = (k - 0.5) / 16;
      next = v <= 0 ? 1 + std::acos(1 - 1.0 / 16) / two_pi : 1 - std::acos(1 - 2 * v) / two_pi;
    }
    take(static_cast<float>(std::max(next - f, 0.0) * kSpinnerPeriod + kFrame));
  }
  return best;
}

// ---------------------------------------------------------- geometry step

void DataViewPane::prepare(text_engine::FontSystem& fonts, const table::TableStyle& grid_style,
                           float device_scale) {
  scale = device_scale > 0 ? device_scale : 1.0f;
  style = grid_style;
  prepare_texts(fonts);
  layout_frame(fonts);
}

void DataViewPane::layout_frame(text_engine::FontSystem& fonts) {
  const float a = metrics.body_inset();
  const float r = metrics.band_height();
  const float gap = metrics.spacing.space3;
  // Header row.
  header_rect = {bounds.x, bounds.y, bounds.width, header_mode ? r + 2 * a : 0.0f};
  const float row_y = bounds.y + a;
  menu_button.rect = show_menu_button ? Rect{bounds.x + bounds.width - a - r, row_y, r, r} : Rect{-10000, -10000, 0, 0};
  const float toggle_w = 3 * metrics.toggle_row_height;
  const float toggle_right = show_menu_button ? menu_button.rect.x - gap : bounds.x + bounds.width - a;
  toggle_rect = {toggle_right - toggle_w, row_y, toggle_w, r};
  const float left = bounds.x + a;
  const float room = std::max(0.0f, toggle_rect.x - gap - left);
  const float title_w = text_width(title_label, fonts);
  float pill_w = 0, topic_w = 0;
  if (has_source_label)
    pill_w = std::max(kPillMin, 2 * kPillInset + gap + kPillIcon + std::min(text_width(source_label, fonts), kTitleLimit));
  if (has_topic_label) topic_w = text_width(topic_label, fonts) + (feed_header && feed_header->state == 1 ? 6 + gap : 0);
  const float title_counted = std::min(title_w, kTitleMin);
  source_shown = topic_shown = false;
  if (has_source_label) {
    if (title_counted + gap + pill_w + (has_topic_label ? gap + topic_w : 0) <= room) {
      source_shown = true;
      topic_shown = has_topic_label;
    } else if (title_counted + gap + pill_w <= room) {
      source_shown = true;
    }
  }
  float title_box = room;
  if (source_shown) title_box = std::min(std::max(title_w, kTitleMin), room - gap - pill_w - (topic_shown ? gap + topic_w : 0));
  title_box = std::max(title_box, 10.0f);
  title_rect = {left, row_y, title_box, r};
  title_label.max_width = title_box;
  source_rect = source_shown ? Rect{left + title_box + gap, row_y + (r - std::min(kPillMin, r)) / 2, pill_w, std::min(kPillMin, r)}
                             : Rect{-10000, -10000, 0, 0};
  topic_rect = topic_shown ? Rect{toggle_rect.x - gap - topic_w, row_y, topic_w, r} : Rect{-10000, -10000, 0, 0};

  // Status bar: the drawer's header strip.
  const float strip = r + 8;
  const float drawer = drawer_open ? std::max(drawer_height, strip) : strip;
  drawer_rect = {bounds.x, bounds.y + bounds.height - drawer, bounds.width, drawer};
  status_bar_rect = {bounds.x, drawer_rect.y, bounds.width, strip};
  const float right = bounds.x + bounds.width - a;
  const float time_w = text_width(time_label, fonts);
  const float icon = 13;
  // Widths by item: rows, zoom, summary, time, and the three badges.
  const float changes_w = feed_header ? text_width(changes_label, fonts) + 12 : 0;
  const float rows_w = has_rows_label ? text_width(rows_label, fonts) : 0;
  const float zoom_w = text_width(zoom_label, fonts) + 12;
  const float summary_w = shaping_summary.empty() ? 0 : std::min(text_width(summary_label, fonts), 60.0f);
  // status_bar_shown: 0 rows, 1 zoom, 2 summary, 3 time, 4 icon, 5..7 badges.
  status_bar_shown = {has_rows_label, true, !shaping_summary.empty(), true, true, info_badge.visible,
                      warning_badge.visible, error_badge.visible};
  auto total = [&] {
    float w = changes_w + icon + gap;
    if (status_bar_shown[0]) w += rows_w + gap;
    if (status_bar_shown[1]) w += zoom_w + gap;
    if (status_bar_shown[2]) w += summary_w + gap;
    if (status_bar_shown[3]) w += time_w + gap;
    for (int k = 5; k < 8; ++k)
      if (status_bar_shown[k]) w += r + gap;
    return w;
  };
  const float avail = std::max(0.0f, bounds.width - 2 * a);
  // Give way: empty badges (error, warning, info), the summary, the zoom
  // button, the rows, the time; the status icon always stays.
  for (int k : {7, 6, 5})
    if (total() > avail && status_bar_shown[k] && unseen[k - 5] == 0) status_bar_shown[k] = false;
  for (int k : {2, 1, 0, 3})
    if (total() > avail) status_bar_shown[k] = false;
  time_rect = status_bar_shown[3] ? Rect{right - time_w, status_bar_rect.y, time_w, strip} : Rect{right, status_bar_rect.y, 0, strip};
  status_icon_rect = {time_rect.x - (status_bar_shown[3] ? gap : 0) - icon, status_bar_rect.y + (strip - icon) / 2, icon, icon};
  status_hover_rect = {status_icon_rect.x, status_bar_rect.y, right - status_icon_rect.x, strip};
  float x = bounds.x + a;
  changes_button.rect = feed_header ? Rect{x, status_bar_rect.y + 4, changes_w, strip - 8} : Rect{-10000, -10000, 0, 0};
  if (feed_header) x += changes_w + gap;
  rows_rect = status_bar_shown[0] ? Rect{x, status_bar_rect.y, rows_w, strip} : Rect{-10000, -10000, 0, 0};
  if (status_bar_shown[0]) x += rows_w + gap;
  zoom_button.rect = status_bar_shown[1] ? Rect{x, status_bar_rect.y + 4, zoom_w, strip - 8} : Rect{-10000, -10000, 0, 0};
  if (status_bar_shown[1]) x += zoom_w + gap;
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (status_bar_shown[5 + k]) {
      badges[k]->rect = {x, status_bar_rect.y + (strip - r) / 2, r, r};
      x += r + gap;
    } else {
      badges[k]->rect = {-10000, -10000, 0, 0};
    }
  }
  summary_rect = status_bar_shown[2] ? Rect{x, status_bar_rect.y, std::max(10.0f, status_icon_rect.x - gap - x), strip}
                                     : Rect{-10000, -10000, 0, 0};
  summary_label.max_width = summary_rect.width;
  drawer_close.rect = drawer_open && drawer > 24 ? Rect{bounds.x + bounds.width - 8 - r, drawer_rect.y + strip + 2, r, r}
                                                 : Rect{-10000, -10000, 0, 0};

  // Grid and chart inside their regions.
  const SplitRects regions = split_rects();
  if (table::Table* g = shown_grid()) {
    g->rect = {regions.table.x + 1, regions.table.y + 1, std::max(regions.table.width - 2, 10.0f),
               std::max(regions.table.height - 2, 10.0f)};
  }
  if (chart) {
    chart->rect = {regions.chart.x + 10, regions.chart.y + 8, std::max(regions.chart.width - 20, 10.0f),
                   std::max(regions.chart.height - 16, 10.0f)};
  }
}

// ----------------------------------------------------------- region colours

ui_paint::Linear DataViewPane::header_fill(const ui_paint::Palette& p, bool for_table) const {
  ui_paint::Linear base = p.border;
  if (status == StatusState::Cached) {
    base = p.warning_edge;
  } else if (status == StatusState::RefreshFailed) {
    base = p.error.linear();
  } else if (fronted) {
    const SplitRects r = split_rects();
    const bool focused = for_table ? (focus == FocusRegion::Table && r.table.width > 2 && grid_kind != GridKind::None &&
                                      (!view_empty || awaiting_data || !filter.is_empty()))
                                   : (focus == FocusRegion::Chart && r.chart.width > 2);
    if (focused) base = p.accent_mid;
  }
  if (spinning(status)) {
    float m = 0.5f;
    if (!reduced_motion) {
      const double n = std::round(16 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * spinner_phase)));
      m = std::min(1.0f, static_cast<float>(n / 16));
    }
    base = mix(base, p.accent, m);
  }
  return base;
}

// ---------------------------------------------------------------- painting

void DataViewPane::paint(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                         float ox, float oy) {
  auto at = [&](Rect r) { return Rect{r.x + ox, r.y + oy, r.width, r.height}; };
  const Rect all = at(bounds);
  const float r = metrics.band_height();
  painter.fill_rect(all, lin(palette.canvas));
  const ui_paint::Rgba text = argb(palette.text), muted = argb(palette.text_muted), accent_text = argb(palette.accent_text);

  // Header: title, source pill, topic, view toggle, menu button.
  if (header_mode) {
    const Rect t = at(title_rect);
    painter.text(title_label.buffer, t.x, line_y(t, title_label.line_height), t, text);
    if (source_shown) {
      const Rect s = at(source_rect);
      painter.fill_rounded_rect(s, radii_all(std::min(palette.radius, 0.5f * r)), lin(palette.accent_soft));
      painter.icon("lightning", {s.x + kPillInset, s.y + (s.height - kPillIcon) / 2, kPillIcon, kPillIcon}, s, accent_text);
      const float tx = s.x + kPillInset + kPillIcon + metrics.spacing.space3;
      painter.text(source_label.buffer, tx, line_y(s, source_label.line_height), {tx, s.y, s.x + s.width - tx, s.height},
                   accent_text);
    }
    if (topic_shown) {
      Rect tp = at(topic_rect);
      if (feed_header && feed_header->state == 1) {
        painter.fill_rounded_rect({tp.x, tp.y + (tp.height - 6) / 2, 6, 6}, radii_all(3), lin(palette.accent));
        tp.x += 6 + metrics.spacing.space3;
      }
      painter.text(topic_label.buffer, tp.x, line_y(tp, topic_label.line_height), at(topic_rect), muted);
    }
    const Rect tg = at(toggle_rect);
    painter.fill_rounded_rect(tg, radii_all(palette.radius), lin(palette.control));
    static constexpr const char* kToggle[3] = {"table", "square-split-horizontal", "chart-bar"};
    const float seg = tg.width / 3;
    for (int i = 0; i < 3; ++i) {
      const Rect sr{tg.x + seg * i, tg.y, seg, tg.height};
      const bool on = i == static_cast<int>(view_mode);
      if (on) {
        ui_paint::Linear hi = palette.accent;
        hi[3] = 0.2f;
        painter.fill_rounded_rect(sr, radii_all(palette.radius), lin(hi));
      }
      const float side = std::min(14.0f, sr.height - 6);
      painter.icon(kToggle[i], {sr.x + (sr.width - side) / 2, sr.y + (sr.height - side) / 2, side, side}, sr,
                   on ? accent_text : muted);
    }
    if (show_menu_button) {
      const Rect m = at(menu_button.rect);
      const float side = std::min(menu_button.size[0], 0.6f * m.width);
      painter.icon(menu_button.icon, {m.x + (m.width - side) / 2, m.y + (m.height - side) / 2, side, side}, m, muted);
    }
  }

  // Region panels.
  const SplitRects regions = split_rects();
  const bool panel_lighter = ui_paint::luminance(palette.panel) > ui_paint::luminance(palette.canvas);
  const ui_paint::Linear panel_fill = panel_lighter ? palette.panel : palette.raised;
  for (int i = 0; i < 2; ++i) {
    const Rect reg = at(i == 0 ? regions.table : regions.chart);
    if (reg.width <= 2) continue;
    painter.bordered_rounded_rect(reg, 1, radii_all(palette.radius), lin(header_fill(palette, i == 0)),
                                  lin(panel_fill));
  }

  // Table region: the grid, or the empty state.
  if (regions.table.width > 2) {
    const Rect area = at(regions.table);
    table::Table* grid = shown_grid();
    if (grid && !in_empty_state()) {
      grid->rect = {area.x + 1, area.y + 1, std::max(area.width - 2, 10.0f), std::max(area.height - 2, 10.0f)};
      grid->paint(fonts, style, scale);
      grid->draw(painter);
    } else {
      float y = area.y + 24;
      for (std::size_t i = 0; i < empty_line_labels.size(); ++i) {
        painter.text(empty_line_labels[i].buffer, area.x + 16, y, area, i == 0 ? argb(palette.danger) : muted);
        y += 18 + 6;
      }
    }
    if (has_empty_label && empty_line_labels.empty())
      painter.text(empty_label.buffer, area.x + 16, area.y + 24 + (grid && !in_empty_state() ? grid->header_height() : 0),
                   area, muted);
  }
  // Chart region, only with a build installed.
  if (regions.chart.width > 2 && chart && grid_kind != GridKind::None) {
    const chart::ChartStyle cs = chart::ChartStyle::from_theme(palette);
    const Rect saved = chart->rect;
    chart->rect = at(saved);
    chart->prepare(fonts, cs, scale);
    chart->paint(painter, cs);
    chart->rect = saved;
  }

  // Status bar.
  const Rect bar = at(status_bar_rect);
  painter.fill_rect({bar.x, bar.y, bar.width, 1}, lin(palette.divider));
  if (feed_header) {
    const Rect c = at(changes_button.rect);
    if (show_changes) painter.fill_rounded_rect(c, radii_all(palette.radius), lin(palette.accent_soft));
    painter.text(changes_label.buffer, c.x + 6, line_y(c, changes_label.line_height), c, show_changes ? accent_text : muted);
  }
  if (status_bar_shown[0]) {
    const Rect rr = at(rows_rect);
    painter.text(rows_label.buffer, rr.x, line_y(rr, rows_label.line_height), rr, muted);
  }
  if (status_bar_shown[1]) {
    const Rect z = at(zoom_button.rect);
    const bool active = zoom_open || zoom_button.toggled || (zoom_button.pressed && zoom_button.hovered);
    if (active) painter.fill_rounded_rect(z, radii_all(palette.radius), lin(palette.pressed));
    else if (zoom_button.hovered) painter.fill_rounded_rect(z, radii_all(palette.radius), lin(palette.hover));
    painter.text(zoom_label.buffer, z.x + 6, line_y(z, zoom_label.line_height), z, active ? accent_text : muted);
  }
  static constexpr const char* kBadgeIcons[3] = {"info", "warning", "x-circle"};
  const ui_paint::Rgba badge_colours[3] = {argb(palette.accent_argb), argb(palette.warning_text), argb(palette.danger)};
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (!status_bar_shown[5 + k]) continue;
    const Rect b = at(badges[k]->rect);
    if (badges[k]->toggled) painter.fill_rounded_rect(b, radii_all(palette.radius), lin(palette.pressed));
    const float side = std::min(14.0f, 0.6f * b.width);
    painter.icon(kBadgeIcons[k], {b.x + (b.width - side) / 2, b.y + (b.height - side) / 2, side, side}, b, badge_colours[k]);
    if (badge_labels[k])
      painter.text(badge_labels[k]->buffer, b.x + b.width - 6 + 3, b.y - 3, {b.x, b.y - 6, b.width + 12, b.height + 6},
                   badge_colours[k]);
  }
  if (status_bar_shown[2]) {
    const Rect s = at(summary_rect);
    painter.text(summary_label.buffer, s.x, line_y(s, summary_label.line_height), s, muted);
  }
  const ui_paint::Rgba sc = status_colour(status, palette);
  if (status_icon_rect.width > 0) painter.icon(status_icon(status), at(status_icon_rect), bar, sc);
  if (status_bar_shown[3]) {
    const Rect t = at(time_rect);
    painter.text(time_label.buffer, t.x, line_y(t, time_label.line_height), t, sc);
  }

  // Drawer body.
  if (drawer_open && drawer_rect.height - status_bar_rect.height > 0.5f && has_heading) {
    const Rect d = at(drawer_rect);
    const float top = d.y + status_bar_rect.height;
    const std::size_t k = static_cast<std::size_t>(drawer_kind_shown);
    painter.icon(kBadgeIcons[k], {d.x + 10, top + 5, 14, 14}, d, badge_colours[k]);
    painter.text(drawer_heading.buffer, d.x + 30, top + 2, d, text);
    float y = top + r + 4;
    for (const auto& l : drawer_labels) {
      if (y > d.y + d.height) break;
      painter.text(l.buffer, d.x + 12, y, d, muted);
      y += metrics.text.small_line + 4;
    }
  }
  frames_wanted = false;
}

}  // namespace dataview_pane
