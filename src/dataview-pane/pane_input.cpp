/*
 * Turns pointer, key and text input into pane changes and into commands returned to the caller.
 * pointer_down walks a fixed priority list from popups down to the table and chart, and the first
 * taker keeps the press; buttons are only armed there and act in pointer_up if released over
 * themselves. pointer_move gives hover and drags a similar order and reports whether something
 * changed. Grid and filter strip receive coordinates converted by to_content. Filter edits queue
 * up as events in the strip, and apply_filter_edits moves them into the pane's filter, raising
 * filter_generation for later readers.
 */
#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/num.hpp"
#include "ui-core/popup.hpp"
#include "ui-core/scroll.hpp"

// Sections: commands and the context menu; press; release; move and leave;
// pointer shapes; zoom; keys and the filter strip.

namespace dataview_pane {

namespace {

const char* kind_name(PaneCommand::Kind k) {
  // There is no default case, so compilers that check enum switches can point out a new kind that
  // lacks a name. The fallback below serves values outside the enum.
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
  // All four edges count as inside, so even an empty rectangle contains its own corner. Callers
  // therefore check the width where a rectangle may not have been laid out.
  return x >= r.x && y >= r.y && x <= r.x + r.width && y <= r.y + r.height;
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
  // Only kinds with a payload print one: a switch to view 3 reads SwitchView(3), while Refresh is
  // just its name.
  switch (kind) {
    case Kind::ShowChanges: return out + (on ? "(true)" : "(false)");
    case Kind::SwitchView: return out + "(" + std::to_string(view) + ")";
    case Kind::Host: return out + "(\"" + host + "\")";
    default: return out;
  }
}

std::optional<PaneCommand> command_for_id(std::string_view id) {
  using K = PaneCommand::Kind;
  // These ids must match the ones build_menu writes, since the menu hands back only the id of the
  // chosen row. Ids without a command, such as save-csv, give an empty result.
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
    // from_chars does not accept a plus sign, so one is removed first. "view:+7" gives 7, while
    // "view:", "view:-1" and "view:++7" give nothing.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char ch : digits)
      if (ch < '0' || ch > '9') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The loop above has checked the characters, so what can still fail here is a number too large
    // for 64 bits.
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
    // A row needs both its own condition and a route for its command; without a route it is shown
    // but disabled.
    return ui_core::MenuItem{id, std::move(label), icon, enabled && routes(kind)};
  };
  // The section order is fixed. The last two stay empty when there are no hosts or saved views.
  std::vector<std::vector<ui_core::MenuItem>> s(6);
  s[0] = {item("configure", "Configure\xe2\x80\xa6", "gear", menu_configure, K::Configure)};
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
  // The row's position in view_names becomes the number in its id, and command_for_id turns that
  // number back into the view index.
  for (std::size_t i = 0; i < view_names.size(); ++i)
    s[5].push_back({"view:" + std::to_string(i), "Load: " + view_names[i], "rows", routes(K::SwitchView)});
  return s;
}

ui_core::MenuMetrics DataViewPane::menu_metrics() const {
  // Scroll, press, hover and release all take their metrics from here, so a row is hit in the same
  // place by each of them.
  ui_core::MenuMetrics m;
  m.row_height = metrics.bar.bar_height;
  m.pad_x = metrics.spacing.space3;
  m.pad_y = metrics.spacing.space3;
  m.content_width = menu_width;
  return m;
}


bool DataViewPane::close_popups() {
  // Remembered before the flags are cleared, because key handling and callers need to know whether
  // anything was open.
  const bool was = menu.open || zoom_open;
  menu.open = false;
  menu_labels.clear();
  zoom_open = false;
  zoom_dragging = false;
  if (was) dirty = true;
  return was;
}

bool DataViewPane::open_context_menu(double x, double y) {
  // Runs before the bounds test, so a request outside the pane still closes whatever was open,
  // though it returns false.
  close_popups();
  tooltip_state = Tooltip::None;
  if (!inside(bounds, x, y)) return false;
  menu_labels.clear();
  // The rows are a snapshot taken now. What routes allows may change while the menu is open, so
  // pointer_up asks it again.
  menu = ui_core::Menu::make(static_cast<float>(x), static_cast<float>(y), build_menu());
  dirty = true;
  return true;
}

// ---------------------------------------------------------------- press

namespace {

std::uint64_t pane_ms(const DataViewPane& p) {
  // Whole milliseconds on the pane's own clock, rounded down; the cast saturates, so an
  // out-of-range time is clamped instead of wrapping.
  return base::saturating_cast<std::uint64_t>(std::floor(p.now_seconds() * 1000.0));
}

}  // namespace

// Every transient mark a press, a leave or a new press clears.
void DataViewPane::clear_marks() {
  tooltip_state = Tooltip::None;
  filter_strip.hover.reset();
  filter_strip.press.reset();
  filter_strip.pending_pointer = {};
  menu.hovered.reset();
  menu.pressed.reset();
  drawer.clear_hover();
  if (divider.dragging) {  // a drag cut short keeps where it got to
    divider.dragging = 0;
    if (divider.fraction != ratio_at_press) {
      // Moving the reference along with the fraction means the same drag is not counted as a
      // change a second time.
      ratio_at_press = divider.fraction;
      ++paint_serial;
    }
  }
  view_toggle.pressed.reset();
  // Only the pressed marks are cleared. Hover marks survive a new press, and pointer_leave resets
  // them itself.
  for (PaneButton* b : {&menu_button, &info_badge, &warning_badge, &error_badge, &drawer_close, &changes_button,
                        &zoom_button, &zoom_reset})
    b->pressed = false;
  zoom_dragging = false;
}

void DataViewPane::pointer_down(double x, double y, bool extend) {
  // Clearing first means at most one button is armed by the time this method returns.
  clear_marks();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // 1. An open menu takes every press.
  if (menu.open) {
    menu.on_press(fx, fy, menu_metrics(), menu_window());
    return;
  }
  // 2. The zoom popover: the reset button, else a slider drag; outside it
  //    closes.
  if (zoom_open) {
    const Rect pop = zoom_popover_rect();
    if (!inside(pop, x, y)) {
      zoom_open = false;
      dirty = true;
      return;
    }
    // Measured from the popover's corner: in a popover 210 by 54 the button is 198 wide and ends 6
    // above the bottom edge. Hover and release test zoom_reset.rect instead, so the two must
    // describe the same place.
    const Rect reset{pop.x + 6, pop.y + 28, pop.width - 12, 20};
    if (zoom_reset.visible && inside(reset, x, y)) {
      zoom_reset.pressed = zoom_reset.hovered = true;
    } else {
      // A press anywhere else in the popover starts a drag and moves the zoom at once, without
      // waiting for a move.
      zoom_dragging = true;
      zoom_at_x(x);
    }
    return;
  }
  // 3. The view toggle (only with room for its segments).
  if (header_mode && view_toggle.total_width() > 0 && view_toggle.press(fx, fy)) return;
  // 4 to 8. Header and status-bar buttons.
  auto take = [&](PaneButton& b, bool when) {
    // The width test matters because an empty rectangle at the origin would otherwise accept a
    // press exactly at 0, 0. It is written so that a NaN width fails too.
    if (!when || !b.visible || !(b.rect.width > 0) || !inside(b.rect, x, y)) return false;
    b.pressed = b.hovered = true;
    return true;
  };
  if (take(menu_button, header_mode && show_menu_button)) return;
  if (take(changes_button, feed_header.has_value())) return;
  if (take(zoom_button, status_bar_shown[1])) return;
  if (take(info_badge, true) || take(warning_badge, true) || take(error_badge, true)) return;
  if (take(drawer_close, drawer_body_height() >= 24)) return;
  // 9. The drawer's divider and header strip: its own drag.
  if (drawer.on_press(fx, fy, static_cast<std::int64_t>(pane_ms(*this)))) {
    // Kept so the release can tell a real resize from a press that left the size alone.
    drawer_at_press = drawer.size;
    return;
  }
  const SplitRects r = split_rects();
  // 10. The divider between table and chart, at rest in split mode.
  if (view_mode == ViewMode::Split && split_progress >= 1.0f && !divider.locked && divider.hit(fx, fy)) {
    // Kept so that ending the drag raises paint_serial only if the divider actually moved.
    ratio_at_press = divider.fraction;
    divider.press(fx, fy);
    return;
  }
  // 11. The table region: focus, then the filter strip or the grid in grid
  //     coordinates.
  if (r.table.width > 2 && inside(r.table, x, y)) {
    // The focused region is part of the saved state, so it is marked only when focus really moves
    // here.
    if (focus != FocusRegion::Table) state_dirty = true;
    focus = FocusRegion::Table;
    table::Table* g = shown_grid();
    const Rect body = table_body_rect();
    // A press in the table region but outside the grid body, or over an empty state, changes the
    // focus and nothing else.
    if (g && !in_empty_state() && inside(body, x, y)) {
      const auto [gx, gy] = to_content(x, y);
      // The strip is asked first, and the grid sees only presses that the strip does not take.
      if (filter_strip.pointer_down(gx, gy)) return;
      g->pointer_down(gx, gy, pane_ms(*this), extend);
    }
    return;
  }
  // 12. The chart region.
  if (r.chart.width > 2 && inside(r.chart, x, y)) {
    if (focus == FocusRegion::Chart) return;
    if (focus == FocusRegion::Table) {
      // Taking focus from the table also drops the strip's caret, otherwise a filter field would
      // still look active while typing no longer reaches it.
      filter_strip.focus.reset();
      filter_strip.hover.reset();
    }
    focus = FocusRegion::Chart;
    state_dirty = true;
    return;
  }
  // 13. Anywhere else.
  if (focus == FocusRegion::None) return;
  if (focus == FocusRegion::Table) filter_strip.focus.reset();
  focus = FocusRegion::None;
  state_dirty = true;
}

// ---------------------------------------------------------------- release

ReleaseOutcome DataViewPane::pointer_up(double x, double y) {
  ReleaseOutcome out;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  filter_strip.hover.reset();
  filter_strip.press.reset();
  auto released = [&](PaneButton& b) {
    const bool hit = b.pressed && inside(b.rect, x, y);
    // Disarmed even when the pointer has moved off, so dragging away from a button before letting
    // go cancels the click.
    b.pressed = false;
    return hit;
  };
  auto clear_all = [&] {
    for (PaneButton* b : {&menu_button, &info_badge, &warning_badge, &error_badge, &drawer_close, &changes_button,
                          &zoom_button, &zoom_reset})
      b->pressed = false;
  };
  // 1. The menu completes its own release.
  if (menu.open || menu.pressed) {
    // Without an id the menu stays open, and the release still ends here so that nothing
    // underneath reacts to it.
    if (auto id = menu.on_release(fx, fy, menu_metrics(), menu_window())) {
      menu_labels.clear();
      menu.open = false;
      dirty = true;
      out.command = command_for_id(*id);
      // Checked again because the row was enabled when the menu was built, and the route may have
      // gone since.
      if (out.command && !routes(out.command->kind)) out.command.reset();
      if (out.command && out.command->kind == PaneCommand::Kind::FitColumns) {
        // Fitting is queued on the shown grid right here, with an empty entry that names no
        // column. The command is still returned to the caller as well.
        if (table::Table* g = shown_grid()) g->fit_queue.push_back(std::nullopt);
        state_dirty = true;
      }
    }
    clear_all();
    return out;
  }
  // 2. A slider drag ends.
  if (zoom_dragging) {
    // Nothing is left to apply, because the press and each move have already set the zoom.
    zoom_dragging = false;
    clear_all();
    return out;
  }
  // 3. The view toggle.
  if (view_toggle.pressed) {
    const auto [clicked, index] = view_toggle.release(fx, fy);
    if (clicked) {
      // The index is capped at 2, so the cast cannot go past the third mode.
      set_view_mode(static_cast<ViewMode>(std::min<std::size_t>(index, 2)));
      // The mode is set before the chart is brought in line with it. The returned bundle lives
      // until this block ends and is destroyed there.
      RetiredBundle dropped = ensure_chart();
    }
    clear_all();
    return out;
  }
  // 4 to 9. Buttons act only when released over themselves.
  if (released(zoom_reset)) {
    // The popover stays open after a reset, so the slider can be used again straight away.
    set_zoom(1.0f);
    clear_all();
    return out;
  }
  if (released(menu_button)) {
    if (routes(PaneCommand::Kind::Configure)) out.command = command(PaneCommand::Kind::Configure);
    clear_all();
    return out;
  }
  if (released(changes_button)) {
    // The header may have disappeared between press and release, in which case the click has no
    // effect.
    if (feed_header) {
      PaneCommand c = command(PaneCommand::Kind::ShowChanges);
      // Carries the wanted new value. show_changes itself is not touched here.
      c.on = !show_changes;
      out.command = c;
    }
    clear_all();
    return out;
  }
  if (released(zoom_button)) {
    // An open popover takes presses before this button can be armed, so pressing the button then
    // closes it in pointer_down and this release does not open it again.
    zoom_open = !zoom_open;
    dirty = true;
    clear_all();
    return out;
  }
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (released(*badges[k])) {
      // The array position is used as the MessageKind, so badges must stay in the enum's order.
      // Clicking the badge of the open kind closes the drawer; another badge switches its kind.
      const auto kind = static_cast<MessageKind>(k);
      if (drawer_kind != kind) {
        open_drawer(kind);
      } else {
        close_drawer();
      }
      clear_all();
      return out;
    }
  }
  if (released(drawer_close)) {
    close_drawer();
    clear_all();
    return out;
  }
  clear_all();
  // 11. The drawer completes its own press or drag (a caret click toggles
  //     it).
  if (drawer.drag != ui_core::ItemStrip::kIdle || drawer.caret.pressed) {
    drawer.on_release(fx, fy);
    // Runs after the strip has settled the release, so the pane picks up the final size or the
    // caret's toggle.
    sync_drawer();
    if (drawer.size != drawer_at_press) ++paint_serial;
    return out;
  }
  // 10. A divider drag ends, or the grid completes the release.
  if (divider.dragging) {
    divider.dragging = 0;
    if (divider.fraction != ratio_at_press) {
      ratio_at_press = divider.fraction;
      ++paint_serial;
    }
    return out;
  }
  // Reached only when no control, drawer or divider claimed the release. A header click is passed
  // on with its key, while other grid events just mark the pane dirty.
  if (table::Table* g = shown_grid()) {
    if (auto ev = g->pointer_up()) {
      if (auto* h = std::get_if<table::TableEvent::HeaderClicked>(&ev->v)) out.grid = GridAction{h->key};
      dirty = true;
    }
  }
  return out;
}

// ---------------------------------------------------------- move and leave

bool DataViewPane::pointer_move(double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // 1. The open menu's hover.
  if (menu.open) {
    tooltip_state = Tooltip::None;
    // While the menu is open nothing beneath it gets hover updates.
    return menu.on_hover(fx, fy, menu_metrics(), menu_window());
  }
  // 2. The zoom slider follows the pointer.
  if (zoom_dragging) {
    tooltip_state = Tooltip::None;
    zoom_at_x(x);
    return true;
  }
  // 3. The popover's reset button.
  if (zoom_open) {
    tooltip_state = Tooltip::None;
    const bool hover = inside(zoom_reset.rect, x, y) && zoom_reset.rect.width > 0;
    const bool changed = hover != zoom_reset.hovered;
    zoom_reset.hovered = hover;
    return changed;
  }
  bool changed = false;
  // 4. The status icon's tooltip.
  const bool drawer_dragged = drawer.drag != ui_core::ItemStrip::kIdle;
  if (status_hover_rect.width > 0 && inside(status_hover_rect, x, y) && !drawer_dragged) {
    if (divider.dragging) {
      // Only a tooltip already on screen counts as a change; one still waiting has nothing to
      // remove.
      changed = tooltip_state == Tooltip::Shown;
      tooltip_state = Tooltip::None;
    } else {
      const bool same = tooltip_anchor.x == status_hover_rect.x && tooltip_anchor.y == status_hover_rect.y &&
                        tooltip_anchor.width == status_hover_rect.width &&
                        tooltip_anchor.height == status_hover_rect.height;
      // The wait starts again when the icon is newly entered or its rectangle has moved, so a
      // tooltip is not left at an old place.
      if (tooltip_state == Tooltip::None || !same) {
        tooltip_anchor = status_hover_rect;
        hover_time = 0;
        // If the icon moves while the tooltip is still waiting, the earlier start time is kept.
        if (tooltip_state != Tooltip::Hovering) hover_timer = now_seconds();
        tooltip_state = Tooltip::Hovering;
      }
    }
  } else if (tooltip_state != Tooltip::None) {
    changed = tooltip_state == Tooltip::Shown;
    tooltip_state = Tooltip::None;
  }
  auto hover = [&](PaneButton& b, bool when) {
    const bool h = when && b.visible && b.rect.width > 0 && inside(b.rect, x, y);
    changed = changed || h != b.hovered;
    b.hovered = h;
  };
  // 5. Header: the toggle's and the menu button's hover.
  if (header_mode) {
    // The call stands on the left of the or, here and below, because a true value on the left
    // would skip it and leave hover marks stale.
    changed = view_toggle.hover(fx, fy) || changed;
    hover(menu_button, show_menu_button);
  }
  // 6. Status-bar buttons.
  hover(changes_button, feed_header.has_value());
  hover(zoom_button, true);
  hover(info_badge, true);
  hover(warning_badge, true);
  hover(error_badge, true);
  hover(drawer_close, drawer_body_height() >= 24);
  // 7. The drawer's own drag; the divider's drag.
  if (drawer_dragged) {
    // Returns before the strip's hover, the divider and the grid are reached, so they do not react
    // during a drawer drag.
    drawer.on_drag(fx, fy);
    return true;
  }
  changed = drawer.on_hover(fx, fy) || changed;
  if (divider.dragging) {
    const float before = divider.fraction;
    divider.drag_to(fx, fy);
    return changed || divider.fraction != before;
  }
  // 8. The grid, in grid coordinates; the strip's hover first.
  if (table::Table* g = shown_grid(); g && !in_empty_state()) {
    // The strip follows the pointer only while the table has focus; the grid follows it regardless
    // of focus.
    const auto [gx, gy] = to_content(x, y);
    if (focus == FocusRegion::Table && table_visible()) changed = filter_strip.pointer_move(gx, gy, pane_ms(*this)) || changed;
    changed = g->pointer_move(gx, gy) || changed;
  }
  return changed;
}

void DataViewPane::pointer_leave() {
  // Ends a divider or slider drag as well, keeping the position reached. Open popups stay open.
  clear_marks();
  for (PaneButton* b : {&menu_button, &info_badge, &warning_badge, &error_badge, &drawer_close, &changes_button,
                        &zoom_button, &zoom_reset})
    b->hovered = false;
  if (drawer.drag != ui_core::ItemStrip::kIdle || drawer.caret.pressed) {
    // A drag cannot go on once the pointer is gone, so it is ended and the pane is synced to the
    // size it reached.
    drawer.end_drag();
    sync_drawer();
  }
  view_toggle.hovered.reset();
  drawer.clear_hover();
  // A point far outside, given directly in grid coordinates, makes the grid drop its hover through
  // the normal move path.
  if (table::Table* g = shown_grid()) g->pointer_move(-10000, -10000);
}

// ---------------------------------------------------------- pointer shapes

bool DataViewPane::cursor_at(double x, double y) const {
  if (menu.open || zoom_open) return false;
  if (view_mode == ViewMode::Split && split_progress >= 1.0f) {
    // Stays true for the whole drag, even when the pointer runs ahead of the divider.
    if (divider.dragging) return true;
    SplitRects r = split_rects();
    if (r.table.width > 2 && r.chart.width > 2 && divider.hit(static_cast<float>(x), static_cast<float>(y))) return true;
  }
  // Over the shown grid a column edge asks for the resize cursor.
  const table::Table* g = shown_grid();
  if (!g || in_empty_state() || !(split_rects().table.width > 2) || !inside(table_body_rect(), x, y)) return false;
  const auto [gx, gy] = to_content(x, y);
  return g->cursor_at(gx, gy);
}

bool DataViewPane::drawer_cursor(double x, double y) const {
  if (menu.open) return false;
  // A running drag keeps the resize shape even when the pointer is off the divider.
  return drawer.drag != ui_core::ItemStrip::kIdle || drawer.divider_hit(static_cast<float>(x), static_cast<float>(y));
}

// ---------------------------------------------------------------------- zoom

Rect DataViewPane::zoom_popover_rect() const {
  constexpr float kW = 210, kH = 54, kMargin = 4;
  // Placed below the zoom button within the pane's bounds. Press, drag and drawing must share this
  // rectangle for the slider to line up.
  return ui_core::popup::place(bounds, kW, kH, ui_core::Placement::below(zoom_button.rect), kMargin);
}

void DataViewPane::zoom_at_x(double x) {
  const Rect pop = zoom_popover_rect();
  // The track starts 48 in from each side, so a popover 210 wide has 114 of travel. The lower
  // limit of 1 avoids dividing by zero in a very narrow popover.
  const double v = std::clamp((x - (pop.x + 48)) / std::max<double>(pop.width - 96, 1), 0.0, 1.0);
  // Maps the track to zoom 0.5 to 2 in steps of 0.05. At 86 from the popover's left edge v is 38 /
  // 114, a third, which gives exactly 1.
  const float z = static_cast<float>(std::round((v * 1.5 + 0.5) * 20) / 20);
  set_zoom(z);
}

void DataViewPane::zoom_by(float steps) {
  // NaN or infinity would spoil the stored zoom, so such steps are ignored. Otherwise the marks
  // are the same as in set_zoom.
  if (!std::isfinite(steps)) return;
  if (!ui_core::zoom::step(zoom, steps).changed) return;
  ++paint_serial;
  dirty = true;
}

// ------------------------------------------------- keys and the filter strip

namespace {

bool keys_reach_filter(const DataViewPane& p) {
  // The one gate for typing and editing keys: the table must have focus and be visible, with a
  // grid that is not in its empty state.
  return p.focus == FocusRegion::Table && p.table_visible() && p.grid_kind != GridKind::None && !p.in_empty_state();
}

// The tab's editing-key codes as the strip's keys: 0 the tab key, 1 the
// tab key backwards, 2 Backspace, 3 Delete, 4 Left, 5 Right, 6 Home,
// 7 End, 9 Escape, 10 select all.
std::optional<table::StripKey> strip_key(std::uint8_t code) {
  using K = table::StripKey::Kind;
  // Code 8 and codes above 10 have no strip key and fall through to the empty result.
  switch (code) {
    case 0: return table::StripKey::tab(false);
    case 1: return table::StripKey::tab(true);
    case 2: return table::StripKey{K::Backspace};
    case 3: return table::StripKey{K::Delete};
    case 4: return table::StripKey{K::Left};
    case 5: return table::StripKey{K::Right};
    case 6: return table::StripKey{K::Home};
    case 7: return table::StripKey{K::End};
    case 9: return table::StripKey{K::Escape};
    case 10: return table::StripKey{K::SelectAll};
    default: return std::nullopt;
  }
}

}  // namespace

bool DataViewPane::strip_key_used(std::uint8_t code) {
  const auto key = strip_key(code);
  // Editing has to shape text again, so without a font system the key is reported as unused.
  if (!key || !fonts_for_keys) return false;
  if (!filter_strip.handle_key(*key, pane_ms(*this), *fonts_for_keys)) return false;
  // Follows a handled key at once, so the pane's filter is up to date before the caller sees true.
  apply_filter_edits();
  dirty = true;
  return true;
}

bool DataViewPane::text_input(std::string_view text) {
  if (!keys_reach_filter(*this) || text.empty() || !fonts_for_keys) return false;
  // A closed strip is not synced every frame: typing into it lines its
  // chips up under the grid's current columns first.
  if (!filter_strip.editing || filter_strip.chips.empty()) {
    if (table::Table* g = shown_grid()) {
      const Rect tb = table_body_rect();
      const float z = zoom > 0 ? zoom : 1.0f;
      // The grid works in unzoomed units starting at 0, 0: a body of 800 by 600 at zoom 2 becomes
      // 400 by 300. The minimum of 10 keeps a collapsed pane from giving an empty grid.
      g->rect = {0, 0, std::max(tb.width / z, 10.0f), std::max(tb.height / z, 10.0f)};
      sync_filter_strip(*g, *fonts_for_keys);
    }
    // Still no chips after syncing means there is no column to type into.
    if (filter_strip.chips.empty()) return false;
  }
  bool used = false;
  const std::uint64_t now = pane_ms(*this);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the UTF-8 sequence. The next line cuts it to the bytes
    // left, so a truncated ending cannot read past the text.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n = std::min(n, text.size() - i);
    char32_t cp = 0;
    if (n == 1) {
      cp = c;
    } else {
      // Keeps the payload bits of the lead byte, then adds six bits for each following byte. For
      // C3 A9 the mask 1F leaves 3, and 3 * 64 + 41 gives 233, which is é.
      cp = c & (0xFF >> (n + 1));
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n;
    if (cp == U'\t') {
      // A tab inside the text acts as the tab key, so text after it goes wherever the strip's
      // focus has moved.
      used = filter_strip.handle_key(table::StripKey::tab(false), now, *fonts_for_keys) || used;
    } else if ((cp >= 32 && cp < 127) || cp >= 160) {
      filter_strip.type_char(cp, now, *fonts_for_keys);
      used = true;
    }
  }
  // Text made up only of skipped control characters, such as a lone line break, counts as unused.
  if (!used) return false;
  // Applied once after the whole text rather than after each character.
  apply_filter_edits();
  dirty = true;
  return true;
}

bool DataViewPane::key_escape() {
  // Each press closes one layer: the zoom popover first, then the menu, and only then does Escape
  // reach the filter strip.
  if (zoom_open) {
    zoom_open = false;
    dirty = true;
    return true;
  }
  if (menu.open) {
    close_popups();
    return true;
  }
  if (!keys_reach_filter(*this)) return false;
  return strip_key_used(9);
}

bool DataViewPane::key_action(std::uint8_t code) {
  // Unlike key_escape this does not look at popups; it goes straight to the filter strip.
  if (!keys_reach_filter(*this)) return false;
  return strip_key_used(code);
}

void DataViewPane::apply_filter_edits() {
  // Empties the whole queue, so no old event is left for the next key. Events other than Changed
  // are dropped.
  while (auto event = filter_strip.pop_event()) {
    if (event->kind != table::StripEvent::Kind::Changed) continue;
    PaneFilter next{std::move(event->filters.text), std::move(event->filters.columns), event->filters.level};
    // An edit that ends in the same filter leaves filter_generation alone, so readers of that
    // counter see no false change.
    if (next == filter) continue;
    filter = std::move(next);
    ++filter_generation;
    dirty = true;
  }
}

}  // namespace dataview_pane
