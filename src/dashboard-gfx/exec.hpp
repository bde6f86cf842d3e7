#pragma once
// dashboard-gfx: the render executor, the only door between the frame thread
// and the GPU side.
//
// The frame loop holds one `ExecutorHandle`; through it the runner publishes
// each window's frame packet, reports resizes and occlusion, asks whether a
// window may be redrawn and takes back the notices the GPU side produced.
// The inline arm keeps the render host inside the executor and draws,
// presents and reads back a frame inside `publish`, on the caller's thread.
// Every operation of the handle runs under the handle's one mutex; the host
// itself has no locks and is driven by one thread at a time. A window
// operation (resize, occlusion, a query) for a window the host no longer
// has is ignored; it never ends the render side.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/host.hpp"
#include "dashboard-gfx/notices.hpp"
#include "dashboard-gfx/phase.hpp"

namespace dashboard_gfx {

using WakeCallback = std::shared_ptr<std::function<void()>>;
using WindowList = std::vector<std::pair<TargetId, ui_shell_gfx::WindowHandle>>;
using NoticeBatch = std::vector<std::pair<TargetId, std::vector<RenderNotice>>>;

// The executor interface: 25 operations, in this order.
class RenderExecutor {
 public:
  virtual ~RenderExecutor() = default;
  virtual void add_window(TargetId id, ui_shell_gfx::WindowHandle window) = 0;
  virtual void remove_window(TargetId id) = 0;
  virtual void resize(TargetId id, std::uint32_t width, std::uint32_t height) = 0;
  virtual void configure(TargetId id) = 0;
  virtual void set_vsync(bool on) = 0;
  virtual void set_occluded(TargetId id, bool occluded) = 0;
  virtual bool has_deadline(TargetId id) = 0;
  virtual bool is_due(TargetId id, bool wanted) = 0;
  virtual std::optional<Instant> next_deadline(TargetId id) = 0;
  virtual void set_phase_duration(Duration d) = 0;
  virtual void set_render_phase_duration(std::optional<Duration> d) = 0;
  virtual std::string status_text() = 0;
  virtual std::uint32_t max_texture_2d() = 0;
  virtual std::uint32_t sample_count() = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> target_size(TargetId id) = 0;
  virtual std::vector<ExtentSummary> extents(TargetId id) = 0;
  virtual ExecutorInfo info() = 0;
  virtual void publish(TargetId id, FramePacket packet) = 0;
  virtual void send(HostCommand command) = 0;
  virtual NoticeBatch take_notices() = 0;
  virtual std::shared_ptr<RecyclePool> shared_state() = 0;
  virtual void shutdown() = 0;
  virtual bool is_threaded() = 0;
  virtual std::uint64_t superseded_frames() = 0;
  virtual std::pair<std::uint64_t, std::uint64_t> render_stats() = 0;
};

// Builds the threaded arm around a booted host (the render thread's
// executor); absent in a build without it.
using ThreadedArmFactory =
    std::function<std::unique_ptr<RenderExecutor>(RenderHost host, const WindowList& windows, WakeCallback wake, bool perf_report)>;

// The render thread's arm (threaded.hpp), the default of `spawn`.
ThreadedArmFactory threaded_arm();

class ExecutorHandle {
 public:
  // Boots the host on the given windows (the first is the main window) and
  // starts the executor DASH_RENDER_INLINE selects: the threaded arm unless
  // the variable asks for the inline one. Given no threaded arm the inline
  // one runs either way, and its stderr line says which reason chose it.
  static ExecutorHandle spawn(const WindowList& windows, const RenderConfig& config, const FontBundle& fonts,
                              WakeCallback wake, gpu::Instance instance = gpu::Instance::create_gl(),
                              ThreadedArmFactory threaded = threaded_arm());
  explicit ExecutorHandle(std::unique_ptr<RenderExecutor> executor);

  void add_window(TargetId id, ui_shell_gfx::WindowHandle window);
  void remove_window(TargetId id);
  void resize(TargetId id, std::uint32_t width, std::uint32_t height);
  void configure(TargetId id);
  void set_vsync(bool on);
  void set_occluded(TargetId id, bool occluded);
  bool has_deadline(TargetId id);
  bool is_due(TargetId id, bool wanted);
  std::optional<Instant> next_deadline(TargetId id);
  void set_phase_duration(Duration d);
  void set_render_phase_duration(std::optional<Duration> d);
  std::string status_text();
  std::pair<std::uint32_t, std::uint32_t> target_size(TargetId id);
  std::vector<ExtentSummary> extents(TargetId id);
  ExecutorInfo info();
  void publish(TargetId id, FramePacket packet);
  void send(HostCommand command);
  // Every window's notices, flattened, each paired with its window.
  std::vector<std::pair<TargetId, RenderNotice>> take_notices();
  std::shared_ptr<RecyclePool> shared_state();
  bool is_threaded();
  std::uint64_t superseded_frames();
  std::pair<std::uint64_t, std::uint64_t> render_stats();

  // For the owner at exit and for tests (not used by the frame loop).
  void shutdown();
  RenderExecutor* executor_for_tests() { return st_->executor.get(); }

 private:
  struct State {
    std::mutex mu;
    std::unique_ptr<RenderExecutor> executor;
  };
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(st_->mu);
    return f(*st_->executor);
  }
  std::shared_ptr<State> st_;
};

// True when DASH_RENDER_INLINE asks for the inline arm: set, and after
// trimming and lower-casing neither empty nor "0", "no", "off", "false".
bool inline_requested(const char* value);

class InlineExecutor final : public RenderExecutor {
 public:
  InlineExecutor(RenderHost host, const WindowList& windows);

  void add_window(TargetId id, ui_shell_gfx::WindowHandle window) override;
  void remove_window(TargetId id) override;
  void resize(TargetId id, std::uint32_t width, std::uint32_t height) override;
  void configure(TargetId id) override;
  void set_vsync(bool on) override;
  void set_occluded(TargetId id, bool occluded) override;
  bool has_deadline(TargetId id) override;
  bool is_due(TargetId id, bool wanted) override;
  std::optional<Instant> next_deadline(TargetId id) override;
  void set_phase_duration(Duration d) override;
  void set_render_phase_duration(std::optional<Duration>) override {}
  std::string status_text() override;
  std::uint32_t max_texture_2d() override;
  std::uint32_t sample_count() override { return ui_shell_gfx::kSampleCount; }
  std::pair<std::uint32_t, std::uint32_t> target_size(TargetId id) override;
  std::vector<ExtentSummary> extents(TargetId id) override;
  ExecutorInfo info() override;
  void publish(TargetId id, FramePacket packet) override;
  void send(HostCommand command) override;
  NoticeBatch take_notices() override { return notices_.take(); }
  std::shared_ptr<RecyclePool> shared_state() override { return recycle_pool_; }
  void shutdown() override;
  bool is_threaded() override { return false; }
  std::uint64_t superseded_frames() override { return 0; }
  std::pair<std::uint64_t, std::uint64_t> render_stats() override { return {0, 0}; }

  RenderHost& host();  // panics once shut down

 private:
  std::optional<RenderHost> host_;
  NoticeQueue notices_;
  std::set<TargetId> presented_once_;
  std::set<TargetId> readback_wanted_;
  std::unordered_map<TargetId, FramePacket> last_packets_;
  std::shared_ptr<RecyclePool> recycle_pool_ = std::make_shared<RecyclePool>();
  std::unordered_map<TargetId, ui_shell_gfx::WindowHandle> windows_;
  // Each frame is posed at its expected present, as the render thread's.
  phase::PoseLead pose_lead_;
};

}  // namespace dashboard_gfx
