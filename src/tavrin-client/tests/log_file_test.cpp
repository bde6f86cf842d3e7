#include "tavrin-client/log_file.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "temp_dir.hpp"

using namespace tavrin_client;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

// 2025-03-04 09:15:02 UTC
const Clock::time_point kT0 = Clock::time_point(1741079702s);

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string gunzip(const fs::path& p) {
  gzFile f = gzopen(p.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  std::string out;
  char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class LogFileTest : public ::testing::Test {
 protected:
  std::shared_ptr<RotatingFileSink> open(LogFilePolicy policy) {
    auto sink = RotatingFileSink::open(tmp.path(), policy);
    EXPECT_TRUE(sink) << sink.error();
    (*sink)->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::utc, "\n"));
    return *sink;
  }
  static void write(RotatingFileSink& sink, Clock::time_point t, std::string_view text) {
    spdlog::details::log_msg msg(t, spdlog::source_loc{}, "t", spdlog::level::warn, text);
    sink.log(msg);
  }
  fs::path current() const { return tmp.path() / "application_rCURRENT.log"; }
  testing_support::TempDir tmp;
};

}  // namespace

TEST(LogFileNames, CurrentAndRotated) {
  EXPECT_EQ(current_log_file_name(), "application_rCURRENT.log");
  EXPECT_EQ(rotated_log_file_name(kT0 + 117ms), "application_r2025-03-04_09-15-02.log");
}

TEST_F(LogFileTest, RotatesOncePastTheSizeLimit) {
  auto sink = open({.max_bytes = 20});
  write(*sink, kT0, "0123456789");        // 11 bytes
  write(*sink, kT0 + 1s, "0123456789");   // 22: past the limit, but written
  EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"application_rCURRENT.log"});
  write(*sink, kT0 + 2s, "third");
  fs::path rotated = tmp.path() / "application_r2025-03-04_09-15-04.log";
  EXPECT_EQ(read_file(rotated), "0123456789\n0123456789\n");
  EXPECT_EQ(read_file(current()), "third\n");
}

TEST_F(LogFileTest, RotatesAtTheFirstRecordOfANewUtcDay) {
  auto sink = open({});
  const auto midnight = std::chrono::floor<std::chrono::days>(kT0) + 24h;
  write(*sink, midnight - 1s, "late");
  write(*sink, midnight + 1s, "early");
  EXPECT_EQ(read_file(tmp.path() / "application_r2025-03-05_00-00-01.log"), "late\n");
  EXPECT_EQ(read_file(current()), "early\n");
}

TEST_F(LogFileTest, TakenRotatedNamesGetARestartSuffix) {
  auto sink = open({.max_bytes = 1});
  write(*sink, kT0, "a");
  write(*sink, kT0, "b");  // rotates "a"
  write(*sink, kT0, "c");  // rotates "b" in the same second
  write(*sink, kT0, "d");
  sink->wait_for_cleanup();
  EXPECT_EQ(read_file(tmp.path() / "application_r2025-03-04_09-15-02.restart-0001.log"), "b\n");
  EXPECT_EQ(read_file(tmp.path() / "application_r2025-03-04_09-15-02.restart-0002.log"), "c\n");
  // Three rotations, two kept plain: the clean-up thread compressed the oldest.
  EXPECT_FALSE(fs::exists(tmp.path() / "application_r2025-03-04_09-15-02.log"));
  EXPECT_EQ(gunzip(tmp.path() / "application_r2025-03-04_09-15-02.log.gz"), "a\n");
  EXPECT_EQ(read_file(current()), "d\n");
}

TEST_F(LogFileTest, AppendsToTheCurrentFileAndKeepsItsStartDay) {
  const auto day_before = kT0 - 24h;
  std::ofstream(current()) << "[2025-03-03 10:00:00.000] T[main] WARN  [x] yesterday\n";
  {
    auto sink = open({});
    write(*sink, day_before + 1h, "same day");  // the file's own day: appended
    EXPECT_EQ(read_file(current()), "[2025-03-03 10:00:00.000] T[main] WARN  [x] yesterday\nsame day\n");
  }
  auto sink = open({});
  write(*sink, kT0, "today");  // a restart on the next day rotates first
  EXPECT_EQ(read_file(current()), "today\n");
  EXPECT_EQ(read_file(tmp.path() / "application_r2025-03-04_09-15-02.log"),
            "[2025-03-03 10:00:00.000] T[main] WARN  [x] yesterday\nsame day\n");
}

TEST_F(LogFileTest, RetentionKeepsTwoPlainThirtyCompressedAndDeletesTheRest) {
  // 40 rotated files, one minute apart, the oldest five already gzipped.
  std::vector<std::string> names;  // oldest first
  for (int i = 0; i < 40; ++i) {
    std::string name = rotated_log_file_name(kT0 + std::chrono::minutes(i));
    names.push_back(name);
    std::string content = "log " + std::to_string(i) + "\n";
    if (i < 5) {
      gzFile f = gzopen((tmp.path() / (name + ".gz")).c_str(), "wb");
      gzwrite(f, content.data(), static_cast<unsigned>(content.size()));
      gzclose(f);
    } else {
      std::ofstream(tmp.path() / name) << content;
    }
  }
  std::ofstream(current()) << "current\n";
  std::ofstream(tmp.path() / "unrelated.txt") << "x\n";

  apply_log_retention(tmp.path(), LogFilePolicy{});

  std::set<std::string> want{"application_rCURRENT.log", "unrelated.txt", names[39], names[38]};
  for (int i = 8; i <= 37; ++i) want.insert(names[i] + ".gz");
  EXPECT_EQ(names_in(tmp.path()), want);
  EXPECT_EQ(read_file(tmp.path() / names[39]), "log 39\n");
  EXPECT_EQ(gunzip(tmp.path() / (names[37] + ".gz")), "log 37\n");
  EXPECT_EQ(gunzip(tmp.path() / (names[8] + ".gz")), "log 8\n");
  EXPECT_EQ(read_file(current()), "current\n");
}
