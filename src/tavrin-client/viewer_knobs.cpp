/*
 * Turns DASH_* text into typed settings and keeps nothing between calls, so each reader looks its
 * variable up again. Words pass through folded(), numbers through a parser, and a number is
 * assigned only after its checks, so a rejected text leaves the default standing.
 */
#include "tavrin-client/viewer_knobs.hpp"

#include <cmath>
#include <limits>

#include "tavrin-client/env_rules.hpp"

namespace tavrin_client {
namespace {

// Unset stays nullopt while a blank value becomes an empty string; neither equals a word such as
// "scratch".
std::optional<std::string> folded(const os::Env& env, std::string_view name) {
  auto v = env.text(name);
  if (!v) return std::nullopt;
  return ascii_lower(trim_space(*v));
}

}  // namespace

ViewerKnobs viewer_knobs_from_env(const os::Env& env) {
  ViewerKnobs k;
  if (auto v = env.text("DASH_TEX_MAX")) {
    auto n = parse_unsigned(trim_space(*v));
    // The bound comes before the cast, which would wrap: 4294967296 would become a cap of 0.
    if (n && *n <= std::numeric_limits<std::uint32_t>::max()) k.texture_cap = static_cast<std::uint32_t>(*n);
  }
  // K and G are read untrimmed: " 16" is not a count.
  if (auto v = env.text("DASH_LOD_K"))
    if (auto n = parse_unsigned(*v)) k.lod_k = *n;
  if (auto v = env.text("DASH_LOD_G"))
    if (auto n = parse_unsigned(*v)) k.lod_g = *n;
  // A time budget below zero, infinite or NaN means nothing: keep 6 ms.
  if (auto v = env.text("DASH_LOD_MS"))
    if (auto ms = parse_f32(*v); ms && std::isfinite(*ms) && *ms >= 0) k.lod_ms = *ms;
  k.perf = env.text("DASH_PERF") == "1";
  k.perf_report = env.text("DASH_PERF") == "1";
  k.gpu_bracket_scratch = folded(env, "DASH_GPU_BRACKET") == "scratch";
  return k;
}

bool env_fill_legacy(const os::Env& env) { return folded(env, "DASH_FILL") == "legacy"; }

float env_cut_slow_ms(const os::Env& env) {
  if (auto v = env.text("DASH_CUT_SLOW_MS"))
    if (auto ms = parse_f32(trim_space(*v)); ms && std::isfinite(*ms) && *ms >= 0) return *ms;
  return 8.0f;
}

bool env_direct_draw(const os::Env& env) {
  auto v = folded(env, "DASH_DIRECT_DRAW");
  // An empty optional equals no word, so unset gives true here but false in the readers that test
  // for a match.
  return !(v == "0" || v == "picture");
}

bool env_cuts(const os::Env& env, bool pool_available) {
  if (!pool_available) return true;
  return folded(env, "DASH_CUTS") == "inline";
}

}  // namespace tavrin_client
