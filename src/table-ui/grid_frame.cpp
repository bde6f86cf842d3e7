// The grid's frame: `Table::paint` records one frame into the display list.
//
// Sections, in the order the frame runs them:
//   1. phases and fit acceptance
//   2. preparation (geometry, frozen columns, selection, hover, column move,
//      paint order, row drag values, row window, trace line)
//   3. row walk and paint list (ghosts, live rows, the dragged row)
//   4. row painting (backgrounds, highlights, lines, cells, overlay)
//   5. header (fill, rule, level buttons, cells), divider, scroll thumbs
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/num.hpp"
#include "perf/perf.hpp"
#include "table-ui/grid_frame.hpp"
#include "table/offsets.hpp"
#include "table/order.hpp"

namespace table {

namespace {

using frame::PaintRow;
using frame::Prep;

// Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; a plain floor(v +
// 0.5) would turn -2.5 into -2 and round positions left of or above the origin differently.
float round_half_away(float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

// The model colour `c` as paint, its alpha scaled by `alpha`.
ui_paint::Rgba paint_faded(const Rgba& c, float alpha) { return with_alpha(c, c.a * alpha); }

using ui_paint::intersect;

// The columns being moved are one block drawn above the others. A pane's
// text lands above all of its shapes, so the block's fill alone would not
// hide the text beneath it: a cell or header under the block keeps only its
// side outside [x0, x1).
Rect cut_outside_block(Rect clip, Rect cell, float x0, float x1) {
  // The test is half-open, so a cell that merely touches an edge of the block keeps its whole
  // clip.
  if (!(cell.x < x1 && cell.x + cell.width > x0)) return clip;
  // The cell's centre against the block's centre picks the side that stays. With a cell at
  // 100..200 and a block at 140..260, 150 lies left of 200, so the clip ends at 140. A cell wholly
  // beneath the block can end up with a clip of no width, which callers test for and skip.
  if (cell.x + cell.width * 0.5f < (x0 + x1) * 0.5f)
    return intersect(clip, Rect{clip.x, clip.y, std::max(x0 - clip.x, 0.0f), clip.height});
  return intersect(clip, Rect{x1, clip.y, std::max(clip.x + clip.width - x1, 0.0f), clip.height});
}

}  // namespace

float frame::snap(float v, float scale) { return scale > 0 ? round_half_away(v * scale) / scale : v; }

float frame::hairline_width(float scale) {
  if (!(scale > 0)) return 1.0f;
  return std::max(round_half_away(scale), 1.0f) / scale;
}

// ---------------------------------------------------------------------------
// 1. Phases and fit acceptance

namespace {

// Applies one measured result at most once. Sequence numbers decide whether it is current; after
// that the widths are either queued for a new measurement, spread over all columns, or set column
// by column.
void accept_fit(Table& t, const fit::Result& r) {
  const std::uint64_t s = r.sequence;
  // Only a sequence in (fit_applied, fit_requested] is taken. With 4 applied and 6 requested, 5
  // and 6 pass, while 4 and 7 are dropped without changing the table.
  if (s <= t.fit_applied || s > t.fit_requested) {
    perf::sample("fit.rejected", 1);
    return;
  }
  // A result whose token differs from the open deferral's is used up, so it cannot come back, but
  // its widths are not applied. Its columns go back into fit_queue to be measured again.
  if (t.deferral_open && r.token != t.deferral_open) {
    perf::sample("fit.rejected", 1);
    t.fit_applied = s;
    for (const auto& [key, width] : r.widths) {
      // The search starts at 1 because node 0 is the root that top-level columns have as parent. A
      // key that matches no header node is dropped.
      for (NodeId n = 1; n < t.header.nodes.size(); ++n) {
        if (t.header.path_key(n) == key) {
          t.fit_queue.push_back(t.header.leaves_under(n));
          break;
        }
      }
    }
    return;
  }
  // The sequence is marked as applied before the widths are looked at, so a result whose column
  // has gone is still consumed.
  t.fit_applied = s;
  const auto leaves = t.header.leaves();
  bool any_pivot = false;
  for (NodeId l : leaves) any_pivot = any_pivot || t.header.at(l).value.kind == HeaderValue::Kind::PivotCell;
  // Without pivot columns or horizontal scrolling, a single fitted column goes through
  // fit::resize_column, which takes the widths of the whole layout and returns one for each
  // column. Results with several columns take the plain loop at the end.
  if (!any_pivot && !t.horizontal_scroll && r.widths.size() == 1) {
    const auto layout = t.column_layout();
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < layout.size() && !index; ++i)
      if (t.header.path_key(layout[i].leaf) == r.widths[0].first) index = i;
    if (!index) return;
    std::vector<float> widths;
    widths.reserve(layout.size());
    for (const auto& s2 : layout) widths.push_back(s2.width);
    const auto fitted = fit::resize_column(widths, *index, r.widths[0].second, 40.0f);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      std::string key = t.header.path_key(layout[i].leaf);
      // A column with no stored width gets one here even if its size did not change; a column
      // whose stored width already equals the fitted one is not written again.
      const auto stored = t.view.width(key);
      if (!stored || *stored != fitted[i]) t.view.set_width(std::move(key), fitted[i]);
    }
    return;
  }
  // Each width goes to the leaf with the same path key. Keys that name no current leaf are passed
  // over.
  for (const auto& [key, width] : r.widths) {
    for (NodeId l : leaves) {
      if (t.header.path_key(l) == key) {
        t.set_column_width(l, width);
        break;
      }
    }
  }
}

// A measurer over the shared font system for `fit::measure`.
class FontMeasurer final : public TextMeasurer {
 public:
  explicit FontMeasurer(FontSystem& fonts) : fonts_(fonts) {}
  float width(std::string_view text, float font_size, float line_height, std::uint16_t weight) override {
    return ui_core::text::measure_width_weight(text, font_size, line_height, weight, fonts_);
  }

 private:
  // Held by reference, so the font system has to outlive the measurer; measure_fit keeps the
  // measurer on its stack for one call.
  FontSystem& fonts_;
};

// Queues a fit of the first column once for each pair of rank generation and deferral state. The
// early return leaves the mark alone, so while a deferral is pending or the rank is not valid, the
// request is merely put off to a later frame.
void tree_fit_trigger(Table& t) {
  if (!t.fit_tree_column || t.deferral || !t.rank_valid || !t.rows) return;
  const auto mark = std::make_pair(t.rank_generation, t.deferral_open);
  if (t.tree_fit_mark && *t.tree_fit_mark == mark) return;
  // The mark is set before the header is examined, so a first column that is not a Label is
  // checked once per pair and not on every frame.
  t.tree_fit_mark = mark;
  const auto leaves = t.header.leaves();
  if (!leaves.empty() && t.header.at(leaves.front()).value.kind == HeaderValue::Kind::Label)
    t.fit_queue.push_back(std::vector<NodeId>{leaves.front()});
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Preparation

std::string frame::trace_line(const Table& t) {
  const std::uint64_t rows = t.rank() ? t.rank()->total() : 0;
  // Three states can be told apart in the trace: no row drag, a drag that is held but not started,
  // and a started one.
  const std::string drag =
      t.row_drag ? base::debug_option(base::debug_bool(t.row_drag->started)) : base::debug_option(std::nullopt);
  // Keys are debug-quoted: the 0x1F separator and other control bytes show
  // as \u{1f} and the like, never raw.
  const std::string toggle = base::debug_option(
      t.pending_toggle ? std::optional<std::string>(base::debug_quote(*t.pending_toggle)) : std::nullopt);
  const std::string cursor =
      t.pointer ? base::debug_option(fmt::format("({}, {})", t.pointer->first, t.pointer->second))
                : base::debug_option(std::nullopt);
  const float h = t.header_height();
  return fmt::format(
      "[table-trace] rows={} scroll={:.2f} vp={:.1f} virt={:.1f} offsets={} sweeps={} ghosts={} fades={} drag={} "
      "pending_toggle={} cursor={} body=[{}, {}, {}, {}]",
      rows, t.scroll_y.offset, t.scroll_y.viewport, t.scroll_y.content, t.row_offsets.size(), t.sweeps.size(),
      t.ghosts.size(), t.fades.size(), drag, toggle, cursor, t.rect.x, t.rect.y + h, t.rect.width,
      std::max(t.rect.height - h, 0.0f));
}

// Prints the trace only when it differs from the last line written, so a table that stands still
// adds nothing to the output. The return value tells whether a line was written.
bool frame::write_trace(Table& t, std::FILE* out) {
  std::string line = trace_line(t);
  if (t.last_trace && *t.last_trace == line) return false;
  std::fprintf(out, "%s\n", line.c_str());
  t.last_trace = std::move(line);
  return true;
}

namespace {

// Gathers what the painting steps read from Prep. The order inside matters: the layout feeds the
// frozen run, the cell span and the column move; the moved leaves and frozen count feed the paint
// order; and the sweep ranges feed the row window.
void prepare(Table& t, Prep& p) {
  // Every value afresh; only the vectors' storage is kept.
  p.hover_row.reset();
  p.selected_node.reset();
  p.cell_span.reset();
  p.hover_column.reset();
  p.dragging = p.drop_into = false;
  p.into_node = p.drag_node = 0;
  p.drag_y = 0;
  p.drop_depth.reset();
  p.into_depth.reset();
  p.frame_offsets.clear();
  p.moved_leaves.clear();
  p.row_ranges.clear();
  p.frozen_count = 0;
  t.column_layout_into(p.layout, p.leaves);
  p.header_height = t.header_height();
  p.body = Rect{t.rect.x, t.rect.y + p.header_height, t.rect.width, t.body_height()};
  p.content_width = t.content_width();
  // Frozen columns.
  p.frozen_edge = t.rect.x;
  // Without horizontal scrolling nothing is frozen: frozen_count stays 0 and frozen_edge stays at
  // the table's left side, so later clips against that edge cut nothing off the body.
  if (t.horizontal_scroll && t.frozen_columns > 0 && !p.layout.empty()) {
    p.frozen_count = t.frozen_run(p.leaves);
    // The edge is the right side of the last frozen column as laid out: a column at x 120 with
    // width 80 puts it at 200.
    if (p.frozen_count > 0) p.frozen_edge = p.layout[p.frozen_count - 1].x + p.layout[p.frozen_count - 1].width;
  }
  const TreeBase* tree = t.tree();
  // Selection through the one-entry cache.
  if (const auto& sel = t.view.selected()) {
    // The cache is keyed by the selected path alone and also remembers a path that was not found.
    // While the path stays the same the tree is not searched again, so the entry must be cleared
    // whenever nodes may have changed.
    if (t.selection_cache && t.selection_cache->first == *sel) {
      p.selected_node = t.selection_cache->second;
    } else {
      std::optional<NodeId> found;
      if (tree) {
        auto [ok, node] = tree->find_by_path(*sel);
        if (ok) found = node;
      }
      t.selection_cache = std::make_pair(*sel, found);
      p.selected_node = found;
    }
  }
  if (t.cell_mode && t.view.cell_range() && tree && t.rank()) {
    // The range is stored as row and column keys, so it is resolved to positions anew each frame
    // and follows its rows and columns through sorting or reordering.
    const CellRange& cr = *t.view.cell_range();
    auto row_of = [&](const std::string& key) -> std::optional<std::uint64_t> {
      auto [ok, node] = tree->find_by_path(key);
      if (!ok) return std::nullopt;
      return t.rank()->index_of(*tree, node);
    };
    auto column_of = [&](const std::string& key) -> std::optional<std::uint64_t> {
      for (std::size_t i = 0; i < p.layout.size(); ++i)
        if (t.header.path_key(p.layout[i].leaf) == key) return i;
      return std::nullopt;
    };
    // All four corners must resolve; if one row or column key has no position, no span is drawn.
    // The focus may lie above or left of the anchor, hence the min and max: anchor row 7 and focus
    // row 3 give rows 3 to 7, both included.
    auto a = row_of(cr.anchor_row), f = row_of(cr.focus_row);
    auto ac = column_of(cr.anchor_column), fc = column_of(cr.focus_column);
    if (a && f && ac && fc)
      p.cell_span = frame::CellSpan{std::min(*a, *f), std::max(*a, *f), std::min(*ac, *fc), std::max(*ac, *fc)};
  }
  if (t.cell_mode && t.pointer) {
    if (auto c = t.column_at_x(t.pointer->first)) p.hover_column = c->first;
  }
  // Hover row.
  const bool row_drag_started = t.row_drag && t.row_drag->started;
  // Hover is off while the vertical thumb, a column or a started row drag is in progress, or a
  // drop preview shows. A row drag that has not started yet still allows it.
  if (t.vbar.dragging == 0 && !row_drag_started && !t.col_drag && !t.drop_preview && t.pointer) {
    const float px = static_cast<float>(t.pointer->first), py = static_cast<float>(t.pointer->second);
    bool inside = py >= p.body.y && py <= p.body.y + p.body.height && px >= t.rect.x && px <= t.rect.x + t.rect.width;
    // With a scrollbar gutter the hover area ends at the content's right side, so pointing at the
    // gutter highlights no row.
    if (t.scrollbar_gutter)
      inside = inside && py >= t.rect.y && py <= t.rect.y + t.rect.height && px <= t.rect.x + p.content_width;
    if (inside) {
      // The row comes from the resting grid, without animated offsets. With rows 24 high, a scroll
      // of 50 and the pointer 30 below the body's top, 80 / 24 is floored to row 3.
      const float r = std::floor((py - p.body.y + t.scroll_y.offset) / t.row_height);
      if (r >= 0) {
        const auto row = base::saturating_cast<std::uint64_t>(r);
        // The body can be taller than the rows, so a position past the last row gives no hover.
        if (t.rank() && row < t.rank()->total()) p.hover_row = row;
      }
    }
  }
  // Column move.
  if (t.col_drag) {
    if (const auto* m = std::get_if<ColumnDrag::Move>(&t.col_drag->v); m && m->started) {
      // The running column offsets are copied first and the moved leaves overwrite theirs
      // afterwards, so the pointer's position wins over an animation of the same column.
      for (const auto& [k, v] : t.column_offsets) p.frame_offsets[k] = v;
      if (auto sib = t.column_siblings(m->node, p.layout)) {
        std::vector<ColumnSpan> spans;
        for (const auto& s : sib->spans) spans.push_back({s.first, s.second});
        // The pointer less the grab distance is the block's wanted left edge, which clamp_block_x
        // limits among its siblings. Pointer 310 with grab 12 asks for 298; if the block rests at
        // 200 and is not limited, dx is 98.
        const float c = clamp_block_x(spans, sib->index, sib->first_movable, static_cast<float>(m->x) - m->grab);
        const float dx = c - spans[sib->index].x;
        // Every leaf of a moved group gets the same dx, so the group keeps its inner layout and
        // its header cell can move along with it (see the comparison of the end offsets in
        // paint_header).
        for (NodeId leaf : t.header.leaves_under(m->node)) {
          p.frame_offsets[leaf] = dx;
          p.moved_leaves.insert(leaf);
        }
      }
    }
  }
  // This covers frames without a started move; when a move has already copied the offsets there is
  // nothing to add.
  if (p.frame_offsets.empty())
    for (const auto& [k, v] : t.column_offsets) p.frame_offsets[k] = v;
  // Paint order: scrolling columns, frozen columns, then the moved block.
  order::column_paint_order(std::span<const LayoutSpan>(p.layout), p.moved_leaves, p.frozen_count, p.paint_order);
  // Row drag values.
  if (row_drag_started) {
    const RowDrag& d = *t.row_drag;
    p.dragging = true;
    p.drag_node = d.node;
    // The dragged row's top keeps the distance at which it was grabbed; walk_rows later clamps it
    // to the body.
    p.drag_y = static_cast<float>(d.y) - d.grab;
    if (d.target.into) {
      p.drop_into = true;
      p.into_node = d.target.node;
      // The bounds check leaves into_depth unset for a node the tree does not have; walk_rows then
      // falls back to another depth.
      if (tree && d.target.node < tree->node_count()) p.into_depth = tree->depth(d.target.node);
    } else if (auto place = t.row_drop_target(d)) {
      p.drop_depth = place->depth;
    }
  }
  // Row window.
  p.sweep_ranges = t.sweep_ranges();
  if (t.rank() && tree) {
    const std::uint64_t n = t.rank()->total();
    const float rh = t.row_height, s = t.scroll_y.offset, v = t.scroll_y.viewport;
    // The window must also take in rows whose resting place is off screen but whose animated
    // offset brings them into view. It is therefore widened by the largest offset, whatever its
    // direction.
    float a = 0;
    for (const auto& [node, dy] : t.row_offsets) a = std::max(a, std::fabs(dy));
    // The widening is capped at one viewport, or one row if that is taller. Otherwise a single row
    // with a very long way to go would pull a huge number of rows into the walk.
    const float reach = std::max(v, rh);
    // With rows 24 high, a viewport of 600 and a largest offset of 50, this gives ceil(50 / 24) =
    // 3, and the spare row added next makes it 4.
    const float e_rows = std::ceil(std::min(a, reach) / rh);
    const std::uint64_t e = base::saturating_add(base::saturating_cast<std::uint64_t>(e_rows), std::uint64_t{1});
    row_window<SweepRange>(p.sweep_ranges, n, s, v, rh, e, p.row_ranges, p.window_scratch);
    // Past the cap the widened window no longer covers every displaced row, so the far ones are
    // looked up separately and added as ranges of one row each.
    if (a > reach) {
      auto& far = p.far_rows;
      moving_rows(t.row_offsets, reach, *t.rank(), *tree, far);
      std::sort(far.begin(), far.end());
      for (std::uint64_t r : far) p.row_ranges.push_back({r, r + 1});
      // Sorting by start lets one pass join the ranges. Without the merge, a far row that is also
      // inside the window would be walked, and so painted, twice.
      std::sort(p.row_ranges.begin(), p.row_ranges.end(), [](const RowRange& x, const RowRange& y) {
        return x.first != y.first ? x.first < y.first : x.end < y.end;
      });
      auto& merged = p.merged;
      merged.clear();
      for (const RowRange& r : p.row_ranges) {
        // Ranges are half-open, so touching ones join too: {10, 20}, {15, 16} and {20, 21} become
        // {10, 21}.
        if (!merged.empty() && r.first <= merged.back().end)
          merged.back().end = std::max(merged.back().end, r.end);
        else
          merged.push_back(r);
      }
      // Swapping instead of copying leaves both vectors their storage for the next frame.
      std::swap(p.row_ranges, merged);
    }
  }
  if (perf::table_trace_enabled()) frame::write_trace(t, stderr);
}

// ---------------------------------------------------------------------------
// 3. Row walk and paint list

float offset_of(const Table& t, NodeId node) {
  // A node without an entry is at rest.
  auto it = t.row_offsets.find(node);
  return it == t.row_offsets.end() ? 0.0f : it->second;
}

// Turns the table's state into a flat list of rows with final screen positions. Kind 0 is a ghost,
// 1 a live row and 2 the dragged row; paint_rows goes through them in this order, so live rows are
// recorded after ghosts. Rows are appended, and the caller has to clear the list first.
void walk_rows(const Table& t, const Prep& p, std::vector<PaintRow>& out, std::vector<VisibleRow>& rows,
               Rank::WalkPath& path) {
  const TreeBase* tree = t.tree();
  const float rh = t.row_height, s = t.scroll_y.offset, scale = t.pixel_scale;
  const float top = p.body.y, bottom = p.body.y + p.body.height;
  const auto gap = t.gap_slot();
  auto snap = [&](float v) { return frame::snap(v, scale); };
  auto extra = [&](std::uint64_t r) { return sweep_extra<SweepRange>(p.sweep_ranges, r); };
  auto range_of = [&](NodeId node) -> const SweepRange* {
    for (const SweepRange& r : p.sweep_ranges)
      if (r.node == node) return &r;
    return nullptr;
  };
  // Ghosts.
  for (const Ghost& g : t.ghosts) {
    const SweepRange* range = nullptr;
    // An anchored ghost depends on the sweep of its anchor node; once that sweep is gone, the
    // ghost is no longer drawn.
    if (g.anchored) {
      range = range_of(g.anchor);
      if (!range) continue;
    }
    // A ghost's y counts from the top of the scrolled content, so the body's top is added and the
    // scroll offset taken away. An anchored one also shifts by what its sweep holds.
    const float y = snap(g.y + top + g.offset + (range ? range->held : 0.0f) - s);
    if (!(top <= y + rh && y <= bottom)) continue;
    PaintRow row{0, 0, g.node, g.depth, false, 0, 0, y, g.alpha, 0};
    if (range) {
      // The sweep's moving edge b cuts the ghost. For kind 0 the part above b remains: with y 100,
      // height 24 and b 110, the band is 100 to 110. At b up to 100.5 the ghost is dropped, and
      // from 124 on it is whole.
      if (range->kind == 0) {
        const float b = snap(g.offset + top + range->shown_end - s);
        if (b <= y + 0.5f) continue;
        if (b < y + rh) row = PaintRow{0, 0, g.node, g.depth, true, y, b, y, g.alpha, 0};
      } else {
        // For the other kind the part below b remains. The edge here moves with the anchor's own
        // offset and with the shift of the row just before the range; the test for row 0 keeps the
        // unsigned index from wrapping.
        const float b = snap(top + range->shown_end + offset_of(t, g.anchor) +
                             extra(range->first_row == 0 ? 0 : range->first_row - 1) - s);
        if (y + rh <= b + 0.5f) continue;
        if (y < b) row = PaintRow{0, 0, g.node, g.depth, true, b, y + rh, y, g.alpha, 0};
      }
    }
    out.push_back(row);
  }
  // Live rows.
  if (tree && t.rank()) {
    for (const RowRange& range : p.row_ranges) {
      // The loop runs over what rows_from returned, not over the count asked for. The rows and
      // path buffers are reused from range to range.
      t.rank()->rows_from(*tree, range.first, range.end - range.first, rows, path);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint64_t r = range.first + i;
        const NodeId node = rows[i].node;
        // An open gap pushes its own slot and everything after it down by one row: with the gap at
        // 5, rows 0 to 4 stay and row 5 is drawn where 6 would be.
        const std::uint64_t g = gap && *gap <= r ? 1 : 0;
        const float dy = offset_of(t, node);
        // Example without offset or sweep: top 30, row 10, an earlier gap, height 24 and scroll
        // 100 give 30 + 11 * 24 - 100 = 194.
        const float y = snap(top + static_cast<float>(r + g) * rh - s + dy + extra(r));
        if (y + rh < top || y > bottom) continue;
        float band_top = y, band_bottom = y + rh;
        // A landing row and rows that are fading are exempt from the sweep's cut and keep their
        // full height.
        if (t.landing_row != node && !t.fades.contains(node)) {
          for (const SweepRange& sr : p.sweep_ranges) {
            // Only sweeps that are not closing and whose half-open row range holds this row cut
            // it. When several do, max and min keep the part they all leave visible.
            if (sr.closing || r < sr.first_row || r >= sr.end_row) continue;
            if (sr.kind == 1)
              band_top = std::max(
                  band_top, snap(sr.shown_end + top + dy + extra(sr.first_row == 0 ? 0 : sr.first_row - 1) - s));
            else
              band_bottom = std::min(band_bottom, snap(sr.shown_end + top + dy + extra(r) - s));
          }
        }
        // A band of half a unit or less is not worth a row, and this also drops bands that the
        // cuts have turned inside out.
        if (band_bottom - band_top <= 0.5f) continue;
        auto fade = t.fades.find(node);
        auto ra = t.row_alpha.find(node);
        // Both factors multiply, and a missing entry counts as 1: a fade of 0.5 with a row alpha
        // of 0.5 draws at 0.25.
        const float alpha = (fade == t.fades.end() ? 1.0f : fade->second) * (ra == t.row_alpha.end() ? 1.0f : ra->second);
        PaintRow row{1, r, node, rows[i].depth, band_top > y || band_bottom < y + rh, band_top, band_bottom, y, alpha,
                     t.landing_row == node ? t.landing_dx : 0.0f};
        out.push_back(row);
      }
    }
  }
  // The dragged row.
  if (p.dragging) {
    // The dragged row stays fully inside the body. If the body is lower than one row, the inner
    // max raises the upper bound to top, since std::clamp requires that the bounds are not
    // reversed.
    const float y = snap(std::clamp(p.drag_y, top, std::max(bottom - rh, top)));
    // The indent shows where the row would land: one level below a drop-into target, else the
    // depth of the drop place, else the row's present depth, and 1 if none of these is known.
    std::uint16_t depth = 1;
    if (p.into_depth)
      depth = static_cast<std::uint16_t>(*p.into_depth + 1);
    else if (p.drop_depth)
      depth = *p.drop_depth;
    else if (tree && p.drag_node < tree->node_count())
      depth = tree->depth(p.drag_node);
    out.push_back(PaintRow{2, 0, p.drag_node, depth, false, 0, 0, y, 1.0f, 0});
  }
}

// ---------------------------------------------------------------------------
// 4. Row painting

// Radii of a highlight: a corner is rounded only when neither of its edges
// was cut by the clip.
Radii uncut_radii(Rect shape, Rect clipped, float r, bool allow_top = true, bool allow_bottom = true) {
  const bool top = clipped.y <= shape.y && allow_top;
  const bool bottom = clipped.y + clipped.height >= shape.y + shape.height && allow_bottom;
  const bool left = clipped.x <= shape.x;
  const bool right = clipped.x + clipped.width >= shape.x + shape.width;
  // The order is top left, top right, bottom right, bottom left. The allow flags let a caller keep
  // a side square although nothing cut it, as the cell range does where its rows meet.
  return {top && left ? r : 0.0f, top && right ? r : 0.0f, bottom && right ? r : 0.0f, bottom && left ? r : 0.0f};
}

// The recorded rect is already cut to the clip, so the radii have to be worked out from both the
// full and the cut shape. A shape that lies outside the clip records nothing.
void push_rounded(std::vector<DisplayOp>& list, Rect shape, Rect clip, float r, ui_paint::Rgba colour,
                  bool allow_top = true, bool allow_bottom = true) {
  const Rect c = intersect(shape, clip);
  if (!ui_paint::non_empty(c)) return;
  DisplayOp d;
  d.kind = DisplayOp::Rounded;
  d.rect = c;
  d.radii = uncut_radii(shape, c, r, allow_top, allow_bottom);
  d.colour = colour;
  list.push_back(d);
}

void push_fill(std::vector<DisplayOp>& list, std::uint32_t kind, Rect rect, Rect clip, ui_paint::Rgba colour) {
  const Rect c = intersect(rect, clip);
  if (!ui_paint::non_empty(c)) return;
  DisplayOp d;
  d.kind = kind;
  d.rect = c;
  d.colour = colour;
  list.push_back(d);
}

// Records the body. Most operations go straight to the display list; those of the dragged row's
// cells and of moved columns collect in overlay, which is appended last so that they end up above
// everything else in the body.
void paint_rows(Table& t, const Prep& p, const std::vector<PaintRow>& rows, const TableStyle& style,
                frame::FrameText& ft, PaintList& scratch, std::vector<DisplayOp>& overlay) {
  const float rh = t.row_height, scale = t.pixel_scale;
  const float w1 = frame::hairline_width(scale);
  // At half the body's width the highlight shrinks to nothing; a larger inset would give it a
  // negative width.
  const float inset = std::clamp(t.selection_inset, 0.0f, p.body.width * 0.5f);
  const float radius = std::min(style.corner_radius, rh * 0.5f);
  const Rect content{p.body.x, p.body.y, p.content_width, p.body.height};
  const TreeBase* tree = t.tree();
  auto& list = t.display_list;
  // Where the moved block stands (see cut_outside_block).
  float block_x0 = 0, block_x1 = 0;
  bool block = false;
  // The block spans from the leftmost to the rightmost moved column at their drawn, not their
  // resting, positions. The flag makes the first column set both ends instead of being compared
  // with the initial zeros.
  for (const LayoutSpan& span : p.layout) {
    if (!p.moved_leaves.contains(span.leaf)) continue;
    auto it = p.frame_offsets.find(span.leaf);
    const float x0 = span.x + (it == p.frame_offsets.end() ? 0.0f : it->second);
    block_x0 = block ? std::min(block_x0, x0) : x0;
    block_x1 = block ? std::max(block_x1, x0 + span.width) : x0 + span.width;
    block = true;
  }
  for (const PaintRow& row : rows) {
    const Rect r{p.body.x + row.dx, row.y, p.body.width, rh};
    Rect c = p.body;
    if (row.clipped) c = intersect(c, Rect{p.body.x, row.clip_top, p.body.width, row.clip_bottom - row.clip_top});
    // The surface fill goes into the overlay before the row's cells, so it hides the rows below
    // without covering its own content.
    if (row.kind == 2) push_fill(overlay, DisplayOp::Fill, r, c, to_paint(style.surface));
    // Stripes follow the row's position in the whole table and not on the screen, so they do not
    // flicker while scrolling. Ghosts have no position of their own and get none.
    if (t.zebra && row.kind == 1 && row.row % 2 == 1 && style.zebra.a > 0)
      push_fill(list, DisplayOp::Fill, r, c, paint_faded(style.zebra, row.alpha));
    // Row highlight.
    const bool marked = tree && row.node < tree->node_count() && tree->marked(row.node);
    // The kind test is needed because ghosts and the dragged row carry row number 0 and would
    // otherwise light up with the first row. An empty hover_row equals no number.
    const bool hovered = row.kind == 1 && p.hover_row == row.row;
    std::optional<ui_paint::Rgba> highlight;
    // One highlight per row at most: selection comes first, then hover, then the mark. In cell
    // mode the hovered row gets no fill of its own, since the cell under the pointer does, and a
    // mark stays visible.
    if (p.selected_node && *p.selected_node == row.node) {
      highlight = paint_faded(style.selection, row.alpha);
    } else if (hovered) {
      if (!t.cell_mode)
        highlight = paint_faded(style.hover, row.alpha);
      else if (marked)
        highlight = paint_faded(style.selection, 0.35f * row.alpha);
    } else if (marked) {
      highlight = paint_faded(style.selection, 0.35f * row.alpha);
    }
    if (highlight) push_rounded(list, Rect{r.x + inset, r.y, r.width - 2 * inset, rh}, c, radius, *highlight);
    // Cell range.
    if (row.kind == 1 && p.cell_span && row.row >= p.cell_span->first_row && row.row <= p.cell_span->last_row &&
        p.cell_span->last_column < p.layout.size() && p.cell_span->first_column < p.layout.size()) {
      const LayoutSpan& a = p.layout[p.cell_span->first_column];
      const LayoutSpan& b = p.layout[p.cell_span->last_column];
      auto off = [&](NodeId leaf) {
        auto it = p.frame_offsets.find(leaf);
        return it == p.frame_offsets.end() ? 0.0f : it->second;
      };
      // The ends follow the drawn columns, including a running offset and the landing row's shift,
      // so the range stays attached to its cells during an animation.
      const float x0 = a.x + off(a.leaf) + row.dx;
      const float x1 = b.x + b.width + off(b.leaf) + row.dx;
      Rect cc = intersect(c, content);
      // A range that starts among the scrolling columns is cut at the frozen edge, so it does not
      // shine over the frozen ones once scrolled beneath them.
      if (p.cell_span->first_column >= p.frozen_count)
        cc = intersect(cc, Rect{p.frozen_edge, cc.y, std::max(cc.x + cc.width - p.frozen_edge, 0.0f), cc.height});
      // Rounding only at the first and last row makes the pieces join into one shape: for rows 3
      // to 5, row 3 is rounded above, row 4 not at all and row 5 below.
      push_rounded(list, Rect{x0, r.y, x1 - x0, rh}, cc, radius, paint_faded(style.selection, row.alpha),
                   row.row == p.cell_span->first_row, row.row == p.cell_span->last_row);
    }
    // Hovered cell.
    if (t.cell_mode && hovered && p.hover_column && *p.hover_column < p.layout.size()) {
      const LayoutSpan& s = p.layout[*p.hover_column];
      auto it = p.frame_offsets.find(s.leaf);
      const float dx = it == p.frame_offsets.end() ? 0.0f : it->second;
      push_rounded(list, Rect{s.x + dx + row.dx, r.y, s.width, rh}, intersect(c, content), radius,
                   paint_faded(style.hover, row.alpha));
    }
    // Drop-into target: not faded by the row's alpha.
    if (p.drop_into && row.kind == 1 && row.node == p.into_node)
      push_fill(list, DisplayOp::Fill, r, c, with_alpha(style.accent, style.accent.a * 0.18f));
    // Row line.
    if (t.row_lines && row.kind != 2 && style.line.a > 0) {
      // Position and height are rounded to device pixels separately, then the line's own thickness
      // is taken off, so it lies on whole pixels just inside the row's bottom. At scale 1.5, a row
      // at pixel 16 with 36 pixels of height and a 2 pixel line puts it at pixel 50.
      const float ly = scale > 0 ? (round_half_away(row.y * scale) + round_half_away(rh * scale) - w1 * scale) / scale
                                 : row.y + rh - w1;
      push_fill(list, DisplayOp::Fill, Rect{r.x, ly, r.width, w1}, c, paint_faded(style.line, row.alpha));
    }
    // Cells.
    const bool expanded_default = true;
    // The paint order is back to front: scrolling cells first, frozen ones next, the moved block
    // last.
    for (std::size_t ci : p.paint_order) {
      const LayoutSpan& span = p.layout[ci];
      auto off_it = p.frame_offsets.find(span.leaf);
      const float dx = off_it == p.frame_offsets.end() ? 0.0f : off_it->second;
      const Rect cell{span.x + dx + row.dx, row.y, span.width, rh};
      Rect clip = intersect(c, content);
      if (ci >= p.frozen_count)
        clip = intersect(clip, Rect{p.frozen_edge, clip.y, std::max(clip.x + clip.width - p.frozen_edge, 0.0f), clip.height});
      const bool moved = p.moved_leaves.contains(span.leaf);
      if (block && !moved && row.kind != 2) {
        clip = cut_outside_block(clip, cell, block_x0 + row.dx, block_x1 + row.dx);
        // Nothing of this cell is left beside the moved block, so its painter is not run.
        if (clip.width <= 0) continue;
      }
      std::vector<DisplayOp>& target = (row.kind == 2 || moved) ? overlay : list;
      // A moved cell needs its own surface fill to cover the shapes beneath. The dragged row has
      // already laid one across its full width.
      if (moved && row.kind != 2) push_fill(overlay, DisplayOp::Fill, cell, clip, to_paint(style.surface));
      if (!tree) continue;
      bool expanded = expanded_default;
      // A deferred state takes precedence over the rank, so the row's expander shows what is
      // recorded there until the entry goes away. Without either source the row counts as
      // expanded.
      if (auto de = t.deferred_expanded.find(row.node); de != t.deferred_expanded.end())
        expanded = de->second != 0;
      else if (t.rank())
        expanded = !t.rank()->is_collapsed(row.node);
      CellContext ctx =
          t.cell_context(style, row.node, row.depth, row.kind == 1 ? row.row : 0, ci, span.leaf, expanded);
      ctx.hovered = hovered;
      // A cell counts as selected when its whole row is, or when it lies inside the cell range;
      // ghosts and the dragged row can only be selected by node.
      ctx.selected = (p.selected_node && *p.selected_node == row.node) ||
                     (row.kind == 1 && p.cell_span && row.row >= p.cell_span->first_row &&
                      row.row <= p.cell_span->last_row && ci >= p.cell_span->first_column &&
                      ci <= p.cell_span->last_column);
      // The hovered row comes from the resting grid, while this test uses the cell's drawn rect,
      // so a displaced cell reports the pointer only when it is really over it.
      if (t.pointer && hovered) {
        const float px = static_cast<float>(t.pointer->first), py = static_cast<float>(t.pointer->second);
        ctx.cell_hovered = cell.contains(px, py);
      }
      // The dragged row is shown closed, whatever its node's state is.
      if (row.kind == 2) ctx.expanded = false;
      // Painters append to the same scratch list, so it must be emptied for each cell; leftovers
      // would be translated again with the wrong clip, node and column.
      scratch.clear();
      t.painter_for(span.leaf).paint(ctx, cell, scratch);
      frame::translate_ops(ft, target, scratch, clip, row.alpha, row.node, ci);
    }
  }
  // Column lines.
  if (t.column_lines && style.line.a > 0 && p.layout.size() > 1) {
    // Lines stand between columns only, so n columns get n - 1 and the last one has none on its
    // right. Each moves with the column on its left.
    for (std::size_t i = 0; i + 1 < p.layout.size(); ++i) {
      const LayoutSpan& s = p.layout[i];
      auto it = p.frame_offsets.find(s.leaf);
      const float x = s.x + s.width + (it == p.frame_offsets.end() ? 0.0f : it->second);
      Rect clip = content;
      if (i >= p.frozen_count)
        clip = intersect(clip, Rect{p.frozen_edge, clip.y, std::max(clip.x + clip.width - p.frozen_edge, 0.0f), clip.height});
      push_fill(list, DisplayOp::Fill2, Rect{x, p.body.y, w1, p.body.height}, clip, to_paint(style.line));
    }
  }
  list.insert(list.end(), overlay.begin(), overlay.end());
}

// ---------------------------------------------------------------------------
// 5. Header, divider, thumbs

void paint_header(Table& t, const Prep& p, const TableStyle& style, FontSystem& fonts) {
  // The header goes straight into the list after the body, so it lies above body content,
  // including the overlay.
  auto& list = t.display_list;
  const float scale = t.pixel_scale;
  const float hrh = t.header_row_height;
  const float H = static_cast<float>(t.header_levels()) * hrh;
  // The fill stops at the table's bottom when the table is lower than its header.
  const float hh = std::min(H, std::max(t.rect.height, 0.0f));
  const float cells_w = t.scrollbar_gutter ? p.content_width : t.rect.width;
  const Rect cells_area{t.rect.x, t.rect.y, cells_w, H};
  if (t.header_fill) push_fill(list, DisplayOp::Fill, Rect{t.rect.x, t.rect.y, p.content_width, hh}, cells_area,
                               to_paint(style.header_fill));
  // The rule takes the last unit inside the header's bottom edge and is left out when the header
  // does not fit into the table.
  if (t.header_rule && H <= t.rect.height) {
    DisplayOp d;
    d.kind = DisplayOp::Fill;
    d.rect = Rect{t.rect.x, frame::snap(t.rect.y + H, scale) - 1.0f, t.rect.width, 1.0f};
    d.colour = to_paint(style.rule);
    list.push_back(d);
  }
  const bool row_drag_started = t.row_drag && t.row_drag->started;
  // Button hover is silenced under the same conditions as row hover in prepare, so nothing lights
  // up during a drag.
  const bool quiet = !row_drag_started && t.vbar.dragging == 0 && !t.col_drag && !t.drop_preview;
  if (H > 0) {
    // Level buttons.
    const LevelButtons b = t.level_buttons(p.layout);
    int hovered_button = -1;
    if (b.present && quiet && t.pointer) {
      const float px = static_cast<float>(t.pointer->first), py = static_cast<float>(t.pointer->second);
      if (px >= t.rect.x && px < t.rect.x + cells_w && py >= t.rect.y && py < t.rect.y + H) {
        if (b.collapse.contains(px, py))
          hovered_button = 0;
        else if (b.expand.contains(px, py))
          hovered_button = 1;
      }
    }
    if (b.present) {
      for (int i = 0; i < 2; ++i) {
        const Rect br = i == 0 ? b.collapse : b.expand;
        // The pressed colour appears only while the pointer is still over the pressed button,
        // because the fill is recorded for the hovered button alone. Index 0 is collapse and 1 is
        // expand.
        const bool pressed = t.level_press && t.level_press->expand == (i == 1);
        if (hovered_button == i) {
          const float r = std::min(br.height * 0.3f, 4.0f);
          DisplayOp d;
          d.kind = DisplayOp::Rounded;
          d.rect = br;
          d.clip = cells_area;
          d.radii = {r, r, r, r};
          d.colour = to_paint(pressed ? style.selection : style.hover);
          const Rect c = intersect(br, cells_area);
          if (ui_paint::non_empty(c)) {
            d.rect = c;
            list.push_back(d);
          }
        }
        // A tenth of the width, rounded, is left free around the icon: a 16 wide button gets a pad
        // of 2 and a 12 wide icon.
        const float pad = round_half_away(br.width * 0.1f);
        DisplayOp ic;
        ic.kind = DisplayOp::Icon;
        ic.rect = Rect{br.x + pad, br.y + pad, br.width - 2 * pad, br.height - 2 * pad};
        ic.clip = cells_area;
        ic.colour = to_paint(style.icon);
        ic.icon = i == 0 ? "minus-bold" : "plus-bold";
        list.push_back(ic);
      }
    }
    // Header cells.
    if (t.header_labels.size() < t.header.nodes.size()) t.header_labels.resize(t.header.nodes.size());
    // This set is asked about groups as well as leaves, whereas p.moved_leaves holds only leaves.
    std::unordered_set<NodeId> moved_block;
    if (t.col_drag)
      if (const auto* m = std::get_if<ColumnDrag::Move>(&t.col_drag->v); m && m->started)
        mark_header_subtree(0, t.header.nodes.size(), m->node, t.header, moved_block);
    std::optional<NodeId> sorted_leaf;
    if (t.sort)
      for (const auto& s : p.layout) {
        const HeaderNode& h = t.header.at(s.leaf);
        // A top-level column is matched by its bare key, a nested one by its full path key, so two
        // leaves with the same key in different groups are not confused.
        if (h.parent == 0 ? h.key == t.sort->first : t.header.path_key(s.leaf) == t.sort->first) sorted_leaf = s.leaf;
      }
    const float f = std::clamp(t.header_hover, 0.0f, 1.0f);
    std::optional<NodeId> hovered_edge;
    // The edge to highlight comes from a hit test when nothing is dragged, and from the drag
    // itself during a resize, so it stays lit when the pointer leaves the grip. A column move
    // highlights no edge.
    if (f > 0 && t.column_drag_options && t.column_drag_options->resizable) {
      if (!t.col_drag && t.pointer) {
        std::vector<HeaderTree::LeafLayout> ll;
        for (const auto& s : p.layout) ll.push_back({s.x, s.width, s.leaf});
        const auto hit = t.header.hit_test(ll, t.rect.y, hrh, t.pointer->first, t.pointer->second);
        if (hit.zone == HeaderTree::Zone::ResizeGrip) hovered_edge = hit.node;
      } else if (t.col_drag) {
        if (const auto* rz = std::get_if<ColumnDrag::Resize>(&t.col_drag->v)) hovered_edge = rz->node;
      }
    }
    auto& header_order = t.scratch.header_order;
    order::header_paint_order(t.header, moved_block, header_order);
    auto find_span = [&](NodeId leaf) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < p.layout.size(); ++i)
        if (p.layout[i].leaf == leaf) return i;
      return std::nullopt;
    };
    auto offset_of_leaf = [&](NodeId leaf) {
      auto it = p.frame_offsets.find(leaf);
      return it == p.frame_offsets.end() ? 0.0f : it->second;
    };
    const TreeBase* tree = t.tree();
    float block_x0 = 0, block_x1 = 0;
    bool block = false;
    for (const auto& s : p.layout) {
      if (!moved_block.contains(s.leaf)) continue;
      const float x0 = s.x + offset_of_leaf(s.leaf);
      block_x0 = block ? std::min(block_x0, x0) : x0;
      block_x1 = block ? std::max(block_x1, x0 + s.width) : x0 + s.width;
      block = true;
    }
    for (NodeId n : header_order) {
      const HeaderNode& node = t.header.at(n);
      auto [first_leaf, last_leaf] = t.header.leaf_span(n);
      auto fi = find_span(first_leaf), li = find_span(last_leaf);
      // A group is drawn from its first to its last leaf; if either end is not in the layout,
      // there is nowhere to put it.
      if (!fi || !li) continue;
      const float d0 = offset_of_leaf(first_leaf), d1 = offset_of_leaf(last_leaf);
      // A header cell moves only when both its ends move alike. If its first leaf is offset by 98
      // and its last by 0, the columns are moving within the group and the group's cell stays put.
      const float dx = std::fabs(d0 - d1) < 0.5f ? d0 : 0.0f;
      const float x = p.layout[*fi].x + dx;
      const float right = p.layout[*li].x + p.layout[*li].width + dx;
      const std::uint16_t level = t.header.first_level(n);
      const float y = t.rect.y + static_cast<float>(level) * hrh;
      const bool leaf = node.children.empty();
      // A leaf fills the header down to its bottom: with three levels of 20, a leaf on level 1 is
      // 40 high. A group takes one level.
      const float height = leaf ? H - static_cast<float>(level) * hrh : hrh;
      const float width = right - x;
      Rect clip = intersect(Rect{x, y, width, height}, cells_area);
      if (*fi >= p.frozen_count && p.frozen_count > 0)
        clip = intersect(clip, Rect{p.frozen_edge, clip.y, std::max(clip.x + clip.width - p.frozen_edge, 0.0f), clip.height});
      // A moved header is filled with the surface colour to cover what it passes over; the others
      // are cut around the block so that their text does not show through it.
      if (moved_block.contains(n)) {
        push_fill(list, DisplayOp::Fill, Rect{x, y, width, height}, clip, to_paint(style.surface));
      } else if (block) {
        clip = cut_outside_block(clip, Rect{x, y, width, height}, block_x0, block_x1);
        if (clip.width <= 0) continue;
      }
      const bool first_column = leaf && !p.layout.empty() && p.layout.front().leaf == n;
      const float left = first_column && t.first_column_pad ? *t.first_column_pad : 8.0f;
      float text_w = width - left - 8.0f;
      if (first_column) {
        const LevelButtons b = t.level_buttons(p.layout);
        // In the first column the text has to end 4 units before the collapse button instead of at
        // the usual padding.
        if (b.present) text_w = b.collapse.x - 4.0f - (x + left);
      }
      text_w = std::max(text_w, 0.0f);
      ui_core::Label& label = t.header_labels[n];
      // A font size of 0 marks an entry that was never made, as resize leaves them. The setters
      // then run for every label on every frame, so changed metrics, weight or key text reach
      // existing labels too.
      if (label.font_size == 0) label = ui_core::Label::make(node.key, t.text_metrics.font_size, t.text_metrics.line_height, fonts);
      label.set_size(t.text_metrics.font_size, t.text_metrics.line_height, fonts);
      label.set_text(node.key);
      label.set_weight(t.header_weight, fonts);
      label.max_width = text_w;
      label.layout(fonts);
      // The shown width is read after layout, because it depends on the max_width just set;
      // alignment and the sort caret below rely on it.
      const float tw = label.shown_width;
      float tx = x + left;
      // Groups and Label leaves stay left aligned. Other leaves take the alignment from their
      // value column or pivot field, and the index is checked before each lookup, with 1, meaning
      // left, as the fallback.
      if (leaf && tree && node.value.kind != HeaderValue::Kind::Label) {
        std::uint8_t align = 1;
        if (node.value.kind == HeaderValue::Kind::Column && node.value.a < tree->value_column_count())
          align = tree->value_column_def(static_cast<std::size_t>(node.value.a)).header_align;
        if (node.value.kind == HeaderValue::Kind::PivotCell && t.rows->pivot() &&
            node.value.b < t.rows->pivot()->value_field_count())
          align = t.rows->pivot()->value_field_def(static_cast<std::size_t>(node.value.b)).header_align;
        if (align == 3) tx += std::max((text_w - tw) * 0.5f, 0.0f);
        // Right-aligned text in the sorted column leaves 14 units for the caret, which starts 5
        // after the text and is 9 wide. The max keeps text that fills its room from sliding left
        // of its start.
        if (align == 2) tx += std::max(text_w - tw - (sorted_leaf == n ? 14.0f : 0.0f), 0.0f);
      }
      DisplayOp lt;
      lt.kind = DisplayOp::HeaderText;
      lt.header_node = n;
      lt.x = frame::snap(tx, scale);
      lt.y = frame::snap(y + (height - label.line_height) * 0.5f, scale);
      lt.colour = to_paint(style.header_text);
      lt.clip = clip;
      list.push_back(lt);
      // A group is underlined with 8 units free at either end, so neighbouring groups' lines do
      // not run together.
      if (!leaf)
        push_fill(list, DisplayOp::Fill, Rect{x + 8.0f, y + hrh - 1.0f, std::max(width - 16.0f, 0.0f), 1.0f}, clip,
                  to_paint(style.rule));
      if (sorted_leaf == n) {
        DisplayOp ic;
        ic.kind = DisplayOp::Icon;
        ic.rect = Rect{tx + tw + 5.0f, y + (height - 9.0f) * 0.5f, 9.0f, 9.0f};
        ic.clip = clip;
        ic.colour = to_paint(style.header_text);
        ic.icon = t.sort->second ? "caret-down" : "caret-up";
        list.push_back(ic);
      }
      // The right-hand edges fade in with the header's hover value, and the edge that can be or is
      // being resized takes the accent colour.
      if (f > 0) {
        const ui_paint::Rgba colour = hovered_edge == n ? with_alpha(style.accent, style.accent.a * f)
                                                        : with_alpha(style.rule, f * 0.9f * style.rule.a);
        push_fill(list, DisplayOp::Fill, Rect{right - 1.0f, clip.y, 1.0f, clip.height}, clip, colour);
      }
    }
  }
  // Frozen divider.
  if (p.frozen_count > 0) {
    DisplayOp d;
    d.kind = DisplayOp::Fill2;
    d.rect = Rect{p.frozen_edge, t.rect.y, frame::hairline_width(scale), std::max(t.rect.height, 0.0f)};
    d.colour = to_paint(style.rule);
    if (t.scrollbar_gutter) d.rect = intersect(d.rect, Rect{t.rect.x, t.rect.y, p.content_width, t.rect.height});
    if (ui_paint::non_empty(d.rect)) list.push_back(d);
  }
  // Scroll thumbs.
  float fa = 1.0f;
  // Dragging either thumb keeps both fully visible. Otherwise the alpha is eased with 3a² - 2a³,
  // which starts and ends gently: 0.25 becomes about 0.16 and 0.5 stays 0.5.
  if (t.vbar.dragging == 0 && t.hbar.dragging == 0) {
    const float a = std::clamp(t.scrollbar_alpha, 0.0f, 1.0f);
    fa = (3.0f - 2.0f * a) * a * a;
  }
  if (fa <= 0) return;
  const float band = std::max(t.header_band, 0.0f);
  const float ins = t.scrollbar_inset, th = t.scrollbar_thickness;
  const bool v_shown = t.scroll_y.viewport < t.scroll_y.content;
  const bool h_shown = t.horizontal_scroll && t.scroll_x.viewport < t.scroll_x.content;
  const float tr = std::min(style.corner_radius, th * 0.5f);
  auto thumb_op = [&](Rect r) {
    DisplayOp d;
    d.kind = DisplayOp::Rounded;
    const float x0 = frame::snap(r.x, scale), y0 = frame::snap(r.y, scale);
    // Both edges are snapped and the size is their difference. Snapping the size by itself could
    // leave the far edge between two pixels.
    d.rect = Rect{x0, y0, frame::snap(r.x + r.width, scale) - x0, frame::snap(r.y + r.height, scale) - y0};
    d.radii = {tr, tr, tr, tr};
    d.colour = with_alpha(style.scrollbar, style.scrollbar.a * fa);
    list.push_back(d);
  };
  if (v_shown) {
    const float top = t.rect.y + band + H + ins;
    float len = std::max(t.rect.height - band - H, 0.0f) - 2 * ins;
    // When both thumbs show, the track is shortened so that they do not meet in the corner.
    if (h_shown) len -= t.scrollbar_width;
    len = std::max(len, 0.0f);
    // The thumb's share of the track is the visible share of the content: a viewport of 400 in
    // 2000 on a track of 380 gives 76, unless the minimum length is larger. The content is larger
    // than the viewport here, so it cannot be a zero divisor for a sensible viewport.
    const float thumb = std::max(std::min(t.scroll_y.viewport / t.scroll_y.content, 1.0f) * len, ui_core::kMinThumb);
    const float range = std::max(t.scroll_y.content - t.scroll_y.viewport, 0.0f);
    // The offset is scaled to the room the thumb leaves free. Continuing the example, offset 800
    // of a range of 1600 is half of 304, so the thumb starts 152 below the track's top, and at
    // full scroll it ends with the track.
    const float pos = top + (range > 0 ? (len - thumb) * t.scroll_y.offset / range : 0.0f);
    thumb_op(Rect{t.rect.x + t.rect.width - ins - th, pos, th, thumb});
  }
  if (h_shown) {
    // The horizontal track starts at the frozen edge, since only the columns to its right scroll.
    const float left = p.frozen_edge + ins;
    float len = t.rect.x + t.rect.width - ins - left;
    if (t.scrollbar_gutter || v_shown) len -= t.scrollbar_width;
    len = std::max(len, 0.0f);
    const float thumb = std::max(std::min(t.scroll_x.viewport / t.scroll_x.content, 1.0f) * len, ui_core::kMinThumb);
    const float range = std::max(t.scroll_x.content - t.scroll_x.viewport, 0.0f);
    const float pos = left + (range > 0 ? (len - thumb) * t.scroll_x.offset / range : 0.0f);
    thumb_op(Rect{pos, t.rect.y + t.rect.height - ins - th, thumb, th});
  }
}

}  // namespace

// The result tells whether the view's generation changed, so a rejected or requeued fit reports
// false.
bool Table::apply_fit(const fit::Result& r) {
  const std::uint64_t before = view.generation();
  accept_fit(*this, r);
  return view.generation() != before;
}

// Works from the sample and the fonts alone and does not touch a table; apply_fit is the step that
// changes one.
fit::Result measure_fit(const FitSample& s, FontSystem& fonts) {
  FontMeasurer measurer(fonts);
  return fit::measure(to_fit_sample(s), measurer);
}

// ---------------------------------------------------------------------------
// The frame

void Table::paint(FontSystem& fonts, const TableStyle& style, float scale) {
  // Stored before anything else because row positions and line widths below are snapped with it.
  pixel_scale = scale;
  display_list.clear();
  {
    auto s = perf::span("table.ensure_rows");
    ensure_rows();
  }
  // Follows ensure_rows, since it checks whether the rank is valid, and precedes the queue check,
  // so a fit it asks for can be measured in this same frame.
  tree_fit_trigger(*this);
  // Fits run before prepare so that new widths are already in the layout this frame draws. While
  // fitting is paused, the queue is kept.
  if (!fit_paused && !fit_queue.empty()) {
    std::optional<FitSample> sample;
    {
      auto s = perf::span("table.fit_sample");
      sample = fit_sample();
    }
    if (sample) {
      auto s = perf::span("table.fit_inline");
      (void)apply_fit(measure_fit(*sample, fonts));
    }
  }
  Prep& p = scratch.prep;
  {
    auto s = perf::span("table.prepare.pre-rows");
    prepare(*this, p);
  }
  auto& walked = scratch.rows;
  walked.clear();
  {
    auto s = perf::span("table.rows-walk");
    // Without rows the list stays empty, and the row painting and header still run.
    if (this->rows) walk_rows(*this, p, walked, scratch.walked, scratch.walk_path);
  }
  {
    auto s = perf::span("table.rows-paint");
    frame::FrameText ft{&fonts, &label_cache, text_metrics, strong_weight, emphasis_weight, scale};
    scratch.overlay.clear();
    scratch.cell_ops.clear();
    paint_rows(*this, p, walked, style, ft, scratch.cell_ops, scratch.overlay);
  }
  {
    auto s = perf::span("table.header-paint");
    paint_header(*this, p, style, fonts);
    // Labels are pruned only after the body and the header have been recorded, when this frame's
    // use of them is known.
    prune_labels();
  }
}

}  // namespace table
