#include "auth/credential.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "auth/log_target.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "os/known_folders.hpp"

namespace auth::session {
namespace {

IoError errno_error(int err, std::string_view what) {
  std::error_code code(err, std::generic_category());
  return IoError{code, fmt::format("{}: {}", what, code.message())};
}

bool env_name_ok(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string_view file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "something else";
}

IoError not_regular(mode_t mode) {
  const auto code = S_ISDIR(mode) ? std::errc::is_a_directory : std::errc::invalid_argument;
  return IoError{std::make_error_code(code), fmt::format("credential file is {}, not a regular file", file_kind(mode))};
}

IoError too_large() {
  return IoError{std::make_error_code(std::errc::file_too_large),
                 fmt::format("credential file holds more than {} bytes; no credential is that large, so it is not read",
                             kMaxCredentialBytes)};
}

// Reads the whole file; the descriptor is closed on every path. Opened
// without blocking and then required to be a regular file: a FIFO put in the
// credential's place would otherwise hold the start (or a session thread)
// forever, and a device would never end. A file above the credential's cap
// is refused before it is read, and one that grows past it while being read
// is refused then: the text is read by every REST worker each time it
// presents the credential, so a huge file must not become a huge copy each
// time.
std::expected<std::string, IoError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(errno_error(errno, "open credential file"));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(errno_error(err, "inspect credential file"));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(not_regular(st.st_mode));
  }
  if (st.st_size > static_cast<off_t>(kMaxCredentialBytes)) {
    ::close(fd);
    return std::unexpected(too_large());
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(errno_error(err, "read credential file"));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kMaxCredentialBytes) {
      ::close(fd);
      return std::unexpected(too_large());
    }
  }
  ::close(fd);
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `bytes` to a fresh private sibling of `path` and renames it over
// `path`, so readers never see a partial credential.
std::expected<void, IoError> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  std::string tmpl = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) return std::unexpected(errno_error(errno, "create temporary credential file"));
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return std::unexpected(errno_error(err, "write temporary credential file"));
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    return std::unexpected(errno_error(err, "close temporary credential file"));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    return std::unexpected(errno_error(err, "replace credential file"));
  }
  return {};
}

bool in_set(char c, std::string_view extra) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         extra.find(c) != std::string_view::npos;
}

// One impersonation line per process is enough to tell a reader of the log.
std::atomic<bool> g_impersonation_logged{false};

}  // namespace

std::optional<std::filesystem::path> app_data_dir(std::string_view environment, const os::Env& env) {
  if (!env_name_ok(environment)) return std::nullopt;
  auto base = os::local_app_data_dir(env);
  if (!base) return std::nullopt;
  return *base / fmt::format("TAVRIN_{}", environment);
}

std::expected<std::filesystem::path, IoError> secret_path(std::string_view environment, const os::Env& env) {
  if (!env_name_ok(environment)) {
    return std::unexpected(IoError{std::make_error_code(std::errc::invalid_argument),
                                   fmt::format("environment name \"{}\" is not usable as a folder name: it must be "
                                               "non-empty and hold only A-Z, a-z, 0-9, '_' and '-'",
                                               base::log_safe(environment, 64))});
  }
  auto folder = app_data_dir(environment, env);
  if (!folder) {
    return std::unexpected(IoError{std::make_error_code(std::errc::no_such_file_or_directory),
                                   "no per-OS app-data directory on this platform"});
  }
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return std::unexpected(IoError{ec, fmt::format("create {}: {}", folder->string(), ec.message())});
  // The folder holds a secret: only its owner may list or enter it.
  if (::chmod(folder->c_str(), 0700) != 0) return std::unexpected(errno_error(errno, "restrict credential folder"));
  std::filesystem::path path = *folder / "secret.txt";
  // Created when missing; tightened only once it is known to be a regular
  // file, through the descriptor, so a link to a device or another user's
  // file is never changed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0 && errno == EISDIR) return std::unexpected(not_regular(S_IFDIR));
  if (fd < 0) return std::unexpected(errno_error(errno, "create credential file"));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(errno_error(err, "inspect credential file"));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(not_regular(st.st_mode));
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(errno_error(err, "restrict credential file"));
  }
  ::close(fd);
  if (auto text = stored_credential(path); !text) return std::unexpected(std::move(text.error()));
  return path;
}

std::expected<std::string, IoError> stored_credential(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return bytes;
  if (!os::is_valid_utf8(*bytes)) {
    return std::unexpected(IoError{std::make_error_code(std::errc::illegal_byte_sequence),
                                   "stream did not contain valid UTF-8"});
  }
  // An editor's trailing line break is not part of the credential (and would
  // break the Authorization header).
  while (!bytes->empty() && (bytes->back() == '\n' || bytes->back() == '\r')) bytes->pop_back();
  return bytes;
}

std::expected<std::string, IoError> registration_secret(const std::filesystem::path& path, const os::Env& env) {
  auto secret = stored_credential(path);
  if (!secret) return secret;
  auto value = env.text("IMPERSONATE");
  if (!value || value->empty()) return secret;
  if (!is_impersonation_safe(*value)) {
    base::log::warn(kSessionLogTarget, "auth: IMPERSONATE ignored: only letters, digits and @._+- are allowed");
    return secret;
  }
  if (!g_impersonation_logged.exchange(true)) {
    base::log::warn(kSessionLogTarget, "auth: impersonation active as {}", *value);
  }
  return fmt::format("{};impersonate={}", *secret, *value);
}

void persist_secure_id(const std::filesystem::path& path, std::string_view secure_id) {
  const auto cut = secure_id.find(';');
  const std::string_view stored = secure_id.substr(0, cut);
  if (auto done = replace_file(path, stored); !done) {
    base::log::warn(kSessionLogTarget, "auth: could not persist secure id: {}", done.error().text);
  }
}

bool is_bearer_safe(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token)
    if (!in_set(c, "-._~+/=;@")) return false;
  return true;
}

bool is_impersonation_safe(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value)
    if (!in_set(c, "@._+-")) return false;
  return true;
}

}  // namespace auth::session

namespace auth::rest {

std::optional<std::string> bearer_token(const std::filesystem::path& path, const os::Env& env) {
  auto secret = session::registration_secret(path, env);
  if (!secret && secret.error().code == std::errc::file_too_large) {
    base::log::warn("auth::rest", "auth: {}; sending no Authorization header", secret.error().text);
  }
  if (!secret || secret->empty()) return std::nullopt;
  if (!session::is_bearer_safe(*secret)) {
    base::log::warn("auth::rest", "auth: stored credential holds characters a bearer token cannot carry; "
                                  "sending no Authorization header");
    return std::nullopt;
  }
  return std::move(*secret);
}

}  // namespace auth::rest
