/*
 * Reads the boot's environment variables into values paired with the lines to print, and picks the
 * run mode or the refusal that ends the start. Numeric readers share two helpers that return
 * nothing for unset and unusable text alike, so those callers fall back to a default without a
 * message. The mode decision runs as a chain of checks in which the first failure wins, and the
 * later checks on replay and capture rely on what the earlier ones excluded. Nothing here keeps
 * state between calls. The last functions only build refusals for failures that the caller has
 * already met.
 */
#include "tavrin-client/boot_settings.hpp"

#include <chrono>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "dataview-tab/capture_dir.hpp"
#include "tavrin-client/app_info.hpp"
#include "tavrin-client/env_name.hpp"
#include "tavrin-client/env_rules.hpp"
#include "tavrin-client/viewer_knobs.hpp"

namespace tavrin_client {
namespace fs = std::filesystem;
namespace {

// The "unsigned" rule: UTF-8, trimmed, optional "+", digits, 64 bits.
std::optional<std::uint64_t> read_unsigned(const os::Env& env, std::string_view name) {
  auto v = env.text(name);
  if (!v) return std::nullopt;
  // Unset, badly encoded and malformed text all end as none, so a caller cannot tell them apart.
  return parse_unsigned(trim_space(*v));
}

// The "decimal" rule, with the knobs' usability check: a time, a charge or a
// factor below zero, infinite or NaN means nothing.
std::optional<float> read_usable_decimal(const os::Env& env, std::string_view name) {
  auto v = env.text(name);
  if (!v) return std::nullopt;
  auto f = parse_f32(trim_space(*v));
  // Zero passes, so a caller that needs a value above zero must check for that itself.
  if (!f || !std::isfinite(*f) || *f < 0) return std::nullopt;
  return f;
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::vector<std::string> items;
  items.reserve(names.size());
  for (const auto& n : names) items.push_back(base::debug_quote(n));
  return base::debug_list(items);
}


// Gives the refusals built here the same code and the Logged channel; in this file only the
// passive capture refusal differs, with StderrOnly.
Refusal logged(std::string message) { return Refusal{std::move(message), 1, RefusalChannel::Logged}; }

// A replay stands in for the LIVE service, so it runs only with the live
// flag off; the refusal says what to set, whether the flag came from the
// variable or from its absence.
std::string replay_needs_mock_text(bool variable_present, bool variable_set) {
  // The set case is tested first because a set variable is also a present one. The caller counts a
  // value of blanks as not set, so it gets the "is empty" wording.
  const std::string_view why = variable_set ? "TAVRIN_LIVE=1 asks for the LIVE service, which a replay stands in for"
                               : variable_present ? "TAVRIN_LIVE is empty, so this run would be LIVE"
                                                  : "TAVRIN_LIVE is unset, so this run would be LIVE";
  return fmt::format("[app] DASH_REPLAY needs TAVRIN_LIVE=0: {} -- set TAVRIN_LIVE=0 to replay (or unset DASH_REPLAY)",
                     why);
}


}  // namespace

// ---- viewer and render settings -------------------------------------------

Reading<std::uint64_t> rebuild_cap_from_env(const os::Env& env, std::uint64_t default_cap) {
  Reading<std::uint64_t> r{default_cap, {}};
  auto n = read_unsigned(env, "DASH_REBUILD_CAP");
  if (!n) return r;
  // Zero parses as a valid number, so it needs its own branch; without it the zero would replace
  // the default below.
  if (*n == 0) {
    r.lines.push_back(fmt::format(
        "[viewer] DASH_REBUILD_CAP=0 refused: a zero cap defers every rung crossing forever (livelock); keeping {}",
        default_cap));
    return r;
  }
  r.value = *n;
  r.lines.push_back(fmt::format("[viewer] rebuild cap = {} (DASH_REBUILD_CAP)", *n));
  return r;
}

// Splits the text at commas, matches each piece without regard to case or outer blanks, and sets
// the flag at the name's index in kAbSkipNames. That index is the only link between a name and its
// flag, so reordering the names changes what each flag means.
Reading<std::array<bool, 7>> parse_ab_skips(std::string_view text) {
  Reading<std::array<bool, 7>> r;
  std::string_view whole = trim_space(text);
  // A blank value counts as no request: all flags stay false and no line is written.
  if (whole.empty()) return r;
  std::vector<std::string> unknown;
  std::size_t start = 0;
  // The bound is inclusive so that the scan ends cleanly after the last piece. For "a,b" (size 3)
  // the commas are found at 1 and then, by the min with the size, at 3; start becomes 2, then 4,
  // and the loop stops. After a trailing comma start equals the size, which substr accepts and
  // answers with an empty piece.
  while (start <= whole.size()) {
    std::size_t comma = std::min(whole.find(',', start), whole.size());
    std::string piece = ascii_lower(trim_space(whole.substr(start, comma - start)));
    start = comma + 1;
    // Doubled or trailing commas are passed over and not reported as unknown names.
    if (piece.empty()) continue;
    auto it = std::find(kAbSkipNames.begin(), kAbSkipNames.end(), piece);
    if (it == kAbSkipNames.end()) {
      unknown.push_back(std::move(piece));
    } else {
      r.value[static_cast<std::size_t>(it - kAbSkipNames.begin())] = true;
    }
  }
  std::vector<std::string> all(kAbSkipNames.begin(), kAbSkipNames.end());
  if (!unknown.empty()) {
    // The line names the first few unknown names, each cut short, and counts
    // the rest: the variable is outside text of any length.
    constexpr std::size_t kNamesShown = 8;
    constexpr std::size_t kNameBytes = 40;
    // Counted before the resize below drops the surplus: with 10 unknown names, 8 are shown and
    // the line adds "and 2 more".
    const std::size_t more = unknown.size() > kNamesShown ? unknown.size() - kNamesShown : 0;
    unknown.resize(std::min(unknown.size(), kNamesShown));
    for (std::string& name : unknown) {
      if (name.size() <= kNameBytes) continue;
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
      // that starts one. If a three-byte character begins at byte 39, byte 40 is a continuation;
      // the cut becomes 39 and the whole character is left out.
      std::size_t cut = kNameBytes;  // never inside a UTF-8 sequence
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name = name.substr(0, cut) + "\xE2\x80\xA6";
    }
    r.lines.push_back(fmt::format("[viewer] DASH_AB: unknown skip(s) {}{} ignored -- the names are {}",
                                  quoted_list(unknown), more ? fmt::format(" and {} more", more) : std::string(),
                                  quoted_list(all)));
  }
  // Rebuilt from the flags and not from the text, so a name given twice is listed once and the
  // order is that of kAbSkipNames.
  std::vector<std::string> set;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (r.value[i]) set.push_back(all[i]);
  r.lines.push_back(fmt::format(
      "[viewer] A/B SKIPS (DASH_AB): {} -- a measurement run, the picture is wrong on purpose", quoted_list(set)));
  return r;
}

Reading<std::array<bool, 7>> ab_skips_from_env(const os::Env& env) {
  auto v = env.text("DASH_AB");
  if (!v) return {};
  return parse_ab_skips(*v);
}

bool golden_clock_requested(const os::Env& env) { return env.raw("DASH_GOLDEN").has_value(); }

Reading<bool> no_stage_clip_from_env(const os::Env& env) {
  if (!env.raw("DASH_NO_STAGE_CLIP")) return {false, {}};
  return {true,
          {"[viewer] DASH_NO_STAGE_CLIP: off-stage cards lay out and draw at their inflated rects (diagnostic build)"}};
}

Reading<std::optional<std::uint64_t>> raster_k_from_env(const os::Env& env) {
  // Unlike the rebuild cap, a zero is accepted here and handed on as the value.
  auto n = read_unsigned(env, "DASH_RASTER_K");
  if (!n) return {};
  return {n, {fmt::format("[viewer] raster budget K = {} (DASH_RASTER_K)", *n)}};
}

Reading<std::optional<float>> gpu_ms_per_mtexel_from_env(const os::Env& env) {
  auto f = read_usable_decimal(env, "DASH_GPU_MS_PER_MTEXEL");
  if (!f) return {};
  return {f, {fmt::format("[viewer] GPU charge = {} ms/Mtexel (DASH_GPU_MS_PER_MTEXEL)", base::plain_float_text(*f))}};
}

Reading<std::optional<float>> raster_ms_from_env(const os::Env& env) {
  auto f = read_usable_decimal(env, "DASH_RASTER_MS");
  if (!f) return {};
  return {f, {fmt::format("[viewer] raster allowance = {} ms (DASH_RASTER_MS)", base::plain_float_text(*f))}};
}

Reading<std::optional<std::uint64_t>> glass_g_from_env(const os::Env& env) {
  auto n = read_unsigned(env, "DASH_GLASS_G");
  if (!n) return {};
  return {n, {fmt::format("[viewer] glass cap G = {} (DASH_GLASS_G)", *n)}};
}

Reading<bool> tier2_from_env(const os::Env& env) {
  // An absent variable compares unequal to "0", so unset leaves tier 2 on. The raw text is not
  // trimmed: "0" with a blank beside it also leaves it on.
  if (env.raw("DASH_TIER2") != "0") return {true, {}};
  return {false, {"[viewer] tier 2 OFF: previews at the stage extent (DASH_TIER2=0)"}};
}

Reading<std::optional<float>> preview_margin_from_env(const os::Env& env) {
  auto f = read_usable_decimal(env, "DASH_PREVIEW_MARGIN");
  if (!f) return {};
  // The helper has already rejected NaN and negatives, so the clamp sees an ordinary number: 0.5
  // becomes 1 and 20 becomes 8. The line reports the clamped margin, not the text as given.
  float margin = std::clamp(*f, 1.0f, 8.0f);
  return {margin, {fmt::format("[viewer] preview margin x{} (DASH_PREVIEW_MARGIN)", base::plain_float_text(margin))}};
}

Reading<bool> preview_breath_from_env(const os::Env& env) {
  if (env.raw("DASH_PREVIEW_BREATH") != "1") return {false, {}};
  return {true, {"[viewer] preview breath ON: 3D previews pulse and re-raster (DASH_PREVIEW_BREATH=1)"}};
}

Reading<std::optional<std::uint64_t>> stall_ms_from_env(const os::Env& env) {
  auto n = read_unsigned(env, "DASH_STALL_MS");
  // Zero means no stall, the same as unset, and writes no line.
  if (!n || *n == 0) return {};
  // The sleep is a signed count of milliseconds measured on the steady
  // clock's nanoseconds: a longer stall is held at the longest both count.
  constexpr std::uint64_t kMaxStallMs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::duration::max()).count());
  *n = std::min(*n, kMaxStallMs);
  return {n,
          {fmt::format("[app] DASH_STALL_MS={}: a {} ms sleep injected into the root's frame after the acquire-first "
                       "guard, before encoding, every {} frames (marked stall.injected)",
                       *n, *n, kStallEveryFrames)}};
}

bool phase_loop_from_env(const os::Env& env) {
  auto v = env.text("DASH_PHASE_LOOP");
  return v && trim_space(*v) == "1";
}

std::optional<double> phase_ms_from_env(const os::Env& env) {
  auto v = env.text("DASH_PHASE_MS");
  if (!v) return std::nullopt;
  auto ms = parse_f64(trim_space(*v));
  // Zero is refused here, although the shared decimal helper lets it through, because the result
  // has to be a positive duration.
  if (!ms || !std::isfinite(*ms) || !(*ms > 0)) return std::nullopt;
  return ms;
}

// ---- mode -------------------------------------------------------------------

std::optional<std::uint64_t> replay_written_count(std::string_view text) {
  // The last colon is used, so earlier colons stay part of the directory. "caps:3" gives 3, ":3"
  // gives none because no directory would remain, and "C:\caps" gives none because the rest is not
  // a number.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return parse_unsigned(trim_space(text.substr(colon + 1)));
}

// "caps:0" becomes directory "caps" with count 1, while "C:\caps" stays whole with no count. The
// split must use the same last colon as replay_written_count, or the directory and the count would
// disagree.
ReplaySpec parse_replay_spec(std::string_view text) {
  if (auto n = replay_written_count(text))
    return ReplaySpec{std::string(text.substr(0, text.rfind(':'))), std::max<std::uint64_t>(*n, 1)};
  return ReplaySpec{std::string(text), std::nullopt};
}

// Checks run from cheap to costly: the environment's name, the variables' own syntax, their fit
// with the live flag, and last the directory rule, which looks at the file system. A refusal
// returns at once and the partly filled decision is dropped.
std::expected<ModeDecision, Refusal> decide_mode(const os::Env& env, const fs::path& workspace_dir) {
  ModeDecision d;
  d.app_mode = app_mode(kBuildDefaultEnv, env.text("TAVRIN_ENV"), env.text("TAVRIN_LIVE"));
  if (auto r = env_name_refusal(d.app_mode.env)) return std::unexpected(std::move(*r));
  const bool live = d.app_mode.live;
  const auto live_value = env.text("TAVRIN_LIVE");
  const bool live_text_set = live_value && !trim_space(*live_value).empty();

  if (auto v = env.text("DASH_REPLAY")) {
    std::string_view trimmed = trim_space(*v);
    if (!trimmed.empty()) {
      // The spec copies the directory into its own string, so it outlives the variable's text, to
      // which the trimmed view points.
      d.replay = parse_replay_spec(trimmed);
      // A count of 0 opens one dashboard: said, since it looks like "none"
      // or "all" and is neither.
      if (replay_written_count(trimmed) == std::uint64_t{0})
        d.lines.push_back("[app] DASH_REPLAY: the count :0 counts as :1, so one dashboard opens on the ring -- leave "
                          ":N off to open every captured dashboard");
    }
  }
  // Read raw and left untrimmed, so a directory name that is not valid UTF-8 is kept byte for
  // byte. Only a truly empty value counts as unset.
  if (auto v = env.raw("DASH_CAPTURE"); v && !v->empty()) d.capture = CaptureSetting{*v, false};
  const bool passive = env.text("DASH_CAPTURE_PASSIVE") == "1";
  // Tested before the live rule, so passive without a directory gets this message in mock runs
  // too.
  if (passive && !d.capture)
    return std::unexpected(Refusal{"[app] DASH_CAPTURE_PASSIVE=1 requires DASH_CAPTURE=<directory>", 1,
                                   RefusalChannel::StderrOnly});
  if (d.capture) d.capture->passive = passive;

  const std::string capture_needs_live =
      "[app] DASH_CAPTURE records the LIVE service's dashboards; set TAVRIN_LIVE=1 (or unset DASH_CAPTURE)";
  // After this block a replay implies live off and no capture, and a capture implies live on. With
  // both variables set and live off, the replay passes the first test and the start is refused
  // over the capture.
  if (d.replay) {
    if (live) return std::unexpected(logged(replay_needs_mock_text(live_value.has_value(), live_text_set)));
    if (d.capture) return std::unexpected(logged(capture_needs_live));
  } else if (d.capture && !live) {
    return std::unexpected(logged(capture_needs_live));
  }

  auto judge = [&](std::string_view variable, const std::string& dir) -> std::optional<Refusal> {
    dataview_tab::CaptureDirVerdict v = dataview_tab::check_capture_dir(dir, workspace_dir);
    for (auto& line : v.lines) d.lines.push_back(std::move(line));
    if (v.refusal) return logged(fmt::format("[app] {}: {}", variable, *v.refusal));
    return std::nullopt;
  };
  // At most one of the two judgements runs, since the block above ruled out having both settings.
  if (d.capture)
    if (auto r = judge("DASH_CAPTURE", d.capture->dir)) return std::unexpected(std::move(*r));
  if (d.replay)
    if (auto r = judge("DASH_REPLAY", d.replay->dir)) return std::unexpected(std::move(*r));

  // Testing only one setting on each side is enough because the earlier refusals removed the
  // crossed pairs, such as a replay in a live run.
  if (live) {
    d.mode = d.capture ? RunMode::Capture : RunMode::Live;
  } else {
    d.mode = d.replay ? RunMode::Replay : RunMode::Mock;
  }
  return d;
}

fs::path build_workspace_dir() {
#ifdef TAVRIN_WORKSPACE_DIR
  return fs::path(TAVRIN_WORKSPACE_DIR);
#else
  // Without the build's definition the root is the relative path ".", which depends on the
  // directory the process runs in.
  return fs::path(".");
#endif
}

// ---- live-only settings --------------------------------------------------------

Reading<std::uint32_t> data_workers_from_env(const os::Env& env) {
  std::uint32_t n = 100;
  // The clamp works on 64 bits before the narrowing: 4294967296 becomes 128, whereas casting first
  // would turn it into 0. A value of 0 becomes 1.
  if (auto v = read_unsigned(env, "DASH_DATA_WORKERS")) n = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*v, 1, 128));
  return {n, {fmt::format("[rest] data pool: {} worker(s) (DASH_DATA_WORKERS)", n)}};
}

// Stricter than the other numeric readers: a value that is set but unusable stops the start and
// does not fall back to the default. Two kinds of absence must be kept apart: an empty optional
// inside the reading means unlimited, while a refusal is the error side of the expected.
std::expected<Reading<std::optional<std::uint32_t>>, Refusal> data_prep_limit_from_env(const os::Env& env) {
  // Raw is used so that a value that is not UTF-8 can be told from an unset one and refused with
  // its text quoted.
  auto raw = env.raw("DASH_DATA_PREP_LIMIT");
  if (!raw) return Reading<std::optional<std::uint32_t>>{4u, {"[rest] data response admission: 4 (DASH_DATA_PREP_LIMIT; default 4)"}};
  if (!os::is_valid_utf8(*raw))
    return std::unexpected(logged(fmt::format("invalid DASH_DATA_PREP_LIMIT: {}", quote_os_text(*raw))));
  auto n = parse_i32(trim_space(*raw));
  // Handled before the range test below, which would otherwise refuse -1.
  if (n && *n == -1)
    return Reading<std::optional<std::uint32_t>>{
        std::nullopt, {"[rest] data response admission: unlimited (DASH_DATA_PREP_LIMIT=-1)"}};
  if (!n || *n < 1 || *n > 128)
    return std::unexpected(
        logged("DASH_DATA_PREP_LIMIT must be -1 (unlimited) or an integer in 1..=128; unset defaults to 4"));
  auto limit = static_cast<std::uint32_t>(*n);
  return Reading<std::optional<std::uint32_t>>{
      limit, {fmt::format("[rest] data response admission: {} (DASH_DATA_PREP_LIMIT; default 4)", limit)}};
}

// ---- the boot's later refusals -------------------------------------------------

LiveConfigRefusal live_config_refusal(const std::optional<std::string>& auth_error,
                                      const std::optional<std::string>& rest_error) {
  // Both failures are recorded when both occur, so one start shows everything to correct. The
  // refusal is the same whichever failed; with neither error given the list is empty but the
  // refusal is still returned, so call it only after a failure.
  LiveConfigRefusal r{{}, logged("[app] refusing to start the MOCK when LIVE was asked for -- TAVRIN_LIVE=0 runs the mock")};
  if (auth_error) r.errors.push_back(fmt::format("[app] LIVE but the auth config failed: {}", *auth_error));
  if (rest_error) r.errors.push_back(fmt::format("[app] LIVE but the REST config failed: {}", *rest_error));
  return r;
}

Refusal capture_store_refusal(std::string_view dir, std::string_view error) {
  // The directory comes from the variable's raw bytes, so it goes through log_safe, as does the
  // error text, before it enters the log line.
  return logged(fmt::format("[app] DASH_CAPTURE: cannot write {} ({}) -- refusing to start", base::log_safe(dir),
                            base::log_safe(error)));
}

Refusal no_control_pool_refusal() {
  return logged("[app] LIVE but the app has no control-plane pool -- the fed shells' pumps ride it; refusing to start");
}

Refusal replay_arm_refusal(std::string_view error) {
  return logged(fmt::format("[app] DASH_REPLAY: {} -- refusing to start the MOCK in its place", base::log_safe(error)));
}

}  // namespace tavrin_client
