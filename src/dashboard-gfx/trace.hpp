#pragma once
// The pacing trace: a diagnostic capture of the render thread's pacing for
// the root window, armed by DASH_PACING_TRACE. One row per root draw
// attempt is kept in memory (no formatting, no I/O on the render thread)
// once the cards spin steadily, and written as one CSV file by a short-lived
// "dashboard-trace-writer" thread when the capture ends: after a row limit,
// when the spin stops, or when the render thread shuts down. The writer is
// joined with a bounded wait at exit so that the file is whole.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace dashboard_gfx::pacing_trace {

using Instant = std::chrono::steady_clock::time_point;
using SpanPair = std::optional<std::pair<Instant, Instant>>;

struct JudgeGroup {
  Instant judge;
  std::optional<Instant> anchor_before, anchor_after;
  double pulse_before_ms = 0, pulse_after_ms = 0;
  bool blocked = false;
  std::optional<std::uint32_t> grid_pulses;
};
struct EncodeGroup {
  float encode_ms = 0;
  std::uint32_t rebuilds = 0, deferred = 0, flat_builds = 0, lod_rasters = 0, ladder_misses = 0, ladder_landed = 0;
};

struct PacingRow {
  std::uint64_t frame = 0;  // assigned when writing
  std::uint64_t serial = 0;
  std::optional<std::uint64_t> seq;
  std::string_view reason;
  std::optional<std::string> live;
  bool presented = false, unseen = false, refused = false, phase = false, flying = false;
  double pulse_ms = 0, budget_ms = 0;
  std::optional<Instant> wake, draw, after_draw, anchor, aim;
  double pose_ms = 0;
  SpanPair acquire, finish, submit, register_serial, present, next_acquire;
  std::optional<bool> next_acquired;
  std::uint32_t width_px = 0, height_px = 0;
  std::string acquire_kind;
  bool vsync = false;
  double nominal_ms = 0;
  std::optional<JudgeGroup> judge;
  std::optional<EncodeGroup> encode;
};

class PacingTrace {
 public:
  PacingTrace(std::string path, bool phase_mode, std::string header, Instant origin);
  PacingTrace(PacingTrace&&) = default;
  PacingTrace& operator=(PacingTrace&&) = default;
  ~PacingTrace();  // starts the writer with the shutdown reason

  void record(PacingRow row);
  // Ends the capture and starts the writer (nothing when already ended or
  // when no row was kept).
  void spawn_writer(std::string_view reason);

  bool capturing() const { return path_.has_value(); }
  bool engaged() const { return engaged_; }
  bool finished() const { return finished_; }
  std::size_t rows() const { return rows_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  std::string header_;
  std::deque<PacingRow> rows_;
  std::size_t capacity_ = 600;
  std::uint64_t counter_ = 0;
  bool phase_mode_ = false;
  bool engaged_ = false;
  bool finished_ = false;
  std::optional<std::string> path_;
  Instant origin_;
};

// Reads DASH_PACING_TRACE and DASH_PACING_TRACE_TRIGGER; prints the armed
// line; none when not armed.
std::optional<PacingTrace> arm(const std::string& description);
// The same from given values (for tests).
std::optional<PacingTrace> arm_with(const char* path, const char* trigger, const std::string& description);

// The whole file text of a capture (exposed for tests).
std::string file_text(const std::string& header, std::string_view reason, const std::deque<PacingRow>& rows,
                      Instant origin);
// Signed whole microseconds from the origin ("-1500").
std::string micros_field(Instant t, Instant origin);

// Waits (at most `limit`) for writer threads still running; called at exit.
void join_writers(std::chrono::milliseconds limit);

}  // namespace dashboard_gfx::pacing_trace
