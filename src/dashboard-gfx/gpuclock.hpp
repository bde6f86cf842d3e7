#pragma once
// The GPU clock: how long the GPU spends on the root window's frame, from
// timestamp queries, without the CPU ever waiting for the GPU. A measured
// frame is bracketed by a begin stamp (a 1x1 pass) and an end stamp (on the
// frame's final pass, or a second 1x1 pass in scratch mode); two content
// passes stamp their own start and end. Stamps of finished frames are
// resolved into a 4-deep ring of small read-back buffers and read a frame or
// more later. Runs on the thread that drives the render host; only a slot's
// state byte is written from elsewhere (map completions inside device polls).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "dashboard-gfx/host.hpp"

namespace dashboard_gfx::gpuclock {

enum class SlotState : std::uint8_t { Free = 0, MapPending = 1, Mapped = 2, MapFailed = 3, Closed = 4, Copied = 5 };

// One measurement.
struct Reading {
  std::optional<float> cylinder_ms, overlay_ms, lead_ms;
  float frame_ms = 0;
  std::uint32_t age_frames = 0;
};

// The reading of one slot's eight stamps against the stamps read from it
// last time; none for an inverted bracket (t1 < t0). `overlong` counts the
// spans longer than the whole bracket.
std::optional<Reading> read_stamps(const std::array<std::uint64_t, 8>& t, std::array<std::uint64_t, 4>& prev,
                                   float period_ns, std::uint32_t& overlong);

// GpuClock::new: a disabled clock (with its stderr line) when the device has
// no timestamp queries.
std::unique_ptr<GpuClock> create(const ui_shell_gfx::GpuContext& ctx, gpu::TextureFormat format,
                                 std::uint32_t sample_count, bool scratch_bracket);
// The host boot's factory (the root window's clock).
GpuClockFactory factory();

// A reading as the frame report carries it: spans "frame", "cylinder",
// "overlay", "lead" and "age" (frames).
GpuTiming to_timing(const Reading& r);

}  // namespace dashboard_gfx::gpuclock
