/*
 * Checks how the viewer's settings are read from environment variables, each case building its own
 * small environment and comparing the parsed result. Missing or unusable text must fall back to a
 * fixed default, and the cases pin that default along with the spellings accepted. Trimming and
 * letter case differ from one variable to the next, so a parser shared between them would break
 * some of these tests.
 */
#include "tavrin-client/viewer_knobs.hpp"

#include <gtest/gtest.h>

using namespace tavrin_client;

namespace {
// Holds a single variable, so every other knob is read as unset.
os::Env one(const char* name, const std::string& value) {
  return os::Env::from_map({{name, value}});
}
}  // namespace

TEST(ViewerKnobs, DefaultsWithoutEnvironment) {
  ViewerKnobs k = viewer_knobs_from_env(os::Env::from_map({}));
  EXPECT_EQ(k.texture_cap, std::nullopt);
  EXPECT_EQ(k.rebuild_cap, 3u);
  EXPECT_EQ(k.lod_k, 8u);
  EXPECT_EQ(k.lod_g, 3u);
  EXPECT_EQ(k.lod_ms, 6.0f);
  // Joined with ||, so one flag on by default fails the line without saying which.
  EXPECT_FALSE(k.perf || k.perf_report || k.gpu_bracket_scratch || k.fixed_clock);
  EXPECT_EQ(k.core_unit, 1u);
  EXPECT_TRUE(k.core_switch);
}

// The cap is trimmed, may carry a plus and must fit 32 bits: 4294967295 is kept, while 4294967296
// gives no cap instead of wrapping to 0.
TEST(ViewerKnobs, TextureCap) {
  struct Case {
    const char* value;
    std::optional<std::uint32_t> want;
  } cases[] = {{" 4096 ", 4096}, {"+2048", 2048}, {"4294967295", 4294967295u}, {"4096px", std::nullopt},
               {"-1", std::nullopt}, {"4294967296", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(viewer_knobs_from_env(one("DASH_TEX_MAX", c.value)).texture_cap, c.want) << c.value;
}

// A space on either side rejects the whole value, so " 16" gives the default 8, yet "+16" still
// reads as 16.
TEST(ViewerKnobs, LevelOfDetailCountsAreUntrimmed) {
  EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_K", "16")).lod_k, 16u);
  EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_K", " 16")).lod_k, 8u);
  EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_K", "+16")).lod_k, 16u);
  EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_G", "5")).lod_g, 5u);
  EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_G", "5 ")).lod_g, 3u);
}

// Zero is a usable time and is kept; negative, infinite and NaN values give 6. The wanted
// fractions are exact in binary, so EXPECT_EQ on floats holds.
TEST(ViewerKnobs, LevelOfDetailTimeTakesOnlyUsableValues) {
  struct Case {
    const char* value;
    float want;
  } cases[] = {{"2.5", 2.5f}, {"0", 0.0f}, {"fast", 6.0f}, {" 2.5", 6.0f},
               {"-1", 6.0f}, {"inf", 6.0f}, {"nan", 6.0f}};
  for (const auto& c : cases) EXPECT_EQ(viewer_knobs_from_env(one("DASH_LOD_MS", c.value)).lod_ms, c.want) << c.value;
}

// One variable sets both fields, and " 1" is refused because nothing is trimmed.
TEST(ViewerKnobs, PerfSwitchIsExactlyOneAndBothCopiesAgree) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {" 1", false}, {"1 ", false}, {"true", false}, {"", false}};
  for (const auto& c : cases) {
    const ViewerKnobs k = viewer_knobs_from_env(one("DASH_PERF", c.value));
    EXPECT_EQ(k.perf, c.on) << c.value;
    EXPECT_EQ(k.perf_report, c.on) << c.value;
  }
}

TEST(ViewerKnobs, GpuBracketIsScratchInAnyCaseTrimmed) {
  struct Case {
    const char* value;
    bool scratch;
  } cases[] = {{"scratch", true}, {"  SCRATCH ", true}, {"Scratch\t", true}, {"  Scratch ", true},
               {"scratchy", false}, {"passes", false}, {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(viewer_knobs_from_env(one("DASH_GPU_BRACKET", c.value)).gpu_bracket_scratch, c.scratch) << c.value;
  EXPECT_FALSE(viewer_knobs_from_env(os::Env::from_map({})).gpu_bracket_scratch);
}

TEST(ViewerSettings, FillAndSlowCutThreshold) {
  for (const char* v : {" LEGACY ", "legacy", "Legacy\n"}) EXPECT_TRUE(env_fill_legacy(one("DASH_FILL", v))) << v;
  for (const char* v : {"modern", "cut", "legacyx", ""}) EXPECT_FALSE(env_fill_legacy(one("DASH_FILL", v))) << v;
  EXPECT_FALSE(env_fill_legacy(os::Env::from_map({})));
  // Unlike DASH_LOD_MS, this number is trimmed: " 12.5 " gives 12.5, not the default 8.
  struct Case {
    const char* value;
    float want;
  } cases[] = {{" 12.5 ", 12.5f}, {"0", 0.0f}, {"-3", 8.0f}, {"inf", 8.0f}, {"nan", 8.0f}, {"x", 8.0f}};
  for (const auto& c : cases) EXPECT_EQ(env_cut_slow_ms(one("DASH_CUT_SLOW_MS", c.value)), c.want) << c.value;
  EXPECT_EQ(env_cut_slow_ms(os::Env::from_map({})), 8.0f);
}

TEST(ViewerSettings, DirectDrawAndCuts) {
  for (const char* v : {"0", " PICTURE ", "picture"}) EXPECT_FALSE(env_direct_draw(one("DASH_DIRECT_DRAW", v))) << v;
  // Only "0" and "picture" turn it off, so "no" and "false" leave it on.
  for (const char* v : {"1", "no", "false", ""}) EXPECT_TRUE(env_direct_draw(one("DASH_DIRECT_DRAW", v))) << v;
  EXPECT_TRUE(env_direct_draw(os::Env::from_map({})));

  EXPECT_TRUE(env_cuts(one("DASH_CUTS", " Inline "), true));
  for (const char* v : {"pool", "yes"}) EXPECT_FALSE(env_cuts(one("DASH_CUTS", v), true)) << v;
  EXPECT_FALSE(env_cuts(os::Env::from_map({}), true));
  // With false as the second argument, "pool" yields true, though it yields false with true above.
  EXPECT_TRUE(env_cuts(one("DASH_CUTS", "pool"), false));
}
