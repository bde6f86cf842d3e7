/*
 * Builds the control-plane pool from an environment setting, then has one job report its thread's
 * name and perf label.
 */
#include "tavrin-client/ctl_pool.hpp"

#include "os/thread_name.hpp"
#include "perf/perf.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

TEST(CtlPool, WritesTheCountUsedNamesItsThreadsAndMarksThemAsWorkers) {
  ::setenv("DASH_CTL_THREADS", "+3", 1);
  testing::internal::CaptureStderr();
  auto pool = tavrin_client::ctl_pool_threads([] {});
  // The setting "+3" counts as 3: a leading plus sign is accepted.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ctl] 3 control-plane thread(s) (the fed shells' pump jobs; DASH_CTL_THREADS=n, 1..=8)\n");
  ::unsetenv("DASH_CTL_THREADS");
  // The job shares ownership, so the promise still exists if it runs after the wait below gave up.
  auto seen = std::make_shared<std::promise<std::pair<std::string, std::string>>>();
  auto got = seen->get_future();
  pool.submit_free("", [seen](const ui_shell::Waker&) {
    seen->set_value({os::thread_name(), std::string(perf::thread_label("x"))});
  });
  ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [name, label] = got.get();
  // Any of the three workers may take the job.
  EXPECT_TRUE(name == "ctl-0" || name == "ctl-1" || name == "ctl-2") << name;
  EXPECT_EQ(label, "x (off-thread)");
}

}  // namespace
