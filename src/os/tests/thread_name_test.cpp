/*
 * Names threads started for the purpose, so the test runner's own thread keeps its name and no
 * earlier name leaks in.
 */
#include "os/thread_name.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

TEST(ThreadName, KeepsFullNameAndTruncatesKernelName) {
  std::string seen, kernel;
  std::thread t([&] {
    os::set_thread_name("dataview-pipeline-12");
    seen = os::thread_name();
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    kernel = buf;
  });
  t.join();
  EXPECT_EQ(seen, "dataview-pipeline-12");
  // The first 15 of the 20 characters: "dataview-" is 9 and "pipeli" 6.
  EXPECT_EQ(kernel, "dataview-pipeli");
}

TEST(ThreadName, UnnamedThreadIsEmpty) {
  std::string seen = "x";
  std::thread t([&] { seen = os::thread_name(); });
  t.join();
  EXPECT_TRUE(seen.empty());
}
