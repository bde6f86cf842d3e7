// Row index upkeep and expand/collapse: `ensure_rows` (rank rebuild or
// collapse patch, visible rows during drags, scroll extents), the single and
// level toggles with their deferral, the pointer release, and the sweep
// ranges the frame and the row geometry read.
//
// The rank itself is held by the model's `RankKeeper`, which owns the patch
// rule (1 to 32 logged collapses, nothing excluded) and the slow-rebuild
// note; this file decides when it runs and what the grid's own fields say.
#include <chrono>
#include <cstdio>

#include "base/debug.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "table-ui/grid_frame.hpp"
#include "table/levels.hpp"

namespace table {

// ---------------------------------------------------------------------------
// ensure_rows

void Table::ensure_rows() {
  const TreeBase* t = tree();
  // A pending deferral skips this whole block, so toggles recorded by `defer_change` do not reach
  // the rank while it is pending. Without one, the rank is brought up to date when it was marked
  // invalid or when the view's expansion generation has moved since the last pass.
  if (!deferral && (!rank_valid || rank_generation != view.expansion_generation())) {
    // An invalid rank is always rebuilt whole; otherwise the keeper may
    // patch collapses from the view state's change log.
    if (!rank_valid) rank_keeper.reset();
    RankKeeper::Want want;
    want.excluded = excluded_node();
    want.row_drag_record = drop_preview.has_value();
    rank_keeper.ensure(t, view, want);
    // The explicit row list is kept just while a node is excluded or a drop preview is up, and
    // then only if the keeper has one and a rank exists. In the other cases it is cleared, so no
    // list from an earlier drag stays behind.
    const auto& all = rank_keeper.all_rows();
    if (all && rank() && (want.excluded || drop_preview))
      visible_rows = *all;
    else
      visible_rows.clear();
    // Both fields are set after the keeper has run. Together they let later calls skip the work
    // until the generation moves or something clears `rank_valid`.
    rank_valid = true;
    rank_generation = view.expansion_generation();
  }
  // Horizontal extents.
  if (horizontal_scroll) {
    auto& leaves = scratch.extent_leaves;
    leaves_into(leaves);
    float frozen_width = 0, total_width = 0;
    const std::size_t frozen = frozen_run(leaves);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      float w = leaf_width(leaves[i]);
      // Written as a negated comparison so that a NaN width also becomes 40: NaN >= 40 is false,
      // as is 12 >= 40.
      if (!(w >= 40.0f)) w = 40.0f;
      if (i < frozen) frozen_width += w;
      total_width += w;
    }
    // The frozen leaves do not scroll, so their width comes off both extents. With a content width
    // of 600 and leaves of 200 (frozen), 300 and 300, the viewport is 400 and the content 600,
    // leaving 200 to scroll. A frozen run wider than the grid gives a viewport of 0, not a
    // negative one.
    scroll_x.viewport = std::max(content_width() - frozen_width, 0.0f);
    scroll_x.content = std::max(total_width - frozen_width, 0.0f);
    scroll_x.clamp();
  } else {
    // Clears any offset left from a time when horizontal scrolling was on.
    scroll_x.offset = 0;
  }
  // Vertical extents (the rows' height may leave the horizontal bar its
  // band, so they follow the horizontal ones).
  const std::uint64_t total = rank() ? rank()->total() : 0;
  // An open gap takes the height of one row: 10 rows of height 28 with a gap give a content height
  // of 308 instead of 280.
  const std::uint64_t shown = total + (gap_slot() ? 1 : 0);
  scroll_y.viewport = body_height();
  scroll_y.content = static_cast<float>(shown) * row_height;
  scroll_y.clamp();
}

// ---------------------------------------------------------------------------
// Toggles

bool Table::deferral_applies(bool was_expanded, bool level) const {
  // Deferral needs the option on, an open window and rows that come from a shared tree. A row drag
  // or a drop preview rules it out. Level toggles then qualify at once, so `was_expanded` matters
  // for single toggles alone.
  if (!defer_toggles || !deferral_open || !rows || rows->form != RowSource::Form::SharedTree) return false;
  if (row_drag || drop_preview) return false;
  if (level) return true;
  // An expand is deferred whenever the window is open; a collapse only
  // joins a deferral that is already pending.
  return !(was_expanded && !deferral);
}

void Table::defer_change(bool level, bool expand, std::string_view key) {
  const std::string k(key);
  if (!deferral) {
    if (!deferral_open) base::panic("deferral_open checked");
    Deferral d;
    // The snapshot and generation are taken before the view changes below. Later toggles that join
    // a pending deferral skip this branch, so the first snapshot stands for all of them.
    d.snapshot = snapshot();
    d.generation = view.expansion_generation();
    d.token = *deferral_open;
    deferral = std::move(d);
  }
  if (level)
    expand ? table::expand_level(tree(), view) : table::collapse_level(tree(), view);
  else
    view.toggle_expanded(k);
  auto log = view.take_changes();
  if (log) {
    const TreeBase* t = tree();
    const PathIndex* index = t ? &t->path_index() : nullptr;
    // Each entry pairs a key with whether it was collapsed, stored per node as 0 for collapsed and
    // 1 for expanded. A later entry for the same node overwrites the earlier one. Keys without a
    // node are passed over here but still go into `deferral->changes` below.
    for (const auto& [ck, collapsed] : *log) {
      if (!index) break;
      auto it = index->find(ck);
      if (it != index->end()) deferred_expanded[it->second] = collapsed ? 0u : 1u;
    }
  }
  if (!deferral) base::panic("created above");
  if (log) deferral->changes.insert(deferral->changes.end(), log->begin(), log->end());
  // Each toggle that joins moves the generation on and clears `reported`, so the deferral counts
  // as unreported again.
  deferral->generation = view.expansion_generation();
  deferral->reported = false;
  perf::sample("toggle.deferred", 1);
}

// Returns the new state, worked out from the state read before the change, on the deferred and the
// immediate path alike.
bool Table::toggle(std::string_view key) {
  const bool was_expanded = view.is_expanded(key);
  if (deferral_applies(was_expanded, false)) {
    defer_change(false, false, key);
    return !was_expanded;
  }
  const bool profiling = perf::enabled();
  const auto t0 = perf::Clock::now();
  perf::Duration d1{0};
  // The view changes inside the callback, so `relayout` decides when it happens. `d1` times the
  // toggle alone, while the second duration given to `note_pointer` covers the whole `relayout`
  // call.
  relayout(false, false, [&] {
    const auto t1 = perf::Clock::now();
    view.toggle_expanded(key);
    d1 = std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - t1);
  });
  if (profiling) {
    perf::note_pointer({was_expanded ? "collapse" : "expand", d1,
                        std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - t0)});
  }
  return !was_expanded;
}

void Table::run_level_toggle(bool expand) {
  // The first argument has no effect for a level toggle.
  if (deferral_applies(false, true)) {
    defer_change(true, expand, {});
    return;
  }
  const bool profiling = perf::enabled();
  const auto t0 = perf::Clock::now();
  perf::Duration d1{0};
  relayout(false, false, [&] {
    const auto t1 = perf::Clock::now();
    expand ? table::expand_level(tree(), view) : table::collapse_level(tree(), view);
    d1 = std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - t1);
  });
  if (profiling) {
    perf::note_pointer({expand ? "expand_level" : "collapse_level", d1,
                        std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - t0)});
  }
}

void Table::collapse_all() {
  // The rank was held back while the deferral was pending, so dropping the deferral must also mark
  // the rank invalid; `ensure_rows` then resets the keeper and rebuilds whole instead of patching.
  if (deferral) {
    deferral.reset();
    deferred_expanded.clear();
    rank_valid = false;
  }
  if (reprojection) reprojection->pending.reset();
  relayout(false, false, [&] { table::collapse_all(tree(), view); });
}

// These change the view directly, with no deferral and no `relayout`, unlike `run_level_toggle`.
// The `table::` prefix is needed: inside the class the bare name would find the member itself.
void Table::expand_level() { table::expand_level(tree(), view); }
void Table::collapse_level() { table::collapse_level(tree(), view); }

// ---------------------------------------------------------------------------
// Release

std::optional<TableEvent> Table::pointer_up() {
  if (perf::table_trace_enabled()) {
    const std::string toggle = base::debug_option(
        pending_toggle ? std::optional<std::string>(base::debug_quote(*pending_toggle)) : std::nullopt);
    const std::string drag = base::debug_option(
        row_drag ? std::optional<std::string>(base::debug_bool(row_drag->started)) : std::nullopt);
    std::fprintf(stderr, "[table-trace] release pending_toggle=%s drag=%s\n", toggle.c_str(), drag.c_str());
  }
  // A release is settled in a fixed order: column drag, level press, header press, then row toggle
  // or row drag. The first that applies returns, so one release yields at most one event.
  cell_drag = false;
  vbar.dragging = 0;
  hbar.dragging = 0;
  if (col_drag) {
    // A column move that really started disarms the header press, so the same release is not also
    // reported as a header click.
    if (auto* m = std::get_if<ColumnDrag::Move>(&col_drag->v); m && m->started) header_press.armed = false;
    if (auto ev = finish_column_drag(false)) {
      header_press.armed = false;
      return ev;
    }
  }
  // The press is taken out of its field before it is acted on, so it cannot fire again on a later
  // release.
  if (auto lp = std::exchange(level_press, std::nullopt)) {
    run_level_toggle(lp->expand);
    return std::nullopt;
  }
  if (header_press.armed) {
    header_press.armed = false;
    return TableEvent{TableEvent::HeaderClicked{header.path_key(header_press.node)}};
  }
  auto key = std::exchange(pending_toggle, std::nullopt);
  if (!key) {
    if (row_drag) return finish_row_drag(false);
    return std::nullopt;
  }
  if (row_drag) {
    if (row_drag->started) return finish_row_drag(false);
    // The row was pressed but never dragged, so the drag is dropped and the release counts as a
    // plain toggle. This comes before `toggle`, because `deferral_applies` refuses while
    // `row_drag` is set.
    row_drag.reset();
  }
  // Read before `toggle` changes it; the event carries the new state.
  const bool was_expanded = view.is_expanded(*key);
  toggle(*key);
  return TableEvent{TableEvent::Toggled{*key, !was_expanded}};
}

// ---------------------------------------------------------------------------
// Sweep ranges

std::vector<SweepRange> Table::sweep_ranges() const {
  std::vector<SweepRange> out;
  const TreeBase* t = tree();
  if (!t || !rank() || sweeps.empty()) return out;
  const auto gap = gap_slot();
  for (const Sweep& s : sweeps) {
    // Stops the loop altogether: sweeps listed after one of kind 2 get no range either.
    if (s.kind == 2) break;
    auto parent_row = rank()->index_of(*t, s.node);
    // A node without a row in the rank has no place to draw a sweep, so it is skipped.
    if (!parent_row) continue;
    SweepRange r;
    r.node = s.node;
    r.closing = s.closing;
    r.kind = s.kind;
    r.first_row = *parent_row + 1;
    // A closing sweep covers no ranked rows, so its range is empty, with `end_row` equal to
    // `first_row`, and its height is 0.
    const std::uint64_t below = s.closing ? 0 : rank()->visible_below(*t, s.node);
    r.end_row = r.first_row + below;
    r.extra_row = (!s.closing && s.kind == 0) ? r.end_row : r.first_row;
    // Rows at or past the gap sit one slot lower. With `first_row` 5, a gap at 3 and a row height
    // of 28, the start is 6 * 28 = 168.
    r.start_y = static_cast<float>(r.first_row + (gap && r.first_row >= *gap ? 1 : 0)) * row_height;
    const float w = static_cast<float>(below) * row_height;
    r.height = w;
    // For kind 1 nothing is shown past the start and `extra` carries the shift. Opening 84 px of
    // rows with an amount of 50 gives -50, and an amount of 100 is held to -84. Closing with start
    // 80 and amount 30 gives `extra` 30 and `held` -50.
    if (s.kind == 1) {
      r.shown_end = r.start_y;
      r.extra = s.closing ? s.amount : -std::min(s.amount, w);
      r.held = s.closing ? s.amount - s.start : 0.0f;
    } else if (s.closing) {
      r.shown_end = r.start_y + s.start + s.amount;
      r.extra = s.start + s.amount;
    } else {
      // The start is capped at the height of the rows. With 84 px of rows, start 100 and amount
      // 30, `shown` is 84, the shown end lies 54 px below the start and `extra` is -30.
      const float shown = std::min(s.start, w);
      r.shown_end = r.start_y + std::min(w, std::max(shown - s.amount, 0.0f));
      r.extra = std::min(shown - s.amount - w, 0.0f);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace table
