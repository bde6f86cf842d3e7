/*
 * Runs the parts of a window's frame that need no viewer. The secondary path looks the window up,
 * returns early when it is hidden or has no body, and otherwise lets the body paint before the
 * packet builder runs, since the body's answer feeds the ask. Stall injection and the retire
 * samples share no state with that path and report through `perf`.
 */
#include "app-loop/frame_steps.hpp"

#include <string>
#include <thread>

#include "perf/perf.hpp"

namespace app_loop {

std::string_view secondary_frame_span(std::int64_t kind) {
  switch (kind) {
    case ui_shell::window_kinds::kBrowser: return "browser.frame";
    case ui_shell::window_kinds::kAssistant: return "assistant.frame";
    case ui_shell::window_kinds::kInspector: return "inspector.frame";
    case ui_shell::window_kinds::kEditor: return "editor.frame";
    case ui_shell::window_kinds::kTeams: return "teams.frame";
    default: return "secondary.frame";
  }
}

ui_shell::WindowFrame secondary_window_frame(ui_shell::App& app, std::int64_t kind, std::uint64_t index,
                                             const ui_shell::FrameRequest& request, SecondaryFrameBody* body,
                                             const BuildSecondaryPacket& build, bool readback) {
  ui_shell::WindowFrame out;
  ui_shell::SecondaryWindow* w = ui_shell::secondary(app, kind, index);
  if (w == nullptr) return out;
  if (!w->visible) {
    w->built = false;
    w->presented = false;
    out.wants_anim = w->repaint;
    out.packet_seq = w->serial;
    out.in_flight = false;
    return out;
  }
  if (!app.init || body == nullptr) return out;
  auto span = perf::span(secondary_frame_span(kind));
  // A scale of zero or below counts as 1, which keeps the divisions below finite; 1500 pixels at
  // 1.5 become 1000 logical.
  const double scale = request.scale > 0 ? request.scale : 1.0;
  const bool repaint = body->frame(request.dt, request.size.width / scale, request.size.height / scale);
  // Reads the window's old `repaint` flag, so this must come before the flag is overwritten with
  // the body's answer below.
  const PacketAsk ask{repaint || w->repaint, readback, request.pixels_lost};
  std::optional<BuiltPacket> built = build ? build(*w, ask) : std::nullopt;
  w->repaint = repaint;
  w->built = built.has_value();
  // A new picture is on its way: not on the screen until its present.
  if (built) w->presented = false;
  if (built) {
    out.clock_ms = built->clock_ms;
    out.packet = std::move(built->packet);
  }
  // Read after the build, because building is what moves the serial.
  out.packet_seq = w->serial;
  out.in_flight = true;
  out.wants_anim = repaint;
  return out;
}

StallInjector::StallInjector(std::uint64_t ms, std::function<void(std::chrono::milliseconds)> sleep)
    : ms_(ms), sleep_(std::move(sleep)) {
  // Calling an empty `std::function` throws, so `step` relies on this default.
  if (!sleep_) sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

double StallInjector::step() {
  const std::uint32_t before = frames_++;
  // Calls 1 to 29 see 0 to 28 and return; call 30 sees 29, resets the count and sleeps.
  if (before < 29) return 0;
  frames_ = 0;
  const auto start = std::chrono::steady_clock::now();
  sleep_(std::chrono::milliseconds(ms_));
  perf::count("stall.injected", 1);
  // The measured time, which can exceed `ms_` when the sleep overruns.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

ui_shell::WorkerPoolStats sample_retire_fallback(const ui_shell::App& app) {
  ui_shell::WorkerPoolStats sum;
  for (const auto* pool : {&app.pipeline_pool, &app.ctl_pool}) {
    if (!*pool) continue;
    const ui_shell::WorkerPoolStats s = (*pool)->take_stats();
    // Either counter being non-zero records both, so the two sample series stay paired.
    if (s.fallback_batches != 0 || s.fallback_window_us != 0) {
      perf::sample("retire.fallback.batches", s.fallback_batches);
      perf::sample("retire.fallback.window_us", s.fallback_window_us);
    }
    sum.fallback_batches += s.fallback_batches;
    sum.fallback_window_us += s.fallback_window_us;
  }
  return sum;
}

}  // namespace app_loop
