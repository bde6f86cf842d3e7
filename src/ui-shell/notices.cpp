/*
 * Routes each notice by its tag to the profiler, the optional performance record or standard
 * error; without a record, the steps that need none still run. Two pieces of process-wide state
 * sit beside the dispatcher: a bounded list of frame labels, and the root window id, which decides
 * whose redraw requests are marked and whose clock figures are printed.
 */
#include "ui-shell/notices.hpp"

#include "perf/perf.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>

namespace ui_shell {
namespace {

// Tells "not set yet" apart from a root whose id is 0: `g_root` starts at 0, so without the flag
// window 0 would match before the boot sets a root.
std::atomic<bool> g_root_set{false};
std::atomic<WindowId> g_root{0};

bool is_perf_root(WindowId w) { return g_root_set.load(std::memory_order_acquire) && g_root.load() == w; }

void line(const std::string& text) { std::fputs(text.c_str(), stderr); }

}  // namespace

std::uint8_t start_cause_byte(window_loop::StartCause c) {
  switch (c) {
    case window_loop::StartCause::ResumeTimeReached: return 0;
    case window_loop::StartCause::WaitCancelled: return 1;
    case window_loop::StartCause::Poll: return 2;
    case window_loop::StartCause::Init: return 3;
  }
  // Reached only by a value outside the enumerators, which then counts as init.
  return 3;
}

void FrameTrace::set_recording(bool on) {
  recording_ = on;
  // Room for a frame's marks up front, so that pushing does not allocate
  // on the frame path.
  if (on) marks_.reserve(kMaxMarks);
  // Drops marks left from before the switch, so a later recording does not start with old labels.
  if (!on) marks_.clear();
}

void FrameTrace::push(std::string_view label) {
  // A frame that is never reported must not grow the list: marks past the
  // reserved room are dropped.
  if (recording_ && marks_.size() < kMaxMarks) marks_.push_back(label);
}

std::vector<std::string_view> FrameTrace::take() {
  std::vector<std::string_view> out;
  out.swap(marks_);
  // The swap gave the reserved buffer away with the marks, so the room is reserved again;
  // otherwise the next push would allocate on the frame path.
  if (recording_) marks_.reserve(kMaxMarks);
  return out;
}

FrameTrace& frame_trace() {
  static FrameTrace trace;
  return trace;
}

std::string format_marks(const std::vector<std::string_view>& marks) {
  if (marks.empty()) return "(nothing marked)";
  std::string out;
  for (std::string_view m : marks) {
    if (!out.empty()) out += ", ";
    out += m;
  }
  return out;
}

void set_perf_root_window(WindowId window) {
  if (g_root_set.load(std::memory_order_acquire)) return;  // set once
  g_root.store(window);
  // Stored after the id: this release pairs with the acquire loads, so a reader that sees the flag
  // also sees the id. In the other order it could briefly take 0 for the root.
  g_root_set.store(true, std::memory_order_release);
}

std::optional<WindowId> perf_root_window() {
  if (!g_root_set.load(std::memory_order_acquire)) return std::nullopt;
  return g_root.load();
}

void app_notices(NoticeSink& sink, const AppNotice& n) {
  PerfRecord* rec = sink.perf_record.get();
  using Tag = AppNotice::Tag;
  switch (n.tag) {
    case Tag::NewEvents:
      if (rec) rec->count_start(start_cause_byte(n.cause));
      break;
    case Tag::AboutToWait:
      if (rec) rec->count_wait();
      break;
    case Tag::WindowEvent:
      if (rec) rec->count_window_event(n.text);
      break;
    case Tag::UserEvent:
      perf::count("live.wake", 1);
      if (rec) rec->count_wake(n.text);
      break;
    case Tag::RedrawRequest:
      if (rec) {
        rec->count_redraw(n.text);
        if (is_perf_root(n.window)) rec->mark_redraw_request();
      }
      // Outside the record check, so animation redraws of tool windows reach the profiler even
      // without a record.
      if (n.text == "anim" && sink.tool_anim_windows->contains(n.window)) perf::count("live.tool.anim", 1);
      break;
    case Tag::Deferred:
      // One notice can stand for several wakes: a count of 3 adds three "deferred" wakes, a count
      // of 0 none.
      if (rec)
        for (std::uint32_t i = 0; i < n.count; ++i) rec->count_wake("deferred");
      break;
    case Tag::Landed: {
      bool tool = sink.tool_anim_windows->contains(n.window);
      if (!rec) break;
      // A `stale` of 0 counts a fresh present and 1 a stale one; 2 or more counts none, nor does a
      // window in the tool set.
      if (!tool && n.stale < 2) rec->count_present(n.stale == 1);
      if (!is_perf_root(n.window)) rec->on_frame();
      break;
    }
    case Tag::PhaseDue:
      perf::count("phase.due", 1);
      break;
    case Tag::ForcedShow:
      if (rec) rec->count_show_forced();
      break;
    case Tag::OccludedBirth:
      if (rec) rec->count_show_occluded();
      line(fmt::format("[app] show on an OCCLUDED birth for {}: the surface refuses a hidden window (macOS/Metal) -- "
                       "shown, paints on its first visible frame\n",
                       n.window));
      break;
    case Tag::RetryPulse:
      perf::count("live.retry.pulse", 1);
      break;
    case Tag::IdleWait:
      perf::count("idle.wait", 1);
      break;
    case Tag::Latency:
      if (rec) rec->add_present_to_publish(n.ms);
      break;
    case Tag::ClockStats:
      if (rec && is_perf_root(n.window)) line(rec->stall_report(n.figures, n.period) + "\n");
      break;
    case Tag::FirstFrame:
      // The trimmer may be null; the line below is written either way.
      if (sink.heap_trim) sink.heap_trim->first_frame();
      line("[app] first frame presented\n");
      break;
    case Tag::Vanished:
      line(fmt::format("[render] a notice for a target that no longer exists ({}) -- dropped\n", n.window));
      break;
  }
}

}  // namespace ui_shell
