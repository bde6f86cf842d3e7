#pragma once
// Window runner.
//
// Decides, for every window, when a frame is drawn, and turns the render
// side's answers into visibility, redraw requests and the loop's next wake.
// Three mechanisms: a show guard (a window that appears only with a drawn
// frame stays hidden until its first present, or 500 ms); repaint after
// present (on a threaded executor a window that asked for another frame is
// not redrawn until that frame was presented, and wakes meanwhile are
// deferred); per-window frame clocks with a 100 ms stall cap and optional
// phase pacing. The runner owns the `App` and the executor handle; it runs
// on the frame thread only. `runner::step` produces a `StepReport`; the
// shell applies it to the windows (wrapper.hpp).
#include "ui-shell/app.hpp"
#include "ui-shell/shell_types.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui_shell {

inline constexpr std::chrono::milliseconds kShowGuardTimeout{500};
inline constexpr float kStallCap = 0.1f;  // seconds
// The first step of a frame drawn from rest when the display's period is not
// known (see `FrameClock::advance`).
inline constexpr float kRestStep = 1.0f / 60;  // seconds

struct FrameClock {
  std::optional<Instant> start;
  std::optional<Instant> last;
  float advanced = 0;
  float forgiven = 0;
  std::uint32_t frames = 0;
  float interval_sum = 0;
  float interval_max = 0;
  std::uint32_t multi_pulse = 0;
  bool running = false;
  bool fixed = false;

  // Mode 0: wall time with stalls over 0.1 s forgiven. A frame drawn from
  // rest (no frame wanted before it) steps one display period (`kRestStep`
  // without one, at most the stall cap): it is shown about that long after
  // it is drawn, and what it starts (a fade a click began) shows its first
  // step in it rather than in the frame after; the timeline runs on from
  // there.
  float advance(Instant now, bool animating, bool snap, float period);
  // Mode 2: a fixed step per frame.
  float advance_fixed(Instant now, bool animating, float step);

 private:
  void restart(Instant now);
  void count_frame(Instant now);
};

struct ClockFigures {
  std::uint32_t frames = 0;
  float interval_sum = 0;
  float advanced = 0;
  float forgiven = 0;
  float mean_interval = 0;
  float interval_max = 0;
  std::uint32_t multi_pulse = 0;
  bool fixed = false;
  float period = 0;
};

struct WindowRecord {
  std::optional<std::uint64_t> repaint_after;
  std::optional<double> request_ms;
  std::optional<double> phase_due_ms;
  // An animating frame that published nothing (its picture unchanged)
  // presents nothing to wake the next: that one is due a display period
  // later instead of at once, or the window would redraw without pause.
  std::optional<double> quiet_due_ms;
  bool wake_deferred = false;
  bool sized = false;
  window_loop::PhysicalSize last_size;
  float last_scale = 0;
  std::uint32_t pacing = 0;
  float fixed_step = 0;
  FrameClock clock;
  std::optional<Instant> last_frame;
  window_loop::PhysicalSize size;
  std::uint64_t last_serial = 0;
  float period = 1.0f / 60.0f;
  float scale = 1.0f;
  bool owed = false;
  bool shown = false;
  bool show_pending = false;
};

class ShowGuard {
 public:
  struct Entry {
    std::uint8_t state = 2;  // 0 any present, 1 a present of seq >= `seq`, 2 cleared
    std::uint64_t seq = 0;
    Instant armed_at{};
  };
  bool arm(WindowId window, std::uint8_t state, std::uint64_t seq, std::uint8_t outcome, Instant now);
  bool release(WindowId window);
  bool release_presented(WindowId window, std::uint64_t presented_seq);
  std::vector<WindowId> take_overdue(Instant now);
  std::optional<Instant> next_deadline() const;
  void remove(WindowId window) { entries_.erase(window); }
  const Entry* find(WindowId window) const;

 private:
  std::unordered_map<WindowId, Entry> entries_;
};

struct StepReport {
  std::vector<std::pair<WindowId, Reason>> redraws;
  std::vector<WindowId> show;
  std::vector<std::pair<WindowId, std::uint8_t>> landed;
  std::vector<WindowId> phase_due;
  std::vector<WindowId> forced_show;
  std::vector<WindowId> occluded_birth;
  std::vector<WindowId> retry_pulse;
  std::vector<std::pair<WindowId, float>> latency;
  std::vector<std::pair<WindowId, ClockFigures>> clock_stats;
  std::vector<WindowId> first_present;
  std::vector<WindowId> vanished;
  std::uint32_t deferred = 0;
  bool anim_requested = false;
  // Unchanged (none), or the loop's new control flow: wait for events (an
  // inner none) or wait until an instant.
  std::optional<std::optional<Instant>> control_flow;
  std::uint8_t frame_outcome = 0;
};

// What the boot hands the runner.
struct RunnerSetup {
  std::optional<double> phase_lead;
  bool phase_off = true;
  std::vector<Reason> coalesce_reasons;
  Instant start{};
  bool snap = false;
};

class Runner {
 public:
  Runner(std::unique_ptr<App> app, std::shared_ptr<ExecutorHandle> executor, RunnerSetup setup);

  void add_window(WindowId window, const CreationOptions& options, Instant now);
  void hide(WindowId window);
  void remove_window(WindowId window) { records.erase(window); }

  StepReport step(const RunnerInput& input, Instant now);

  App& app() { return *app_; }
  ExecutorHandle& executor() { return *executor_; }
  double runner_ms(Instant now) const;
  bool phase_on() const { return phase_lead.has_value() && !phase_off; }

  std::optional<double> phase_lead;
  bool phase_off = true;
  std::vector<Reason> coalesce_reasons;
  Instant start{};
  ShowGuard show_guard;
  std::map<WindowId, WindowRecord> records;
  bool snap = false;

 private:
  void redraw(WindowId window, Instant now, StepReport& report, bool pixels_lost = false);
  void schedule(StepReport& report);
  void about_to_wait(Instant now, StepReport& report);
  WindowRecord& record(WindowId window, const char* message);

  std::unique_ptr<App> app_;
  std::shared_ptr<ExecutorHandle> executor_;
};

}  // namespace ui_shell
