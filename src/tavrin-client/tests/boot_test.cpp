// The boot's decisions before anything connects, its knobs and phases.
#include "tavrin-client/boot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using namespace tavrin_client;
using Map = std::map<std::string, std::string, std::less<>>;

// A row is refused when it names an exit code, and otherwise the boot must go on. The two rows
// with just TAVRIN_LIVE=1 differ in `ctl` alone: false is refused with 1, true goes on.
TEST(DecideBoot, RefusalsComeBeforeAnythingConnectsWithTheirExitCodes) {
  struct Case {
    Map env;
    bool ctl;
    std::optional<int> exit_code;  // none: the boot goes on
  };
  const Case cases[] = {
      {{{"TAVRIN_LIVE", "0"}}, false, std::nullopt},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_GOLDEN", "no-such-scene"}}, true, 2},
      {{{"TAVRIN_LIVE", "0"}, {"DASH_GOLDEN", "flat\xFE"}}, true, 2},  // not UTF-8: no scene either
      {{{"TAVRIN_LIVE", "0"}, {"DASH_CAPTURE_PASSIVE", "1"}}, true, 1},
      {{{"TAVRIN_LIVE", "1"}, {"DASH_DATA_PREP_LIMIT", "500"}}, true, 1},
      {{{"TAVRIN_LIVE", "1"}}, false, 1},
      {{{"TAVRIN_LIVE", "1"}}, true, std::nullopt},
      // Mock runs read no live settings: a bad prep limit does not matter.
      {{{"TAVRIN_LIVE", "0"}, {"DASH_DATA_PREP_LIMIT", "500"}}, false, std::nullopt},
  };
  // The ASSERT in either branch ends the whole test, so rows after the first wrong one go
  // unchecked. It also guards the next read, since `error()` has a meaning only on a refusal.
  for (const Case& c : cases) {
    const auto d = decide_boot(os::Env::from_map(c.env), c.ctl);
    if (c.exit_code) {
      ASSERT_FALSE(d) << c.env.size();
      EXPECT_EQ(d.error().exit_code, *c.exit_code) << d.error().message;
    } else {
      ASSERT_TRUE(d) << d.error().message;
    }
  }
}

TEST(DecideBoot, MockRunHasNoLiveSettingsAndLiveRunHasThem) {
  const auto mock = decide_boot(os::Env::from_map({{"TAVRIN_LIVE", "0"}}), true);
  ASSERT_TRUE(mock);
  EXPECT_EQ(mock->mode.mode, RunMode::Mock);
  EXPECT_FALSE(mock->data_workers);
  EXPECT_FALSE(mock->golden);
  const auto live = decide_boot(os::Env::from_map({{"TAVRIN_LIVE", "1"}, {"DASH_DATA_WORKERS", "8"}}), true);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->mode.mode, RunMode::Live);
  EXPECT_EQ(live->data_workers, 8u);
  // DASH_DATA_PREP_LIMIT is not set in this map, so 4 is what a live run gets without it.
  EXPECT_EQ(live->prep_limit, 4u);
  const auto golden = decide_boot(os::Env::from_map({{"TAVRIN_LIVE", "0"}, {"DASH_GOLDEN", "flat"}}), true);
  ASSERT_TRUE(golden);
  EXPECT_TRUE(golden->golden);
}

TEST(BootKnobs, FixedClockFollowsTheGoldenVariableAndTheStepIsFixed) {
  const auto plain = boot_knobs(os::Env::from_map({}));
  EXPECT_FALSE(plain.value.fixed_clock);
  EXPECT_EQ(plain.value.frame_step, kFrameStepMs);
  // 16.666667536 is 1/60 s in single precision, times 1000. The exact 16.666666667 is about 8.7e-7
  // away, so a tolerance of 1e-9 tells the two apart.
  EXPECT_NEAR(*plain.value.frame_step, 16.666667536, 1e-9);
  const auto golden = boot_knobs(os::Env::from_map({{"DASH_GOLDEN", ""}, {"DASH_REBUILD_CAP", "5"}}));
  EXPECT_TRUE(golden.value.fixed_clock);
  EXPECT_EQ(golden.value.rebuild_cap, 5u);
}

TEST(BootPhases, FramePeriodIsBoundedAndThePhaseSettingMustFit) {
  // 1/500 s is shorter than 1/240 s and is raised to it; 1/60 s is longer and passes unchanged.
  // NaN, which compares false with any bound, must end at 1/240 too.
  EXPECT_DOUBLE_EQ(phase_seconds(1.0f / 500.0f), 1.0 / 240.0);
  // The expected value is the float widened, because 1.0 / 60.0 computed in double differs by more
  // than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(phase_seconds(1.0f / 60.0f), static_cast<double>(1.0f / 60.0f));
  EXPECT_DOUBLE_EQ(phase_seconds(std::nanf("")), 1.0 / 240.0);
  // The argument is in milliseconds: 4.0 becomes 4,000,000 ns. 1e300 ms is finite but far beyond a
  // 64-bit count of nanoseconds, so it must be turned down before the conversion, as infinity is.
  EXPECT_EQ(render_phase(4.0), std::chrono::nanoseconds{4'000'000});
  EXPECT_EQ(render_phase(0.0), std::nullopt);
  EXPECT_EQ(render_phase(-1.0), std::nullopt);
  EXPECT_EQ(render_phase(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(render_phase(1e300), std::nullopt);
  EXPECT_EQ(render_phase(std::nullopt), std::nullopt);
}

TEST(BootModalDate, TodayOverrideMustBeACalendarDate) {
  EXPECT_EQ(modal_host_date(os::Env::from_map({{"DASH_TODAY", "20260805"}})), (base::CivilDate{2026, 8, 5}));
  // Eight digits are not enough: February has no 30th, so the override is dropped for today's UTC
  // date.
  EXPECT_EQ(modal_host_date(os::Env::from_map({{"DASH_TODAY", "20260230"}})), base::today_utc());
  EXPECT_EQ(modal_host_date(os::Env::from_map({})), base::today_utc());
}

// The host's date reads DASH_TODAY as the today stamp does, so a value that
// is not eight digits is said to be ignored, here as for the mock data.
TEST(BootModalDate, AMalformedTodayIsSaidToBeIgnored) {
  // The capture has to start before the call that writes the message; GetCapturedStderr ends it
  // and returns the text.
  testing::internal::CaptureStderr();
  const base::CivilDate date = modal_host_date(os::Env::from_map({{"DASH_TODAY", "2026-08-05"}}));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(date, base::today_utc());
  EXPECT_NE(said.find("[persist] DASH_TODAY=\"2026-08-05\" ignored: YYYYMMDD expected"), std::string::npos) << said;
}

}  // namespace
