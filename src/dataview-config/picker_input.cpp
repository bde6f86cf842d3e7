// The field picker's input: hover, presses, drags with their drops and
// cancels, click completion (remove button, Pivot / Tree, group tags), pointer
// leave, the wheel and the search field's keys.
//
// Sections:
//   helpers
//   hover and press
//   drag
//   release
//   cancel, leave, wheel, keys
#include <algorithm>
#include <cmath>

#include "dataview-config/picker.hpp"

namespace dataview_config {

namespace {

// A point far outside either list. Passing it to the grids and the shape strip tells them that
// nothing is under the pointer, both when the pointer leaves and when a drag is over a place it
// may not drop on.
constexpr double kOutside = -1000000.0;
// The comparison is strict, so a second press exactly 0.4 seconds after the first is a new single
// click.
constexpr double kDoubleClickSeconds = 0.4;
// Straight-line distance from the press point: a move by (2, 2) is about 2.83 and stays a click, a
// move by (3, 0) starts the drag.
constexpr double kDragStart = 3.0;
// Text inset of a row in the selected list, against 18 in the available list. A lifted or settling
// ghost blends between the two, and a landing row is shifted by the difference so its text does
// not jump.
constexpr float kSelectedInset = 30;
constexpr float kAvailableInset = 18;


}  // namespace

// ---- helpers -----------------------------------------------------------------

namespace {

// The live ghost of a drag (as `FieldPicker::ghost_pose`), for a drag that is
// no longer the picker's member.
FieldPicker::GhostPose pose_of(const PickerDrag& d, float row_height) {
  FieldPicker::GhostPose g;
  // The grabbed point stays under the pointer: with the pointer at x 200 and grab_x 20 the ghost's
  // left edge is at 180.
  const Rect target{float(d.current_x) - d.grab_x, float(d.current_y) - d.grab_y, d.ghost_width, row_height};
  // During the lift the ghost goes from the source row, carried along by the pointer's travel
  // since the drag started, to its final pose. At lift_t 0 it lies on the row itself, so starting
  // a drag causes no jump.
  if (d.lift && d.lift_t < 1) {
    const Rect moved{d.lift->source.x + float(d.current_x - d.lift->start_x),
                     d.lift->source.y + float(d.current_y - d.lift->start_y), d.lift->source.width,
                     d.lift->source.height};
    g.rect = blend(moved, target, d.lift_t);
    g.inset = blend(d.lift->inset, kAvailableInset, d.lift_t);
    g.card_alpha = ease_out(d.lift_t);
  } else {
    g.rect = target;
    g.inset = kAvailableInset;
  }
  return g;
}

}  // namespace

// ---- hover and press ----------------------------------------------------------

namespace {

// Plain hover, used without a drag and while a pressed pointer has not yet moved far enough to
// start one. The result says whether anything changed that a repaint would show.
struct Hover {
  static bool run(FieldPicker& p, double x, double y) {
    p.last_pointer = {x, y};
    bool changed = p.selected_grid.pointer_move(x, y);
    // The call stands left of the || on purpose: with the operands swapped, an earlier change
    // would skip it and leave this grid with a stale hover. The same holds for the strip below.
    if (p.available_ready) changed = p.available_grid.pointer_move(x, y) || changed;
    changed = p.shape_choice.hover(float(x), float(y)) || changed;
    std::optional<std::string> key;
    // Without a key the branch below clears the hover, so no row offers a remove button outside
    // the editable mode or while rows are moving.
    if (p.mode == PickerMode::Editable && !p.selected_rows_moving()) key = p.selected_grid.row_at_y(x, y);
    std::optional<Rect> row;
    // Group rows have no separator in their key, so they fail this test and get no remove button.
    if (key && field_id_of_key(*key)) row = p.selected_grid.row_rect(*key);
    if (row) {
      if (p.hover_key != key) {
        p.hover_key = key;
        p.remove_button.hover = false;
        changed = true;
      }
      const Rect sq = FieldPicker::remove_square(*row);
      // Set on each move, not just when the row changes, because the same row can have shifted
      // since the last one.
      p.remove_button.rect = sq;
      const bool h = p.remove_button.enabled != 0 && contains_point(sq, x, y);
      if (h != p.remove_button.hover) {
        p.remove_button.hover = h;
        changed = true;
      }
    } else if (p.hover_key) {
      p.hover_key.reset();
      p.remove_button.hover = false;
      changed = true;
    }
    return changed;
  }
};

// The placement of the group a selected row key starts with; 255 for none.
std::uint8_t placement_of_key(std::string_view key) {
  // Cuts at the first separator, where key_leaf cuts at the last. A key without a separator is a
  // group row, whose whole key is the group name.
  const std::size_t at = key.find(table::kKeySeparator);
  return placement_of_group(at == std::string_view::npos ? key : key.substr(0, at));
}

}  // namespace

// Tries the targets in a fixed order: search field, shape strip, available list, then the remove
// button, group tags and rows of the selected list. Nearly every gesture is only armed here and
// answered by pointer_up; the one action returned from a press is the double click's.
std::optional<PickerAction> FieldPicker::pointer_down(double x, double y, FontSystem& fonts) {
  if (drag) cancel_drag();
  // Press state left from an earlier gesture is cleared first, so that the coming release cannot
  // complete a click that began elsewhere.
  pressed_chip_kind = kNoChip;
  pressed_chip_placement = kNoChip;
  shape_choice.pressed.reset();
  if (selected_grid.drop_preview) selected_grid.reload();

  const float ae = effective_available_width();
  const float bh = metrics.band_height() - metrics.small_gap();
  if (y >= bounds.y && y <= double(bounds.y + bh) && x >= bounds.x && x <= double(bounds.x + ae)) {
    search.set_focus(true);
    search.field.click_at(float(x), float(y), fonts);
    return std::nullopt;
  }
  // A press anywhere outside the search field takes its focus away, even one that hits nothing
  // else.
  search.set_focus(false);
  if (shape_choice.press(float(x), float(y))) return std::nullopt;

  const float rh = available_grid.row_height;
  if (available_ready && contains_point(available_rect(), x, y)) {
    if (mode != PickerMode::Editable) return std::nullopt;
    const std::optional<std::string> key = available_grid.row_at_y(x, y);
    if (!key) return std::nullopt;
    const std::string id(key_leaf(*key));
    const double t = now();
    // Taking the stored click out makes a double click use it up. With presses on one field at
    // 1.0, 1.3 and 1.5 seconds, the second adds the field and the third is only recorded as a new
    // first click.
    const auto previous = std::exchange(last_click, std::nullopt);
    if (previous && previous->first == id && t - previous->second < kDoubleClickSeconds) {
      return PickerAction{PickerAction::AddToColumns{id}};
    }
    if (auto field = available_field(id)) {
      PickerDrag d;
      float x0 = float(x), y0 = float(y) - rh / 2, w0 = metrics.available_width();
      if (auto r = available_grid.row_rect(*key)) {
        x0 = r->x;
        y0 = r->y;
        w0 = r->width;
      }
      d.grab_x = std::max(0.0f, float(x) - x0);
      d.grab_y = std::clamp(float(y) - y0, 0.0f, rh);
      d.ghost_width = w0;
      d.ghost_text = field->label();
      d.id = id;
      d.key = *key;
      d.press_x = d.current_x = x;
      d.press_y = d.current_y = y;
      drag = std::move(d);
      // The old label holds the text of an earlier drag and must not appear on this ghost.
      ghost_label.reset();
    }
    // Recorded although a drag may just have been armed, since it is not yet known whether this
    // press will turn out to be a click.
    last_click = std::make_pair(id, t);
    return std::nullopt;
  }

  if (!contains_point(selected_rect(), x, y)) return std::nullopt;
  // Relies on the hover row and button rect that the last pointer move left behind. The row's key
  // is kept, and the removal waits for a release on the same row's button.
  if (hover_key && remove_button.enabled != 0 && contains_point(remove_button.rect, x, y)) {
    remove_button.pressed = true;
    pressed_remove_key = hover_key;
    return std::nullopt;
  }
  if (auto hit = selected_grid.hit_cell(x, y)) {
    const std::uint8_t placement = placement_of_group(hit->key);
    // Action values 0 to 2 are the tag kinds, with the numbering build_group_headers uses. The
    // placement lookup needs the hit key to be a whole group name, so a press on a field row goes
    // on to the row handling below.
    if (hit->action.kind == table::CellAction::Kind::Custom && hit->action.value < 3 && placement != 255) {
      pressed_chip_placement = placement;
      pressed_chip_kind = std::uint8_t(hit->action.value);
      return std::nullopt;
    }
  }
  const std::optional<std::string> key = selected_grid.row_at_y(x, y);
  if (!key) return std::nullopt;
  const std::optional<std::string> id = field_id_of_key(*key);
  if (!id) return std::nullopt;
  selected_id = *id;
  selected_grid.view.select_row(*key);
  // A read-only list still lets a row be selected but not dragged. A feed-owned list goes on,
  // because its fields may be reordered within their placement.
  if (mode == PickerMode::ReadOnly) return std::nullopt;
  PickerDrag d;
  d.id = *id;
  // The id serves as the ghost's text until the row's label is found below.
  d.ghost_text = *id;
  const std::uint8_t placement = placement_of_key(*key);
  for (const auto& g : groups) {
    if (g.placement != placement) continue;
    for (const auto& row : g.rows) {
      if (row.id == *id) {
        d.ghost_text = row.label;
        break;
      }
    }
  }
  const float a = metrics.available_width();
  float x0 = float(x), y0 = float(y) - selected_grid.row_height / 2, w0 = a;
  if (auto r = selected_grid.row_rect(*key)) {
    x0 = r->x;
    y0 = r->y;
    w0 = r->width;
  }
  // The ghost has the available list's width, not the row's, so the grab point is scaled: a press
  // 100 into a 400 wide row becomes 50 on a 200 wide ghost. The lower bound of 1 avoids a division
  // by zero.
  d.grab_x = std::clamp((float(x) - x0) / std::max(w0, 1.0f) * a, 0.0f, a);
  d.grab_y = std::clamp(float(y) - y0, 0.0f, selected_grid.row_height);
  d.ghost_width = a;
  d.key = *key;
  d.press_x = d.current_x = x;
  d.press_y = d.current_y = y;
  d.from_selected = true;
  drag = std::move(d);
  ghost_label.reset();
  return std::nullopt;
}

// ---- drag ----------------------------------------------------------------------

namespace {

// The placement of the dragged field: its row's group, or for a field from
// the available list the first group holding it; 255 when unknown.
std::uint8_t dragged_placement(const FieldPicker& p, const PickerDrag& d) {
  // The key names the exact row, which matters when one field sits in several placements; a search
  // by id would stop at the first.
  if (d.from_selected) return placement_of_key(d.key);
  for (const auto& g : p.groups) {
    for (const auto& row : g.rows) {
      if (row.id == d.id) return g.placement;
    }
  }
  return 255;
}

}  // namespace

bool FieldPicker::pointer_move(double x, double y) {
  if (!drag) return Hover::run(*this, x, y);
  PickerDrag& d = *drag;
  last_pointer = {x, y};
  d.current_x = x;
  d.current_y = y;
  if (!d.started) {
    // The current point is already updated, but the gesture still counts as hover. Once started is
    // set, moving back near the press point does not turn the drag into a click again.
    if (std::hypot(x - d.press_x, y - d.press_y) < kDragStart) return Hover::run(*this, x, y);
    d.started = true;
    const table::Table& source = d.from_selected ? selected_grid : available_grid;
    // The rect is read before drag_over below can rearrange the rows. The lift is anchored at the
    // present point, not the press point, which makes the ghost begin exactly on its row. Without
    // a rect there is no lift, and lift_t 1 gives the final pose at once.
    if (auto r = const_cast<table::Table&>(source).row_rect(d.key)) {
      d.lift = PickerLift{*r, d.from_selected ? kSelectedInset : kAvailableInset, x, y};
      d.lift_t = 0;
    } else {
      d.lift.reset();
      d.lift_t = 1;
    }
  }
  std::optional<std::string> grid_key;
  if (d.from_selected) {
    grid_key = d.key;
  } else {
    // A field dragged from the available list may already be selected. Its existing row is then
    // handed to the grid as the row being dragged; a field not yet selected passes no key.
    for (const auto& g : groups) {
      for (const auto& row : g.rows) {
        if (row.id == d.id) {
          grid_key = table::tree::join_key(g.heading, d.id);
          break;
        }
      }
      if (grid_key) break;
    }
  }
  hover_key.reset();
  double px = x, py = y;
  if (mode != PickerMode::Editable && contains_point(selected_grid.rect, x, y)) {
    // Outside the editable mode a field may only move within its placement.
    const std::uint8_t own = dragged_placement(*this, d);
    std::uint8_t under = 255;
    // Tests the middle of the row being carried, not the pointer: y 100 with grab_y 20 and a row
    // height of 30 probes at 95.
    const double probe = y - d.grab_y + selected_grid.row_height / 2;
    if (auto key = selected_grid.row_at_y(x, probe)) {
      under = placement_of_key(*key);
    } else if (!groups.empty()) {
      // No row at the probe counts as belonging to the last group, so a drop below the last row
      // can still be allowed there.
      under = groups.back().placement;
    }
    // drag_over is still called, with a point outside the grid, so that the grid learns the drag
    // has left any place it could drop on.
    if (own == 255 || under != own) px = py = kOutside;
  }
  std::optional<std::string_view> key_view;
  if (grid_key) key_view = *grid_key;
  selected_grid.drag_over(px, py, d.grab_y, key_view);
  return true;
}

// ---- release -----------------------------------------------------------------------

std::optional<PickerAction> FieldPicker::pointer_up(double x, double y) {
  if (drag) {
    // The drag leaves the member before anything else runs, so every return below ends it. A press
    // that never became a drag falls through to the click handling further down.
    PickerDrag d = std::move(*drag);
    drag.reset();
    if (available_ready) (void)available_grid.pointer_up();
    if (!d.started) {
      ghost_label.reset();
    } else {
      // The release point can differ from that of the last move, so the ghost's final pose is
      // computed from it.
      d.current_x = x;
      d.current_y = y;
      const GhostPose g = pose_of(d, available_grid.row_height);
      auto fade_ghost = [&] {
        drop_fade = PickerDropFade{g.rect, 0, g.inset, g.card_alpha};
        drop_label = std::move(ghost_label);
        // A moved-from optional still holds a value, so it has to be reset explicitly.
        ghost_label.reset();
      };
      if (available_ready && contains_point(available_rect(), x, y)) {
        fade_ghost();
        // Dropping a selected field on the available list removes it, in the editable mode only.
        // Any other drop here changes nothing in the draft and just clears the preview.
        if (d.from_selected && mode == PickerMode::Editable) return PickerAction{PickerAction::Remove{d.id}};
        if (selected_grid.drop_preview) selected_grid.reload();
        return std::nullopt;
      }
      if (contains_point(selected_rect(), x, y)) {
        if (auto target = selected_grid.finish_drag_over()) {
          const std::uint8_t p = placement_of_group(target->parent);
          // Checks the placement again on the real target: outside the editable mode a field has
          // to stay in the placement it came from.
          const bool allowed = p != 255 && (mode == PickerMode::Editable || p == dragged_placement(*this, d));
          if (allowed) {
            std::uint64_t index = target->index;
            for (const auto& grp : groups) {
              // Limits the index to the group's current row count: with three rows, a target index
              // of 4 becomes 3.
              if (grp.placement == p) index = std::min<std::uint64_t>(index, grp.rows.size());
            }
            // The row's key in the selected list once the host has applied the action.
            // apply_groups hands it to the rebuilt grid, which lets the row move in from where the
            // ghost was let go.
            landing_key = table::tree::join_key(target->parent, d.id);
            // Lines the texts up: a ghost at x 100 with inset 18 lands at 88, and 88 + 30 is again
            // 118. Vertically the two are centred on each other.
            landing_point = {g.rect.x + g.inset - kSelectedInset,
                             g.rect.y + (g.rect.height - selected_grid.row_height) / 2};
            ghost_label.reset();
            return PickerAction{PickerAction::Place{d.id, p, index}};
          }
        }
        fade_ghost();
        return std::nullopt;
      }
      if (selected_grid.drop_preview) selected_grid.reload();
      fade_ghost();
      return std::nullopt;
    }
  }

  // A release completing a click.
  if (auto key = std::exchange(pressed_remove_key, std::nullopt)) {
    remove_button.pressed = false;
    // The rect is read anew because the row may have moved since the press, or be gone, in which
    // case the release does nothing.
    if (auto row = selected_grid.row_rect(*key)) {
      const Rect sq = remove_square(*row);
      remove_button.rect = sq;
      if (remove_button.enabled != 0 && contains_point(sq, x, y)) {
        if (auto id = field_id_of_key(*key)) return PickerAction{PickerAction::Remove{*id}};
      }
    }
    return std::nullopt;
  }
  const auto [clicked, segment] = shape_choice.release(float(x), float(y));
  if (clicked) {
    // Segment 0 is Pivot, the same order that sync and rebuild_texts use. The pivot member is not
    // changed here; it follows when the host syncs the new draft.
    const bool value = segment == 0;
    if (value != pivot) return PickerAction{PickerAction::SetPivot{value}};
    return std::nullopt;
  }
  const std::uint8_t chip_kind = std::exchange(pressed_chip_kind, kNoChip);
  const std::uint8_t chip_placement = std::exchange(pressed_chip_placement, kNoChip);
  if (chip_kind == kNoChip) {
    if (available_ready) (void)available_grid.pointer_up();
    (void)selected_grid.pointer_up();
    return std::nullopt;
  }
  selected_grid.ensure_rows();
  const auto hit = selected_grid.hit_cell(x, y);
  // A tag counts as clicked only if press and release hit the same kind in the same group.
  if (!hit || hit->action.kind != table::CellAction::Kind::Custom || hit->action.value != chip_kind ||
      placement_of_group(hit->key) != chip_placement) {
    return std::nullopt;
  }
  // Goes to the first marked field of that kind. The marker's index is a position within its
  // placement, and select_row ignores one past the end.
  for (const dataview::ShapingChip& m : markers) {
    if (m.group == chip_kind && m.placement == chip_placement) {
      select_row(chip_placement, std::size_t(m.index));
      break;
    }
  }
  return std::nullopt;
}

// ---- cancel, leave, wheel, keys ----------------------------------------------------

bool FieldPicker::cancel_drag() {
  if (!drag) return false;
  PickerDrag d = std::move(*drag);
  drag.reset();
  // A press that has not moved far enough shows no ghost, hence false: nothing visible changed.
  if (!d.started) {
    ghost_label.reset();
    return false;
  }
  // The preview has to go first, so that the row rect read below is where the row rests and not
  // where the preview had put it.
  if (selected_grid.drop_preview) selected_grid.reload();
  const GhostPose g = pose_of(d, available_grid.row_height);
  table::Table& source = d.from_selected ? selected_grid : available_grid;
  // The ghost glides back to its row and takes its label along. If the row has no rect, the ghost
  // simply disappears.
  if (auto r = source.row_rect(d.key)) {
    settle = PickerSettle{d.key, g.rect, *r, 0, g.inset, d.from_selected ? kSelectedInset : kAvailableInset,
                          g.card_alpha};
    settle_label = std::move(ghost_label);
  }
  ghost_label.reset();
  return true;
}

bool FieldPicker::abandon_drag() { return cancel_drag(); }

bool FieldPicker::pointer_leave() {
  // Runs first, while the grids still have the drag's state, and its result is kept so that a drag
  // given up here also counts as a change.
  bool changed = cancel_drag();
  if (hover_key || remove_button.hover || remove_button.pressed) changed = true;
  hover_key.reset();
  remove_button.hover = false;
  remove_button.pressed = false;
  changed = selected_grid.pointer_move(kOutside, kOutside) || changed;
  if (available_ready) changed = available_grid.pointer_move(kOutside, kOutside) || changed;
  changed = shape_choice.hover(float(kOutside), float(kOutside)) || changed;
  if (shape_choice.pressed) {
    shape_choice.pressed.reset();
    changed = true;
  }
  return changed;
}

void FieldPicker::wheel(double x, double y, float delta, bool horizontal) {
  last_pointer = {x, y};
  // Scrolling moves other rows under a resting pointer, so the hovered row is forgotten until the
  // next move finds it again.
  hover_key.reset();
  if (available_ready && contains_point(available_rect(), x, y)) {
    if (horizontal) {
      available_grid.scroll_x_by(delta);
    } else {
      available_grid.ensure_rows();
      available_grid.scroll_y.scroll_by(delta);
    }
    return;
  }
  if (contains_point(selected_rect(), x, y)) {
    if (horizontal) {
      if (!selected_grid.horizontal_scroll) return;
      selected_grid.ensure_rows();
      selected_grid.scroll_x_by(delta);
    } else {
      selected_grid.ensure_rows();
      selected_grid.scroll_y.scroll_by(delta);
      selected_grid.scroll_y.clamp();
    }
  }
}

void FieldPicker::insert_text(std::string_view text, FontSystem& fonts) {
  search.field.insert_text(text);
  search.field.layout(fonts);
  // Runs after the edit and passes the text on as a query. The list itself is filtered later, when
  // prepare takes that query.
  search.sync_query();
}

void FieldPicker::backspace(FontSystem& fonts) {
  search.field.input.backspace();
  search.field.layout(fonts);
  search.sync_query();
}

bool FieldPicker::blur_search() {
  const bool had = search.focused;
  search.set_focus(false);
  return had;
}

}  // namespace dataview_config
