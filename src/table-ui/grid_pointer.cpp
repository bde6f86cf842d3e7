// Pointer handling: the press (scrollbars, header clicks, column move and
// resize, level buttons, carets, painter claims, selection), the move (hover,
// thumb drags, cell ranges, row drags, live column move and resize), the row
// model swap that slides kept rows to their new places, and small lookups.
//
// Every float-to-integer step goes through base's saturating cast, and every
// comparison with the geometry is made in f32: a NaN position hits nothing.
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/num.hpp"
#include "perf/perf.hpp"
#include "table-ui/grid_frame.hpp"

namespace table {

namespace {

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

std::vector<HeaderTree::LeafLayout> leaf_layout(std::span<const LayoutSpan> spans) {
  std::vector<HeaderTree::LeafLayout> out;
  out.reserve(spans.size());
  for (const auto& s : spans) out.push_back({s.x, s.width, s.leaf});
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tracks and body geometry

Rect Table::vbar_track() const {
  const float H = header_height();
  // Room for the horizontal bar is given up only when the columns overflow, so the two tracks do
  // not overlap in the corner.
  const float r = horizontal_scroll && scroll_x.content > scroll_x.viewport ? scrollbar_width : 0.0f;
  return Rect{rect.x + rect.width - scrollbar_width, rect.y + H + scrollbar_inset, scrollbar_width,
              std::max(std::max(rect.height - H, 0.0f) - 2 * scrollbar_inset - r, 0.0f)};
}

Rect Table::hbar_track() const {
  float left = rect.x;
  if (horizontal_scroll && frozen_columns > 0) {
    const auto layout = column_layout();
    std::vector<NodeId> leaves;
    for (const auto& s : layout) leaves.push_back(s.leaf);
    // The track starts at the right edge of the last frozen column, since frozen columns do not
    // scroll sideways.
    const std::size_t f = frozen_run(leaves);
    if (f > 0) left = layout[f - 1].x + layout[f - 1].width;
  }
  // A gutter reserves the strip even when the rows fit; without one, only overflowing rows do.
  const float strip = scrollbar_gutter || scroll_y.content > scroll_y.viewport ? scrollbar_width : 0.0f;
  // Taking the larger of the two heights keeps the bar from moving up into the header when the
  // grid is shorter than its header.
  return Rect{left + scrollbar_inset, rect.y + std::max(rect.height, header_height()) - scrollbar_width,
              std::max(rect.x + rect.width - left - 2 * scrollbar_inset - strip, 0.0f), scrollbar_width};
}

namespace {
// The body tests of a press (gutter limits included).
bool in_body(const Table& t, float x, float y) {
  // With a gutter, the strip right of content_width() is not body. The tests are written as a
  // negated "inside", so that a NaN coordinate is rejected instead of slipping through.
  if (t.scrollbar_gutter) {
    if (!(y >= t.rect.y && y <= t.rect.y + t.rect.height)) return false;
    if (!(x >= t.rect.x && x <= t.rect.x + t.content_width())) return false;
  }
  const float top = t.body_top();
  return y >= top && x >= t.rect.x && x <= t.rect.x + t.rect.width && y <= top + t.body_height();
}

std::optional<std::uint64_t> body_row(const Table& t, float y) {
  // The scroll offset turns the pointer into a content position: 50 below the body top, scrolled
  // by 30, with rows 20 high, gives 80 / 20 = row 4.
  const float r = std::floor((y - t.body_top() + t.scroll_y.offset) / t.row_height);
  // Negative and NaN results both fail this test. There is no upper bound here, so callers must
  // compare the row with rank()->total() before using it.
  if (!(r >= 0)) return std::nullopt;
  return base::saturating_cast<std::uint64_t>(r);
}
}  // namespace

std::optional<std::string> Table::row_at_y(double x, double y) {
  ensure_rows();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!in_body(*this, fx, fy)) return std::nullopt;
  auto r = body_row(*this, fy);
  const TreeBase* t = tree();
  if (!r || !t || !rank() || *r >= rank()->total()) return std::nullopt;
  auto at = rank()->node_at(*t, *r);
  if (!at) return std::nullopt;
  return t->node_key(at->node);
}

// ---------------------------------------------------------------------------
// Cursor

bool Table::cursor_at(double x, double y) const {
  // A running resize keeps the cursor wherever the pointer goes, even off the grip or outside the
  // grid.
  if (col_drag && std::holds_alternative<ColumnDrag::Resize>(col_drag->v)) return true;
  if (!column_drag_options || !column_drag_options->resizable) return false;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (scrollbar_gutter && !(fx >= rect.x && fx <= rect.x + content_width())) return false;
  const float cells_bottom = rect.y + static_cast<float>(header_levels()) * header_row_height;
  if (!(fy >= rect.y && fy < cells_bottom)) return false;
  // The hit test uses the same clipped columns as pointer_down, so the cursor appears just where a
  // press would find the grip.
  const auto placed = clip_columns(column_layout(), scrollbar_gutter);
  return header.hit_test(leaf_layout(placed), rect.y, header_row_height, x, y).zone ==
         HeaderTree::Zone::ResizeGrip;
}

// ---------------------------------------------------------------------------
// Press

std::optional<TableEvent> Table::pointer_down(double x, double y, std::uint64_t time_ms, bool fit_all) {
  // Each press starts from a clean state: a row drag still open is cancelled, and armed clicks,
  // toggles and level presses are dropped before any branch can return.
  if (row_drag) (void)finish_row_drag(true);
  cell_drag = false;
  pending_toggle.reset();
  header_press.armed = false;
  level_press.reset();
  if (col_drag) (void)finish_column_drag(true);
  ensure_rows();
  // The earlier click is copied before it is disarmed. The double-click test below needs the copy,
  // while every early return, such as a scrollbar or body press, leaves the pair broken.
  const LastClick previous = last_click;
  last_click.armed = false;

  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Scrollbars are asked first because they share their area with header and body; a press they
  // take reaches nothing beneath them.
  if (vbar.press(scroll_y, vbar_track(), fx, fy)) return std::nullopt;
  if (horizontal_scroll && hbar.press(scroll_x, hbar_track(), fx, fy)) return std::nullopt;
  if (scrollbar_gutter) {
    if (!(fy >= rect.y && fy <= rect.y + rect.height)) return std::nullopt;
    if (!(fx >= rect.x && fx <= rect.x + content_width())) return std::nullopt;
  }

  const float cells_bottom = rect.y + static_cast<float>(header_levels()) * header_row_height;
  if (fy >= rect.y && fy < cells_bottom) {
    // Header press.
    const auto layout = column_layout();
    // Hits are tested against the clipped columns, but the full layout is kept for the level
    // buttons, the resize widths and the search for a block's ends.
    const auto placed = clip_columns(layout, scrollbar_gutter);
    const auto hit = header.hit_test(leaf_layout(placed), rect.y, header_row_height, x, y);
    const NodeId node = hit.node;
    // A resize grip wins over a level button that shares its place, since the buttons are not
    // tested at all on a grip.
    if (hit.zone != HeaderTree::Zone::ResizeGrip) {
      const LevelButtons b = level_buttons(layout);
      if (b.present && fx < rect.x + content_width()) {
        if (b.collapse.contains(fx, fy) || b.expand.contains(fx, fy)) {
          // The press is only recorded here, with no expansion changed. Where both buttons contain
          // the point, collapse wins.
          level_press = LevelPress{b.expand.contains(fx, fy) && !b.collapse.contains(fx, fy), x, y};
          return std::nullopt;
        }
      }
      last_click = LastClick{false, previous.node, time_ms};
    }
    const bool resizable = column_drag_options && column_drag_options->resizable;
    if (hit.zone == HeaderTree::Zone::ResizeGrip) {
      // A double click needs two presses on the grip of the same node, the second strictly later.
      // That order check also keeps the unsigned subtraction from wrapping. After a press at 1000,
      // one at 1399 counts, while one at 1400 or again at 1000 does not.
      if (resizable && previous.armed && previous.node == node && time_ms > previous.time_ms &&
          time_ms - previous.time_ms <= 399) {
        // The click is stored disarmed, so a third quick press starts a new pair instead of asking
        // for another fit.
        last_click = LastClick{false, node, time_ms};
        // An empty entry stands for the fit_all request; otherwise the entry lists the leaves
        // below the pressed node, so a group's grip fits all its columns at once.
        if (fit_all)
          fit_queue.push_back(std::nullopt);
        else
          fit_queue.push_back(header.leaves_under(node));
        perf::sample("fit.asked", 1);
        return std::nullopt;
      }
      // Only a grip press on resizable columns arms the first half of a double click.
      last_click = resizable ? LastClick{true, node, time_ms} : LastClick{false, previous.node, time_ms};
    }
    if (column_drag_options && hit.zone != HeaderTree::Zone::Nothing) {
      if (hit.zone == HeaderTree::Zone::ResizeGrip && resizable) {
        ColumnDrag::Resize rz;
        rz.leaves = header.leaves_under(node);
        // The widths are those on screen at the press, with leaf_width() standing in for a leaf
        // the layout does not hold. widths and leaves stay parallel, because pointer_move pairs
        // them by index.
        for (NodeId l : rz.leaves) {
          float w = leaf_width(l);
          for (const auto& s : layout)
            if (s.leaf == l) w = s.width;
          rz.widths.push_back(w);
        }
        rz.node = node;
        rz.press_x = x;
        col_drag = ColumnDrag{std::move(rz)};
      } else if (column_drag_options->movable && !header_nodes::is_empty_group(header, node)) {
        auto [first, last] = header.leaf_span(node);
        const LayoutSpan* f = nullptr;
        const LayoutSpan* l = nullptr;
        for (const auto& s : layout) {
          if (s.leaf == first) f = &s;
          if (s.leaf == last) l = &s;
        }
        // A move needs both ends of the node's leaf span in the current layout; if either is
        // absent, no drag begins.
        if (f && l) {
          const NodeId parent = header.at(node).parent;
          const auto index = node == 0 ? std::nullopt : header_nodes::child_position(header, node, parent);
          // The grab is the pointer's distance from the block's left edge: 30 for a press at 130
          // on a block at 100. Subtracting it later keeps the block from jumping under the
          // pointer. The drag is not started yet; that takes 3 units of travel.
          ColumnDrag::Move m{node, index.value_or(0), x, y, x, y, fx - f->x, false};
          col_drag = ColumnDrag{m};
        }
      }
    }
    // Only childless header nodes can be clicked. A press arms this click beside the column drag,
    // since only later movement tells the two apart. Where columns cannot be resized, the grip
    // counts as part of the cell.
    const bool leaf = hit.zone != HeaderTree::Zone::Nothing && header.at(node).children.empty();
    if (leaf && (hit.zone == HeaderTree::Zone::Cell || !resizable))
      header_press = HeaderPress{true, node, x, y};
    return std::nullopt;
  }

  if (!in_body(*this, fx, fy)) return std::nullopt;
  auto r = body_row(*this, fy);
  const TreeBase* t = tree();
  // The row may lie past the last one, as the body can be taller than its rows; such a press
  // selects nothing.
  if (!r || !t || !rank() || *r >= rank()->total()) return std::nullopt;
  auto at = rank()->node_at(*t, *r);
  if (!at) return std::nullopt;
  auto hit = cell_at(*r, at->node, at->depth, x, y);
  if (perf::table_trace_enabled()) {
    std::string claimed = "None";
    if (hit)
      claimed = hit->action.kind == CellAction::Kind::Toggle
                    ? fmt::format("Some((Toggle, {}))", hit->column)
                    : fmt::format("Some((Custom({}), {}))", hit->action.value, hit->column);
    std::fprintf(stderr, "[table-trace] press at (%.1f,%.1f) row=%llu node=%llu claimed=%s scroll=%.2f rows=%llu\n", x, y,
                 static_cast<unsigned long long>(*r), static_cast<unsigned long long>(at->node), claimed.c_str(),
                 static_cast<double>(scroll_y.offset),
                 static_cast<unsigned long long>(rank() ? rank()->total() : 0));
  }
  std::string key = t->node_key(at->node);
  pending_toggle.reset();
  // The lambda copies the key, so it has to run before the key is moved into an event.
  auto arm = [&] {
    if (!row_draggable(at->node)) return;
    RowDrag d;
    d.key = key;
    d.node = at->node;
    d.press_x = d.x = x;
    d.press_y = d.y = y;
    // The grab is the distance from the row's top edge. With the body top at 100, row 4, rows 20
    // high and an offset of 30, the row starts at 150, so a press at 157 gives 7.
    d.grab = fy - (body_top() + static_cast<float>(*r) * row_height - scroll_y.offset);
    row_drag = std::move(d);
  };
  // The toggle is only kept pending, and pointer_move drops it after 3 units of travel. Arming the
  // row drag as well lets a press on the caret still become a drag.
  if (hit && hit->action.kind == CellAction::Kind::Toggle) {
    pending_toggle = key;
    pending_toggle_at = {x, y};
    arm();
    return std::nullopt;
  }
  // A custom claim belongs to the host: the selection stays as it is and no drag is armed.
  if (hit) return TableEvent{TableEvent::CellClaimed{std::move(key), hit->action.value, hit->column}};
  // Cell mode starts a range drag and no row drag. When no column lies at x, the press falls
  // through and selects the row.
  if (cell_mode) {
    if (auto c = column_at_x(x)) {
      view.select_cell(key, c->second);
      cell_drag = true;
      return TableEvent{TableEvent::CellPressed{std::move(key), std::move(c->second)}};
    }
  }
  view.select_row(key);
  arm();
  return TableEvent{TableEvent::RowPressed{std::move(key)}};
}

// ---------------------------------------------------------------------------
// Move

namespace {

// The ensure_rows call is left to the caller. An empty result covers everything outside the rows,
// so pointer_move sees no change while the pointer travels there.
std::optional<std::uint64_t> row_under(Table& t, double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!in_body(t, fx, fy)) return std::nullopt;
  auto r = body_row(t, fy);
  if (!r || !t.rank() || *r >= t.rank()->total()) return std::nullopt;
  return r;
}

bool header_hovered(const Table& t) {
  // A column drag counts as hovering wherever the pointer is, so the header's state does not
  // flicker when the drag leaves it.
  if (t.col_drag) return true;
  if (!t.column_drag_options || !t.pointer) return false;
  const float px = static_cast<float>(t.pointer->first), py = static_cast<float>(t.pointer->second);
  return px >= t.rect.x && px < t.rect.x + t.content_width() && py >= t.rect.y &&
         py < t.rect.y + static_cast<float>(t.header_levels()) * t.header_row_height;
}

}  // namespace

bool Table::pointer_move(double x, double y) {
  ensure_rows();
  // The hover state is measured at the old position before pointer is overwritten; the comparisons
  // at the end decide from it whether the move changed anything.
  std::optional<std::uint64_t> row_before;
  bool header_before = false;
  std::uint8_t button_before = 2;
  std::optional<std::uint64_t> column_before;
  if (pointer) {
    row_before = row_under(*this, pointer->first, pointer->second);
    header_before = header_hovered(*this);
    button_before = level_button_at();
    if (cell_mode)
      if (auto c = column_at_x(pointer->first)) column_before = c->first;
  }
  pointer = std::make_pair(x, y);
  // A caret press that has turned into movement is no click any more.
  if (pending_toggle && distance(pending_toggle_at.first, pending_toggle_at.second, x, y) >= 3.0)
    pending_toggle.reset();

  // Inside tracking for the scrollbar fade.
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool inside = fx >= rect.x && fx <= rect.x + rect.width && fy >= rect.y && fy <= rect.y + rect.height;
  bool fade_changed = false;
  if (inside != scrollbar_wanted) {
    scrollbar_wanted = inside;
    // Crossing the edge matters only if the alpha is not already at its goal: 1 inside, 0 outside.
    fade_changed = scrollbar_alpha != (inside ? 1.0f : 0.0f);
  }

  // A thumb drag takes the whole move, so no other drag and no hover test runs beside it.
  if (vbar.dragging) {
    vbar.drag_to(scroll_y, vbar_track(), fy);
    return true;
  }
  if (hbar.dragging) {
    hbar.drag_to(scroll_x, hbar_track(), fx);
    return true;
  }

  if (col_drag) {
    if (auto* rz = std::get_if<ColumnDrag::Resize>(&col_drag->v)) {
      const double dx = x - rz->press_x;
      // After 3 units of travel the press is neither a header click nor the first half of a double
      // click.
      if (std::fabs(dx) >= 3.0) {
        last_click.armed = false;
        header_press.armed = false;
      }
      // The widths from the press and the whole travel go in, not the result of the last move, so
      // rounding errors do not build up over a long drag.
      const auto widths = header_drag::scale_widths(rz->widths, static_cast<float>(dx), 40.0f);
      const std::size_t n = std::min(widths.size(), rz->leaves.size());
      for (std::size_t i = 0; i < n; ++i) set_column_width(rz->leaves[i], widths[i]);
      return true;
    }
    auto& m = std::get<ColumnDrag::Move>(col_drag->v);
    m.x = x;
    m.y = y;
    if (!m.started) {
      // Small movements are swallowed until the drag starts; after that it stays started, even if
      // the pointer comes back to the press point.
      if (distance(m.press_x, m.press_y, x, y) < 3.0) return true;
      m.started = true;
    }
    const auto layout = column_layout();
    auto sib = column_siblings(m.node, layout);
    if (!sib || sib->index >= sib->spans.size()) return true;
    std::vector<ColumnSpan> spans;
    for (const auto& [sx, sw] : sib->spans) spans.push_back({sx, sw});
    const std::size_t i = sib->index;
    const float left = clamp_block_x(spans, i, sib->first_movable, fx - m.grab);
    std::size_t target = i;
    // The block swaps once its leading edge passes the middle of a neighbour. With the left
    // neighbour at 100 and 80 wide, that happens when the block's left edge drops below 140. Each
    // call moves it one place at most; a fast pointer catches up over the following moves.
    if (i > sib->first_movable && left < spans[i - 1].x + spans[i - 1].width * 0.5f)
      target = i - 1;
    else if (i + 1 < spans.size() && left + spans[i].width > spans[i + 1].x + spans[i + 1].width * 0.5f)
      target = i + 1;
    if (target == i) return true;
    // Places are recorded as drawn, including any slide still running, and before move_child
    // changes the layout.
    std::unordered_map<NodeId, float> before;
    for (const auto& s : layout) {
      auto it = column_offsets.find(s.leaf);
      before[s.leaf] = s.x + (it == column_offsets.end() ? 0.0f : it->second);
    }
    header.move_child(sib->parent, i, target);
    const auto& kids = header.at(sib->parent).children;
    const auto keys = header.own_keys(kids);
    // If every child is a PivotCell, the order is shared: it is stored once as the pivot order and
    // applied to all other nodes whose children are of that kind. Otherwise it is stored for this
    // parent's path alone.
    bool all_values = !kids.empty();
    for (NodeId k : kids) all_values = all_values && header.at(k).value.kind == HeaderValue::Kind::PivotCell;
    if (all_values) {
      view.set_pivot_order(keys);
      for (NodeId n = 0; n < header.nodes.size(); ++n) {
        if (n == sib->parent || header.at(n).children.empty()) continue;
        bool values = true;
        for (NodeId k : header.at(n).children)
          values = values && header.at(k).value.kind == HeaderValue::Kind::PivotCell;
        if (values) header.sort_children_by(n, keys);
      }
    } else {
      view.set_order(header.path_key(sib->parent), keys);
    }
    column_offsets.clear();
    std::unordered_set<NodeId> own;
    for (NodeId l : header.leaves_under(m.node)) own.insert(l);
    for (const auto& s : column_layout()) {
      // The dragged block's own leaves get no offset, because the block follows the pointer
      // instead of sliding.
      if (own.contains(s.leaf)) continue;
      auto it = before.find(s.leaf);
      if (it == before.end()) continue;
      // The offset puts a leaf back where it was last seen: drawn at 200 and now laid out at 120,
      // it gets +80 and can slide from there.
      const float d = it->second - s.x;
      if (std::fabs(d) > 0.1f) column_offsets[s.leaf] = d;
    }
    return true;
  }

  if (cell_drag) {
    // The generation shows whether the range really changed, so moving within one cell asks for no
    // redraw.
    const auto g0 = view.generation();
    if (auto r = row_under(*this, x, y)) {
      if (auto c = column_at_x(x)) {
        const TreeBase* t = tree();
        if (t && rank())
          if (auto at = rank()->node_at(*t, *r)) view.extend_cell_selection(t->node_key(at->node), c->second);
      }
    }
    return fade_changed || view.generation() != g0;
  }

  if (row_drag) {
    row_drag->x = x;
    row_drag->y = y;
    if (!row_drag->started && distance(row_drag->press_x, row_drag->press_y, x, y) >= 3.0) {
      pending_toggle.reset();
      begin_row_drag();
    }
    // This call needs no guard, since track_row_drag returns at once until the drag has started.
    track_row_drag();
    // row_drag is tested again because begin_row_drag allows for it being gone after its reload.
    if (fade_changed || (row_drag && row_drag->started)) return true;
  }
  if (fade_changed) return true;
  if (row_under(*this, x, y) != row_before) return true;
  if (header_hovered(*this) != header_before || level_button_at() != button_before) return true;
  if (cell_mode) return column_changed(x, column_before.has_value(), column_before.value_or(0));
  return false;
}

// ---------------------------------------------------------------------------
// Model swap

void Table::set_model(std::unique_ptr<TreeBase> tree_in) {
  // A deferred expansion is given up first, as the index it waits for would belong to the old
  // tree.
  deferral.reset();
  deferred_expanded.clear();
  ensure_rows();
  // Node ids mean something only within their own tree, so each row is carried by its path key and
  // looked up again in the new one.
  struct Carry {
    std::string key;
    float old_y;
    float offset;
  };
  std::vector<Carry> carried;
  std::vector<std::pair<std::string, float>> appear;
  std::optional<std::pair<std::string, float>> anchor;
  const TreeBase* t = tree();
  const float o = scroll_y.offset, v = scroll_y.viewport, h = row_height;
  const auto gap = gap_slot();
  // An open gap pushes the rows at or after it down by one: with a gap at 2 and rows 20 high, row
  // 1 sits at 20 and row 2 at 60.
  auto content_y = [&](std::uint64_t r) { return static_cast<float>(r + (gap && *gap <= r ? 1 : 0)) * h; };
  if (t && rank()) {
    // The window reaches one viewport beyond each edge, plus a row. With offset 500, viewport 200
    // and rows 20 high, it runs from row 14 up to, but not including, row 46.
    const auto first = base::saturating_cast<std::uint64_t>(std::max(std::floor((o - v) / h) - 1.0f, 0.0f));
    const auto end = base::saturating_cast<std::uint64_t>(std::max(std::ceil((o + 2 * v) / h) + 1.0f, 0.0f));
    if (end > first) {
      const auto rows_seen = rank()->rows_from(*t, first, end - first);
      for (std::size_t i = 0; i < rows_seen.size(); ++i) {
        // Rows already sliding are left to the next loop, which carries their remaining offset;
        // taking them here too would list them twice.
        if (row_offsets.contains(rows_seen[i].node)) continue;
        const float y = content_y(first + i);
        if (y <= o + 2 * v && y + h >= o - v) carried.push_back({t->node_key(rows_seen[i].node), y, 0.0f});
      }
    }
    for (const auto& [node, off] : row_offsets) {
      auto r = rank()->index_of(*t, node);
      // A sliding row that is no longer in the index has no old place. The NaN marks this, and
      // only its remaining offset is carried over.
      carried.push_back({t->node_key(node), r ? content_y(*r) : std::nanf(""), off});
    }
    for (const auto& [node, p] : fades) appear.emplace_back(t->node_key(node), p);
    if (landing_row) anchor = std::make_pair(t->node_key(*landing_row), landing_dx);
  }
  // All keys must be collected before this call, because afterwards the grid's tree and its node
  // ids are the new ones.
  set_columns(std::move(tree_in));
  // What follows is tied to the old rows or columns, either by node id or by position, so none of
  // it may survive into the new tree.
  row_drag.reset();
  drop_preview.reset();
  col_drag.reset();
  cell_drag = false;
  pending_toggle.reset();
  header_press.armed = false;
  level_press.reset();
  column_offsets.clear();
  row_offsets.clear();
  fades.clear();
  row_alpha.clear();
  ghosts.clear();
  sweeps.clear();
  label_cache.clear();
  landing_row.reset();
  landing_dx = 0;
  // Stored column orders apply to the new header.
  for (NodeId n = 0; n < header.nodes.size(); ++n) {
    const auto& kids = header.at(n).children;
    if (kids.empty()) continue;
    bool values = true;
    for (NodeId k : kids) values = values && header.at(k).value.kind == HeaderValue::Kind::PivotCell;
    // The shared pivot order has priority for nodes whose children are all PivotCells; without
    // one, they fall back to the order stored for their path, like other nodes.
    if (values && view.pivot_order()) {
      header.sort_children_by(n, *view.pivot_order());
    } else if (const auto* order = view.order(header.path_key(n))) {
      header.sort_children_by(n, *order);
    }
  }
  // The index must describe the new tree before index_of is asked for the new places.
  ensure_rows();
  const TreeBase* nt = tree();
  if (!nt) return;
  for (const Carry& c : carried) {
    auto [found, node] = nt->find_by_path(c.key);
    // Rows that the new tree lacks are dropped.
    if (!found) continue;
    float delta = 0;
    if (std::isfinite(c.old_y) && rank())
      if (auto r = rank()->index_of(*nt, node)) delta = c.old_y - content_y(*r);
    // The jump is added to the slide still running: a row seen at 200 and now at 120, with 5 left
    // to go, starts from +85. Totals within 0.1 are not worth a slide.
    const float total = c.offset + delta;
    if (std::fabs(total) > 0.1f) row_offsets[node] = total;
  }
  for (const auto& [key, p] : appear) {
    auto [found, node] = nt->find_by_path(key);
    if (found) fades[node] = p;
  }
  if (anchor) {
    auto [found, node] = nt->find_by_path(anchor->first);
    if (found) {
      landing_row = node;
      landing_dx = anchor->second;
    }
  }
}

float Table::row_opacity(std::string_view key) const {
  const TreeBase* t = tree();
  if (!t) return 1.0f;
  auto [found, node] = t->find_by_path(key);
  if (!found) return 1.0f;
  auto a = row_alpha.find(node);
  auto f = fades.find(node);
  // The two factors multiply, and a missing one counts as 1: an alpha of 0.5 with a fade of 0.4
  // gives 0.2.
  return (a == row_alpha.end() ? 1.0f : a->second) * (f == fades.end() ? 1.0f : f->second);
}

void Table::scroll_x_by(float delta) {
  if (!horizontal_scroll) return;
  ensure_rows();
  scroll_x.scroll_by(delta);
}

}  // namespace table
