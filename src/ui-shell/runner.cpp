/*
 * Drives each window through a cycle of draw, present and next request, with one record per window
 * holding what is still outstanding. An input enters through step, which either draws at once or
 * adds requests to the report for the caller to carry out. Drawing advances the window's clock,
 * asks the app for a frame, publishes its packet and arms the show guard if the window is waiting
 * to appear. Render notices come back through the executor: a non-threaded one is polled right
 * after publishing, a threaded one in schedule, where a present releases the wait and leads to the
 * next frame. Before the loop sleeps, about_to_wait gathers what is due and the earliest time at
 * which anything else will be.
 */
#include "ui-shell/runner.hpp"

#include "base/panic.hpp"
#include "ui-shell/frame_tick.hpp"

#include <algorithm>
#include <cmath>

namespace ui_shell {
namespace {

double seconds_between(Instant from, Instant to) { return std::chrono::duration<double>(to - from).count(); }

// Keeps the earlier of two times, where none means no limit: a missing candidate changes nothing,
// and the first real candidate replaces an empty deadline.
void lower(std::optional<Instant>& deadline, std::optional<Instant> candidate) {
  if (candidate && (!deadline || *candidate < *deadline)) deadline = candidate;
}

// The executor of a process whose boot built none: nothing is drawn,
// nothing is ever due by itself, no notice arrives.
class NoExecutor final : public ExecutorHandle {
 public:
  void remove_window(WindowId) override {}
  void resize(WindowId, std::uint32_t, std::uint32_t) override {}
  void set_occluded(WindowId, bool) override {}
  bool has_deadline(WindowId) override { return false; }
  bool is_due(WindowId, bool wanted) override { return wanted; }
  std::optional<Instant> next_deadline(WindowId) override { return std::nullopt; }
  void publish(WindowId, PacketBox) override {}
  std::vector<std::pair<WindowId, NoticeBox>> take_notices() override { return {}; }
  bool is_threaded() override { return false; }
};

bool is_coalesced(const std::vector<Reason>& reasons, Reason r) {
  return std::find(reasons.begin(), reasons.end(), r) != reasons.end();
}

}  // namespace

// ---------------------------------------------------------------------------
// FrameClock

void FrameClock::restart(Instant now) {
  start = now;
  last = now;
  advanced = forgiven = interval_sum = interval_max = 0;
  // The frame that restarts the clock is not counted, so the frame count equals the number of
  // intervals summed and their quotient is a true mean.
  frames = multi_pulse = 0;
  running = false;
}

void FrameClock::count_frame(Instant now) {
  running = true;
  frames += 1;
  if (last) {
    auto interval = static_cast<float>(seconds_between(*last, now));
    interval_sum += interval;
    interval_max = std::max(interval_max, interval);
  }
  last = now;
}

float FrameClock::advance(Instant now, bool animating, bool snap, float period) {
  if (!animating || !start) {
    restart(now);
    fixed = false;
    const float first = period > 0 ? std::min(period, kStallCap) : kRestStep;
    // The start is moved back by the step just granted, so the lag computed next begins at zero.
    // With a 1/60 s period the first frame returns 16.7 ms; a second frame 16.7 ms later sees 33.3
    // ms since the start, less 16.7 ms already advanced, and steps 16.7 ms again.
    start = now - std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(first));
    advanced = first;
    return first;
  }
  double lag = seconds_between(*start, now) - advanced - forgiven;
  double dt = 0;
  double k = 1;
  if (lag > kStallCap) {
    // Time beyond the cap is written off for good, or the following frames would try to catch up
    // with it. A lag of 0.35 s adds 0.25 s to the forgiven time and steps 0.1 s when snapping is
    // off.
    forgiven += static_cast<float>(lag - kStallCap);
    if (snap && period > 0) {
      // The largest whole number of periods that fits with half a period to spare. At 1/60 s the
      // cap holds 6 periods, so 5.5 rounds down to 5 and the step is about 83 ms; the remainder
      // stays in the lag for the next frame.
      k = std::max(std::floor(kStallCap / period - 0.5), 1.0);
      dt = std::min(static_cast<double>(period) * k, static_cast<double>(kStallCap));
    } else {
      dt = kStallCap;
    }
  } else if (snap && period > 0) {
    // Snapping can put the timeline ahead of the wall clock, since even a short lag steps a full
    // period. A zero step then lets real time catch up without running the animation backwards.
    if (lag < 0) {
      dt = 0;
    } else {
      // Subtracting half a period keeps jitter from causing double steps. A lag of 2.04 periods
      // gives 1.54 and steps one; a lag of 2.6 gives 2.1 and steps two.
      k = std::max(std::floor(lag / period - 0.5), 1.0);
      dt = std::min(static_cast<double>(period) * k, static_cast<double>(kStallCap));
    }
  } else {
    dt = std::max(lag, 0.0);
  }
  if (k > 1) multi_pulse += 1;
  advanced += static_cast<float>(dt);
  count_frame(now);
  return static_cast<float>(dt);
}

// The first frame from rest returns zero and sets the start; frames after it return the full step
// however much wall time has passed. The clock still counts real intervals for the statistics.
float FrameClock::advance_fixed(Instant now, bool animating, float step) {
  if (animating && start) {
    fixed = true;
    advanced += step;
    count_frame(now);
    return step;
  }
  restart(now);
  fixed = true;
  return 0;
}

// ---------------------------------------------------------------------------
// ShowGuard

bool ShowGuard::arm(WindowId window, std::uint8_t state, std::uint64_t seq, std::uint8_t outcome, Instant now) {
  Entry& e = entries_[window];
  if (outcome == 2) {
    e.state = 2;
    return true;
  }
  e = Entry{state, seq, now};
  if (outcome == 1 || outcome == 3) {
    e.state = 2;
    return true;
  }
  return false;
}

// Returns true only on the change to cleared, so a repeated release does not show the window a
// second time.
bool ShowGuard::release(WindowId window) {
  auto it = entries_.find(window);
  if (it == entries_.end() || it->second.state == 2) return false;
  it->second.state = 2;
  return true;
}

bool ShowGuard::release_presented(WindowId window, std::uint64_t presented_seq) {
  auto it = entries_.find(window);
  if (it == entries_.end()) return false;
  Entry& e = it->second;
  // State 1 ignores presents older than the awaited frame. A guard armed for seq 7 stays up on a
  // present of 6 and clears on 7 or later.
  if (e.state == 0 || (e.state == 1 && e.seq <= presented_seq)) {
    e.state = 2;
    return true;
  }
  return false;
}

std::vector<WindowId> ShowGuard::take_overdue(Instant now) {
  std::vector<WindowId> out;
  for (auto& [window, e] : entries_) {
    if (e.state != 2 && e.armed_at + kShowGuardTimeout <= now) {
      e.state = 2;
      out.push_back(window);
    }
  }
  // The map has no stable order, so sorting makes the order of forced shows repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<Instant> ShowGuard::next_deadline() const {
  std::optional<Instant> out;
  for (const auto& [window, e] : entries_)
    if (e.state != 2) lower(out, e.armed_at + kShowGuardTimeout);
  return out;
}

const ShowGuard::Entry* ShowGuard::find(WindowId window) const {
  auto it = entries_.find(window);
  return it == entries_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Runner

Runner::Runner(std::unique_ptr<App> app, std::shared_ptr<ExecutorHandle> executor, RunnerSetup setup)
    : phase_lead(setup.phase_lead),
      phase_off(setup.phase_off),
      coalesce_reasons(std::move(setup.coalesce_reasons)),
      start(setup.start),
      snap(setup.snap),
      app_(std::move(app)),
      executor_(executor ? std::move(executor) : std::make_shared<NoExecutor>()) {}

double Runner::runner_ms(Instant now) const { return std::chrono::duration<double, std::milli>(now - start).count(); }

WindowRecord& Runner::record(WindowId window, const char* message) {
  auto it = records.find(window);
  TAVRIN_ASSERT(it != records.end(), "{}", message);
  return it->second;
}

void Runner::add_window(WindowId window, const CreationOptions& o, Instant now) {
  WindowRecord r;
  r.pacing = o.pacing;
  r.fixed_step = o.fixed_step;
  r.size = o.size;
  r.scale = o.scale;
  r.period = o.period;
  r.shown = !o.show_after_first_present;
  r.show_pending = o.show_after_first_present;
  records[window] = r;
  // State 0 accepts any present and starts the timeout at creation, even if no frame is ever
  // drawn. A window that is to stay hidden gets no guard here, so the timeout cannot reveal it;
  // its guard is armed once it publishes a packet.
  if (o.show_after_first_present && !o.stay_hidden) show_guard.arm(window, 0, 0, 4, now);
}

void Runner::hide(WindowId window) {
  auto it = records.find(window);
  if (it == records.end()) return;
  // Makes the next published packet arm the guard again, so the window reappears with a fresh
  // frame. Clearing the sized flag keeps a resize to the old size from being skipped as a repeat.
  it->second.show_pending = true;
  it->second.owed = false;
  it->second.shown = false;
  it->second.sized = false;
}

StepReport Runner::step(const RunnerInput& input, Instant now) {
  StepReport report;
  App& a = *app_;
  ExecutorHandle& ex = *executor_;
  const WindowId w = input.window;
  switch (input.kind) {
    case RunnerInput::Kind::Input:
      a.hook().handle_input(a, w, input.event);
      break;
    case RunnerInput::Kind::Resized: {
      auto it = records.find(w);
      if (it == records.end()) break;
      WindowRecord& r = it->second;
      window_loop::PhysicalSize size{input.width, input.height};
      // A zero extent is treated as hidden: nothing is resized or drawn, and the next real size
      // takes the full path even if it equals the last one.
      if (size.width == 0 || size.height == 0) {
        r.sized = false;
        ex.set_occluded(w, true);
        break;
      }
      if (r.sized && r.last_size == size && r.last_scale == r.scale && !r.show_pending && ex.is_due(w, true)) break;
      ex.set_occluded(w, false);
      r.sized = true;
      r.last_size = size;
      r.last_scale = r.scale;
      ex.resize(w, size.width, size.height);
      r.size = size;
      ShellInputEvent resized;
      resized.kind = ShellInputEvent::Kind::Resized;
      // The app gets the size divided by the scale: 1920 physical pixels at scale 1.5 arrive as
      // 1280.
      resized.x = static_cast<float>(size.width) / r.scale;
      resized.y = static_cast<float>(size.height) / r.scale;
      a.hook().handle_input(a, w, resized);
      record(w, "the slot stood a line ago");
      // A resize draws within this step instead of asking for a redraw later, so the executor and
      // the app already have the new size.
      redraw(w, now, report);
      break;
    }
    case RunnerInput::Kind::Redraw:
      redraw(w, now, report, input.pixels_lost);
      break;
    case RunnerInput::Kind::Wake: {
      auto it = records.find(w);
      if (it == records.end()) break;
      if (ex.is_threaded() && it->second.repaint_after) {
        // The wake is remembered, not lost: schedule turns it into a redraw, or into a phase-paced
        // one, when the awaited present arrives.
        it->second.wake_deferred = true;
        report.deferred += 1;
      } else {
        report.redraws.emplace_back(w, "wake");
      }
      break;
    }
    case RunnerInput::Kind::Schedule:
      schedule(report);
      break;
    case RunnerInput::Kind::AboutToWait:
      about_to_wait(now, report);
      break;
    case RunnerInput::Kind::Occluded: {
      auto it = records.find(w);
      if (it == records.end()) break;
      if (input.occluded) {
        it->second.sized = false;
        ex.set_occluded(w, true);
      } else {
        ex.set_occluded(w, false);
        if (!ex.is_threaded()) report.redraws.emplace_back(w, "occluded");
      }
      break;
    }
    case RunnerInput::Kind::Focused: {
      if (records.find(w) == records.end()) break;
      ex.set_occluded(w, false);
      if (!ex.is_threaded()) report.redraws.emplace_back(w, "focus");
      break;
    }
    case RunnerInput::Kind::CloseRequested:
    case RunnerInput::Kind::ScaleFactorChanged:
    case RunnerInput::Kind::ModifiersChanged:
    case RunnerInput::Kind::Ignored:
      break;  // the shell handles these itself
  }
  return report;
}

void Runner::about_to_wait(Instant now, StepReport& report) {
  // Runs first because landed presents clear the waits and set the phase times that the checks
  // below read.
  schedule(report);
  ExecutorHandle& ex = *executor_;
  const double elapsed_ms = runner_ms(now);
  std::optional<Instant> deadline;
  report.anim_requested = false;
  const bool threaded = ex.is_threaded();
  for (auto& [w, r] : records) {
    if (!ex.is_due(w, r.owed)) continue;
    if (threaded) {
      // On a threaded executor each of these already promises a later wake, so asking for a frame
      // now would draw ahead of the present or spin.
      if (r.repaint_after || r.phase_due_ms || r.quiet_due_ms || ex.next_deadline(w)) continue;
      report.redraws.emplace_back(w, "anim");
      report.anim_requested = true;
    } else {
      std::optional<Instant> at = ex.next_deadline(w);
      if (!at || *at <= now) {
        report.redraws.emplace_back(w, "anim");
        report.anim_requested = true;
      } else {
        // The frame is wanted but its time has not come, so the loop sleeps until then at the
        // latest.
        report.retry_pulse.push_back(w);
        lower(deadline, at);
      }
    }
  }
  for (auto& [w, reason] : frame_tick(*app_, now, report.anim_requested)) {
    auto it = records.find(w);
    if (is_coalesced(coalesce_reasons, reason) && threaded && it != records.end() && it->second.repaint_after) {
      it->second.wake_deferred = true;
      report.deferred += 1;
    } else {
      report.redraws.emplace_back(w, reason);
    }
  }
  for (WindowId w : show_guard.take_overdue(now)) {
    // The timeout shows the window without a present, and the redraw request gives it another
    // chance to get a picture. take_overdue has cleared the guard, so its deadline no longer
    // counts below.
    report.forced_show.push_back(w);
    report.show.push_back(w);
    if (auto it = records.find(w); it != records.end()) it->second.shown = true;
    report.redraws.emplace_back(w, "show");
  }
  lower(deadline, show_guard.next_deadline());
  const auto at_ms = [&](double ms) {
    return start + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(std::max(ms, 0.0)));
  };
  for (auto& [w, r] : records) {
    if (r.quiet_due_ms && ex.is_due(w, r.owed)) {
      if (*r.quiet_due_ms <= elapsed_ms) report.redraws.emplace_back(w, "anim");
      else lower(deadline, at_ms(*r.quiet_due_ms));
    }
    if (!r.phase_due_ms) continue;
    // The due time is left in place here and cleared by redraw, so a request that has not been
    // carried out yet is raised again on the next pass.
    if (*r.phase_due_ms <= elapsed_ms) {
      report.phase_due.push_back(w);
      report.redraws.emplace_back(w, "wake");
    } else {
      lower(deadline, at_ms(*r.phase_due_ms));
    }
  }
  lower(deadline, app_->next_wake);
  // Assigning an empty deadline still sets the outer optional: the loop is told to wait for
  // events, not to keep its former control flow.
  report.control_flow = deadline;
}

void Runner::redraw(WindowId window, Instant now, StepReport& report, bool pixels_lost) {
  ExecutorHandle& ex = *executor_;
  App& a = *app_;
  const bool threaded = ex.is_threaded();
  auto it = records.find(window);
  if (it == records.end()) return;
  {
    WindowRecord& r = it->second;
    // This frame answers the deferred wake and both timed ones, so they are dropped before the app
    // can ask for anything new.
    r.wake_deferred = false;
    r.phase_due_ms.reset();
    r.quiet_due_ms.reset();
  }
  std::optional<double> request = std::exchange(it->second.request_ms, std::nullopt);
  float dt = 0;
  {
    WindowRecord& r = it->second;
    // The owed flag still describes the previous frame here, which is how the clocks tell a
    // running animation from a start at rest; it must not be overwritten before this. Pacing 1
    // steps zero from rest and at most 0.1 s otherwise.
    switch (r.pacing) {
      case 0: dt = r.clock.advance(now, r.owed, snap, r.period); break;
      case 1:
        if (r.last_frame && r.owed) dt = static_cast<float>(std::min(seconds_between(*r.last_frame, now), 0.1));
        break;
      default: dt = r.clock.advance_fixed(now, r.owed, r.fixed_step); break;
    }
    r.last_frame = now;
  }
  FrameRequest req{window, it->second.size, it->second.scale, dt, pixels_lost};
  WindowFrame frame = a.hook().window_frame(a, req);
  // The record is looked up again after the app callback, and the assertion stops the program if
  // it is gone.
  WindowRecord& r = record(window, "the slot stood a line ago");
  r.owed = frame.wants_anim;
  r.last_serial = frame.packet_seq;
  bool arm = false;
  const bool has_packet = frame.packet != nullptr;
  if (has_packet) {
    if (r.show_pending) {
      r.show_pending = false;
      arm = true;
    }
    ex.publish(window, std::move(frame.packet));
  }
  const double now_ms = frame.clock_ms.value_or(runner_ms(now));
  if (has_packet && request) report.latency.emplace_back(window, static_cast<float>(std::max(now_ms - *request, 0.0)));

  std::uint8_t outcome = 0;
  bool presented = false;
  if (!threaded && has_packet) {
    std::uint8_t bits = 0;
    for (auto& [w2, notice] : ex.take_notices()) {
      EventOutcome out = a.hook().handle_render_event(a, w2, notice);
      // A notice can raise the owed flag but not lower it, so the frame's own request for
      // animation survives; the value 2 means no opinion.
      if (auto r2 = records.find(w2); r2 != records.end() && out.wants_anim != 2)
        r2->second.owed = r2->second.owed || out.wants_anim != 0;
      if (out.presented == 1) report.first_present.push_back(w2);
      if (w2 == window) {
        if (out.presented != 2) presented = true;
        bits |= out.release_show;
      }
    }
    WindowRecord& rr = record(window, "the slot stands");
    bool released = false;
    if (arm) {
      // The guard is armed after the notices were read, so a present that has already happened
      // goes in as outcome 2 and shows the window in this same step.
      released = show_guard.arm(window, 1, frame.packet_seq, presented ? 2 : bits, now);
    } else if (presented) {
      released = show_guard.release_presented(window, frame.packet_seq);
    } else if (bits & 1) {
      released = show_guard.release(window);
    }
    if (released) {
      if ((bits & 1) && !presented) report.occluded_birth.push_back(window);
      rr.shown = true;
      report.show.push_back(window);
      report.redraws.emplace_back(window, "show");
    }
    outcome = presented ? 2 : bits;
  } else if (threaded) {
    if (has_packet) {
      // While the packet is in flight its sequence number blocks further animation frames; a
      // present of that number or later lifts the block.
      r.repaint_after = frame.in_flight ? std::optional<std::uint64_t>(frame.packet_seq) : std::nullopt;
      r.wake_deferred = false;
      r.phase_due_ms.reset();
    } else if (r.owed && !r.repaint_after) {
      // The period is in seconds and the due time in milliseconds: at 1/60 s the next try comes
      // about 16.7 ms from now.
      r.quiet_due_ms = runner_ms(now) + static_cast<double>(r.period) * 1000.0;
    }
    outcome = 4;
    if (arm) show_guard.arm(window, 1, frame.packet_seq, 4, now);
  }

  if (threaded || presented || !has_packet) {
    WindowRecord& rr = record(window, "checked above");
    // The animation has ended, so its figures are reported if more than two frames were counted,
    // and the empty start makes the next frame begin from rest. A non-threaded packet that was not
    // presented skips this and keeps the clock running.
    if (!rr.owed && rr.clock.start) {
      FrameClock& c = rr.clock;
      if (c.frames > 2) {
        ClockFigures f{c.frames,       c.interval_sum, c.advanced, c.forgiven, c.interval_sum / static_cast<float>(c.frames),
                       c.interval_max, c.multi_pulse,  c.fixed,    rr.period};
        report.clock_stats.emplace_back(window, f);
      }
      c.start.reset();
      c.last.reset();
      c.running = false;
    }
  }
  report.frame_outcome = outcome;
  a.hook().frame_tail(a, window, outcome);
}

void Runner::schedule(StepReport& report) {
  ExecutorHandle& ex = *executor_;
  App& a = *app_;
  const bool threaded = ex.is_threaded();
  for (auto& [window, notice] : ex.take_notices()) {
    // A notice may arrive after its window's record was removed; it is reported and does not reach
    // the app.
    if (records.find(window) == records.end()) {
      report.vanished.push_back(window);
      continue;
    }
    EventOutcome out = a.hook().handle_render_event(a, window, notice);
    WindowRecord& r = record(window, "the slot stands");
    if (out.wants_anim != 2) r.owed = r.owed || out.wants_anim != 0;
    if (out.presented == 2) {
      if (out.release_show != 0 && show_guard.release(window)) {
        report.occluded_birth.push_back(window);
        r.shown = true;
        report.show.push_back(window);
        report.redraws.emplace_back(window, "show");
      }
      if (out.kind == 2) report.redraws.emplace_back(window, "wake");
      continue;
    }
    // With frame 7 awaited, a present of 6 gives 1 and a present of 7 gives 0; 2 means no frame
    // was awaited. Computed before the wait is reset below, which would turn the answer into 2.
    std::uint8_t stale = !r.repaint_after ? 2 : (out.presented_seq < *r.repaint_after ? 1 : 0);
    report.landed.emplace_back(window, stale);
    if (out.presented == 1) report.first_present.push_back(window);
    const bool covers = r.repaint_after && out.presented_seq >= *r.repaint_after;
    bool took_deferred = false;
    if (threaded && phase_on() && (r.owed || r.wake_deferred) && covers) {
      r.repaint_after.reset();
      // Aims the next draw ahead of the expected next present. With a present at 1000 ms, a 1/60 s
      // period and a lead of 4, the draw falls due at 1000 + 16.7 - 6.5, about 1010.2 ms.
      r.phase_due_ms = out.present_ms + static_cast<double>(r.period) * 1000.0 - (*phase_lead + 2.5);
      r.wake_deferred = false;
    } else if (covers) {
      r.repaint_after.reset();
      took_deferred = std::exchange(r.wake_deferred, false);
    }
    if (show_guard.release_presented(window, out.presented_seq)) {
      r.shown = true;
      report.show.push_back(window);
      report.redraws.emplace_back(window, "show");
    }
    // A timed draw is set, so no redraw is requested now; about_to_wait raises it when due. The
    // present time is kept so that redraw can report the latency up to the next packet.
    if (r.phase_due_ms) {
      if (covers) r.request_ms = out.present_ms;
      continue;
    }
    // On a threaded executor an older present does not start a frame, because the present still
    // awaited will. A deferred wake is honoured even when no animation is owed.
    const bool stale_counts = threaded && stale == 1;
    if (took_deferred || (out.kind == 1 && r.owed && !stale_counts)) {
      if (covers) r.request_ms = out.present_ms;
      report.redraws.emplace_back(window, "wake");
    }
  }
}

}  // namespace ui_shell
