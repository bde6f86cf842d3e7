/*
 * Checks the start-up helpers that turn environment variables into a window size and a thread
 * count, and those that build the window description and the log lines. Environment values come
 * from an in-memory map and build ages from explicit time points, so no result depends on the
 * process's real environment or on how old the test binary is. The parsing and age tests run
 * tables of cases, and a failure prints the input that caused it.
 */
#include "tavrin-client/startup.hpp"

#include <gtest/gtest.h>

using namespace tavrin_client;
using namespace std::chrono_literals;

namespace {
os::Env env_with(const char* name, std::optional<std::string> value) {
  std::map<std::string, std::string, std::less<>> m;
  // With nullopt the map stays empty, so the variable is unset; an empty string still makes an
  // entry, which keeps the two cases distinct.
  if (value) m[name] = *value;
  return os::Env::from_map(std::move(m));
}
}  // namespace

// Width and height are clamped separately, to 200..8192 and 150..8192, while text that does not
// parse gives the whole default. So "infx1e3" becomes 8192 x 1000, but "nanx600" becomes 1600 x
// 900 and loses its valid height.
TEST(WindowSize, ReadsClampsAndFallsBack) {
  struct Case {
    std::optional<std::string> value;
    WindowSize want;
  } cases[] = {
      {std::nullopt, {1600, 900}},
      {"", {1600, 900}},
      {"abc", {1600, 900}},
      {"1600", {1600, 900}},
      {"x900", {1600, 900}},
      {"800x", {1600, 900}},
      {"1920X1080", {1920, 1080}},
      {"  1024x768\t", {1024, 768}},
      {"1600 x 900", {1600, 900}},  // blanks around the x fail, through the default
      {"1000 x900", {1600, 900}},
      {"100x100", {200, 150}},
      {"9000x9000", {8192, 8192}},
      {"-5x-5", {200, 150}},
      {"1280.5x720", {1280.5, 720}},
      {"infx1e3", {8192, 1000}},
      {"nanx600", {1600, 900}},
      {"+1000x+700", {1000, 700}},
      {"1000x700x5", {1600, 900}},
      {std::string("1000x7\xFF"), {1600, 900}},  // not UTF-8: as unset
  };
  for (const auto& c : cases)
    EXPECT_EQ(window_size_from_env(env_with("DASH_WINDOW", c.value)), c.want) << (c.value ? *c.value : "<unset>");
}

TEST(WindowAttributes, MainWindowDescription) {
  // The size counts bytes: the dash takes three in UTF-8, so 41 characters give 43.
  EXPECT_EQ(kMainWindowTitle.size(), 43u);
  window_loop::WindowAttributes a = window_attributes(kMainWindowTitle, 1280.5, 720);
  EXPECT_EQ(a.title, "dashboard \xE2\x80\x94 3D previews, flat 1:1 docking");
  ASSERT_TRUE(a.inner_size);
  EXPECT_EQ(a.inner_size->width, 1280.5);
  EXPECT_EQ(a.inner_size->height, 720);
  EXPECT_FALSE(a.decorations);
  EXPECT_TRUE(a.undecorated_shadow);
  EXPECT_TRUE(a.resizable && a.visible && a.active);
  EXPECT_FALSE(a.maximized || a.transparent);
  EXPECT_FALSE(a.position || a.min_inner_size);
}

TEST(BuildAge, CountsMinutesBelowAnHourThenHours) {
  const auto now = std::chrono::system_clock::time_point(1'700'000'000s);
  struct Case {
    std::chrono::seconds age;
    const char* count_and_unit;
  } cases[] = {
      {30s, "0 min"}, {7min, "7 min"}, {59min + 59s, "59 min"}, {1h, "1 hour"}, {2h + 59min, "2 hour"},
      {-5min, "0 min"},  // modified in the future
  };
  for (const auto& c : cases) {
    // The count is truncated, not rounded: 2h 59min still reads "2 hour".
    std::string want = std::string("[app] binary built ") + c.count_and_unit +
                       "(s) ago -- if that is older than your last edit, the run is STALE";
    // A negative age puts the build time after now, and the count stops at 0.
    EXPECT_EQ(build_age_line(now - c.age, now), want) << c.age.count();
  }
}

TEST(BuildAge, UnknownTimeCarriesTheSystemError) {
  auto err = std::make_error_code(std::errc::no_such_file_or_directory);
  // The expected text is taken from the error code itself, as its wording differs between
  // platforms.
  EXPECT_EQ(build_age_line(std::unexpected(err), std::chrono::system_clock::now()),
            "[app] binary build time unknown (" + err.message() + ")");
}

// Numbers that parse are clamped to 1..8, so "0" gives 1 and "12" gives 8; a minus sign or a value
// too large to parse gives the default 2 instead.
TEST(CtlThreads, ParsesClampsAndDefaults) {
  struct Case {
    std::optional<std::string> value;
    std::uint32_t want;
  } cases[] = {
      {std::nullopt, 2}, {"0", 1}, {"+3", 3}, {" 4 ", 4}, {"12", 8}, {"-1", 2}, {"three", 2},
      {"", 2},           {"+", 2}, {"99999999999999999999", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ctl_thread_count(env_with("DASH_CTL_THREADS", c.value)), c.want) << (c.value ? *c.value : "<unset>");
  EXPECT_EQ(ctl_threads_line(3),
            "[ctl] 3 control-plane thread(s) (the fed shells' pump jobs; DASH_CTL_THREADS=n, 1..=8)");
}
