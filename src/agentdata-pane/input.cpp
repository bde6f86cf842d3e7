// The data pane's pointer input: press, release, secondary click, wheel,
// pointer leave, cursor, the floating layer (menu and tip) and the focus.
//
// A button acts on release: it was pressed while enabled, is still enabled
// and the release lies inside it (every rectangle test includes all four
// edges).
#include <algorithm>

#include "agentdata-pane/pane.hpp"
#include "ui-paint/paint.hpp"

namespace agentdata_pane {

namespace {

// Grid presses are timed on the pane's own clock, which tick() advances from its dt, so the times
// handed to the tables stay comparable with one another.
std::uint64_t now_ms_of(const DataPane& p) { return p.clock_ms; }

}  // namespace

// The four values fill MenuMetrics by position. Hit tests, hover, wheel and painting all take
// their metrics from here, so the row a press lands on is the row that was drawn.
ui_core::MenuMetrics DataPane::menu_metrics() const {
  return {metrics.menu_row, metrics.card_margin(), metrics.inset(), metrics.menu_width};
}

// Moving the focus off the results filter also ends its strip edit. Code that assigns focus
// directly has to do that itself, as key() does on Escape. Setting the focus it already has
// changes nothing.
void DataPane::set_focus(PaneFocus f) {
  if (f != focus) {
    window_focused = true;
    if (focus == PaneFocus::ResultsFilterFocus) end_filter_strip_edit();
  }
  focus = f;
}

// Clears the whole edit state together: tick() keeps the strip faded in while either focus or
// editing is set, so leaving one behind would hold it open.
void DataPane::end_filter_strip_edit() {
  results_filter.editing = false;
  results_filter.focus.reset();
  results_filter.press.reset();
  results_filter.pending_pointer.kind = table::PendingPointer::Kind::None;
}

// Editor focus counts only while a tab's editor is active. The results filter's focus does not
// count as text here.
bool DataPane::focused_text() const {
  return (focus == PaneFocus::EditorFocus && active_editor()) || focus == PaneFocus::CatalogueFilterFocus;
}

// Marks the first enabled button under the point. The taken flag is both input and output: once
// set, by this call or an earlier one, no further button can be pressed, so one press marks at
// most one of them.
void DataPane::take_press_buttons(std::initializer_list<std::size_t> which, float x, float y, bool& taken) {
  if (taken) return;
  for (std::size_t i : which) {
    ui_paint::IconButton& b = icon_buttons[i];
    if (b.enabled == 1 && inside(b.rect, x, y)) {
      b.pressed = true;
      taken = true;
      return;
    }
  }
}

// Clears the pressed mark on every call, whether or not the button acts. Callers therefore put
// this call first in an && chain; another condition ahead of it could skip the call and leave the
// mark set.
bool DataPane::release_button(std::size_t i, float x, float y) {
  ui_paint::IconButton& b = icon_buttons[i];
  const bool acts = b.pressed && b.enabled == 1 && inside(b.rect, x, y);
  b.pressed = false;
  return acts;
}

// Tries the areas in a fixed order, and the first to take the press ends it. Catalogue rows and
// the tab strip answer at once with an ask, while buttons, splits and the editor just record the
// press for pointer_up() or pointer_move() to carry on.
std::optional<DataAsk> DataPane::pointer_down(double dx, double dy, bool shift, FontSystem& fonts) {
  const float x = float(dx), y = float(dy);
  // 1.
  for (auto& b : icon_buttons) b.pressed = false;
  // Marks from an earlier press are dropped first, so one whose release did not arrive cannot act
  // on this press's release.
  tab_row.reset_press();
  for (ResultButton& b : result_actions) b.pressed = false;
  rail_split.dragging = dock_split.dragging = editor_split.dragging = 0;
  for (table::Table* g : {&catalogue_grid, &results_grid, &dock_grid}) {
    g->header_press = {};
    g->level_press.reset();
  }
  results_filter.press.reset();
  // These flags say where the press began. pointer_up() uses the grid flags to finish the press in
  // the right grid, and pointer_move() uses the editor flag to extend the selection, even once the
  // pointer has left that area.
  pressed_in_catalogue = pressed_in_editor = pressed_in_results = false;
  dirty = true;
  press_point = {dx, dy};
  // A press ends the tip: what it named is being acted on, and the act may
  // move things under it (the new-tab box's press puts the new tab where
  // the box was, right under a tip anchored beside it). Only a move onto a
  // target starts a tip again. A press on a disabled button acts on
  // nothing: its tip, which may say why it is disabled, stays.
  const bool on_disabled = std::any_of(icon_buttons.begin(), icon_buttons.end(), [&](const ui_paint::IconButton& b) {
    // The anchor comparison ties the exception to the button the tip belongs to; a press on some
    // other disabled button still ends the tip.
    return b.enabled != 1 && b.rect == tip.anchor && inside(b.rect, x, y);
  });
  if (!on_disabled) tip.state = 2;
  // 2. The open menu takes the press.
  if (menu.open) {
    const Rect window = bounds;
    const auto [hit, index] = menu.on_press(x, y, menu_metrics(), window);
    (void)index;
    // A press on an item, or inside the box but off the items, leaves the menu open for the
    // release to decide. A press outside closes it and sets menu_press_closed, so pointer_up()
    // swallows the matching release as well. Either way nothing under the menu sees the press.
    if (!hit && !menu.rect(menu_metrics(), window).contains(x, y)) {
      menu.open = false;
      menu.hovered.reset();
      menu_press_closed = true;
    }
    return std::nullopt;
  }
  // 3. Notice bar.
  if (inside(notice_bar, x, y)) {
    bool taken = false;
    // The bar takes the press even when it misses the Dismiss button, so controls tested further
    // down cannot react through it.
    take_press_buttons({kDismiss}, x, y, taken);
    return std::nullopt;
  }
  // 4. Splits.
  if (rail_split.press(x, y)) return std::nullopt;
  // A collapsed dock's splitter cannot be dragged; the dock toggle or a row press opens the dock
  // instead.
  if (!dock_split.collapsed && dock_split.press(x, y)) return std::nullopt;
  if (editor_split.press(x, y)) return std::nullopt;
  // 5. Catalogue filter.
  if (inside(catalogue_filter.field.rect, x, y)) {
    set_focus(PaneFocus::CatalogueFilterFocus);
    // With Shift the selection runs from where the caret was to the point.
    if (shift) {
      catalogue_filter.field.drag_to(x, y, fonts);
    } else {
      catalogue_filter.field.click_at(x, y, fonts);
    }
    return std::nullopt;
  }
  // 6. Catalogue grid.
  if (inside(catalogue_grid.rect, x, y)) {
    // A press in the catalogue does not move the keyboard focus, unlike one in the results grid.
    pressed_in_catalogue = true;
    const auto ev = catalogue_grid.pointer_down(dx, dy, now_ms_of(*this), false);
    if (ev) {
      if (const auto* rp = std::get_if<table::TableEvent::RowPressed>(&ev->v)) {
        // A relation's row key is schema, the byte 0x1f, then relation. With "sales", 0x1f,
        // "orders", cut is 5, giving "sales" and "orders". A key with no separator, or with
        // nothing after it, opens nothing.
        const std::size_t cut = rp->key.find('\x1f');
        if (cut != std::string::npos && cut + 1 < rp->key.size()) {
          std::string schema = rp->key.substr(0, cut), relation = rp->key.substr(cut + 1);
          // The text is looked up while both strings are still whole; the next line moves them
          // into the ask.
          auto text = tab_text_for(schema, relation);
          return ask::OpenRelation{std::move(schema), std::move(relation), std::move(text)};
        }
      }
    }
    return std::nullopt;
  }
  // 7.
  bool taken = false;
  take_press_buttons({kOpenInDefine, kDockToggle, kMore, kRun, kExplain}, x, y, taken);
  if (taken) return std::nullopt;
  // 8. Tab strip.
  if (inside(tab_strip, x, y)) {
    const tabpane::HeaderHit hit = tab_row.press(x, y, tab_style.tabs, fonts);
    if (hit.code == tabpane::HeaderHit::kTab && hit.index < tab_order.size()) return ask::SelectTab{tab_order[hit.index]};
    if (hit.code == tabpane::HeaderHit::kClose && hit.index < tab_order.size()) {
      // The id is copied out before the erase, which shifts later tabs into this index. The tab
      // leaves tab_order at once, and the ask tells the caller which one it was.
      const TabId id = tab_order[hit.index];
      tab_order.erase(tab_order.begin() + std::ptrdiff_t(hit.index));
      layout_changed = true;
      return ask::CloseTab{id};
    }
    // A new tab starts from the selected relation's schema, so without a selection the add box
    // does nothing.
    if (hit.code == tabpane::HeaderHit::kAdd && selected_relation) return ask::NewTab{selected_relation->first};
    return std::nullopt;
  }
  // 9. Editor text.
  if (inside(editor_text, x, y)) {
    set_focus(PaneFocus::EditorFocus);
    if (TabEditor* e = active_editor()) {
      // The editor works in coordinates relative to its own text area: a press at x 350 with the
      // area starting at 300 reaches it as 50. pointer_move() makes the same shift for drags.
      e->editor->click(x - editor_text.x, y - editor_text.y, shift, fonts);
    }
    pressed_in_editor = true;
    return std::nullopt;
  }
  // 10.
  take_press_buttons({kConfirm, kCancel}, x, y, taken);
  if (taken) return std::nullopt;
  // 11. Filter strip.
  if (rows_handle && results_filter.pointer_down(dx, dy)) {
    // The strip is offered the press before the grid, so a press it claims does not also select a
    // row. Assigning focus directly is enough here because no strip edit has to end when the
    // filter gains the focus.
    if (focus != PaneFocus::ResultsFilterFocus) window_focused = true;
    focus = PaneFocus::ResultsFilterFocus;
    return std::nullopt;
  }
  // 12. Results grid.
  if (rows_handle && inside(results_grid.rect, x, y)) {
    set_focus(PaneFocus::ResultsFocus);
    (void)results_grid.pointer_down(dx, dy, now_ms_of(*this), false);
    pressed_in_results = true;
    sync_selection();
    // A press that leaves a row inspected opens a collapsed dock to show it, and the toggle's
    // active mark has to follow the dock's state.
    if (inspected_row && dock_split.collapsed) {
      dock_split.set_collapsed(false);
      icon_buttons[kDockToggle].active = true;
    }
    request_row_history();
    return std::nullopt;
  }
  // 13. Result buttons.
  for (ResultButton& b : result_actions) {
    if (b.enabled && inside(b.rect, x, y)) {
      b.pressed = true;
      return std::nullopt;
    }
  }
  // 14.
  if (dock_split.collapsed) {
    // With the dock collapsed the press stops here, so rectangles its buttons and grid may still
    // hold are not tested.
    set_focus(PaneFocus::NoFocus);
    return std::nullopt;
  }
  // 15.
  take_press_buttons({kDockClose, kEditRow, kRestore, kDeleteRow}, x, y, taken);
  if (taken) return std::nullopt;
  // 16.
  if (inside(dock_grid.rect, x, y)) {
    (void)dock_grid.pointer_down(dx, dy, now_ms_of(*this), false);
    // The dock grid's press can change what the buttons may act on, so their enabled state is
    // worked out again.
    refresh_enabled();
    return std::nullopt;
  }
  // 17.
  set_focus(PaneFocus::NoFocus);
  return std::nullopt;
}

// Builds the menu below the More button. The item ids are the strings choose_menu_item() matches,
// so the two must change together.
void DataPane::open_schema_menu() {
  using agentdata::AccessLevel;
  // The label depends on the role alone, while enabling also needs a selected relation. An owner
  // with nothing selected therefore sees a plain but disabled Share, and a non-owner sees the
  // reason in the label.
  const bool owner = access_level == AccessLevel::Owner;
  const bool owner_here = selected_relation && owner;
  std::vector<ui_core::MenuItem> items;
  items.push_back({"refresh", "Refresh catalogue", "arrow-clockwise", true});
  items.push_back({"export", "Export CSV", "arrow-square-out", rows_handle != nullptr});
  items.push_back({"share", owner ? "Share\u2026" : "Share\u2026 (Owners only)", "user", owner_here});
  items.push_back({"drop", owner ? "Drop schema\u2026" : "Drop schema\u2026 (Owners only)", "trash", owner_here});
  for (const auto& [id, label] : host_menu) items.push_back({"host:" + std::to_string(id), label, {}, true});
  const Rect b = icon_buttons[kMore].rect;
  menu = ui_core::Menu::single(b.x, b.bottom(), std::move(items));
  // The labels belong to the previous menu's items and are matched by index when painted, so they
  // must not outlive it.
  menu_labels.clear();
  tip.state = 2;
}

// Turns an item id from either menu into asks. An unknown id, or a schema item whose selection has
// gone, yields an empty list.
std::vector<DataAsk> DataPane::choose_menu_item(const std::string& id) {
  std::vector<DataAsk> out;
  if (id == "copy" || id == "export" || id == "delete-rows") {
    if (auto a = result_command(id)) out.push_back(std::move(*a));
  } else if (id == "refresh") {
    out.push_back(ask::RefreshCatalogue{});
  } else if (id == "share") {
    if (selected_relation) out.push_back(ask::ShareSchema{selected_relation->first});
  } else if (id == "drop") {
    if (selected_relation) out.push_back(ask::DropSchema{selected_relation->first});
  } else if (id.starts_with("host:")) {
    // Reads the id back from the "host:" form open_schema_menu() wrote. For "host:42" entry goes
    // 0, 4, 42. An empty rest or a character that is not a digit, as in "host:4x", asks for
    // nothing.
    const std::string rest = id.substr(5);
    std::uint64_t entry = 0;
    bool ok = !rest.empty();
    for (char c : rest) {
      if (c < '0' || c > '9') ok = false;
      else entry = entry * 10 + std::uint64_t(c - '0');
    }
    if (ok) out.push_back(ask::HostMenuEntry{entry});
  }
  return out;
}

// Finishes what pointer_down() recorded and returns the resulting asks in order, followed by those
// waiting in the outbox.
std::vector<DataAsk> DataPane::pointer_up(double dx, double dy, FontSystem& fonts) {
  const float x = float(dx), y = float(dy);
  std::vector<DataAsk> out;
  dirty = true;
  // 2. The menu's release.
  if (menu.open || menu_press_closed) {
    // The press that closed the menu already used up this click, so its release does nothing
    // except clear the marks.
    if (menu_press_closed) {
      menu_press_closed = false;
      menu.pressed.reset();
      return out;
    }
    if (auto chosen = menu.on_release(x, y, menu_metrics(), bounds)) {
      // The menu is closed before the choice is carried out. A release that chooses nothing leaves
      // it open.
      menu.open = false;
      menu_labels.clear();
      out = choose_menu_item(*chosen);
    }
    for (auto& a : outbox) out.push_back(std::move(a));
    outbox.clear();
    return out;
  }
  // 3.1
  if (release_button(kDismiss, x, y) && !notices.empty()) out.push_back(ask::DismissNotice{notices.size() - 1});
  rail_split.dragging = dock_split.dragging = editor_split.dragging = 0;
  // 3.2
  if (pressed_in_catalogue) {
    pressed_in_catalogue = false;
    (void)catalogue_grid.pointer_up();
  }
  // 3.3
  if (pressed_in_results) {
    pressed_in_results = false;
    if (auto ev = results_grid.pointer_up()) {
      if (const auto* h = std::get_if<table::TableEvent::HeaderClicked>(&ev->v)) {
        // Clicks on one header cycle ascending, descending, unsorted; next stays empty for the
        // third. A click on another column starts again at ascending.
        std::optional<ResultSort> next;
        if (!result_sort || result_sort->column != h->key) next = ResultSort{h->key, ResultSort::Direction::Ascending};
        else if (result_sort->direction == ResultSort::Direction::Ascending) next = ResultSort{h->key, ResultSort::Direction::Descending};
        result_sort = next;
        if (next) results_grid.sort = std::pair{next->column, next->direction == ResultSort::Direction::Descending};
        else results_grid.sort.reset();
        if (active_tab) {
          // A sort change must not alter the filter by accident, so the filter last sent is
          // repeated if there is one, and the strip's current filter is used otherwise.
          const ResultsFilter filter = sent_view.set ? sent_view.filter : results_filter.filters();
          out.push_back(ask::ResultViewChanged{*active_tab, next, filter});
        }
      }
    }
    sync_selection();
    request_row_history();
  }
  // 3.4
  results_filter.press.reset();
  (void)dock_grid.pointer_up();
  pressed_in_editor = false;
  tab_row.reset_press();
  // 3.5
  for (ResultButton& b : result_actions) {
    // The button may have been disabled between press and release, so enabled is tested again; the
    // mark is cleared in either case.
    if (b.pressed && b.enabled && inside(b.rect, x, y)) {
      if (auto a = result_command(b.id)) out.push_back(std::move(*a));
    }
    b.pressed = false;
  }
  // 3.6 Icon buttons 0 to 10.
  if (release_button(kOpenInDefine, x, y) && selected_relation) out.push_back(ask::OpenInDefine{selected_relation->first});
  // The menu opens on release, so the press and release of this click are both over before the
  // menu starts taking pointer input.
  if (release_button(kMore, x, y)) open_schema_menu();
  if (release_button(kDockToggle, x, y)) {
    dock_split.set_collapsed(!dock_split.collapsed);
    icon_buttons[kDockToggle].active = !dock_split.collapsed;
    layout_changed = true;
  }
  const TabEditor* e = active_editor();
  if (release_button(kRun, x, y) && e) out.push_back(ask::Run{*active_tab, e->editor->text()});
  if (release_button(kExplain, x, y) && e) out.push_back(ask::Explain{*active_tab, e->editor->text()});
  if (release_button(kConfirm, x, y) && pending_sql) out.push_back(ask::ConfirmWrite{pending_tab});
  if (release_button(kCancel, x, y) && pending_sql) out.push_back(ask::CancelWrite{pending_tab});
  if (release_button(kDockClose, x, y) && !dock_split.collapsed) {
    dock_split.set_collapsed(true);
    icon_buttons[kDockToggle].active = false;
    layout_changed = true;
  }
  if (release_button(kEditRow, x, y)) {
    if (auto a = author_edit()) out.push_back(std::move(*a));
  }
  if (release_button(kRestore, x, y)) {
    if (auto a = author_restore()) out.push_back(std::move(*a));
  }
  if (release_button(kDeleteRow, x, y) && inspected_row) {
    if (auto a = author_delete({*inspected_row})) out.push_back(std::move(*a));
  }
  (void)fonts;
  // 3.7
  for (auto& a : outbox) out.push_back(std::move(a));
  // key() can only report whether it used a key, so it leaves its asks in the outbox. They are
  // moved out above and the emptied list is cleared here, so none is delivered twice.
  outbox.clear();
  return out;
}

// Opens the row menu over the results. Any open menu closes first, even when the click lies
// outside the grid and no new one opens.
void DataPane::context_click(double dx, double dy) {
  const float x = float(dx), y = float(dy);
  dirty = true;
  press_point = {dx, dy};
  tip.state = 2;
  if (menu.open) {
    menu.open = false;
    menu.hovered.reset();
  }
  if (!rows_handle || !inside(results_grid.rect, x, y)) return;
  if (auto key = results_grid.row_at_y(dx, dy)) {
    const RowModel* model = shown_model();
    // The grid names rows by key while selected_rows holds positions, so the key is looked up in
    // the shown rows. If it is not found, the selection stays as it was.
    std::optional<std::size_t> position;
    if (model && model->rows) {
      for (const ResultRow& r : *model->rows) {
        if (r.key == *key) position = r.position;
      }
    }
    // A click on a row already selected keeps the whole selection, so Copy and Delete apply to all
    // of it. A click on another row selects that row alone first.
    if (position && std::find(selected_rows.begin(), selected_rows.end(), *position) == selected_rows.end()) {
      results_grid.view.select_row(*key);
      sync_selection();
      request_row_history();
    }
  }
  const bool any = !selected_rows.empty();
  // Deleting needs both a selection and permission to write, while Copy needs just the selection.
  const bool writes = any && row_writes_allowed();
  menu = ui_core::Menu::single(x, y, {{"copy", "Copy", {}, any}, {"delete-rows", "Delete row", "trash", writes}});
  menu_labels.clear();
}

bool DataPane::wheel(double dx, double dy, float lines) {
  const float x = float(dx), y = float(dy);
  dirty = true;
  // An open menu takes the wheel: three rows a notch when it is taller than
  // the pane.
  if (menu.open) {
    const ui_core::MenuMetrics mm = menu_metrics();
    menu.scroll_by(-3.0f * lines * mm.row_height, mm, bounds);
    return true;
  }
  const float grid_step = -3.0f * lines * metrics.row_height;
  auto scroll = [&](table::Table& g) {
    // The rows are brought up to date before the offset is clamped, so the limit fits the present
    // content.
    g.ensure_rows();
    g.scroll_y.offset += grid_step;
    g.scroll_y.clamp();
    return true;
  };
  if (inside(catalogue_grid.rect, x, y)) return scroll(catalogue_grid);
  if (rows_handle && inside(results_grid.rect, x, y)) return scroll(results_grid);
  if (inside(editor_text, x, y)) {
    if (TabEditor* e = active_editor()) e->editor->scroll_by(-3.0f * lines * metrics.editor_line);
    return true;
  }
  if (inside(dock_grid.rect, x, y)) return scroll(dock_grid);
  return false;
}

// Returns 0 over the rail and dock splits, 1 over the editor split and 2 elsewhere. A split being
// dragged keeps its value even when the pointer runs off it.
std::uint8_t DataPane::cursor_at(double dx, double dy) const {
  const float x = float(dx), y = float(dy);
  if (menu.open) return 2;
  if (rail_split.dragging || rail_split.hit(x, y)) return 0;
  if (!dock_split.collapsed && (dock_split.dragging || dock_split.hit(x, y))) return 0;
  if (editor_split.dragging || editor_split.hit(x, y)) return 1;
  return 2;
}

// Drops hover and press state and returns whether any tracked mark changed. Focus, filter text and
// selection stay.
bool DataPane::pointer_leave() {
  bool changed = false;
  auto clear = [&](bool& flag) {
    changed |= flag;
    flag = false;
  };
  changed |= menu.hovered.has_value() || menu.pressed.has_value() || menu_press_closed;
  menu.hovered.reset();
  menu.pressed.reset();
  // The release may happen outside the pane; a flag left set would swallow the release of a later,
  // unrelated click.
  menu_press_closed = false;
  for (auto& b : icon_buttons) {
    clear(b.pressed);
    clear(b.hover);
  }
  tab_row.reset_press();
  for (ResultButton& b : result_actions) clear(b.pressed);
  rail_split.dragging = dock_split.dragging = editor_split.dragging = 0;
  for (table::Table* g : {&catalogue_grid, &results_grid, &dock_grid}) {
    changed |= g->pointer.has_value() || g->header_hover > 0;
    g->pointer.reset();
    g->header_press = {};
    g->scrollbar_wanted = false;
  }
  results_filter.press.reset();
  changed |= results_filter.hover.has_value();
  results_filter.hover.reset();
  clear(pressed_in_catalogue);
  clear(pressed_in_editor);
  clear(pressed_in_results);
  // A point far outside the pane makes later tests against the stored pointer miss, such as typing
  // over the results in key() and the tab row's tick.
  pointer = {-10000, -10000};
  for (ResultButton& b : result_actions) clear(b.hovered);
  tip.state = 2;
  dirty |= changed;
  return changed;
}

// Draws the menu, then the tip over it. Both are placed against bounds, the same rectangle the
// menu's hit tests use.
void DataPane::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  const DataPaneMetrics& m = metrics;
  if (menu.open) {
    const ui_core::MenuMetrics mm = menu_metrics();
    const Rect box = menu.rect(mm, bounds);
    painter.bordered_rounded_rect(box, 1.0f, {p.radius, p.radius, p.radius, p.radius}, ui_paint::Rgba::from_linear(p.border),
                                  ui_paint::Rgba::from_linear(p.raised));
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const ui_core::MenuItem& item = menu.items[i];
      const Rect r = menu.item_rect(i, mm, bounds);
      if (menu.hovered == i && item.enabled) painter.fill_rect(r, ui_paint::Rgba::from_linear(p.hover));
      const std::uint32_t t = p.text;
      // The text colour is packed as 0xRRGGBB: 0x336699 gives 51, 102, 153. A disabled item is
      // drawn at 0.4 opacity.
      const ui_paint::Rgba c{std::uint8_t(t >> 16), std::uint8_t(t >> 8), std::uint8_t(t), item.enabled ? 1.0f : 0.4f};
      float x = r.x + m.card_margin();
      if (!item.icon.empty()) {
        painter.icon(item.icon, {x, r.y + (r.height - m.menu_icon) / 2, m.menu_icon, m.menu_icon}, r, c);
      }
      x += m.menu_icon + m.inset();
      // Opening a menu empties menu_labels, so an item may have no label yet; its row is then
      // drawn without text.
      if (i < menu_labels.size()) painter.text(menu_labels[i].buffer, x, r.y + (r.height - m.small_line) / 2, r, c);
    }
  }
  if (tip.state == 1 && tip.label) {
    const float h = 2 * m.gap_xs() + m.small_line;
    const float w = 2 * m.inset() + tip.label->shown_width;
    float x = tip.anchor.right() + tip.gap;
    // The tip sits right of its anchor and flips to the left when it would cross the pane's edge.
    // With the anchor from 956 to 980, gap 4, width 60 and the edge at 1000, 984 + 60 is too far,
    // so x becomes 892.
    if (x + w > bounds.right()) x = std::max(bounds.x, tip.anchor.x - tip.gap - w);
    float y = tip.anchor.y + (tip.anchor.height - h) / 2;
    // The tip is kept off the bottom edge first and the top edge last, so one taller than the pane
    // still shows its top.
    y = std::max(bounds.y, std::min(y, bounds.bottom() - h));
    const Rect box{x, y, w, h};
    painter.bordered_rounded_rect(box, 1.0f, {p.radius, p.radius, p.radius, p.radius}, ui_paint::Rgba::from_linear(p.border),
                                  ui_paint::Rgba::from_linear(p.raised));
    const std::uint32_t t = p.text;
    painter.text(tip.label->buffer, x + m.inset(), y + m.gap_xs(), box,
                 {std::uint8_t(t >> 16), std::uint8_t(t >> 8), std::uint8_t(t), 1.0f});
  }
}

}  // namespace agentdata_pane
