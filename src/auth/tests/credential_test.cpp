/*
 * Drives the credential code against real files: creating the private folder and file, reading the
 * stored secret, turning it into a registration secret or a REST bearer token, and writing back a
 * new id. Each test works in its own temporary directory and passes settings as an explicit map
 * rather than setting process variables. The same stored bytes go through several readers, because
 * the readers accept different things: a registration secret may hold inner line breaks and
 * spaces, a bearer token may not. Failures are checked by their exact text or by captured log
 * lines, so rewording a message in the credential code breaks tests here.
 */
#include "auth/credential.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>

#include "test_support.hpp"

namespace auth::session {
namespace {

using auth_test::LogCapture;
using auth_test::TempDir;

// Points the per-user data directory at the test's folder. The assignment comes after the caller's
// entries, so it replaces any XDG_DATA_HOME passed in extra.
os::Env env_at(const TempDir& dir, std::map<std::string, std::string, std::less<>> extra = {}) {
  extra["XDG_DATA_HOME"] = dir.path().string();
  return os::Env::from_map(std::move(extra));
}

// Keeps only the permission bits, so results compare directly with octal modes. A failed stat is
// recorded as a test failure and yields 0, since st starts zeroed.
unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// Replaces the whole content. The stream is a temporary, so it is flushed and closed by the end of
// the statement and the next line can read the file. An existing file keeps its mode, which is why
// the 0644 case sets its own with chmod.
void write_text(const std::filesystem::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(SecretPath, CreatesPrivateFolderAndEmptyFile) {
  TempDir dir;
  auto path = secret_path("PROD", env_at(dir));
  ASSERT_TRUE(path) << path.error().text;
  EXPECT_EQ(*path, dir.path() / "TAVRIN_PROD" / "secret.txt");
  EXPECT_EQ(mode_of(path->parent_path()), 0700u);
  EXPECT_EQ(mode_of(*path), 0600u);
  EXPECT_EQ(std::filesystem::file_size(*path), 0u);
  auto secret = registration_secret(*path, env_at(dir));
  ASSERT_TRUE(secret);
  EXPECT_EQ(*secret, "");
}

TEST(SecretPath, TightensAnExistingFileAndKeepsItsContent) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "TAVRIN_DEV");
  const auto file = dir.path() / "TAVRIN_DEV" / "secret.txt";
  write_text(file, "abc");
  ::chmod(file.c_str(), 0644);
  auto path = secret_path("DEV", env_at(dir));
  ASSERT_TRUE(path);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(*stored_credential(file), "abc");
}

TEST(SecretPath, RefusesUnsafeEnvironmentNamesAndMissingFolders) {
  TempDir dir;
  for (std::string_view bad : {"", "../x", "a/b", "PR OD", "x\n"}) {
    auto path = secret_path(bad, env_at(dir));
    ASSERT_FALSE(path) << bad;
    // The message names the name, escaped, and what a name may hold.
    EXPECT_NE(path.error().text.find("is not usable as a folder name"), std::string::npos) << path.error().text;
    // Matters for the "x\n" case: a raw line break copied from the name would split the message
    // over two lines.
    EXPECT_EQ(path.error().text.find('\n'), std::string::npos) << bad;
  }
  auto none = secret_path("PROD", os::Env::from_map({}));
  // Without XDG_DATA_HOME and HOME the password database may still answer;
  // only check the error text when it does not.
  if (!none) {
    EXPECT_EQ(none.error().text, "no per-OS app-data directory on this platform");
  }
}

// Every trailing CR and LF goes, so "tok\r\n" and "tok\n\n" both give "tok", while outer spaces
// and the inner break of "a\nb" stay.
TEST(RegistrationSecret, TrimsTrailingLineBreaksOnly) {
  TempDir dir;
  const auto file = dir.path() / "secret.txt";
  struct Case {
    std::string_view stored;
    std::string_view presented;
  };
  for (const Case& c : {Case{"tok\n", "tok"}, Case{"tok\r\n", "tok"}, Case{"tok\n\n", "tok"}, Case{" tok ", " tok "},
                        Case{"a\nb", "a\nb"}}) {
    write_text(file, c.stored);
    auto s = registration_secret(file, os::Env::from_map({}));
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, c.presented);
  }
}

TEST(RegistrationSecret, RefusesInvalidUtf8AndMissingFiles) {
  TempDir dir;
  const auto file = dir.path() / "secret.txt";
  // Runs before the file is first written, so this is the missing-file case.
  EXPECT_FALSE(registration_secret(file, os::Env::from_map({})));
  // The byte 0xFF occurs nowhere in valid UTF-8, so the whole file is refused.
  write_text(file, "ab\xff");
  auto s = registration_secret(file, os::Env::from_map({}));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, "stream did not contain valid UTF-8");
}

// Only a regular file is read. A FIFO in the credential's place is refused
// at once (reading it would wait for a writer forever), as is a directory or
// a device; the start refuses with the text.
TEST(SecretPath, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  const auto folder = dir.path() / "TAVRIN_PROD";
  const auto file = folder / "secret.txt";
  struct Case {
    const char* kind;
    // An ASSERT inside one of these lambdas returns from the lambda only; the loop body carries on
    // after it.
    std::function<void()> make;
    const char* text;
  };
  // The device case goes through a symbolic link, and the expected text names the link's target,
  // so the type check has to follow links.
  const Case cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "credential file is a FIFO, not a regular file"},
      {"directory", [&] { std::filesystem::create_directory(file); }, "credential file is a directory, not a regular file"},
      {"device", [&] { std::filesystem::create_symlink("/dev/zero", file); },
       "credential file is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Clears the previous case's entry, since creating a FIFO or a link fails where a name already
    // exists. Removing the link leaves its target alone.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    c.make();
    // Bounded, so a reader that blocks fails the test instead of hanging it:
    // after the bound a writer comes and goes, which ends the reader's wait.
    auto result = std::async(std::launch::async, [&] { return secret_path("PROD", env_at(dir)); });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // With O_NONBLOCK this open fails at once when no reader holds the FIFO, so the rescue
      // itself cannot hang. It must come before result.get(), which waits for the reader without a
      // bound.
      const int w = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
      ADD_FAILURE() << "reading the credential blocked";
    }
    auto path = result.get();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().text, c.text);
    EXPECT_FALSE(stored_credential(file));
    EXPECT_FALSE(rest::bearer_token(file, os::Env::from_map({})));
  }
}

// A credential file is read only up to its cap: one byte more is refused
// unread with a reason that gives the cap and none of the contents, at the
// start, for the session's registration and for the REST bearer token
// (which says so in the log).
TEST(StoredCredential, RefusesAFileAboveTheCap) {
  TempDir dir;
  const auto folder = dir.path() / "TAVRIN_PROD";
  const auto file = folder / "secret.txt";
  std::filesystem::create_directories(folder);
  struct Case {
    std::size_t bytes;
    bool read;
  };
  // Both sides of the limit are tried: with the cap of 65536 that the message gives, 65535 and
  // 65536 bytes are read, 65537 and 262144 are refused.
  for (const Case& c : {Case{kMaxCredentialBytes - 1, true}, Case{kMaxCredentialBytes, true},
                        Case{kMaxCredentialBytes + 1, false}, Case{4 * kMaxCredentialBytes, false}}) {
    SCOPED_TRACE(c.bytes);
    write_text(file, std::string(c.bytes, 'k'));
    // A new capture for each size, so the line counts below belong to this case alone.
    LogCapture log;
    auto stored = stored_credential(file);
    auto started = secret_path("PROD", env_at(dir));
    auto token = rest::bearer_token(file, os::Env::from_map({}));
    if (c.read) {
      ASSERT_TRUE(stored) << stored.error().text;
      EXPECT_EQ(stored->size(), c.bytes);
      EXPECT_TRUE(started);
      EXPECT_TRUE(token);
      EXPECT_TRUE(log.matching("sending no Authorization header").empty());
      continue;
    }
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().code, std::errc::file_too_large);
    EXPECT_EQ(stored.error().text,
              "credential file holds more than 65536 bytes; no credential is that large, so it is not read");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().text, stored.error().text);
    EXPECT_FALSE(registration_secret(file, os::Env::from_map({})));
    EXPECT_FALSE(token);
    const auto lines = log.matching("credential file holds more than 65536 bytes");
    // Four readers met the oversized file, yet one line is expected: the bearer token logs its
    // refusal, the others hand the error back to their caller.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sending no Authorization header"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("kkkk"), std::string::npos);
  }
}

TEST(RegistrationSecret, Impersonation) {
  TempDir dir;
  const auto file = dir.path() / "secret.txt";
  write_text(file, "cred");
  LogCapture log;
  struct Case {
    std::optional<std::string> value;
    std::string_view presented;
  };
  // A value holding a semicolon, a space or a line break is ignored and the plain secret is
  // presented. Otherwise "x;role=admin" would add a field of its own to the semicolon-separated
  // text.
  for (const Case& c : {Case{std::nullopt, "cred"}, Case{"", "cred"}, Case{"ann@example.com", "cred;impersonate=ann@example.com"},
                        Case{"x;role=admin", "cred"}, Case{"a b", "cred"}, Case{"a\r\nX: y", "cred"}}) {
    std::map<std::string, std::string, std::less<>> vars;
    if (c.value) vars["IMPERSONATE"] = *c.value;
    auto s = registration_secret(file, os::Env::from_map(vars));
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, c.presented) << c.value.value_or("<unset>");
  }
  // The capture spans all six cases: one accepted value, three ignored ones, and silence for both
  // the unset and the empty value.
  EXPECT_EQ(log.matching("impersonation active").size(), 1u);
  EXPECT_EQ(log.matching("IMPERSONATE ignored").size(), 3u);
}

TEST(PersistSecureId, CutsAtTheFirstSemicolonAndStaysPrivate) {
  TempDir dir;
  auto path = secret_path("PROD", env_at(dir));
  ASSERT_TRUE(path);
  // Only "abc" may be stored: registration appends its own ";impersonate=" part, so a stored one
  // would be presented again at each registration.
  persist_secure_id(*path, "abc;impersonate=x;more");
  EXPECT_EQ(*stored_credential(*path), "abc");
  EXPECT_EQ(mode_of(*path), 0600u);
  persist_secure_id(*path, "whole-id");
  EXPECT_EQ(*stored_credential(*path), "whole-id");
  // No temporary sibling is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path->parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(PersistSecureId, FailureIsLoggedWithoutTheSecret) {
  TempDir dir;
  LogCapture log;
  // The parent folder does not exist, so the write must fail; the outcome is checked through the
  // log.
  persist_secure_id(dir.path() / "missing-folder" / "secret.txt", "top-secret-value");
  auto lines = log.matching("auth: could not persist secure id: ");
  ASSERT_EQ(lines.size(), 1u);
  for (const auto& r : log.records()) EXPECT_EQ(r.message.find("top-secret-value"), std::string::npos);
}

TEST(BearerToken, RefusesTokensThatCouldBreakTheHeader) {
  TempDir dir;
  const auto file = dir.path() / "secret.txt";
  LogCapture log;
  struct Case {
    std::string_view stored;
    std::optional<std::string> token;
  };
  // Trailing line breaks are trimmed before the characters are judged, so "abc\n" yields "abc"
  // while "ab\rc" is refused. The last case is valid UTF-8 but not ASCII, and gives no token
  // either.
  for (const Case& c : {Case{"", std::nullopt}, Case{"abc.DEF-_~+/==", "abc.DEF-_~+/=="}, Case{"abc\n", "abc"},
                        Case{"ab\rc", std::nullopt}, Case{"a b", std::nullopt}, Case{"a\nX-Evil: 1", std::nullopt},
                        Case{"caf\xc3\xa9", std::nullopt}}) {
    write_text(file, c.stored);
    EXPECT_EQ(rest::bearer_token(file, os::Env::from_map({})), c.token) << c.stored;
  }
  EXPECT_FALSE(rest::bearer_token(dir.path() / "nope", os::Env::from_map({})));
  for (const auto& r : log.records()) EXPECT_EQ(r.message.find("X-Evil"), std::string::npos);
}

}  // namespace
}  // namespace auth::session
