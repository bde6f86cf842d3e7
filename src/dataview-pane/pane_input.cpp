#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/num.hpp"

// Sections: commands and the context menu; pointer; zoom; keys and the
// filter text; the overlay.
//
// The filter strip widget is not part of this pane yet: keys edit the
// global filter text directly, under the same focus rules.

namespace dataview_pane {

namespace {

const char* kind_name(PaneCommand::Kind k) {
  switch (k) {
    case PaneCommand::Kind::ShowChanges: return "ShowChanges";
    case PaneCommand::Kind::Configure: return "Configure";
    case PaneCommand::Kind::Refresh: return "Refresh";
    case PaneCommand::Kind::FitColumns: return "FitColumns";
    case PaneCommand::Kind::SwitchView: return "SwitchView";
    case PaneCommand::Kind::RefreshDashboard: return "RefreshDashboard";
    case PaneCommand::Kind::RefreshAll: return "RefreshAll";
    case PaneCommand::Kind::CopyCsv: return "CopyCsv";
    case PaneCommand::Kind::CopySpec: return "CopySpec";
    case PaneCommand::Kind::PasteSpec: return "PasteSpec";
    case PaneCommand::Kind::Host: return "Host";
  }
  return "?";
}

bool inside(const Rect& r, double x, double y) {
  return x >= r.x && y >= r.y && x <= r.x + r.width && y <= r.y + r.height;
}

// The view toggle's segment (0..2) under x; none on a toggle with no width,
// whose edge still counts as inside (0 / 0 would reach an integer cast).
std::optional<int> toggle_segment(const Rect& r, double x) {
  if (!(r.width > 0)) return std::nullopt;
  return std::clamp(base::saturating_cast<int>((x - r.x) / (r.width / 3.0)), 0, 2);
}

std::size_t last_code_point(const std::string& s) {
  std::size_t i = s.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

PaneCommand command(PaneCommand::Kind k) {
  PaneCommand c;
  c.kind = k;
  return c;
}

}  // namespace

// ------------------------------------------------ commands and the context menu

std::string PaneCommand::debug() const {
  std::string out = kind_name(kind);
  switch (kind) {
    case Kind::ShowChanges: return out + (on ? "(true)" : "(false)");
    case Kind::SwitchView: return out + "(" + std::to_string(view) + ")";
    case Kind::Host: return out + "(\"" + host + "\")";
    default: return out;
  }
}

std::optional<PaneCommand> command_for_id(std::string_view id) {
  using K = PaneCommand::Kind;
  if (id == "configure") return command(K::Configure);
  if (id == "refresh") return command(K::Refresh);
  if (id == "refresh-dashboard") return command(K::RefreshDashboard);
  if (id == "refresh-all") return command(K::RefreshAll);
  if (id == "fit-columns") return command(K::FitColumns);
  if (id == "copy-csv") return command(K::CopyCsv);
  if (id == "copy-spec") return command(K::CopySpec);
  if (id == "paste-spec") return command(K::PasteSpec);
  if (id.starts_with("host:")) {
    PaneCommand c = command(K::Host);
    c.host = std::string(id.substr(5));
    return c;
  }
  if (id.starts_with("view:")) {
    std::string_view digits = id.substr(5);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char ch : digits)
      if (ch < '0' || ch > '9') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    PaneCommand c = command(K::SwitchView);
    c.view = n;
    return c;
  }
  return std::nullopt;
}

std::vector<std::vector<ui_core::MenuItem>> DataViewPane::build_menu() const {
  using K = PaneCommand::Kind;
  const bool table = table_visible();
  auto item = [&](const char* id, std::string label, std::string_view icon, bool enabled, K kind) {
    return ui_core::MenuItem{id, std::move(label), icon, enabled && routes(kind)};
  };
  std::vector<std::vector<ui_core::MenuItem>> s(6);
  s[0] = {item("configure", "Configure\xe2\x80\xa6", "gear", true, K::Configure)};
  s[1] = {item("refresh", "Refresh", "arrow-clockwise", true, K::Refresh),
          item("refresh-dashboard", "Refresh dashboard", "squares-four", true, K::RefreshDashboard),
          item("refresh-all", "Refresh all dashboards", "arrows-clockwise", true, K::RefreshAll),
          item("fit-columns", "Fit all columns", "arrows-out-line-horizontal", table, K::FitColumns)};
  s[2] = {item("copy-csv", "Copy CSV", "copy-simple", table, K::CopyCsv),
          item("copy-spec", "Copy configuration", "copy-simple", true, K::CopySpec),
          item("paste-spec",
               clipboard_has_config ? "Paste configuration" : "Paste configuration (clipboard has none)",
               "clipboard-text", clipboard_has_config, K::PasteSpec)};
  s[3] = {ui_core::MenuItem{"save-csv", "Save CSV\xe2\x80\xa6 (coming soon)", "arrow-square-out", false},
          ui_core::MenuItem{"save-json", "Save JSON\xe2\x80\xa6 (coming soon)", "arrow-square-out", false},
          ui_core::MenuItem{"open-file", "Open file\xe2\x80\xa6 (coming soon)", "arrow-square-in", false}};
  for (const auto& [name, label] : hosts) s[4].push_back({"host:" + name, label, {}, routes(K::Host)});
  for (std::size_t i = 0; i < view_names.size(); ++i)
    s[5].push_back({"view:" + std::to_string(i), "Load: " + view_names[i], "rows", routes(K::SwitchView)});
  return s;
}

ui_core::MenuMetrics DataViewPane::menu_metrics() const {
  ui_core::MenuMetrics m;
  m.row_height = metrics.bar.bar_height;
  m.pad_x = metrics.spacing.space3;
  m.pad_y = metrics.spacing.space3;
  return m;
}

bool DataViewPane::close_popups() {
  const bool was = menu.open || zoom_open;
  menu.open = false;
  menu_labels.clear();
  zoom_open = false;
  zoom_dragging = false;
  return was;
}

void DataViewPane::open_context_menu(double x, double y) {
  close_popups();
  if (!inside(bounds, x, y)) return;
  menu = ui_core::Menu::make(static_cast<float>(x), static_cast<float>(y), build_menu());
  dirty = true;
}

// ------------------------------------------------------------------- pointer

bool DataViewPane::pointer_down(double x, double y, bool extend) {
  (void)extend;
  tooltip_state = Tooltip::None;
  for (PaneButton* b : {&menu_button, &info_badge, &warning_badge, &error_badge, &drawer_close, &changes_button,
                        &zoom_button, &zoom_reset})
    b->pressed = false;
  zoom_dragging = false;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (menu.open) {
    menu.on_press(fx, fy, menu_metrics(), menu_window());
    return true;
  }
  if (zoom_open) {
    const Rect pop = zoom_popover_rect();
    if (!inside(pop, x, y)) {
      zoom_open = false;
      return true;
    }
    const Rect reset{pop.x + 6, pop.y + 28, pop.width - 12, 20};
    if (inside(reset, x, y)) {
      zoom_reset.pressed = true;
    } else {
      zoom_dragging = true;
      zoom_at_x(x);
    }
    return true;
  }
  if (header_mode && inside(toggle_rect, x, y)) {
    toggle_pressed = toggle_segment(toggle_rect, x);
    return true;
  }
  for (PaneButton* b : {&menu_button, &changes_button, &zoom_button, &info_badge, &warning_badge, &error_badge,
                        &drawer_close}) {
    if (b == &changes_button && !feed_header) continue;
    if (inside(b->rect, x, y) && b->rect.width > 0) {
      b->pressed = true;
      return true;
    }
  }
  const SplitRects r = split_rects();
  if (r.table.width > 2 && inside(r.table, x, y)) {
    if (focus != FocusRegion::Table) state_dirty = true;
    focus = FocusRegion::Table;
    if (table::Table* g = shown_grid(); g && !in_empty_state()) {
      const auto ms = static_cast<std::uint64_t>(std::max(0.0, now_seconds() * 1000.0));
      g->pointer_down(x, y, ms, false);
    }
    return true;
  }
  if (r.chart.width > 2 && inside(r.chart, x, y)) {
    if (focus != FocusRegion::Chart) state_dirty = true;
    focus = FocusRegion::Chart;
    return true;
  }
  if (focus != FocusRegion::None) state_dirty = true;
  focus = FocusRegion::None;
  return false;
}

ReleaseOutcome DataViewPane::pointer_up(double x, double y) {
  ReleaseOutcome out;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  auto released = [&](PaneButton& b) {
    const bool hit = b.pressed && inside(b.rect, x, y);
    b.pressed = false;
    return hit;
  };
  if (menu.open) {
    if (auto id = menu.on_release(fx, fy, menu_metrics(), menu_window())) {
      menu_labels.clear();
      menu.open = false;
      out.command = command_for_id(*id);
      if (out.command && out.command->kind == PaneCommand::Kind::FitColumns) {
        if (table::Table* g = shown_grid()) g->fit_queue.push_back(std::nullopt);
        state_dirty = true;
      }
    }
    return out;
  }
  if (zoom_dragging) {
    zoom_dragging = false;
    return out;
  }
  if (toggle_pressed) {
    const int seg = *toggle_pressed;
    toggle_pressed.reset();
    if (inside(toggle_rect, x, y) && toggle_segment(toggle_rect, x) == seg) {
      set_view_mode(static_cast<ViewMode>(std::clamp(seg, 0, 2)));
      ensure_chart();
    }
    return out;
  }
  if (released(zoom_reset)) {
    set_zoom(1.0f);
    return out;
  }
  if (released(menu_button)) {
    if (routes(PaneCommand::Kind::Configure)) out.command = command(PaneCommand::Kind::Configure);
    return out;
  }
  if (released(changes_button) && feed_header) {
    PaneCommand c = command(PaneCommand::Kind::ShowChanges);
    c.on = !show_changes;
    out.command = c;
    return out;
  }
  if (released(zoom_button)) {
    zoom_open = !zoom_open;
    dirty = true;
    return out;
  }
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (released(*badges[k])) {
      const auto kind = static_cast<MessageKind>(k);
      if (drawer_kind != kind) {
        open_drawer(kind);
      } else {
        close_drawer();
      }
      return out;
    }
  }
  if (released(drawer_close)) {
    close_drawer();
    return out;
  }
  if (table::Table* g = shown_grid()) {
    if (auto ev = g->pointer_up()) {
      if (auto* h = std::get_if<table::TableEvent::HeaderClicked>(&ev->v)) out.grid = GridAction{h->key};
      dirty = true;
    }
  }
  return out;
}

bool DataViewPane::pointer_move(double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (menu.open) {
    tooltip_state = Tooltip::None;
    return menu.on_hover(fx, fy, menu_metrics(), menu_window());
  }
  if (zoom_dragging) {
    const float before = zoom;
    zoom_at_x(x);
    return zoom != before;
  }
  bool changed = false;
  if (zoom_open) {
    tooltip_state = Tooltip::None;
  } else if (inside(status_hover_rect, x, y) && status_hover_rect.width > 0) {
    const bool same = tooltip_anchor.x == status_hover_rect.x && tooltip_anchor.y == status_hover_rect.y &&
                      tooltip_anchor.width == status_hover_rect.width;
    if (tooltip_state == Tooltip::None || !same) {
      tooltip_anchor = status_hover_rect;
      hover_time = 0;
      if (tooltip_state != Tooltip::Hovering) hover_timer = now_seconds();
      tooltip_state = Tooltip::Hovering;
    }
  } else if (tooltip_state != Tooltip::None) {
    changed = tooltip_state == Tooltip::Shown;
    tooltip_state = Tooltip::None;
  }
  for (PaneButton* b : {&menu_button, &changes_button, &zoom_button, &info_badge, &warning_badge, &error_badge,
                        &drawer_close, &zoom_reset}) {
    const bool hover = b->rect.width > 0 && inside(b->rect, x, y);
    changed = changed || hover != b->hovered;
    b->hovered = hover;
  }
  if (table::Table* g = shown_grid(); g && !in_empty_state()) changed = g->pointer_move(x, y) || changed;
  return changed;
}

void DataViewPane::pointer_leave() {
  tooltip_state = Tooltip::None;
  for (PaneButton* b : {&menu_button, &info_badge, &warning_badge, &error_badge, &drawer_close, &changes_button,
                        &zoom_button, &zoom_reset})
    b->pressed = b->hovered = false;
  toggle_pressed.reset();
  zoom_dragging = false;
  if (table::Table* g = shown_grid()) g->pointer_move(-10000, -10000);
}

bool DataViewPane::cursor_at(double x, double y) const {
  if (menu.open || zoom_open) return false;
  return view_mode == ViewMode::Split && split_progress >= 1.0f && inside(split_rects().divider, x, y);
}

bool DataViewPane::drawer_cursor(double, double) const { return false; }

// ---------------------------------------------------------------------- zoom

Rect DataViewPane::zoom_popover_rect() const {
  constexpr float kW = 210, kH = 54, kMargin = 4;
  float px = zoom_button.rect.x;
  float py = zoom_button.rect.y - kH - kMargin;
  if (py < bounds.y) py = zoom_button.rect.y + zoom_button.rect.height + kMargin;
  px = std::clamp(px, bounds.x + kMargin, std::max(bounds.x + kMargin, bounds.x + bounds.width - kW - kMargin));
  return {px, py, kW, kH};
}

void DataViewPane::zoom_at_x(double x) {
  const Rect pop = zoom_popover_rect();
  const double v = std::clamp((x - (pop.x + 48)) / std::max<double>(pop.width - 96, 1), 0.0, 1.0);
  const float z = static_cast<float>(std::round((v * 1.5 + 0.5) * 20) / 20);
  set_zoom(z);
}

void DataViewPane::zoom_by(float steps) {
  if (!std::isfinite(steps)) return;
  set_zoom(zoom * std::pow(1.1f, steps));
}

// --------------------------------------------------- keys and the filter text

namespace {
bool keys_reach_filter(const DataViewPane& p) {
  return p.focus == FocusRegion::Table && p.table_visible() && p.grid_kind != GridKind::None && !p.in_empty_state();
}
}  // namespace

bool DataViewPane::text_input(std::string_view text) {
  if (!keys_reach_filter(*this) || text.empty()) return false;
  std::string used;
  // Printable characters only: below 32, 127 to 159 are dropped.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n = std::min(n, text.size() - i);
    char32_t cp = 0;
    if (n == 1) {
      cp = c;
    } else {
      cp = c & (0xFF >> (n + 1));
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if ((cp >= 32 && cp < 127) || cp >= 160) used.append(text.substr(i, n));
    i += n;
  }
  if (used.empty()) return false;
  PaneFilter f = filter;
  f.text += used;
  set_filter(std::move(f));
  return true;
}

bool DataViewPane::key_escape() {
  if (zoom_open) {
    zoom_open = false;
    return true;
  }
  if (menu.open) {
    close_popups();
    return true;
  }
  if (!keys_reach_filter(*this) || (filter.text.empty() && filter.column_texts.empty())) return false;
  set_filter(PaneFilter{});
  return true;
}

bool DataViewPane::key_action(std::uint8_t code) {
  if (!keys_reach_filter(*this)) return false;
  if (code == 2 && !filter.text.empty()) {  // backspace
    PaneFilter f = filter;
    f.text.resize(last_code_point(f.text));
    set_filter(std::move(f));
    return true;
  }
  return false;
}

// ------------------------------------------------------------------- overlay

void DataViewPane::paint_overlay(ui_paint::Paint& painter, text_engine::FontSystem& fonts,
                                 const ui_paint::Palette& palette, float ox, float oy) {
  if (menu.open) {
    if (menu_labels.size() != menu.items.size()) {
      menu_labels.clear();
      for (const auto& item : menu.items)
        menu_labels.push_back(ui_core::Label::make(item.label, metrics.text.body_size, metrics.text.body_line, fonts));
    }
    const Rect w = menu_window();
    ui_core::Menu shown = menu;  // in window coordinates
    shown.anchor = {menu.anchor.first + ox, menu.anchor.second + oy};
    ui_core::Menu::paint(painter, palette, shown, menu_metrics(), {w.x + ox, w.y + oy, w.width, w.height},
                         menu_labels, 0.6f * metrics.band_height(), metrics.spacing.space3, scale);
  }
  if (tooltip_state == Tooltip::Shown && !zoom_open && !menu.open && !status_label.text.empty()) {
    const float w = status_label.width(fonts) + 16, h = 27, gap = 4;
    float x = tooltip_anchor.x + tooltip_anchor.width / 2 - w / 2;
    x = std::max(bounds.x, std::min(x, bounds.x + bounds.width - w));
    float y = tooltip_anchor.y - gap - h;
    if (y < bounds.y) y = tooltip_anchor.y + tooltip_anchor.height + gap;
    const Rect tip{x + ox, y + oy, w, h};
    painter.bordered_rounded_rect(tip, 1, {palette.radius, palette.radius, palette.radius, palette.radius},
                                  ui_paint::Rgba::from_linear(palette.border), ui_paint::Rgba::from_linear(palette.raised));
    painter.text(status_label.buffer, tip.x + 8, tip.y + 5, tip,
                 ui_paint::Rgba{std::uint8_t(palette.text >> 16), std::uint8_t(palette.text >> 8), std::uint8_t(palette.text), 1});
  }
}

}  // namespace dataview_pane
