// The program runs' tool runner: what a tool writes and how it ends reach
// the run, and a tool that never ends is stopped and named in a failure
// rather than holding the run until the suite's time-out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

#include "user_run.hpp"

namespace tavrin_client::user_run {
namespace {

TEST(RunTool, WhatAToolWritesAndItsExitCodeReachTheRun) {
  const ToolRun r = run_tool(":0", {"sh", "-c", "printf 'X=12\\nY=34\\n'; exit 3"});
  EXPECT_EQ(r.out, "X=12\nY=34\n");
  EXPECT_EQ(r.code, 3);
}

TEST(RunTool, AToolThatIsNotFoundEndsWithoutAnExitCode) {
  const ToolRun r = run_tool(":0", {"no-such-tool-here"});
  EXPECT_EQ(r.code, -1);
  EXPECT_TRUE(r.out.empty());
}

// A tool that has not ended by its limit is killed and fails the test with
// its command line; the run goes on at once, not when the tool would have
// ended. A tool that closes its output but lives on is stopped as well, and
// so is what it started.
TEST(RunTool, AToolThatDoesNotEndIsStoppedAndNamedInAFailure) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(run_tool(":0", {"sleep", "30"}, std::chrono::milliseconds(300)),
                          "`sleep 30` had not ended after 300 ms; it was stopped");
  EXPECT_NONFATAL_FAILURE(run_tool(":0", {"sh", "-c", "exec >/dev/null; sleep 30.0625"}, std::chrono::milliseconds(300)),
                          "had not ended after 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(run_tool(":0", {"sh", "-c", "pgrep -f 'sleep 30[.]0625' >/dev/null"}).code, 1)
      << "a stopped tool left what it started running";
}

}  // namespace
}  // namespace tavrin_client::user_run
