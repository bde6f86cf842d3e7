/*
 * Drives a RecordWriter through submit, wait_idle and take_failed, and checks what reached its
 * write function and what was printed to stderr. Most cases use a stub write function that notes
 * its work in a shared Log and can be held inside a write, so a test can submit more records while
 * one is under way. Such a test sets hold, submits, calls wait_started, submits again, then calls
 * release and wait_idle. The last case writes to a real read-only folder instead.
 */
#include "ui-shell/record_writer.hpp"
#include "os/files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the writer's thread did, and a switch to hold its first write.
struct Log {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> writes;
  // Set before the writer is spawned, so the tests assign it without taking mu; once the thread
  // runs, release() clears it under the lock.
  bool hold = false;
  bool started = false;

  // Nothing resets started, so this marks the first write alone. It has to return void because
  // ASSERT_TRUE returns from the function it stands in.
  void wait_started() {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return started; }));
  }
  void release() {
    std::lock_guard lock(mu);
    hold = false;
    cv.notify_all();
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mu);
    return writes;
  }
};

ui_shell::RecordWriter<std::string> writer_for(std::shared_ptr<Log> log) {
  return ui_shell::RecordWriter<std::string>::spawn(
      [log](const std::string& path, const std::string& record) -> std::expected<void, std::string> {
        std::unique_lock lock(log->mu);
        log->started = true;
        log->cv.notify_all();
        // Waiting gives up mu, which lets release() take it while the write is held. With hold
        // false this passes straight through.
        log->cv.wait(lock, [&] { return !log->hold; });
        // The record text picks the outcome: "throw" and "fail" leave before the push_back, so
        // writes lists successful records alone.
        if (record == "throw") throw std::runtime_error("boom");
        if (record == "fail") return std::unexpected("read-only file system");
        log->writes.push_back(path + "=" + record);
        return {};
      });
}

TEST(RecordWriter, RecordsSubmittedDuringAWriteCollapseToTheLatest) {
  auto log = std::make_shared<Log>();
  log->hold = true;
  auto writer = writer_for(log);
  writer.submit("ws", "r1");
  // r1 must be inside its write before r2 arrives; otherwise a later record could replace it while
  // still pending, and the log might hold just ws=r4.
  log->wait_started();
  writer.submit("ws", "r2");
  writer.submit("ws", "r3");
  writer.submit("ws", "r4");
  log->release();
  writer.wait_idle();
  EXPECT_EQ(log->snapshot(), (std::vector<std::string>{"ws=r1", "ws=r4"}));
}

TEST(RecordWriter, WaitIdleWithNothingHandedOffReturnsAtOnce) {
  auto writer = writer_for(std::make_shared<Log>());
  auto t0 = std::chrono::steady_clock::now();
  writer.wait_idle();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_FALSE(writer.take_failed());
}

TEST(RecordWriter, WaitIdleCoversASubmitMadeDuringTheWrite) {
  auto log = std::make_shared<Log>();
  log->hold = true;
  auto writer = writer_for(log);
  writer.submit("ws", "first");
  log->wait_started();
  writer.submit("ws", "second");
  log->release();
  writer.wait_idle();
  EXPECT_EQ(log->snapshot(), (std::vector<std::string>{"ws=first", "ws=second"}));
}

TEST(RecordWriter, FailuresAreReportedOnceAndStickUntilTaken) {
  struct Case {
    std::string record;
    std::string line;
  };
  for (const auto& c : {Case{"fail", "[persist] RECORD WRITE FAILED (read-only file system) -- the next dirty tick "
                                     "writes again\n"},
                        Case{"throw", "[persist] RECORD WRITE PANICKED -- the next dirty tick writes again\n"}}) {
    auto log = std::make_shared<Log>();
    auto writer = writer_for(log);
    // The capture starts before the submit because the line comes from the write's failure, and
    // wait_idle must return before the text is collected.
    testing::internal::CaptureStderr();
    writer.submit("ws", c.record);
    writer.wait_idle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    writer.submit("ws", "ok");  // a success leaves the failure standing
    writer.wait_idle();
    EXPECT_TRUE(writer.take_failed());
    EXPECT_FALSE(writer.take_failed());
    EXPECT_EQ(log->snapshot(), (std::vector<std::string>{"ws=ok"}));
  }
}

class TmpDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this must be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/record-writer-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The read-only test takes away the write permission that remove_all needs to delete the
    // folder's entries.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(TmpDir, ReadOnlyFolderFailsThroughTheWriter) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // The folder can still be listed and entered, but no file can be created in it.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto writer = ui_shell::RecordWriter<std::string>::spawn(
      [](const std::string& path, const std::string& text) { return os::write_through_tmp(path, text); });
  testing::internal::CaptureStderr();
  writer.submit((dir_ / "workspace.json").string(), "{}");
  writer.wait_idle();
  std::string err = testing::internal::GetCapturedStderr();
  // Matches just the start of the line, since the reason in the brackets comes from the failed
  // write.
  EXPECT_NE(err.find("[persist] RECORD WRITE FAILED ("), std::string::npos);
  EXPECT_TRUE(writer.take_failed());
  EXPECT_FALSE(writer.take_failed());
}

}  // namespace
