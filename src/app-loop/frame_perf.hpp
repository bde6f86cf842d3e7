#pragma once
// The frame thread's performance report (DASH_PERF=1): a start line,
// HOLD/LATE diagnostics for late or held frames, follow-up lines after a
// grid level toggle, slow-section lines, and a period report every 120
// frames of the main window (or after 2 s while other windows draw).
//
// `FramePerf` is the process's one record; it also keeps the wake
// accounting the shell's notices feed (start causes, wake labels, redraw
// reasons, window events) under its own lock. Frame thread only, apart from
// that accounting. Nothing is written while the report is off (no record).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
};

class FramePerf final : public ui_shell::PerfRecord {
 public:
  using Sink = std::function<void(std::string_view)>;
  using Clock = std::chrono::steady_clock;

  // Enables the profiler and writes the start line.
  FramePerf(bool gpu_timing, bool threaded, Sink sink = nullptr);

  // Once per frame of the main window.
  void report(FrameFigures figures, bool flat, std::uint32_t dashboards);
  // `report` with an explicit now and idle flag (tests).
  void report_at(FrameFigures figures, bool flat, std::uint32_t dashboards, Clock::time_point now);

  // ---- PerfRecord (the shell's notices)
  void count_slot(std::uint8_t slot) override;
  void count_first_frame() override;
  void count_target_notice(std::string_view span) override;
  void count_label(std::string_view label) override;
  void count_notice(std::string_view reason) override;
  void count_present(bool stale) override;
  void on_frame() override;
  void count_show_forced() override;
  void count_show_occluded() override;
  void add_present_to_publish(float ms) override;
  std::string stall_report(const ui_shell::ClockFigures& figures, float period) override;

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
  struct Wakes {
    std::array<std::uint64_t, 4> causes{};
    std::uint64_t guard_refused = 0, evt_wait = 0;
    std::map<std::string, std::uint64_t, std::less<>> labels, reasons, events;
    std::uint64_t labels_other = 0, reasons_other = 0, events_other = 0;
  };
  void write(const std::string& text) const;
  std::string idle_summary(float between);
  void period_report(Clock::time_point now);
  static std::string gpu_text(const std::optional<GpuShown>& g);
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
  std::mutex wakes_mu_;
  Wakes wakes_;
};

// DASH_PERF exactly "1".
bool perf_report_requested(const char* value);

}  // namespace app_loop
