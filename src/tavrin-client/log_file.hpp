#pragma once
// The log file: a spdlog sink that rotates and a clean-up that keeps it small.
//
// The sink appends each formatted line to "application_rCURRENT.log" with one
// write(2) on an O_APPEND descriptor, so a line is on disk as soon as the
// call returns and a fatal exit loses nothing. Before a record is written it
// rotates the current file when the file has grown past the size limit or
// the record's UTC day differs from the day the file was started: the file is
// renamed to "application_r%Y-%m-%d_%H-%M-%S.log" (UTC rotation time, with
// ".restart-NNNN" added when that name is taken) and a new current file
// begins. After each rotation a background thread ("log-cleanup") keeps the
// two newest rotated files plain, gzips the next thirty and deletes the rest.
//
// Thread-safety: spdlog's base_sink serialises sink_it_; the clean-up thread
// touches rotated files only, never the current one. Only logging.cpp and
// tests include this header (it pulls in spdlog).
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace tavrin_client {

struct LogFilePolicy {
  std::uint64_t max_bytes = 10ull * 1024 * 1024;  // rotate once the file is past this
  std::size_t keep_plain = 2;                     // newest rotated files left uncompressed
  std::size_t keep_compressed = 30;               // gzip files kept after those
};

inline constexpr std::string_view kLogBaseName = "application";
inline constexpr std::string_view kLogSuffix = "log";

// "application_rCURRENT.log"
std::string current_log_file_name();
// "application_r2025-03-04_09-15-02.log" for a rotation at that UTC time.
std::string rotated_log_file_name(std::chrono::system_clock::time_point when);

// Rotated files of `folder` newest first: plain ones get the gzip treatment
// past `keep_plain`, gzip ones are deleted past `keep_plain + keep_compressed`.
// Errors are skipped (a file another process removed is simply gone); the
// current file is never touched.
void apply_log_retention(const std::filesystem::path& folder, const LogFilePolicy& policy);

class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens (appending) or creates the current file in `folder`, which must
  // exist, and starts the clean-up thread. The name is opened without
  // following a symbolic link and without waiting on a FIFO or device, and
  // only a regular file is accepted: anything else fails with
  // "{file} is {a FIFO|a symbolic link|...}, not a regular file -- ...".
  // Other errors read "{file}: {the system's text}".
  static std::expected<std::shared_ptr<RotatingFileSink>, std::string> open(std::filesystem::path folder,
                                                                            LogFilePolicy policy = {});
  ~RotatingFileSink() override;
  RotatingFileSink(const RotatingFileSink&) = delete;
  RotatingFileSink& operator=(const RotatingFileSink&) = delete;

  // Blocks until every clean-up asked for so far has run (tests, shutdown).
  void wait_for_cleanup();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  struct Private {};

 public:
  RotatingFileSink(Private, std::filesystem::path folder, LogFilePolicy policy, int fd, std::uint64_t size,
                   std::int64_t start_day);

 private:
  void rotate(std::chrono::system_clock::time_point when);
  void cleanup_main();

  std::filesystem::path folder_;
  LogFilePolicy policy_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t start_day_ = 0;  // UTC days since 1970-01-01 of the current file's start
  // The latest record time written so far. Records are stamped before they
  // queue for the sink, so a writer held up meanwhile arrives with an earlier
  // time than the record before it: the day and the rotated name follow this
  // instead, so a late record neither rotates back across midnight nor names
  // a rotated file that sorts before the one rotated ahead of it.
  std::chrono::system_clock::time_point latest_{};

  std::mutex cleanup_mutex_;
  std::condition_variable cleanup_cv_;
  std::uint64_t cleanup_asked_ = 0;
  std::uint64_t cleanup_done_ = 0;
  bool stopping_ = false;
  std::thread cleanup_thread_;
};

}  // namespace tavrin_client
