/*
 * Decides where the log goes and which records it takes, then starts the logger and routes panics,
 * terminate calls and fatal exits to it. `setup_logging` runs the start in order: folder, level
 * specification, sink, and ends the program if one of them fails. A record that passes
 * `State::enabled` goes through `State::write` to `TargetLogger` and on to the sinks, where
 * `LineFormatter` lays out the line. The `LogGuard` owns that state, so the installed backend and
 * failure handlers last as long as the guard's state does.
 */
#include "tavrin-client/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>

#include "base/debug.hpp"
#include "os/known_folders.hpp"
#include "os/program.hpp"
#include "os/thread_name.hpp"
#include "tavrin-client/env_rules.hpp"
#include "tavrin-client/log_file.hpp"

namespace tavrin_client {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::system_clock;

constexpr std::string_view kLoggingTarget = "tavrin_client::logging";
constexpr std::string_view kClientTarget = "tavrin_client";

// Case does not matter. An unknown name gives nullopt, which `parse_level_spec` uses to tell a
// level from a module path.
std::optional<LogLevel> level_from_name(std::string_view name) {
  std::string n = ascii_lower(name);
  if (n == "off") return LogLevel::Off;
  if (n == "error") return LogLevel::Error;
  if (n == "warn") return LogLevel::Warn;
  if (n == "info") return LogLevel::Info;
  if (n == "debug") return LogLevel::Debug;
  if (n == "trace") return LogLevel::Trace;
  return std::nullopt;
}

// Names are padded to five characters so the columns after them line up.
std::string_view level_column(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN ";
    case LogLevel::Info: return "INFO ";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
    case LogLevel::Off: break;
  }
  return "OFF  ";
}

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Trace: return spdlog::level::trace;
    case LogLevel::Off: break;
  }
  return spdlog::level::off;
}

// Levels without a case here, such as spdlog's critical, come out as Error.
LogLevel from_spdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return LogLevel::Trace;
    case spdlog::level::debug: return LogLevel::Debug;
    case spdlog::level::info: return LogLevel::Info;
    case spdlog::level::warn: return LogLevel::Warn;
    default: return LogLevel::Error;
  }
}

void write_stderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The line format for every sink. The record's target travels as spdlog's
// logger name; the thread name is read here, on the writing thread, since
// sinks run synchronously.
class LineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    // Kept per thread so its capacity is reused from record to record; it must be cleared before
    // each use because `format_log_line` appends.
    thread_local std::string line;
    line.clear();
    LogRecord record{from_spdlog(msg.level), std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                     os::thread_name(), std::string_view(msg.payload.data(), msg.payload.size())};
    format_log_line(line, msg.time, record);
    dest.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

}  // namespace

// A spdlog logger that takes whole records, so each one keeps its own target
// (spdlog would otherwise stamp every record with the logger's name). Named,
// not file-local: the log guard's state holds one.
class TargetLogger final : public spdlog::logger {
 public:
  using spdlog::logger::logger;
  // The two flags tell spdlog to log the record and to skip its backtrace buffer. The logger's own
  // level is not consulted, so callers filter first, as `State::enabled` does.
  void write(const spdlog::details::log_msg& msg) { log_it_(msg, true, false); }
};

namespace {

// A terminate handler is a plain function pointer and can capture nothing, so the handler it
// replaced has to be kept in a global.
std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
  std::string payload;
  // Points at `payload`, so text assigned in a catch block below is seen through it. It becomes
  // null for an exception type with no readable text, which `panic_hook` reports as a non-string
  // payload.
  const std::string* text = &payload;
  bool reported = false;
  if (auto current = std::current_exception()) {
    try {
      // Rethrowing is how the exception's type is found; the catch blocks go from the specific
      // types to the catch-all.
      std::rethrow_exception(current);
    } catch (const base::Panic&) {
      reported = true;  // the hook ran when the panic was raised
    } catch (const std::exception& e) {
      payload = e.what();
    } catch (const std::string& s) {
      payload = s;
    } catch (const char* s) {
      payload = s ? s : "";
    } catch (...) {
      text = nullptr;
    }
  } else {
    payload = "std::terminate called without an active exception";
  }
  if (!reported) base::run_panic_hook(base::PanicInfo{{}, 0, text});
  // The earlier handler normally ends the process itself; the abort covers having none.
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

// ---- level specification ------------------------------------------------

bool LevelSpec::allows(LogLevel level, std::string_view target) const {
  if (level == LogLevel::Off) return false;
  // The first matching prefix decides, even when it refuses the record, so the modules must be
  // ordered longest path first, as `parse_level_spec` leaves them. With
  // "net=warn,net::http=debug", target "net::http::pool" takes debug and "net::dns" takes warn.
  // The match is on plain text, so "net" also covers "network".
  for (const Module& m : modules)
    if (target.starts_with(m.path)) return level <= m.level;
  return default_level && level <= *default_level;
}

// An upper bound over the default and the modules: a record within it can still be refused by
// `allows` for its own target.
LogLevel LevelSpec::max_level() const {
  LogLevel max = default_level.value_or(LogLevel::Off);
  for (const Module& m : modules) max = std::max(max, m.level);
  return max;
}

std::expected<LevelSpec, std::string> parse_level_spec(std::string_view text) {
  // The message quotes outside text of any length: each quoted piece is cut
  // short and only the first few errors are spelt out, the rest counted.
  constexpr std::size_t kQuotedBytes = 200;
  constexpr std::size_t kErrorsShown = 8;
  if (text.find('/') != std::string_view::npos)
    return std::unexpected(
        fmt::format("invalid log spec '{}' (too many '/'s)", base::log_safe(text, kQuotedBytes)));
  LevelSpec spec;
  // Errors are collected instead of stopping at the first, so one run shows the user several
  // mistakes at once.
  std::vector<std::string> errors;
  auto invalid_part = [&](std::string_view piece) {
    errors.push_back(fmt::format("invalid part in log spec '{}'", base::log_safe(piece, kQuotedBytes)));
  };
  std::size_t start = 0;
  // A missing comma counts as one at the end of the text. For "info, net=debug" (15 bytes) the
  // pieces end at 4 and 15, and `start` becomes 16, which ends the loop. Empty pieces are skipped,
  // so empty text gives a spec that allows nothing.
  while (start <= text.size()) {
    std::size_t comma = std::min(text.find(',', start), text.size());
    std::string_view piece = trim_space(text.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    if (eq == std::string_view::npos) {
      if (contains_space(piece)) {
        invalid_part(piece);
      } else if (auto level = level_from_name(piece)) {
        // A later bare level replaces an earlier one: "info,debug" leaves debug as the default.
        spec.default_level = *level;
      } else {
        // A single word that is no level name is taken as a module path with everything enabled,
        // so a misspelt level such as "inof" is not reported as an error.
        spec.modules.push_back({std::string(piece), LogLevel::Trace});
      }
      continue;
    }
    if (piece.find('=', eq + 1) != std::string_view::npos) {
      invalid_part(piece);
      continue;
    }
    std::string_view module = trim_space(piece.substr(0, eq));
    std::string_view level_text = trim_space(piece.substr(eq + 1));
    if (contains_space(module)) {
      invalid_part(piece);
      continue;
    }
    auto level = level_from_name(level_text);
    if (!level) {
      errors.push_back(fmt::format("unknown level filter: {}", base::log_safe(level_text, kQuotedBytes)));
      continue;
    }
    spec.modules.push_back({std::string(module), *level});
  }
  if (!errors.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < errors.size() && i < kErrorsShown; ++i) {
      if (i) joined += "; ";
      joined += errors[i];
    }
    // With 11 errors the first 8 are spelt out and the text ends in "; and 3 more".
    if (errors.size() > kErrorsShown) joined += fmt::format("; and {} more", errors.size() - kErrorsShown);
    return std::unexpected(std::move(joined));
  }
  // `allows` depends on this order. The sort is stable, so for a path given twice the first entry
  // wins: "net=warn,net=debug" keeps warn.
  std::stable_sort(spec.modules.begin(), spec.modules.end(),
                   [](const LevelSpec::Module& a, const LevelSpec::Module& b) { return a.path.size() > b.path.size(); });
  return spec;
}

std::expected<LevelSpec, std::string> level_spec_from_env(std::string_view default_text, const os::Env& env) {
  // A variable that is set replaces the default text entirely, and a bad value is an error, not a
  // reason to fall back.
  if (auto value = env.text(kLogSpecVariable)) return parse_level_spec(*value);
  return parse_level_spec(default_text);
}

// ---- line format ----------------------------------------------------------

void write_line(std::string_view line) {
  // Standard error is unbuffered: the line and its end are two writes, and
  // another thread's output between them would join the next line to this
  // one. The stream's lock keeps them together.
  ::flockfile(stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  ::funlockfile(stderr);
}

void write_lines(const std::vector<std::string>& lines) {
  // The lock is taken per line, so another thread's output may come between two lines of the list.
  for (const std::string& l : lines) write_line(l);
}

void format_log_line(std::string& out, Clock::time_point time, const LogRecord& record) {
  // Appends a UTC line such as "[2025-03-04 09:15:02.007] T[main] INFO  [tavrin_client] ready".
  // Time is cut down to the millisecond, not rounded, so a record cannot show a later second or
  // day than its own.
  auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
  auto day = std::chrono::floor<std::chrono::days>(ms);
  std::chrono::year_month_day ymd(day);
  std::chrono::hh_mm_ss hms(ms - day);
  fmt::format_to(std::back_inserter(out), "[{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}] T[{}] {} [{}] {}\n",
                 int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(),
                 hms.minutes().count(), hms.seconds().count(), hms.subseconds().count(),
                 record.thread.empty() ? std::string_view("<unnamed>") : record.thread, level_column(record.level),
                 record.target.empty() ? std::string_view("<unknown>") : record.target, record.message);
}

// ---- folder ---------------------------------------------------------------

fs::path log_folder_from(const std::optional<std::string>& app_path_text, const std::optional<fs::path>& app_data) {
  const fs::path fallback = "logs";
  if (!app_path_text || !os::is_valid_utf8(*app_path_text)) return fallback;
  std::string_view text = trim_space(*app_path_text);
  if (text.empty()) return fallback;
  fs::path app_folder;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = std::min(text.find('/', start), text.size());
    // Empty parts are dropped, so "/a//b" becomes "a/b". Losing the leading slash matters:
    // appending an absolute path to `app_data` would replace it.
    if (slash > start) app_folder /= std::string(text.substr(start, slash - start));
    start = slash + 1;
  }
  if (!app_data) return fallback;
  return *app_data / app_folder / "logs";
}

std::optional<std::string> read_app_path(const fs::path& file) {
  // Only a regular file of at most the cap is read: a FIFO there would hold
  // the start until something wrote to it, and a device or a huge file would
  // be read whole into memory before the first log line.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxAppPathBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the cap, so a file that has grown shows itself by filling it. A shorter
  // file ends the read with eof and fail set, which is expected; hence the test on `bad` alone.
  std::string text(kMaxAppPathBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  // Grown past the cap since it was measured.
  if (text.size() > kMaxAppPathBytes) return std::nullopt;
  return text;
}

fs::path decide_log_folder(const os::Env& env) {
  std::optional<std::string> text;
  // Without a program path or a readable file the text stays empty, and `log_folder_from` answers
  // with the relative "logs".
  if (auto program = os::program_path()) text = read_app_path(program->parent_path() / "app-path.txt");
  return log_folder_from(text, os::local_app_data_dir(env));
}

fs::path absolute_log_folder(const fs::path& folder) {
  if (folder.is_absolute()) return folder;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // With no current directory to build on, the relative path is returned as it came.
  if (ec) return folder;
  return cwd / folder;
}

// ---- the logger ---------------------------------------------------------------

struct LogGuard::State final : base::log::Backend {
  LevelSpec spec;
  std::shared_ptr<RotatingFileSink> file;
  std::shared_ptr<TargetLogger> logger;
  bool handlers_installed = false;
  base::PanicHook previous_hook;
  std::terminate_handler previous_terminate = nullptr;

  bool enabled(LogLevel level, std::string_view target) const override { return spec.allows(level, target); }

  void write(LogLevel level, std::string_view target, std::string_view message) override {
    // The message holds views of the caller's target and text, which is enough because the sinks
    // finish with them before this call returns. The time is taken here, before any wait for a
    // sink's lock.
    spdlog::details::log_msg msg(Clock::now(), spdlog::source_loc{},
                                 spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                                 spdlog::string_view_t(message.data(), message.size()));
    logger->write(msg);
  }

  ~State() override {
    // The backend is uninstalled before the logger and file members are destroyed, since it points
    // at this object.
    base::log::install(nullptr, LogLevel::Off);
    // Handlers are put back only if this state installed them.
    if (handlers_installed) {
      base::set_panic_hook(std::move(previous_hook));
      std::set_terminate(previous_terminate);
      g_previous_terminate = nullptr;
    }
  }
};

LogGuard::LogGuard(std::unique_ptr<State> state) : state_(std::move(state)) {}
LogGuard::LogGuard(LogGuard&&) noexcept = default;
LogGuard& LogGuard::operator=(LogGuard&&) noexcept = default;
LogGuard::~LogGuard() = default;

void LogGuard::wait_for_cleanup() {
  // A guard that has been moved from holds no state.
  if (state_) state_->file->wait_for_cleanup();
}

std::expected<LogGuard, std::string> start_logging(LogOptions options) {
  auto fail = [&](std::string_view why) {
    return std::unexpected(fmt::format("cannot start logger in {}: {}", base::log_safe(options.folder.string()), why));
  };
  LogFilePolicy policy{options.max_file_bytes, options.keep_plain, options.keep_compressed};
  auto file = RotatingFileSink::open(options.folder, policy);
  if (!file) return fail(file.error());

  auto state = std::make_unique<LogGuard::State>();
  state->spec = std::move(options.spec);
  state->file = *file;
  std::vector<spdlog::sink_ptr> sinks{state->file};
  if (options.copy_to_stderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
  try {
    for (auto& sink : sinks) sink->set_formatter(std::make_unique<LineFormatter>());
    state->logger = std::make_shared<TargetLogger>("tavrin", sinks.begin(), sinks.end());
    state->logger->set_level(spdlog::level::trace);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // A raw pointer is installed, so the state must stay at one address; it lives on the heap, and
  // moving the guard leaves it in place.
  base::log::install(state.get(), state->spec.max_level());

  if (options.install_failure_handlers) {
    state->handlers_installed = true;
    // The hook must call the one it replaces, but that is known only once `set_panic_hook`
    // returns. The lambda therefore captures a shared slot that is filled afterwards.
    auto previous = std::make_shared<base::PanicHook>();
    *previous = base::set_panic_hook([previous](const base::PanicInfo& info) {
      panic_hook(info);
      if (*previous) (*previous)(info);
    });
    // Copied, not moved: the running hook still reads the slot.
    state->previous_hook = *previous;
    state->previous_terminate = std::set_terminate(on_terminate);
    g_previous_terminate = state->previous_terminate;
  }
  return LogGuard(std::move(state));
}

LogSetup setup_logging() {
  os::Env env = os::Env::process();
  fs::path folder = decide_log_folder(env);
  std::error_code ec;
  // A folder that already exists is not an error. Failures in this function go to standard error
  // because no logger is running yet.
  fs::create_directories(folder, ec);
  if (ec) {
    write_stderr(fmt::format("cannot create log directory {}: {}\n", base::log_safe(folder.string()), ec.message()));
    std::exit(kLogSetupExitCode);
  }
  auto spec = level_spec_from_env(kDefaultLogSpec, env);
  if (!spec) {
    // A specification that cannot be read is not half applied: the program
    // says why and stops, so the user corrects the variable.
    write_stderr(fmt::format("log specification: {} -- the program does not start until {} is corrected or unset\n",
                             spec.error(), kLogSpecVariable));
    std::exit(kLogSetupExitCode);
  }
  auto guard = start_logging(LogOptions{.folder = folder, .spec = std::move(*spec)});
  if (!guard) {
    write_stderr(guard.error() + "\n");
    std::exit(kLogSetupExitCode);
  }
  return LogSetup{std::move(*guard), absolute_log_folder(folder)};
}

// ---- failures ---------------------------------------------------------------

void panic_hook(const base::PanicInfo& info) {
  // Checked first, so nothing is formatted for a record that the specification filters out.
  if (!base::log::enabled(LogLevel::Error, kLoggingTarget)) return;
  std::string location = info.file.empty() ? std::string("<unknown>") : fmt::format("{}:{}", info.file, info.line);
  std::string_view payload = info.payload ? std::string_view(*info.payload) : "(non-string panic payload)";
  base::log::error(kLoggingTarget, "\tPANIC at {}: {}", location, payload);
}

void fatal_exit(int code, std::string message) { fatal_exit_str(code, message); }

void fatal_exit_str(int code, std::string_view message) {
  if (base::log::enabled(LogLevel::Error, kClientTarget)) {
    base::log::write(LogLevel::Error, kClientTarget, message);
  } else {
    // A refusal the log filters out must still be seen: a silent exit 1
    // would report a failure as nothing.
    write_stderr(fmt::format("{}\n", message));
  }
  // Ends the process without running destructors or exit handlers, so the guard is not torn down.
  // The message is not lost, because the file sink writes each line before its call returns.
  std::_Exit(code);
}

}  // namespace tavrin_client
