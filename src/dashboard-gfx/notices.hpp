#pragma once
// Render notices gathered per window, and the pools of reusable vertex
// buffers and draw lists from replaced packets.
//
// The queue belongs to the executor (render side); it is drained by the
// frame thread through the executor handle. The recycle pool is shared with
// the viewer and is the one object here with its own locks.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-scene/draw_list.hpp"

namespace dashboard_gfx {

// Windows stay in the order in which they first produced a notice since the
// last take; within a window, notices merge: the newest Presented times and
// generation win while `first` stays true once set, the newest Readback and
// DeckSnapshotDone replace older ones, Blocked reasons are OR-ed, Timing and
// Stats accumulate.
class NoticeQueue {
 public:
  void push(TargetId window, RenderNotice n);
  void push_all(TargetId window, std::vector<RenderNotice> list);
  // Every window in order, each with its merged notices in variant order.
  std::vector<std::pair<TargetId, std::vector<RenderNotice>>> take();
  bool empty() const { return windows_.empty(); }
  void clear() { windows_.clear(); }

 private:
  struct Acc {
    TargetId window = 0;
    std::optional<notice::Presented> presented;
    std::optional<notice::Stats> stats;
    std::optional<notice::DeckSnapshotDone> snapshot;
    std::optional<notice::Readback> readback;
    std::optional<notice::Timing> timing;
    std::optional<notice::Blocked> blocked;
  };
  Acc& acc(TargetId window);
  std::vector<Acc> windows_;
};

// The scene's notices for one frame report, in order: Stats, DeckSnapshotDone
// (when a snapshot was drawn), Timing.
std::vector<RenderNotice> report_notices(TargetId window, const FrameReport& report);

// Keeps at most 32 emptied vertex buffers for the viewer to reuse, and the
// draw-list pool (its own lock, at most 32 lists) that every viewer records
// from: the lists of retired scenes come back to it.
class RecyclePool {
 public:
  static constexpr std::size_t kCapacity = 32;
  // True when the pool kept the buffer (it is emptied, capacity kept).
  bool offer(Vertices&& buffer);
  std::optional<Vertices> take();
  std::size_t size() const;
  const std::shared_ptr<dashboard_scene::DrawListPool>& draw_lists() const { return draw_lists_; }

 private:
  mutable std::mutex mu_;
  std::vector<Vertices> buffers_;
  const std::shared_ptr<dashboard_scene::DrawListPool> draw_lists_ = std::make_shared<dashboard_scene::DrawListPool>();
};

// Offers the replaced packet's content buffers that the new packet does not
// share to the pool, and retires its viewer scene when the packet held it
// last: the draw lists of its bodies that the new packet's scene does not
// hold and that nobody else does go back to the draw-list pool. Answers
// (kept, refused + still shared elsewhere).
std::pair<std::uint32_t, std::uint32_t> recycle_replaced(RecyclePool& pool, FramePacket&& replaced,
                                                         const FramePacket* successor);

}  // namespace dashboard_gfx
