#pragma once
// The render side's figures of a window's frames, as they are summed when
// the frames' notices merge (the executor's per-window queue, then the frame
// thread's drain); and the formatters of the "[perf] render" line's pieces.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dashboard_scene {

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
  // The browser previews rastered, one placement per preview key in the
  // order first rastered: the texels drawn and wanted and the raster's time
  // (a preview rastered again takes its newest figures in its place).
  std::vector<CardPlacement> previews;

  void add(const RenderFigures& newer);
  friend bool operator==(const RenderFigures&, const RenderFigures&) = default;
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
