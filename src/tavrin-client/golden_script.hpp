#pragma once
// The scripted golden run: the ticks that wait for the main window to
// settle, the acts performed one per settle, the frames a running scene
// runs or a hold waits, the read-back of one frame and its PNG file.
//
// Everything runs on the frame thread: the shell's frame tick steps the
// run (`ScriptedGolden::tick`), the root frame hands each frame to
// `golden::on_frame`, and the read-back reaches `golden_readback`. A step
// whose target is missing ends the process with exit code 3; a capture
// that could not be read or written still ends the run, without a path.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dashboard-gfx/frame.hpp"
#include "tavrin-client/golden_run.hpp"
#include "ui-shell/app.hpp"

namespace dashboard {
struct ScriptRecord;
}

namespace tavrin_client {

// What the frame tick reports to the run every tick.
struct GoldenReport {
  std::uint64_t content_pending = 0;
  std::uint64_t cuts_pending = 0;
  std::uint64_t revision = 0;
  std::uint64_t activity = 0;
  std::uint64_t dashboards = 0;
  bool viewer_dirty = false;
  bool app_busy = false;
  bool animating = false;
  bool dashboard_busy = false;
  // Not part of quiet: what the main window's frame loop waits on, printed
  // with the periodic tick line.
  bool awaiting_present = false;
  bool frames_refused = false;
};

// The ticks a run has to settle. An instrumented build (the sanitizers)
// runs the workers that record cards and make panes several times slower,
// while the frame thread, which allocates nothing on an unchanged frame,
// ticks at nearly its usual pace: its runs get three times the ticks, as
// its tests get three times the time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::uint32_t kTimeoutTicks = 3 * 7200;
#else
inline constexpr std::uint32_t kTimeoutTicks = 7200;
#endif
inline constexpr std::uint32_t kSettleTicks = 30;

namespace golden {

using Instant = std::chrono::steady_clock::time_point;

// One tick of the run at `now` (`grid`: the fixed clock's step count, none
// when the clock is not fixed); answers the step to perform. Writes the
// progress and state lines to standard error.
GoldenStep tick(GoldenRun& run, const GoldenReport& report, Instant now, std::optional<std::uint64_t> grid);
// After a frame of a root window: counts the running and held frames.
GoldenStep on_frame(GoldenRun& run, std::optional<std::uint64_t> grid);
// Leaves the current act: the next act, the running step, the hold or the
// dump.
GoldenStep advance(GoldenRun& run, std::uint64_t act, std::optional<std::uint64_t> grid);
GoldenStep finish(GoldenRun& run, std::optional<std::uint64_t> grid);

// Writes an opaque 8-bit RGBA PNG of `width` x `height` from read-back rows
// `row_pitch` bytes apart (BGRA swapped to RGBA). An error text when the
// buffer is too short or the file cannot be written.
std::optional<std::string> write_png(const std::string& path, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t row_pitch, bool bgra, std::span<const std::uint8_t> bytes);

// Whether the main window's next frame steps the fixed clock: not while the
// capture's frame waits for its cards and panes, nor while its read-back is
// on its way. The render side holds a read-back back while a frame still
// owes glyphs (a stand-in raster drawn while the right one is made), and
// the frames either wait through must show the instant of the capture's
// frame, or a running scene on a loaded machine would be captured a few
// frames further into its animation.
bool clock_steps(const GoldenRun& run);

// The report of the shell's settle probe.
GoldenReport report_of(const ui_shell::SettleProbe& probe);

// The dump's line for one recording of the main viewer (a card's preview or
// "<flat>"), its title escaped and capped.
std::string record_line(const dashboard::ScriptRecord& record);

}  // namespace golden

// Performs one step on the App (nothing before the boot). A failing step
// logs "[golden] FAILED: {why}" and ends the process with exit code 3.
void golden_step_input(ui_shell::App& app, const GoldenStep& step);
// The read-back of `target` at `scale`: written as the run's PNG.
void golden_readback(ui_shell::App& app, std::uint64_t target, float scale,
                     const std::optional<dashboard_gfx::ReadbackPixels>& frame);

// The process's exit code after the event loop: 3 when a scripted run
// ended without writing its capture, else 0.
int golden_exit_code();

// The run whose scene captures `window` (the inspector's or the editor's)
// while that capture is asked for and its read-back not yet sent; none
// otherwise.
GoldenRun* secondary_capture(ui_shell::App& app, GoldenScene::Window window);
// Asks the render side for the read-back of that window's next frame.
bool send_secondary_readback(ui_shell::App& app, GoldenRun& run, std::uint64_t window_id);

// The run as the shell's frame tick sees it, over the application's record.
class ScriptedGolden final : public ui_shell::GoldenRun {
 public:
  explicit ScriptedGolden(tavrin_client::GoldenRun& run) : run_(run) {}
  bool done() const override { return run_.captured; }
  std::optional<std::string> result_text() const override { return run_.last_written_path; }
  std::optional<ui_shell::Instant> next_step() const override { return run_.deadline; }
  int scene_index() const override { return run_.scene; }
  void tick(ui_shell::App& app, const ui_shell::SettleProbe& probe, ui_shell::Instant now) override;

 private:
  tavrin_client::GoldenRun& run_;
};

}  // namespace tavrin_client
