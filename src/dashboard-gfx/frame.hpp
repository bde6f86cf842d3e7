#pragma once
// The records that cross between the frame thread and the render side: the
// frame packet a window publishes, the commands sent to the host, the notices
// the host sends back, and what a drawn frame reports.
//
// Packets move into the executor; a packet's vertex lists are shared
// buffers that the recycle pool hands back to the viewer once the packet is
// replaced. Nothing here touches the GPU.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-scene/report.hpp"
#include "render-core/mesh.hpp"

namespace dashboard_scene {
struct Scene;  // dashboard-scene/scene.hpp
}

namespace body_picture {
struct BodyPicture;  // body-picture/body_picture.hpp
}

namespace dashboard_gfx {

struct HudRecord;   // hud.hpp
struct DeckPacket;  // deck_packet.hpp

// The 64-bit id of a window as the render side knows it.
using TargetId = std::uint64_t;
using Instant = std::chrono::steady_clock::time_point;
using Vertices = std::vector<render_core::MeshVertex>;

// What the frame builders draw for a window: the stage background and the
// rect renderer's shapes (window coordinates, logical pixels).
struct SceneContent {
  std::array<float, 4> background{0, 0, 0, 1};  // linear RGBA
  float scale = 1.0f;                           // physical pixels per logical pixel
  std::shared_ptr<Vertices> shapes;             // reusable content buffer
};

// A frame's own time stamps (process-clock ms): when the frame thread built
// it, and the earliest user input it answers (absent when it answers none);
// the render loop measures the first present of a generation from them.
struct FrameStamps {
  std::optional<double> clock_ms;
  std::optional<double> input_ms;
};

struct ViewerFrame {
  std::uint64_t generation = 0;
  std::uint32_t width = 0, height = 0;
  FrameStamps stamps;
  // Drawn into the main window's final pass when not empty.
  std::shared_ptr<Vertices> overlay;
  bool fill_cut = false;
  std::uint8_t fill_flag = 0;
  std::uint8_t merge_flags = 0;  // bit 0: the frame wants further frames
  std::uint8_t settled = 0;
  SceneContent scene;
  // The viewer's published scene: when present the frame is recorded from
  // it (cards, stage, overlay layers, the flat dashboard) and `scene`'s
  // shapes are not drawn. Only the render side reads it once published.
  std::shared_ptr<const dashboard_scene::Scene> viewer_scene;
  // The head-up display's text, drawn in the main window's final pass.
  std::shared_ptr<const HudRecord> hud;
  // The window's deck of slides while it covers the viewer (a slide shows
  // or a transition runs); none: the viewer shows alone.
  std::shared_ptr<const DeckPacket> deck;
};

struct SheetFrame {
  std::uint64_t generation = 0;
  std::uint32_t width = 0, height = 0;
  FrameStamps stamps;
  SceneContent scene;
  // A secondary window's body picture: when present it is drawn over the
  // background (layer by layer: rects, quads, images, text) and `scene`'s
  // shapes are not drawn.
  std::shared_ptr<const body_picture::BodyPicture> picture;
};

using FramePacket = std::variant<ViewerFrame, SheetFrame>;

inline std::uint64_t packet_generation(const FramePacket& p) {
  return std::visit([](const auto& f) { return f.generation; }, p);
}
inline std::pair<std::uint32_t, std::uint32_t> packet_size(const FramePacket& p) {
  return std::visit([](const auto& f) { return std::pair{f.width, f.height}; }, p);
}
inline const FrameStamps& packet_stamps(const FramePacket& p) {
  return std::visit([](const auto& f) -> const FrameStamps& { return f.stamps; }, p);
}
inline FrameStamps& packet_stamps(FramePacket& p) {
  return std::visit([](auto& f) -> FrameStamps& { return f.stamps; }, p);
}

struct Label {
  std::string text;
  std::uint32_t value = 0;
};

// A square picture handed to the render side: RGBA bytes, `tag` texels a
// side.
struct ImagePayload {
  std::vector<std::uint8_t> bytes;
  std::uint32_t tag = 0;
};

namespace command {
struct Poke {};
struct SetLabel {
  std::uint64_t key = 0;
  std::shared_ptr<const Label> label;
};
struct RemoveLabel {
  std::uint64_t key = 0;
};
struct DeckSnapshot {};
// Render-side images for the direct records: a square picture by key, and
// its removal. No window target: applied to the shared image table.
struct ImagePut {
  std::uint64_t key = 0;
  std::shared_ptr<const ImagePayload> payload;
};
struct ImageForget {
  std::uint64_t key = 0;
};
struct GoldenReadback {
  TargetId window = 0;
};
}  // namespace command
using HostCommand = std::variant<command::Poke, command::SetLabel, command::RemoveLabel, command::DeckSnapshot,
                                 command::GoldenReadback, command::ImagePut, command::ImageForget>;

struct ReadbackPixels {
  std::vector<std::uint8_t> bytes;  // rows padded to row_pitch
  std::uint32_t width = 0, height = 0;
  std::uint32_t row_pitch = 0;  // a multiple of 256
  bool bgra = false;
};

struct ExtentSummary {
  std::uint64_t id = 0;
  std::uint32_t width = 0, height = 0;
  float density = 0;
  std::uint8_t kind = 0;  // 0 glass, 1 picture
  bool retarget_pending = false;
  friend bool operator==(const ExtentSummary&, const ExtentSummary&) = default;
};

struct ExecutorInfo {
  std::uint32_t sample_count = 4;
  std::uint32_t max_texture_2d = 0;
  bool ready = true;
  bool gpu_timing = false;
};

// The GPU clock's per-frame answer (spans in milliseconds, by pass name).
struct GpuTiming {
  std::vector<std::pair<std::string, double>> spans_ms;
};

// One card record of a dashboard frame: its key, its current texture and
// the one being rastered (texels; 0 when none is pending), its last raster
// time, whether it has been shown, whether a spare texture is pending.
struct CardSummary {
  std::uint64_t key = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t raster_width = 0, raster_height = 0;
  float last_raster_ms = 0;
  bool resident = false;
  bool spare_pending = false;
  friend bool operator==(const CardSummary&, const CardSummary&) = default;
};

// What the frame builders report about their recording.
struct FrameResult {
  std::array<std::vector<std::uint32_t>, 4> stats;  // per layer: vertex counts, ...
  std::uint32_t draws = 0;
  std::uint32_t vertices = 0;
  std::optional<std::string> live_animation;
  bool landable = false;      // flag 1
  bool work_pending = false;  // flag 2
  bool more_pending = false;  // flag 3
  // The labels (key, value) the frame showed; the render loop passes on
  // those it has not reported before.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> labels;
  // A dashboard frame's pictures: the previews rastered (their keys only
  // when one was), the card pictures and previews rastered, the raster
  // phase's time; one summary per card record, the records with a spare
  // texture pending, the panel raster targets; the op records built and
  // the flat dashboard's build time since the previous frame read them.
  std::vector<std::uint64_t> preview_keys;
  std::uint32_t cards_rastered = 0, previews_rastered = 0;
  float raster_ms = 0;
  std::vector<CardSummary> cards;
  std::uint32_t spare_pending = 0;
  std::uint32_t raster_targets = 0;
  std::uint64_t op_builds = 0;
  double build_ms = 0;
  std::uint32_t deck_recorded = 0;
  // What the viewer's periodic line prints of this frame (rebuilds, the
  // picture path's rasters, op builds; the main window's frames add the
  // glyph atlas's figures).
  dashboard_scene::RenderFigures figures;
};

inline constexpr std::array<const char*, 10> kChannelNames = {"spin",     "poses", "curve", "sel",   "presence",
                                                               "flip",     "birth", "pill",  "ghost", "flight"};

// What the render thread's loop writes into each frame report about the
// pacing of that draw (sums since the previous report, then reset).
struct PacingBlock {
  float gap_ms = 0;
  bool late = false, lost = false;
  bool new_content = false, not_fresh = false;
  bool reason_timer = false, reason_landed = false, reason_retry = false;
  std::uint32_t recycled = 0, refused = 0, occluded_skips = 0;
  std::uint32_t published = 0, sent = 0, poked = 0, ops_pushed = 0;
  std::optional<float> gpu_total_max;
  std::uint32_t missed = 0;
  // The first present of a generation: since its arrival, and since the
  // frame's own stamps (built, and the input it answers).
  std::optional<double> first_present_age_ms;
  std::optional<float> present_since_built_ms, present_since_input_ms;
  float age_ms = 0;                            // since the frame arrived, at least 0
  std::optional<float> acquire_cost_ms, acquire_residual_ms;
  bool acquire_locked = false;
  std::optional<float> raw_phase_ms;
  bool saturated = false;  // predicted saturated 60 or more times in a row
  std::optional<float> timer_slop_ms, timer_slop_max_ms;
  std::optional<std::uint32_t> intervals_since_present;
  bool stuck = false;
  // The labels the frame showed that no earlier report listed.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> new_labels;
};

struct FrameReport {
  bool drawn = false;
  std::optional<PacingBlock> pacing;  // threaded arm only
  FrameResult builder;
  std::optional<GpuTiming> gpu_timing;
  std::array<std::uint32_t, 10> channel_tally{};
  float record_ms = 0, acquire_ms = 0, total_ms = 0;
  bool submitted_unpresented = false;
  std::uint32_t deck_snapshots = 0;
  std::uint32_t clock_skipped = 0, clock_invalid = 0, clock_overlong = 0;
  std::uint32_t recycled = 0, dropped = 0;
  bool presented = false;
  bool deck_snapshot_drawn = false;
  std::uint64_t deck_snapshot_key = 0;
  std::uint32_t deck_snapshot_width = 0, deck_snapshot_height = 0;  // pixels
  // A read-back was asked for but this frame still owed glyphs or records:
  // the request stays for a later frame.
  bool readback_postponed = false;
};

// A pair of instants, set only when both ends were taken.
using Span = std::optional<std::pair<Instant, Instant>>;

struct FrameTimings {
  std::string acquire_kind;  // "guard", "late" or empty
  Span acquire, finish, submit, register_serial, present;
};

// The timing block of a `Timing` notice (accumulated per window).
struct TimingBlock {
  float record_ms = 0, acquire_ms = 0, total_ms = 0;
  std::optional<GpuTiming> gpu;
  std::uint32_t recycled = 0, dropped = 0;
  bool presented = false;
  std::uint32_t failed_acquires = 0;  // frames whose late acquire failed
  std::uint32_t pending = 0;          // non-zero while the builders owe work
  std::uint32_t frames = 0;           // reports folded into this block
  // The scene's animation channels the frames drew, per channel
  // (kChannelNames order); merged blocks add them up.
  std::array<std::uint32_t, 10> channel_tally{};
  // The window's GPU clock counters (skipped, invalid and overlong frames),
  // running totals that never fall: merged blocks keep the highest.
  std::uint32_t clock_skipped = 0, clock_invalid = 0, clock_overlong = 0;
  // The render loop's pacing block of the newest frame; merged blocks keep
  // every newly shown label.
  std::optional<PacingBlock> pacing;
};

namespace notice {
struct Presented {
  TargetId window = 0;
  double before_ms = 0, after_ms = 0;
  std::uint64_t generation = 0;
  bool first = false;
};
struct Stats {
  std::array<std::vector<std::uint32_t>, 4> stats;
  TargetId window = 0;
  bool busy = false;
  dashboard_scene::RenderFigures figures;  // summed when notices merge
};
struct DeckSnapshotDone {
  TargetId window = 0;
  std::uint64_t key = 0;
  std::uint32_t width = 0, height = 0;  // the capture's pixel size
};
struct Readback {
  std::optional<ReadbackPixels> pixels;
  TargetId window = 0;
};
struct Timing {
  TimingBlock block;
  TargetId window = 0;
};
struct Blocked {
  TargetId window = 0;
  std::uint8_t reason = 0;  // 0: a failed acquire left a retry pending; 1: occluded (OR-ed when merged)
};
}  // namespace notice
using RenderNotice =
    std::variant<notice::Presented, notice::Stats, notice::DeckSnapshotDone, notice::Readback, notice::Timing, notice::Blocked>;

}  // namespace dashboard_gfx
