#pragma once
// Application notices.
//
// The observation channel of the frame loop: the shell and the runner
// report what happens to windows and wakes as `AppNotice`s, and
// `app_notices` turns each into profiler counts, performance-record figures
// and a few standard-error lines. Nothing here changes what is drawn or
// when. Frame thread only; the profiler is process-wide and does nothing
// while profiling is off.
#include "ui-shell/runner.hpp"
#include "ui-shell/shell_types.hpp"
#include "window-loop/window_loop.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ui_shell {

// The frame-thread performance record and the wake accounting, present only
// when the performance report is on.
class PerfRecord {
 public:
  virtual ~PerfRecord() = default;
  // Wake accounting.
  virtual void count_slot(std::uint8_t slot) {}
  virtual void count_first_frame() {}
  virtual void count_target_notice(std::string_view span) {}
  virtual void count_label(std::string_view label) {}
  virtual void count_notice(std::string_view reason) {}
  virtual void mark_user_event() {}
  // Record figures.
  virtual void count_present(bool stale) {}
  virtual void on_frame() {}
  virtual void count_show_forced() {}
  virtual void count_show_occluded() {}
  virtual void add_present_to_publish(float ms) {}
  // The animation line of a finished frame clock.
  virtual std::string stall_report(const ClockFigures& figures, float period) { return {}; }
};

struct NoticeSink {
  std::shared_ptr<PerfRecord> perf_record;
  std::shared_ptr<std::set<WindowId>> tool_anim_windows = std::make_shared<std::set<WindowId>>();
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
