#pragma once
// The window shell: the frame thread's outermost layer.
//
// `shell::run` raises the timer period, creates the event loop on the main
// thread, builds the two worker pools ("dataview-pipeline", then "ctl") and
// the application state, and gives control to the message pump until the
// application asks to exit. It receives the window library's five callbacks
// (new events, resumed, window event, user event, about to wait), turns
// window events into runner inputs, applies the commands the application
// queues, and reports what it sees as application notices. At the first
// resume it creates the root window and calls the boot. Everything here runs
// on the main thread; other threads reach it only through user events.
#include "ui-shell/app.hpp"
#include "ui-shell/notices.hpp"
#include "ui-shell/runner.hpp"
#include "ui-shell/shell_types.hpp"
#include "ui-shell/worker.hpp"
#include "window-loop/window_loop.hpp"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui_shell::shell {

// What the boot receives at the first resume.
struct BootContext {
  window_loop::EventProxy proxy;
  window_loop::EventLoop* event_loop = nullptr;
  std::shared_ptr<window_loop::Window> root;
};

// What the boot hands back: the render executor (none: nothing is drawn),
// the root window's creation options and the runner's settings.
struct BootResult {
  std::shared_ptr<ExecutorHandle> executor;
  CreationOptions root_options;
  RunnerSetup setup;
  // The performance record the boot made (the report is on): the shell's
  // notices count into it from then on, unless the shell was handed one.
  std::shared_ptr<PerfRecord> perf_record;
};

struct RunArgs {
  window_loop::WindowAttributes root_attributes;
  // The frame-thread performance record (present when the report is on) and
  // the windows whose "anim" redraws count as tool animation.
  std::shared_ptr<PerfRecord> perf_record;
  std::shared_ptr<std::set<WindowId>> tool_anim_windows = std::make_shared<std::set<WindowId>>();
  // Called once at the first resume; fills the App.
  std::function<BootResult(App&, const BootContext&)> boot;
  // Builds the "ctl" pool with the given waker.
  std::function<WorkerPool(Waker)> ctl_pool;
};

// Runs the whole event loop on the calling (main) thread; returns when it
// ends. Set-up failures end the process with exit code 1.
void run(RunArgs args);

// The shell's notice sink over the application: the tool-animation windows
// are the application's secondary windows (one shared set, which the App
// fills as they arrive and empties as they go); none given, a new set.
NoticeSink app_notice_sink(App& app, std::shared_ptr<PerfRecord> perf_record,
                           std::shared_ptr<std::set<WindowId>> tool_anim_windows);

bool timer_period_off();
// Asks the platform for a 1 ms timer period and writes its line.
bool raise_timer_period();
// The start-up line (with its newline) for a request of `period_ms` and
// the platform's answer: what a granted period does here, or the code of a
// refusal; it names no other platform's call.
std::string timer_period_line(unsigned period_ms, const std::expected<void, int>& outcome);

// A thread-count setting: trimmed, an unsigned decimal with an optional
// leading "+"; none for anything else (absent, empty, signed, a word, an
// overflow).
std::optional<std::uint64_t> parse_thread_count(const std::optional<std::string>& value);
// DASH_BUILD_THREADS: the parsed value or the default, at most 32, 0 -> 1.
unsigned build_threads(const std::optional<std::string>& value, unsigned fallback);

// The runner inputs of a user event (kind 0 and the pumping kinds act on the
// App and give none).
std::vector<RunnerInput> map_user_event(App& app, std::uint64_t kind, std::uint64_t payload);
// The profiler span of a window event ("evt.other" for the unlisted; none
// for a redraw request).
std::optional<std::string_view> span_name(window_loop::WindowEvent::Kind kind);
// The runner input of a window event.
RunnerInput runner_input(const window_loop::WindowEvent& event, WindowId window, std::pair<double, double> cursor,
                         float scale);

struct WindowEntry {
  std::shared_ptr<window_loop::Window> window;
  std::pair<double, double> cursor{0, 0};
  bool focus_on_show = false;
};

// The object the window library calls back; lives for the whole run.
class ShellState final : public window_loop::Handler {
 public:
  ShellState(window_loop::EventLoop& loop, window_loop::WindowAttributes root_attributes, NoticeSink notices,
             std::unique_ptr<App> app, std::function<BootResult(App&, const BootContext&)> boot);

  void new_events(window_loop::StartCause cause) override;
  void resumed() override;
  void window_event(std::uint64_t window_id, const window_loop::WindowEvent& event) override;
  void user_event(std::uint64_t kind, std::uint64_t payload) override;
  void about_to_wait() override;

  void apply_commands();
  void dispatch(const RunnerInput& input, Instant now);

  std::optional<WindowId> root_id;
  std::optional<window_loop::WindowAttributes> root_attributes;
  window_loop::EventProxy proxy;
  std::unique_ptr<Runner> runner;
  NoticeSink notices;
  std::set<WindowId> reported_targets;
  std::unique_ptr<App> pending_app;
  std::map<WindowId, WindowEntry> windows;

 private:
  void notice(const AppNotice& n) { app_notices(notices, n); }
  void place_on_main_display(window_loop::WindowAttributes& attributes, window_loop::PhysicalSize size);
  window_loop::EventLoop& loop_;
  std::function<BootResult(App&, const BootContext&)> boot_;
};

}  // namespace ui_shell::shell
