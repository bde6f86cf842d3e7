// The frame-thread performance report.
//
// Sections: start and wake accounting (the counter store) | per-frame report | period report |
// the animation line.
#include "app-loop/frame_perf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "dashboard-scene/scene.hpp"
#include "perf/perf.hpp"

namespace app_loop {
namespace {

// The count that closes a period in `report_at`: the 120th main-window frame writes the period
// report in the same call, after its figures have been added.
constexpr std::uint32_t kPeriodFrames = 120;
constexpr std::uint32_t kFollowFrames = 30;
// The counter tables' labels, in their report order.
constexpr std::array<std::string_view, 8> kWakeLabels = {"data", "pump", "rest", "socket",
                                                         "users", "cut", "notice", "deferred"};
// Twelve labels fill slots 0 to 11 exactly. Because "other" is one of them, an unknown reason
// lands in slot 11 and never reaches the overflow slot.
constexpr std::array<std::string_view, 12> kRedrawReasons = {"anim",   "busy",  "wake",  "input",    "resize", "occluded",
                                                             "focus", "show",  "sweep", "deadline", "damage", "other"};
// The "evt." prefix is part of the key that callers must pass; `CounterTable::text` cuts it off
// for printing. There is no "other" label here, so an unknown event goes to overflow slot 12.
constexpr std::array<std::string_view, 6> kWindowEvents = {"evt.cursor",  "evt.redraw", "evt.occluded",
                                                           "evt.focus",   "evt.resized", "evt.moved"};

// The divisor is at least 1 because a period can end with no main-window frame at all, when only
// other windows drew; the mean then prints as 0.
double mean(double sum, std::uint32_t n) { return sum / double(std::max<std::uint32_t>(n, 1)); }

// Mean, maximum and sample count, or "-" without samples, which also avoids dividing by zero. Sum
// 9, max 5, count 3 gives "3.00/5.00 (3)".
std::string acc_text(double sum, double max, std::uint32_t count) {
  if (count == 0) return "-";
  return fmt::format("{:.2f}/{:.2f} ({})", sum / count, max, count);
}

}  // namespace

// ---------------------------------------------------------------- start and wake accounting

FramePerf::FramePerf(bool gpu_timing, bool threaded, Sink sink)
    : sink_(std::move(sink)), gpu_timing_(gpu_timing), threaded_(threaded), start_(Clock::now()) {
  // The tables keep bare pointers to the label arrays, which have static storage and so outlive
  // the record. `Counters::reset` clears counts only, so this binding is done once.
  counters_.wake = {kWakeLabels.data(), kWakeLabels.size(), {}};
  counters_.redraw = {kRedrawReasons.data(), kRedrawReasons.size(), {}};
  counters_.events = {kWindowEvents.data(), kWindowEvents.size(), {}};
  // Until this switch is on, the wake counters and the redraw-request methods return without
  // recording.
  perf::set_enabled(true);
  ui_shell::frame_trace().set_recording(true);
  write(fmt::format("[perf] DASH_PERF=1: frame-thread CPU every {} frames; level toggles + {} frames after{}\n",
                    kPeriodFrames, kFollowFrames,
                    threaded ? "; the render thread's line every 120 of ITS frames" : ""));
}

FramePerf::~FramePerf() { ui_shell::frame_trace().set_recording(false); }

void FramePerf::write(const std::string& text) const {
  if (sink_)
    sink_(text);
  else
    std::fputs(text.c_str(), stderr);
}

// Finds the slot by comparing label text, not pointers. An unknown "foo" counts in slot 11 of the
// redraw table, which has an "other" label, and in slot 12 of the wake table, which has none. The
// caller holds `counters_mu_`.
void FramePerf::CounterTable::count(std::string_view label) {
  // The label's own counter; else the table's "other" label; else (or past
  // the twelve label counters) the overflow counter.
  std::size_t index = 12;
  // The labels are a plain array, so the end pointer doubles as the "not found" result of both
  // searches.
  const std::string_view* end = labels + size;
  const std::string_view* hit = std::find(labels, end, label);
  if (hit == end) hit = std::find(labels, end, std::string_view("other"));
  // The clamp keeps the index inside the 13 counters even if a table had more labels than
  // counters.
  if (hit != end) index = std::min<std::size_t>(static_cast<std::size_t>(hit - labels), 12);
  ++counts[index];
}

// Prints every label with its count, zeros included, so the columns stay the same from line to
// line. The caller holds `counters_mu_`.
std::string FramePerf::CounterTable::text() const {
  std::string out;
  for (std::size_t i = 0; i < size && i < 12; ++i) {
    const std::string_view label = labels[i];
    const auto dot = label.find('.');
    // Only the part after the first dot is shown: "evt.cursor" prints as "cursor", and "data"
    // stays whole.
    const std::string_view shown = dot == std::string_view::npos ? label : label.substr(dot + 1);
    fmt::format_to(std::back_inserter(out), "{} {} ", shown, counts[i]);
  }
  // The overflow slot shows up only when something fell into it.
  if (counts[12] != 0) fmt::format_to(std::back_inserter(out), "other {} ", counts[12]);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Zeroes the counts but keeps each table's labels and size, without which later counting would
// find no label. Both callers hold `counters_mu_`.
void FramePerf::Counters::reset() {
  wake.counts = {};
  redraw.counts = {};
  events.counts = {};
  starts = {};
  wait = guard_refused = 0;
}

// Cause 0 (resumed) goes to slot 3 and cause 3 (init) to slot 0. A cause above 3 is dropped; the
// test must come first, since `3 - cause` would then be negative.
void FramePerf::count_start(std::uint8_t cause) {
  if (!perf::enabled()) return;
  std::lock_guard lock(counters_mu_);
  // Causes 0..3 (resumed, cancelled, poll, init) fill the counters from the
  // back, so that they read init, poll, cancelled, resumed.
  if (cause < counters_.starts.size()) ++counters_.starts[3 - cause];
}
void FramePerf::count_wait() {
  if (!perf::enabled()) return;
  std::lock_guard lock(counters_mu_);
  ++counters_.wait;
}
void FramePerf::count_window_event(std::string_view label) {
  if (!perf::enabled()) return;
  std::lock_guard lock(counters_mu_);
  counters_.events.count(label);
}
void FramePerf::count_wake(std::string_view label) {
  if (!perf::enabled()) return;
  std::lock_guard lock(counters_mu_);
  counters_.wake.count(label);
}
void FramePerf::count_redraw(std::string_view reason) {
  if (!perf::enabled()) return;
  std::lock_guard lock(counters_mu_);
  counters_.redraw.count(reason);
}

// Keeps the oldest open request: further calls change nothing until `take_redraw_latency` clears
// it, so the latency covers the whole wait. The clock is read before locking, so waiting for the
// lock does not shift the instant.
void FramePerf::mark_redraw_request() {
  if (!perf::enabled()) return;
  const auto now = Clock::now();
  std::lock_guard lock(redraw_mu_);
  if (!redraw_request_) redraw_request_ = now;
}

// Consumes the stored request, so one request yields at most one latency. Empty when the profiler
// is off or nothing was asked since the last take.
std::optional<float> FramePerf::take_redraw_latency(Clock::time_point frame) {
  if (!perf::enabled()) return std::nullopt;
  std::optional<Clock::time_point> asked;
  {
    // Reading and clearing happen under one lock, so a request marked by another thread is either
    // taken here or kept for the next frame.
    std::lock_guard lock(redraw_mu_);
    asked = std::exchange(redraw_request_, std::nullopt);
  }
  if (!asked) return std::nullopt;
  // A frame instant before the request counts as no wait at all.
  const auto waited = frame > *asked ? frame - *asked : Clock::duration::zero();
  return std::chrono::duration<float, std::milli>(waited).count();
}

// One clock reading both ends this phase and starts the next, so successive laps add up with no
// gap between them.
float FramePerf::lap_ms(Clock::time_point& lap) {
  const auto now = Clock::now();
  const float ms = std::chrono::duration<float, std::milli>(now - lap).count();
  lap = now;
  return ms;
}

// 3.456, 1.2 and an absent third value give "3.46 (cyl 1.20 ovl -)". Without the first value the
// other two are not shown, even if present.
std::string FramePerf::format_timing(std::optional<float> a, std::optional<float> b, std::optional<float> c) {
  if (!a) return "-";
  auto part = [](const std::optional<float>& v) { return v ? fmt::format("{:.2f}", *v) : std::string("-"); };
  return fmt::format("{:.2f} (cyl {} ovl {})", *a, part(b), part(c));
}

// Formats and resets under one lock, so a count from another thread falls either in this text or
// in the next one, never between them.
std::string FramePerf::take_report(std::uint64_t guard_refused, float period_ms) {
  std::lock_guard lock(counters_mu_);
  Counters& c = counters_;
  c.guard_refused += guard_refused;
  // Waits per minute: 2 waits over 20 ms are 2 / (20 / 60000) = 6000. A zero or negative span
  // gives 0 instead of a division by zero.
  const double rate = period_ms > 0 ? double(c.wait) / (double(period_ms) / 60000.0) : 0.0;
  std::string text = fmt::format(
      "start: init {} poll {} cancelled {} resumed {} | wake: {} | redraw: {} | evt: {} | guard.refused {} | "
      "evt.wait {} over between {:.0f} ms = {:.0f} /min",
      c.starts[0], c.starts[1], c.starts[2], c.starts[3], c.wake.text(), c.redraw.text(), c.events.text(),
      c.guard_refused, c.wait, period_ms, rate);
  c.reset();
  return text;
}

// Drops the counts without building the text, for frames that need no diagnostic line.
void FramePerf::reset_counters() {
  std::lock_guard lock(counters_mu_);
  counters_.reset();
}

// This and the four methods below change plain fields with no lock, so they must run on the thread
// that runs `report`. Their sums last until the next period report.
void FramePerf::count_present(bool stale) { ++(stale ? stale_ : fresh_); }
void FramePerf::count_show_forced() { ++shows_forced_; }
void FramePerf::count_show_occluded() { ++shows_occluded_; }
void FramePerf::add_present_to_publish(float ms) { present_to_publish_.add(ms); }
void FramePerf::add_packet_age(float ms) { packet_age_.add(ms); }

// ---------------------------------------------------------------- per-frame report

std::string FramePerf::gpu_text(const std::optional<GpuShown>& g) {
  // No reading prints as a bare "-", which differs from a reading whose parts are absent.
  if (!g) return format_timing(std::nullopt, std::nullopt, std::nullopt);
  return format_timing(g->total, g->cyl, g->ovl);
}

std::string FramePerf::marks_text(const FrameFigures& f) {
  // The trace's labels first, then the profiler counters as name=value.
  std::vector<std::string> counters;
  counters.reserve(f.marks.size());
  for (const auto& [name, value] : f.marks) counters.push_back(fmt::format("{}={}", name, value));
  // The views point into the strings of `counters`, so that vector must be complete before they
  // are taken and must live until the marks are joined.
  std::vector<std::string_view> all(f.trace.begin(), f.trace.end());
  all.insert(all.end(), counters.begin(), counters.end());
  return ui_shell::format_marks(all);
}

void FramePerf::report(FrameFigures figures, bool flat, std::uint32_t dashboards) {
  report_at(std::move(figures), flat, dashboards, Clock::now());
}

// Handles one frame in a fixed order: gather marks, write slow and follow-up lines, file the GPU
// reading, classify the frame, write its diagnostic, add to the period sums, shift the history,
// and perhaps close the period.
void FramePerf::report_at(FrameFigures f, bool flat, std::uint32_t dashboards, Clock::time_point now) {
  // The counters are drained only if the caller supplied none. Marks hold views and the frame
  // stays in the history for two more frames, so the label text must live that long.
  if (f.marks.empty())
    for (const auto& [name, value] : perf::take_counters()) f.marks.emplace_back(name, value);
  for (std::string_view label : ui_shell::frame_trace().take()) f.trace.push_back(label);
  // 1
  for (const auto& s : perf::take_slow_spans())
    write(fmt::format("[perf] SLOW section {}: {:.1f} ms\n", s.name,
                      std::chrono::duration<double, std::milli>(s.duration).count()));
  // 2
  if (auto rows = perf::take_rows_note())
    write(fmt::format("[perf] SLOW resolve (F2): {:.1f} ms for {} nodes, {} collapsed paths -> {} rows\n",
                      std::chrono::duration<double, std::milli>(rows->elapsed).count(), rows->nodes,
                      rows->collapsed_keys, rows->rows));
  // 3
  if (auto note = perf::take_pointer_note()) {
    // This frame is already the first of the 30, since the block below prints it as toggle+1. A
    // second note during a run starts again at 1.
    write(fmt::format("[perf] {}: {:.2f} ms (animate_rows total {:.2f} ms); next {} frames follow\n", note->label,
                      std::chrono::duration<double, std::milli>(note->elapsed).count(),
                      std::chrono::duration<double, std::milli>(note->total).count(), kFollowFrames));
    follow_left_ = kFollowFrames;
    follow_index_ = 1;
  }
  // Acquire time is left out of the CPU sum and is printed beside it.
  const float cpu = f.prepare + f.raster + f.present;
  if (follow_left_ > 0) {
    write(fmt::format(
        "[perf]   toggle+{:2}: cpu {:7.2f} ms = prepare {:7.2f} + raster {:6.2f} + present {:5.2f}  (acquire {:6.2f})\n",
        follow_index_, cpu, f.prepare, f.raster, f.present, f.acquire));
    --follow_left_;
    ++follow_index_;
  }
  // 4
  if (f.gpu_reading) {
    // A reading can belong to an earlier frame, and `age` says which. It is attached there so that
    // a later diagnostic shows each frame with its own GPU time. The history has not shifted yet,
    // so `previous_` is still the frame before this one.
    const GpuReading& g = *f.gpu_reading;
    GpuShown shown{g.total, g.cyl, g.ovl};
    if (g.age == 0)
      f.gpu_shown = shown;
    else if (g.age == 1 && previous_)
      previous_->gpu_shown = shown;
    else if (g.age == 2 && two_back_)
      two_back_->gpu_shown = shown;
    // The period figures take the reading whatever its age, even when no stored frame matches it.
    gpu_.add(g.total);
    if (g.cyl) cyl_.add(*g.cyl);
    if (g.ovl) ovl_.add(*g.ovl);
    if (g.lead) lead_.add(*g.lead);
  }
  // Slots 4 to 6 hold running totals, so they are overwritten, not added; the period report
  // subtracts the values at its start.
  latest_totals_[4] = f.gpu_skipped;
  latest_totals_[5] = f.gpu_refused;
  latest_totals_[6] = f.gpu_inverted;
  // 5
  const float target = f.period > 1 ? f.period : 16.666666f;
  // A frame is on time up to one and a half periods. At the 16.67 ms fallback, used when the
  // period is 1 ms or less, that is 25 ms.
  const bool on_time = f.interval <= 1.5f * target;
  // Beyond two and a half periods a frame counts as lost: at 16.67 ms the limit is about 41.7 ms,
  // so 30 ms is late and 50 ms is lost.
  const int late_kind = f.interval > 2.5f * target ? 2 : 1;
  bool idle = false;
  std::uint64_t guard = 0;
  // The idle mark tells a frame that came after a rest from one that ran behind; guard refusals
  // are summed for the counter text.
  for (const auto& [name, value] : f.marks) {
    if (name == "idle.wait") idle = true;
    if (name == "acquire.guard_refused") guard += value;
  }
  // A long interval after idling is a hold, not a delay, provided that any known redraw request
  // was served within 1.5 periods. At 16.67 ms, an idle 500 ms interval with 10 ms latency is
  // HOLD; with 40 ms latency it is lost.
  int cls = 0;  // 0 on time, 1 late, 2 lost, 3 HOLD
  if (on_time)
    cls = 0;
  else if (f.request_latency)
    cls = idle && *f.request_latency <= 1.5f * target ? 3 : late_kind;
  else
    cls = idle ? 3 : late_kind;
  // 6-7
  if (cls != 0) {
    // Taking the text also resets the counters, so the next frame starts from zero, just as after
    // an on-time frame.
    const std::string summary = take_report(guard, f.between);
    auto cpu_of = [](const std::optional<FrameFigures>& x) { return x ? x->prepare + x->raster + x->present : 0.0f; };
    // Stands in for a missing history frame at the start of a run, so its columns print zeros and
    // "-".
    const FrameFigures none;
    const FrameFigures& p = previous_ ? *previous_ : none;
    const FrameFigures& t = two_back_ ? *two_back_ : none;
    write(fmt::format(
        "[perf] {} frame: interval {:.1f} ms | this frame: between {:.2f} cpu {:.2f} (prepare {:.2f} raster {:.2f} "
        "present {:.2f}) acquire {:.2f} gpu {} | marks: {} | previous: between {:.2f} cpu {:.2f} acquire {:.2f} gpu {} "
        "| marks: {} | two back: between {:.2f} cpu {:.2f} acquire {:.2f} gpu {} | marks: {} | idle: {}\n",
        cls == 3 ? "HOLD" : "LATE", f.interval, f.between, cpu, f.prepare, f.raster, f.present, f.acquire,
        gpu_text(f.gpu_shown), marks_text(f), p.between, cpu_of(previous_), p.acquire, gpu_text(p.gpu_shown),
        marks_text(p), t.between, cpu_of(two_back_), t.acquire, gpu_text(t.gpu_shown), marks_text(t), summary));
  }
  // Without this the next LATE or HOLD line would also include the wakes of the on-time frames
  // before it.
  if (cls == 0) reset_counters();  // the counters cover one frame
  // 9 (before the history moves the figures)
  ++frames_;
  cpu_.add(cpu);
  between_.add(f.between);
  prepare_.add(f.prepare);
  encode_.add(f.encode);
  raster_.add(f.raster);
  present_.add(f.present);
  acquire_.add(f.acquire);
  publish_.add(f.publish);
  // Only frames that had a request count here, so this mean uses its own sample count and not the
  // number of frames.
  if (f.request_latency) request_.add(*f.request_latency);
  if (f.publish_skipped)
    ++publish_skips_;
  else
    ++published_;
  // These arrive as amounts for this frame and are added up, unlike the running totals below,
  // which replace the last value.
  records_ += f.records_allocated;
  bodies_returned_ += f.bodies_returned;
  bodies_dropped_ += f.bodies_dropped;
  for (std::size_t i = 0; i < tally_.size(); ++i) tally_[i] += f.channel_tally[i];
  latest_totals_[0] = f.mailboxes_dropped;
  latest_totals_[1] = f.packets_dropped;
  latest_totals_[2] = f.ui_bodies_returned;
  latest_totals_[3] = f.ui_bodies_dropped;
  // Wall time grows only on frames that advanced an animation, so the two sums in "anim
  // advanced/wall" cover the same frames.
  if (f.anim_advance) {
    anim_advanced_ += *f.anim_advance;
    anim_wall_ += f.interval;
  }
  // Held frames are counted but kept out of the interval mean and maximum, which a long rest would
  // swamp. A frame with no interval, such as zero, adds nothing here.
  if (f.interval > 0) {
    if (cls == 3) {
      ++held_;
    } else {
      interval_.add(f.interval);
      if (cls == 2) ++lost_;
      if (cls == 1) ++late_;
    }
  }
  flat_ = flat;
  dashboards_ = dashboards;
  // 8
  two_back_ = std::move(previous_);
  // Must follow the move into `two_back_`, or the older frame would be overwritten. `f` is spent
  // after this line.
  previous_ = std::move(f);
  // 10
  if (frames_ > kPeriodFrames - 1 || (ticks_ > 0 && now - start_ >= std::chrono::seconds(2))) period_report(now);
}

void FramePerf::on_frame() { on_frame_at(Clock::now()); }

// A tick from another window can close a period by time, after 2 s, even if the main window draws
// nothing. With main-window frames alone, a period lasts the full 120 frames.
void FramePerf::on_frame_at(Clock::time_point now) {
  ++ticks_;
  if (frames_ <= kPeriodFrames - 1 && now - start_ >= std::chrono::seconds(2)) period_report(now);
}

// ---------------------------------------------------------------- period report

void FramePerf::period_report(Clock::time_point now) {
  const std::uint32_t n = frames_;
  // Growth of a running total during the period: from 40 to 43 gives 3. A total that went down
  // gives 0, not a huge unsigned difference.
  auto rise = [&](std::size_t i) { return latest_totals_[i] > start_totals_[i] ? latest_totals_[i] - start_totals_[i] : 0; };
  const std::string mode = flat_ ? "flat" : "3D";
  // Divides by the interval's own count, not by `n`, because held frames are missing from the sum.
  const double iv_mean = interval_.count ? interval_.sum / interval_.count : 0.0;
  const std::string targets = fmt::format("root {}, +{} other", frames_, ticks_);
  if (!threaded_) {
    std::string gpu;
    if (!gpu_timing_)
      gpu = "-";
    else if (gpu_.count == 0)
      gpu = "(no readings)";
    else
      gpu = fmt::format("{:.2f}/{:.2f} ms ({})", gpu_.sum / gpu_.count, gpu_.max, gpu_.count);
    if (cyl_.count) fmt::format_to(std::back_inserter(gpu), " cyl {:.2f}/{:.2f} ({})", cyl_.sum / cyl_.count, cyl_.max, cyl_.count);
    if (ovl_.count) fmt::format_to(std::back_inserter(gpu), " ovl {:.2f}/{:.2f} ({})", ovl_.sum / ovl_.count, ovl_.max, ovl_.count);
    if (lead_.count) fmt::format_to(std::back_inserter(gpu), " lead {:.2f}/{:.2f} ({})", lead_.sum / lead_.count, lead_.max, lead_.count);
    // The bracket appears only if at least one of the three GPU totals rose in this period.
    if (rise(4) || rise(5) || rise(6))
      fmt::format_to(std::back_inserter(gpu), " [{} skipped, {} refused, {} inverted]", rise(4), rise(5), rise(6));
    std::string live;
    for (std::size_t i = 0; i < tally_.size(); ++i)
      if (tally_[i] != 0)
        fmt::format_to(std::back_inserter(live), " | live.desc.{} {}", dashboard_scene::kChannelNames[i], tally_[i]);
    write(fmt::format(
        "[perf] {} frames ({}, {} dashboards): cpu/frame mean {:.2f} max {:.2f} ms | between {:.2f}/{:.2f} | prepare "
        "{:.2f}/{:.2f} (encode {:.2f}/{:.2f}) | raster {:.2f}/{:.2f} | present {:.2f}/{:.2f} | acquire {:.2f}/{:.2f} "
        "(mean/max ms) | gpu {} | interval {:.1f}/{:.1f} ms, {} lost, {} late, {} held | anim {}/{} ms "
        "(advanced/wall) | publish {:.2f}/{:.2f} | packets {} published {} dropped | publish.skipped {} | "
        "alloc.record {} | show.forced {} | show.occluded {} | bodies {} returned {} dropped | mailboxes {} dropped | "
        "targets: {}{}\n",
        n, mode, dashboards_, mean(cpu_.sum, n), cpu_.max, mean(between_.sum, n), between_.max, mean(prepare_.sum, n),
        prepare_.max, mean(encode_.sum, n), encode_.max, mean(raster_.sum, n), raster_.max, mean(present_.sum, n),
        present_.max, mean(acquire_.sum, n), acquire_.max, gpu, iv_mean, interval_.max, lost_, late_, held_,
        anim_advanced_, anim_wall_, mean(publish_.sum, n), publish_.max, published_, rise(1), publish_skips_, records_,
        shows_forced_, shows_occluded_, bodies_returned_, bodies_dropped_, rise(0), targets, live));
  } else {
    write(fmt::format(
        "[perf] ui {} turns ({}, {} dashboards): cpu/turn mean {:.2f} max {:.2f} ms | between {:.2f}/{:.2f} | "
        "request_ms {} | prepare {:.2f}/{:.2f} | raster {:.2f}/{:.2f} (mean/max ms) | interval {:.1f}/{:.1f} ms, {} "
        "lost, {} late, {} held | anim {}/{} ms (advanced/wall) | publish {:.2f}/{:.2f} | packets {} published {} "
        "dropped | publish.skipped {} | packet.age {} | present.to_publish {} | presented.freed {} | presented.stale "
        "{} | alloc.record {} | show.forced {} | show.occluded {} | bodies.ui {} returned {} dropped | mailboxes {} "
        "dropped | targets: {}\n",
        n, mode, dashboards_, mean(cpu_.sum, n), cpu_.max, mean(between_.sum, n), between_.max,
        acc_text(request_.sum, request_.max, request_.count), mean(prepare_.sum, n), prepare_.max,
        mean(raster_.sum, n), raster_.max, iv_mean, interval_.max, lost_, late_, held_, anim_advanced_, anim_wall_,
        mean(publish_.sum, n), publish_.max, published_, rise(1), publish_skips_,
        acc_text(packet_age_.sum, packet_age_.max, packet_age_.count),
        acc_text(present_to_publish_.sum, present_to_publish_.max, present_to_publish_.count), fresh_, stale_,
        records_, shows_forced_, shows_occluded_, rise(2), rise(3), rise(0), targets));
  }
  // 2-3
  auto spans = perf::take_spans();
  // Largest total first; the stable sort keeps equal totals in the order they came.
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
  for (const auto& s : spans) {
    // Sections that took under 2 ms in total over the period are left out.
    if (s.total < std::chrono::milliseconds(2)) continue;
    write(fmt::format("[perf]   {}: {:.1f} ms over {} calls (max {:.1f})\n", s.name,
                      std::chrono::duration<double, std::milli>(s.total).count(), s.count,
                      std::chrono::duration<double, std::milli>(s.max).count()));
  }
  for (const auto& s : perf::take_samples())
    write(fmt::format("[perf]   {}: {} over {} calls (max {})\n", s.name, s.sum, s.count, s.max));
  // 4
  const auto latest = latest_totals_;
  // The values saved here and restored below outlive the period; the other figures start again
  // from zero.
  const bool gpu_timing = gpu_timing_, threaded = threaded_;
  const bool flat = flat_;
  const std::uint32_t dashboards = dashboards_;
  // The history crosses the boundary so that a late first frame of the next period can still show
  // the two before it, and so that a GPU reading of age 1 or 2 finds its frame.
  auto prev = std::move(previous_);
  auto back = std::move(two_back_);
  // A follow-up run after a toggle may span two periods, so its position is kept.
  const auto follow_left = follow_left_, follow_index = follow_index_;
  frames_ = ticks_ = 0;
  cpu_ = between_ = prepare_ = encode_ = raster_ = present_ = acquire_ = publish_ = SumMax{};
  interval_ = request_ = packet_age_ = present_to_publish_ = gpu_ = cyl_ = ovl_ = lead_ = Acc{};
  anim_advanced_ = anim_wall_ = 0;
  lost_ = late_ = held_ = published_ = publish_skips_ = records_ = 0;
  shows_forced_ = shows_occluded_ = fresh_ = stale_ = bodies_returned_ = bodies_dropped_ = 0;
  tally_ = {};
  // The running totals are never zeroed; their latest values become the base for the next period's
  // differences.
  start_totals_ = latest;
  latest_totals_ = latest;
  gpu_timing_ = gpu_timing;
  threaded_ = threaded;
  flat_ = flat;
  dashboards_ = dashboards;
  previous_ = std::move(prev);
  two_back_ = std::move(back);
  follow_left_ = follow_left;
  follow_index_ = follow_index;
  // Restarts the 2 s limit at the instant of this report.
  start_ = now;
}

// ---------------------------------------------------------------- the animation line

std::string FramePerf::stall_report(const ui_shell::ClockFigures& c, float period) {
  // The figures are in seconds and the line in milliseconds. Lag is wall time neither animated nor
  // forgiven: 1.0 s wall, 0.9 s advanced and 0.06 s forgiven leave 40 ms.
  const float lag = (c.interval_sum - c.advanced - c.forgiven) * 1000.0f;
  return fmt::format(
      "[perf] animation:{} {} frames, wall {} ms, advanced {} ms (lag {} ms{}) | interval mean {:.1f} max {:.1f} ms "
      "(pulse {:.1f}) | {} multi-pulse frames",
      c.fixed ? " FIXED (a golden run: not the R11 gate's number)" : "", c.frames, c.interval_sum * 1000.0f,
      c.advanced * 1000.0f, lag, c.forgiven > 0 ? fmt::format(", FORGAVE {} ms of stall", c.forgiven * 1000.0f) : "",
      c.mean_interval * 1000.0f, c.interval_max * 1000.0f, period * 1000.0f, c.multi_pulse);
}

}  // namespace app_loop
