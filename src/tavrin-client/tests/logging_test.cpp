/*
 * Checks client logging from the parsing of a level spec, through the format of one line, to a
 * running logger, its panic handling and the exits that follow a refusal. Tests without a fixture
 * call the parsing, formatting and path functions directly. LoggerTest starts a real logger in a
 * temporary folder and reads back the current log file. The logger runs while its guard lives, so
 * tests put the guard in an inner block and look at the results after it ends. Tests that end the
 * process run in a death test's child, judged by its exit status and standard error.
 */
#include "tavrin-client/logging.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "base/panic.hpp"
#include "os/thread_name.hpp"
#include "tavrin-client/refusal.hpp"
#include "temp_dir.hpp"

using namespace tavrin_client;
namespace fs = std::filesystem;
using Map = std::map<std::string, std::string, std::less<>>;
using L = LogLevel;

namespace {

// The check is non-fatal, so a text that does not parse marks the test as failed and the caller
// goes on with a default LevelSpec. The error is read only on that failing path.
LevelSpec spec_of(std::string_view text) {
  auto s = parse_level_spec(text);
  EXPECT_TRUE(s) << text << ": " << s.error();
  return s ? *s : LevelSpec{};
}

// A file that is missing or cannot be opened reads as an empty string, so a caller that expects no
// lines cannot tell it from an empty file.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line without its time stamp ("[2025-03-04 09:15:02.117] "), which
// tests cannot fix; a line without one is returned unchanged.
std::string strip_stamp(const std::string& line) {
  // A 'd' stands for any digit and every other character for itself, 26 characters in all. A stamp
  // with a wrong width or separator therefore stays in the line and makes the caller's comparison
  // fail.
  const std::string_view shape = "[dddd-dd-dd dd:dd:dd.ddd] ";
  // Keeps line[i] in range in the loop below.
  if (line.size() < shape.size()) return line;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = line[i];
    if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : c != shape[i]) return line;
  }
  return "[T] " + line.substr(shape.size());
}

// A final line without a line break still counts, and empty text gives an empty vector. A message
// that holds a line break becomes several entries, of which only the first carries a stamp.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(strip_stamp(line));
  return out;
}

}  // namespace

TEST(LevelSpec, FiltersByLongestMatchingModuleThenDefault) {
  struct Case {
    const char* spec;
    L level;
    const char* target;
    bool passes;
  } cases[] = {
      {"warn", L::Warn, "x", true},
      {"warn", L::Error, "x", true},
      {"warn", L::Info, "x", false},
      {"", L::Error, "x", false},  // no entries: nothing passes
      {"info", L::Info, "x", true},
      {"INFO", L::Debug, "x", false},
      {"warn, tavrin_client=debug", L::Debug, "tavrin_client", true},
      {"warn, tavrin_client=debug", L::Debug, "tavrin_client::logging", true},
      {"warn, tavrin_client=debug", L::Trace, "tavrin_client", false},
      {"warn, tavrin_client=debug", L::Info, "auth::session", false},
      {"warn, tavrin_client=debug", L::Warn, "auth::session", true},
      {"tavrin_client", L::Trace, "tavrin_client::x", true},  // a bare module is trace
      {"tavrin_client", L::Error, "auth", false},            // no default: dropped
      {"a=error, a::b=trace", L::Trace, "a::b::c", true},
      {"a::b=trace, a=error", L::Debug, "a::x", false},
      {"off, a=off", L::Error, "a", false},
      {" , ,warn,, ", L::Warn, "x", true},
      {"error, x = info ", L::Info, "x", true},
      {"=debug", L::Debug, "anything", true},  // an empty module path matches every target
  };
  // For "a=error, a::b=trace" the target a::b::c matches both entries and the longer a::b decides,
  // so Trace passes. With the entries swapped, a::x matches only a=error and Debug is dropped: the
  // length of the path counts, not the order in the text.
  for (const auto& c : cases)
    EXPECT_EQ(spec_of(c.spec).allows(c.level, c.target), c.passes) << c.spec << " / " << c.target;
}

// The maximum runs over the default and the module entries together: "error,a=debug" gives Debug
// although most targets stop at Error. A bare module counts as Trace, and a spec with no entries
// as Off.
TEST(LevelSpec, MaxLevel) {
  EXPECT_EQ(spec_of("").max_level(), L::Off);
  EXPECT_EQ(spec_of("warn").max_level(), L::Warn);
  EXPECT_EQ(spec_of("error,a=debug").max_level(), L::Debug);
  EXPECT_EQ(spec_of("a").max_level(), L::Trace);
}

TEST(LevelSpec, ErrorsAreCollectedAndRefuseTheWholeText) {
  struct Case {
    const char* spec;
    const char* error;
  } cases[] = {
      {"warn/x", "invalid log spec 'warn/x' (too many '/'s)"},
      {"a b", "invalid part in log spec 'a b'"},
      {"x=loud", "unknown level filter: loud"},
      {"x= LOUD ", "unknown level filter: LOUD"},
      {"a=b=c", "invalid part in log spec 'a=b=c'"},
      {"a b=info", "invalid part in log spec 'a b=info'"},
      {"warn, a b, x=loud", "invalid part in log spec 'a b'; unknown level filter: loud"},
      // The errors reach standard error: a line break quoted from the
      // variable stays inside the line.
      {"warn/\n[2025-03-04 09:15:02.117] T[main] WARN  [x] forged",
       "invalid log spec 'warn/\\n[2025-03-04 09:15:02.117] T[main] WARN  [x] forged' (too many '/'s)"},
      {"a\nb", "invalid part in log spec 'a\\nb'"},
      {"x=lo\r\nud\x1b", "unknown level filter: lo\\r\\nud\\u{1b}"},
  };
  // The assertion is fatal because error() may be read only when parsing failed; an accepted spec
  // ends the whole test here.
  for (const auto& c : cases) {
    auto s = parse_level_spec(c.spec);
    ASSERT_FALSE(s) << c.spec;
    EXPECT_EQ(s.error(), c.error);
  }
}

// A spec of thousands of bad parts (or one huge one) gives a message of a
// bounded size: the first eight errors, each quote cut short, and a count.
TEST(LevelSpec, ErrorsAreCappedAndCounted) {
  // The comma after the last part leaves an empty part, which is skipped, so there are exactly
  // 18000 errors: 8 are written out and 18000 - 8 = 17992 are counted.
  std::string many;
  for (int i = 0; i < 18000; ++i) many += "a b,";
  auto s = parse_level_spec(many);
  ASSERT_FALSE(s);
  EXPECT_LT(s.error().size(), 600u);
  EXPECT_TRUE(s.error().ends_with("invalid part in log spec 'a b'; and 17992 more")) << s.error();
  // A single error can be huge too. This one quotes the level name, the next one the whole spec,
  // so both kinds of quote have to be cut.
  auto huge = parse_level_spec("x=" + std::string(100000, 'y'));
  ASSERT_FALSE(huge);
  EXPECT_LT(huge.error().size(), 300u);
  auto slashes = parse_level_spec(std::string(100000, '/'));
  ASSERT_FALSE(slashes);
  EXPECT_LT(slashes.error().size(), 300u);
}

TEST(LevelSpec, FromEnvironment) {
  // The environment comes from a map, so the variables of the machine that runs the test play no
  // part.
  auto unset = level_spec_from_env("warn", os::Env::from_map({}));
  EXPECT_TRUE(unset->allows(L::Warn, "x"));
  EXPECT_FALSE(unset->allows(L::Info, "x"));
  // A variable that is set but empty is a spec of its own that lets nothing pass; the default
  // "warn" applies only when the variable is absent.
  auto empty = level_spec_from_env("warn", os::Env::from_map(Map{{"TAVRIN_LOG", ""}}));
  EXPECT_FALSE(empty->allows(L::Error, "x"));
  auto info = level_spec_from_env("warn", os::Env::from_map(Map{{"TAVRIN_LOG", "info"}}));
  EXPECT_TRUE(info->allows(L::Info, "x"));
  // The stray byte must not be dropped to leave a valid "info": Info stays filtered.
  auto not_utf8 = level_spec_from_env("warn", os::Env::from_map(Map{{"TAVRIN_LOG", "info\xFF"}}));
  EXPECT_FALSE(not_utf8->allows(L::Info, "x"));
  // A value that does not parse is returned as an error and not replaced by the default.
  EXPECT_FALSE(level_spec_from_env("warn", os::Env::from_map(Map{{"TAVRIN_LOG", "x=loud"}})));
}

TEST(LogLine, Format) {
  using namespace std::chrono;
  // The 999 microseconds show that the time is cut to milliseconds and not rounded: 117.999 ms
  // prints as .117, where rounding would give .118.
  const auto t = system_clock::time_point(1741079702s + 117ms + 999us);  // 2025-03-04 09:15:02.117999
  struct Case {
    LogRecord record;
    const char* line;
  } cases[] = {
      {{L::Warn, "tavrin_client", "main", "hello"}, "[2025-03-04 09:15:02.117] T[main] WARN  [tavrin_client] hello\n"},
      {{L::Error, "", "", "x"}, "[2025-03-04 09:15:02.117] T[<unnamed>] ERROR [<unknown>] x\n"},
      {{L::Info, "a", "dataview-pipeline-12", ""}, "[2025-03-04 09:15:02.117] T[dataview-pipeline-12] INFO  [a] \n"},
      {{L::Debug, "a", "t", "m"}, "[2025-03-04 09:15:02.117] T[t] DEBUG [a] m\n"},
      {{L::Trace, "a", "t", "two\nlines"}, "[2025-03-04 09:15:02.117] T[t] TRACE [a] two\nlines\n"},
  };
  for (const auto& c : cases) {
    // The text already in the string must survive, since the formatter appends to its output and
    // does not replace it.
    std::string out = "prefix:";
    format_log_line(out, t, c.record);
    EXPECT_EQ(out, std::string("prefix:") + c.line);
  }
  std::string epoch;
  format_log_line(epoch, system_clock::time_point{}, {L::Warn, "a", "b", "c"});
  EXPECT_EQ(epoch, "[1970-01-01 00:00:00.000] T[b] WARN  [a] c\n");
}

// The program's own lines on standard error stay whole while another thread
// writes there too: a line and its end never have output between them.
TEST(LogLine, OwnLinesStayWholeBesideAnotherThreadsOutput) {
  const testing_support::TempDir dir;
  const fs::path path = dir.path() / "stderr.txt";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  // Anything still buffered must leave before descriptor 2 is redirected, or it would land in the
  // file and count as a torn line.
  std::fflush(stderr);
  // Keeps the real standard error reachable, so that it can be put back once both writers are
  // done.
  const int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  ::dup2(file, 2);
  constexpr int kLines = 3000;
  const std::string ours(40, 'o');
  {
    // The jthread joins at the end of this block, so its last write is done before standard error
    // is flushed and restored. Both threads write through descriptor 2 and so share one file
    // offset; neither overwrites the other.
    std::jthread other([] {
      for (int i = 0; i < kLines; ++i) std::fputs("theirs\n", stderr);
    });
    for (int i = 0; i < kLines; ++i) write_line(ours);
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  std::istringstream text(read_file(path));
  int own = 0, theirs = 0, torn = 0;
  // If "theirs" came between our text and its line break, the file would hold "ooo...theirs" and
  // then an empty line: two torn lines and one fewer of each whole kind.
  for (std::string line; std::getline(text, line);) {
    if (line == ours) ++own;
    else if (line == "theirs") ++theirs;
    else ++torn;
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(own, kLines);
  EXPECT_EQ(theirs, kLines);
}

TEST(LogFolder, FromAppPathText) {
  const fs::path data = "/home/u/.local/share";
  using O = std::optional<std::string>;
  struct Case {
    O text;
    std::optional<fs::path> app_data;
    fs::path want;
  } cases[] = {
      {std::nullopt, data, "logs"},
      {O(""), data, "logs"},
      {O(" \n\t"), data, "logs"},
      {O("Acme\xFF"), data, "logs"},
      {O("  Acme/Data \n"), data, data / "Acme" / "Data" / "logs"},
      {O("Acme//Data/"), data, data / "Acme" / "Data" / "logs"},
      {O("/Acme"), data, data / "Acme" / "logs"},
      {O("Acme"), std::nullopt, "logs"},
  };
  // The case "/Acme" gives a folder below the application data. A plain path join would not,
  // because an absolute right-hand side replaces the left one. Blank text, text that is not UTF-8
  // and a missing data folder all lead to the relative "logs".
  for (const auto& c : cases) EXPECT_EQ(log_folder_from(c.text, c.app_data), c.want) << c.text.value_or("<none>");
}

// Only a regular file up to the cap is read as "app-path.txt"; anything
// else reads as absent (so the folder is "logs") at once. A FIFO would hold
// the start until a writer came: the read is bounded so that a blocking
// reader fails the test instead of hanging it.
TEST(LogFolder, AppPathReadsOnlyASmallRegularFile) {
  testing_support::TempDir tmp;
  const fs::path file = tmp.path() / "app-path.txt";
  struct Case {
    const char* kind;
    std::function<void()> make;
    std::optional<std::string> want;
  };
  // Exactly the cap is still accepted, while one byte more reads as absent and not as a shortened
  // text.
  const std::string at_cap(kMaxAppPathBytes, 'a');
  const Case cases[] = {
      {"text", [&] { std::ofstream(file, std::ios::binary) << " Acme/Data\n"; }, " Acme/Data\n"},
      {"at the cap", [&] { std::ofstream(file, std::ios::binary) << at_cap; }, at_cap},
      {"above the cap", [&] { std::ofstream(file, std::ios::binary) << at_cap << 'a'; }, std::nullopt},
      {"missing", [] {}, std::nullopt},
      {"directory", [&] { fs::create_directory(file); }, std::nullopt},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, std::nullopt},
      {"device", [&] { fs::create_symlink("/dev/zero", file); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // All cases share one path, so whatever the last case left goes first. For the symbolic link
    // this removes the link and not its target.
    fs::remove_all(file);
    c.make();
    // The async policy forces a thread of its own; a deferred call would run only inside get() and
    // the time limit below could not work.
    auto result = std::async(std::launch::async, [&] { return read_app_path(file); });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Opening the FIFO for writing releases a reader stuck in open, and closing it gives that
      // reader an end of file, so get() below can return. Without blocking, the open simply fails
      // when no reader is there.
      const int w = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
      ADD_FAILURE() << "reading app-path.txt blocked";
    }
    EXPECT_EQ(result.get(), c.want);
  }
}

TEST(LogFolder, AbsoluteForm) {
  EXPECT_EQ(absolute_log_folder("/var/x/logs"), fs::path("/var/x/logs"));
  // A relative folder is resolved against the working directory of the process.
  EXPECT_EQ(absolute_log_folder("logs"), fs::current_path() / "logs");
}

class LoggerTest : public ::testing::Test {
 protected:
  // The name shows up as T[main] in the expected lines, so it must not depend on what the test
  // runner calls its thread.
  void SetUp() override { os::set_thread_name("main"); }
  // The caller must keep the result in a variable, because logging stops when the guard is
  // destroyed. A failed start is reported without ending the test and gives nullopt.
  std::optional<LogGuard> start(std::string_view spec, bool handlers = true) {
    LogOptions o;
    o.folder = tmp.path();
    o.spec = spec_of(spec);
    o.install_failure_handlers = handlers;
    auto g = start_logging(std::move(o));
    EXPECT_TRUE(g) << g.error();
    if (!g) return std::nullopt;
    return std::move(*g);
  }
  // Reads only the file being written now; records moved away by a rotation are not in it.
  std::vector<std::string> file_lines() { return lines_of(read_file(tmp.path() / "application_rCURRENT.log")); }
  // As a member of the fixture it outlives the guards held in test bodies, so the folder is still
  // there while a logger closes and when the files are read afterwards.
  testing_support::TempDir tmp;
};

TEST_F(LoggerTest, WritesPassingRecordsToTheFileAndToStandardError) {
  ::testing::internal::CaptureStderr();
  {
    LogOptions o;
    o.folder = tmp.path();
    o.spec = spec_of("warn, tavrin_client=debug");
    auto guard = start_logging(std::move(o));
    ASSERT_TRUE(guard);
    base::log::warn("tavrin_client", "tavrin-client {} (PROD) -- logging to {}", "0.2.2", "/x/logs");
    base::log::debug("tavrin_client::logging", "kept");
    base::log::trace("tavrin_client", "dropped: too verbose");
    base::log::info("auth", "dropped: other module");
    base::log::error("auth", "kept");
    // The new thread never sets a name, hence <unnamed> in the expected line. Joining it at once
    // keeps the order of the records fixed and ends the thread before the guard goes.
    std::thread([] { base::log::error("tavrin_client", "from an unnamed thread"); }).join();
  }
  // Standard error is still being captured here, so the comparisons below would show this record
  // if it reached either output.
  base::log::error("tavrin_client", "after the guard: dropped");
  std::string err = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> want{
      "[T] T[main] WARN  [tavrin_client] tavrin-client 0.2.2 (PROD) -- logging to /x/logs",
      "[T] T[main] DEBUG [tavrin_client::logging] kept",
      "[T] T[main] ERROR [auth] kept",
      "[T] T[<unnamed>] ERROR [tavrin_client] from an unnamed thread",
  };
  EXPECT_EQ(file_lines(), want);
  EXPECT_EQ(lines_of(err), want);
}

TEST_F(LoggerTest, ConcurrentWritersAcrossRotationsLoseAndTearNothing) {
  constexpr int kThreads = 4, kRecords = 500;
  {
    LogOptions o;
    o.folder = tmp.path();
    o.spec = spec_of("warn");
    o.copy_to_stderr = false;
    o.install_failure_handlers = false;
    // A line takes about 105 bytes, so one file holds some 39 of them and the 2000 records spread
    // over about 50 files, well above the 10 asked for at the end.
    o.max_file_bytes = 4096;
    o.keep_plain = 1000;  // no compression: the test reads every file
    auto guard = start_logging(std::move(o));
    ASSERT_TRUE(guard);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
      writers.emplace_back([t] {
        os::set_thread_name("writer-" + std::to_string(t));
        for (int i = 0; i < kRecords; ++i) base::log::warn("load", "record {} {} {}", t, i, std::string(40, 'x'));
      });
    // The writers must finish before the block destroys the guard, since records logged after that
    // are dropped.
    for (auto& w : writers) w.join();
  }
  // Holds, for each writer, the number its next record must carry. How the writers interleave is
  // left open; only the order within one writer is checked.
  std::vector<int> next(kThreads, 0);
  int files = 0;
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(tmp.path())) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());  // rotated names by time, then rCURRENT
  for (const auto& p : paths) {
    ++files;
    for (const std::string& line : lines_of(read_file(p))) {
      int t = -1, i = -1;
      char tail[64] = {};
      // %*d reads the writer number repeated in the message without storing it, so a whole line
      // yields 3 conversions and not 4. %63s leaves room for the terminator in the 64 bytes of
      // tail.
      ASSERT_EQ(std::sscanf(line.c_str(), "[T] T[writer-%d] WARN  [load] record %*d %d %63s", &t, &i, tail), 3) << line;
      ASSERT_TRUE(t >= 0 && t < kThreads) << line;
      EXPECT_EQ(i, next[t]++) << line;  // each writer's records in order, none lost
      EXPECT_EQ(std::string(tail), std::string(40, 'x'));
    }
  }
  // Catches records missing from the end of a writer's run, which leave no later line to disagree
  // with the count in the loop.
  EXPECT_EQ(next, std::vector<int>(kThreads, kRecords));
  EXPECT_GT(files, 10);
}

TEST_F(LoggerTest, AppendsAcrossRestarts) {
  {
    auto g = start("warn", false);
    base::log::warn("a", "first run");
  }
  {
    // The second start must continue the existing current file; truncating or rotating it would
    // leave one line here and not two.
    auto g = start("warn", false);
    base::log::warn("a", "second run");
    // Unbuffered: on disk while the logger still runs, without a flush.
    EXPECT_EQ(file_lines().size(), 2u);
  }
  EXPECT_EQ(file_lines(), (std::vector<std::string>{"[T] T[main] WARN  [a] first run", "[T] T[main] WARN  [a] second run"}));
}

TEST_F(LoggerTest, AssertionLogsThePanicThenThrows) {
  ::testing::internal::CaptureStderr();
  int line = 0;
  {
    LogOptions o;
    o.folder = tmp.path();
    o.spec = spec_of("warn");
    auto guard = start_logging(std::move(o));
    ASSERT_TRUE(guard);
    try {
      // The assertion has to stay on the line directly after this one, because the line number it
      // reports is compared with this value. Nothing may be put between the two, not even a
      // comment.
      line = __LINE__ + 1;
      TAVRIN_ASSERT(1 + 1 == 3, "arithmetic broke: {}", 42);
      ADD_FAILURE() << "no panic";
    } catch (const base::Panic& p) {
      EXPECT_EQ(p.message(), "arithmetic broke: 42");
    }
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  // "[T] " is what strip_stamp leaves in place of the time. The captured standard error still has
  // the real stamp, so the search below skips these 4 characters.
  std::string want = "[T] T[main] ERROR [tavrin_client::logging] \tPANIC at " + std::string(__FILE__) + ":" +
                     std::to_string(line) + ": arithmetic broke: 42";
  EXPECT_EQ(file_lines(), std::vector<std::string>{want});
  // The copy on standard error, then the usual report of the hook it replaced.
  EXPECT_NE(err.find(want.substr(4)), std::string::npos) << err;
  EXPECT_NE(err.find("panicked at " + std::string(__FILE__)), std::string::npos) << err;
}

TEST_F(LoggerTest, PanicHookStaysQuietWhenErrorsAreFiltered) {
  auto guard = start("off");
  // PanicInfo receives the address of this string, so it has to live until the hook returns.
  std::string payload = "x";
  // Calling the hook directly tests its filtering alone, with no exception thrown.
  panic_hook(base::PanicInfo{"f.cpp", 3, &payload});
  EXPECT_TRUE(file_lines().empty());
}

TEST_F(LoggerTest, GuardRestoresTheFailureHandlers) {
  // Read before the start, as the logger puts its own handler in place; the same pointer must be
  // back once the guard is gone.
  std::terminate_handler before = std::get_terminate();
  { auto guard = start("warn"); EXPECT_NE(std::get_terminate(), before); }
  EXPECT_EQ(std::get_terminate(), before);
}

// A death test's child runs the fixture again and dies with its folder in
// place; made inside this test's own folder, it goes when that one does.
class LoggerDeathTest : public LoggerTest {
 protected:
  void SetUp() override {
    LoggerTest::SetUp();
    // The value is copied into a string, because the setenv that follows may invalidate the
    // pointer getenv returned.
    if (const char* was = std::getenv("TEST_TMPDIR")) previous_ = was;
    ::setenv("TEST_TMPDIR", tmp.path().c_str(), 1);
  }
  void TearDown() override {
    // An unset variable and an empty one are different states, so a variable that was not set is
    // removed again and not set to "".
    if (previous_) ::setenv("TEST_TMPDIR", previous_->c_str(), 1);
    else ::unsetenv("TEST_TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
};

TEST_F(LoggerDeathTest, EscapedNonTextFailureIsLoggedAsNonStringPayload) {
  // This style runs the test program anew for the child instead of only forking it, which matters
  // for statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception that leaves a thread's function calls std::terminate, which reaches the handler
  // installed by start. No source position is known there, hence <unknown>, and an int has no text
  // to show.
  EXPECT_DEATH(
      {
        auto guard = start("warn");
        std::thread([] { throw 42; }).join();
      },
      "ERROR \\[tavrin_client::logging\\] \tPANIC at <unknown>: \\(non-string panic payload\\)");
}

TEST_F(LoggerDeathTest, EscapedExceptionIsLoggedWithItsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Here the payload derives from std::exception, so the line can carry its what() text.
  EXPECT_DEATH(
      {
        auto guard = start("warn");
        std::thread([] { throw std::runtime_error("socket gone"); }).join();
      },
      "\tPANIC at <unknown>: socket gone");
}

TEST_F(LoggerDeathTest, FatalExitLogsThenExitsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT_EXIT with ExitedWithCode accepts only a normal exit with status 3; death by a signal
  // would not pass.
  EXPECT_EXIT(
      {
        auto guard = start("warn");
        fatal_exit(3, "[golden] step failed");
      },
      ::testing::ExitedWithCode(3), "ERROR \\[tavrin_client\\] \\[golden\\] step failed");
}

TEST_F(LoggerDeathTest, FatalExitWritesStandardErrorWhenTheLogFiltersErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The third spec lets errors through for auth alone, so its maximum level is Error while a
  // tavrin_client error is still filtered. The decision to fall back to standard error therefore
  // has to look at the target too.
  for (const char* spec : {"", "off", "off,auth=error"}) {
    // The anchors require the bare message to be the whole output, with no stamp, no level and no
    // second copy.
    EXPECT_EXIT(
        {
          auto guard = start(spec);
          fatal_exit_str(1, "[app] refused");
        },
        ::testing::ExitedWithCode(1), "^\\[app\\] refused\n$")
        << spec;
  }
}

TEST(RefuseDeathTest, ChannelsAndCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No logger installed: a logged refusal still reaches standard error.
  EXPECT_EXIT(refuse(Refusal{"[app] x", 1, RefusalChannel::Logged}), ::testing::ExitedWithCode(1), "^\\[app\\] x\n$");
  // The exit code comes from the Refusal itself: 2 here and 1 above.
  EXPECT_EXIT(refuse(Refusal{"[golden] y", 2, RefusalChannel::StderrOnly}), ::testing::ExitedWithCode(2),
              "^\\[golden\\] y\n$");
}

TEST(LogStartFailure, UnwritableFolderNamesTheFolder) {
  LogOptions o;
  // Directories cannot be created under /proc, even by root, so the start fails whatever rights
  // the test runs with.
  o.folder = "/proc/no-such-dir";
  o.install_failure_handlers = false;
  auto g = start_logging(std::move(o));
  ASSERT_FALSE(g);
  // Only the beginning is compared, because the reason after the colon may differ between systems.
  EXPECT_TRUE(g.error().starts_with("cannot start logger in /proc/no-such-dir: ")) << g.error();
}
