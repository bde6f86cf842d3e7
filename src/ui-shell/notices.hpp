#pragma once
// Application notices.
//
// The observation channel of the frame loop: the shell and the runner
// report what happens to windows and wakes as `AppNotice`s, and
// `app_notices` turns each into profiler counts, performance-record figures
// and a few standard-error lines. Nothing here changes what is drawn or
// when. Frame thread only; the profiler is process-wide and does nothing
// while profiling is off.
#include "ui-shell/heap_trim.hpp"
#include "ui-shell/runner.hpp"
#include "ui-shell/shell_types.hpp"
#include "window-loop/window_loop.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui_shell {

// The frame-thread performance record and the wake accounting, present only
// when the performance report is on (DASH_PERF=1). The wake accounting is
// the process's one store of wake, redraw, window-event, loop-start and wait
// counters; every counting call is a no-op while the profiler switch is off
// and never allocates.
class PerfRecord {
 public:
  virtual ~PerfRecord() = default;
  // Wake accounting. `count_start` takes the window library's start cause
  // as one byte: 0 resumed at the wake time, 1 wait cancelled, 2 poll,
  // 3 init (`start_cause_byte`).
  virtual void count_start(std::uint8_t cause) {}
  virtual void count_wait() {}
  virtual void count_window_event(std::string_view label) {}
  virtual void count_wake(std::string_view label) {}
  virtual void count_redraw(std::string_view reason) {}
  // The first redraw request of the main window since the last take, and
  // the milliseconds from it to the frame that serves it.
  virtual void mark_redraw_request() {}
  virtual std::optional<float> take_redraw_latency(Instant frame) { return std::nullopt; }
  // Record figures.
  virtual void count_present(bool stale) {}
  virtual void on_frame() {}
  virtual void count_show_forced() {}
  virtual void count_show_occluded() {}
  virtual void add_present_to_publish(float ms) {}
  // The animation line of a finished frame clock.
  virtual std::string stall_report(const ClockFigures& figures, float period) { return {}; }
};

// The start cause as `PerfRecord::count_start` takes it.
std::uint8_t start_cause_byte(window_loop::StartCause cause);

// The frame trace: static labels marked during the current frame of the
// main window ("input" for handled input, "deadline" for a fired deadline),
// kept only while the trace records (the performance report is on). Frame
// thread only; the labels are string literals kept by reference.
class FrameTrace {
 public:
  void set_recording(bool on);
  bool recording() const { return recording_; }
  void push(std::string_view label);
  // The current frame's marks; the list starts empty again.
  std::vector<std::string_view> take();

 private:
  static constexpr std::size_t kMaxMarks = 32;
  bool recording_ = false;
  std::vector<std::string_view> marks_;
};

// The process's frame trace (frame thread).
FrameTrace& frame_trace();

// "(nothing marked)" for no marks, else the labels joined with ", ".
std::string format_marks(const std::vector<std::string_view>& marks);

struct NoticeSink {
  std::shared_ptr<PerfRecord> perf_record;
  std::shared_ptr<std::set<WindowId>> tool_anim_windows = std::make_shared<std::set<WindowId>>();
  // Returns the heap's free pages once the main window's first frame is up.
  std::shared_ptr<HeapTrimmer> heap_trim = std::make_shared<HeapTrimmer>();
};

struct AppNotice {
  enum class Tag : std::uint8_t {
    NewEvents,
    AboutToWait,
    WindowEvent,
    UserEvent,
    RedrawRequest,
    Deferred,
    Landed,
    PhaseDue,
    ForcedShow,
    OccludedBirth,
    RetryPulse,
    IdleWait,
    Latency,
    ClockStats,
    FirstFrame,
    Vanished,
  };
  Tag tag = Tag::IdleWait;
  window_loop::StartCause cause = window_loop::StartCause::Init;
  std::string_view text;  // span name, label or reason
  WindowId window = 0;
  std::uint32_t count = 0;
  std::uint8_t stale = 0;
  float ms = 0;
  ClockFigures figures;
  float period = 0;
};

// The process-wide perf root window (the main root window), set once by
// the boot.
void set_perf_root_window(WindowId window);
std::optional<WindowId> perf_root_window();

void app_notices(NoticeSink& sink, const AppNotice& notice);

}  // namespace ui_shell
