// The agent monitor's input: presses and releases in a fixed hit-test
// order, motion and hover (with the tooltip), the context menus, the
// confirm dialogs, the wheel, the keys, the events filter and the cursor.
// Everything the user asks of the model leaves as `AgentAction`s; the pane
// changes only its own state.
//
//   1. Helpers
//   2. pointer_down
//   3. pointer_up and the dialog outcome
//   4. pointer_move, pointer_leave
//   5. context_click and the menus
//   6. Dialogs
//   7. wheel, key, refilter_events, cursor_at, chart_point
#include <algorithm>
#include <chrono>
#include <cmath>

#include "agent-pane/pane.hpp"
#include "agent/rows.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Helpers

namespace {

// Turns pointer, wheel and key input into changes of the pane's own state and into actions for the
// model. A press looks for its target in a fixed order and often only arms it, leaving the release
// to decide. An open dialog takes presses, releases, motion and keys before anything else, and an
// open menu comes next for the pointer. Deleting and restarting pass through a dialog: the menu
// choice is parked in `pending_confirm` and becomes an action when the dialog yields its result.
// Handlers draw nothing themselves but set flags such as `dirty`, `repaint` and `rows_built`.
std::string last_segment(std::string_view key) {
  // A row key is a path, and its last part identifies the row. With `/` standing for the
  // separator, `team/blue/a7` gives `a7`; a key without a separator is returned whole.
  const std::size_t at = key.rfind(table::kKeySeparator);
  return std::string(at == std::string_view::npos ? key : key.substr(at + 1));
}

// Group rows stand for no agent or memory entry, so a press on one must not select anything. The
// answer is also false when the table has no tree or the path is not found.
bool is_data_row(const table::Table& t, const std::string& key) {
  const table::TreeBase* tree = t.tree();
  if (!tree) return false;
  const auto [found, node] = tree->find_by_path(key);
  return found && node != 0 && !tree->is_group(node);
}

void clear_table_hover(table::Table& t) {
  t.pointer.reset();
  t.scrollbar_wanted = false;
}

AgentAction select_action(std::optional<std::string> id) { return AgentAction{AgentAction::Select, std::move(id), 0}; }
AgentAction id_action(std::uint8_t kind, const std::string& id) { return AgentAction{kind, id, 0}; }

// The steady clock does not run backwards, so the time between two presses cannot come out
// negative. Its values mean nothing as a date.
std::uint64_t now_ms() {
  return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

}  // namespace

// Looked up afresh on each call, so the answer follows the current records. It is null when
// nothing is selected and also when the selected id has no record, and callers must allow for
// both.
const AgentMenuRecord* AgentPane::selected_record() const {
  if (!selected_agent) return nullptr;
  for (const AgentMenuRecord& r : agent_records)
    if (r.id == *selected_agent) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// 2. pointer_down

std::optional<AgentAction> AgentPane::pointer_down(double x, double y, FontSystem& fonts) {
  const float fx = float(x), fy = float(y);
  // A press starts from a blank state. If an earlier release never arrived, its button, splitter
  // or scrollbar thumb would otherwise still count as held.
  tab_strip.pressed.reset();
  for (ui_paint::IconButton* b :
       std::initializer_list<ui_paint::IconButton*>{&system_events_box, &vertical_button, &horizontal_button,
                                                    &properties_button, &notice_close})
    b->pressed = false;
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) s->dragging = 0;
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) v->bar.dragging = 0;
  events_list.scrollbar.dragging = 0;
  events_list.pressed.reset();
  clear_table_hover(agents_table);
  clear_table_hover(memory_table);
  press_in_agents = press_in_chart = press_in_memory = selecting_filter = false;
  dirty = true;

  if (prompt.open) {
    prompt.on_press(bounds, fx, fy, fonts);
    return std::nullopt;
  }
  if (menu.open) {
    const ui_core::MenuMetrics mm = menu_style.metrics();
    // A press outside only closes the menu. It is not passed on to what lies beneath, and
    // `swallow_release` makes the matching release do nothing either.
    if (!menu.rect(mm, bounds).contains(fx, fy)) {
      menu.open = false;
      menu.hovered.reset();
      menu.pressed.reset();
      menu.swallow_release = true;
    } else {
      menu.on_press(fx, fy, mm, bounds);
    }
    return std::nullopt;
  }
  // The strip uses up the presses that fall on it, whether or not they hit its close button. With
  // a height of 0 it is passed over.
  if (notice_strip.height > 0 && notice_strip.contains(fx, fy)) {
    if (notice_close.rect.contains(fx, fy)) notice_close.pressed = true;
    return std::nullopt;
  }
  // Splitters are tested before the tables and lists, so a splitter wins where the areas overlap.
  // The memory splitter belongs to tab 1 and must not catch presses in the other tabs.
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) {
    if (s == &memory_split && tab != 1) continue;
    if (s->hit(fx, fy)) {
      s->press(fx, fy);
      return std::nullopt;
    }
  }
  if (agents_table.rect.contains(fx, fy)) {
    press_in_agents = true;
    // Tells a press on a row from one on empty space, which matters further down when the table
    // reports no event.
    const std::optional<std::string> under = agents_table.row_at_y(x, y);
    const auto event = agents_table.pointer_down(x, y, now_ms(), false);
    if (event) {
      if (const auto* pressed = std::get_if<table::TableEvent::RowPressed>(&event->v)) {
        if (!is_data_row(agents_table, pressed->key)) return std::nullopt;
        const std::string id = last_segment(pressed->key);
        // An id that the table still shows but `agent_rows` no longer holds asks for nothing. A
        // known one is not selected here: the returned action asks the model to do it.
        const bool known =
            std::any_of(agent_rows.begin(), agent_rows.end(), [&](const agent::AgentRow& r) { return r.id == id; });
        if (known) return select_action(id);
      }
      return std::nullopt;
    }
    const bool dragging_bar = agents_table.vbar.dragging != 0 || agents_table.hbar.dragging != 0;
    // A press on empty space deselects, but only below the header, left of the vertical scrollbar,
    // on no row and with no bar being dragged. When the track has no width, the table's right edge
    // is the limit.
    const Rect track = agents_table.vbar_track();
    const float rows_right = track.width > 0 ? track.x : agents_table.rect.right();
    if (!under && !dragging_bar && fx < rows_right && fy >= agents_table.body_top()) {
      agents_table.view.select_row(std::nullopt);
      return select_action(std::nullopt);
    }
    return std::nullopt;
  }
  for (ui_paint::IconButton* b : {&vertical_button, &horizontal_button, &properties_button}) {
    // Only arms the button; `pointer_up` acts if the pointer is still on it.
    if (b->enabled != 0 && b->rect.contains(fx, fy)) {
      b->pressed = true;
      return std::nullopt;
    }
  }
  if (chart_content.contains(fx, fy)) {
    const treechart::Point p = chart_point(x, y);
    state_chart.pointer_down(p.x, p.y);
    press_in_chart = true;
    return std::nullopt;
  }
  if (tab_strip.is_over_enabled(fx, fy)) {
    tab_strip.press(fx, fy);
    return std::nullopt;
  }
  switch (tab) {
    case 0:
      if (filter_input.rect.contains(fx, fy)) {
        filter_input.click_at(fx, fy, fonts);
        selecting_filter = true;
      } else if (system_events_box.on_press(fx, fy)) {
        // The release decides.
      } else if (events_list.track.contains(fx, fy) && events_list.scroll.content > events_list.scroll.viewport) {
        // Reached only when the content is taller than the view. With a short list the same spot
        // goes on to the row test instead.
        events_list.scrollbar_press(fx, fy);
      } else if (events_list.press_row(fx, fy)) {
        selected_event_row = events_list.selected;
      }
      break;
    case 1:
      if (memory_scroll.track.contains(fx, fy) && memory_scroll.bar.press(memory_scroll.scroll, memory_scroll.track, fx, fy))
        return std::nullopt;
      if (memory_table.rect.contains(fx, fy)) {
        press_in_memory = true;
        const auto event = memory_table.pointer_down(x, y, now_ms(), false);
        if (event) {
          if (const auto* pressed = std::get_if<table::TableEvent::RowPressed>(&event->v)) {
            if (is_data_row(memory_table, pressed->key)) {
              const std::string key = last_segment(pressed->key);
              // The last part of the key is the entry's dotted path, and the index is found by
              // comparing paths; of equal paths the first wins. The old choice is cleared
              // beforehand, so a path without a match leaves nothing selected.
              selected_memory_entry.reset();
              for (std::size_t i = 0; i < memory_entries->size(); ++i) {
                if (agent::dotted_path((*memory_entries)[i]) == key) {
                  selected_memory_entry = i;
                  break;
                }
              }
              memory_selection_revision = 0;
              // Another entry is shown from its top, not from the offset the previous one was left
              // at.
              memory_scroll.scroll.offset = 0;
            }
          }
        }
      }
      break;
    default:
      if (properties_scroll.track.contains(fx, fy))
        properties_scroll.bar.press(properties_scroll.scroll, properties_scroll.track, fx, fy);
      break;
  }
  // Stands after the switch rather than in it, so the overview's scrollbar is tested whichever tab
  // is open.
  if (overview_scroll.track.contains(fx, fy))
    overview_scroll.bar.press(overview_scroll.scroll, overview_scroll.track, fx, fy);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// 3. pointer_up and the dialog outcome

std::vector<AgentAction> AgentPane::take_dialog_outcome() {
  std::vector<AgentAction> out;
  const auto result = prompt.take_result();
  // While the dialog has no result, `pending_confirm` stays as it is for a later call.
  if (!result) return out;
  // Taken and cleared in one step, so a confirmation yields at most one action.
  const PendingConfirm pending = std::exchange(pending_confirm, PendingConfirm{});
  if (pending.kind == PendingConfirm::None) return out;
  repaint = true;
  // Both dialogs put their acting button second: index 1 is Delete or Restart, and index 0 is
  // Cancel, which gives no action.
  if (result->first == 1)
    out.push_back(id_action(pending.kind == PendingConfirm::Restart ? AgentAction::Restart : AgentAction::Delete,
                            pending.agent_id));
  dialog_lines.clear();
  dialog_captions.clear();
  dialog_title.reset();
  return out;
}

// Finishes what the press began. Dialog, menu and pane are tried in that order, and the first two
// return, so that one release does not serve two layers.
std::vector<AgentAction> AgentPane::pointer_up(double x, double y, FontSystem& fonts) {
  const float fx = float(x), fy = float(y);
  dirty = true;
  std::vector<AgentAction> out;
  if (prompt.open) {
    prompt.on_release(bounds, fx, fy);
    return take_dialog_outcome();
  }
  if (menu.open || menu.swallow_release) {
    // This release belongs to the press that closed the menu, which is why the flag is tested
    // beside `open` and not only while the menu is up.
    if (menu.swallow_release) {
      menu.swallow_release = false;
      return out;
    }
    const std::optional<std::string> id = menu.on_release(fx, fy, menu_style.metrics(), bounds);
    if (!id) return out;
    menu.open = false;
    // The prefix is five characters long, so `host:delete` leaves `delete`. Testing it first keeps
    // that verb from being taken for the built-in Delete item.
    if (id->starts_with("host:")) {
      out.push_back(AgentAction{AgentAction::HostVerb, id->substr(5), 0});
    } else if (*id == "refresh-memory") {
      if (menu_context == 2) out.push_back(AgentAction{AgentAction::RefreshMemory, std::nullopt, 0});
    } else if (menu_context == 1) {
      // The record and its rights are read again here, because they may have changed while the
      // menu stood open. An item that no longer applies does nothing.
      if (const AgentMenuRecord* r = selected_record()) {
        if (*id == "pause" && r->may_operate) {
          out.push_back(id_action(AgentAction::Pause, r->id));
        } else if (*id == "resume" && r->may_operate) {
          out.push_back(id_action(AgentAction::Resume, r->id));
        } else if (*id == "review") {
          out.push_back(id_action(AgentAction::Review, r->id));
        } else if (*id == "delete" && r->may_manage) {
          // The agent's id is parked rather than read from the selection later, so the answer
          // still concerns this agent if the selection moves while the dialog is open.
          pending_confirm = {PendingConfirm::Delete, r->id};
          open_dialog(confirm_delete(r->name), fonts);
        } else if (*id == "restart" && r->may_manage && r->has_source) {
          pending_confirm = {PendingConfirm::Restart, r->id};
          open_dialog(confirm_restart(r->name, r->source_asset.value_or("")), fonts);
        }
      }
    }
    return out;
  }
  // The close button dismisses the last notice in the list. The list may have emptied between
  // press and release, and without the `empty` test `size() - 1` would wrap round to a huge index.
  if (notice_close.pressed && notice_close.enabled != 0 && notice_close.rect.contains(fx, fy) && !notices.empty())
    out.push_back(AgentAction{AgentAction::DismissNotice, std::nullopt, notices.size() - 1});
  notice_close.pressed = false;
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) s->dragging = 0;
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) v->bar.dragging = 0;
  events_list.scrollbar.dragging = 0;
  // A table hears of the release only if the press began in it; the exchange reads and clears that
  // mark together.
  if (std::exchange(press_in_agents, false)) agents_table.pointer_up();
  if (std::exchange(press_in_memory, false)) memory_table.pointer_up();
  if (std::exchange(press_in_chart, false)) {
    const treechart::Point p = chart_point(x, y);
    // The chart gets every release whose press began in it, even one outside its area. A click it
    // recorded is taken and dropped, so that it does not linger.
    state_chart.pointer_up(p.x, p.y);
    (void)state_chart.take_clicked();
  }
  ChartText measure(fonts);
  // A click needs the press and the release on the same enabled button, so sliding off before
  // letting go cancels it. The two layout buttons work as a pair, and choosing the orientation
  // already in use does not set it again.
  if (vertical_button.pressed && vertical_button.enabled != 0 && vertical_button.rect.contains(fx, fy)) {
    vertical_button.active = true;
    horizontal_button.active = false;
    if (state_chart.orientation != 0) state_chart.set_orientation(0, measure);
  }
  if (horizontal_button.pressed && horizontal_button.enabled != 0 && horizontal_button.rect.contains(fx, fy)) {
    horizontal_button.active = true;
    vertical_button.active = false;
    if (state_chart.orientation != 1) state_chart.set_orientation(1, measure);
  }
  if (properties_button.pressed && properties_button.enabled != 0 && properties_button.rect.contains(fx, fy)) {
    properties_button.active = !properties_button.active;
    const std::uint8_t mode = properties_button.active ? 1 : 0;
    if (state_chart.show_properties != mode) state_chart.set_mode(mode, measure);
  }
  vertical_button.pressed = horizontal_button.pressed = properties_button.pressed = false;
  if (tab_strip.pressed) {
    const auto [clicked, index] = tab_strip.release(fx, fy);
    // A click on the open tab changes nothing, which spares rebuilding its rows. The pane has
    // three tabs, hence the bound.
    if (clicked && index != tab && index < 3) {
      tab = std::uint8_t(index);
      tab_strip.set_selected(true, index);
      repaint = relabel = true;
      // The rows, property lines and empty label were made for the tab just left, so they are
      // discarded and built again for the new one.
      rows_built = false;
      property_rows.clear();
      property_rows_valid = false;
      empty_label.reset();
      dirty = true;
    }
  }
  selecting_filter = false;
  if (tab == 0) {
    // The check decides which events are listed, so the filter runs again when the release takes
    // effect.
    if (system_events_box.on_release(fx, fy)) refilter_events();
    events_list.release(fx, fy);
  }
  return out;
}

// ---------------------------------------------------------------------------
// 4. pointer_move, pointer_leave

bool AgentPane::pointer_move(double x, double y, FontSystem& fonts) {
  const float fx = float(x), fy = float(y);
  if (prompt.open) return prompt.on_move(bounds, fx, fy, fonts);
  if (menu.open) return menu.on_hover(fx, fy, menu_style.metrics(), bounds);
  // A drag under way owns the motion. These branches return before the hover tests, so other
  // controls do not light up while a splitter, a thumb or a text selection is being dragged.
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) {
    if (s->dragging != 0) {
      s->drag_to(fx, fy);
      dirty = true;
      return true;
    }
  }
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) {
    if (v->bar.dragging != 0) {
      v->bar.drag_to(v->scroll, v->track, fy);
      return true;
    }
  }
  if (events_list.scrollbar.dragging != 0) {
    events_list.drag_thumb(fy);
    // Which rows are in view depends on the offset, so they have to be built again after the thumb
    // moves.
    rows_built = false;
    return true;
  }
  if (press_in_chart) {
    // A press in the chart that is not panning ignores motion and reports no change, but it still
    // keeps the hover tests below from running.
    if (!std::holds_alternative<treechart::PressPanning>(state_chart.press)) return false;
    const treechart::Point p = chart_point(x, y);
    state_chart.pointer_move(p.x, p.y);
    return true;
  }
  if (selecting_filter) {
    filter_input.drag_to(fx, fy, fonts);
    return true;
  }
  bool changed = false;
  // `|=` runs its right side even when `changed` is already true. Written with `||`, the first
  // change would keep the later controls from updating their hover state.
  changed |= agents_table.pointer_move(x, y);
  if (tab == 1) changed |= memory_table.pointer_move(x, y);
  changed |= tab_strip.hover(fx, fy);
  // The check only stands in the Events tab.
  changed |= tab == 0 ? system_events_box.on_move(fx, fy).first : std::exchange(system_events_box.hover, false);
  if (tab == 0) changed |= events_list.hover_row(fx, fy);
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) {
    const bool in = v->viewport.contains(fx, fy);
    // Stores the new value and compares it with the old one, so a change is reported on entering
    // or leaving and not for each move inside.
    changed |= std::exchange(v->active, in) != in;
  }
  const bool in_list = tab == 0 && events_list.rect.contains(fx, fy);
  changed |= std::exchange(events_list.hover_on, in_list) != in_list;
  for (ui_paint::IconButton* b : {&vertical_button, &horizontal_button, &properties_button, &notice_close}) {
    const bool h = b->rect.contains(fx, fy);
    changed |= std::exchange(b->hover, h) != h;
  }
  // The first hovered control in this order gives the tooltip. With none, the empty target is
  // still handed on, so that the tooltip learns the pointer has moved away.
  std::optional<std::pair<std::string, Rect>> target;
  if (vertical_button.hover)
    target = {{"Vertical layout", vertical_button.rect}};
  else if (horizontal_button.hover)
    target = {{"Horizontal layout", horizontal_button.rect}};
  else if (properties_button.hover)
    target = {{"Show properties", properties_button.rect}};
  else if (tab_strip.hovered && *tab_strip.hovered < 3) {
    static constexpr const char* kTitles[] = {"Events", "Memory", "Properties"};
    target = {{kTitles[*tab_strip.hovered], tab_strip.segment_rect(*tab_strip.hovered)}};
  }
  tooltip.set_target(std::move(target));
  return changed;
}

// Ends the hover and drag states listed here when the pointer goes out. Each group is tested
// before it is reset, since afterwards nothing would show that it had been lit or held, and
// `dirty` is raised only if something was.
bool AgentPane::pointer_leave() {
  bool changed = false;
  changed |= menu.hovered.has_value() || menu.pressed.has_value() || menu.swallow_release;
  menu.hovered.reset();
  menu.pressed.reset();
  menu.swallow_release = false;
  changed |= tab_strip.pressed.has_value() || tab_strip.hovered.has_value();
  tab_strip.pressed.reset();
  tab_strip.hovered.reset();
  for (ui_paint::IconButton* b :
       std::initializer_list<ui_paint::IconButton*>{&system_events_box, &vertical_button, &horizontal_button,
                                                    &properties_button, &notice_close}) {
    changed |= b->pressed || b->hover;
    b->pressed = b->hover = false;
  }
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) {
    changed |= s->dragging != 0;
    s->dragging = 0;
  }
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) {
    changed |= v->bar.dragging != 0 || v->active;
    v->bar.dragging = 0;
    v->active = false;
  }
  changed |= events_list.scrollbar.dragging != 0 || events_list.hovered || events_list.pressed || events_list.hover_on;
  events_list.scrollbar.dragging = 0;
  events_list.hovered.reset();
  events_list.pressed.reset();
  events_list.hover_on = false;
  for (table::Table* t : {&agents_table, &memory_table}) {
    changed |= t->pointer.has_value();
    clear_table_hover(*t);
  }
  tooltip.set_target(std::nullopt);
  dirty |= changed;
  return changed;
}

// ---------------------------------------------------------------------------
// 5. context_click and the menus

std::vector<ui_core::MenuItem> AgentPane::agent_menu_items() const {
  // Null when no record fits the selection. The built-in items are then listed but disabled, and
  // the first one reads Pause.
  const AgentMenuRecord* r = selected_record();
  std::vector<ui_core::MenuItem> items;
  const bool paused = r && r->paused;
  std::string first = paused ? "Resume" : "Pause";
  // The note explains a missing right, so it is left out when there is no agent; the item is then
  // disabled for a different reason.
  if (r && !r->may_operate) first += " (Operators only)";
  items.push_back({paused ? "resume" : "pause", first, paused ? "play" : "pause", r && r->may_operate});
  // Restart and Delete follow the agent's rights: the model refuses them
  // too, so a menu that is out of date cannot act beyond them.
  items.push_back({"restart", "Restart", "arrow-clockwise", r && r->has_source && r->may_manage});
  items.push_back({"review", "Review with AI", "magnifying-glass", r != nullptr});
  items.push_back({"delete", "Delete", "trash", r && r->may_manage});
  // The prefix keeps a host key apart from the built-in ids, and `pointer_up` strips it again.
  // Host items are enabled even with no agent selected.
  for (const auto& [key, label] : host_actions) items.push_back({"host:" + key, label, {}, true});
  return items;
}

std::optional<AgentAction> AgentPane::context_click(double x, double y) {
  const float fx = float(x), fy = float(y);
  dirty = true;
  // An open menu is closed first, even where the click opens no new one, so a second context click
  // moves the menu or dismisses it.
  if (menu.open) {
    menu.open = false;
    menu.hovered.reset();
    menu.pressed.reset();
  }
  if (prompt.open) return std::nullopt;
  if (agents_table.rect.contains(fx, fy)) {
    std::optional<AgentAction> answer;
    // A click on a group row or on empty space keeps the selection, and the menu then concerns the
    // agent already selected.
    if (const auto key = agents_table.row_at_y(x, y); key && is_data_row(agents_table, *key)) {
      const std::string id = last_segment(*key);
      const bool known =
          std::any_of(agent_rows.begin(), agent_rows.end(), [&](const agent::AgentRow& r) { return r.id == id; });
      if (known && selected_agent != id) {
        // The pane selects the agent at once instead of waiting for the model, because the menu
        // below is built from `selected_record()` and must concern the agent under the pointer.
        // The returned action lets the model follow.
        selected_agent = id;
        agents_table.view.select_row(*key);
        answer = select_action(id);
      }
    }
    // Tells `pointer_up` which menu a choice came from: 1 for the agents table, 2 for the memory
    // table.
    menu_context = 1;
    menu_labels.clear();
    menu = ui_core::Menu::single(fx, fy, agent_menu_items());
    menu.open = true;
    return answer;
  }
  if (tab == 1 && memory_table.rect.contains(fx, fy)) {
    menu_context = 2;
    menu_labels.clear();
    menu = ui_core::Menu::single(fx, fy, {{"refresh-memory", "Refresh", "arrow-clockwise", selected_agent.has_value()}});
    menu.open = true;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// 6. Dialogs

DialogSpec AgentPane::confirm_delete(std::string_view name) {
  DialogSpec s;
  s.title = "Delete Agent";
  s.message = "Are you sure you want to delete '" + std::string(name) + "'?\n\nThis action cannot be undone.";
  s.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::danger("Delete")};
  // Both indexes name Cancel, because a deletion cannot be undone: Delete is not the choice that
  // submitting makes.
  s.submit_index = 0;
  s.cancel_index = 0;
  return s;
}

DialogSpec AgentPane::confirm_restart(std::string_view name, std::string_view source) {
  DialogSpec s;
  s.title = "Restart agent";
  // The agent's name and the asset it was deployed from are two paths (one
  // asset serves several agents): the message says which is which.
  s.message = "Restart '" + std::string(name) + "'?\n\nThis stops the current session and launches a fresh instance " +
              (source.empty() ? std::string("from the latest committed version of the agent asset it was deployed from.")
                              : "from the latest committed version of the agent asset '" + std::string(source) +
                                    "' it was deployed from.");
  s.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Restart")};
  // Here the submit index is the Restart button itself, unlike in the delete dialog.
  s.submit_index = 1;
  s.cancel_index = 0;
  return s;
}

// Breaks the message into lines that fit the prompt before opening it. The text is split at its
// own line breaks, then each line is filled word by word while the measured width allows. With
// room for nine characters of equal width, `aaa bbb ccc` becomes `aaa bbb` and `ccc`.
void AgentPane::open_dialog(DialogSpec spec, FontSystem& fonts) {
  // Never narrower than 40: a preferred width of 50 with an inset of 10 would leave 30, which is
  // raised to 40.
  const float width = std::max(prompt.preferred_width - 2 * prompt.inset, 40.0f);
  const float size = metrics.body_size(), line_h = metrics.body_line();
  std::string wrapped;
  std::size_t start = 0;
  bool first_line = true;
  for (;;) {
    const std::size_t end = spec.message.find('\n', start);
    // On the last line `end` is npos, which `substr` takes as the rest of the text.
    const std::string_view line = std::string_view(spec.message).substr(start, end == std::string::npos ? end : end - start);
    // The break is put back before each line but the first. Two breaks in a row thus give an empty
    // line between paragraphs, and the gap survives the wrapping.
    if (!first_line) wrapped.push_back('\n');
    first_line = false;
    if (line.find_first_not_of(' ') != std::string_view::npos) {
      std::string current;
      std::size_t w = 0;
      // The `<=` allows for a trailing space: `w` then equals the length, the rest is empty, no
      // further space is found and the loop ends.
      while (w <= line.size()) {
        const std::size_t sp = line.find(' ', w);
        const std::string_view word = line.substr(w, sp == std::string_view::npos ? sp : sp - w);
        // Two spaces in a row give an empty word. Skipping it folds runs of spaces into one.
        if (!word.empty()) {
          const std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
          // The first word of a line is taken without measuring, so a word wider than the limit
          // stands alone on its line instead of leaving an empty line above it.
          if (current.empty() || ui_core::text::measure_width(candidate, size, line_h, fonts) <= width) {
            current = candidate;
          } else {
            wrapped += current;
            wrapped.push_back('\n');
            current = std::string(word);
          }
        }
        if (sp == std::string_view::npos) break;
        w = sp + 1;
      }
      wrapped += current;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // `line` and `word` are views into `spec.message`, so the text may be replaced only after the
  // loop.
  spec.message = std::move(wrapped);
  // Emptied here as well as when an outcome is taken, so that the new dialog does not show text
  // kept from the one before.
  dialog_lines.clear();
  dialog_captions.clear();
  dialog_title.reset();
  prompt.open_with(std::move(spec), fonts);
  repaint = true;
}

// ---------------------------------------------------------------------------
// 7. wheel, key, refilter_events, cursor_at, chart_point

namespace {
bool scroll_view_by(ScrollView& v, float delta) {
  // Only a movement of more than a hundredth of a unit counts, so a turn that leaves the offset
  // where it was returns false.
  const float before = v.scroll.offset;
  v.scroll.scroll_by(delta);
  return std::fabs(v.scroll.offset - before) > 0.01f;
}
}  // namespace

// The area under the pointer takes the turn, with the sign reversed: a positive delta lowers the
// offset. With a row height of 20, a delta of -1 moves a table by 60, which is three rows; the
// text views move by 40.
bool AgentPane::wheel(double x, double y, float delta) {
  if (prompt.open) return false;
  const float fx = float(x), fy = float(y);
  dirty = true;
  if (chart_content.contains(fx, fy)) {
    const treechart::Point p = chart_point(x, y);
    state_chart.wheel(p.x, p.y, -delta);
    return true;
  }
  if (agents_table.rect.contains(fx, fy)) {
    agents_table.scroll_y.scroll_by(-3 * delta * metrics.row_height);
    agents_table.scroll_y.clamp();
    return true;
  }
  if (overview_scroll.viewport.contains(fx, fy)) return scroll_view_by(overview_scroll, -40 * delta);
  if (tab == 0 && events_list.rect.contains(fx, fy)) {
    events_list.scroll_by(-3 * delta * metrics.event_row_height);
    const ui_core::Scroll& s = events_list.scroll;
    // Scrolling to the end resumes following and scrolling away stops it, with half a unit allowed
    // for rounding. With content 1000 and viewport 300 the end is 700, so 699.5 still follows and
    // 690 does not. Content shorter than the view has its end at 0.
    follow_events = s.offset >= std::max(s.content - s.viewport, 0.0f) - 0.5f;
    rows_built = false;
    repaint = true;
    return true;
  }
  if (tab == 1 && memory_table.rect.contains(fx, fy)) {
    memory_table.scroll_y.scroll_by(-3 * delta * metrics.row_height);
    memory_table.scroll_y.clamp();
    return true;
  }
  if (tab == 1 && memory_scroll.viewport.contains(fx, fy)) return scroll_view_by(memory_scroll, -40 * delta);
  if (tab == 2 && properties_scroll.viewport.contains(fx, fy)) return scroll_view_by(properties_scroll, -40 * delta);
  return false;
}

KeyOutcome AgentPane::key(const AgentKey& event, FontSystem& fonts) {
  dirty = true;
  KeyOutcome out;
  if (prompt.open) {
    // While a dialog is open a key counts as handled even if it does nothing, so that none reaches
    // the filter or the menu behind it.
    out.handled = true;
    switch (event.kind) {
      case AgentKey::Text: prompt.insert_text(event.text, fonts); break;
      case AgentKey::Backspace:
        if (prompt.input) prompt.input->backspace();
        break;
      case AgentKey::Escape:
        // The outcome is taken at once: a later click elsewhere can neither
        // act on the dialog nor replace the choice.
        prompt.cancel();
        out.actions = take_dialog_outcome();
        break;
      case AgentKey::Enter:
        prompt.submit();
        out.actions = take_dialog_outcome();
        break;
    }
    return out;
  }
  switch (event.kind) {
    case AgentKey::Text:
      // Typed text belongs to the events filter, which tab 0 alone has. Elsewhere the key is
      // reported as unhandled, so the caller may use it.
      if (tab != 0) return out;
      filter_input.insert_text(event.text);
      refilter_events();
      out.handled = true;
      return out;
    case AgentKey::Backspace:
      if (tab != 0) return out;
      filter_input.input.backspace();
      refilter_events();
      out.handled = true;
      return out;
    case AgentKey::Escape:
      // Escape undoes one layer for each press: an open menu first, then the filter text. With
      // neither, it is left unhandled.
      if (menu.open) {
        menu.open = false;
        menu.hovered.reset();
        menu.pressed.reset();
        out.handled = true;
      } else if (!filter_input.input.text().empty()) {
        // With everything selected, a single backspace clears the whole text.
        filter_input.input.select_all();
        filter_input.input.backspace();
        refilter_events();
        out.handled = true;
      }
      return out;
    case AgentKey::Enter: return out;
  }
  return out;
}

// Rebuilds the visible list from the events, the filter text and the system events check. The
// handlers here call it after each change to the text or the check, because the list does not
// follow them by itself.
void AgentPane::refilter_events() {
  ++filter_runs;
  visible_events = agent::filter_events(events, filter_input.input.text(), system_events_box.toggled);
  std::vector<std::uint64_t> keys(visible_events.begin(), visible_events.end());
  events_list.set_items(std::move(keys));
  // The selected row is a position in the visible list. With three events left, position 5 is
  // dropped, as it would point past the end, while position 2 stays.
  if (selected_event_row && *selected_event_row >= visible_events.size()) selected_event_row.reset();
  rows_built = false;
  empty_label.reset();
  repaint = true;
  // The distance is far longer than a real list and relies on the list to stop at its end. Someone
  // who has scrolled up is not following and is not moved there.
  if (follow_events) events_list.scroll_by(10'000'000);
  dirty = true;
}

std::uint8_t AgentPane::cursor_at(double x, double y) const {
  // A dialog or a menu lies over the splitters, so they must not change the cursor while one is
  // open.
  if (prompt.open || menu.open) return 2;
  const float fx = float(x), fy = float(y);
  // `dragging` is tested beside `hit`, so the cursor keeps its shape when the pointer runs ahead
  // of the splitter during a drag.
  if (agents_split.hit(fx, fy) || agents_split.dragging || detail_split.hit(fx, fy) || detail_split.dragging) return 0;
  if (state_split.hit(fx, fy) || state_split.dragging) return 1;
  if (tab == 1 && (memory_split.hit(fx, fy) || memory_split.dragging)) return 0;
  return 2;
}

treechart::Point AgentPane::chart_point(double x, double y) const {
  // The chart counts from the corner of its own rectangle. With that corner at (200, 50), a
  // pointer at (230, 90) becomes (30, 40); a point left of it or above it comes out negative.
  const Rect inner = chart_rect();
  return {float(x) - inner.x, float(y) - inner.y};
}

}  // namespace agent_pane
