#pragma once
// The threaded arm of the render executor: the render host moves onto its
// own thread, "dashboard-render", whose loop sleeps until there is work or a
// pacing deadline, draws each window, keeps every window's last frame and
// hands notices back.
//
// The frame-thread side (`ThreadedExecutor`) never touches the GPU: it
// creates window surfaces, drops frames into per-window single-packet
// mailboxes (`FrameSlot`), queues window operations and host commands, and
// reads what the render thread mirrors back. Everything crosses through one
// `RenderShared` record (one mutex, one condition variable). Lock order: the
// shared mutex, then a slot's mutex inside it; the frame side never holds
// two of the shared, slot and pool locks at once. An operation for a window
// the frame side removed is never queued, and the render side ignores one
// for a window it does not know; neither side ends over it. A failure on
// the render thread is caught at the thread's boundary, reported and kept
// until the join.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/notices.hpp"

namespace dashboard_gfx {

namespace window_op {
struct AddWindow {
  std::shared_ptr<ui_shell_gfx::CreatedSurface> surface;  // boxed; moved into the host once
  TargetId window = 0;
};
struct RemoveWindow {
  TargetId window = 0;
};
struct Resize {
  std::uint32_t width = 0, height = 0;
  TargetId window = 0;
};
struct SetVsync {
  bool on = true;
};
struct SetOccluded {
  bool occluded = false;
  TargetId window = 0;
};
struct SetPhaseDuration {
  Duration duration{0};
};
struct SetRenderPhase {
  std::optional<Duration> duration;
};
struct Shutdown {};
}  // namespace window_op
using WindowOp = std::variant<window_op::AddWindow, window_op::RemoveWindow, window_op::Resize, window_op::SetVsync,
                              window_op::SetOccluded, window_op::SetPhaseDuration, window_op::SetRenderPhase,
                              window_op::Shutdown>;

struct FrameSlot {
  std::mutex mu;
  std::optional<FramePacket> packet;
  std::atomic<std::uint64_t> superseded{0};
};

struct RenderShared {
  std::mutex mu;
  std::condition_variable wake;
  std::vector<WindowOp> window_ops;
  std::vector<HostCommand> commands;
  NoticeQueue notices;
  std::map<TargetId, std::shared_ptr<FrameSlot>> slots;
  HostMirror mirror;  // wake flags and extent lists
  std::uint32_t published = 0, sent = 0, poked = 0, ops_pushed = 0;
  bool poke = false;
  bool notices_pending = false;
  std::optional<std::string> failure;  // the render thread stopped on this
  // Window removals: asked by the frame side, applied by the render side.
  // The frame side waits for its removal to be applied before the shell
  // destroys the window, so that no swap, size query or read-back of the
  // render thread ever reaches a destroyed drawable.
  std::uint64_t removals_asked = 0, removals_applied = 0;
  std::condition_variable removal_applied;
  bool render_gone = false;  // the render thread's loop has ended
};

// Appends a window operation with the coalescing rules (a Resize replaces a
// pending one of its window across other windows' resizes and visible
// occlusion reports; a visible SetOccluded replaces a pending visible one of
// its window across resizes), counts "resize.coalesced" per removal, then
// counts `ops_pushed` and notifies the render thread.
void push_window_op(RenderShared& shared, WindowOp op);

inline constexpr std::chrono::milliseconds kRemovalWait{3000};

class ThreadedExecutor final : public RenderExecutor {
 public:
  ThreadedExecutor(RenderHost host, const WindowList& windows, WakeCallback wake, bool perf_report);
  ~ThreadedExecutor() override;

  void add_window(TargetId id, ui_shell_gfx::WindowHandle window) override;
  // Returns once the render thread no longer holds the window's surface
  // (bounded by `kRemovalWait`, after which a line says the removal was not
  // confirmed).
  void remove_window(TargetId id) override;
  void resize(TargetId id, std::uint32_t width, std::uint32_t height) override;
  void configure(TargetId) override {}
  void set_vsync(bool on) override;
  void set_occluded(TargetId id, bool occluded) override;
  bool has_deadline(TargetId id) override;
  bool is_due(TargetId id, bool wanted) override { return wanted && !has_deadline(id); }
  std::optional<Instant> next_deadline(TargetId) override { return std::nullopt; }
  void set_phase_duration(Duration d) override;
  void set_render_phase_duration(std::optional<Duration> d) override;
  std::string status_text() override { return adapter_name_; }
  std::uint32_t max_texture_2d() override { return max_texture_2d_; }
  std::uint32_t sample_count() override { return sample_count_; }
  std::pair<std::uint32_t, std::uint32_t> target_size(TargetId id) override;
  std::vector<ExtentSummary> extents(TargetId id) override;
  ExecutorInfo info() override;
  void publish(TargetId id, FramePacket packet) override;
  void send(HostCommand command) override;
  NoticeBatch take_notices() override;
  std::shared_ptr<RecyclePool> shared_state() override { return recycle_pool_; }
  void shutdown() override;
  bool is_threaded() override { return true; }
  std::uint64_t superseded_frames() override;
  std::pair<std::uint64_t, std::uint64_t> render_stats() override { return {recycled_, dropped_}; }

  // For tests: the shared record and the render thread's failure, if any.
  RenderShared& shared_for_tests() { return *shared_; }

 private:
  std::string adapter_name_;
  std::uint32_t sample_count_ = ui_shell_gfx::kSampleCount;
  std::uint32_t max_texture_2d_ = 0;
  bool gpu_timing_ = false;
  std::optional<ui_shell_gfx::GpuContext> gpu_context_;
  std::shared_ptr<RenderShared> shared_ = std::make_shared<RenderShared>();
  std::map<TargetId, ui_shell_gfx::WindowHandle> windows_;
  std::map<TargetId, std::pair<std::uint32_t, std::uint32_t>> last_sizes_;
  std::shared_ptr<RecyclePool> recycle_pool_ = std::make_shared<RecyclePool>();
  std::optional<std::thread> render_thread_;
  std::uint64_t recycled_ = 0, dropped_ = 0;
};

// The threaded arm's factory for `ExecutorHandle::spawn` (the default).
ThreadedArmFactory threaded_arm();

// The render loop's knobs read from the environment at start.
bool phase_mode_requested(const char* dash_phase_off, bool clock_fixed);
// "None" or "Some(\"v\")": the raw DASH_PHASE_OFF as the trace header shows it.
std::string debug_env_text(const char* value);

// The whole life of "dashboard-render" (runs until a Shutdown op).
void render_thread_main(RenderHost host, std::shared_ptr<RenderShared> shared, WakeCallback wake,
                        std::shared_ptr<RecyclePool> pool, std::vector<TargetId> windows, bool perf_report);

}  // namespace dashboard_gfx
