#pragma once
// The render host: everything the GPU side owns.
//
// One `RenderHost` holds the GPU context, the renderer state shared by all
// windows and one `RenderTarget` per attached window (its surface and
// targets, renderer state, optional GPU clock, held surface frame, wake state
// and golden read-back slot). It acquires surface frames, records and
// presents one window's frame (`render_frame`) and turns the result into
// notices (`after_frame`). The host has no locks: exactly one thread drives
// it at a time (the frame thread in the inline executor, the render thread in
// the threaded one). Broken invariants panic with the texts below; surface
// statuses other than success never fail a frame loudly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/gpuframe.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "ui-shell-gfx/gpu.hpp"

namespace text_engine {
class FontSystem;
struct FontSetup;
}  // namespace text_engine

namespace dashboard_gfx {

class BodyDraw;  // body_draw.hpp

using Duration = std::chrono::nanoseconds;
inline constexpr Duration kDefaultFramePeriod{16'666'668};

// The process clock (scene time, f64 milliseconds).
namespace scene {
double now();
}

// "TargetId(7)": the id as panics print it.
std::string target_debug(TargetId id);

struct WakeState {
  enum class Kind : std::uint8_t { Idle, Occluded, At } kind = Kind::Idle;
  Instant at{};
  static WakeState idle() { return {}; }
  static WakeState occluded() { return {Kind::Occluded, {}}; }
  static WakeState at_instant(Instant t) { return {Kind::At, t}; }
  bool is_idle() const { return kind == Kind::Idle; }
  friend bool operator==(const WakeState&, const WakeState&) = default;
};

// The render settings the boot reads from the environment.
struct RenderConfig {
  std::optional<double> fixed_step_ms;
  std::optional<std::uint32_t> texture_override;
  RasterSettings raster;
  // A measurement run's skips (DASH_AB): each leaves its part of the
  // viewer's drawing out, so the picture is wrong on purpose.
  DiagSwitches diag;
  std::uint64_t lod_k = 8;
  std::uint64_t lod_glass = 3;
  float lod_allowance_ms = 6.0f;
  std::uint32_t frame_latency = 1;
  bool vsync = true;
  bool gpu_timing = false;
  bool scratch_bracket = false;
  bool perf_report = false;
};

// The locale and the font database the host builds its font set from.
struct FontBundle {
  std::string locale = "en-US";
  std::shared_ptr<const text_engine::FontSetup> setup;  // none: an empty font set
};

// The first window's GPU clock (timestamp ring). Built by the clock's own
// code; the host only drives it at the pass boundaries of a frame.
class GpuClock {
 public:
  virtual ~GpuClock() = default;
  virtual bool enabled() const = 0;
  virtual bool passes_mode() const = 0;
  // Opens the frame's slot; answers the slot when the clock records.
  virtual std::optional<std::uint32_t> begin_frame(gpu::CommandEncoder& encoder) = 0;
  virtual gpu::QuerySet query_set() const = 0;
  virtual void draw_carrier(gpu::RenderPass& pass) = 0;
  virtual void abandon_frame(gpu::CommandEncoder& encoder) = 0;
  virtual void close_frame(gpu::CommandEncoder& encoder) = 0;
  virtual void request_maps() = 0;
  virtual std::optional<GpuTiming> collect() = 0;
  // skipped, invalid, overlong (cumulative)
  virtual std::array<std::uint32_t, 3> counters() const = 0;
};
using GpuClockFactory = std::function<std::unique_ptr<GpuClock>(const ui_shell_gfx::GpuContext&, bool scratch_bracket)>;

// The submit meter: a serial per submission, and the GPU frame meter that
// times each one once its poller runs (the render loop starts it). Held on
// the heap so the host stays movable; its serials are the host's.
struct GpuFrameMeter {
  std::uint64_t serial = 0;
  std::optional<Instant> last_submit;
  std::unique_ptr<gpuframe::GpuFrame> frame = std::make_unique<gpuframe::GpuFrame>();
  std::uint64_t on_submit(Instant finish_start) {
    last_submit = finish_start;
    serial = frame->on_submit(finish_start);
    return serial;
  }
};

struct RenderTarget {
  RenderTarget(TargetId id, ui_shell_gfx::WindowSurface s, const ViewerGfx& shared)
      : renderer(shared), surface(std::move(s)), window_id(id) {}
  Sheet renderer;
  // A secondary window's body drawing, made with its first body picture.
  std::shared_ptr<BodyDraw> body;
  std::unique_ptr<GpuClock> gpu_clock;
  std::optional<TimestampWrites> timestamp_writes;
  ui_shell_gfx::WindowSurface surface;
  std::optional<ReadbackPixels> readback;
  std::optional<gpu::SurfaceFrame> held_frame;
  WakeState wake;
  TargetId window_id = 0;
  std::function<void()> pre_present;
  bool readback_requested = false;
  // Frames a read-back has waited for owed work, and since when (see
  // `kReadbackPatience`).
  std::uint32_t readback_waited = 0;
  std::optional<std::chrono::steady_clock::time_point> readback_waiting_since;
  // The window is larger than the device's texture limit (DASH_TEX_MAX or
  // the adapter's) and its surface is held at the limit; said once until
  // the window fits again.
  bool size_capped = false;

  std::pair<std::uint32_t, std::uint32_t> size() const { return {surface.width(), surface.height()}; }
};

// What the render thread mirrors for the frame thread, per window (part of
// the threaded executor's shared state, read under its lock).
struct WakeFlags {
  bool mirrored = false;     // the target's wake state was not Idle when last mirrored
  bool blocked = false;      // the frame thread's `is_due` refuses while set
  bool ui_occluded = false;  // set by the frame thread's occlusion report
};
struct ExtentMirror {
  std::vector<ExtentSummary> list;
  std::uint64_t signature = 0;
};
struct HostMirror {
  std::map<TargetId, WakeFlags> wake_flags;
  std::map<TargetId, ExtentMirror> extent_lists;
};

// One window of the render loop's map, with its two per-window flags.
struct LoopWindow {
  TargetId window = 0;
  bool flag_a = false, flag_b = false;
};
struct WakeCandidate {
  TargetId window = 0;
  bool flag_a = false, flag_b = false;
  std::optional<Instant> deadline;
};

class RenderHost {
 public:
  // Host boot: at least one (id, window) pair; the first is the main window.
  static RenderHost boot(const std::vector<std::pair<TargetId, ui_shell_gfx::WindowHandle>>& windows,
                         const RenderConfig& config, const FontBundle& fonts,
                         gpu::Instance instance = gpu::Instance::create_gl(), GpuClockFactory clock_factory = nullptr);
  RenderHost(RenderHost&&) noexcept;
  RenderHost& operator=(RenderHost&&) noexcept;
  ~RenderHost();

  // ---- targets
  void add_target(TargetId id, ui_shell_gfx::WindowSurface surface);
  void remove_target(TargetId id);
  void set_target_callback(TargetId id, std::function<void()> callback);
  const ui_shell_gfx::GpuContext& gpu_context() const { return gpu_; }
  bool resize_target(TargetId id, std::uint32_t width, std::uint32_t height);
  bool configure_target(TargetId id, std::uint32_t width, std::uint32_t height) { return resize_target(id, width, height); }
  void prepare_sheet(TargetId id, std::uint32_t width, std::uint32_t height);
  void prepare_viewer(TargetId id, std::uint32_t width, std::uint32_t height, bool fill_cut, bool fill_flag);
  std::optional<gpu::SurfaceFrame> acquire(RenderTarget& target, Instant now, Duration retry_delay);
  std::optional<std::pair<float, double>> pre_acquire(TargetId id);
  void apply_command(const HostCommand& command);
  std::vector<ExtentSummary> extent_summaries(TargetId id) const;
  std::uint64_t extents_signature(TargetId id) const;

  // ---- render thread only
  // Under `lock`, mirrors each window's wake state and (when their
  // signature changed) its extent summaries into `shared`.
  void publish_shared(std::mutex& lock, HostMirror& shared, const std::vector<TargetId>& windows) const;
  // The loop's windows not in `exclude`, in order: an occluded target has
  // both flags clear and no deadline; otherwise each flag holds only with a
  // last packet, and so does the target's At deadline.
  std::vector<WakeCandidate> wake_candidates(const std::vector<LoopWindow>& loop_windows,
                                             const std::vector<TargetId>& exclude,
                                             const std::function<bool(TargetId)>& has_last_packet) const;

  // ---- frames
  FrameReport render_frame(TargetId id, const FramePacket& packet, double scene_ms);

  // ---- queries
  RenderTarget* find(TargetId id);
  const RenderTarget* find(TargetId id) const;
  RenderTarget& target(TargetId id);  // panics "a target this host owns"
  const std::vector<std::unique_ptr<RenderTarget>>& targets() const { return targets_; }
  ViewerGfx& shared() { return *shared_; }
  const ViewerGfx& shared() const { return *shared_; }
  std::uint32_t max_texture_2d() const { return shared_->max_texture_2d; }

  // ---- host fields
  Duration frame_period = kDefaultFramePeriod;
  std::uint64_t last_submit_serial = 0;
  std::optional<Instant> last_submit_at;
  Span next_acquire;
  FrameTimings timings;
  bool late_acquired = false;
  float late_acquire_ms = 0;
  double late_acquire_clock_ms = 0;
  bool vsync = true;
  bool hold_frames = false;
  bool trace_timings = false;
  std::function<void()> render_waker;
  GpuFrameMeter gpu_meter;
  std::unique_ptr<text_engine::FontSystem> fonts;
  std::uint64_t guard_refused = 0;  // also the profiler counter "acquire.guard_refused"

 private:
  RenderHost() = default;
  ui_shell_gfx::GpuContext gpu_;
  std::unique_ptr<ViewerGfx> shared_;
  std::vector<std::unique_ptr<RenderTarget>> targets_;
};

// Turns a frame's report into notices; answers whether it was drawn.
bool after_frame(TargetId window, std::uint64_t generation, FrameReport& report, bool first, bool readback,
                 std::optional<ReadbackPixels> pixels, double t_before, double t_after, bool emit_presented,
                 std::vector<RenderNotice>& notices);

// How long a read-back waits for a frame that owes nothing before it takes
// the frame as it is (a glyph the atlas refuses stays owed): this many
// frames and this much time, whichever ends later. Frames alone ran out
// on a busy machine, where the raster worker that pays the debt gets a
// fraction of a processor while owed frames follow each other.
inline constexpr std::uint32_t kReadbackPatience = 240;
inline constexpr std::chrono::seconds kReadbackPatienceTime{15};

// Bytes per read-back row of a w-pixel-wide frame (4 bytes a pixel, padded
// to 256).
inline std::uint32_t readback_row_pitch(std::uint32_t w) { return (w + 63) / 64 * 256; }

}  // namespace dashboard_gfx
