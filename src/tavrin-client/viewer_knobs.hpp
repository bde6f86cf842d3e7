#pragma once
// Viewer and rendering settings from the environment (DASH_*).
//
// The boot gathers these into `ViewerKnobs` for the viewer and the render
// core, and hands the four single settings over one by one. Each reader has
// its own rule (trimmed or not, which words count); an unusable value gives
// the default without a message. What the viewer does with them is its own.
#include <array>
#include <cstdint>
#include <optional>

#include "os/env.hpp"

namespace tavrin_client {

// The seven A/B skips of a measurement run, in this order.
inline constexpr std::array<const char*, 7> kAbSkipNames = {"nofar",  "notext",     "norects", "noground",
                                                            "noband", "novignette", "nopills"};

struct ViewerKnobs {
  std::optional<std::uint32_t> texture_cap;  // DASH_TEX_MAX
  std::uint64_t rebuild_cap = 3;             // the boot may replace it (DASH_REBUILD_CAP)
  std::uint64_t lod_k = 8;                   // DASH_LOD_K
  std::uint64_t lod_g = 3;                   // DASH_LOD_G
  float lod_ms = 6.0f;                       // DASH_LOD_MS
  bool perf = false;                         // DASH_PERF, the render core's copy
  bool perf_report = false;                  // DASH_PERF, the frame loop's copy
  bool gpu_bracket_scratch = false;          // DASH_GPU_BRACKET=scratch
  std::array<bool, 7> ab_skips{};            // filled by the boot from DASH_AB (kAbSkipNames order)
  bool fixed_clock = false;                  // filled by the boot (golden runs)
  std::optional<double> frame_step;          // filled by the boot
  // Two render-core values that start at 1 and that no setting changes.
  std::uint32_t core_unit = 1;
  bool core_switch = true;
};

ViewerKnobs viewer_knobs_from_env(const os::Env& env);

// DASH_FILL trimmed, case-folded, exactly "legacy".
bool env_fill_legacy(const os::Env& env);
// DASH_CUT_SLOW_MS trimmed; finite and not negative, else 8.0.
float env_cut_slow_ms(const os::Env& env);
// DASH_DIRECT_DRAW: false (the picture path) for "0" or "picture" after
// trimming and case folding; true otherwise, unset and empty included.
bool env_direct_draw(const os::Env& env);
// Whether cuts are recorded inline: always without a pool; with one only when
// DASH_CUTS trimmed reads "inline" in any case.
bool env_cuts(const os::Env& env, bool pool_available);

}  // namespace tavrin_client
