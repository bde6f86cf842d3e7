// Row dragging: lifting a row, following the pointer with the gap, the drop
// place (depth chosen by sideways travel), the drop itself with the landing
// slide, and the drop preview a pane's own drag shows over the grid.
//
// The gap moves arithmetically from the pointer (no hit test over rows);
// only the rows between the old and the new slot, within a window around the
// viewport, get offsets. The rank is rebuilt once at the start and once at
// the end of a drag.
#include <cmath>

#include "base/num.hpp"
#include "table-ui/grid_frame.hpp"

namespace table {

// Only an own Tree source can be dragged, not a SharedTree. With drag_rows_only set, group rows
// stay put and ids outside the tree are refused.
bool Table::row_draggable(NodeId node) const {
  if (!row_drag_mode || !rows || rows->form != RowSource::Form::Tree) return false;
  if (!drag_rows_only) return true;
  const TreeBase& t = rows->tree();
  return node < t.node_count() && !t.is_group(node);
}

namespace {
// The dragged row's top edge clamped into the body, as a content-space
// centre line (floored at 0), and the slot under it.
std::pair<float, std::uint64_t> centre_and_slot(const Table& t, double y, float grab) {
  const float T = t.body_top();
  // The outer max keeps the upper bound from falling below the lower one when the body is shorter
  // than a row, which std::clamp requires.
  const float B = std::max(T + t.body_height() - t.row_height, T);
  const float top = std::clamp(static_cast<float>(y) - grab, T, B);
  // With the body top at 100, y 157, grab 7, offset 30 and rows 20 high, the top edge is 150 and
  // the centre 50 + 30 + 10 = 90, which is slot 4.
  float c = top - T + t.scroll_y.offset + t.row_height * 0.5f;
  // The negated test also turns a NaN into 0.
  if (!(c >= 0)) c = 0;
  return {c, base::saturating_cast<std::uint64_t>(std::floor(c / t.row_height))};
}
}  // namespace

std::uint64_t Table::slot_at_y(double y, float grab, bool keep, std::uint64_t current, std::uint64_t max) const {
  const std::uint64_t s = centre_and_slot(*this, y, grab).second;
  // With keep set, an unchanged slot is returned as it is, even above max; only a new slot is
  // limited.
  if (keep && s == current) return current;
  return std::min(s, max);
}

void Table::shift_row_offsets(std::uint64_t from, std::uint64_t to, float delta, std::uint64_t gap) {
  const std::uint64_t n = visible_rows.size();
  const float o = scroll_y.offset, v = scroll_y.viewport;
  for (std::uint64_t i = from; i < std::min(n, to); ++i) {
    // Rows at or past the gap are drawn one place lower. This place decides whether a row is near
    // enough to the viewport to get an offset.
    const std::uint64_t p = i >= gap ? i + 1 : i;
    const float y = static_cast<float>(p) * row_height;
    if (y > o + 2 * v || y + row_height < o - v) continue;
    // Adding instead of assigning keeps a running slide continuous. When the gap goes from 2 to 4,
    // rows 2 and 3 move up a place in the layout, and an added row height leaves them where they
    // were seen.
    row_offsets[visible_rows[i].node] += delta;
  }
}

void Table::begin_row_drag() {
  if (drop_preview) reload();
  if (deferral) {
    // A drag needs the index of the current expansion, so it does not wait for a deferred one:
    // marking the rank invalid makes ensure_rows build it now.
    deferral.reset();
    deferred_expanded.clear();
    rank_valid = false;
  }
  ensure_rows();
  if (!row_drag) return;
  // The gap opens at the row's own place, so nothing shifts when it is lifted; a row missing from
  // the index starts at slot 0.
  std::uint64_t slot = 0;
  if (const TreeBase* t = tree(); t && rank())
    if (auto r = rank()->index_of(*t, row_drag->node)) slot = *r;
  relayout(true, false, [&] {
    row_drag->started = true;
    row_drag->slot = slot;
  });
}

void Table::track_row_drag() {
  if (!row_drag || !row_drag->started) return;
  const auto [c, s] = centre_and_slot(*this, row_drag->y, row_drag->grab);
  const std::uint64_t cur = row_drag->slot;
  const std::uint64_t n = visible_rows.size();
  // Over the gap itself nothing moves, but an earlier drop-into-group target has to be cleared.
  if (s == cur) {
    row_drag->target = RowDragTarget{};
    return;
  }
  // The gap takes up slot cur, so slots below it are one ahead of the row indices: with the gap at
  // 2, slot 5 shows row 4.
  const std::uint64_t r = s < cur ? s : s - 1;
  std::uint64_t next = 0;
  const TreeBase* t = tree();
  if (r >= n) {
    next = n;
  } else if (row_drag_mode && drop_into_groups && t && t->is_group(visible_rows[r].node)) {
    // The height within a group row decides. With rows 20 high, 6 up to 14 targets the group and
    // leaves the gap where it is; above that the gap goes before the row, below it after the row.
    const float v = c - static_cast<float>(s) * row_height;
    if (v >= 0.3f * row_height && v < 0.7f * row_height) {
      row_drag->target = RowDragTarget{true, visible_rows[r].node};
      return;
    }
    next = v >= 0.5f * row_height ? std::min(n, r + 1) : std::min(n, r);
  } else {
    next = std::min(n, s);
  }
  row_drag->target = RowDragTarget{};
  if (next == cur) return;
  ensure_rows();
  // Offsets are applied while slot still holds the old place, since the range runs between the
  // two.
  shift_row_offsets(std::min(next, cur), std::max(next, cur), next > cur ? row_height : -row_height, next);
  row_drag->slot = next;
}

std::optional<drag::DropTarget> Table::row_drop_target(const RowDrag& d) const {
  const TreeBase* t = tree();
  if (!t || d.node >= t->node_count()) return std::nullopt;
  // Sideways travel counts 16 per level, the same step as the tree indent: 40 to the right is 2.5,
  // rounded to 3 levels deeper.
  const float q = static_cast<float>(d.x - d.press_x) / 16.0f;
  const float rounded = std::isnan(q) ? 0.0f : std::round(q);  // ties away from zero
  const std::int32_t steps = base::saturating_cast<std::int32_t>(rounded);
  // The sum is made in 64 bits, so a saturated step count cannot overflow. Depth never goes below
  // 1, however far left the pointer is.
  const std::int64_t wanted = std::max<std::int64_t>(static_cast<std::int64_t>(steps) + t->depth(d.node), 1);
  const auto depth = static_cast<std::uint16_t>(std::min<std::int64_t>(wanted, 65535));
  std::optional<NodeId> keep;
  if (row_drag_mode == RowDragMode::KeepParent && d.node != 0) keep = t->parent(d.node);
  return drag::drop_target(*t, visible_rows, d.slot, depth, t->is_group(d.node), keep, view.collapsed_keys());
}

namespace {
// A node counts as within itself. The climb ends at node 0, so the ancestor's own subtree need not
// be searched.
bool within(const TreeBase& t, NodeId node, NodeId ancestor) {
  for (NodeId n = node;; n = t.parent(n)) {
    if (n == ancestor) return true;
    if (n == 0) return false;
  }
}
}  // namespace

std::optional<TableEvent> Table::finish_row_drag(bool cancel) {
  // A drag that never started was just a press, so it ends without relayout or event.
  if (!row_drag || !row_drag->started) {
    row_drag.reset();
    return std::nullopt;
  }
  ensure_rows();
  // A copy is needed because row_drag is reset inside the relayout, while its fields are still
  // used afterwards.
  const RowDrag d = *row_drag;
  // This is the row's top edge at release in content space, taken before the layout changes, for
  // the landing slide at the end.
  const float f = static_cast<float>(d.y) - d.grab - body_top() + scroll_y.offset;
  const TreeBase* t = tree();
  std::optional<std::pair<NodeId, std::uint64_t>> place;
  std::string into_key;
  if (!cancel && t) {
    if (d.target.into) {
      const NodeId g = d.target.node;
      // A group cannot be dropped into itself or anything below it, as that would make a loop.
      // KeepParent further limits the target to the present parent.
      bool ok = g < t->node_count() && t->is_group(g) && !within(*t, g, d.node);
      if (ok && row_drag_mode == RowDragMode::KeepParent) ok = d.node != 0 && t->parent(d.node) == g;
      if (ok) {
        place = std::make_pair(g, t->is_group(d.node) ? std::uint64_t{0} : t->group_count(g));
        into_key = t->node_key(g);
      }
    } else if (auto dt = row_drop_target(d)) {
      place = std::make_pair(dt->parent, dt->position);
    }
    if (place) {
      const auto [p, k] = *place;
      const auto& siblings = t->children(t->parent(d.node));
      std::uint64_t own = 0;
      for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == d.node) own = i;
      // Positions count the node itself, so its own index and the one after both leave it in
      // place. For B in A, B, C, positions 1 and 2 are no move and report nothing.
      if (within(*t, p, d.node) || (p == t->parent(d.node) && (k == own || k == own + 1))) place.reset();
    }
  }
  const bool moved = place.has_value();
  std::optional<TableEvent> event;
  // The tree move happens inside the relayout, after the snapshot.
  relayout(moved, moved, [&] {
    row_drag.reset();
    if (!moved) return;
    const auto [p, k] = *place;
    std::string parent_key = t ? t->node_key(p) : std::string();
    if (TreeBase* editable = rows ? rows->editable_tree() : nullptr) {
      TreeBase& tree_rw = *editable;
      const std::string old_key = d.key;
      if (tree_rw.move_node(d.node, p, k)) {
        tree_rw.refresh_aggregates();
        // Moving changes the node's path key, so the view state stored under the old key is
        // carried to the new one.
        view.rekey(old_key, tree_rw.node_key(d.node));
        if (d.target.into) view.set_expanded(into_key, true);
        event = TableEvent{TableEvent::RowMoved{d.key, std::move(parent_key), k}};
      }
      // A refused move changes nothing and reports nothing: the pane must
      // not apply a move the grid did not make.
    }
  }, !moved);
  // The index no longer matches the moved rows; it is rebuilt before index_of is asked where the
  // row landed.
  if (moved) {
    rank_valid = false;
    ensure_rows();
  }
  // Landing: the row glides from where it was released.
  if (t && rank())
    if (auto r = rank()->index_of(*t, d.node)) {
      // Released at 130 and landing on row 4 with rows 20 high, it starts 130 - 80 = 50 below its
      // place. This replaces any offset the relayout gave it.
      const float off = f - static_cast<float>(*r) * row_height;
      if (std::fabs(off) > 0.1f) {
        row_offsets[d.node] = off;
        landing_row = d.node;
        landing_dx = 0;
      }
    }
  // The row was in view all through the drag, so it must not fade in like a new one.
  fades.erase(d.node);
  return event;
}

void Table::prepare_drag_rows() {
  if (deferral) {
    deferral.reset();
    deferred_expanded.clear();
    rank_valid = false;
  }
  ensure_rows();
  const TreeBase* t = tree();
  // Slots and drop targets are worked out from visible_rows, so an empty list is filled with every
  // row of the index.
  if (visible_rows.empty() && rank() && rank()->total() > 0 && t) visible_rows = rank()->rows_from(*t, 0, rank()->total());
}

bool Table::drag_over(double x, double y, float grab, std::optional<std::string_view> key) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool inside = fx >= rect.x && fx <= rect.x + rect.width && fy >= rect.y && fy <= rect.y + rect.height;
  if (!inside) {
    if (!drop_preview) return false;
    drop_preview->x = x;
    drop_preview->y = y;
    // Leaving the grid closes the gap once; further moves outside just record the position and
    // return false.
    if (drop_preview->phase != DropPreview::Phase::Inside) return false;
    relayout(true, false, [&] { drop_preview->phase = DropPreview::Phase::Outside; });
    return true;
  }
  if (!rows || rows->form != RowSource::Form::Tree) return false;
  // The grid's own drag has priority over a preview, which reload ends.
  if (row_drag && row_drag->started) {
    if (drop_preview) {
      reload();
      return true;
    }
    return false;
  }
  prepare_drag_rows();
  const TreeBase* t = tree();
  if (!drop_preview) {
    // When the dragged key names a row of this very tree, that row is excluded from the preview.
    // Node 0 is never excluded.
    std::optional<NodeId> excluded;
    if (key && t) {
      auto [found, node] = t->find_by_path(*key);
      if (found && node != 0) excluded = node;
    }
    const std::uint64_t m = Rank::subtree_rows(excluded, t, rank());
    const std::uint64_t total = rank() ? rank()->total() : 0;
    // The excluded subtree takes up no slots: with 10 rows in total and 3 in the subtree, the last
    // slot is 7. The test keeps the unsigned subtraction from wrapping.
    const std::uint64_t max = total > m ? total - m : 0;
    show_drop_preview(excluded, x, y, slot_at_y(y, grab, false, 0, max), grab);
    return true;
  }
  if (drop_preview->phase == DropPreview::Phase::Inside) {
    const std::uint64_t cur = drop_preview->slot;
    const std::uint64_t slot = slot_at_y(y, grab, true, cur, visible_rows.size());
    if (slot != cur)
      shift_row_offsets(std::min(slot, cur), std::max(slot, cur), slot > cur ? row_height : -row_height, slot);
    drop_preview->x = x;
    drop_preview->y = y;
    drop_preview->grab = grab;
    drop_preview->slot = slot;
    return true;
  }
  // The pointer is back after having left, so the slot is worked out afresh instead of being
  // compared with the old one.
  move_drop_preview(x, y, slot_at_y(y, grab, false, 0, visible_rows.size()), grab);
  return true;
}

std::optional<Table::DropPlace> Table::finish_drag_over() {
  if (!drop_preview) return std::nullopt;
  // A release outside the grid counts as a cancel: the preview goes and no place is reported.
  if (drop_preview->phase == DropPreview::Phase::Outside) {
    reload();
    return std::nullopt;
  }
  prepare_drag_rows();
  const TreeBase* t = tree();
  if (!t) return std::nullopt;
  std::optional<DropPlace> place;
  // The stored slot may date from a longer list of rows, so it is limited to the present one.
  const std::uint64_t slot = std::min<std::uint64_t>(drop_preview->slot, visible_rows.size());
  // Unlike the grid's own drag, sideways travel plays no part: the largest depth is always passed,
  // with no parent to keep. The parent's key is read before the relayout ends the preview.
  if (auto dt = drag::drop_target(*t, visible_rows, slot, 65535, false, std::nullopt, view.collapsed_keys()))
    place = DropPlace{t->node_key(dt->parent), dt->position};
  relayout(true, false, [&] { drop_preview.reset(); });
  return place;
}

}  // namespace table
