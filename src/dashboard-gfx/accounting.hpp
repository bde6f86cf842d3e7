#pragma once
// The render loop's accounting of one drawn frame, kept apart from the loop
// so that it reads as arithmetic: the sample the render line adds up
// (`RenderSample`, what the loop measured of the frame) and the pacing
// block's label reduction (the labels a frame showed that no earlier frame
// report listed). Pure functions; render thread only by use.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-scene/render_stats.hpp"

namespace dashboard_gfx {

using LabelEntry = std::pair<std::uint64_t, std::uint32_t>;  // label key, value

// The entries of `list` that `reported` does not hold, in list order and
// each once; they join `reported`.
std::vector<LabelEntry> reduce_labels(const std::vector<LabelEntry>& list, std::set<LabelEntry>& reported);

// What the loop knows of a drawn frame beyond its report (times in process
// clock milliseconds unless said otherwise).
struct SampleInputs {
  bool primary = false;         // the host's first window
  bool fresh = false;           // drawn for a fresh frame with new content
  double scene_ms = 0;          // the iteration's scene time: the frame's pose
  double arrival_ms = 0;        // when the loop took the frame from its slot
  double after_ms = 0;          // right after the frame was presented
  std::optional<double> clock_ms;  // the frame's own stamps: built at,
  std::optional<double> input_ms;  // and the input it answers
  // The surface acquire of this frame blocked on the display's edge for
  // this long (absent when it did not block).
  std::optional<float> edge_wait_ms;
  bool frozen = false;  // the frame's scene holds every channel but the flight
  // Phase mode: the render phase and whether the prediction saturated.
  bool phase_on = false;
  float render_phase_ms = 0;
  bool saturated = false;
  std::optional<float> timer_slop_max_ms;
  std::optional<float> anchor_jitter_ms;  // the primary window's locked anchor
};

// One frame's sample. Beyond the report's own figures:
// - input.to_present: the frame's input stamp to its first present (only
//   a generation's first present carries it: later draws show nothing new);
// - packet.wait: the frame's build stamp to the loop taking it, for the
//   draw of a fresh frame; packet.age: its arrival to the scene time;
// - edge.wait: how long the frame's acquire blocked on the display edge;
// - pose.lead: how far the present trailed the pose it showed (present
//   minus scene time, presented frames only);
// - pulses: with vsync and a previous present, the display intervals since
//   that present over the one present they led to;
// - frozen: frames whose scene was frozen.
dashboard_scene::RenderSample render_sample(const FrameReport& report, const SampleInputs& in);

}  // namespace dashboard_gfx
