// The render thread loop: wait for work or a pacing deadline, take the
// inbox, apply window operations and commands, choose and draw windows,
// hand notices back, pre-acquire the presented windows.
//
// Sections: start-up | waiting | one iteration | drawing one window |
// pre-acquire and trace | the render line.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "dashboard-gfx/accounting.hpp"
#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard-gfx/gpuframe.hpp"
#include "dashboard-gfx/phase.hpp"
#include "dashboard-gfx/threaded.hpp"
#include "dashboard-gfx/trace.hpp"
#include "dashboard-gfx/warm_up.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard-scene/render_stats.hpp"
#include "dashboard-scene/scene.hpp"

namespace dashboard_gfx {

bool phase_mode_requested(const char* value, bool clock_fixed) {
  return value && std::string_view(value) == "0" && !clock_fixed;
}

std::string debug_env_text(const char* value) {
  if (!value) return "None";
  return fmt::format("Some(\"{}\")", value);
}

namespace {

using phase::DrawReason;
using Clock = std::chrono::steady_clock;
using MsF = std::chrono::duration<float, std::milli>;
using MsD = std::chrono::duration<double, std::milli>;

float ms_between(Instant a, Instant b) { return b > a ? std::chrono::duration_cast<MsF>(b - a).count() : 0.0f; }
double dur_ms(Duration d) { return std::chrono::duration_cast<MsD>(d).count(); }

Instant add_checked(Instant t, Duration d) {
  auto r = base::checked_add<std::int64_t>(t.time_since_epoch().count(),
                                           std::chrono::duration_cast<Instant::duration>(d).count());
  if (!r) base::panic("overflow when adding duration to instant");
  return Instant{Instant::duration{*r}};
}

struct Taken {
  std::vector<WindowOp> ops;
  std::vector<HostCommand> commands;
  std::vector<std::pair<TargetId, FramePacket>> frames;
  bool poke = false;
  std::uint32_t published = 0, sent = 0, poked = 0, ops_pushed = 0;
};

// What the loop sums between frame reports (the pacing block's inputs).
struct SinceReport {
  std::uint32_t recycled = 0, refused = 0, occluded_skips = 0;
  std::uint32_t published = 0, sent = 0, poked = 0, ops_pushed = 0;
  std::optional<float> gpu_total_max;
};

class RenderLoop {
 public:
  RenderLoop(RenderHost host, std::shared_ptr<RenderShared> shared, WakeCallback wake,
             std::shared_ptr<RecyclePool> pool, std::vector<TargetId> windows, bool perf_report)
      : host_(std::move(host)),
        shared_(std::move(shared)),
        wake_(std::move(wake)),
        pool_(std::move(pool)),
        perf_report_(perf_report) {
    for (TargetId id : windows) entries_[id] = phase::PacingEntry{};
  }

  ~RenderLoop() { stop_poller(); }

  void run();

 private:
  void stop_poller();
  // ---- start-up
  void start();
  // ---- waiting and the inbox
  bool wait_for_work(std::unique_lock<std::mutex>& lock);
  Taken take_inbox(std::unique_lock<std::mutex>& lock);
  std::vector<std::pair<TargetId, Instant>> due_list(Instant now) const;
  bool has_last(TargetId id) const { return last_frames_.count(id) > 0; }
  // The host's wake candidates among the windows it holds, those on the
  // due list left out.
  std::vector<WakeCandidate> wake_candidates() const;
  bool timer_draw_wasted(TargetId id) const;
  // The window's held viewer scene has no channel running now (nor a deck
  // sliding): drawn again it would show what it showed.
  bool held_scene_settled(TargetId id) const;
  // ---- applying
  void apply_op(WindowOp& op, Instant now);
  void apply_command(HostCommand& command);
  // ---- drawing
  void choose_and_draw(std::map<TargetId, FramePacket>& fresh, bool woke_by_timer, bool landed, Instant wake_at);
  void store_frame(TargetId id, std::map<TargetId, FramePacket>& fresh, double arrival_ms);
  void draw_window(TargetId id, DrawReason reason, std::map<TargetId, FramePacket>& fresh, bool on_due_list,
                   Instant wake_at);
  void hand_back();
  void pre_acquire_presented(Instant wake_at);
  void land_gpu_samples();
  void add_render_sample(const FrameReport& report, const SampleInputs& in);
  phase::PacingEntry& entry(TargetId id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) base::panic("no entry found for key");
    return it->second;
  }
  RenderTarget& target(TargetId id) {
    RenderTarget* t = host_.find(id);
    if (!t) base::panic(fmt::format("no target {} on this host", target_debug(id)));
    return *t;
  }
  std::vector<TargetId> window_ids_with_targets() const {
    std::vector<TargetId> out;
    for (const auto& [id, e] : entries_)
      if (host_.find(id)) out.push_back(id);
    return out;
  }
  std::vector<TargetId> window_ids() const {
    std::vector<TargetId> out;
    for (const auto& [id, e] : entries_) out.push_back(id);
    return out;
  }
  TargetId primary() const { return host_.targets().empty() ? 0 : host_.targets().front()->window_id; }
  float primary_interval_ms() const {
    auto it = entries_.find(primary());
    Duration d = it == entries_.end() ? frame_interval_ : it->second.interval_or(frame_interval_);
    return static_cast<float>(dur_ms(d));
  }

  RenderHost host_;
  std::shared_ptr<RenderShared> shared_;
  WakeCallback wake_;
  std::shared_ptr<RecyclePool> pool_;
  bool perf_report_ = false;

  bool phase_on_ = false;
  bool fixed_clock_ = false;
  Duration frame_interval_ = kDefaultFramePeriod;
  std::optional<Duration> render_phase_override_;
  std::map<TargetId, phase::PacingEntry> entries_;
  phase::PacingStats stats_;
  std::map<TargetId, FramePacket> last_frames_;
  std::optional<pacing_trace::PacingTrace> trace_;
  // Shared with the poller thread (its poll) and the meter (its fences).
  std::shared_ptr<gpu::WorkWatch> watch_;
  std::optional<dashboard_scene::RenderStats> render_stats_;
  std::set<LabelEntry> reported_labels_;

  // Per wake / iteration.
  float wake_overshoot_ms_ = -1;
  phase::PhaseBudget budget_;
  std::vector<RenderNotice> pending_notices_;  // (window, notice) in order
  std::vector<TargetId> notice_windows_;
  std::vector<TargetId> presented_;
  // The iteration's clock reading and the scene time its frames are posed
  // at (phase::pose_at), and what the poses learn from the presents.
  std::optional<double> read_ms_, scene_ms_;
  phase::PoseLead pose_lead_;
  std::optional<Instant> previous_draw_;
  bool previous_continuity_ = false;
  SinceReport since_;
  std::uint64_t label_generation_ = 0;
  std::vector<std::pair<TargetId, Instant>> due_;
  std::optional<pacing_trace::PacingRow> trace_row_;
  // The idle-time warm-up (none on the no-op device, under a fixed clock or
  // with DASH_WARM_UP=0); its steps run only while nothing is to be drawn.
  std::unique_ptr<WarmUp> warm_;
  bool warm_wanted_ = false;
  std::vector<float> warm_ms_;  // each step's time, logged once all ran
  double warm_began_ms_ = 0;
};

// ---------------------------------------------------------------- start-up

// The poller is never joined, but its context must be released before the
// device and its window go: close its channel and give it a bounded moment
// to drop its share of the watch (it sleeps at most 1 ms between looks).
void RenderLoop::stop_poller() {
  host_.gpu_meter.frame->close();
  if (!watch_) return;
  const auto give_up = Clock::now() + std::chrono::milliseconds(200);
  while (watch_.use_count() > 1 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (watch_.use_count() > 1)
    std::fprintf(stderr, "[gpuframe] the poller did not end within 200 ms; its context is left to the process exit\n");
  watch_.reset();
}

void RenderLoop::start() {
  gpu::Device device = host_.gpu_context().device;  // a handle: the device is shared
  device.make_current_on_thread();
  fixed_clock_ = dashboard_scene::clock_is_fixed();
  const char* phase_env = std::getenv("DASH_PHASE_OFF");
  phase_on_ = phase_mode_requested(phase_env, fixed_clock_);
  std::fprintf(stderr,
               "[render] phase: %s (experimental prediction requires DASH_PHASE_OFF=0; default uses vsync "
               "backpressure; off under DASH_GOLDEN)\n",
               phase_on_ ? "ON, acquire-first-and-hold" : "OFF (draw now)");
  host_.hold_frames = phase_on_;
#ifdef NDEBUG
  constexpr bool kDebugAssertions = false;
#else
  constexpr bool kDebugAssertions = true;
#endif
#if defined(__x86_64__)
  constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* kArch = "aarch64";
#else
  constexpr const char* kArch = "unknown";
#endif
  std::string description = fmt::format("adapter={}; vsync={}; os={}; arch={}; debug_assertions={}",
                                        host_.gpu_context().adapter_name, host_.vsync, "linux", kArch,
                                        kDebugAssertions);
  description = fmt::format("{}; phase={}; phase_override={}", description, phase_on_, debug_env_text(phase_env));
  trace_ = pacing_trace::arm(description);
  // The device belongs to this thread; the poller tests fences on a second
  // context of the device's share group (the GPU layer's work watch).
  const bool noop = host_.gpu_context().instance.kind() == gpu::Instance::Kind::Noop;
  const std::string backend = noop ? "Noop" : "Gl";
  gpuframe::GpuFrame& meter = *host_.gpu_meter.frame;
  if (!noop) watch_ = device.create_work_watch();
  gpuframe::spawn_on_watch(meter, watch_);
  std::fprintf(stderr, "[render] gpu.frame meter: %s on %s (THE PACING RE-CUT c1; gpuframe.rs)\n",
               meter.spawned() ? "Poller" : "Off", backend.c_str());
  std::fprintf(stderr,
               "[render] acquire slop: %.2f ms declared until the pass measures it; the wait spins its last %.1f ms "
               "only under a measured timer slop below that (c3 THE DERIVED BUDGET)\n",
               double(phase::kDeclaredAcquireSlopMs), double(phase::kSpinLimitMs));
  if (perf_report_) render_stats_.emplace(!host_.targets().empty() && host_.targets().front()->gpu_clock != nullptr,
                                          phase_on_);
  frame_interval_ = kDefaultFramePeriod;
  const char* warm_env = std::getenv("DASH_WARM_UP");
  const bool warm_off = warm_env && std::string_view(warm_env) == "0";
  if (warm_off) std::fprintf(stderr, "[render] DASH_WARM_UP=0: no idle-time warm-up of the first draws\n");
  warm_wanted_ = !noop && !fixed_clock_ && !warm_off;
}

// ---------------------------------------------------------------- waiting

std::vector<std::pair<TargetId, Instant>> RenderLoop::due_list(Instant now) const {
  std::vector<std::pair<TargetId, Instant>> out;
  if (!phase_on_) return out;
  for (const auto& [id, e] : entries_) {
    const RenderTarget* t = host_.find(id);
    if (!t) continue;  // a window being added or removed: not due
    if (auto due = phase::due_instant(e, now, frame_interval_, budget_.render_phase,
                                      t->wake.kind == WakeState::Kind::Occluded))
      out.emplace_back(id, *due);
  }
  return out;
}

std::vector<WakeCandidate> RenderLoop::wake_candidates() const {
  std::vector<LoopWindow> loop_windows;
  std::vector<TargetId> exclude;
  for (const auto& [id, e] : entries_)
    if (host_.find(id)) loop_windows.push_back({id, e.wants_frame, e.landed_pending && e.landable});
  for (const auto& d : due_) exclude.push_back(d.first);
  return host_.wake_candidates(loop_windows, exclude, [&](TargetId id) { return has_last(id); });
}

// A timer draw of a window whose held frame was presented already is
// drawn for nothing, at the full cost of a frame on a software rasteriser,
// when it would show what is on the screen:
// - under the fixed scene clock (a scripted run) the clock moves only when
//   the frame thread steps it, as it begins the main window's next frame. A
//   wake while that frame is being made would pose the last frame at the
//   new instant just before the new frame replaces it; one after it, with
//   no step since, would pose it at the instant it was presented at;
// - on either clock, a viewer scene whose channel runs but whose sampled
//   values (camera, cards, pills, tweens) are the same now as at the
//   presented frame's instant (`Scene::changes_between`): a tween that
//   holds its value, a pill that settled within its threshold. A deck that
//   slides is not in the scene and is drawn.
// A window with something landed, a build left over or a read-back asked
// for is drawn as before.
bool RenderLoop::timer_draw_wasted(TargetId id) const {
  const auto e = entries_.find(id);
  const auto last = last_frames_.find(id);
  if (e == entries_.end() || last == last_frames_.end()) return false;
  const phase::PacingEntry& p = e->second;
  if ((p.landed_pending && p.landable) || p.work_pending || p.readback_requested) return false;
  if (fixed_clock_ && dashboard_scene::fixed_step_pending()) return true;
  if (p.presented_state != 0 || packet_generation(last->second) != p.presented_generation) return false;
  const double now_ms = dashboard_scene::process_clock_ms();
  if (fixed_clock_ && now_ms == p.presented_scene_ms) return true;
  const auto* frame = std::get_if<ViewerFrame>(&last->second);
  if (!frame || !frame->viewer_scene ||
      !std::holds_alternative<dashboard_scene::CardsScene>(frame->viewer_scene->content))
    return false;
  if (frame->deck && frame->deck->motion && frame->deck->motion->tween.runs(now_ms)) return false;
  return !frame->viewer_scene->changes_between(p.presented_scene_ms, now_ms);
}

bool RenderLoop::held_scene_settled(TargetId id) const {
  const auto last = last_frames_.find(id);
  if (last == last_frames_.end()) return false;
  const auto* frame = std::get_if<ViewerFrame>(&last->second);
  if (!frame || !frame->viewer_scene) return false;
  const double now_ms = dashboard_scene::process_clock_ms();
  if (frame->deck && frame->deck->motion && frame->deck->motion->tween.runs(now_ms)) return false;
  return !frame->viewer_scene->active_channel(now_ms);
}

bool RenderLoop::wait_for_work(std::unique_lock<std::mutex>& lock) {
  wake_overshoot_ms_ = -1;
  for (;;) {
    const Instant now = Clock::now();
    // 1
    due_ = due_list(now);
    auto on_due = [&](TargetId id) {
      return std::any_of(due_.begin(), due_.end(), [&](const auto& d) { return d.first == id; });
    };
    // 2
    if (!shared_->window_ops.empty() || !shared_->commands.empty() || shared_->poke) return false;
    for (const auto& [id, slot] : shared_->slots) {
      if (on_due(id)) continue;
      std::lock_guard slot_lock(slot->mu);
      if (slot->packet) return false;
    }
    // 3
    std::optional<Instant> deadline;
    auto offer = [&](Instant t) {
      if (!deadline || t < *deadline) deadline = t;
    };
    for (const auto& c : wake_candidates()) {
      if (c.deadline)
        offer(*c.deadline);
      else if (c.flag_a)
        offer(add_checked(now, frame_interval_));
    }
    if (host_.vsync) {
      for (auto& [id, e] : entries_) {
        if (on_due(id) || !e.animating || !has_last(id)) continue;
        const RenderTarget* t = host_.find(id);
        // A timer draw that would be wasted waits for the frame thread
        // (its publish wakes the loop) or the next interval instead; once
        // the held scene has settled unchanged the window stops animating
        // (what it shows is what it would draw) until something new comes.
        if (!t || t->wake.kind == WakeState::Kind::Occluded) continue;
        if (!timer_draw_wasted(id)) {
          offer(now);
        } else if (held_scene_settled(id)) {
          e.animating = false;
          e.wants_frame = false;
        } else {
          offer(add_checked(now, frame_interval_));
        }
      }
    }
    for (const auto& [id, due] : due_) {
      const RenderTarget& t = target(id);
      if (t.wake.kind == WakeState::Kind::Occluded || !has_last(id)) continue;
      const phase::PacingEntry& e = entry(id);
      if (t.wake.kind == WakeState::Kind::At) {
        offer(std::max(due, t.wake.at));
      } else {
        bool pending = false;
        if (auto s = shared_->slots.find(id); s != shared_->slots.end()) {
          std::lock_guard slot_lock(s->second->mu);
          pending = s->second->packet.has_value();
        }
        if (pending || e.stored_state != 2 || e.wants_frame || (e.landed_pending && e.landable)) offer(due);
      }
    }
    // 4
    if (!deadline) {
      // Nothing to draw. Once a window has drawn and the loop has been idle
      // for a while (no packet, command or animation woke it), one warm-up
      // step runs outside the lock; any wake meanwhile looks for work
      // first, so an input waits for one step at most.
      if (warm_wanted_ && !last_frames_.empty() && !host_.targets().empty()) {
        // Made at the first idle moment, for the main window as it is then.
        if (!warm_) {
          const auto [w, h] = host_.targets().front()->size();
          warm_ = std::make_unique<WarmUp>(host_.shared(), w, h);
        }
        const auto idle = warm_->next() == WarmStep::BodyRects ? kWarmUpIdle : kWarmUpIdle / 6;
        if (shared_->wake.wait_for(lock, idle) == std::cv_status::timeout) {
          lock.unlock();
          const Instant began = Clock::now();
          if (warm_ms_.empty()) warm_began_ms_ = dashboard_scene::process_clock_ms();
          warm_->step();
          warm_ms_.push_back(ms_between(began, Clock::now()));
          if (warm_->done()) {
            warm_wanted_ = false;
            std::string steps;
            for (const float ms : warm_ms_) steps += fmt::format("{}{:.1f}", steps.empty() ? "" : ", ", ms);
            std::fprintf(stderr, "[render] warm-up done: began at %.0f ms of the process clock, steps of %s ms\n",
                         warm_began_ms_, steps.c_str());
          }
          lock.lock();
        }
        continue;
      }
      shared_->wake.wait(lock);
      continue;
    }
    // 5
    if (*deadline <= now) return true;
    // 6
    double wait_ms = dur_ms(*deadline - now);
    const float shorten = phase_on_ ? phase::spin_shortening_ms(stats_) : 0.0f;
    const bool spin = shorten > 0;
    wait_ms = std::max(wait_ms - shorten, 0.0);
    const Instant planned = add_checked(now, Duration{base::saturating_cast<std::int64_t>(wait_ms * 1e6)});
    // 7
    if (shared_->wake.wait_until(lock, planned) == std::cv_status::no_timeout) continue;
    // 8
    const float over = ms_between(planned, Clock::now());
    wake_overshoot_ms_ = std::max(wake_overshoot_ms_, over);
    if (!spin || Clock::now() >= *deadline) return true;
    lock.unlock();
    while (Clock::now() < *deadline) std::this_thread::yield();
    lock.lock();
  }
}

Taken RenderLoop::take_inbox(std::unique_lock<std::mutex>& lock) {
  Taken t;
  t.ops = std::move(shared_->window_ops);
  shared_->window_ops.clear();
  t.commands = std::move(shared_->commands);
  shared_->commands.clear();
  t.poke = std::exchange(shared_->poke, false);
  t.published = std::exchange(shared_->published, 0);
  t.sent = std::exchange(shared_->sent, 0);
  t.poked = std::exchange(shared_->poked, 0);
  t.ops_pushed = std::exchange(shared_->ops_pushed, 0);
  for (auto& [id, slot] : shared_->slots) {
    std::lock_guard slot_lock(slot->mu);
    if (slot->packet) t.frames.emplace_back(id, std::move(*std::exchange(slot->packet, std::nullopt)));
  }
  // Slots are a map: the frames are already sorted by window id.
  return t;
}

// ---------------------------------------------------------------- applying

void RenderLoop::apply_op(WindowOp& op, Instant now) {
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, window_op::AddWindow>) {
          auto surface = ui_shell_gfx::WindowSurface::from_created(host_.gpu_context(), std::move(*o.surface), host_.vsync);
          host_.add_target(o.window, std::move(surface));
          entries_[o.window] = phase::PacingEntry{};
        } else if constexpr (std::is_same_v<T, window_op::RemoveWindow>) {
          // A window the host does not know is ignored, as the inline arm does.
          if (host_.find(o.window)) host_.remove_target(o.window);
          entries_.erase(o.window);
          if (auto it = last_frames_.find(o.window); it != last_frames_.end()) {
            FramePacket old = std::move(it->second);
            last_frames_.erase(it);
            recycle_replaced(*pool_, std::move(old), nullptr);
          }
          {
            std::lock_guard lock(shared_->mu);
            shared_->mirror.wake_flags.erase(o.window);
            shared_->mirror.extent_lists.erase(o.window);
            ++shared_->removals_applied;
          }
          shared_->removal_applied.notify_all();
        } else if constexpr (std::is_same_v<T, window_op::Resize>) {
          if (!host_.find(o.window)) return;
          if (host_.resize_target(o.window, o.width, o.height))
            if (auto it = entries_.find(o.window); it != entries_.end()) it->second.reset();
        } else if constexpr (std::is_same_v<T, window_op::SetVsync>) {
          host_.vsync = o.on;
          for (const auto& t : host_.targets()) {
            if (t->held_frame) {
              t->held_frame.reset();
              t->surface.surface.discard();
            }
            t->surface.set_vsync(host_.gpu_context(), o.on);
          }
          for (auto& [id, e] : entries_) e.reset();
        } else if constexpr (std::is_same_v<T, window_op::SetOccluded>) {
          RenderTarget* t = host_.find(o.window);
          if (!t) return;  // removed meanwhile: ignored
          if (o.occluded) {
            if (t->held_frame) {
              t->held_frame.reset();
              t->surface.surface.discard();
            }
            t->surface.release_targets();  // made again by the next frame drawn
            t->wake = WakeState::occluded();
          } else if (t->wake.kind == WakeState::Kind::Occluded) {
            t->wake = WakeState::at_instant(now);
          }
        } else if constexpr (std::is_same_v<T, window_op::SetPhaseDuration>) {
          host_.frame_period = o.duration;
          frame_interval_ = o.duration;
          for (auto& [id, e] : entries_) e.reset();
        } else if constexpr (std::is_same_v<T, window_op::SetRenderPhase>) {
          render_phase_override_ = dashboard_scene::clock_is_fixed() ? std::nullopt : o.duration;
        }
      },
      op);
  host_.publish_shared(shared_->mu, shared_->mirror, window_ids_with_targets());
}

void RenderLoop::apply_command(HostCommand& command) {
  if (const auto* g = std::get_if<command::GoldenReadback>(&command)) {
    auto it = entries_.find(g->window);
    if (it != entries_.end() && host_.find(g->window)) {
      target(g->window).readback_requested = true;
      it->second.readback_requested = true;
    } else {
      pending_notices_.emplace_back(notice::Readback{std::nullopt, g->window});
      notice_windows_.push_back(g->window);
    }
    return;
  }
  if (const auto* l = std::get_if<command::SetLabel>(&command))
    std::erase_if(reported_labels_, [&](const auto& e) { return e.first == l->key; });
  if (const auto* l = std::get_if<command::RemoveLabel>(&command))
    std::erase_if(reported_labels_, [&](const auto& e) { return e.first == l->key; });
  // A capture of the surface lands nothing to show: it is taken by the next
  // frame the window draws, and the frame thread sends it just before the
  // packet of the frame it asks for. Taken as landed, it redrew the last
  // packet (the picture before the click that asked for it) for the capture,
  // and that click's own frame waited behind the whole raster.
  if (!std::holds_alternative<command::DeckSnapshot>(command)) ++label_generation_;
  host_.apply_command(command);
}

// ---------------------------------------------------------------- one iteration

void RenderLoop::run() {
  start();
  for (;;) {
    // 1-2
    land_gpu_samples();
    budget_ = phase::phase_and_budget(stats_, primary_interval_ms(), render_phase_override_);
    // 3-4
    Taken taken;
    bool woke_by_timer = false;
    {
      std::unique_lock lock(shared_->mu);
      woke_by_timer = wait_for_work(lock);
      taken = take_inbox(lock);
    }
    // 5-6
    const Instant wake_at = Clock::now();
    if (wake_overshoot_ms_ >= 0) phase::record_timer_slop(stats_, wake_overshoot_ms_);
    const double arrival_ms = dashboard_scene::process_clock_ms();
    // 7
    for (const WindowOp& op : taken.ops)
      if (std::holds_alternative<window_op::Shutdown>(op)) return;
    // 8
    since_.published += taken.published;
    since_.sent += taken.sent;
    since_.poked += taken.poked;
    since_.ops_pushed += taken.ops_pushed;
    // 9
    for (WindowOp& op : taken.ops) apply_op(op, wake_at);
    // 10-11
    const std::uint64_t labels_before = label_generation_;
    for (HostCommand& c : taken.commands) apply_command(c);
    bool landed = taken.poke;
    if (label_generation_ != labels_before) {
      landed = true;
      for (auto& [id, e] : entries_)
        if (has_last(id)) e.wants_frame = true;
    }
    if (landed)
      for (auto& [id, e] : entries_)
        if (has_last(id)) e.landed_pending = true;
    // 12
    std::map<TargetId, FramePacket> fresh;
    for (auto& [id, packet] : taken.frames) {
      if (!entries_.count(id)) continue;  // removed meanwhile
      fresh.emplace(id, std::move(packet));
      entry(id).stored_arrival_ms = arrival_ms;
    }
    read_ms_.reset();
    scene_ms_.reset();
    presented_.clear();
    choose_and_draw(fresh, woke_by_timer, landed, wake_at);
    // 13
    host_.publish_shared(shared_->mu, shared_->mirror, window_ids_with_targets());
    // 14
    hand_back();
    // 15
    pre_acquire_presented(wake_at);
  }
}

void RenderLoop::store_frame(TargetId id, std::map<TargetId, FramePacket>& fresh, double arrival_ms) {
  auto f = fresh.find(id);
  if (f == fresh.end()) return;
  phase::PacingEntry& e = entry(id);
  const std::uint64_t generation = packet_generation(f->second);
  auto last = last_frames_.find(id);
  const bool same = last != last_frames_.end() && packet_generation(last->second) == generation;
  std::optional<FramePacket> replaced;
  if (last != last_frames_.end()) {
    replaced = std::exchange(last->second, std::move(f->second));
  } else {
    last = last_frames_.emplace(id, std::move(f->second)).first;
  }
  fresh.erase(f);
  if (replaced) {
    auto [kept, refused] = recycle_replaced(*pool_, std::move(*replaced), &last->second);
    since_.recycled += kept;
    since_.refused += refused;
  }
  if (e.stored_state != 1) e.stored_state = same ? 0 : 1;
  e.stored_generation = generation;
  e.stored_arrival_ms = arrival_ms;
}

void RenderLoop::choose_and_draw(std::map<TargetId, FramePacket>& fresh, bool woke_by_timer, bool landed,
                                 Instant wake_at) {
  const Instant now = Clock::now();
  std::vector<std::pair<TargetId, DrawReason>> list;
  auto listed = [&](TargetId id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.first == id; });
  };
  auto on_due = [&](TargetId id) {
    return std::any_of(due_.begin(), due_.end(), [&](const auto& d) { return d.first == id; });
  };
  // 1
  for (const auto& [id, packet] : fresh)
    if (!on_due(id)) list.emplace_back(id, DrawReason::Fresh);
  // 2
  for (const auto& c : wake_candidates()) {
    if (listed(c.window)) continue;
    if (c.deadline && *c.deadline <= now)
      list.emplace_back(c.window, DrawReason::Retry);
    else if (woke_by_timer && (c.flag_a || c.flag_b) && !timer_draw_wasted(c.window))
      list.emplace_back(c.window, DrawReason::Timer);
    else if (landed && (c.flag_a || c.flag_b))
      list.emplace_back(c.window, DrawReason::Landed);
  }
  // 3
  if (phase_on_) {
    for (const auto& [id, due] : due_) {
      const RenderTarget& t = target(id);
      phase::DueInputs in;
      in.has_entry = entries_.count(id) > 0;
      in.has_last_frame = has_last(id) || fresh.count(id);
      in.occluded = t.wake.kind == WakeState::Kind::Occluded;
      in.fresh = fresh.count(id) > 0;
      in.wake = t.wake;
      const DrawReason r = phase::classify_due(entry(id), in, due, now);
      if (r != DrawReason::Skip && !listed(id)) list.emplace_back(id, r);
    }
    for (const auto& [id, due] : due_)
      if (fresh.count(id)) store_frame(id, fresh, entry(id).stored_arrival_ms);
  }
  for (const auto& [id, reason] : list)
    draw_window(id, reason, fresh, on_due(id), wake_at);
}

// ---------------------------------------------------------------- drawing one window

void RenderLoop::draw_window(TargetId id, DrawReason reason, std::map<TargetId, FramePacket>& fresh,
                             bool on_due_list, Instant wake_at) {
  // 1
  auto e_it = entries_.find(id);
  if (e_it == entries_.end()) return;
  phase::PacingEntry& e = e_it->second;
  // 2-3
  const bool had_stored = has_last(id);
  const std::uint64_t stored_generation_before = had_stored ? packet_generation(last_frames_.at(id)) : 0;
  const std::uint8_t state_before = e.stored_state;
  if (fresh.count(id)) {
    const bool same_generation = had_stored && packet_generation(fresh.at(id)) == stored_generation_before;
    store_frame(id, fresh, e.stored_arrival_ms);
    e.stored_state = same_generation && state_before != 1 ? 0 : 1;
  }
  const std::uint8_t state = std::exchange(e.stored_state, 2);
  bool new_content = state == 1;
  if (reason == DrawReason::Fresh) {
    new_content = !(had_stored && stored_generation_before == e.stored_generation && state != 1);
  }
  // 4
  RenderTarget& t = target(id);
  const WakeState before = t.wake;
  // 5
  if (before.kind == WakeState::Kind::Occluded) {
    ++since_.occluded_skips;
    if (new_content) {
      pending_notices_.emplace_back(notice::Blocked{id, 1});
      notice_windows_.push_back(id);
    }
    previous_continuity_ = false;
    return;
  }
  // 6
  const Instant draw_at = Clock::now();
  const phase::GapClass gap = phase::classify_gap(previous_draw_, previous_continuity_, draw_at, frame_interval_);
  // 7
  auto last = last_frames_.find(id);
  if (last == last_frames_.end()) {
    previous_draw_ = draw_at;
    return;
  }
  const FramePacket& frame = last->second;
  // 8
  if (!scene_ms_) {
    read_ms_ = dashboard_scene::process_clock_ms();
    scene_ms_ = phase::pose_at(pose_lead_, *read_ms_, fixed_clock_, dur_ms(frame_interval_));
  }
  // 9
  std::optional<Instant> aim;
  if (on_due_list && e.last_vblank) {
    aim = phase::present_target(*e.last_vblank, e.interval_or(frame_interval_), draw_at, dur_ms(budget_.budget));
  }
  // 10
  const auto [tw, th] = t.size();
  if (const auto* v = std::get_if<ViewerFrame>(&frame))
    host_.prepare_viewer(id, std::max(tw, 1u), std::max(th, 1u), v->fill_cut, v->fill_flag != 0);
  else
    host_.prepare_sheet(id, std::max(tw, 1u), std::max(th, 1u));
  // 11
  const bool traced = id == primary() && trace_ && trace_->capturing();
  host_.trace_timings = traced;
  // 12
  FrameReport report = host_.render_frame(id, frame, *scene_ms_);
  const Instant after_draw = Clock::now();
  const bool drawn = report.drawn;
  // How long this frame's surface acquire blocked on the display's edge: its
  // late acquire, or the held image's pre-acquire in phase mode; an acquire
  // under the blocking threshold did not wait for an edge.
  std::optional<float> edge_wait_ms;
  if (drawn && host_.late_acquired) {
    if (host_.late_acquire_ms >= phase::kBlockingAcquireMs) edge_wait_ms = host_.late_acquire_ms;
  } else if (drawn && e.last_acquire && e.last_acquire->cost_ms >= phase::kBlockingAcquireMs) {
    edge_wait_ms = e.last_acquire->cost_ms;
  }
  // 13
  const WakeState after = t.wake;
  if (new_content && after.kind == WakeState::Kind::Occluded) {
    pending_notices_.emplace_back(notice::Blocked{id, 1});
    notice_windows_.push_back(id);
  } else if (before.is_idle() && !after.is_idle()) {
    pending_notices_.emplace_back(notice::Blocked{id, std::uint8_t(after.kind == WakeState::Kind::Occluded ? 1 : 0)});
    notice_windows_.push_back(id);
  }
  // 14
  std::optional<ReadbackPixels> pixels;
  bool readback = false;
  if (drawn) {
    const bool pending_work = report.builder.work_pending || report.builder.more_pending;
    e.wants_frame = !(report.presented && !report.builder.live_animation && !pending_work);
    e.work_pending = pending_work;
    e.landed_pending = false;
    e.landable = report.builder.landable;
    if (report.presented && e.readback_requested && !report.readback_postponed) {
      readback = true;
      pixels = std::exchange(t.readback, std::nullopt);
    }
  } else {
    e.wants_frame = e.landed_pending = e.landable = e.work_pending = false;
  }
  // 15
  if (std::holds_alternative<ViewerFrame>(frame)) {
    const auto* v = std::get_if<ViewerFrame>(&frame);
    e.animating = drawn && report.builder.live_animation.has_value() && !(reason == DrawReason::Fresh && v->settled);
  } else {
    e.animating = false;
  }
  // 15 (cont.): with vsync on and a last presented record, the intervals
  // since that present and whether the scene is stuck.
  const double clock_after = dashboard_scene::process_clock_ms();
  std::optional<std::uint32_t> intervals_since_present;
  bool stuck = false;
  const std::uint64_t presented_generation_before = e.presented_state == 2 ? ~std::uint64_t{0} : e.presented_generation;
  if (host_.vsync && e.presented_state != 2) {
    const double iv = dur_ms(frame_interval_);
    if (iv > 0)
      intervals_since_present = base::saturating_cast<std::uint32_t>(std::round(std::max((clock_after - e.presented_clock_ms) / iv, 0.0)));
    // The scene did not move (no live animation) and nothing new was published.
    stuck = packet_generation(frame) == e.presented_generation && !e.animating;
  }
  // 16
  if (drawn && report.presented) {
    if (id == primary()) phase::learn_pose_lead(pose_lead_, *read_ms_, clock_after);
    e.presented_clock_ms = clock_after;
    e.presented_scene_ms = *scene_ms_;
    e.presented_generation = packet_generation(frame);
    e.presented_state = 0;
    if (host_.late_acquired && host_.late_acquire_ms >= phase::kBlockingAcquireMs) e.last_vblank = Clock::now();
  }
  if (aim) e.present_target = aim;
  // GPU cost landing: the CPU part of the primary window's frame.
  if (drawn && id == primary() && host_.last_submit_at) {
    const float cpu = std::max(ms_between(wake_at, *host_.last_submit_at) - report.acquire_ms, 0.0f);
    stats_.store_cpu_part(host_.last_submit_serial, cpu);
    land_gpu_samples();
  }
  // 17
  if (drawn) {
    PacingBlock b;
    b.gap_ms = gap.gap_ms;
    b.late = gap.late;
    b.lost = gap.lost;
    b.new_content = new_content;
    b.not_fresh = reason != DrawReason::Fresh;
    b.reason_timer = reason == DrawReason::Timer;
    b.reason_landed = reason == DrawReason::Landed;
    b.reason_retry = reason == DrawReason::Retry;
    b.recycled = since_.recycled;
    b.refused = since_.refused;
    b.occluded_skips = since_.occluded_skips;
    b.published = since_.published;
    b.sent = since_.sent;
    b.poked = since_.poked;
    b.ops_pushed = since_.ops_pushed;
    b.gpu_total_max = since_.gpu_total_max;
    b.missed = e.missed;
    b.age_ms = static_cast<float>(std::max(*scene_ms_ - e.stored_arrival_ms, 0.0));
    const FrameStamps& stamps = packet_stamps(frame);
    if (report.presented && packet_generation(frame) != presented_generation_before) {
      b.first_present_age_ms = std::max(clock_after - e.stored_arrival_ms, 0.0);
      auto since = [&](double t) { return static_cast<float>(std::max(clock_after - t, 0.0)); };
      if (stamps.clock_ms) b.present_since_built_ms = since(*stamps.clock_ms);
      if (stamps.input_ms) b.present_since_input_ms = since(*stamps.input_ms);
    }
    if (e.last_acquire) {
      b.acquire_cost_ms = e.last_acquire->cost_ms;
      b.acquire_residual_ms = e.last_acquire->residual_ms;
      b.acquire_locked = e.last_acquire->locked;
      report.acquire_ms += e.last_acquire->cost_ms;
    }
    b.raw_phase_ms = stats_.last_phase_ms;
    b.saturated = stats_.saturation_streak >= 60;
    if (!stats_.timer_slop.samples.empty()) b.timer_slop_ms = stats_.timer_slop.samples.back();
    b.timer_slop_max_ms = stats_.timer_slop_max_ever;
    b.intervals_since_present = intervals_since_present;
    b.stuck = stuck;
    b.new_labels = reduce_labels(report.builder.labels, reported_labels_);
    report.pacing = b;
    report.recycled = std::exchange(since_.recycled, 0);
    report.dropped = std::exchange(since_.refused, 0);
    // Every since-the-previous-report sum starts over once written, whether
    // or not the render line reads it.
    since_.occluded_skips = 0;
    since_.published = since_.sent = since_.poked = since_.ops_pushed = 0;
    since_.gpu_total_max.reset();
    e.missed = 0;
    if (render_stats_) {
      SampleInputs in;
      in.primary = id == primary();
      in.fresh = reason == DrawReason::Fresh && new_content;
      in.scene_ms = *scene_ms_;
      in.arrival_ms = e.stored_arrival_ms;
      in.after_ms = clock_after;
      in.clock_ms = stamps.clock_ms;
      in.input_ms = stamps.input_ms;
      in.edge_wait_ms = edge_wait_ms;
      if (const auto* v = std::get_if<ViewerFrame>(&frame); v && v->viewer_scene)
        if (const auto* cards = std::get_if<dashboard_scene::CardsScene>(&v->viewer_scene->content))
          in.frozen = cards->flags.frozen;
      in.phase_on = phase_on_;
      in.render_phase_ms = static_cast<float>(dur_ms(budget_.render_phase));
      in.saturated = stats_.saturation_streak >= 60;
      in.timer_slop_max_ms = stats_.timer_slop_max_ever;
      if (stats_.anchor_locked) in.anchor_jitter_ms = stats_.anchor_residual_ms;
      add_render_sample(report, in);
    }
  }
  // 18
  std::vector<RenderNotice> local;
  const bool first = !e.presented_before;
  if (after_frame(id, packet_generation(frame), report, first, readback, std::move(pixels), *scene_ms_, clock_after,
                  true, local)) {
    if (readback) {
      e.readback_requested = false;
      t.readback_requested = false;
    }
  }
  for (auto& n : local) {
    pending_notices_.push_back(std::move(n));
    notice_windows_.push_back(id);
  }
  // 19
  if (drawn && report.presented) {
    e.presented_before = true;
    presented_.push_back(id);
  }
  previous_draw_ = draw_at;
  previous_continuity_ = e.wants_frame || std::holds_alternative<SheetFrame>(frame) ||
                         (std::holds_alternative<ViewerFrame>(frame) && (std::get<ViewerFrame>(frame).merge_flags & 1));
  // The trace row of the primary window's attempt.
  if (traced) {
    pacing_trace::PacingRow row;
    row.serial = packet_generation(frame);
    if (drawn && host_.last_submit_at) row.seq = host_.last_submit_serial;
    row.reason = phase::reason_name(reason);
    row.live = report.builder.live_animation;
    row.presented = drawn && report.presented;
    row.unseen = report.submitted_unpresented;
    row.refused = !drawn;
    row.phase = phase_on_;
    row.flying = on_due_list;
    row.pulse_ms = dur_ms(e.interval_or(frame_interval_));
    row.budget_ms = dur_ms(budget_.render_phase);
    row.wake = wake_at;
    row.draw = draw_at;
    row.after_draw = after_draw;
    row.anchor = e.last_vblank;
    row.aim = aim;
    row.pose_ms = *scene_ms_;
    row.acquire = host_.timings.acquire;
    row.finish = host_.timings.finish;
    row.submit = host_.timings.submit;
    row.register_serial = host_.timings.register_serial;
    row.present = host_.timings.present;
    row.width_px = std::max(tw, 1u);
    row.height_px = std::max(th, 1u);
    row.acquire_kind = host_.timings.acquire_kind;
    row.vsync = host_.vsync;
    row.nominal_ms = dur_ms(frame_interval_);
    if (drawn) row.encode = pacing_trace::EncodeGroup{report.record_ms, 0, 0, 0, 0, 0, 0};
    trace_row_ = std::move(row);
  }
}

void RenderLoop::land_gpu_samples() {
  gpuframe::GpuFrame& meter = *host_.gpu_meter.frame;
  // Without a live poller the notifications run at this thread's own polls.
  if (watch_ && !meter.poller_alive() && !watch_->poll()) watch_.reset();
  for (const auto& [serial, ms] : meter.take_samples())
    if (auto total = phase::land_gpu_time(stats_, serial, ms))
      since_.gpu_total_max = std::max(since_.gpu_total_max.value_or(*total), *total);
}

// ---------------------------------------------------------------- hand-back

void RenderLoop::hand_back() {
  if (pending_notices_.empty()) return;
  bool wanted = false;
  for (const RenderNotice& n : pending_notices_) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, notice::Presented> || std::is_same_v<T, notice::DeckSnapshotDone> ||
                        std::is_same_v<T, notice::Readback>) {
            wanted = true;
          } else if constexpr (std::is_same_v<T, notice::Stats>) {
            if (!x.stats[1].empty()) wanted = true;
          } else if constexpr (std::is_same_v<T, notice::Blocked>) {
            if (x.reason == 1) wanted = true;
          }
        },
        n);
  }
  bool call = false;
  {
    std::lock_guard lock(shared_->mu);
    for (std::size_t i = 0; i < pending_notices_.size(); ++i)
      shared_->notices.push(notice_windows_[i], std::move(pending_notices_[i]));
    if (wanted && !shared_->notices_pending) {
      shared_->notices_pending = true;
      call = true;
    }
  }
  pending_notices_.clear();
  notice_windows_.clear();
  if (call && wake_ && *wake_) (*wake_)();
}

// ---------------------------------------------------------------- pre-acquire and trace

void RenderLoop::pre_acquire_presented(Instant wake_at) {
  // 1: primary first
  const TargetId p = primary();
  std::stable_partition(presented_.begin(), presented_.end(), [&](TargetId id) { return id == p; });
  std::optional<Instant> iteration_vblank;
  std::optional<pacing_trace::JudgeGroup> judge;
  std::optional<bool> next_acquired;
  pacing_trace::SpanPair next_span;
  for (TargetId id : presented_) {
    if (!host_.find(id) || !entries_.count(id)) continue;
    host_.trace_timings = id == p && trace_row_.has_value();
    auto acquired = host_.pre_acquire(id);
    if (id == p && trace_row_) {
      next_acquired = acquired.has_value();
      next_span = host_.next_acquire;
    }
    if (!acquired) continue;
    const Instant now = Clock::now();
    phase::PacingEntry& e = entry(id);
    const auto [cost_ms, clock_ms] = *acquired;
    if (auto line = phase::note_acquire_cost(stats_, cost_ms)) std::fputs(line->c_str(), stderr);
    phase::LearnInputs in;
    in.cost_ms = cost_ms;
    in.now = now;
    in.acquire_clock_ms = clock_ms;
    in.frame_interval = frame_interval_;
    in.primary = id == p;
    in.clock_fixed = fixed_clock_;
    auto j = phase::learn_from_acquire(e, stats_, in, iteration_vblank);
    e.present_target.reset();
    if (id == p)
      judge = pacing_trace::JudgeGroup{now, j.anchor_before, j.anchor_after, dur_ms(j.pulse_before), dur_ms(j.pulse_after),
                                       j.blocked, j.grid_pulses};
  }
  if (trace_row_) {
    trace_row_->next_acquired = next_acquired;
    trace_row_->next_acquire = next_span;
    trace_row_->judge = judge;
    if (trace_) trace_->record(std::move(*trace_row_));
    trace_row_.reset();
  }
  (void)wake_at;
}

// ---------------------------------------------------------------- the render line

void RenderLoop::add_render_sample(const FrameReport& report, const SampleInputs& in) {
  if (auto line = render_stats_->tick(render_sample(report, in), fixed_clock_))
    std::fprintf(stderr, "%s\n", line->c_str());
}

}  // namespace

void render_thread_main(RenderHost host, std::shared_ptr<RenderShared> shared, WakeCallback wake,
                        std::shared_ptr<RecyclePool> pool, std::vector<TargetId> windows, bool perf_report) {
  gpu::Device device = host.gpu_context().device;  // a handle: the frame side holds the device too
  {
    RenderLoop loop(std::move(host), std::move(shared), std::move(wake), std::move(pool), std::move(windows),
                    perf_report);
    loop.run();
  }
  // Everything the loop drew with is gone: the context leaves this thread,
  // and with it the windowing library's per-thread storage, which it frees
  // only for threads it started itself.
  device.release_from_thread();
}

}  // namespace dashboard_gfx
