#pragma once
// app-loop: the application's per-window frame and its answers to render
// notices, between the window runner and the render executor.
//
// `FrameHooks` implements the runner's frame hooks: `window_frame` builds a
// window's frame description and, only when it changed, a frame packet;
// `handle_render_event` answers each render notice (presentations, blocked
// windows, read-backs at once; the rest wait in `pending_notices` for their
// window's next frame); `frame_tail` closes a redraw and runs the
// application's `after_input`. A secondary window's `presented` says that
// the last picture it built is on the screen, finished: the present of
// that picture's generation sets it (unless that frame still owed the
// builders' work), and only its next packet or its hiding clears it
// (frames that build nothing leave it as it was). Until the
// viewer and the window bodies exist a root window's frame is the window's
// dashboard viewer (`RootViewer`, the application's) recorded into the
// viewer's scene, or, for a window without
// one, the stage (background and rect-renderer shapes) at the window's size;
// with DASH_HUD the head-up display's text is laid out here and shared
// read-only with the render side. Secondary windows, having no body, build
// none. Frame thread only; nothing here waits for the
// GPU (glyphs the render side does not hold yet only keep the window
// drawing).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app-loop/frame_perf.hpp"
#include "app-loop/root_ports.hpp"
#include "app-loop/frame_stats.hpp"
#include "app-loop/frame_steps.hpp"
#include "dashboard-scene/scene.hpp"
#include "dashboard-gfx/frame.hpp"
#include "text-engine/font_system.hpp"
#include "ui-paint/text_painter.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/notices.hpp"
#include "ui-shell/wrapper.hpp"

// The render side's records behind the shell's boxes.
namespace ui_shell {
struct FramePacket {
  dashboard_gfx::FramePacket packet;
};
struct RenderNotice {
  dashboard_gfx::RenderNotice notice;
};
}  // namespace ui_shell

// The render side's executor and its boot settings: named here, defined in
// dashboard-gfx/exec.hpp and host.hpp (the renderer), which only the files
// that boot or drive the executor include; the HUD's record likewise
// (hud.hpp).
namespace dashboard_gfx {
class ExecutorHandle;
struct RenderConfig;
struct HudRecord;
}  // namespace dashboard_gfx

namespace app_loop {

class MemoryReport;

using ui_shell::Instant;
using ui_shell::WindowId;

// A root window's frame description (what decides whether a frame is
// built): compared field by field, floats exactly, NaN always differing.
struct FrameDescription {
  WindowId window = 0;
  std::uint32_t width = 0, height = 0;
  float scale = 1.0f;
  bool repaint = false;
  bool owed = false;
  std::uint64_t hud_revision = 0;  // 0: no HUD
  // The viewer's scene in its comparable form (none: the stand-in stage).
  std::optional<dashboard_scene::SceneDescriptor> scene;
};
// Adopts `next` into `last` (copied only when it differs, into the storage
// `last` already holds); true when a new frame must be built (a field
// differs, there was no last description, or a force flag is set).
bool merge_description(std::optional<FrameDescription>& last, const FrameDescription& next, bool force_active,
                       bool force_backlog, bool force_readback);
// True when a frame of `next` would draw the picture one of `last` drew:
// they differ at most in what only says that more frames follow (the
// repaint and owed marks, the scene's more-frames flag) and in the scene's
// recording counters, none of which the render side draws; with `now_ms`
// (the process-clock instant `next` was built at), also in a card's label
// springs that have both come to rest by then on the same target. `last`
// is a copy the caller gives up.
bool draws_like(FrameDescription last, const FrameDescription& next, std::optional<double> now_ms = std::nullopt);

// A root window's frame report, from its frame to the next frame tail.
struct FrameReport {
  bool carried_owe = false;
  float dt_ms = 0;
  float since_update_ms = 0;
  float since_publish_ms = 0;
  Instant frame_start{};
  // The main window's wait from its first redraw request to this frame.
  std::optional<float> request_latency;
  std::uint32_t dashboards = 0;
  bool flat = false;         // the viewer settled in its flat mode
  bool report_seen = false;  // a frame was built
  bool report_inline = false;
  bool report_stats = false;
  bool report_other = false;
  std::optional<std::uint8_t> blocked;
  std::optional<dashboard_gfx::TimingBlock> timing;
  // The milliseconds this frame's injected stall slept (DASH_STALL_MS).
  float stall_ms = 0;
  // The deck's slide pictures this frame had to allocate (none recycled).
  std::uint32_t records_allocated = 0;
  // With the performance report on: the milliseconds the viewer took to
  // record its scene, and the instant the frame was built, from which the
  // tail times the publish that followed.
  float encode_ms = 0;
  std::optional<Instant> built_at;
};

// The head-up display of a root window: its switch, the frame rate sampled
// at most every 0.25 s, and the text painted last (kept while unchanged).
struct HudState {
  bool on = false;
  float fps = 0, ms = 0;
  std::uint32_t frames = 0;  // since the last sample
  std::optional<Instant> sample;
  ui_paint::TextPainter painter;
  std::string text;
  float box[4] = {0, 0, 0, 0};
  std::uint32_t colour = 0;
  std::array<float, 4> backing_colour{};
  std::shared_ptr<const dashboard_gfx::HudRecord> record;
  // The opaque backing under the lines (drawn in the same final pass, just
  // before them); none when the window gives the line no place.
  std::shared_ptr<dashboard_gfx::Vertices> backing;
};

// The HUD's mode line (its inputs: root_ports.hpp).
std::string hud_mode_line(const HudModeInputs& in);
// The two HUD lines.
std::string hud_text(float fps, float ms, std::string_view mode_line, bool vsync, std::string_view status);
// DASH_HUD: on when set to anything but "0".
bool hud_requested(const char* value);

inline constexpr float kHudBoxHeight = 64;
inline constexpr float kHudFontSize = 12;
inline constexpr float kHudLineHeight = 16;
inline constexpr std::uint32_t kHudColour = 0xFFE6E9EF;
// The lines' inset from the box's left edge and around them on the backing.
inline constexpr float kHudInset = 8;

struct RootFrameState {
  std::optional<Instant> last_update;
  bool owed_pending = false;
  bool dirty_once = false;
  std::optional<FrameDescription> last_description;
  // The description being built, kept between frames so that an idle
  // window's snapshot reuses its lists instead of allocating new ones.
  FrameDescription next_description;
  std::optional<FrameReport> frame_report;
  std::optional<Instant> last_publish;
  FrameTotals totals;
  // The render side reported work still owed for this window (glyphs not
  // resident yet): the window keeps building frames until it clears.
  bool content_owed = false;
  HudState hud;
};

// A root window's viewer flags that the frame loop reads: direct drawing,
// and either render backlog.
struct RenderFlags {
  bool direct = false;
  bool backlog = false;
  bool any() const { return direct || backlog; }
};
RenderFlags render_flags(const RootViewer* viewer);
// A root window blocked before its inline frame reported: with a flag set,
// counts "live.viewer.direct" (direct drawing) or
// "live.viewer.render_backlog", and answers 1 (the window owes a frame)
// when a backlog is left and the executor is not threaded; 0 otherwise.
// Direct drawing alone owes nothing: it is how the window draws, and
// owing for it would keep every window drawing forever.
std::uint8_t note_backlog(const RootViewer* viewer, bool threaded);

// Adds one frame result into the window's totals: the builders' counts,
// the timing block's amounts (its states replace the held ones, the pending
// word becoming the window's owed content), and a deck capture that landed
// (kept in the window, and handed to the deck, which starts a navigation
// waiting for it), and the render side's figures handed to the window's
// viewer for its periodic line.
void accumulate_frame_stats(RootFrameState& st, RootDeck* deck, const FrameStats& stats,
                            RootViewer* viewer = nullptr);

class FrameHooks : public ui_shell::AppHooks {
 public:
  FrameHooks(std::shared_ptr<dashboard_gfx::ExecutorHandle> executor, std::shared_ptr<ui_shell::PerfRecord> perf_record);

  ui_shell::WindowFrame window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) override;
  ui_shell::EventOutcome handle_render_event(ui_shell::App& app, WindowId window,
                                             const ui_shell::NoticeBox& notice) override;
  void frame_tail(ui_shell::App& app, WindowId window, std::uint8_t outcome) override;

  ui_shell::WindowFrame update_viewer(ui_shell::App& app, ui_shell::RootWindow& root, std::size_t extra_roots, float dt);
  // The root window's viewer; none draws the stand-in stage.
  virtual RootViewer* root_viewer(ui_shell::App& app, ui_shell::RootWindow& root) { return nullptr; }
  // The root window's deck of slides; none for a window without one.
  virtual RootDeck* root_deck(ui_shell::App& app, ui_shell::RootWindow& root) { return nullptr; }
  // A scripted run asked for a read-back of this root window's next frame.
  virtual bool wants_readback(ui_shell::App& app, ui_shell::RootWindow& root) { return false; }
  // A read-back of root window `window`'s next frame asked besides the
  // scripted run's own (a capture of a satellite window); the next frame is
  // built even when nothing changed, and its pixels reach `on_readback`.
  void request_readback(WindowId window) { commands_.push_back(RenderCommand{window, true, std::nullopt}); }
  // The phase loop's switch (DASH_PHASE_LOOP, read at boot).
  virtual bool phase_loop(const ui_shell::App& app) const { return false; }
  // The injected stall's milliseconds (DASH_STALL_MS, read at boot): every
  // 30th frame of the deck's window sleeps that long. None or 0: no stall.
  virtual std::optional<std::uint64_t> stall_ms(const ui_shell::App& app) const { return std::nullopt; }
  // How a stall sleeps; tests count instead of sleeping. Set before the
  // first frame.
  std::function<void(std::chrono::milliseconds)> stall_sleep;
  // A window that is gone: its pending render notices and its frame state
  // go with it.
  void forget_window(ui_shell::App& app, WindowId window) override;
  // Before a scripted run's step: the main window's waiting render notices
  // fold into its frame record, as its next frame would fold them, so the
  // step's settle probe sees the render side as it stands.
  void fold_main_notices_for_golden(ui_shell::App& app) override;

  // The scripted run's read-back receiver (golden_readback); none drops it.
  std::function<void(WindowId, float scale, const dashboard_gfx::notice::Readback&)> on_readback;

  // The HUD: its switch for new root windows (DASH_HUD), the vsync setting
  // it shows, and the fonts its text is shaped with (none: no text).
  bool hud_on = false;
  bool vsync = true;
  std::unique_ptr<text_engine::FontSystem> fonts;

  // Notices waiting for their window's next frame, in arrival order.
  std::vector<std::pair<WindowId, dashboard_gfx::RenderNotice>> pending_notices;
  RootFrameState& root_state(WindowId window);

  // The instant (process-clock ms, the clock the render loop reads) of the
  // earliest user input a window has not answered yet. The input handling
  // notes it for every window the input asked to redraw (a later input
  // keeps the earlier instant); the window's next frame takes it, and the
  // packet that frame builds carries it, so the render side can time input
  // to present. A frame that builds no packet answers the input with
  // nothing new: the instant is dropped.
  void note_input(WindowId window, double at_ms);
  std::optional<double> take_input(WindowId window);
  // Scratch of the input handling: each window's redraw asks before an
  // input (reasons pushed, a frame owed), so that it sees which windows the
  // input asked to redraw.
  std::vector<std::pair<WindowId, std::size_t>> reasons_before;

 private:
  bool threaded(const ui_shell::App& app) const { return app.init && app.init->executor_threaded; }
  // The window's frame and packet, before the input instant is stamped.
  ui_shell::WindowFrame build_frame(ui_shell::App& app, const ui_shell::FrameRequest& request);
  void paint_hud(RootFrameState& st, std::size_t extra_roots, float logical_w, float logical_h, RootViewer* viewer,
                 const RootDeck* deck);

  std::shared_ptr<dashboard_gfx::ExecutorHandle> executor_;
  std::shared_ptr<ui_shell::PerfRecord> perf_record_;
  // The render commands for the windows' next frames (read-backs, the
  // unanswered inputs' instants); a few windows at most.
  RenderCommands commands_;
  // The commands the frame being built took (from `window_frame` to its end).
  std::optional<RenderCommand> frame_command_;
  // The phase loop's items, kept between frames.
  std::vector<std::uint64_t> phase_items_;
  // The deck window's stall counter, made at its first frame with a stall
  // setting (the setting is the boot's: it does not change in a run).
  std::optional<StallInjector> stall_;

 public:
  // The frame-thread performance report (DASH_PERF=1); none while off.
  std::shared_ptr<FramePerf> frame_perf;
  // The running total of pool results that replaced one their owner had not
  // adopted yet (the feeds' mailboxes), which the application sums in each
  // frame of the main window; the report's "mailboxes {} dropped".
  std::uint64_t mailboxes_replaced = 0;
  // How long after a root window's first published frame the report's
  // memory line is written (memory_report.hpp); the application sets it at
  // the end of its boot when `frame_perf` is on. None: no line.
  std::optional<std::chrono::milliseconds> memory_line_delay;
  // The line, waiting for its moment: made at that first frame, whose
  // drawing makes the windows' targets and the cards' records the line
  // counts. Counted from the boot instead, a slow build (a sanitizer's)
  // wrote it before the first frame and reported no card records.
  std::shared_ptr<MemoryReport> memory_report;

 private:
  std::unordered_map<WindowId, RootFrameState> roots_;
};

// Builds the frame hooks over the executor and the performance record; the
// application passes its own subclass.
using MakeFrameHooks = std::function<std::unique_ptr<FrameHooks>(std::shared_ptr<dashboard_gfx::ExecutorHandle>,
                                                                 std::shared_ptr<ui_shell::PerfRecord>)>;

// Boots the render side on the main window of a booted App (the boot record
// `base` from the shell's first resume): spawns the executor, installs the
// frame hooks (`make_hooks`, or plain `FrameHooks` without it) and the boot
// record, and answers `base` with the executor.
ui_shell::shell::BootResult attach_render(ui_shell::App& app, const ui_shell::shell::BootContext& context,
                                          ui_shell::shell::BootResult base, const dashboard_gfx::RenderConfig& config,
                                          std::shared_ptr<ui_shell::PerfRecord> perf_record = nullptr,
                                          const MakeFrameHooks& make_hooks = {});

}  // namespace app_loop
