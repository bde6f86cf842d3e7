#include "tavrin-client/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "os/thread_name.hpp"

namespace tavrin_client {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::system_clock;

std::int64_t utc_day(Clock::time_point t) {
  return std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
}

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

// The day of an existing current file: the stamp of its first line
// ("[2025-03-04 ..."), which survives restarts (Linux keeps no birth time);
// else its modification day; else today. Read through the descriptor the
// sink writes with, so no second open can meet something else by the name.
std::int64_t start_day_of(int fd, const struct stat& st, Clock::time_point now) {
  char head[32] = {};
  const ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
  if (n >= 11 && head[0] == '[') {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(head + 1, "%4d-%2u-%2u", &y, &m, &d) == 3) {
      std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
      if (ymd.ok()) return std::chrono::sys_days(ymd).time_since_epoch().count();
    }
  }
  if (st.st_size > 0) return st.st_mtim.tv_sec / 86400;
  return utc_day(now);
}

// What stands at a log name when it is not a regular file.
std::string_view file_kind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

std::string not_regular(const fs::path& file, mode_t mode) {
  return fmt::format("{} is {}, not a regular file -- the log is written only to a regular file",
                     base::log_safe(file.string()), file_kind(mode));
}

// Opens a log file by name the one way that cannot be turned against the
// client: a symbolic link in its place is not followed (appending to the
// link's target would write wherever the link points), a FIFO or device is
// not waited on (O_NONBLOCK), and only a regular file is accepted.
// `flags` adds the access mode and creation flags.
std::expected<int, std::string> open_regular(const fs::path& file, int flags, mode_t create_mode = 0644) {
  int fd = ::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, create_mode);
  if (fd < 0) {
    const int err = errno;
    // ELOOP: the name is a symbolic link; ENXIO: a FIFO with no reader (or a
    // device without its driver); EISDIR: a directory. Say which.
    struct stat lst {};
    if ((err == ELOOP || err == ENXIO || err == EISDIR) && ::lstat(file.c_str(), &lst) == 0 &&
        !S_ISREG(lst.st_mode)) {
      return std::unexpected(not_regular(file, lst.st_mode));
    }
    return std::unexpected(fmt::format("{}: {}", base::log_safe(file.string()), errno_text(err)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(fmt::format("{}: {}", base::log_safe(file.string()), errno_text(err)));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(not_regular(file, st.st_mode));
  }
  // A regular file never blocks; drop the flag so writes behave as usual.
  if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

std::expected<int, std::string> open_current(const fs::path& file) {
  return open_regular(file, O_RDWR | O_CREAT | O_APPEND);
}

bool is_rotated_name(std::string_view name) {
  std::string prefix = fmt::format("{}_r", kLogBaseName);
  if (!name.starts_with(prefix) || name == current_log_file_name()) return false;
  std::string plain_end = fmt::format(".{}", kLogSuffix);
  return name.ends_with(plain_end) || name.ends_with(plain_end + ".gz");
}

// Compresses `plain` into `plain`.gz through a temporary sibling, then removes
// `plain`. A failure leaves the plain file in place for the next round.
bool gzip_file(const fs::path& plain) {
  fs::path target = plain;
  target += ".gz";
  fs::path tmp = plain;
  tmp += ".gz.tmp";
  // A rotated name is outside input too: compress only a regular file, and
  // write the temporary through a fresh exclusive create, never through
  // whatever a link at that name points to.
  auto opened = open_regular(plain, O_RDONLY);
  if (!opened) return false;
  const int in = *opened;
  std::error_code ec;
  fs::remove(tmp, ec);
  const int tmp_fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  gzFile out = tmp_fd >= 0 ? gzdopen(tmp_fd, "wb") : nullptr;
  if (tmp_fd >= 0 && !out) ::close(tmp_fd);
  bool ok = out != nullptr;
  std::vector<char> buf(1 << 16);
  while (ok) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = gzwrite(out, buf.data(), static_cast<unsigned>(n)) == n;
  }
  ::close(in);
  if (out && gzclose(out) != Z_OK) ok = false;
  if (ok) fs::rename(tmp, target, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::remove(plain, ec);
  return true;
}

}  // namespace

std::string current_log_file_name() { return fmt::format("{}_rCURRENT.{}", kLogBaseName, kLogSuffix); }

std::string rotated_log_file_name(Clock::time_point when) {
  auto secs = std::chrono::floor<std::chrono::seconds>(when);
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day ymd(day);
  std::chrono::hh_mm_ss hms(secs - day);
  return fmt::format("{}_r{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.{}", kLogBaseName, int(ymd.year()),
                     unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                     hms.seconds().count(), kLogSuffix);
}

void apply_log_retention(const fs::path& folder, const LogFilePolicy& policy) {
  struct Entry {
    std::string key;  // the rotated name without ".gz": orders by rotation time
    fs::path path;
    bool compressed;
  };
  std::vector<Entry> rotated;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!is_rotated_name(name)) continue;
    bool gz = name.ends_with(".gz");
    rotated.push_back({gz ? name.substr(0, name.size() - 3) : name, it->path(), gz});
  }
  // Names carry the UTC time in fixed width and ".restart-NNNN" after it, so
  // byte order is age order.
  std::sort(rotated.begin(), rotated.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
  for (std::size_t i = 0; i < rotated.size(); ++i) {
    const Entry& e = rotated[i];
    if (i < policy.keep_plain) continue;
    if (i < policy.keep_plain + policy.keep_compressed) {
      if (!e.compressed) gzip_file(e.path);
      continue;
    }
    fs::remove(e.path, ec);
  }
}

std::expected<std::shared_ptr<RotatingFileSink>, std::string> RotatingFileSink::open(fs::path folder,
                                                                                     LogFilePolicy policy) {
  fs::path current = folder / current_log_file_name();
  auto opened = open_current(current);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const int fd = *opened;
  struct stat st {};
  ::fstat(fd, &st);  // open_current has just answered it
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::int64_t day = start_day_of(fd, st, Clock::now());
  return std::make_shared<RotatingFileSink>(Private{}, std::move(folder), policy, fd, size, day);
}

RotatingFileSink::RotatingFileSink(Private, fs::path folder, LogFilePolicy policy, int fd, std::uint64_t size,
                                   std::int64_t start_day)
    : folder_(std::move(folder)), policy_(policy), fd_(fd), size_(size), start_day_(start_day) {
  cleanup_thread_ = std::thread([this] { cleanup_main(); });
}

RotatingFileSink::~RotatingFileSink() {
  {
    std::lock_guard lock(cleanup_mutex_);
    stopping_ = true;
  }
  cleanup_cv_.notify_all();
  cleanup_thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

void RotatingFileSink::wait_for_cleanup() {
  std::unique_lock lock(cleanup_mutex_);
  std::uint64_t target = cleanup_asked_;
  cleanup_cv_.wait(lock, [&] { return cleanup_done_ >= target || stopping_; });
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  latest_ = std::max(latest_, msg.time);
  const std::int64_t day = utc_day(latest_);
  if (size_ == 0) {
    start_day_ = day;  // an empty file starts with its first record; nothing to rotate
  } else if (size_ > policy_.max_bytes || day != start_day_) {
    rotate(latest_);
  }
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Nothing sensible to log a log failure to; spdlog reports it on stderr.
      throw spdlog::spdlog_ex(fmt::format("log write failed: {}", errno_text(errno)));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
}

void RotatingFileSink::rotate(Clock::time_point when) {
  fs::path current = folder_ / current_log_file_name();
  std::string base = rotated_log_file_name(when);
  fs::path target = folder_ / base;
  auto taken = [](const fs::path& p) {
    std::error_code ec;
    fs::path gz = p;
    gz += ".gz";
    return fs::exists(p, ec) || fs::exists(gz, ec);
  };
  std::string stem = base.substr(0, base.size() - kLogSuffix.size() - 1);
  for (unsigned n = 1; taken(target); ++n)
    target = folder_ / fmt::format("{}.restart-{:04}.{}", stem, n, kLogSuffix);

  // Whatever happens below, the next attempt waits for another full file or
  // another day, so a failing rename cannot cost a syscall storm per record.
  start_day_ = utc_day(when);
  std::error_code ec;
  fs::rename(current, target, ec);
  if (ec) {
    size_ = 0;
    std::string line = fmt::format("[log] cannot rotate {}: {}\n", base::log_safe(current.string()), ec.message());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  if (auto fd = open_current(current)) {
    ::close(fd_);
    fd_ = *fd;
  } else {
    std::string line = fmt::format("[log] cannot start a new log file: {}\n", fd.error());
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // On failure the records keep going to the renamed file: nothing is lost.
  size_ = 0;
  {
    std::lock_guard lock(cleanup_mutex_);
    ++cleanup_asked_;
  }
  cleanup_cv_.notify_all();
}

void RotatingFileSink::cleanup_main() {
  os::set_thread_name("log-cleanup");
  std::unique_lock lock(cleanup_mutex_);
  for (;;) {
    cleanup_cv_.wait(lock, [&] { return stopping_ || cleanup_done_ < cleanup_asked_; });
    if (cleanup_done_ < cleanup_asked_) {
      std::uint64_t upto = cleanup_asked_;
      lock.unlock();
      apply_log_retention(folder_, policy_);
      lock.lock();
      cleanup_done_ = upto;
      cleanup_cv_.notify_all();
      continue;
    }
    if (stopping_) return;
  }
}

}  // namespace tavrin_client
