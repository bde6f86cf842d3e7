// The pacing trace: arming, warm-up and phase windows, row limits, and the
// CSV fields (signed microseconds, empty spans and groups).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "dashboard-gfx/trace.hpp"

namespace dashboard_gfx::pacing_trace {
namespace {

using namespace std::chrono_literals;

// Sets only the fields these tests vary. Without `spin`, `live` keeps its default, which the
// recorder counts as the spin having stopped; `serial` stays 0, so rows built here read "N,0," in
// the CSV unless a test sets it.
PacingRow attempt(bool spin, bool presented, bool flying = false) {
  PacingRow r;
  r.reason = "timer";
  if (spin) r.live = "spin";
  r.presented = presented;
  r.flying = flying;
  return r;
}

// The process id keeps test runs going on at the same time from writing over each other's files.
// The caller removes the file.
std::string temp_path(const char* name) {
  return "/tmp/pacing-trace-test-" + std::to_string(getpid()) + "-" + name + ".csv";
}

// A file that cannot be opened gives an empty string, so a missing trace shows up only in checks
// that expect some text to be found.
std::string read_all(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(Arming, PathAndTrigger) {
  ::testing::internal::CaptureStderr();
  // A null or empty path leaves tracing off, with nothing printed, whatever the trigger says.
  EXPECT_FALSE(arm_with(nullptr, nullptr, "d"));
  EXPECT_FALSE(arm_with("", "phase", "d"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  struct Case {
    const char* trigger;
    // Only the exact word "phase" selects phase mode: a capital, a leading space or no trigger at
    // all falls back to warm-up. 720 is the 120 attempts kept from before engagement plus 600.
    std::size_t capacity;
  } cases[] = {{"phase", 720}, {"Phase", 600}, {" phase", 600}, {nullptr, 600}};
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto t = arm_with("/dev/null", c.trigger, "d");
    const std::string line = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->capacity(), c.capacity) << (c.trigger ? c.trigger : "unset");
    EXPECT_EQ(line, c.capacity == 720
                        ? "[pacing-trace] armed: /dev/null (phase engagement after warm-up; keeps 120 preceding "
                          "attempts, up to 720 root attempts)\n"
                        : "[pacing-trace] armed: /dev/null (120 warm-up spin frames, up to 600 root attempts)\n");
    t->spawn_writer("test");  // nothing kept: writes nothing
  }
}

TEST(Recording, WarmUpEngagesAfter120SpinsAndEndsWhenTheSpinStops) {
  const std::string path = temp_path("warm");
  ::testing::internal::CaptureStderr();
  {
    PacingTrace t(path, false, "h", std::chrono::steady_clock::now());
    // One short of engaging. If the next attempt did not reset the count, the first of the
    // following 120 spins would engage and the other 119 would be stored, so rows() would be 119
    // instead of 0.
    for (int i = 0; i < 119; ++i) t.record(attempt(true, true));
    t.record(attempt(false, true));  // resets the count
    for (int i = 0; i < 120; ++i) t.record(attempt(true, true));
    EXPECT_TRUE(t.engaged());
    EXPECT_EQ(t.rows(), 0u);  // the 120th is not stored
    auto first = attempt(true, true);
    // Marks the first stored row, so that "0,77," below proves which attempt became frame 0.
    first.serial = 77;
    t.record(first);
    // Still stored, as row 1, which is why the ending row has index 2.
    t.record(attempt(false, false));  // not presented: does not end
    EXPECT_FALSE(t.finished());
    t.record(attempt(false, true));  // the spin stopped
    EXPECT_TRUE(t.finished());
    t.record(attempt(true, true));  // ignored
  }
  // The file is complete only once its writer is done, so this wait must come before read_all.
  join_writers(2000ms);
  ::testing::internal::GetCapturedStderr();
  const std::string text = read_all(path);
  std::remove(path.c_str());
  EXPECT_NE(text.find("; end=spin-ended; timestamps=monotonic_us; pose=scene_ms\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0,77,"), std::string::npos);
  EXPECT_NE(text.find("\n2,0,"), std::string::npos);  // three rows, the ending one last
  EXPECT_EQ(text.find("\n3,0,"), std::string::npos);
}

TEST(Recording, LimitsAndShutdownReasons) {
  // Warm-up: 600 rows end with "limit", even when the 600th stops the spin.
  PacingTrace warm("/dev/null", false, "h", std::chrono::steady_clock::now());
  for (int i = 0; i < 120; ++i) warm.record(attempt(true, true));
  // The 120 warm-up spins above are not stored, so this leaves 599 rows, one below the limit.
  for (int i = 0; i < 599; ++i) warm.record(attempt(true, true));
  EXPECT_FALSE(warm.finished());
  ::testing::internal::CaptureStderr();
  warm.record(attempt(false, true));
  EXPECT_TRUE(warm.finished());
  // `warm` is still in scope, so the saved line comes from reaching the limit and not from
  // destruction.
  join_writers(2000ms);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[pacing-trace] saved 600 rows (limit): /dev/null"),
            std::string::npos);

  // Phase mode keeps at most 120 rows before engagement; a loop that ends
  // before it writes them as "shutdown-before-phase".
  const std::string path = temp_path("phase");
  ::testing::internal::CaptureStderr();
  {
    PacingTrace phase(path, true, "h", std::chrono::steady_clock::now());
    // None of these is flying, so the trace never engages, and 200 attempts leave 120 rows.
    for (int i = 0; i < 200; ++i) phase.record(attempt(true, true, false));
    EXPECT_EQ(phase.rows(), 120u);
    EXPECT_FALSE(phase.engaged());
  }
  join_writers(2000ms);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("saved 120 rows (shutdown-before-phase)"), std::string::npos);
  std::remove(path.c_str());

  // Engagement: a flying spin attempt after 120 qualifying ones; 720 rows in all.
  PacingTrace engaged("/dev/null", true, "h", std::chrono::steady_clock::now());
  for (int i = 0; i < 120; ++i) engaged.record(attempt(true, true));
  // Unlike the warm-up's 120th spin, the engaging attempt is itself stored, giving 121 rows, and
  // it need not have been presented.
  engaged.record(attempt(true, false, true));
  EXPECT_TRUE(engaged.engaged());
  EXPECT_EQ(engaged.rows(), 121u);
  ::testing::internal::CaptureStderr();
  // 121 + 599 = 720, exactly the capacity.
  for (int i = 0; i < 599; ++i) engaged.record(attempt(true, true, true));
  EXPECT_TRUE(engaged.finished());
  join_writers(2000ms);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("saved 720 rows (limit)"), std::string::npos);

  // Warm-up that never engaged: nothing written, nothing printed.
  ::testing::internal::CaptureStderr();
  { PacingTrace idle("/dev/null", false, "h", std::chrono::steady_clock::now()); }
  join_writers(2000ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FileFormat, FieldsAndBlanks) {
  const auto origin = std::chrono::steady_clock::now();
  // A time before the origin must come out negative, not wrapped to a huge unsigned number.
  EXPECT_EQ(micros_field(origin - 1500us, origin), "-1500");
  EXPECT_EQ(micros_field(origin + 2s + 3us, origin), "2000003");
  std::deque<PacingRow> rows;
  PacingRow r = attempt(true, true);
  r.serial = 5;
  // Doubles are written with six decimals, so this reads 16.666667.
  r.pulse_ms = 16.6666667;
  // Not a number is written as "NaN", which keeps it apart from an empty field.
  r.nominal_ms = std::numeric_limits<double>::quiet_NaN();
  r.wake = origin + 10us;
  // A span fills two neighbouring fields, start and end relative to the origin: here "-1500,0". A
  // span left unset leaves both empty.
  r.acquire = std::pair{origin - 1500us, origin};
  r.width_px = 640;
  r.height_px = 480;
  rows.push_back(r);
  const std::string text = file_text("adapter=x; trigger=t", "limit", rows, origin);
  std::istringstream in(text);
  std::string l1, l2, l3, l4;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  std::getline(in, l4);
  EXPECT_EQ(l1, "# pacing-trace-v1; adapter=x; trigger=t; end=limit; timestamps=monotonic_us; pose=scene_ms");
  EXPECT_TRUE(l2.starts_with("# Root only; frame is capture index"));
  EXPECT_TRUE(l3.starts_with("frame,serial,seq,reason,live,"));
  EXPECT_TRUE(l3.ends_with(",ladder_misses,ladder_landed"));
  // 49 commas make 50 columns. The row must have as many as the header even when whole groups are
  // empty, or later values would slide under the wrong names.
  EXPECT_EQ(std::count(l3.begin(), l3.end(), ','), 49);
  EXPECT_EQ(std::count(l4.begin(), l4.end(), ','), 49);
  EXPECT_TRUE(l4.starts_with("0,5,,timer,spin,true,false,false,false,false,16.666667,0.000000,10,,,,,0.000000,-1500,0,,"))
      << l4;
  // No judgement and no encode group: fourteen empty fields after nominal_ms.
  EXPECT_TRUE(l4.ends_with(",NaN,,,,,,,,,,,,,,")) << l4;
}

}  // namespace
}  // namespace dashboard_gfx::pacing_trace
