// The share dialog's input: presses, releases, moves, the wheel and keys.
// A press only marks what it hit; the action runs on a release inside the
// same target (the same zone of the same row, the same card, "Done", the
// note's link), so a press that moves off does nothing.
#include <algorithm>

#include "access-pane/share_dialog.hpp"
#include "text-engine/buffer.hpp"

namespace access_pane {

namespace {

bool inside(const Rect& r, double x, double y) { return r.contains(static_cast<float>(x), static_cast<float>(y)); }

}  // namespace

bool ShareDialog::pointer_down(double x, double y, FontSystem& fonts) {
  if (!open_) return false;
  bump();
  // 1. The role menu takes the press first.
  if (menu_.open) {
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    if (menu_.menu.rect(menu_.metrics, window_).contains(px, py)) {
      if (const auto [hit, item] = menu_.menu.item_at(px, py, menu_.metrics, window_); hit) apply_role_choice(item);
      return true;
    }
    menu_.open = false;
    menu_.pending.reset();
  }
  // 2-3. An earlier press is over.
  pressed_action_.reset();
  // 4. The team note.
  if (note_) {
    if (inside(note_->link_rect, x, y)) {
      note_->pressed = true;
      return true;
    }
    if (!inside(note_->rect, x, y)) {
      note_.reset();
      rows_memo_.valid = false;
    }
  }
  // 5. The search field. A grant is made only by a press on what was drawn
  // there: when the suggestions changed since they were laid out (a pick,
  // a grant that landed, in the same burst of input), a press on the list
  // picks nothing; the next frame draws the list as it is.
  if (search_enabled_ && search.is_open() && search.suggestions != laid_suggestions_ &&
      search.list_geometry().box.contains(static_cast<float>(x), static_cast<float>(y)))
    return true;
  if (search_enabled_) {
    const ui_core::SearchPress<Principal> press = search.press(static_cast<float>(x), static_cast<float>(y), fonts);
    if (press.kind == ui_core::SearchPressKind::Field) {
      search.set_focus(true);
      return true;
    }
    if (press.kind == ui_core::SearchPressKind::Picked && press.item) {
      submit(*press.item, fonts);
      return true;
    }
    if (press.kind == ui_core::SearchPressKind::Consumed) return true;
  }
  // 6. A press elsewhere ends the search.
  if (search.is_open()) reset_search(fonts);
  // 7. The frame.
  const std::uint8_t hit = frame.on_press(frame_rect_, static_cast<float>(x), static_cast<float>(y));
  if (hit == ui_core::kPressClose || hit == ui_core::kPressDrag) return true;
  if (hit == ui_core::kPressOutside) {
    close();
    return true;
  }
  search.set_focus(false);
  if (inside(done_rect_, x, y)) {
    done_pressed_ = true;
    return true;
  }
  for (std::size_t i = 0; i < cards_.size(); ++i)
    if (cards_[i].enabled && inside(cards_[i].rect, x, y)) {
      cards_[i].pressed = true;
      pressed_card_ = i;
      return true;
    }
  if (auto z = zone_at(x, y)) {
    pressed_action_ = std::pair{z->first, rows_[z->second].key};
    hovered_action_ = pressed_action_;
    return true;
  }
  // Rows are never shown selected.
  grid.view.select_row(std::nullopt);
  return true;
}

bool ShareDialog::pointer_up(double x, double y, FontSystem& fonts) {
  if (!open_) return false;
  bump();
  // 3. The close button.
  if (frame.drag == ui_core::FrameDrag::Close && frame.close_armed) {
    const ui_core::FrameRects fr = frame.rect(window_);
    frame.end_drag();
    if (inside(fr.close, x, y)) {
      close();
      return true;
    }
  }
  frame.end_drag();
  // 4.1 A row action runs only on a release inside its own zone of its own row.
  if (auto pressed = std::exchange(pressed_action_, std::nullopt)) {
    const bool hovered = hovered_action_ && *hovered_action_ == *pressed;
    for (const RowZones& z : zones_) {
      if (rows_[z.row].key != pressed->second) continue;
      if (auto r = z.zone(pressed->first); hovered && r && inside(*r, x, y)) {
        run_action(pressed->first, z.row, fonts);
        return true;
      }
    }
  }
  // 4.2 The search field's row buttons.
  if (search_enabled_)
    if (auto picked = search.release(static_cast<float>(x), static_cast<float>(y)); picked && picked->item) {
      search.hovered.reset();
      search.cursor_row.reset();
      submit(*picked->item, fonts);
      return true;
    }
  // 4.3 "Done".
  if (done_pressed_) {
    done_pressed_ = false;
    if (inside(done_rect_, x, y)) {
      close();
      return true;
    }
  }
  // 4.4 The cards: a release on an enabled card that is not selected yet.
  const std::optional<std::size_t> card = std::exchange(pressed_card_, std::nullopt);
  for (OptionRow& c : cards_) c.pressed = false;
  if (card && *card < cards_.size()) {
    OptionRow& c = cards_[*card];
    if (c.enabled && !c.selected && inside(c.rect, x, y) && target_ && c.value) {
      queue_change(intent::SetGeneralAccess{target_->resource, static_cast<std::uint8_t>(*c.value)});
      return true;
    }
  }
  // 4.5 The team note's link.
  if (note_ && note_->pressed) {
    note_->pressed = false;
    if (inside(note_->link_rect, x, y)) {
      outbox.push_back(intent::ShowTeam{note_->team});
      note_.reset();
      rows_memo_.valid = false;
    }
  }
  return true;
}

bool ShareDialog::pointer_move(double x, double y) {
  if (!open_) return false;
  bool changed = false;
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  if (frame.drag == ui_core::FrameDrag::Move || frame.drag == ui_core::FrameDrag::Resize) {
    changed = frame.drag_to(window_.x, window_.y, px, py);
    if (changed) dirty_ = true;
    return changed;
  }
  if (menu_.open) {
    changed |= menu_.menu.on_hover(px, py, menu_.metrics, window_);
  }
  std::optional<std::pair<RowAction, std::string>> hovered;
  if (auto z = zone_at(x, y)) hovered = std::pair{z->first, rows_[z->second].key};
  changed |= hovered != hovered_action_;
  hovered_action_ = std::move(hovered);
  for (OptionRow& c : cards_) {
    const bool h = c.enabled && inside(c.rect, x, y);
    changed |= h != c.hovered;
    c.hovered = h;
  }
  const bool done = inside(done_rect_, x, y);
  changed |= done != done_hovered_;
  done_hovered_ = done;
  if (note_) {
    const bool h = inside(note_->link_rect, x, y);
    changed |= h != note_->hovered;
    note_->hovered = h;
  }
  if (search_enabled_) changed |= search.hover(px, py);
  if (changed) dirty_ = true;
  return changed;
}

bool ShareDialog::pointer_leave() {
  bool changed = hovered_action_.has_value() || pressed_action_.has_value() || done_hovered_ || done_pressed_ ||
                 frame.close_hover;
  hovered_action_.reset();
  pressed_action_.reset();
  done_hovered_ = done_pressed_ = false;
  frame.close_hover = false;
  for (OptionRow& c : cards_) {
    changed |= c.hovered || c.pressed;
    c.hovered = c.pressed = false;
  }
  pressed_card_.reset();
  if (note_) {
    changed |= note_->hovered || note_->pressed;
    note_->hovered = note_->pressed = false;
  }
  changed |= search.hover(-10000, -10000);
  search.release(-10000, -10000);
  if (changed) dirty_ = true;
  return changed;
}

bool ShareDialog::wheel(double x, double y, double delta) {
  if (!open_) return false;
  if (menu_.open) {
    if (menu_.menu.scroll_by(static_cast<float>(-3 * delta) * menu_.metrics.row_height, menu_.metrics, window_))
      dirty_ = true;
    return true;
  }
  if (!inside(list_rect_, x, y)) return false;
  grid.scroll_y.scroll_by(static_cast<float>(-3 * delta) * share_size::kRowHeight);
  grid.scroll_y.clamp();
  compute_zones();
  dirty_ = true;
  return true;
}

bool ShareDialog::key(const ShareKey& key, FontSystem& fonts) {
  if (!open_) return false;
  using K = ShareKey::Kind;
  bump();
  if (menu_.open) {
    switch (key.kind) {
      case K::Enter:
        if (menu_.highlight)
          apply_role_choice(*menu_.highlight);
        else
          menu_.open = false, menu_.pending.reset();
        return true;
      case K::Escape:
        menu_.open = false;
        menu_.pending.reset();
        return true;
      case K::Up:
      case K::Down: {
        if (menu_.items.empty()) return true;
        const std::size_t last = menu_.items.size() - 1;
        if (!menu_.highlight)
          menu_.highlight = key.kind == K::Up ? last : 0;
        else if (key.kind == K::Up)
          menu_.highlight = *menu_.highlight == 0 ? 0 : *menu_.highlight - 1;
        else
          menu_.highlight = std::min(*menu_.highlight + 1, last);
        return true;
      }
      default: return true;
    }
  }
  const bool focused = search_enabled_ && search.focused;
  switch (key.kind) {
    case K::Enter:
      if (focused) {
        if (auto picked = search.take_selected()) submit(*picked, fonts);
      } else {
        close();
      }
      return true;
    case K::Escape:
      if (search.is_open()) {
        reset_search(fonts);
      } else if (note_) {
        note_.reset();
        rows_memo_.valid = false;
      } else {
        close();
      }
      return true;
    case K::Up:
      if (focused) search.move_up();
      return true;
    case K::Down:
      if (focused) search.move_down();
      return true;
    case K::Tab:
      if (search_enabled_) search.set_focus(!search.focused);
      return true;
    default: break;
  }
  if (key.kind == K::Edit && focused) {
    search.field.edit(key.edit, fonts);
    search.field.layout(fonts);
    search.sync_query();
  }
  return true;
}

}  // namespace access_pane
