/*
 * Carries results back from rendering: notices about frames, and vertex buffers and draw lists
 * that can be used again. `report_notices` turns one frame's report into notices, `NoticeQueue`
 * merges them per window, and `take` hands over at most one notice of each kind for a window.
 * Separately, `recycle_replaced` takes apart a packet that a newer one displaced and offers its
 * storage to the `RecyclePool`, leaving alone what the successor still uses. The pool's buffer
 * calls shown here each hold its mutex.
 */
#include "dashboard-gfx/notices.hpp"

#include "dashboard-scene/scene.hpp"

#include <algorithm>

namespace dashboard_gfx {

// Finds the window's entry or appends one, so `take` lists windows in the order of their first
// push. The reference lasts only until another entry is appended or the queue is taken.
NoticeQueue::Acc& NoticeQueue::acc(TargetId window) {
  for (auto& a : windows_)
    if (a.window == window) return a;
  windows_.push_back(Acc{window});
  return windows_.back();
}

void NoticeQueue::push(TargetId window, RenderNotice n) {
  Acc& a = acc(window);
  std::visit(
      [&](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, notice::Presented>) {
          // Read before the overwrite so that the flag sticks: a first present followed by an
          // ordinary one before the next `take` is still reported as first.
          bool first = x.first || (a.presented && a.presented->first);
          a.presented = x;
          a.presented->first = first;
        } else if constexpr (std::is_same_v<T, notice::Stats>) {
          if (!a.stats) {
            a.stats = std::move(x);
          } else {
            // Samples from several frames are joined list by list, oldest first, rather than
            // replaced.
            for (std::size_t i = 0; i < 4; ++i) {
              a.stats->stats[i].insert(a.stats->stats[i].end(), x.stats[i].begin(), x.stats[i].end());
            }
            a.stats->busy = a.stats->busy || x.busy;
            a.stats->figures.add(x.figures);
          }
        } else if constexpr (std::is_same_v<T, notice::DeckSnapshotDone>) {
          // The newest snapshot replaces an untaken one; readbacks below follow the same rule.
          a.snapshot = x;
        } else if constexpr (std::is_same_v<T, notice::Readback>) {
          a.readback = std::move(x);
        } else if constexpr (std::is_same_v<T, notice::Timing>) {
          if (!a.timing) {
            a.timing = std::move(x);
            // A block that claims 0 frames counts as 1, here and when merging, so two such blocks
            // add up to 2.
            a.timing->block.frames = std::max(a.timing->block.frames, 1u);
          } else {
            // Times are the newest frame's; counts add up; pending is owed
            // while the newest frame still owes.
            auto& b = a.timing->block;
            const auto& n2 = x.block;
            b.record_ms = n2.record_ms;
            b.acquire_ms = n2.acquire_ms;
            b.total_ms = n2.total_ms;
            // A frame without a GPU time leaves the last known one in place.
            if (n2.gpu) b.gpu = n2.gpu;
            b.recycled += n2.recycled;
            b.dropped += n2.dropped;
            b.presented = b.presented || n2.presented;
            b.failed_acquires += n2.failed_acquires;
            b.pending = n2.pending;
            b.frames += std::max(n2.frames, 1u);
            for (std::size_t i = 0; i < b.channel_tally.size(); ++i) b.channel_tally[i] += n2.channel_tally[i];
            // These three keep the larger value instead of adding: 5 followed by 7 gives 7, not
            // 12.
            b.clock_skipped = std::max(b.clock_skipped, n2.clock_skipped);
            b.clock_invalid = std::max(b.clock_invalid, n2.clock_invalid);
            b.clock_overlong = std::max(b.clock_overlong, n2.clock_overlong);
            if (n2.pacing) {
              std::vector<std::pair<std::uint64_t, std::uint32_t>> labels;
              // The labels are moved out first because the assignment below replaces the whole
              // pacing record. Each label may be reported just once as new, so the older ones go
              // back in front of the newest.
              if (b.pacing) labels = std::move(b.pacing->new_labels);
              b.pacing = n2.pacing;
              labels.insert(labels.end(), n2.pacing->new_labels.begin(), n2.pacing->new_labels.end());
              b.pacing->new_labels = std::move(labels);
            }
          }
        } else if constexpr (std::is_same_v<T, notice::Blocked>) {
          // Reasons are bits, so merging keeps each cause seen since the last `take`: 1 and then 4
          // gives 5.
          if (a.blocked) a.blocked->reason |= x.reason;
          else a.blocked = x;
        }
      },
      std::move(n));
}

void NoticeQueue::push_all(TargetId window, std::vector<RenderNotice> list) {
  for (auto& n : list) push(window, std::move(n));
}

std::vector<std::pair<TargetId, std::vector<RenderNotice>>> NoticeQueue::take() {
  std::vector<std::pair<TargetId, std::vector<RenderNotice>>> out;
  out.reserve(windows_.size());
  for (auto& a : windows_) {
    std::vector<RenderNotice> list;
    // The order within a window is fixed by kind, not by arrival.
    if (a.presented) list.emplace_back(std::move(*a.presented));
    if (a.stats) list.emplace_back(std::move(*a.stats));
    if (a.snapshot) list.emplace_back(std::move(*a.snapshot));
    if (a.readback) list.emplace_back(std::move(*a.readback));
    if (a.timing) list.emplace_back(std::move(*a.timing));
    if (a.blocked) list.emplace_back(std::move(*a.blocked));
    out.emplace_back(a.window, std::move(list));
  }
  // Everything merged so far is forgotten, sticky flags included; the next push starts a new
  // entry.
  windows_.clear();
  return out;
}

std::vector<RenderNotice> report_notices(TargetId window, const FrameReport& r) {
  std::vector<RenderNotice> out;
  // Stats and timing are reported for each frame, even with nothing drawn; the snapshot notice
  // appears only when one was drawn.
  out.emplace_back(
      notice::Stats{r.builder.stats, window, r.builder.landable || r.builder.more_pending, r.builder.figures});
  if (r.deck_snapshot_drawn)
    out.emplace_back(
        notice::DeckSnapshotDone{window, r.deck_snapshot_key, r.deck_snapshot_width, r.deck_snapshot_height});
  TimingBlock b;
  b.record_ms = r.record_ms;
  b.acquire_ms = r.acquire_ms;
  b.total_ms = r.total_ms;
  b.gpu = r.gpu_timing;
  b.recycled = r.recycled;
  b.dropped = r.dropped;
  b.presented = r.presented;
  b.failed_acquires = r.submitted_unpresented ? 1 : 0;
  // Bit 0 is pending work and bit 1 is more pending, so both together give 3.
  b.pending = (r.builder.work_pending ? 1u : 0u) | (r.builder.more_pending ? 2u : 0u);
  b.frames = 1;
  b.channel_tally = r.channel_tally;
  b.clock_skipped = r.clock_skipped;
  b.clock_invalid = r.clock_invalid;
  b.clock_overlong = r.clock_overlong;
  b.pacing = r.pacing;
  out.emplace_back(notice::Timing{std::move(b), window});
  return out;
}

bool RecyclePool::offer(Vertices&& buffer) {
  std::lock_guard lock(mu_);
  // A refusal comes before the buffer is touched, so the caller still owns its contents. An
  // accepted buffer is emptied but keeps its capacity, which is what makes it worth pooling.
  if (buffers_.size() >= kCapacity) return false;
  buffer.clear();
  buffers_.push_back(std::move(buffer));
  return true;
}

std::optional<Vertices> RecyclePool::take() {
  std::lock_guard lock(mu_);
  if (buffers_.empty()) return std::nullopt;
  // Hands out the buffer offered last.
  Vertices v = std::move(buffers_.back());
  buffers_.pop_back();
  return v;
}

std::size_t RecyclePool::size() const {
  std::lock_guard lock(mu_);
  return buffers_.size();
}

namespace {
// Collects pointers to the packet's own shared pointers, not copies: a copy would raise the use
// count that `recycle_replaced` tests, and the caller could not reset the original.
void content_buffers(FramePacket& p, std::vector<std::shared_ptr<Vertices>*>& out) {
  std::visit(
      [&](auto& f) {
        out.push_back(&f.scene.shapes);
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, ViewerFrame>) out.push_back(&f.overlay);
      },
      p);
}
// Compares pointers, not contents, against each vertex buffer the successor holds.
bool shares(const FramePacket* successor, const std::shared_ptr<Vertices>& buf) {
  if (!successor) return false;
  bool found = false;
  std::visit(
      [&](const auto& f) {
        found = f.scene.shapes == buf;
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, ViewerFrame>) found = found || f.overlay == buf;
      },
      *successor);
  return found;
}
}  // namespace

// Returns the numbers of kept and dropped items. Buffers and draw lists are counted together.
std::pair<std::uint32_t, std::uint32_t> recycle_replaced(RecyclePool& pool, FramePacket&& replaced,
                                                         const FramePacket* successor) {
  std::vector<std::shared_ptr<Vertices>*> bufs;
  content_buffers(replaced, bufs);
  std::uint32_t kept = 0, dropped = 0;
  for (auto* slot : bufs) {
    auto& buf = *slot;
    // A buffer carried over into the successor is neither kept nor dropped, so it is left out of
    // both counts.
    if (!buf || shares(successor, buf)) continue;
    // With a count of 1 this packet is the sole holder, and the vertices can be moved out without
    // emptying them for someone else.
    if (buf.use_count() > 1) {
      ++dropped;  // still shared elsewhere
    } else if (pool.offer(std::move(*buf))) {
      ++kept;
    } else {
      ++dropped;
    }
    // Lets go of this packet's hold in each case; a refused buffer with no other holder is freed
    // here.
    buf.reset();
  }
  // The scene's bodies: the last holder of a replaced scene gives back the
  // lists of those no one else holds (the frame thread's viewer records
  // into them again); a body still held is counted with the refused.
  if (auto* viewer = std::get_if<ViewerFrame>(&replaced); viewer && viewer->viewer_scene) {
    const auto* next = successor ? std::get_if<ViewerFrame>(successor) : nullptr;
    const dashboard_scene::Scene* next_scene = next ? next->viewer_scene.get() : nullptr;
    // A scene that the successor also shows, or that someone else holds, is not taken apart and
    // adds nothing to the counts.
    if (next_scene != viewer->viewer_scene.get() && viewer->viewer_scene.use_count() == 1) {
      // Passing the next scene lets bodies it shares be held back; it is null when the successor
      // is absent or is not a viewer frame.
      dashboard_scene::RetireResult r = dashboard_scene::Scene::retire(next_scene, std::move(viewer->viewer_scene));
      for (dashboard_scene::DrawList& list : r.recycled) {
        if (pool.draw_lists()->give_back(std::move(list))) ++kept;
        else ++dropped;
      }
      dropped += r.kept;
    }
    // Drops the hold on a scene that was not retired above.
    viewer->viewer_scene.reset();
  }
  return {kept, dropped};
}

}  // namespace dashboard_gfx
