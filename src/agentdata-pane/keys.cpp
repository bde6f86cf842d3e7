// The data pane's keys, hover and tick: key events edit the focused field or
// become requests, Escape unwinds one step at a time, typing over the
// results starts their filter, pointer moves set hover marks and the tip,
// the tick advances animations and the tip delay.
#include <algorithm>

#include "agentdata-pane/pane.hpp"
#include "base/utf8.hpp"
#include "text-engine/unicode.hpp"

namespace agentdata_pane {

namespace {

// The switch covers each named motion; the return after it answers for a value outside the
// enumeration.
text::EditorMotion editor_motion(PaneKey::Move m) {
  switch (m) {
    case PaneKey::Move::Left: return text::EditorMotion::Left;
    case PaneKey::Move::Right: return text::EditorMotion::Right;
    case PaneKey::Move::Up: return text::EditorMotion::Up;
    case PaneKey::Move::Down: return text::EditorMotion::Down;
    case PaneKey::Move::Home: return text::EditorMotion::Home;
    case PaneKey::Move::End: return text::EditorMotion::End;
  }
  return text::EditorMotion::Left;
}

// The scalar values of a UTF-8 text; a broken sequence reads as U+FFFD.
std::vector<char32_t> scalars(std::string_view s) {
  std::vector<char32_t> out;
  // decode() moves the position on itself, which is why the loop has no step of its own.
  for (std::size_t at = 0; at < s.size();) out.push_back(base::utf8::decode(s, at));
  return out;
}

}  // namespace

// Translates pane keys into the strip's own keys and returns whether the strip used them. Up, Down
// and kinds not listed return false.
bool DataPane::results_filter_key(const PaneKey& k, FontSystem& fonts) {
  using SK = table::StripKey::Kind;
  switch (k.kind) {
    case PaneKey::Kind::Insert:
      // Characters the filter does not accept are skipped one by one, so the rest of a pasted text
      // still arrives. The key counts as used even if nothing was kept.
      for (char32_t c : scalars(k.text)) {
        if (filter_accepts(c)) results_filter.type_char(c, clock_ms, fonts);
      }
      return true;
    case PaneKey::Kind::Backspace: return results_filter.handle_key({SK::Backspace}, clock_ms, fonts);
    case PaneKey::Kind::Delete: return results_filter.handle_key({SK::Delete}, clock_ms, fonts);
    case PaneKey::Kind::Indent: return results_filter.handle_key(table::StripKey::tab(false), clock_ms, fonts);
    case PaneKey::Kind::Unindent: return results_filter.handle_key(table::StripKey::tab(true), clock_ms, fonts);
    case PaneKey::Kind::SelectAll: return results_filter.handle_key({SK::SelectAll}, clock_ms, fonts);
    case PaneKey::Kind::Motion:
      switch (k.motion) {
        case PaneKey::Move::Left: return results_filter.handle_key({SK::Left}, clock_ms, fonts);
        case PaneKey::Move::Right: return results_filter.handle_key({SK::Right}, clock_ms, fonts);
        case PaneKey::Move::Home: return results_filter.handle_key({SK::Home}, clock_ms, fonts);
        case PaneKey::Move::End: return results_filter.handle_key({SK::End}, clock_ms, fonts);
        default: return false;
      }
    default: return false;
  }
}

// Handles Escape first, then Run and Explain, then the focused field. The result says whether the
// key was used; asks go to the outbox, which pointer_up() also empties.
bool DataPane::key(const PaneKey& k, FontSystem& fonts) {
  dirty = true;
  using K = PaneKey::Kind;
  // 1. Escape cascade.
  if (k.kind == K::Escape) {
    // Each Escape undoes one thing and returns, so the order of these tests is the order of
    // unwinding. With a menu open and rows selected, the first press closes the menu and the
    // second clears the selection.
    if (pending_sql && active_tab) {
      outbox.push_back(ask::CancelWrite{*active_tab});
      return true;
    }
    if (menu.open) {
      menu.open = false;
      menu.hovered.reset();
      return true;
    }
    if (results_filter.focus) {
      results_filter.handle_key({table::StripKey::Kind::Escape}, clock_ms, fonts);
      // The strip can hold a focused chip while the pane's focus is elsewhere; in that case just
      // the strip handles Escape and the pane's focus stays.
      if (focus == PaneFocus::ResultsFilterFocus) {
        end_filter_strip_edit();
        window_focused = true;
        focus = PaneFocus::NoFocus;
      }
      return true;
    }
    if (!selected_rows.empty()) {
      results_grid.view.select_row(std::nullopt);
      sync_selection();
      request_row_history();
      return true;
    }
    if (!dock_split.collapsed && inspected_row) {
      dock_split.set_collapsed(true);
      icon_buttons[kDockToggle].active = false;
      return true;
    }
    if (focus != PaneFocus::NoFocus) {
      if (focus == PaneFocus::ResultsFilterFocus) end_filter_strip_edit();
      window_focused = true;
      focus = PaneFocus::NoFocus;
      return true;
    }
    // Nothing was left to unwind, so the caller may use Escape for itself.
    return false;
  }
  // 2. Run and Explain.
  if (k.kind == K::Run || k.kind == K::Explain) {
    // The shortcut obeys the same enabled state as the button. It counts as used even when it
    // cannot run, so it does not fall through to the focused field.
    const std::size_t b = k.kind == K::Run ? kRun : kExplain;
    const TabEditor* e = active_editor();
    if (icon_buttons[b].enabled == 1 && e) {
      if (k.kind == K::Run) outbox.push_back(ask::Run{*active_tab, e->editor->text()});
      else outbox.push_back(ask::Explain{*active_tab, e->editor->text()});
    }
    return true;
  }
  // 3. By focus.
  switch (focus) {
    case PaneFocus::NoFocus:
    case PaneFocus::ResultsFocus:
      if (k.kind == K::Insert && rows_handle && inside(results_grid.rect, float(pointer.first), float(pointer.second))) {
        (void)results_filter.pointer_down(pointer.first, pointer.second);
        // Typing with the pointer over the results starts their filter. The strip is first given
        // the pointer's position, as a press would do, and then the same key is typed into it, so
        // the first character is not lost.
        if (focus != PaneFocus::ResultsFilterFocus) window_focused = true;
        focus = PaneFocus::ResultsFilterFocus;
        results_filter.editing = true;
        if (results_filter.chips.empty() || !results_filter.focus) {
          // If the pointer picked no chip, the first one takes the text.
          if (!results_filter.chips.empty()) results_filter.focus = 0;
        }
        const bool used = results_filter_key(k, fonts);
        if (used) layout_changed = true;
        return used;
      }
      return false;
    case PaneFocus::ResultsFilterFocus: {
      const bool used = results_filter_key(k, fonts);
      if (used) layout_changed = true;
      return used;
    }
    case PaneFocus::EditorFocus: {
      TabEditor* e = active_editor();
      // Editor focus can remain when no editor is active; the key is then left unused.
      if (!e) return false;
      text::TextEditor& ed = *e->editor;
      switch (k.kind) {
        case K::Insert: ed.insert_text(k.text, fonts); break;
        case K::Enter: ed.newline(fonts); break;
        case K::Backspace: ed.backspace(fonts); break;
        case K::Delete: ed.delete_forward(fonts); break;
        case K::Indent: ed.indent(fonts); break;
        case K::Unindent: ed.unindent(fonts); break;
        case K::SelectAll: ed.select_all(fonts); break;
        case K::Undo: ed.undo(fonts); break;
        case K::Redo: ed.redo(fonts); break;
        case K::Motion: ed.motion(editor_motion(k.motion), k.extend, fonts); break;
        case K::Copy:
          // An empty selection queues nothing, so what was copied before is not replaced by an
          // empty text.
          if (auto t = ed.selected_text(); t && !t->empty()) outbox.push_back(ask::CopyText{*t});
          break;
        case K::Cut:
          // cut() removes the text and hands it back, so queuing the result is what keeps it for
          // pasting.
          if (auto t = ed.cut(fonts); t && !t->empty()) outbox.push_back(ask::CopyText{*t});
          break;
        default: break;
      }
      // Reached for every key kind while an editor has the focus, including those the switch
      // ignores, so the caller sees them all as used.
      layout_changed = true;
      return true;
    }
    case PaneFocus::CatalogueFilterFocus: {
      ui_core::TextInput& input = catalogue_filter.field.input;
      switch (k.kind) {
        case K::Insert: {
          // The accepted characters are gathered first and inserted in one call; if none is left
          // the input is not touched.
          std::string kept;
          for (char32_t c : scalars(k.text)) {
            if (c == '\n' || c == '\r') continue;  // a line break is Enter, which the field leaves to the Studio
            if (!filter_accepts(c)) continue;
            text_engine::append_utf8(kept, c);
          }
          if (!kept.empty()) input.insert_text(kept);
          break;
        }
        case K::Backspace: input.backspace(); break;
        case K::Delete: input.delete_forward(); break;
        case K::SelectAll: input.select_all(); break;
        case K::Motion: {
          text_engine::Motion mo = text_engine::Motion::Left;
          switch (k.motion) {
            case PaneKey::Move::Left: mo = text_engine::Motion::Left; break;
            case PaneKey::Move::Right: mo = text_engine::Motion::Right; break;
            case PaneKey::Move::Up: mo = text_engine::Motion::Up; break;
            case PaneKey::Move::Down: mo = text_engine::Motion::Down; break;
            case PaneKey::Move::Home: mo = text_engine::Motion::Home; break;
            case PaneKey::Move::End: mo = text_engine::Motion::End; break;
          }
          input.motion(mo, k.extend, fonts);
          break;
        }
        // Returning here skips the two marks below, so a key the field does not use neither starts
        // a new layout nor counts as a filter edit.
        default: return false;
      }
      layout_changed = true;
      filter_edited = true;
      return true;
    }
  }
  return false;
}

// An open menu, a dragged split and an editor selection each take the move in turn and leave the
// hover marks below as they were. The pointer is stored before any of them, since key() and tick()
// read it later.
bool DataPane::pointer_move(double dx, double dy, FontSystem& fonts) {
  const float x = float(dx), y = float(dy);
  // 1.
  pointer = {dx, dy};
  // 2.
  if (menu.open) return menu.on_hover(x, y, menu_metrics(), bounds);
  // 3.
  for (ui_core::Splitter* s : {&rail_split, &dock_split, &editor_split}) {
    if (s->dragging) {
      s->drag_to(x, y);
      layout_changed = true;
      return true;
    }
  }
  // 4.
  if (pressed_in_editor) {
    // The flag is set by the press, so the selection goes on growing when the pointer leaves the
    // text area.
    if (TabEditor* e = active_editor()) e->editor->drag_to(x - editor_text.x, y - editor_text.y, fonts);
    return true;
  }
  // 5. Hover marks.
  bool changed = false;
  changed |= catalogue_grid.pointer_move(dx, dy);
  if (rows_handle) {
    changed |= results_grid.pointer_move(dx, dy);
    // While the editor or the catalogue filter has the focus, the strip does not react to moves
    // over the results.
    if (focus == PaneFocus::NoFocus || focus == PaneFocus::ResultsFilterFocus || focus == PaneFocus::ResultsFocus) {
      changed |= results_filter.pointer_move(dx, dy, clock_ms);
    }
  }
  changed |= dock_grid.pointer_move(dx, dy);
  for (ResultButton& b : result_actions) {
    // Rectangle tests include the edges, so a right-aligned button with zero width could still be
    // hit along its line; the width test rules that out.
    const bool h = b.enabled && inside(b.rect, x, y) && (!b.right_aligned || b.rect.width != 0);
    changed |= h != b.hovered;
    b.hovered = h;
  }
  for (ui_paint::IconButton& b : icon_buttons) {
    const bool h = b.enabled == 1 && inside(b.rect, x, y);
    changed |= h != b.hover;
    b.hover = h;
  }
  // 6. The tip.
  static constexpr std::array<std::string_view, kButtonCount> kTips = {
      "Open in Define", "More\u2026", "Row dock", "", "", "Confirm the write", "Cancel", "Close the row dock", "", "",
      "", "Dismiss"};
  std::optional<std::pair<std::string_view, Rect>> candidate;
  // The table is indexed by the button constants, so its order must follow theirs, and an empty
  // entry means no tip. Enabled is not tested: a disabled button has a tip too, and Open in Define
  // shows define_reason instead of its name when there is one.
  for (std::size_t i = 0; i < kButtonCount && !candidate; ++i) {
    if (kTips[i].empty() || !inside(icon_buttons[i].rect, x, y)) continue;
    const std::string_view text = i == kOpenInDefine && define_reason ? std::string_view(*define_reason) : kTips[i];
    candidate = std::pair{text, icon_buttons[i].rect};
  }
  // The last remaining tab gets no close tip; with two or more, the active tab's rectangle in
  // tab_rects does.
  if (!candidate && tab_order.size() >= 2) {
    if (auto ai = tab_row.state.active_index(); ai && *ai < tab_rects.size() && inside(tab_rects[*ai].second, x, y)) {
      candidate = std::pair{std::string_view("Close tab"), tab_rects[*ai].second};
    }
  }
  if (!candidate) {
    const Rect add = tabpane::header::add_rect(tab_row.state, tab_style.tabs);
    if (inside(add, x, y)) candidate = std::pair{std::string_view("New query tab"), add};
  }
  // 7.
  if (candidate) {
    // State 0 is waiting, 1 is shown and 2 is none. Moving within the same target keeps the
    // running delay or the shown tip; a new target, or one whose tip was ended, starts the delay
    // from zero.
    if (!(tip.state != 2 && tip.anchor == candidate->second)) {
      tip.text = std::string(candidate->first);
      tip.anchor = candidate->second;
      tip.timer = 0;
      tip.state = 0;
    }
  } else {
    tip.state = 2;
  }
  return changed;
}

// Advances the animations and the clock, and returns whether more ticks are needed. needs_paint is
// set separately, as a single change can need one paint without any animation.
bool DataPane::tick(float dt) {
  bool animating = false;
  // 1.
  animating |= results_grid.tick(dt);
  animating |= catalogue_grid.tick(dt);
  animating |= dock_grid.tick(dt);
  // 2.
  const float target = results_filter.focus || results_filter.editing ? 1.0f : 0.0f;
  // Taken before the fade moves, so the step that reaches the target is still painted.
  const bool fade_moving = filter_fade != target;
  // With open_time 0.2 and dt 0.05 the step is 0.25, so a fade at 0.5 goes to 0.75. An open_time
  // of zero jumps straight to the target.
  const float step = results_filter.open_time > 0 ? dt / results_filter.open_time : 1.0f;
  // The limits stop the fade exactly on its target; an overshoot would keep the comparison above
  // unequal and the pane animating.
  filter_fade = target > filter_fade ? std::min(target, filter_fade + step) : std::max(target, filter_fade - step);
  results_filter.open = filter_fade;
  // 3.
  for (ui_core::Splitter* s : {&rail_split, &dock_split, &editor_split}) animating |= s->tick(dt);
  // 4.
  animating |= tab_row.tick(dt, float(pointer.first), float(pointer.second), tab_style.tabs);
  // A negative dt counts as zero, since converting a negative value to the unsigned clock would
  // not be defined.
  clock_ms += std::uint64_t(std::max(dt, 0.0f) * 1000.0f);
  // 5. The tip's delay.
  if (tip.state == 0) {
    tip.timer += dt;
    // While the delay runs, true is returned so ticks keep coming; without them the timer would
    // stand still and the tip would not appear.
    if (tip.timer < tip.delay) {
      dirty = false;
      needs_paint = true;
      return true;
    }
    tip.state = 1;
    dirty = true;
  }
  // 6-7.
  const bool was_dirty = std::exchange(dirty, false);
  animating |= fade_moving;
  // A pending layout change also asks for a paint. The flag is just read here, not cleared.
  needs_paint = animating || was_dirty ? true : layout_changed;
  return animating;
}

}  // namespace agentdata_pane
