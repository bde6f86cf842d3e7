// Row animation: the layout snapshot, `animate_rows` (sweeps, offsets,
// ghosts, fades), the reload operations, and the per-frame `tick`.
//
// The design: remember where rows were drawn, lay out the new rows at once,
// start each row at its old position minus its new one, and let the offsets
// decay. Opening and closing child areas are sweeps; rows that left are
// ghosts. Work is bounded by a window of three viewports around the visible
// area, never by the number of rows.
//
// Sections: snapshot | animate_rows (steps 1-10) | reload | tick.
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "perf/perf.hpp"
#include "table-ui/grid_frame.hpp"
#include "table/offsets.hpp"

namespace table {

namespace {

std::uint64_t to_count(float v) { return base::saturating_cast<std::uint64_t>(v); }

// A run of consecutive row indices; `count` may reach past the last row, so it is an upper bound
// on what is fetched.
struct Window {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

// One viewport above to one below the visible area.
Window main_window(float scroll, float viewport, float rh) {
  // With scroll 1000, viewport 400 and row height 20 the span is 600 to 1800, giving first row 30
  // and 61 rows. At scroll 0 the part above the content is cut off by `t0`, leaving rows 0 to 40.
  const float top = scroll - viewport, bottom = scroll + 2 * viewport;
  const float t0 = std::max(top, 0.0f);
  // The extra row makes up for flooring `first`. With the span 610 to 1810 and height 20, 60 rows
  // from row 30 would end at 1800 and miss row 90.
  return {to_count(std::floor(t0 / rh)),
          base::saturating_add(to_count(std::ceil((bottom - t0) / rh)), std::uint64_t{1})};
}

float extra_at(std::span<const SweepRange> ranges, std::uint64_t r) { return sweep_extra<SweepRange>(ranges, r); }

// Length of an eased sweep in the unit of `dt`: 0.17 up to a height of 144, 0.045 more for each
// doubling, capped at 0.34. A height of 576 is two doublings and gives 0.26.
float duration_for(float h) {
  return std::min(0.34f, 0.17f + 0.045f * std::log2(std::max(1.0f, h / 144.0f)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Snapshot

LayoutSnapshot Table::snapshot() {
  ensure_rows();
  LayoutSnapshot s;
  const auto gap = gap_slot();
  s.gap_on = gap.has_value();
  s.gap_row = gap.value_or(0);
  s.row_height = row_height;
  s.scroll = scroll_y.offset;
  s.ranges = sweep_ranges();
  const TreeBase* t = tree();
  const Rank* rk = rank();
  const float rh = row_height;
  // Rows at or behind the gap are drawn one row lower, so every conversion from row index to y has
  // to add this.
  auto gap_of = [&](std::uint64_t r) -> std::uint64_t { return s.gap_on && r >= s.gap_row ? 1 : 0; };
  // Records which node lies at the visible edge of each sweep area. `animate_rows` uses it to keep
  // that edge on the same node when rows are inserted or removed above it.
  for (const SweepRange& r : s.ranges) {
    LayoutSnapshot::AreaEnd e;
    e.parent = r.node;
    e.area_start = r.start_y;
    if (r.kind == 0)
      e.shown = r.shown_end - r.start_y;
    else
      e.shown = r.closing ? r.held : std::max(r.height + r.extra, 0.0f);
    // Splits the shown height into whole rows and a rest: 50 at row height 20 is two rows, so
    // `row` is `first_row + 2` and `distance` is 10.
    const float rows_in = std::floor(std::max(e.shown, 0.0f) / rh);
    e.row = r.first_row + to_count(rows_in);
    e.distance = std::max(e.shown, 0.0f) - rows_in * rh;
    if (t && rk)
      if (auto at = rk->node_at(*t, e.row)) {
        e.found = true;
        e.node = at->node;
      }
    s.ends.push_back(e);
  }
  if (t && rk && rh > 0) {
    const Window w = main_window(s.scroll, scroll_y.viewport, rh);
    // The windows taken below can overlap; a node is recorded once, with the first row index it
    // was found at.
    std::unordered_set<NodeId> seen;
    auto take = [&](std::uint64_t first, std::uint64_t count) {
      const auto rows = rk->rows_from(*t, first, count);
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (seen.insert(rows[i].node).second) s.window.push_back({first + i, rows[i].node, rows[i].depth});
    };
    take(w.first, w.count);
    const float top = s.scroll - scroll_y.viewport;
    for (const SweepRange& r : s.ranges) {
      const float x = extra_at(s.ranges, r.extra_row);
      // A row is drawn at its index times the row height plus the sweep's shift, so the search
      // starts at the top minus that shift. With a top of 600, a shift of -400 and height 20 it
      // starts at row 50, which the main window might not reach. Shifts of up to one row need no
      // second window.
      if (std::fabs(x) > rh) take(std::max(to_count(std::floor(std::max(top - x, 0.0f) / rh)), r.extra_row), w.count);
    }
    // Later windows were appended behind the main one. Sorting restores row order, which is also
    // the order in which ghosts are made from this list.
    std::stable_sort(s.window.begin(), s.window.end(),
                     [](const auto& a, const auto& b) { return a.row < b.row; });
    for (const auto& wr : s.window) {
      const float base = static_cast<float>(wr.row + gap_of(wr.row)) * rh;
      auto off = row_offsets.find(wr.node);
      const float drawn = base + extra_at(s.ranges, wr.row) + (off == row_offsets.end() ? 0.0f : off->second);
      // The pair is the y actually drawn, including sweep shift and own offset, and the plain
      // layout y. Ghosts need both, the other uses only the first.
      s.positions[wr.node] = {drawn, base};
      // Marks rows that belong to an opening area but are not showing yet: for kind 1 those still
      // wholly above the area's top, for kind 0 those past its shown end. They get no ghost later,
      // since nobody saw them. The 0.5 absorbs rounding.
      for (const SweepRange& r : s.ranges) {
        if (r.closing || wr.row < r.first_row || wr.row >= r.end_row) continue;
        // The area's top moves with its parent row, so the shift is read at the row before the
        // first child.
        const float area_top = r.start_y + extra_at(s.ranges, r.first_row == 0 ? 0 : r.first_row - 1);
        if ((r.kind == 1 && drawn + rh <= area_top + 0.5f) || (r.kind == 0 && base >= r.shown_end - 0.5f))
          s.masked.insert(wr.node);
      }
    }
  }
  for (const Ghost& g : ghosts) {
    float held = 0;
    if (g.anchored)
      for (const SweepRange& r : s.ranges)
        if (r.node == g.anchor) held = r.held;
    // An anchored ghost is carried by its closing area, so the height that area still holds is
    // part of where it was seen.
    s.ghost_y[g.node] = g.y + g.offset + held;
    s.ghost_alpha[g.node] = g.alpha;
  }
  (void)view.take_changes();
  return s;
}

// ---------------------------------------------------------------------------
// animate_rows

void Table::animate_rows(LayoutSnapshot snap, bool suppress_sweeps, const Rank* old_rank,
                         std::optional<RankKeeper::ChangeLog> log) {
  // Old and new positions must be measured with one row height, so the snapshot's wins whenever it
  // is set.
  const float rh = snap.row_height > 0 ? snap.row_height : row_height;
  const float scroll = scroll_y.offset, viewport = scroll_y.viewport;
  // Positions are in content coordinates, so a scroll jump would move every row on screen. If the
  // scroll goes from 100 to 160, adding 60 to a row's offset starts it where it was on screen, and
  // the decay then brings in the scroll.
  const float scroll_change = scroll - snap.scroll;
  const float top = scroll - viewport, bottom = scroll + 2 * viewport;
  // Also the limit for how far a row may travel; a row coming from thousands of rows away starts
  // at most three viewports off.
  const float W = bottom - top;
  const TreeBase* t = tree();
  const Rank* rk = rank();

  // 1. Fades.
  std::unordered_map<NodeId, float> old_fades = std::move(fades);
  // A moved-from map has unspecified contents, so it is emptied explicitly. Only rows still in
  // play get their old fade back below.
  fades.clear();

  // 2. Window.
  const Window win = main_window(scroll, viewport, rh);
  std::vector<VisibleRow> window_rows;
  if (t && rk) window_rows = rk->rows_from(*t, win.first, win.count);

  // 3. Gap now.
  const auto gap_now = gap_slot();
  auto gap_of = [&](std::uint64_t r) -> std::uint64_t { return gap_now && r >= *gap_now ? 1 : 0; };

  // 4. Toggled parents.
  struct Toggled {
    // A parent opened or closed by this change. `h` is the height of its child area while open:
    // taken from the old rank for a collapse, from the new one for an expansion.
    NodeId node;
    std::uint64_t row;
    float h;
  };
  std::vector<Toggled> collapsing, expanding;
  if (log && t && rk) {
    // Keeps the toggles in the order they were first logged; walking the hash map would make the
    // order of the sweeps arbitrary.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::pair<bool, bool>> folded;  // key -> (before, after) collapsed
    for (const auto& [key, collapsed] : *log) {
      auto it = folded.find(key);
      if (it == folded.end()) {
        // The log holds only the state after each toggle, so the state before the first one is its
        // opposite. Later entries replace just the second half: collapse followed by expand folds
        // to (false, false) and is skipped as no change.
        folded.emplace(key, std::make_pair(!collapsed, collapsed));
        order.push_back(key);
      } else {
        it->second.second = collapsed;
      }
    }
    const PathIndex& index = t->path_index();
    for (const auto& key : order) {
      const auto [before, after] = folded[key];
      if (before == after) continue;
      auto it = index.find(key);
      if (it == index.end()) continue;
      const NodeId node = it->second;
      auto r = rk->index_of(*t, node);
      // A parent that is itself hidden has no row, so there is nothing to sweep.
      if (!r) continue;
      if (after) {
        // The new rank no longer counts the children of a collapsed parent. Without the old one
        // the height is unknown and the rows are handled as plain removals.
        if (!old_rank) continue;
        const float h = static_cast<float>(old_rank->visible_below(*t, node)) * rh;
        if (h > 0) collapsing.push_back({node, *r, h});
      } else {
        const float h = static_cast<float>(rk->visible_below(*t, node)) * rh;
        if (h > 0) expanding.push_back({node, *r, h});
      }
    }
    perf::sample("animate.toggled_parents", collapsing.size() + expanding.size());
  }
  auto in_list = [](const std::vector<Toggled>& l, NodeId n) {
    for (const auto& x : l)
      if (x.node == n) return true;
    return false;
  };
  auto snap_end = [&](NodeId parent) -> const LayoutSnapshot::AreaEnd* {
    for (const auto& e : snap.ends)
      if (e.parent == parent) return &e;
    return nullptr;
  };

  // 5. Reseed existing sweeps.
  const bool sweeps_before = !sweeps.empty();
  std::vector<Sweep> old_sweeps = std::move(sweeps);
  sweeps.clear();
  std::vector<Sweep> kept;
  // Parents of closing sweeps that lost their row, with the value `reanchor_ghost` needs to place
  // the ghosts that hung on them.
  std::unordered_map<NodeId, float> released;       // parent -> value
  std::unordered_map<NodeId, float> area_shift;     // closing parent -> F - area start
  // Carries a running sweep over to its reverse, so that a parent toggled halfway turns around
  // where it is. `value` is the height of the area showing at that moment: an opening sweep of
  // kind 1 with target 200 and 150 still to go hands over 50.
  struct Handover {
    std::uint8_t kind;
    float value;
  };
  std::unordered_map<NodeId, Handover> handover;
  for (const Sweep& s : old_sweeps) {
    // An entry of kind 2 ends the walk, as it does in `tick`; nothing from there on is carried
    // over.
    if (s.kind == 2) break;
    std::optional<std::uint64_t> r;
    if (t && rk) r = rk->index_of(*t, s.node);
    if (!r) {
      if (s.closing) released[s.node] = s.kind == 1 ? s.amount - s.start : 0.0f;
      continue;
    }
    // Top of the child area in the new layout, before any sweep shift. A parent in row 4 with
    // height 20 and no gap puts it at 100.
    const float F = static_cast<float>(*r + 1 + gap_of(*r + 1)) * rh;
    const auto* e = snap_end(s.node);
    if (s.closing) {
      if (in_list(expanding, s.node)) {
        handover[s.node] = {s.kind, s.kind == 1 ? s.amount : s.amount + s.start};
        continue;
      }
      // A closing area keeps running unchanged, but its start may have moved; step 9 moves its
      // ghosts by this distance.
      if (e) area_shift[s.node] = F - e->area_start;
      kept.push_back(s);
      continue;
    }
    if (in_list(expanding, s.node) || in_list(collapsing, s.node)) {
      if (s.kind == 1)
        handover[s.node] = {1, std::max(s.target - s.amount, 0.0f)};
      else if (e)
        handover[s.node] = {0, e->shown};
      continue;
    }
    // The children may have changed during the sweep, so the height is measured again. An area
    // without visible children has nothing left to open.
    const float H = static_cast<float>(rk->visible_below(*t, s.node)) * rh;
    if (H <= 0) continue;
    Sweep n = s;
    if (s.kind == 1) {
      n.amount = std::min(s.amount, H);
      n.target = H;
      // The eased curve is computed from `amplitude` and `elapsed`. When the height changes, both
      // are restarted from the current amount, so the motion goes on from where it stands instead
      // of jumping.
      if ((s.amount > H || std::fabs(H - s.target) > 0.5f) && s.duration > 0) {
        n.duration = duration_for(n.amount);
        n.elapsed = 0;
        n.amplitude = n.amount;
      }
    } else {
      // Fallback when the snapshot has no entry for this parent: the edge as the sweep itself
      // describes it, `start` minus what remains.
      float shown = std::min(s.start, H) - s.amount;
      if (e) {
        shown = e->shown;
        std::optional<std::uint64_t> r2;
        float dist = 0;
        if (e->found) {
          if (auto idx = rk->index_of(*t, e->node)) {
            r2 = idx;
            dist = e->distance;
          } else if (old_rank) {
            // The first row after it in the old rank that is still visible.
            const auto after = old_rank->rows_from(*t, e->row + 1, 64);
            for (const auto& vr : after)
              if (auto idx2 = rk->index_of(*t, vr.node)) {
                r2 = idx2;
                break;
              }
          }
        }
        // Turns the edge row back into a height. With the area at 100, row height 20, the edge
        // node now in row 9 and a distance of 10, the area shows 180 + 10 - 100 = 90.
        if (r2) shown = static_cast<float>(*r2 + gap_of(*r2)) * rh + dist - F;
      }
      // For kind 0 the shown height is `start - amount`. The remaining amount is kept and `start`
      // is set so that this difference comes out right.
      n.start = n.amount + std::clamp(shown, 0.0f, H);
      n.target = H;
    }
    kept.push_back(n);
  }

  // 6. New sweeps.
  const bool sweeping = reveal_mode != 0 && !suppress_sweeps;
  const std::uint8_t kind = reveal_mode == 1 ? 0 : 1;
  // The fixed-length curve is used only when no sweep was running before. Otherwise the duration
  // is 0, which makes `tick` let the amount decay.
  const bool eased = !sweeps_before && kind == 1;
  // Jumps for all rows from the given index on. A sweep animates only the part of an area that can
  // be seen; the rest opens or closes at once, and step 8 adds that distance to the old positions.
  std::vector<std::pair<std::uint64_t, float>> row_shifts;
  // Parents closing now, to which step 9 ties the ghosts of their rows. `base` corrects the
  // ghost's offset, and `limit` is the lowest y at which a row may end and still get a ghost.
  std::unordered_map<NodeId, AnchorExtent> anchors;
  // Where the child area began on the last frame: just below the parent as drawn, or, if the
  // parent was outside the snapshot, computed from its row with the old sweep shifts.
  auto area_start = [&](NodeId node, std::uint64_t r) {
    auto it = snap.positions.find(node);
    if (it != snap.positions.end()) return it->second.first + rh;
    const float F = static_cast<float>(r + 1 + gap_of(r + 1)) * rh;
    return F + extra_at(snap.ranges, r + 1);
  };
  // Bottom of the old visible area plus one row; nothing below it needs to be swept.
  const float B = snap.scroll + viewport + rh;
  if (sweeping && t) {
    for (const Toggled& x : expanding) {
      const float H = x.h;
      const float A = area_start(x.node, x.row);
      auto ho = handover.find(x.node);
      const bool has_ho = ho != handover.end() && ho->second.kind == kind;
      if (kind == 1) {
        // With an area of 200 and 50 already showing, 150 remain to be opened.
        const float amount = has_ho ? std::min(H, std::max(H - ho->second.value, 0.0f)) : H;
        if (amount > 0.1f)
          kept.push_back(Sweep{x.node, amount, 0, H, 0, amount, eased ? duration_for(amount) : 0.0f, false, 1});
      } else {
        const float T = snap.scroll - rh;
        const float a0 = has_ho ? std::clamp(ho->second.value, 0.0f, H) : 0.0f;
        // `s` is the height at which the sweep stops showing more. With the area starting at 100,
        // 1000 high, the old scroll at 300, viewport 400 and row height 20, `B` is 720 and `s` is
        // 620. The part above `T`, here 180, opens at once, leaving an amount of 440.
        const float s = std::clamp(std::min(H, B - A), a0, H);
        const float amount = has_ho ? s - a0 : s - std::min(s, std::max(T - A, 0.0f));
        if (amount > 0.1f) {
          kept.push_back(Sweep{x.node, amount, s, H, 0, amount, 0, false, 0});
          // The index is the first row behind the whole area. Those rows take the 180 of the
          // example above without animation.
          if (!has_ho) row_shifts.emplace_back(x.row + 1 + to_count(std::round(H / rh)), s - amount);
        }
      }
    }
    for (const Toggled& x : collapsing) {
      const float H = x.h;
      const float A = area_start(x.node, x.row);
      const float F = static_cast<float>(x.row + 1 + gap_of(x.row + 1)) * rh;
      auto ho = handover.find(x.node);
      const bool has_ho = ho != handover.end() && ho->second.kind == kind;
      // A closing sweep stores the subtree size, not a height; `tick` compares it to notice that
      // the tree changed under the sweep.
      const float target = static_cast<float>(t->subtree_size(x.node));
      if (kind == 1) {
        const float a = has_ho ? std::clamp(ho->second.value, 0.0f, H) : H;
        const float v = std::clamp(B - A, 0.0f, H);
        // Leaves out whole rows that are below the view. With 1000 showing, 330 of it visible and
        // height 20, 33 rows are cut and 340 remain. Cutting whole rows keeps the others on the
        // row grid.
        const float amount = a > v ? a - std::floor((a - v) / rh) * rh : a;
        if (amount > 0.1f) {
          kept.push_back(Sweep{x.node, amount, H - a + amount, target, 0, amount, eased ? duration_for(amount) : 0.0f,
                               true, 1});
          anchors[x.node] = {a - H, A + amount};
          // The rows behind the area jump up by the part that was cut, -660 in the same example.
          if (amount < a - 0.1f) row_shifts.emplace_back(x.row + 1, amount - a);
        }
      } else {
        // The view may have scrolled up with the collapse, so the higher of the old and new top
        // edges decides what lies above it.
        const float T = snap.scroll + std::min(scroll_change, 0.0f) - rh;
        float start = 0, amount = 0;
        if (has_ho) {
          amount = std::min(H, std::max(ho->second.value, 0.0f));
        } else {
          start = std::min(H, std::max(T - A, 0.0f));
          amount = std::max(std::min(H, std::max(B - A, 0.0f)) - start, 0.0f);
        }
        // A parent inside an area of kind 0 that is still opening shows its children only down to
        // that area's edge, so no more than that may be swept.
        for (const SweepRange& r : snap.ranges)
          if (r.kind == 0 && !r.closing && !snap.masked.contains(x.node) && x.row >= r.first_row && x.row < r.end_row)
            amount = std::min(amount, std::max(r.shown_end - F - start, 0.0f));
        if (amount > 0.1f) {
          kept.push_back(Sweep{x.node, amount, start, target, 0, amount, 0, true, 0});
          // For kind 0 no ghost is ruled out by its position inside the area.
          anchors[x.node] = {0.0f, std::numeric_limits<float>::infinity()};
          if (!has_ho) row_shifts.emplace_back(x.row + 1, start + amount - H);
        }
      }
    }
  }

  // 7. Ranges of the final list; offsets start afresh.
  sweeps = std::move(kept);
  // Must come after `sweeps` is replaced: new positions include the shifts of the new sweeps, and
  // the offsets computed from them cover only what is left.
  const auto ranges = sweep_ranges();
  row_offsets.clear();
  auto layout_y = [&](std::uint64_t r) { return static_cast<float>(r + gap_of(r)) * rh + extra_at(ranges, r); };
  auto shift_at = [&](std::uint64_t r) {
    float sum = 0;
    for (const auto& [row, d] : row_shifts)
      if (row <= r) sum += d;
    return sum;
  };
  auto store = [&](NodeId n, float off) {
    // Tiny offsets are not stored, since each entry keeps `tick` reporting that it has work to do.
    if (std::fabs(off) > 0.1f) row_offsets[n] = off;
  };

  // 8. Reseed offsets.
  std::vector<std::pair<std::uint64_t, VisibleRow>> reseed;
  std::unordered_set<NodeId> reseeded;
  for (std::size_t i = 0; i < window_rows.size(); ++i)
    if (reseeded.insert(window_rows[i].node).second) reseed.emplace_back(win.first + i, window_rows[i]);
  if (t && rk) {
    for (const SweepRange& r : ranges) {
      const float e = extra_at(ranges, r.extra_row);
      // The animation begins with the old scroll still showing through the offsets, so rows are
      // fetched for the sweep's shift both without and with the scroll change.
      for (float x : {e, e + scroll_change}) {
        if (!(std::fabs(x) > rh)) continue;
        const std::uint64_t first = std::max(to_count(std::floor(std::max(top - x, 0.0f) / rh)), r.extra_row);
        const auto rows = rk->rows_from(*t, first, win.count);
        for (std::size_t i = 0; i < rows.size(); ++i)
          if (reseeded.insert(rows[i].node).second) reseed.emplace_back(first + i, rows[i]);
      }
    }
  }
  perf::sample("animate.reseed", reseed.size());
  auto old_extra = [&](std::uint64_t r) { return extra_at(snap.ranges, r); };
  for (const auto& [r, vr] : reseed) {
    const NodeId n = vr.node;
    const float new_y = layout_y(r);
    const float shift = shift_at(r);
    std::optional<float> old_y;
    if (auto it = snap.positions.find(n); it != snap.positions.end()) {
      old_y = it->second.first;
    } else {
      perf::sample("animate.offwindow_index_of", 1);
      // The row was not in the snapshot, but the old rank still tells its place; gap and sweep
      // shifts are taken as they were then. Only its own leftover offset is lost.
      if (old_rank && t)
        if (auto r0 = old_rank->index_of(*t, n))
          old_y = static_cast<float>(*r0 + (snap.gap_on && *r0 >= snap.gap_row ? 1 : 0)) * rh + old_extra(*r0);
    }
    if (old_y) {
      // A row drawn at 300 that now lies at 500 starts with -200. The scroll change is added after
      // clamping, so it is compensated in full.
      store(n, std::clamp(shift + *old_y - new_y, -W, W) + scroll_change);
      if (auto f = old_fades.find(n); f != old_fades.end()) fades[n] = f->second;
      continue;
    }
    if (!sweeping) {
      // A row with no old position, and no sweep to reveal it, comes out of its nearest ancestor
      // in the snapshot and fades in. If it was just fading out as a ghost, it goes on from that
      // alpha.
      float off = scroll_change;
      for (NodeId a = t->parent(n); t && n != 0; a = t->parent(a)) {
        if (auto it = snap.positions.find(a); it != snap.positions.end()) {
          off = std::clamp(it->second.first - new_y, -W, W) + scroll_change;
          break;
        }
        if (a == 0) break;
      }
      store(n, off);
      auto ga = snap.ghost_alpha.find(n);
      fades[n] = ga == snap.ghost_alpha.end() ? 0.0f : ga->second;
    } else {
      auto gy = snap.ghost_y.find(n);
      // Here the sweep reveals the row, so it needs no fade. One that was a ghost a moment ago
      // continues from the ghost's place.
      store(n, gy == snap.ghost_y.end() ? scroll_change : std::clamp(gy->second - new_y, -W, W) + scroll_change);
    }
  }
  // Rows that were on screen and now lie outside the new window would vanish at once; an offset
  // lets them slide away. This matters here because no sweep moves them.
  if (suppress_sweeps && t && rk) {
    for (const auto& wr : snap.window) {
      if (reseeded.contains(wr.node)) continue;
      auto r = rk->index_of(*t, wr.node);
      if (!r) continue;
      const float drawn = snap.positions[wr.node].first;
      store(wr.node, std::clamp(drawn - static_cast<float>(*r + gap_of(*r)) * rh, -W, W) + scroll_change);
      if (auto f = old_fades.find(wr.node); f != old_fades.end()) fades[wr.node] = f->second;
    }
  }

  // 9. Ghosts.
  auto visible_now = [&](NodeId n) { return t && rk && n < t->node_count() && rk->index_of(*t, n).has_value(); };
  std::vector<NodeId> released_nodes;
  released_nodes.reserve(released.size());
  for (const auto& [node, value] : released) released_nodes.push_back(node);
  std::vector<Ghost> next;
  for (Ghost g : ghosts) {
    // A row that is visible again is drawn as a row; keeping its ghost would draw it twice.
    if (reseeded.contains(g.node) || visible_now(g.node)) continue;
    if (!reanchor_ghost(g, released_nodes, t, anchors, released, rh)) continue;
    if (!g.anchored) {
      g.y += scroll_change;
    } else if (auto sh = area_shift.find(g.anchor); sh != area_shift.end()) {
      // Splits the scroll change in two: the area's own move goes into `y` for good, the rest into
      // the decaying offset. With a scroll change of 60 and an area move of 40, `y` gains 40 and
      // the offset 20, so the ghost still starts 60 further down.
      g.y += sh->second;
      g.offset += scroll_change - sh->second;
    } else {
      g.offset += scroll_change;
    }
    next.push_back(g);
  }
  const bool dragging = row_drag && row_drag->started;
  const NodeId dragged = dragging ? row_drag->node : NodeId{};
  for (const auto& wr : snap.window) {
    // The dragged row leaves no ghost behind at its old place.
    if (reseeded.contains(wr.node) || (dragging && dragged == wr.node)) continue;
    perf::sample("animate.ghost_probes", 1);
    if (visible_now(wr.node) || snap.masked.contains(wr.node)) continue;
    const auto [y_old, y_base] = snap.positions[wr.node];
    auto fit = old_fades.find(wr.node);
    const float alpha = fit == old_fades.end() ? 1.0f : fit->second;
    std::optional<NodeId> closing_anchor;
    // Finds the nearest closing ancestor, with node 0 ending the climb. Ghosts with one move with
    // its sweep, the others fade where they are.
    if (t && wr.node < t->node_count())
      for (NodeId a = t->parent(wr.node);; a = t->parent(a)) {
        if (anchors.contains(a)) {
          closing_anchor = a;
          break;
        }
        if (a == 0) break;
      }
    const bool in_window = y_old + scroll_change >= top - rh && y_old + scroll_change <= bottom;
    if (closing_anchor) {
      const AnchorExtent& a = anchors[*closing_anchor];
      if (y_old + rh <= a.limit + 0.5f && in_window)
        next.push_back(Ghost{true, *closing_anchor, wr.node, y_base, y_old - y_base + scroll_change - a.base, alpha,
                             wr.depth});
    } else if (in_window) {
      // A free ghost starts with the alpha the row had, so a row removed while fading in does not
      // flash.
      next.push_back(Ghost{false, 0, wr.node, y_old + scroll_change, 0, alpha, wr.depth});
    }
  }

  // 10. Replace.
  ghosts = std::move(next);
}

// ---------------------------------------------------------------------------
// Reload

void Table::reload() { relayout(true, false, [&] { drop_preview.reset(); }); }

void Table::show_drop_preview(std::optional<NodeId> excluded, double x, double y, std::uint64_t slot, float grab) {
  relayout(true, false, [&] { drop_preview = DropPreview{DropPreview::Phase::Inside, slot, excluded, x, y, grab}; });
}

void Table::move_drop_preview(double x, double y, std::uint64_t slot, float grab) {
  relayout(true, false, [&] {
    // Without a preview the callback changes nothing. A move also sets the phase back to `Inside`,
    // whatever it was before.
    if (!drop_preview) return;
    drop_preview->x = x;
    drop_preview->y = y;
    drop_preview->slot = slot;
    drop_preview->grab = grab;
    drop_preview->phase = DropPreview::Phase::Inside;
  });
}

// ---------------------------------------------------------------------------
// tick

bool Table::tick(float dt) {
  ensure_rows();
  const StepParams step = StepParams::for_dt(dt);
  animation_step(row_offsets, step);
  animation_step(column_offsets, step);
  // Landing slide.
  landing_dx = decay_offset(landing_dx, step);
  // The landed row is released only when its sideways slide and its vertical offset have both
  // finished.
  if (landing_row && landing_dx == 0 && !row_offsets.contains(*landing_row)) landing_row.reset();
  if (!landing_row) landing_dx = 0;

  // Sweeps advance against their parent's current range.
  const TreeBase* t = tree();
  const Rank* rk = rank();
  if (!sweeps.empty()) {
    const float viewport = scroll_y.viewport, scroll = scroll_y.offset;
    std::vector<Sweep> live;
    // The height is signed: positive for an area cut short while closing, negative for one cut
    // short while opening.
    std::vector<std::pair<NodeId, float>> ended;  // parent, remaining height
    const auto ranges = sweep_ranges();
    for (Sweep s : sweeps) {
      if (s.kind == 2) break;
      const SweepRange* range = nullptr;
      for (const auto& r : ranges)
        if (r.node == s.node) range = &r;
      if (!range) {
        // A parent without a range has no place on screen, so its sweep ends with nothing left to
        // hand to the rows.
        ended.emplace_back(s.node, 0.0f);
        continue;
      }
      bool end = false;
      // A sweep whose basis changed since it was set up is ended early: subtree size for closing,
      // area height for opening. What remained is passed on as row offsets below.
      if (s.closing) {
        end = t && std::fabs(static_cast<float>(t->subtree_size(s.node)) - s.target) > 0.5f;
      } else {
        end = std::fabs(range->height - s.target) > 0.5f;
      }
      if (!end) {
        if (s.duration > 0) {
          if (s.kind == 0 && !s.closing) {
            const float visible = std::max(scroll + viewport - range->start_y, 0.0f);
            // If the user scrolls down during the opening, more of the area must show at once.
            // With `start` at 320, 500 of the area in view and a height of 1000, `start` becomes
            // 500.
            if (visible > s.start) s.start = std::min(visible, range->height);
          }
          s.elapsed += dt;
          if (s.elapsed < s.duration) {
            s.amount = (1 - header_drag::ease(s.elapsed / s.duration)) * s.amplitude;
          } else {
            s.amount = 0;
          }
        } else {
          if (s.kind == 0 && !s.closing) {
            const float visible = std::max(scroll + viewport - range->start_y, 0.0f);
            if (visible > s.start) s.start = std::min(visible, range->height);
          }
          s.amount = decay_offset(s.amount, step);
        }
        end = s.amount <= 0.1f;
      }
      if (end) {
        // An opening area cut short with 30 to go is laid out fully from now on, so the rows
        // behind it would drop by 30; an offset of -30 holds them in place and decays from there.
        ended.emplace_back(s.node, s.closing ? s.amount : -std::min(s.amount, range->height));
        continue;
      }
      live.push_back(s);
    }
    sweeps = std::move(live);
    for (const auto& [node, remaining] : ended) {
      // Anchored ghosts do not fade; they live exactly as long as the sweep of their parent.
      std::erase_if(ghosts, [&](const Ghost& g) { return g.anchored && g.anchor == node; });
      if (std::fabs(remaining) <= 0.1f || !t || !rk) continue;
      auto r = node < t->node_count() ? rk->index_of(*t, node) : std::nullopt;
      if (!r) continue;
      // First row behind the parent and everything visible below it.
      const std::uint64_t after = *r + 1 + rk->visible_below(*t, node);
      const float lo = scroll - viewport, hi = scroll + 2 * viewport;
      const std::uint64_t first =
          std::max(after, to_count(std::floor(std::max(lo - remaining, 0.0f) / row_height)));
      const std::uint64_t last = to_count(std::ceil(std::max(hi - remaining, 0.0f) / row_height));
      if (last < first) continue;
      // Added rather than assigned, since a row may already be moving or lie behind several sweeps
      // that end in the same tick.
      for (const auto& vr : rk->rows_from(*t, first, last - first + 1)) row_offsets[vr.node] += remaining;
    }
  }

  // Ghosts and fades.
  const float fade_step = dt / 0.18f;
  for (Ghost& g : ghosts) g.offset = decay_offset(g.offset, step);
  if (dt > 0) {
    std::erase_if(ghosts, [&](Ghost& g) {
      if (g.anchored) return false;
      g.alpha -= fade_step;
      return g.alpha <= 0;
    });
    for (auto it = fades.begin(); it != fades.end();) {
      it->second = std::min(it->second + fade_step, 1.0f);
      // A finished fade is erased, because a row without an entry counts as fully opaque.
      it = it->second >= 1.0f ? fades.erase(it) : std::next(it);
    }
  }

  // Header hover and scrollbar fades.
  bool over_header = false;
  if (pointer && column_drag_options) {
    const float px = static_cast<float>(pointer->first), py = static_cast<float>(pointer->second);
    over_header = px >= rect.x && px < rect.x + content_width() && py >= rect.y &&
                  py < rect.y + static_cast<float>(header_levels()) * header_row_height;
  }
  // Stays at full strength during a column drag even when the pointer leaves the header.
  const float hover_target = (col_drag || over_header) ? 1.0f : 0.0f;
  if (dt > 0) {
    header_hover = header_hover < hover_target ? std::min(header_hover + fade_step, hover_target)
                                               : std::max(header_hover - fade_step, hover_target);
  }
  const float bar_target = scrollbar_wanted ? 1.0f : 0.0f;
  const float scale = scrollbar_fade_scale > 0 ? scrollbar_fade_scale : 1.0f;
  if (dt > 0) {
    // Appears over 0.24 and disappears over 0.6, both stretched by `scale`.
    scrollbar_alpha = scrollbar_alpha < bar_target ? std::min(scrollbar_alpha + dt / (0.24f * scale), bar_target)
                                                   : std::max(scrollbar_alpha - dt / (0.6f * scale), bar_target);
  }
  header_hover = std::clamp(header_hover, 0.0f, 1.0f);
  scrollbar_alpha = std::clamp(scrollbar_alpha, 0.0f, 1.0f);

  // Auto-scroll near the body's edges while rows are dragged.
  float speed = 0;
  std::optional<double> py;
  if (row_drag && row_drag->started)
    py = row_drag->y;
  else if (drop_preview && drop_preview->phase == DropPreview::Phase::Inside)
    py = drop_preview->y;
  if (py) {
    const float H = header_height();
    const float T = rect.y + H;
    const float y = static_cast<float>(*py);
    // A band of 28 at the top and bottom of the body scrolls at 360 per unit of `dt`; a step of
    // 0.016 moves 5.76.
    if (y < T + 28)
      speed = -360;
    else if (y > T + std::max(rect.height - H, 0.0f) - 28)
      speed = 360;
    if (dt > 0 && speed != 0) {
      scroll_y.scroll_by(speed * dt);
      // The pointer is still while the rows move under it, so the drop target must be worked out
      // again after each scroll step.
      track_row_drag();
      if (drop_preview) {
        // Holds the key as a string of its own, because `drag_over` receives only a view into it.
        std::optional<std::string> key;
        if (drop_preview->excluded && t) key = t->node_key(*drop_preview->excluded);
        drag_over(drop_preview->x, drop_preview->y, drop_preview->grab,
                  key ? std::optional<std::string_view>(*key) : std::nullopt);
      }
    }
  }

  // True as long as another frame is needed. Fades are compared with their targets, which they hit
  // exactly because the steps are clamped.
  return !row_offsets.empty() || !column_offsets.empty() || landing_dx != 0 || !sweeps.empty() || !ghosts.empty() ||
         !fades.empty() || speed != 0 || header_hover != hover_target || scrollbar_alpha != bar_target;
}

}  // namespace table
