#pragma once
// Render reports: what the render side tells the frame thread about each
// window's frames, coalesced per window so that a drain handles at most six
// reports however many frames were drawn; and the formatters of the
// "[perf] render" line's pieces.
//
// A pending record is owned by whichever thread holds it (the executor's
// per-window queue, then the frame thread's drain); nothing is shared.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dashboard_scene {

// The Statistics payload, grouped by merge rule.
struct RenderWindowStats {
  // Latest wins (an absent newer value leaves the pending one).
  std::array<std::optional<std::uint32_t>, 6> latest{};
  std::optional<std::uint32_t> latest_after;
  std::optional<std::array<std::uint32_t, 4>> latest_record;  // absent: first word 2
  // Larger of the present values.
  std::optional<float> max_a, max_b;
  // Added.
  std::uint32_t counter = 0;
  std::array<std::uint32_t, 2> pair{};
  std::array<std::uint32_t, 4> quad{};
  std::array<float, 4> sums{};
  // Replaced by the newer.
  std::array<std::uint64_t, 2> snapshots{};
  std::array<std::uint64_t, 2> wide{};  // one 128-bit value, low then high
  // Each report counts as at least one frame.
  std::uint32_t frames_merged = 0;
  // Each side counts at least one when its flag is set.
  std::array<std::uint32_t, 2> flagged{};
  std::array<bool, 2> flagged_set{};
  // OR-ed.
  std::array<bool, 4> flags{};

  void merge(const RenderWindowStats& newer);
  friend bool operator==(const RenderWindowStats&, const RenderWindowStats&) = default;
};

struct CardPlacement {
  std::uint64_t id = 0;
  std::array<std::uint32_t, 4> texels{};  // measured w, h; target w, h
  float raster_ms = 0;
  std::uint8_t flag_a = 0, flag_b = 0;
  std::uint16_t extra = 0;
  friend bool operator==(const CardPlacement&, const CardPlacement&) = default;
};

// The render side's figures of one window's frames that the viewer's
// periodic "[viewer] direct:" line prints. Counts and times add up over
// the frames they cover until the viewer takes them; the glyph atlas's
// sides, resident cells and parked glyphs are as last seen (the atlas is
// stepped by the main window's frames only, which alone carry them).
struct RenderFigures {
  std::uint32_t rebuilds = 0;     // content records rebuilt
  std::uint32_t deferred = 0;     // content rebuilds over the rebuild cap, left for a later frame
  std::uint32_t lod_rasters = 0;  // card pictures rastered (the picture path)
  float lod_ms = 0;
  std::uint32_t thumbnails = 0;   // browser preview pictures rastered
  std::uint32_t flat_builds = 0;  // op records built from draw lists
  float flat_build_ms = 0;
  std::uint32_t rung_misses = 0;  // glyph lookups sent to the rasteriser
  std::uint32_t glyphs_landed = 0;
  float worker_us = 0;            // the raster worker's time for the landed glyphs
  bool atlas_seen = false;        // the atlas figures below were read
  std::uint32_t mask_side = 0, colour_side = 0;
  std::uint64_t cells = 0;        // glyphs and images resident
  std::uint32_t evictions = 0;    // eviction passes that freed room
  std::uint64_t parked = 0;       // glyphs waiting for room
  std::uint32_t refused = 0;
  // The browser previews rastered, by preview key, in raster order: the
  // texels drawn and wanted and the raster's time.
  std::vector<CardPlacement> previews;

  void add(const RenderFigures& newer);
  friend bool operator==(const RenderFigures&, const RenderFigures&) = default;
};

namespace report {
struct Value {
  std::array<std::uint64_t, 2> value{};
  std::uint64_t word = 0;
  std::uint8_t flag = 0;
};
struct Text {
  std::string text;
  std::array<std::uint8_t, 8> bytes{};
  std::uint64_t word = 0;
};
struct Placements {
  std::vector<CardPlacement> cards;     // keyed by card id
  std::vector<CardPlacement> previews;  // keyed by dashboard id
  std::vector<std::pair<std::uint64_t, std::uint32_t>> requests;
  std::vector<std::uint64_t> values;
  bool flag = false;
};
struct Mark {
  std::uint64_t value = 0;
};
struct Statistics {
  RenderWindowStats stats;
};
struct Flag {
  std::uint8_t flag = 0;
};
}  // namespace report

using ReportPayload =
    std::variant<report::Value, report::Text, report::Placements, report::Mark, report::Statistics, report::Flag>;

struct RenderReport {
  std::uint64_t window = 0;
  ReportPayload payload;

  // One window's pending reports, a slot per kind.
  struct Pending {
    std::optional<report::Value> value;
    std::optional<report::Text> text;
    std::optional<report::Placements> placements;
    std::optional<report::Mark> mark;
    bool mark_present = false;
    std::optional<report::Statistics> statistics;
    std::optional<report::Flag> flag;
  };

  static void merge_into(Pending& pending, RenderReport&& newer);
  // Value, Text, Placements, Mark, Statistics, Flag; empty slots skipped;
  // the record is left empty.
  static std::vector<RenderReport> flush(Pending& pending, std::uint64_t window);
  // For a window the executor adds: Placements from the lists, Mark when the
  // second flag is set, Statistics copied; all stamped with `window`.
  static std::vector<RenderReport> pending_for(std::uint64_t window, const report::Placements& lists,
                                               std::optional<std::uint64_t> mark, const RenderWindowStats& stats);
};

// Formatters of the render line's pieces.
std::string fmt_rate(bool present, double sum, double max, std::uint32_t count);
std::string fmt_pair(double sum, double max, std::uint32_t count);
std::string fmt_pair_saturated(double sum, double max, std::uint32_t count, bool saturated);
std::string fmt_lead(double sum, double max, std::uint32_t count);
std::string fmt_phase_delta(const std::array<std::uint64_t, 3>& now, const std::array<std::uint64_t, 3>& before);
std::string describe_wakes(const std::array<std::uint64_t, 10>& counts);
std::string fmt_overlay_stat(double cyl_sum, double cyl_max, std::uint32_t cyl_count, double ovl_sum, double ovl_max,
                             std::uint32_t ovl_count);

}  // namespace dashboard_scene
