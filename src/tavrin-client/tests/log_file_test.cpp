#include "tavrin-client/log_file.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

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

// Runs `f` on its own thread and answers its result, or nothing when it has
// not returned within `limit` (the thread is left behind: a blocked open
// cannot be cancelled).
template <class F>
auto within(std::chrono::milliseconds limit, F f) -> std::optional<decltype(f())> {
  auto promise = std::make_shared<std::promise<decltype(f())>>();
  auto done = promise->get_future();
  std::thread([promise, f] { promise->set_value(f()); }).detach();
  if (done.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return done.get();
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

// Records are stamped before they queue for the sink, so one held up on its
// way arrives with an earlier time than the record before it. The files
// still read in the order they were written when sorted by name (as the
// retention and a reader sort them), and a late record from before
// midnight starts no file of its own.
TEST_F(LogFileTest, ARecordStampedBeforeTheOneAheadOfItKeepsTheFilesInOrder) {
  auto sink = open({.max_bytes = 1});
  write(*sink, kT0 + 2s, "a");
  write(*sink, kT0 + 3s, "b");  // rotates "a" at 09:15:05
  write(*sink, kT0 + 1s, "c");  // stamped earlier: rotates "b" after "a", not before it
  write(*sink, kT0 + 4s, "d");
  sink->wait_for_cleanup();
  std::vector<std::string> texts;
  for (const std::string& name : names_in(tmp.path())) {  // sorted; rCURRENT last
    const fs::path p = tmp.path() / name;
    texts.push_back(name.ends_with(".gz") ? gunzip(p) : read_file(p));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a\n", "b\n", "c\n", "d\n"}));

  testing_support::TempDir other;
  auto day_sink = RotatingFileSink::open(other.path(), {});
  ASSERT_TRUE(day_sink) << day_sink.error();
  (*day_sink)->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::utc, "\n"));
  const auto midnight = std::chrono::floor<std::chrono::days>(kT0) + 24h;
  write(**day_sink, midnight - 2s, "before");
  write(**day_sink, midnight + 1ms, "after");    // the new day's file
  write(**day_sink, midnight - 1ms, "late");     // stamped before midnight, written after
  write(**day_sink, midnight + 2ms, "next");
  EXPECT_EQ(names_in(other.path()),
            (std::set<std::string>{"application_r2025-03-05_00-00-00.log", "application_rCURRENT.log"}));
  EXPECT_EQ(read_file(other.path() / "application_rCURRENT.log"), "after\nlate\nnext\n");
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

// Whatever stands at the current file's name, the sink opens only a regular
// file: it never follows a link (appending to the link's target), never waits
// on a FIFO (a start that hangs), and says what it found instead.
TEST(LogFileOpen, RefusesAnythingButARegularFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& current, const fs::path& elsewhere)> make;
    std::string want;  // the error's ending
  };
  const std::string refused = ", not a regular file -- the log is written only to a regular file";
  int reader = -1;
  const std::vector<Case> cases = {
      {"FIFO without a reader", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); },
       " is a FIFO" + refused},
      {"FIFO with a reader",
       [&](const fs::path& c, const fs::path&) {
         ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0);
         reader = ::open(c.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
       },
       " is a FIFO" + refused},
      {"link to a file",
       [](const fs::path& c, const fs::path& e) {
         std::ofstream(e) << "someone else's\n";
         fs::create_symlink(e, c);
       },
       " is a symbolic link" + refused},
      {"dangling link", [](const fs::path& c, const fs::path& e) { fs::create_symlink(e, c); },
       " is a symbolic link" + refused},
      {"directory", [](const fs::path& c, const fs::path&) { fs::create_directory(c); }, " is a directory" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const fs::path current = dir.path() / "application_rCURRENT.log";
    const fs::path elsewhere = dir.path() / "elsewhere.txt";
    c.make(current, elsewhere);
    const bool had_elsewhere = fs::exists(elsewhere);
    auto opened = within(std::chrono::seconds(5), [&] {
      auto sink = RotatingFileSink::open(dir.path());
      return sink ? std::string() : sink.error();
    });
    ASSERT_TRUE(opened) << "the open blocked";
    EXPECT_EQ(*opened, current.string() + c.want);
    // Nothing was created or written through the name.
    EXPECT_EQ(fs::exists(elsewhere), had_elsewhere);
    if (had_elsewhere) {
      EXPECT_EQ(read_file(elsewhere), "someone else's\n");
    }
    if (reader >= 0) {
      ::close(reader);
      reader = -1;
    }
  }
}

TEST(LogFileOpen, NamesInTheErrorAreEscaped) {
  testing_support::TempDir tmp;
  const fs::path folder = tmp.path() / "a\nb";
  fs::create_directory(folder);
  fs::create_directory(folder / "application_rCURRENT.log");
  auto sink = RotatingFileSink::open(folder);
  ASSERT_FALSE(sink);
  EXPECT_EQ(sink.error().find('\n'), std::string::npos) << sink.error();
  EXPECT_NE(sink.error().find("a\\nb"), std::string::npos) << sink.error();
}

TEST_F(LogFileTest, RetentionLeavesWhatIsNotARegularFile) {
  // Three rotated names, the oldest a FIFO: compressing it would wait for a
  // writer forever and hold the clean-up (and the shutdown that joins it).
  const std::string fifo = rotated_log_file_name(kT0);
  ASSERT_EQ(::mkfifo((tmp.path() / fifo).c_str(), 0600), 0);
  std::ofstream(tmp.path() / rotated_log_file_name(kT0 + 1min)) << "b\n";
  std::ofstream(tmp.path() / rotated_log_file_name(kT0 + 2min)) << "c\n";
  auto ran = within(std::chrono::seconds(5), [&] {
    apply_log_retention(tmp.path(), {.keep_plain = 0});
    return true;
  });
  ASSERT_TRUE(ran) << "the clean-up blocked";
  struct stat st {};
  ASSERT_EQ(::lstat((tmp.path() / fifo).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(gunzip(tmp.path() / (rotated_log_file_name(kT0 + 2min) + ".gz")), "c\n");
}

}  // namespace
