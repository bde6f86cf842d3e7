#pragma once
// Render notices gathered per window, and the pool of reusable vertex
// buffers from replaced packets.
//
// The queue belongs to the executor (render side); it is drained by the
// frame thread through the executor handle. The recycle pool is shared with
// the viewer and is the one object here with its own lock.
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"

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

// Keeps at most 32 emptied vertex buffers for the viewer to reuse.
class RecyclePool {
 public:
  static constexpr std::size_t kCapacity = 32;
  // True when the pool kept the buffer (it is emptied, capacity kept).
  bool offer(Vertices&& buffer);
  std::optional<Vertices> take();
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  std::vector<Vertices> buffers_;
};

// Offers the replaced packet's content buffers that the new packet does not
// share to the pool; answers (kept, refused + still shared elsewhere).
std::pair<std::uint32_t, std::uint32_t> recycle_replaced(RecyclePool& pool, FramePacket&& replaced,
                                                         const FramePacket* successor);

}  // namespace dashboard_gfx
