/*
 * Turns one frame's report and the loop's readings into a single sample, and cuts label lists down
 * to entries not yet reported. The sample starts from its defaults and is filled group by group; a
 * group whose condition fails keeps those defaults. No state is held here: the set of reported
 * labels belongs to the caller.
 */
#include "dashboard-gfx/accounting.hpp"

#include <algorithm>

namespace dashboard_gfx {

std::vector<LabelEntry> reduce_labels(const std::vector<LabelEntry>& list, std::set<LabelEntry>& reported) {
  std::vector<LabelEntry> out;
  // The insert both tests and records, so repeats within one list drop out too. With (2,7) already
  // reported, the list (1,5), (1,5), (2,7) gives just (1,5); a known key with a new value passes.
  for (const LabelEntry& e : list)
    if (reported.insert(e).second) out.push_back(e);
  return out;
}

namespace {
float since(double later, double earlier) { return static_cast<float>(std::max(later - earlier, 0.0)); }
}  // namespace

dashboard_scene::RenderSample render_sample(const FrameReport& report, const SampleInputs& in) {
  dashboard_scene::RenderSample s;
  s.frames = 1;
  s.presented = report.presented ? 1 : 0;
  s.unseen = report.submitted_unpresented ? 1 : 0;
  s.encode = report.record_ms;
  s.acquire = report.acquire_ms;
  // Whatever recording and acquiring leave of the total: 10 ms less 3 and 2 gives 5. The clamp
  // stops rounding from producing a negative time.
  s.present = std::max(report.total_ms - report.record_ms - report.acquire_ms, 0.0f);
  // Without spans the reading stays absent, which keeps "not measured" distinct from zero
  // milliseconds.
  if (report.gpu_timing && !report.gpu_timing->spans_ms.empty()) {
    dashboard_scene::GpuReading g;
    for (const auto& [name, ms] : report.gpu_timing->spans_ms) {
      if (name == "frame") g.total_ms = static_cast<float>(ms);
      else if (name == "cylinder") g.cylinder_ms = static_cast<float>(ms);
      else if (name == "overlay") g.overlay_ms = static_cast<float>(ms);
      else if (name == "lead") g.lead_ms = static_cast<float>(ms);
    }
    s.gpu = g;
  }
  s.skipped = report.clock_skipped;
  s.refused = report.clock_invalid;
  s.inverted = report.clock_overlong;
  if (in.phase_on) {
    s.phase_budget = in.render_phase_ms;
    s.saturated = in.saturated;
  }
  s.timer_slop = in.timer_slop_max_ms;
  // The sums since the previous report, as the pacing block carries them;
  // frames the loop drew on its own (timer, landed, retry) count as own.
  if (const auto& p = report.pacing) {
    s.interval = p->gap_ms;
    s.lost = p->lost ? 1 : 0;
    s.late = p->late ? 1 : 0;
    s.gpu_frame = p->gpu_total_max;
    s.wake_a = p->published;
    s.wake_b = p->sent;
    s.wake_c = p->poked;
    s.wake_d = p->ops_pushed;
    s.parked = p->occluded_skips;
    s.frames_own = p->not_fresh ? 1 : 0;
    s.own_timer = p->reason_timer ? 1 : 0;
    s.own_landed = p->reason_landed ? 1 : 0;
    s.own_retry = p->reason_retry ? 1 : 0;
    s.phase_missed = p->missed;
    s.input_to_present = p->present_since_input_ms;
    // Intervals and presents are stored separately so that sums over many frames can still be
    // divided.
    if (p->intervals_since_present && report.presented) {
      s.pulses_a = *p->intervals_since_present;
      s.pulses_b = 1;
      s.pulses_measured = true;
    }
  }
  s.bodies_returned = report.recycled;
  s.bodies_dropped = report.dropped;
  for (std::size_t i = 0; i < s.live_desc.size(); ++i) s.live_desc[i] = report.channel_tally[i];
  if (in.primary) s.anchor_jitter = in.anchor_jitter_ms;
  // Arrival at 100 and scene time 104 give an age of 4; an arrival after the scene time gives 0.
  s.packet_age = since(in.scene_ms, in.arrival_ms);
  if (in.fresh && in.clock_ms) s.packet_wait = since(in.arrival_ms, *in.clock_ms);
  s.edge_wait = in.edge_wait_ms;
  if (report.presented) s.pose_lead = since(in.after_ms, in.scene_ms);
  s.frozen = in.frozen ? 1 : 0;
  return s;
}

}  // namespace dashboard_gfx
