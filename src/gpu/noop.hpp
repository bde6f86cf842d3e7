// The recording no-op back end's test hooks.
//
// A no-op instance (Instance::create_noop) runs the whole front end (records,
// validation, encoders, surfaces, maps) without a display: buffers keep their
// bytes on the CPU, textures keep none, and every back-end call appends one
// line to `log` ("submit frame: pass \"hud\" ...") so tests can assert what was
// recorded. The hooks let a test shape what the "GPU" answers.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gpu/gpu.hpp"

namespace gpu::noop {

struct Hooks {
  // Adapter shape.
  std::string adapter_name = "noop";
  std::uint32_t max_texture_dimension_2d = 16384;
  std::uint32_t features = Feature::TimestampQuery;
  bool refuse_adapter = false;
  bool refuse_device = false;
  bool refuse_surface = false;
  std::vector<TextureFormat> surface_formats{TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm};

  // Acquire answers in order (then Success). Surface::inject_status works too.
  std::deque<SurfaceStatus> acquire_statuses;
  // Map answers in order (then Success).
  std::deque<MapStatus> map_results;
  // mapped_range answers in order: a text fails the read with it.
  std::deque<std::optional<std::string>> read_failures;
  // Timestamp values: each write answers `next_timestamp` and then adds
  // `timestamp_step` (nanoseconds).
  std::uint64_t next_timestamp = 1'000'000;
  std::uint64_t timestamp_step = 250'000;
  // Whether submit serials complete at once (false: only poll(wait) completes them).
  bool complete_at_once = true;

  // What happened, one line per back-end call that matters to tests.
  std::vector<std::string> log;
  std::uint64_t presents = 0;
  std::uint64_t configures = 0;
  std::uint64_t live_textures = 0;
  std::uint64_t live_buffers = 0;

  // Lines of `log` that contain `needle`.
  std::size_t count(std::string_view needle) const {
    std::size_t n = 0;
    for (const auto& l : log)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }
};

}  // namespace gpu::noop
