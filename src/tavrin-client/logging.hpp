#pragma once
// The client's log: level specification, line format, file logger, panics.
//
// `setup_logging` runs first in `main`: it decides the log folder, reads the
// level specification from TAVRIN_LOG (default "warn"), installs the file
// logger as the back end of base/log.hpp (every record that passes goes to
// the rotating file and, in the same format, to standard error) and hooks
// panics and std::terminate so that an internal failure is logged before the
// usual report. `main` keeps the returned `LogGuard` for the whole run.
//
// The log is process-wide: one guard at a time. Records may be written from
// any thread; the logger serialises the lines. Nothing here ever logs from
// inside the logger.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "base/panic.hpp"
#include "os/env.hpp"

namespace tavrin_client {

using LogLevel = base::log::Level;

inline constexpr std::string_view kLogSpecVariable = "TAVRIN_LOG";
inline constexpr std::string_view kDefaultLogSpec = "warn";
// Exit code of a start that could not set its log up.
inline constexpr int kLogSetupExitCode = 1;

// Which records pass: module entries (longest module path first; the first
// whose path is a prefix of the record's target decides), else the default.
struct LevelSpec {
  struct Module {
    std::string path;
    LogLevel level;
  };
  std::optional<LogLevel> default_level;
  std::vector<Module> modules;

  bool allows(LogLevel level, std::string_view target) const;
  // The most verbose level any record could pass at.
  LogLevel max_level() const;
};

// Parses a specification such as "warn, tavrin_client=debug". Errors are
// collected and joined with "; "; any error refuses the whole text. The
// pieces an error quotes are escaped (base::log_safe): the error becomes a
// line on standard error, and a line break in the variable must not start a
// line of its own.
std::expected<LevelSpec, std::string> parse_level_spec(std::string_view text);

// TAVRIN_LOG when it is set and valid UTF-8 (even empty), else `default_text`.
std::expected<LevelSpec, std::string> level_spec_from_env(std::string_view default_text, const os::Env& env);

// One record as the line format sees it. An empty target or thread name
// shows as "<unknown>" / "<unnamed>".
struct LogRecord {
  LogLevel level = LogLevel::Error;
  std::string_view target;
  std::string_view thread;
  std::string_view message;
};

// Appends "[%Y-%m-%d %H:%M:%S.mmm] T[thread] LEVEL [target] message\n" (UTC,
// level padded to five) to `out`.
void format_log_line(std::string& out, std::chrono::system_clock::time_point time, const LogRecord& record);

// Writes a line of the program's own output on standard error, outside the
// logger (the boot's setting and service lines).
void write_line(std::string_view line);
void write_lines(const std::vector<std::string>& lines);

// The log folder from the text of "app-path.txt" (absent when it could not
// be read) and the local application-data folder (absent when unknown).
std::filesystem::path log_folder_from(const std::optional<std::string>& app_path_text,
                                      const std::optional<std::filesystem::path>& app_data);

// The text of an "app-path.txt": absent when it is not a regular file, is
// larger than `kMaxAppPathBytes` or cannot be read (the log folder is then
// "logs"). Never waits on a FIFO put in its place.
inline constexpr std::size_t kMaxAppPathBytes = 64 * 1024;
std::optional<std::string> read_app_path(const std::filesystem::path& file);

// The folder as decided from the program's "app-path.txt" and the
// environment; not created here.
std::filesystem::path decide_log_folder(const os::Env& env);

// The folder as the banner shows it: absolute when the working directory can
// be read, else unchanged.
std::filesystem::path absolute_log_folder(const std::filesystem::path& folder);

struct LogOptions {
  std::filesystem::path folder;  // must exist
  LevelSpec spec;
  bool copy_to_stderr = true;
  bool install_failure_handlers = true;
  std::uint64_t max_file_bytes = 10ull * 1024 * 1024;
  std::size_t keep_plain = 2;
  std::size_t keep_compressed = 30;
};

class LogGuard {
 public:
  struct State;
  LogGuard() = default;
  explicit LogGuard(std::unique_ptr<State> state);
  LogGuard(LogGuard&&) noexcept;
  LogGuard& operator=(LogGuard&&) noexcept;
  // Removes the logger (later records are dropped), restores the failure
  // handlers it replaced, finishes pending clean-ups and closes the file.
  ~LogGuard();

  // Blocks until the clean-up of every rotation so far has run.
  void wait_for_cleanup();

 private:
  std::unique_ptr<State> state_;
};

// Starts the logger in `options.folder`. On failure answers
// "cannot start logger in {folder}: {error}".
std::expected<LogGuard, std::string> start_logging(LogOptions options);

struct LogSetup {
  LogGuard guard;
  std::filesystem::path folder;  // absolute, for the banner
};

// Everything above for the real process: folder, specification, logger,
// handlers. Does not return when the log cannot be set up: the message goes
// to standard error and the process exits with kLogSetupExitCode.
LogSetup setup_logging();

// Writes the "\tPANIC at {location}: {payload}" record under
// "tavrin_client::logging" when error records of that target pass. The
// location is "{file}:{line}", or "<unknown>" when the failure has none.
void panic_hook(const base::PanicInfo& info);

// Ends a refused start: `message` as one error record under "tavrin_client"
// (which the logger copies to standard error) or, when the log lets no such
// record through, straight to standard error; then exits with `code` at
// once, flushing and shutting down nothing.
[[noreturn]] void fatal_exit(int code, std::string message);
[[noreturn]] void fatal_exit_str(int code, std::string_view message);

}  // namespace tavrin_client
