#pragma once
// Boot settings and refusals.
//
// The environment is the client's configuration. These readers decide, for
// each variable the boot reads itself, the value it takes and the diagnostic
// lines the boot writes to standard error when a value takes effect; the
// mode decision and the repository rule answer either the settings or the
// `Refusal` that ends the start. Everything here is a pure function of the
// environment (and, for the repository rule, the file system): nothing is
// written and nothing exits; the boot writes the lines and carries refusals
// out with `refuse`.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/env.hpp"
#include "tavrin-client/app_mode.hpp"
#include "tavrin-client/refusal.hpp"

namespace tavrin_client {

// A value and the lines (without newline) to write to standard error, in
// order, when the boot applies it.
template <class T>
struct Reading {
  T value{};
  std::vector<std::string> lines;
};

// ---- viewer and render settings -------------------------------------------

// DASH_REBUILD_CAP (unsigned): a non-zero value replaces `default_cap`; 0 is
// refused with a line and the default stays; an invalid value is ignored.
Reading<std::uint64_t> rebuild_cap_from_env(const os::Env& env, std::uint64_t default_cap);

// DASH_AB: the seven skip flags (kAbSkipNames order) and the two lines.
Reading<std::array<bool, 7>> parse_ab_skips(std::string_view text);
Reading<std::array<bool, 7>> ab_skips_from_env(const os::Env& env);

// DASH_GOLDEN set at all (even empty or not UTF-8): the clock runs on the
// fixed frame grid.
bool golden_clock_requested(const os::Env& env);

// DASH_NO_STAGE_CLIP set (raw): the stage clip is off.
Reading<bool> no_stage_clip_from_env(const os::Env& env);

// Optional values below are absent when the variable is unset or unusable:
// the viewer then keeps its own default (given for reference).
inline constexpr std::uint64_t kDefaultRasterK = 8;
inline constexpr float kDefaultGpuMsPerMtexel = 1.0f;
inline constexpr float kDefaultRasterMs = 6.0f;
inline constexpr std::uint64_t kDefaultGlassG = 3;
inline constexpr float kDefaultPreviewMargin = 4.0f;

Reading<std::optional<std::uint64_t>> raster_k_from_env(const os::Env& env);
// Finite and not negative, else unusable.
Reading<std::optional<float>> gpu_ms_per_mtexel_from_env(const os::Env& env);
// Finite and not negative, else unusable.
Reading<std::optional<float>> raster_ms_from_env(const os::Env& env);
Reading<std::optional<std::uint64_t>> glass_g_from_env(const os::Env& env);
// DASH_TIER2 exactly "0" turns tier 2 off (value false).
Reading<bool> tier2_from_env(const os::Env& env);
// Finite and not negative, then clamped to 1..8; else unusable.
Reading<std::optional<float>> preview_margin_from_env(const os::Env& env);
// DASH_PREVIEW_BREATH exactly "1".
Reading<bool> preview_breath_from_env(const os::Env& env);

// DASH_STALL_MS (trimmed, unsigned): a non-zero sleep every kStallEveryFrames.
inline constexpr std::uint32_t kStallEveryFrames = 30;
Reading<std::optional<std::uint64_t>> stall_ms_from_env(const os::Env& env);
// DASH_PHASE_LOOP trimmed exactly "1".
bool phase_loop_from_env(const os::Env& env);
// DASH_PHASE_MS (trimmed, 64-bit decimal): a finite value above 0.
std::optional<double> phase_ms_from_env(const os::Env& env);

// ---- mode -------------------------------------------------------------------

enum class RunMode { Live, Capture, Replay, Mock };

struct ReplaySpec {
  std::string dir;
  std::optional<std::uint64_t> count;  // never 0
  friend bool operator==(const ReplaySpec&, const ReplaySpec&) = default;
};
// "dir[:count]" (already trimmed): the count after the last ':' when that is
// not the first character and the rest, trimmed, is an unsigned number; 0
// counts as 1 (the mode decision says so in a line). Otherwise the whole
// text is the directory.
ReplaySpec parse_replay_spec(std::string_view text);
// The count as written (0 included), or none when the text names none.
std::optional<std::uint64_t> replay_written_count(std::string_view text);

struct CaptureSetting {
  std::string dir;  // the variable's bytes, untrimmed
  bool passive = false;
};

struct ModeDecision {
  AppMode app_mode;
  RunMode mode = RunMode::Mock;
  std::optional<ReplaySpec> replay;
  std::optional<CaptureSetting> capture;
  // The replay count's line (a count of 0), then the repository rule's
  // "cannot be resolved" lines.
  std::vector<std::string> lines;
};

// TAVRIN_ENV, TAVRIN_LIVE, DASH_REPLAY, DASH_CAPTURE, DASH_CAPTURE_PASSIVE,
// then the repository rule on the capture and the replay directory.
std::expected<ModeDecision, Refusal> decide_mode(const os::Env& env, const std::filesystem::path& workspace_dir);

// The source tree this program was built from (a root of the repository
// rule).
std::filesystem::path build_workspace_dir();

// ---- repository rule ---------------------------------------------------------
// The capture and the replay directory are judged by the data view tab's
// repository rule (`dataview_tab::check_capture_dir`), with the source tree
// this program was built from as its build root.

// ---- live-only settings --------------------------------------------------------

// DASH_DATA_WORKERS (unsigned, default 100, clamped 1..128), with its line.
Reading<std::uint32_t> data_workers_from_env(const os::Env& env);
// DASH_DATA_PREP_LIMIT (trimmed, signed 32-bit, default 4): -1 gives no
// limit (absent); 1..128 the limit; anything else refuses the start.
std::expected<Reading<std::optional<std::uint32_t>>, Refusal> data_prep_limit_from_env(const os::Env& env);

// ---- the boot's later refusals -------------------------------------------------

// A failed session and/or REST configuration in a LIVE run: the error
// records to log first, then the refusal.
struct LiveConfigRefusal {
  std::vector<std::string> errors;
  Refusal refusal;
};
LiveConfigRefusal live_config_refusal(const std::optional<std::string>& auth_error,
                                      const std::optional<std::string>& rest_error);
Refusal capture_store_refusal(std::string_view dir, std::string_view error);
Refusal no_control_pool_refusal();
Refusal replay_arm_refusal(std::string_view error);

}  // namespace tavrin_client
