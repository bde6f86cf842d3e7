#include "tavrin-client/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>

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
// else its modification day; else today.
std::int64_t start_day_of(const fs::path& file, Clock::time_point now) {
  std::ifstream in(file);
  std::string first;
  if (in && std::getline(in, first) && first.size() >= 11 && first[0] == '[') {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(first.c_str() + 1, "%4d-%2u-%2u", &y, &m, &d) == 3) {
      std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
      if (ymd.ok()) return std::chrono::sys_days(ymd).time_since_epoch().count();
    }
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && st.st_size > 0) return st.st_mtim.tv_sec / 86400;
  return utc_day(now);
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
  int in = ::open(plain.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  gzFile out = gzopen(tmp.c_str(), "wb");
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
  std::error_code ec;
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
  int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", current.string(), errno_text(errno)));
  struct stat st {};
  std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::int64_t day = start_day_of(current, Clock::now());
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
  const std::int64_t day = utc_day(msg.time);
  if (size_ == 0) {
    start_day_ = day;  // an empty file starts with its first record; nothing to rotate
  } else if (size_ > policy_.max_bytes || day != start_day_) {
    rotate(msg.time);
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
    std::string line = fmt::format("[log] cannot rotate {}: {}\n", current.string(), ec.message());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd_);
    fd_ = fd;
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
