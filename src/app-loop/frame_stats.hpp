#pragma once
// What passes between a root window's frame and the render executor beside
// the frame packet: the render commands queued for a window's next frame
// (split out of the one queue when that frame is built), and the render
// results of its past frames folded into one `FrameStats` (from the
// notices waiting for the window) before they are added to its totals.
//
// Frame thread only. The queue is short (a few windows, a command or two
// each) and is split in place: building a frame allocates nothing here.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "ui-shell/app.hpp"

namespace app_loop {

// A command for one root window's next frame: read that frame back (a
// capture of the window), and the process-clock instant (ms) of the
// earliest input the frame answers (its packet carries it, so the render
// side can time input to present).
struct RenderCommand {
  ui_shell::WindowId target = 0;
  bool readback = false;
  std::optional<double> input_ms;
};
// Two commands for one target as one: a read-back asked by either stays
// asked; the earlier input stays, since the frame answers every input
// since the first one it has not answered.
void merge_commands(RenderCommand& into, const RenderCommand& next);

// The queue of render commands in the order they were asked. An empty
// entry ends what the queue holds: entries after it are dropped.
using RenderCommands = std::vector<std::optional<RenderCommand>>;

// Takes the commands addressed to `target` out of `commands` (in order,
// up to the first empty entry), folded into one; `commands` keeps every
// other command in order and nothing from the first empty entry on.
// Answers the merged command, or none when the target had none.
std::optional<RenderCommand> split_target_commands(RenderCommands& commands, ui_shell::WindowId target);

// Running totals of a root window's frames, folded from its notices: the
// amounts are added up; `latest` holds the states of the newest report.
struct FrameTotals {
  std::uint64_t frames = 0;
  std::uint64_t vertices = 0;
  std::uint64_t recycled = 0;
  std::uint64_t dropped = 0;
  std::uint64_t failed_acquires = 0;
  std::uint64_t deck_pictures = 0;  // slide pictures newly allocated
  double record_ms = 0, acquire_ms = 0, total_ms = 0;
  struct Latest {
    bool presented = false;
    std::uint32_t pending = 0;  // non-zero while the render side owes work
    std::optional<dashboard_gfx::GpuTiming> gpu;
    // The GPU clock's counters as last reported (running totals: skipped,
    // invalid and overlong frames); a frame that brought no report keeps them.
    std::uint32_t clock_skipped = 0, clock_invalid = 0, clock_overlong = 0;
  } latest;
  // The pixel size of the deck's last capture that landed.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> deck_capture;
};

// One or more frames' render results for a root window: the builders'
// per-layer counts, the timing block (amounts added up, states of the
// newest), and the deck's capture when one landed (its pixel size).
struct FrameStats {
  std::optional<std::array<std::vector<std::uint32_t>, 4>> counts;
  std::optional<dashboard_gfx::TimingBlock> timing;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> deck_capture;
  // The render side's figures for the viewer's periodic line, summed.
  std::optional<dashboard_scene::RenderFigures> figures;
};
// Folds one notice into `stats` (Stats, Timing and DeckSnapshotDone; any
// other notice is not a frame result); true when it was one.
bool fold_notice(FrameStats& stats, const dashboard_gfx::RenderNotice& notice);
// Takes `window`'s notices out of `pending` (the rest stay, in order) and
// folds its frame results into one record.
FrameStats collect_frame_stats(std::vector<std::pair<ui_shell::WindowId, dashboard_gfx::RenderNotice>>& pending,
                               ui_shell::WindowId window);

}  // namespace app_loop
