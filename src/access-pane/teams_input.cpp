// The Teams pane's input: keys (with and without a prompt), presses,
// pointer moves, the wheel, and adding a person from the member search.
//
// Sections: keys · presses · moves · wheel · adding
#include <algorithm>

#include "access-pane/teams_pane.hpp"

namespace access_pane {

namespace {

using K = TeamsKey::Kind;

// An empty rectangle is never hit, so a control that was given no area takes no press. All four
// edges count as inside: a rectangle from 10 with width 20 takes both 10 and 30, and where two
// rectangles touch, the one tested first wins.
bool in_rect(const Rect& r, float x, float y) {
  return r.width > 0 && r.height > 0 && x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom();
}

}  // namespace

// ---- keys -------------------------------------------------------------------------------------

bool TeamsPane::prompt_key(const TeamsKey& key, FontSystem& fonts) {
  if (key.kind == K::Edit) {
    if (prompt.edit(key.edit, fonts).text_changed) {
      refused_hint_.reset();  // the service refused the name as it was
      refresh_name_hint(fonts);
    }
  } else if (key.kind == K::Enter) {
    prompt.submit();
  } else if (key.kind == K::Escape) {
    prompt.cancel();
  }
  take_prompt_result();
  bump();
  return true;
}

// Moves the selection one row and stops at the ends. With no selection, or one that is not in the
// list, the index is -1 and both directions land on the first row: down gives 0, up gives -2,
// clamped to 0. A move against the end still counts as handled.
bool TeamsPane::list_key_move(bool up) {
  if (list_rows_.empty()) return false;
  long index = -1;
  if (selection_)
    for (std::size_t i = 0; i < list_rows_.size(); ++i)
      if (list_rows_[i].principal == *selection_) index = static_cast<long>(i);
  const long next = std::clamp(index + (up ? -1 : 1), 0L, static_cast<long>(list_rows_.size()) - 1);
  const TeamListRow& row = list_rows_[static_cast<std::size_t>(next)];
  selection_ = row.principal;
  // The chosen member belonged to the page being left, so it is dropped with the old selection.
  selected_member_.reset();
  list_grid.view.select_row(row.key);
  invalidate_page();
  return true;
}

// The result tells whether the pane used the key. Edits go to the focused search alone and are
// refused without one; the other keys depend on focus and on what is open.
bool TeamsPane::key(const TeamsKey& key, FontSystem& fonts) {
  if (prompt.open) return prompt_key(key, fonts);
  bool handled = false;
  if (key.kind == K::Edit) {
    if (focus_ == TeamsFocus::ListSearch) {
      const bool changed = list_search.edit(key.edit, fonts).text_changed;
      list_search.layout(fonts);
      // The list is rebuilt only when the text changed. Moving the caret just needs the new
      // layout.
      if (changed) force_list();
    } else if (focus_ == TeamsFocus::MemberSearch) {
      member_search.field.edit(key.edit, fonts);
      member_search.field.layout(fonts);
      member_search.sync_query();
    } else {
      return false;
    }
    bump();
    return true;
  }
  switch (key.kind) {
    case K::Enter:
      if (focus_ == TeamsFocus::MemberSearch) {
        if (auto picked = member_search.take_selected()) {
          // The suggestion under the pointer is about to go with the search text, so its hover and
          // button flags are cleared before the person is added.
          member_search.hovered.reset();
          member_search.action_armed = member_search.action_hot = false;
          add_from_search(*picked, fonts);
        }
        // Enter counts as handled in the member search even when nothing could be picked.
        handled = true;
      }
      break;
    case K::Escape:
      // Each Escape undoes one layer, the innermost first: the open suggestions with their text,
      // then the focus, then the list's filter, then the selection. With nothing left the key is
      // reported as unused.
      if (member_search.is_open()) {
        cancel_member_search(fonts);
        if (!member_search.field.input.text().empty()) clear_member_search_text(fonts);
        handled = true;
      } else if (focus_ != TeamsFocus::None) {
        focus_ = TeamsFocus::None;
        member_search.set_focus(false);
        member_search.query.reset();
        handled = true;
      } else if (!list_search.input.text().empty()) {
        list_search.input.select_all();
        list_search.input.delete_forward();
        list_search.layout(fonts);
        force_list();
        handled = true;
      } else if (selection_) {
        selection_.reset();
        selected_member_.reset();
        invalidate_page();
        force_list();
        handled = true;
      }
      break;
    case K::Up:
    case K::Down:
      if (focus_ == TeamsFocus::MemberSearch) {
        if (member_search.count() > 0) {
          key.kind == K::Up ? member_search.move_up() : member_search.move_down();
          handled = true;
        }
      } else {
        // The arrows move the list's selection even while the list search has focus, so one can
        // type and step through the results.
        handled = list_key_move(key.kind == K::Up);
      }
      break;
    case K::Tab: {
      // The two searches in order, round from either end: Tab forward,
      // Shift+Tab back; the member search only while it is shown.
      const bool to_member =
          member_search_shown_ && (key.shift ? focus_ != TeamsFocus::MemberSearch : focus_ == TeamsFocus::ListSearch);
      focus_ = to_member ? TeamsFocus::MemberSearch : TeamsFocus::ListSearch;
      member_search.set_focus(to_member);
      handled = true;
      break;
    }
    default: break;
  }
  if (handled) bump();
  return handled;
}

// ---- presses ----------------------------------------------------------------------------------

bool TeamsPane::pointer_down(double xd, double yd, FontSystem& fonts) {
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  needs_paint = true;
  if (prompt.open) {
    const bool r = prompt.on_press(body_, x, y, fonts);
    bump();
    return r;
  }
  bump();
  // Whatever an earlier press left armed or held is released first, so two controls cannot stay
  // pressed together even if no release arrived in between.
  list_grid.last_click.armed = false;
  member_grid.last_click.armed = false;
  splitter.dragging = 0;
  segments.pressed.reset();
  chip_pressed_ = false;
  for (TeamsButton* b : {&new_team, &delete_team, &admin_button, &manager_button, &retry_button}) b->pressed = false;
  if (member_search_shown_) {
    const ui_core::SearchPress<Principal> press = member_search.press(x, y, fonts);
    switch (press.kind) {
      case ui_core::SearchPressKind::Field:
        focus_ = TeamsFocus::MemberSearch;
        member_search.set_focus(true);
        return true;
      case ui_core::SearchPressKind::Picked:
        if (press.item) add_from_search(*press.item, fonts);
        return true;
      case ui_core::SearchPressKind::Consumed: return true;
      case ui_core::SearchPressKind::Outside: break;
    }
  }
  // A press outside closes the suggestions but is not used up by that; it goes on to whatever lies
  // under the pointer.
  if (member_search.is_open()) cancel_member_search(fonts);
  const auto drop_focus = [&] {
    focus_ = TeamsFocus::None;
    member_search.set_focus(false);
    member_search.query.reset();
  };
  if (splitter.press(x, y)) return true;
  if (segments.press(x, y)) return true;
  if (in_rect(list_search.rect, x, y)) {
    focus_ = TeamsFocus::ListSearch;
    member_search.set_focus(false);
    member_search.query.reset();
    list_search.click_at(x, y, fonts);
    return true;
  }
  if (new_team.shown && new_team.enabled && in_rect(new_team.rect, x, y)) {
    new_team.pressed = true;
    return true;
  }
  if (retry_button.shown && in_rect(retry_button.rect, x, y)) {
    retry_button.pressed = true;
    return true;
  }
  if (in_rect(list_rect_, x, y)) {
    drop_focus();
    const std::optional<table::TableEvent> ev = list_grid.pointer_down(x, y, 0, false);
    if (const auto* pressed = ev ? std::get_if<table::TableEvent::RowPressed>(&ev->v) : nullptr) {
      // The grid reports only a row key, which is looked up to find the principal. A press on no
      // row, or a key no longer listed, keeps the current selection.
      for (const TeamListRow& row : list_rows_) {
        if (row.key != pressed->key) continue;
        selection_ = row.principal;
        selected_member_.reset();
        list_grid.view.select_row(row.key);
        invalidate_page();
        break;
      }
    }
    return true;
  }
  for (TeamsButton* b : {&delete_team, &admin_button, &manager_button}) {
    if (b->shown && b->enabled && in_rect(b->rect, x, y)) {
      b->pressed = true;
      return true;
    }
  }
  if (in_rect(rows_rect_, x, y)) {
    drop_focus();
    // The chip is tested before the grid, so pressing it does not also select its row.
    if (auto chip = chip_at(x, y)) {
      chip_target_ = chip->first;
      chip_hovered_ = chip_pressed_ = true;
      return true;
    }
    const std::optional<table::TableEvent> ev = member_grid.pointer_down(x, y, 0, false);
    const auto* pressed = ev ? std::get_if<table::TableEvent::RowPressed>(&ev->v) : nullptr;
    const TeamPageRow* hit = nullptr;
    if (pressed)
      for (const TeamPageRow& row : page_rows_)
        if (row.key == pressed->key) hit = &row;
    // A person row is selectable only on a team's page, since the selected member is stored as a
    // pair of team and person. A team row instead opens that team and switches the list to teams.
    if (hit && !hit->team && selection_ && selection_->is_team()) {
      selected_member_ = std::pair{selection_->team, hit->person};
      member_grid.view.select_row(hit->key);
      invalidate_page();
    } else if (hit && hit->team) {
      select(hit->team_id);
      show_people(false);
      member_grid.view.select_row(std::nullopt);
    } else {
      member_grid.view.select_row(std::nullopt);
    }
    return true;
  }
  if (in_rect(body_, x, y)) {
    drop_focus();
    return true;
  }
  return false;
}

// ---- moves ------------------------------------------------------------------------------------

bool TeamsPane::pointer_move(double xd, double yd, FontSystem& fonts) {
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  if (prompt.open) {
    const bool r = prompt.on_move(body_, x, y, fonts);
    if (r) needs_paint = true;
    return r;
  }
  bool changed = false;
  // Layout runs again within the move, so the hover tests below already use the rectangles of the
  // new split.
  if (splitter.dragging != 0) {
    splitter.drag_to(x, y);
    layout(body_, fonts);
    changed = true;
  }
  // The handle's highlight fades in while the pointer is over it (the tick
  // moves it); the flag alone asks for no repaint.
  splitter_hot_ = splitter.hit(x, y);
  // `|=` evaluates its right side every time, so each control updates its hover even after an
  // earlier one changed. A short-circuiting `||` would leave old highlights behind.
  changed |= segments.hover(x, y);
  changed |= list_grid.pointer_move(x, y);
  changed |= member_grid.pointer_move(x, y);
  if (member_search_shown_) changed |= member_search.hover(x, y);
  // Remove chips.
  const std::optional<std::string> before_key = chip_target_;
  const bool before_hot = chip_hovered_;
  // While a chip is held its target stays fixed, and the flag only tells whether the pointer is
  // still on it. If the chip has no square any more, it counts as not hovered.
  if (chip_pressed_ && chip_target_) {
    const std::optional<Rect> square = chip_square(*chip_target_);
    chip_hovered_ = square && in_rect(*square, x, y);
  } else {
    chip_target_.reset();
    chip_hovered_ = false;
    if (in_rect(rows_rect_, x, y))
      if (auto chip = chip_at(x, y)) {
        chip_target_ = chip->first;
        chip_hovered_ = true;
      }
  }
  changed |= before_key != chip_target_ || before_hot != chip_hovered_;
  for (TeamsButton* b : {&new_team, &delete_team, &admin_button, &manager_button, &retry_button}) {
    const bool hot = b->rect.width > 0 && b->enabled && in_rect(b->rect, x, y);
    changed |= hot != b->hovered;
    b->hovered = hot;
  }
  if (changed) needs_paint = true;
  return changed;
}

// ---- wheel ------------------------------------------------------------------------------------

bool TeamsPane::wheel(double xd, double yd, double lines) {
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  if (prompt.open) return true;
  table::Table* grid = nullptr;
  if (in_rect(list_rect_, x, y)) grid = &list_grid;
  else if (in_rect(rows_rect_, x, y)) grid = &member_grid;
  if (grid == nullptr) return false;
  // Positive lines reduce the offset: one line at a row height of 40 moves it by -120. The clamp
  // then keeps it in range, and the wheel is used up even at the end of the list.
  grid->scroll_y.scroll_by(static_cast<float>(-3.0 * lines * metrics_.row_height));
  grid->scroll_y.clamp();
  needs_paint = true;
  return true;
}

// ---- adding -----------------------------------------------------------------------------------

void TeamsPane::add_from_search(const Principal& outcome, FontSystem& fonts) {
  // Only a person can be added, and only to a selected team. The request is queued in the outbox
  // and no row changes here. The search text is cleared in either case.
  if (outcome.is_person() && selection_ && selection_->is_team())
    outbox.push_back(intent::AddMember{outcome, selection_->team});
  clear_member_search_text(fonts);
}

// Switching lists (the list stamp is forced, so the next rebuild lists the
// other kind).
void TeamsPane::show_people(bool people) {
  // Asking for the list already shown does nothing, so the selected member survives a repeated
  // call.
  if (people == people_) return;
  people_ = people;
  segments.set_selected(true, people ? 1 : 0);
  force_list();
  selected_member_.reset();
  invalidate_page();
  bump();
}

}  // namespace access_pane
