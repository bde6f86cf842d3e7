/*
 * Prepares a per-user export folder, writes files so that a reader of the final name sees the old
 * content or the new but not a half-written mix, and turns arbitrary text into a single path
 * segment. Both writers follow the same order: fill a temporary file beside the target, fsync,
 * close, then rename over the target. Failures come back as text built from errno, and the
 * temporary file is unlinked on the way out.
 */
#include "os/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace os {

namespace {

// Reads errno, so call it right after the failing call, before any cleanup that could overwrite
// the value.
std::string sys_error(std::string_view what, const std::filesystem::path& p) {
  return fmt::format("{} {}: {}", what, p.string(), std::strerror(errno));
}

// Makes `p` (one level) a private directory of this user, creating it 0700
// when missing. An existing entry must be a real directory owned by us; a
// group- or world-accessible one of ours is tightened to 0700.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& p) {
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(sys_error("cannot create", p));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link planted at this path fails the directory
  // check below even when it points to a directory.
  if (::lstat(p.c_str(), &st) != 0) return std::unexpected(sys_error("cannot inspect", p));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(fmt::format("{} is not a directory", p.string()));
  if (st.st_uid != ::geteuid()) return std::unexpected(fmt::format("{} belongs to another user", p.string()));
  // The mask 077 covers the group and other bits: mode 0750 leaves 050 and is tightened, 0700
  // leaves 0 and is not touched.
  if ((st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) {
    return std::unexpected(sys_error("cannot make private", p));
  }
  return {};
}

// Creates each missing parent with 0700 (parents that exist are left as
// they are; only the last level must be private).
std::expected<void, std::string> ensure_parents(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path parent = p.parent_path();
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    // Recursion creates the outermost missing level first. With only /a present, /a/b/c/d gets
    // /a/b and then /a/b/c; d itself is left to the caller.
    if (auto r = ensure_parents(parent); !r) return r;
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(sys_error("cannot create", parent));
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> private_export_dir(const os::Env& env) {
  std::filesystem::path dir;
  // An empty or relative value counts as unset, so the search moves on to the next variable.
  auto absolute = [](const std::optional<std::string>& v) { return v && !v->empty() && (*v)[0] == '/'; };
  if (auto rt = env.text("XDG_RUNTIME_DIR"); absolute(rt)) {
    dir = std::filesystem::path(*rt) / "tavrin-client";
  } else {
    std::filesystem::path cache;
    if (auto c = env.text("XDG_CACHE_HOME"); absolute(c)) {
      cache = *c;
    } else if (auto home = env.text("HOME"); absolute(home)) {
      cache = std::filesystem::path(*home) / ".cache";
    } else {
      return std::unexpected(std::string("no per-user folder for exports: HOME is not set"));
    }
    dir = cache / "tavrin-client" / "exports";
  }
  if (auto r = ensure_parents(dir); !r) return std::unexpected(r.error());
  if (auto r = ensure_private_dir(dir); !r) return std::unexpected(r.error());
  return dir;
}

std::expected<std::filesystem::path, std::string> write_private_file(const std::filesystem::path& dir,
                                                                     std::string_view name, std::string_view text) {
  // The open descriptor pins the directory: the file is created, renamed and unlinked relative to
  // it, even if the path is changed meanwhile.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return std::unexpected(sys_error("cannot open", dir));
  std::random_device rd;
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = fmt::format("{}.{:08x}.tmp", name, rd());
    fd = ::openat(dfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name collision is worth another random suffix; other errors would repeat, so they end
    // the loop with errno intact.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    auto err = sys_error("cannot create a file in", dir);
    ::close(dfd);
    return std::unexpected(err);
  }
  auto fail = [&](std::string_view what) {
    auto err = sys_error(what, dir / tmp);
    ::close(fd);
    ::unlinkat(dfd, tmp.c_str(), 0);
    ::close(dfd);
    return std::unexpected(err);
  };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next round sends the
    // remaining 6 from offset 4.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    // `fail` would close the descriptor a second time, so this path does its own cleanup.
    fd = -1;
    auto err = sys_error("cannot close", dir / tmp);
    ::unlinkat(dfd, tmp.c_str(), 0);
    ::close(dfd);
    return std::unexpected(err);
  }
  const std::string target(name);
  if (::renameat(dfd, tmp.c_str(), dfd, target.c_str()) != 0) {
    auto err = sys_error("cannot rename into", dir / target);
    ::unlinkat(dfd, tmp.c_str(), 0);
    ::close(dfd);
    return std::unexpected(err);
  }
  ::close(dfd);
  return dir / target;
}


std::expected<void, std::string> write_through_tmp(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path target(path);
  std::filesystem::path tmp = target;
  // Swaps the last extension rather than appending: both "a.json" and "a.txt" give "a.json.tmp".
  tmp.replace_extension(".json.tmp");
  auto fail = [&](const char* what) -> std::expected<void, std::string> {
    std::string text = std::string(what) + " " + tmp.string() + ": " + std::strerror(errno);
    return std::unexpected(std::move(text));
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto err = fail("write");
      ::close(fd);
      ::unlink(tmp.c_str());
      return err;
    }
    done += static_cast<std::size_t>(n);
  }
  int synced = ::fsync(fd);
  // Close runs even when the fsync failed, so the descriptor is released on both outcomes.
  int closed = ::close(fd);
  if (synced != 0 || closed != 0) {
    auto err = fail("flush");
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    std::string text = "rename " + tmp.string() + " over " + target.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(text));
  }
  return {};
}

std::string safe_path_segment(std::string_view text) {
  // A lone "%" cannot clash with other results, since any other "%" in the output is followed by
  // two hex digits.
  if (text.empty()) return "%";
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and pass the `< 0x20` test;
    // as it is, multi-byte UTF-8 goes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '%' || c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) {
      out.push_back('%');
      // High four bits, then low four: '/' is 0x2F, so "a/b" becomes "a%2Fb".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace os
