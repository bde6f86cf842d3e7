#pragma once
// The frame thread's performance report (DASH_PERF=1): a start line,
// HOLD/LATE diagnostics for late or held frames, follow-up lines after a
// grid level toggle, slow-section lines, and a period report every 120
// frames of the main window (or after 2 s while other windows draw).
//
// `FramePerf` is the process's one record; it also keeps the wake
// accounting the shell's notices feed (loop starts, waits, wake labels,
// redraw reasons, window events) under its own lock, and the instant of the
// main window's first redraw request under a second one; no operation holds
// both. Any thread may count; the rest is frame thread only. Counting tests
// the profiler switch first (DASH_PERF turns it on) and never allocates.
// Nothing is written while the report is off (no record).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui-shell/notices.hpp"

namespace app_loop {

struct GpuShown {
  float total = 0;
  std::optional<float> cyl, ovl;
};
struct GpuReading {
  std::optional<float> cyl, ovl, lead;
  float total = 0;
  std::uint32_t age = 0;  // 0 this frame, 1 the previous, 2 two back
};

// One frame of the main window, as the frame tail hands it over (ms).
struct FrameFigures {
  std::optional<float> anim_advance;
  std::optional<GpuShown> gpu_shown;
  std::optional<float> request_latency;
  std::optional<GpuReading> gpu_reading;
  std::uint64_t mailboxes_dropped = 0;
  std::uint32_t bodies_returned = 0, bodies_dropped = 0;
  std::array<std::uint32_t, 10> channel_tally{};
  std::uint64_t packets_dropped = 0;
  std::uint64_t ui_bodies_returned = 0, ui_bodies_dropped = 0;
  float prepare = 0, raster = 0, present = 0, acquire = 0, interval = 0, period = 0, between = 0;
  std::uint32_t gpu_skipped = 0, gpu_refused = 0, gpu_inverted = 0;
  float encode = 0, publish = 0;
  std::uint32_t records_allocated = 0;
  bool publish_skipped = false;
  // The profiler counters drained for this frame ("marks"), filled by
  // `report` when empty.
  std::vector<std::pair<std::string_view, std::uint64_t>> marks;
  // The frame trace's marks of this frame; `report` adds the trace's own.
  std::vector<std::string_view> trace;
};

class FramePerf final : public ui_shell::PerfRecord {
 public:
  using Sink = std::function<void(std::string_view)>;
  using Clock = std::chrono::steady_clock;

  // Enables the profiler and writes the start line.
  FramePerf(bool gpu_timing, bool threaded, Sink sink = nullptr);
  // The frame trace stops recording with the record.
  ~FramePerf() override;

  // Once per frame of the main window.
  void report(FrameFigures figures, bool flat, std::uint32_t dashboards);
  // `report` with an explicit now and idle flag (tests).
  void report_at(FrameFigures figures, bool flat, std::uint32_t dashboards, Clock::time_point now);

  // ---- PerfRecord (the shell's notices)
  void count_start(std::uint8_t cause) override;
  void count_wait() override;
  void count_window_event(std::string_view label) override;
  void count_wake(std::string_view label) override;
  void count_redraw(std::string_view reason) override;
  void mark_redraw_request() override;
  std::optional<float> take_redraw_latency(Clock::time_point frame) override;
  void count_present(bool stale) override;
  void on_frame() override;
  void count_show_forced() override;
  void count_show_occluded() override;
  void add_present_to_publish(float ms) override;
  std::string stall_report(const ui_shell::ClockFigures& figures, float period) override;

  // The counter segment of the report: the start counters, the wake,
  // redraw and window-event tables, guard refusals (plus the profiler's
  // "acquire.guard_refused" count for the period) and the wait rate over
  // `period_ms`. Resets every counter.
  std::string take_report(std::uint64_t guard_refused, float period_ms);
  // "-" without a; else a, then " (cyl " b " ovl " c ")" with two decimals
  // each and "-" for an absent one.
  static std::string format_timing(std::optional<float> a, std::optional<float> b, std::optional<float> c);
  // Milliseconds since `lap`, which becomes now (a frame phase's timing).
  static float lap_ms(Clock::time_point& lap);

  // The packet age a render notice carried (ms).
  void add_packet_age(float ms);
  void on_frame_at(Clock::time_point now);

 private:
  struct Acc {
    double sum = 0, max = 0;
    std::uint32_t count = 0;
    void add(double v) {
      sum += v;
      max = count == 0 ? v : std::max(max, v);
      ++count;
    }
  };
  struct SumMax {
    double sum = 0, max = 0;
    void add(double v) {
      sum += v;
      max = std::max(max, v);
    }
  };
  // A counter table: its labels and one counter per label (at most 12),
  // counter 12 for everything else.
  struct CounterTable {
    const std::string_view* labels = nullptr;
    std::size_t size = 0;
    std::array<std::uint64_t, 13> counts{};
    void count(std::string_view label);
    std::string text() const;
  };
  struct Counters {
    CounterTable wake, redraw, events;
    std::array<std::uint64_t, 4> starts{};  // init, poll, cancelled, resumed
    std::uint64_t wait = 0, guard_refused = 0;
    void reset();
  };
  void write(const std::string& text) const;
  void period_report(Clock::time_point now);
  static std::string gpu_text(const std::optional<GpuShown>& g);
  void reset_counters();
  static std::string marks_text(const FrameFigures& f);

  Sink sink_;
  bool gpu_timing_ = false, threaded_ = false;
  Clock::time_point start_;
  std::uint32_t frames_ = 0, ticks_ = 0;
  SumMax cpu_, between_, prepare_, encode_, raster_, present_, acquire_, publish_;
  Acc interval_, request_, packet_age_, present_to_publish_, gpu_, cyl_, ovl_, lead_;
  double anim_advanced_ = 0, anim_wall_ = 0;
  std::uint64_t lost_ = 0, late_ = 0, held_ = 0, published_ = 0, publish_skips_ = 0, records_ = 0;
  std::uint64_t shows_forced_ = 0, shows_occluded_ = 0, fresh_ = 0, stale_ = 0;
  std::uint64_t bodies_returned_ = 0, bodies_dropped_ = 0;
  std::array<std::uint64_t, 10> tally_{};
  // Running totals: mailboxes, packets, ui bodies returned, ui bodies
  // dropped; then the three GPU clock counters. Start and latest values.
  std::array<std::uint64_t, 7> start_totals_{}, latest_totals_{};
  bool flat_ = false;
  std::uint32_t dashboards_ = 0;
  std::optional<FrameFigures> previous_, two_back_;
  std::uint32_t follow_left_ = 0, follow_index_ = 0;
  std::mutex counters_mu_;
  Counters counters_;
  std::mutex redraw_mu_;
  std::optional<Clock::time_point> redraw_request_;
};

}  // namespace app_loop
