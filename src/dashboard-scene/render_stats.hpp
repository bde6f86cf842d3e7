#pragma once
// The render thread's statistics report: one sample per rendered frame,
// and every 120 frames one "[perf] render" line, after which the window
// starts over. Created when the report is switched on and touched only by
// the render thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dashboard_scene {

struct GpuReading {
  float total_ms = 0;
  std::optional<float> cylinder_ms;  // the cylinder pass (tag 1)
  std::optional<float> overlay_ms;
  std::optional<float> lead_ms;
};

// What the render thread measured for one frame (times in ms).
struct RenderSample {
  std::uint32_t frames = 0;  // counts as max(1, frames)
  std::uint32_t presented = 0;
  std::uint8_t presented_b = 0;  // the larger presented count counts
  std::uint32_t unseen = 0;
  std::uint32_t frames_own = 0;
  std::uint8_t frames_own_b = 0;  // the larger own count counts
  std::uint32_t own_timer = 0, own_landed = 0, own_retry = 0;
  std::uint32_t parked = 0;
  float interval = 0;  // counted only when positive
  std::uint32_t lost = 0, late = 0;
  float encode = 0, acquire = 0, present = 0;
  std::optional<GpuReading> gpu;
  std::uint64_t skipped = 0, refused = 0, inverted = 0;  // running totals
  std::optional<float> input_to_present, packet_age, packet_wait;
  std::uint32_t phase_missed = 0;
  std::optional<float> phase_budget;
  bool saturated = false;
  std::optional<float> edge_wait;
  std::optional<float> anchor_jitter;
  std::optional<float> timer_slop;
  std::optional<float> gpu_frame;
  std::optional<float> pose_lead;
  std::uint32_t wake_a = 0, wake_b = 0, wake_c = 0, wake_d = 0;
  std::uint32_t bodies_returned = 0, bodies_dropped = 0;
  std::uint32_t pulses_a = 0, pulses_b = 0;
  bool pulses_measured = false;
  std::uint32_t frozen = 0;
  std::array<std::uint32_t, 10> live_desc{};  // per scene channel, table order
};

class RenderStats {
 public:
  static constexpr std::uint64_t kWindowFrames = 120;

  // The two lifetime flags: GPU timings are collected; phase.missed shown.
  RenderStats(bool gpu_timing, bool phase_shown);

  void add(const RenderSample& s);
  // Adds the sample; at 120 frames or more answers the line and starts a
  // new window.
  std::optional<std::string> tick(const RenderSample& s, bool clock_fixed);
  std::string format(bool clock_fixed) const;
  std::uint64_t frames() const { return frames_; }

 private:
  struct Acc {
    double sum = 0, max = 0;
    std::uint32_t count = 0;
    void add(double v) {
      sum += v;
      max = count == 0 ? v : std::max(max, v);
      ++count;
    }
    void add(const std::optional<float>& v) {
      if (v) add(double(*v));
    }
  };
  struct PerFrame {
    double sum = 0, max = 0;
    void add(double v, double n) {
      sum += v;
      max = std::max(max, v / n);
    }
  };
  void reset_window();

  bool gpu_timing_, phase_shown_;
  std::uint64_t frames_ = 0, presented_ = 0, unseen_ = 0;
  std::uint64_t frames_own_ = 0, own_timer_ = 0, own_landed_ = 0, own_retry_ = 0, parked_ = 0;
  std::uint64_t lost_ = 0, late_ = 0;
  PerFrame interval_, encode_, acquire_, present_;
  Acc gpu_, cyl_, ovl_, lead_;
  std::array<std::uint64_t, 3> totals_start_{}, totals_now_{};
  Acc input_to_present_, packet_age_, packet_wait_, phase_budget_, edge_wait_, gpu_frame_, pose_lead_;
  double jitter_sum_ = 0, jitter_sq_ = 0;
  std::uint32_t jitter_count_ = 0;
  std::optional<double> timer_slop_;
  std::uint64_t phase_missed_ = 0;
  std::uint64_t wake_[4] = {};
  std::uint64_t bodies_returned_ = 0, bodies_dropped_ = 0;
  std::uint64_t pulses_a_ = 0, pulses_b_ = 0;
  bool saturated_ = false, pulses_measured_ = false;
  std::uint64_t frozen_ = 0;
  std::array<std::uint64_t, 10> live_{};
};

}  // namespace dashboard_scene
