/*
 * Checks environment lookup, UTF-8 validation, the choice of data folder and the queries on the
 * program file. The folder cases and the first lookup test build their Env from a literal map, so
 * the machine's own variables can't change the result. The process test sets and removes a real
 * variable, and the program test inspects the running test binary.
 */
#include <gtest/gtest.h>

#include "os/env.hpp"
#include "os/known_folders.hpp"
#include "os/program.hpp"

using Map = std::map<std::string, std::string, std::less<>>;

// Empty and unset stay apart: A gives "" while D gives nullopt. B holds the lone byte FF, which
// raw hands back unchanged.
TEST(Env, RawAndText) {
  os::Env env = os::Env::from_map(Map{{"A", ""}, {"B", "x\xFF"}, {"C", "caf\xC3\xA9"}});
  EXPECT_EQ(env.raw("A"), "");
  EXPECT_EQ(env.text("A"), "");
  EXPECT_EQ(env.raw("B"), "x\xFF");
  EXPECT_EQ(env.text("B"), std::nullopt);  // not UTF-8 counts as unset
  EXPECT_EQ(env.text("C"), "caf\xC3\xA9");
  EXPECT_EQ(env.raw("D"), std::nullopt);
}

TEST(Env, ProcessEnvironment) {
  ::setenv("TAVRIN_OS_ENV_TEST", "v", 1);
  // Each check calls process() again after the change, so it doesn't rely on an earlier Env
  // following the environment.
  EXPECT_EQ(os::Env::process().raw("TAVRIN_OS_ENV_TEST"), "v");
  ::unsetenv("TAVRIN_OS_ENV_TEST");
  EXPECT_EQ(os::Env::process().raw("TAVRIN_OS_ENV_TEST"), std::nullopt);
}

TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"ascii", true},
      {"\xC3\xA9", true},
      {"\xE2\x80\x94", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF", false},
      {"a\x80", false},
  };
  // PrintToString escapes the bytes, so a failing case with invalid UTF-8 is still readable in the
  // log.
  for (const auto& c : cases) EXPECT_EQ(os::is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// Each case sets HOME, so the password database is never asked and the expected paths are the same
// for any user.
TEST(KnownFolders, LocalAppData) {
  struct Case {
    Map env;
    std::optional<std::filesystem::path> want;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/share"},  // XDG: ignored
      {{{"HOME", "/home/u"}}, "/home/u/.local/share"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::local_app_data_dir(os::Env::from_map(c.env)), c.want);
}

TEST(Program, PathAndModificationTime) {
  auto path = os::program_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->is_absolute());
  // This is the name of the test executable, so renaming that build target fails the check.
  EXPECT_EQ(path->filename(), "os_tests");
  auto modified = os::file_modified_time(*path);
  ASSERT_TRUE(modified);
  EXPECT_LE(*modified, std::chrono::system_clock::now());
  auto missing = os::file_modified_time("/no/such/file");
  ASSERT_FALSE(missing);
  // The code holds the errno of stat in the system category, which compares equal to the portable
  // condition.
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}
