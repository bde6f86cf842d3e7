// Sections: render commands | frame results | accumulation and backlog
#include "app-loop/frame_stats.hpp"

#include <algorithm>
#include <variant>

#include "app-loop/app_loop.hpp"
#include "perf/perf.hpp"

namespace app_loop {

namespace gfx = dashboard_gfx;

// ---------------------------------------------------------------- render commands

void merge_commands(RenderCommand& into, const RenderCommand& next) {
  into.readback = into.readback || next.readback;
  if (next.input_ms && (!into.input_ms || *next.input_ms < *into.input_ms)) into.input_ms = next.input_ms;
}

std::optional<RenderCommand> split_target_commands(RenderCommands& commands, ui_shell::WindowId target) {
  std::optional<RenderCommand> merged;
  // The others move up over the taken ones, keeping their order.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!commands[i]) break;
    if (commands[i]->target == target) {
      if (merged) merge_commands(*merged, *commands[i]);
      else merged = *commands[i];
    } else {
      if (kept != i) commands[kept] = std::move(commands[i]);
      ++kept;
    }
  }
  commands.resize(kept);
  return merged;
}

// ---------------------------------------------------------------- frame results

namespace {

// A timing block's amounts added into `into` (a block or the totals, which
// name them alike); the states are each caller's own.
template <class Into>
void add_amounts(Into& into, const gfx::TimingBlock& b) {
  into.frames += b.frames;
  into.recycled += b.recycled;
  into.dropped += b.dropped;
  into.failed_acquires += b.failed_acquires;
  into.record_ms += b.record_ms;
  into.acquire_ms += b.acquire_ms;
  into.total_ms += b.total_ms;
}

void merge_timing(gfx::TimingBlock& into, const gfx::TimingBlock& next) {
  add_amounts(into, next);
  for (std::size_t i = 0; i < into.channel_tally.size(); ++i) into.channel_tally[i] += next.channel_tally[i];
  // The GPU clock's running totals never fall: the highest is the newest.
  into.clock_skipped = std::max(into.clock_skipped, next.clock_skipped);
  into.clock_invalid = std::max(into.clock_invalid, next.clock_invalid);
  into.clock_overlong = std::max(into.clock_overlong, next.clock_overlong);
  // States: the newest report's.
  into.presented = next.presented;
  into.pending = next.pending;
  if (next.gpu) into.gpu = next.gpu;
  if (next.pacing) {
    // The newest pacing block, with every label an earlier one showed first.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> labels;
    if (into.pacing) labels = std::move(into.pacing->new_labels);
    into.pacing = next.pacing;
    labels.insert(labels.end(), into.pacing->new_labels.begin(), into.pacing->new_labels.end());
    into.pacing->new_labels = std::move(labels);
  }
}

}  // namespace

bool fold_notice(FrameStats& stats, const gfx::RenderNotice& notice) {
  if (const auto* s = std::get_if<gfx::notice::Stats>(&notice)) {
    if (!stats.counts) {
      stats.counts = s->stats;
    } else {
      for (std::size_t layer = 0; layer < s->stats.size(); ++layer) {
        auto& into = (*stats.counts)[layer];
        into.insert(into.end(), s->stats[layer].begin(), s->stats[layer].end());
      }
    }
    if (stats.figures) stats.figures->add(s->figures);
    else stats.figures = s->figures;
    return true;
  }
  if (const auto* t = std::get_if<gfx::notice::Timing>(&notice)) {
    if (stats.timing) merge_timing(*stats.timing, t->block);
    else stats.timing = t->block;
    return true;
  }
  if (const auto* d = std::get_if<gfx::notice::DeckSnapshotDone>(&notice)) {
    stats.deck_capture = std::pair{d->width, d->height};
    return true;
  }
  return false;
}

FrameStats collect_frame_stats(std::vector<std::pair<ui_shell::WindowId, gfx::RenderNotice>>& pending,
                               ui_shell::WindowId window) {
  FrameStats stats;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].first == window) {
      fold_notice(stats, pending[i].second);
    } else {
      if (kept != i) pending[kept] = std::move(pending[i]);
      ++kept;
    }
  }
  pending.resize(kept);
  return stats;
}

// ---------------------------------------------------------------- accumulation and backlog

void accumulate_frame_stats(RootFrameState& st, RootDeck* deck, const FrameStats& stats, RootViewer* viewer) {
  FrameTotals& t = st.totals;
  if (stats.figures && viewer) viewer->add_render_figures(*stats.figures);
  if (stats.counts)
    for (auto v : (*stats.counts)[0]) t.vertices += v;
  if (stats.timing) {
    const gfx::TimingBlock& b = *stats.timing;
    add_amounts(t, b);
    t.latest.presented = b.presented;
    t.latest.pending = b.pending;
    if (b.gpu) t.latest.gpu = b.gpu;
    t.latest.clock_skipped = std::max(t.latest.clock_skipped, b.clock_skipped);
    t.latest.clock_invalid = std::max(t.latest.clock_invalid, b.clock_invalid);
    t.latest.clock_overlong = std::max(t.latest.clock_overlong, b.clock_overlong);
    st.content_owed = b.pending != 0;
  }
  if (stats.deck_capture) {
    // The surface's capture landed: a navigation waiting for it starts.
    t.deck_capture = stats.deck_capture;
    if (deck) deck->capture_landed(stats.deck_capture->first, stats.deck_capture->second);
  }
}

RenderFlags render_flags(const RootViewer* viewer) {
  RenderFlags f;
  if (viewer == nullptr) return f;
  f.direct = viewer->direct_draw();
  const auto [records, preview] = viewer->render_backlog();
  f.backlog = records || preview;
  return f;
}

std::uint8_t note_backlog(const RootViewer* viewer, bool threaded) {
  const RenderFlags f = render_flags(viewer);
  if (!f.any()) return 0;
  perf::count(f.direct ? "live.viewer.direct" : "live.viewer.render_backlog", 1);
  // Drawing directly is this window's ordinary path, not work left over: only
  // a backlog keeps an inline window owing (else every window owed a frame).
  return f.backlog && !threaded ? 1 : 0;
}

}  // namespace app_loop
