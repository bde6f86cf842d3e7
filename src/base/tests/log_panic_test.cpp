/*
 * Exercises the logging front and the panic machinery through their global hooks. A recording
 * backend is installed to see which messages get through, and a panic hook to see what a failed
 * assertion reports. Both are process-wide state, so each test puts back what it replaced before
 * its locals go away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/panic.hpp"

namespace {

struct Recorder : base::log::Backend {
  base::log::Level max = base::log::Level::Info;
  std::vector<std::string> seen;
  // A larger level is more verbose, so a message passes when its level is at most max; the target
  // prefix is a second, independent filter.
  bool enabled(base::log::Level level, std::string_view target) const override {
    return level <= max && !target.starts_with("quiet");
  }
  void write(base::log::Level level, std::string_view target, std::string_view message) override {
    seen.push_back(std::to_string(static_cast<int>(level)) + " " + std::string(target) + " " + std::string(message));
  }
};

}  // namespace

TEST(LogFront, FiltersFormatsAndDropsWithoutABackend) {
  base::log::warn("a", "dropped {}", 1);  // nothing installed yet
  Recorder r;
  base::log::install(&r, r.max);
  base::log::warn("a", "x={}", 5);
  base::log::debug("a", "too verbose");
  base::log::error("quiet::x", "filtered by target");
  // write takes finished text, so braces in it are not read as placeholders.
  base::log::write(base::log::Level::Info, "b", "{not a format}");
  // r is a local of this test and has to be detached before it is destroyed.
  base::log::install(nullptr, base::log::Level::Off);
  base::log::error("a", "after removal");
  EXPECT_EQ(r.seen, (std::vector<std::string>{"2 a x=5", "3 b {not a format}"}));
  EXPECT_FALSE(base::log::enabled(base::log::Level::Error, "a"));
}

TEST(Panic, RunsTheHookThenThrows) {
  std::string seen;
  auto previous = base::set_panic_hook([&](const base::PanicInfo& info) {
    seen = std::string(info.file) + ":" + std::to_string(info.line) + " " + (info.payload ? *info.payload : "?");
  });
  int line = 0;
  try {
    // The assertion must stay on the very next line, since its reported line is compared with this
    // value.
    line = __LINE__ + 1;
    TAVRIN_ASSERT(false, "broken {}", "invariant");
    ADD_FAILURE();
  } catch (const base::Panic& p) {
    EXPECT_STREQ(p.what(), "broken invariant");
    EXPECT_EQ(p.where().line(), static_cast<unsigned>(line));
  }
  // The hook captures locals by reference, so it must not outlive this test.
  base::set_panic_hook(std::move(previous));
  EXPECT_EQ(seen, std::string(__FILE__) + ":" + std::to_string(line) + " broken invariant");
  TAVRIN_ASSERT(true, "not evaluated {}", seen);
}

TEST(Panic, DefaultHookWritesToStandardError) {
  ::testing::internal::CaptureStderr();
  std::string payload = "boom";
  base::run_panic_hook(base::PanicInfo{"f.cpp", 7, &payload});
  // An empty file name prints as <unknown> with no line number, and a null payload gets the
  // placeholder text.
  base::run_panic_hook(base::PanicInfo{{}, 0, nullptr});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "panicked at f.cpp:7:\nboom\npanicked at <unknown>:\n(non-string panic payload)\n");
}
