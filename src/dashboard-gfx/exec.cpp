// The executor handle, spawn, and the inline executor.
#include "dashboard-gfx/exec.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/panic.hpp"
#include "dashboard-gfx/gpuclock.hpp"
#include "dashboard-scene/clock.hpp"

namespace dashboard_gfx {

// ---------------------------------------------------------------- spawn

bool inline_requested(const char* value) {
  // getenv gives null for an unset variable, so unset counts as not requested.
  if (!value) return false;
  std::string v(value);
  // Taking unsigned char matters: isspace has undefined behaviour for a negative char, which a
  // byte above 127 can be.
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  v.erase(v.begin(), std::find_if(v.begin(), v.end(), not_space));
  // base() of the reverse iterator points one past the last kept character, so the erase removes
  // just the tail. For an all-blank value the string is already empty here and the erased range is
  // empty too.
  v.erase(std::find_if(v.rbegin(), v.rend(), not_space).base(), v.end());
  for (auto& c : v)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Whatever is not in this short list of refusals counts as a yes. " Off " trims and lowers to
  // "off" and gives false; "1", "yes" and even "disabled" give true.
  return !(v.empty() || v == "0" || v == "no" || v == "off" || v == "false");
}

// Boots the host first and then moves it into exactly one executor, so the host is not usable here
// after that choice. The numbered steps depend on this order: the arm can only be built around a
// booted host.
ExecutorHandle ExecutorHandle::spawn(const WindowList& windows, const RenderConfig& config, const FontBundle& fonts,
                                     WakeCallback wake, gpu::Instance instance, ThreadedArmFactory threaded) {
  // 1
  const bool want_inline = inline_requested(std::getenv("DASH_RENDER_INLINE"));
  // 2
  RenderHost host = RenderHost::boot(windows, config, fonts, std::move(instance), gpuclock::factory());
  // 3
  if (config.fixed_step_ms) {
    // An engaged result is the text of a refusal, and startup then carries on. The text is printed
    // with an explicit length, so it need not end in a null byte.
    if (auto refusal = dashboard_scene::set_fixed_clock(*config.fixed_step_ms)) {
      std::fprintf(stderr, "[render] clock: FIXED REFUSED -- %.*s; the wall clock serves\n",
                   static_cast<int>(refusal->size()), refusal->data());
    } else {
      std::fprintf(stderr,
                   "[render] clock: FIXED %.2f ms (M5 S2 commit 1 + the fix's R-3 -- the ONE process clock on a "
                   "frame-count grid, stepped once per ROOT FRAME by the golden driver and READ by the render side; "
                   "every UI stamp and every descriptor epoch reads the same grid; DASH_GOLDEN's; the wall clock "
                   "otherwise)\n",
                   *config.fixed_step_ms);
    }
  }
  // 4-5
  std::unique_ptr<RenderExecutor> executor;
  // The threaded arm needs both conditions. An empty factory falls through to the inline arm even
  // when the variable is unset.
  if (!want_inline && threaded) {
    std::fprintf(stderr,
                 "[render] executor: THREADED (M4b S1b -- the host on the `dashboard-render` thread at normal "
                 "priority; DASH_RENDER_INLINE=1 reverts to the inline arm)\n");
    executor = threaded(std::move(host), windows, std::move(wake), config.perf_report);
  } else {
    // The line says why the inline arm runs: asked for, or the only arm
    // this build has (a user who never set the variable must not read that
    // they did).
    if (want_inline) {
      std::fprintf(stderr,
                   "[render] executor: INLINE (DASH_RENDER_INLINE=1 -- the loop body runs inside publish on the UI "
                   "thread; unset it for the render thread)\n");
    } else {
      std::fprintf(stderr,
                   "[render] executor: INLINE (no render thread in this build -- the loop body runs inside publish "
                   "on the UI thread; DASH_RENDER_INLINE is unset)\n");
    }
    executor = std::make_unique<InlineExecutor>(std::move(host), windows);
    wake.reset();  // the inline arm needs no waker
  }
  // 6
  return ExecutorHandle(std::move(executor));
}

// The methods below reach the executor through with, which hands it to the lambda and passes the
// lambda's result back. The lambdas capture arguments by reference, so they must have run before
// the method returns.
ExecutorHandle::ExecutorHandle(std::unique_ptr<RenderExecutor> executor) : st_(std::make_shared<State>()) {
  st_->executor = std::move(executor);
}

void ExecutorHandle::add_window(TargetId id, ui_shell_gfx::WindowHandle w) {
  with([&](RenderExecutor& e) { e.add_window(id, std::move(w)); });
}
void ExecutorHandle::remove_window(TargetId id) { with([&](RenderExecutor& e) { e.remove_window(id); }); }
void ExecutorHandle::resize(TargetId id, std::uint32_t w, std::uint32_t h) {
  with([&](RenderExecutor& e) { e.resize(id, w, h); });
}
void ExecutorHandle::configure(TargetId id) { with([&](RenderExecutor& e) { e.configure(id); }); }
void ExecutorHandle::set_vsync(bool on) { with([&](RenderExecutor& e) { e.set_vsync(on); }); }
void ExecutorHandle::set_occluded(TargetId id, bool o) { with([&](RenderExecutor& e) { e.set_occluded(id, o); }); }
bool ExecutorHandle::has_deadline(TargetId id) { return with([&](RenderExecutor& e) { return e.has_deadline(id); }); }
bool ExecutorHandle::is_due(TargetId id, bool wanted) { return with([&](RenderExecutor& e) { return e.is_due(id, wanted); }); }
std::optional<Instant> ExecutorHandle::next_deadline(TargetId id) {
  return with([&](RenderExecutor& e) { return e.next_deadline(id); });
}
void ExecutorHandle::set_phase_duration(Duration d) { with([&](RenderExecutor& e) { e.set_phase_duration(d); }); }
void ExecutorHandle::set_render_phase_duration(std::optional<Duration> d) {
  with([&](RenderExecutor& e) { e.set_render_phase_duration(d); });
}
std::string ExecutorHandle::status_text() { return with([&](RenderExecutor& e) { return e.status_text(); }); }
std::pair<std::uint32_t, std::uint32_t> ExecutorHandle::target_size(TargetId id) {
  return with([&](RenderExecutor& e) { return e.target_size(id); });
}
std::vector<ExtentSummary> ExecutorHandle::extents(TargetId id) {
  return with([&](RenderExecutor& e) { return e.extents(id); });
}
ExecutorInfo ExecutorHandle::info() { return with([&](RenderExecutor& e) { return e.info(); }); }
void ExecutorHandle::publish(TargetId id, FramePacket p) {
  with([&](RenderExecutor& e) { e.publish(id, std::move(p)); });
}
void ExecutorHandle::send(HostCommand c) { with([&](RenderExecutor& e) { e.send(std::move(c)); }); }
std::vector<std::pair<TargetId, RenderNotice>> ExecutorHandle::take_notices() {
  // The batch is grouped by window and is flattened after with has returned. Groups {1: [a, b], 2:
  // [c]} become (1, a), (1, b), (2, c), so the order within a window is kept.
  NoticeBatch batch = with([&](RenderExecutor& e) { return e.take_notices(); });
  std::vector<std::pair<TargetId, RenderNotice>> out;
  for (auto& [id, list] : batch)
    for (auto& n : list) out.emplace_back(id, std::move(n));
  return out;
}
std::shared_ptr<RecyclePool> ExecutorHandle::shared_state() {
  return with([&](RenderExecutor& e) { return e.shared_state(); });
}
bool ExecutorHandle::is_threaded() { return with([&](RenderExecutor& e) { return e.is_threaded(); }); }
std::uint64_t ExecutorHandle::superseded_frames() { return with([&](RenderExecutor& e) { return e.superseded_frames(); }); }
std::pair<std::uint64_t, std::uint64_t> ExecutorHandle::render_stats() {
  return with([&](RenderExecutor& e) { return e.render_stats(); });
}
void ExecutorHandle::shutdown() { with([&](RenderExecutor& e) { e.shutdown(); }); }

// ---------------------------------------------------------------- inline executor

InlineExecutor::InlineExecutor(RenderHost host, const WindowList& windows) : host_(std::move(host)) {
  for (const auto& [id, window] : windows) {
    // A window without a target on the host stays out of windows_. configure then does nothing for
    // it, and a golden readback is answered at once without pixels.
    if (!host_->find(id)) continue;
    // The callback holds its own copy of the window handle, so it does not depend on the entry in
    // windows_.
    host_->set_target_callback(id, [w = window] { w->pre_present_notify(); });
    windows_[id] = window;
  }
}

RenderHost& InlineExecutor::host() {
  // Once shutdown has emptied host_, the methods that go through here panic instead of touching a
  // destroyed host.
  if (!host_) base::panic("the inline executor is shut down");
  return *host_;
}

void InlineExecutor::add_window(TargetId id, ui_shell_gfx::WindowHandle window) {
  RenderHost& h = host();
  // The surface starts with the host's current vsync value, because set_vsync only walks the
  // targets that exist when it is called.
  auto surface = ui_shell_gfx::WindowSurface::create(h.gpu_context(), window, h.vsync);
  h.add_target(id, std::move(surface));
  // This copy has to be taken before the next line moves the handle into the map.
  h.set_target_callback(id, [w = window] { w->pre_present_notify(); });
  windows_[id] = std::move(window);
}

void InlineExecutor::remove_window(TargetId id) {
  host().remove_target(id);
  windows_.erase(id);
  // Forgetting the id here makes the next frame published under the same id count as a first one
  // again.
  presented_once_.erase(id);
  readback_wanted_.erase(id);
  if (auto it = last_packets_.find(id); it != last_packets_.end()) {
    // The packet is moved out before the erase, which would otherwise destroy it. The null
    // argument says that no successor packet exists; publish passes the new packet there.
    FramePacket old = std::move(it->second);
    last_packets_.erase(it);
    recycle_replaced(*recycle_pool_, std::move(old), nullptr);
  }
}

void InlineExecutor::resize(TargetId id, std::uint32_t width, std::uint32_t height) {
  RenderHost& h = host();
  if (!h.find(id)) return;  // a window the host no longer has
  h.resize_target(id, width, height);
}

void InlineExecutor::configure(TargetId id) {
  RenderHost& h = host();
  auto it = windows_.find(id);
  if (it == windows_.end() || !h.find(id)) return;
  // The size comes from the window itself, whereas resize takes the caller's figures.
  auto [w, hgt] = it->second->inner_size();
  h.configure_target(id, w, hgt);
}

void InlineExecutor::set_vsync(bool on) {
  RenderHost& h = host();
  // Stored on the host as well, so that windows added later pick it up.
  h.vsync = on;
  for (const auto& t : h.targets()) {
    // A frame held from before the change is let go first, and only then does the surface switch
    // its vsync setting.
    if (t->held_frame) {
      t->held_frame.reset();
      t->surface.surface.discard();
    }
    t->surface.set_vsync(h.gpu_context(), on);
  }
}

void InlineExecutor::set_occluded(TargetId id, bool occluded) {
  RenderTarget* t = host().find(id);
  if (!t) return;  // a window the host no longer has
  if (occluded) {
    if (t->held_frame) {
      t->held_frame.reset();
      t->surface.surface.discard();
    }
    t->surface.release_targets();  // made again by the next frame drawn
    t->wake = WakeState::occluded();
  } else if (t->wake.kind == WakeState::Kind::Occluded) {
    t->wake = WakeState::at_instant(std::chrono::steady_clock::now());
  }
}

bool InlineExecutor::has_deadline(TargetId id) {
  const RenderTarget* t = host().find(id);
  return t && !t->wake.is_idle();
}

bool InlineExecutor::is_due(TargetId id, bool wanted) {
  const RenderTarget* t = host().find(id);
  // For an unknown window the caller's wish stands. For a known one only occlusion holds it back;
  // a deadline still in the future is not compared with the clock here.
  if (!t) return wanted;
  return wanted && t->wake.kind != WakeState::Kind::Occluded;
}

std::optional<Instant> InlineExecutor::next_deadline(TargetId id) {
  const RenderTarget* t = host().find(id);
  // Only the At state carries an instant, so idle and occluded targets report none.
  if (!t || t->wake.kind != WakeState::Kind::At) return std::nullopt;
  return t->wake.at;
}

void InlineExecutor::set_phase_duration(Duration d) { host().frame_period = d; }
std::string InlineExecutor::status_text() { return host().gpu_context().adapter_name; }
std::uint32_t InlineExecutor::max_texture_2d() { return host().max_texture_2d(); }

std::pair<std::uint32_t, std::uint32_t> InlineExecutor::target_size(TargetId id) {
  const RenderTarget* t = host().find(id);
  // An unknown window reports 1 x 1, so a caller never gets a zero size for it.
  return t ? t->size() : std::pair<std::uint32_t, std::uint32_t>{1, 1};
}

std::vector<ExtentSummary> InlineExecutor::extents(TargetId id) { return host().extent_summaries(id); }

ExecutorInfo InlineExecutor::info() {
  RenderHost& h = host();
  ExecutorInfo i;
  i.sample_count = ui_shell_gfx::kSampleCount;
  i.max_texture_2d = h.max_texture_2d();
  i.ready = true;
  // The first target answers for the whole host, and the empty check must come before front().
  // With no windows the answer is false.
  i.gpu_timing = !h.targets().empty() && h.targets().front()->gpu_clock != nullptr;
  return i;
}

void InlineExecutor::send(HostCommand command) {
  RenderHost& h = host();
  if (const auto* g = std::get_if<command::GoldenReadback>(&command)) {
    // A readback is only noted here, in two places: the flag on the target is for the host, the
    // entry in readback_wanted_ is for publish, which collects the pixels from a later frame.
    if (windows_.count(g->window)) {
      RenderTarget* t = h.find(g->window);
      if (!t) base::panic(fmt::format("no target {} on this host", target_debug(g->window)));
      t->readback_requested = true;
      readback_wanted_.insert(g->window);
    } else {
      // No frame will come for an unknown window, so the requester gets its answer now, with no
      // pixels.
      notices_.push(g->window, notice::Readback{std::nullopt, g->window});
    }
    return;
  }
  h.apply_command(command);
}

void InlineExecutor::shutdown() {
  // The host goes first, so its targets and their surfaces are gone while windows_ still holds the
  // window handles. The kept packets are destroyed, not recycled.
  host_.reset();
  notices_.clear();
  last_packets_.clear();
  windows_.clear();
}

// Draws one packet on the calling thread, from preparation to notices. The first-frame flag, the
// readback wish, the wake state and the freshness are read before render_frame because the steps
// after it compare against them or update them.
void InlineExecutor::publish(TargetId id, FramePacket packet) {
  RenderHost& h = host();
  // 1
  const bool first = !presented_once_.count(id);
  const bool readback = readback_wanted_.count(id) > 0;
  // 2
  const auto [pw, ph] = packet_size(packet);
  if (const auto* v = std::get_if<ViewerFrame>(&packet)) {
    h.prepare_viewer(id, pw, ph, v->fill_cut, v->fill_flag != 0);
  } else {
    h.prepare_sheet(id, pw, ph);
  }
  // 3
  RenderTarget* t = h.find(id);
  if (!t) base::panic(fmt::format("no target {} on this host", target_debug(id)));
  const WakeState before = t->wake;
  // 4
  const std::uint64_t generation = packet_generation(packet);
  auto last = last_packets_.find(id);
  // Fresh means the window's first packet or a new generation: after 7, another 7 is not fresh and
  // 8 is. It must be worked out before the new packet replaces the stored one.
  const bool fresh = last == last_packets_.end() || packet_generation(last->second) != generation;
  // 5-6
  const double t_read = scene::now();
  // The frame is posed for t_before, which rests on the lead learned from earlier frames; this
  // frame's own timing can only teach the next one.
  const double t_before = phase::pose_at(pose_lead_, t_read, dashboard_scene::clock_is_fixed(),
                                         std::chrono::duration<double, std::milli>(h.frame_period).count());
  FrameReport report = h.render_frame(id, packet, t_before);
  // 7-8
  const WakeState after = t->wake;
  std::optional<std::uint8_t> blocked;
  // Blocked is 1 when new content meets an occluded target or an idle target becomes occluded, and
  // 0 when an idle target gains a deadline. Otherwise it stays empty and no notice goes out, as
  // when the same generation is repeated on a target that was not idle.
  if (fresh && after.kind == WakeState::Kind::Occluded) {
    blocked = 1;
  } else if (before.is_idle()) {
    if (after.kind == WakeState::Kind::Occluded) blocked = 1;
    else if (after.kind == WakeState::Kind::At) blocked = 0;
  }
  // 9
  std::optional<ReadbackPixels> pixels;
  const bool delivered = report.drawn && report.presented;
  const bool readback_now = readback && !report.readback_postponed;
  // The exchange empties the target's slot, so the same pixels cannot be delivered twice.
  if (delivered && readback_now) pixels = std::exchange(t->readback, std::nullopt);
  // 10
  const double t_after = scene::now();
  const bool primary = !h.targets().empty() && h.targets().front()->window_id == id;
  // pose_lead_ is one value shared by all windows, so only the first target's delivered frames
  // teach it.
  if (delivered && primary) phase::learn_pose_lead(pose_lead_, t_read, t_after);
  // 11
  std::optional<FramePacket> replaced;
  // The old packet leaves the map only after the draw, and the new one is stored before recycling,
  // which needs a pointer to it. Both branches leave last on the new entry.
  if (last != last_packets_.end()) {
    replaced = std::move(last->second);
    last->second = std::move(packet);
  } else {
    last = last_packets_.emplace(id, std::move(packet)).first;
  }
  if (replaced) {
    auto [kept, dropped] = recycle_replaced(*recycle_pool_, std::move(*replaced), &last->second);
    // Recycling happens either way, but its counts enter the report only for a drawn frame.
    if (report.drawn) {
      report.recycled = kept;
      report.dropped = dropped;
    }
  }
  // 12-14
  std::vector<RenderNotice> local;
  const bool drawn =
      after_frame(id, generation, report, first, readback_now, std::move(pixels), t_before, t_after, true, local);
  // Added after the notices of after_frame, so it comes last in this window's batch.
  if (blocked) local.emplace_back(notice::Blocked{id, *blocked});
  notices_.push_all(id, std::move(local));
  // 15-16
  if (delivered) presented_once_.insert(id);
  // A postponed or undrawn readback keeps its entry, and the next publish for this window tries
  // again.
  if (drawn && readback_now) readback_wanted_.erase(id);
}

}  // namespace dashboard_gfx
