/*
 * Holds the non-template helpers that Shell's pump calls: reading the clock in milliseconds,
 * timing REST replies, checking outgoing frames and writing log lines.
 */
#include "machine-shell/shell.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/panic.hpp"
#include "json/reader.hpp"

namespace machine_shell {

std::int64_t now_ms(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  // Checked before the cast, which truncates toward zero: half a millisecond before 1970 would
  // otherwise come out as 0 and pass.
  if (since.count() < 0) base::panic("clock before 1970");
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::string status_text(const auth::RestOutcome& outcome) {
  if (const auto* r = std::get_if<auth::outcome::Reply>(&outcome)) return fmt::format("{}", r->status);
  if (const auto* b = std::get_if<auth::outcome::Binary>(&outcome)) return fmt::format("{} (binary)", b->status);
  return "failed";
}

void log_timing(const ShellConfig& config, const auth::RestReply& reply) {
  // Only the queue time picks the level: a reply queued 10 ms that spent 5000 ms on the wire still
  // logs as info.
  if (reply.queued_ms <= 999) {
    base::log::info(config.target, "{} reply #{} ({}): queued {} ms | wire {} ms | decode {} ms", config.tag,
                    reply.id.value, status_text(reply.outcome), reply.queued_ms, reply.request_ms, reply.finish_ms);
  } else {
    base::log::warn(config.target, "{} SLOW reply #{} ({}): queued {} ms | wire {} ms | decode {} ms -- the pool is the wait",
                    config.tag, reply.id.value, status_text(reply.outcome), reply.queued_ms, reply.request_ms,
                    reply.finish_ms);
  }
}

// The parsed value is discarded; on an error send_frames logs the frame and skips it, so it never
// reaches the session.
std::optional<std::string> frame_error(std::string_view text) {
  auto parsed = json::parse(text);
  if (parsed) return std::nullopt;
  return parsed.error().display();
}

namespace detail {
// Defined here so that the templates in shell.hpp need only the declarations, not base/log.hpp.
void warn(std::string_view target, const std::string& line) { base::log::write(base::log::Level::Warn, target, line); }
void info(std::string_view target, const std::string& line) { base::log::write(base::log::Level::Info, target, line); }
}  // namespace detail

}  // namespace machine_shell
