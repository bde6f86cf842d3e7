// The threaded executor's frame-thread side: window operations and their
// coalescing, frame slots, commands, notices, and spawning the render thread.
#include "dashboard-gfx/threaded.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "base/panic.hpp"
#include "dashboard-gfx/trace.hpp"
#include "os/thread_name.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {

// ---------------------------------------------------------------- window ops

void push_window_op(RenderShared& shared, WindowOp op) {
  {
    std::lock_guard lock(shared.mu);
    auto& ops = shared.window_ops;
    std::uint64_t removed = 0;
    if (const auto* r = std::get_if<window_op::Resize>(&op)) {
      for (std::size_t i = ops.size(); i-- > 0;) {
        if (const auto* old = std::get_if<window_op::Resize>(&ops[i])) {
          if (old->window == r->window) {
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
            break;
          }
          continue;
        }
        if (const auto* occ = std::get_if<window_op::SetOccluded>(&ops[i]); occ && !occ->occluded) continue;
        break;
      }
    } else if (const auto* o = std::get_if<window_op::SetOccluded>(&op); o && !o->occluded) {
      for (std::size_t i = ops.size(); i-- > 0;) {
        if (std::holds_alternative<window_op::Resize>(ops[i])) continue;
        const auto* occ = std::get_if<window_op::SetOccluded>(&ops[i]);
        if (!occ || occ->occluded) break;
        if (occ->window == o->window) {
          ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
          ++removed;
          break;
        }
      }
    }
    if (removed) perf::count("resize.coalesced", removed);
    ops.push_back(std::move(op));
  }
  {
    std::lock_guard lock(shared.mu);
    ++shared.ops_pushed;
  }
  shared.wake.notify_all();
}

// ---------------------------------------------------------------- spawn

ThreadedExecutor::ThreadedExecutor(RenderHost host, const WindowList& windows, WakeCallback wake, bool perf_report) {
  // 1
  adapter_name_ = host.gpu_context().adapter_name;
  max_texture_2d_ = host.max_texture_2d();
  gpu_timing_ = !host.targets().empty() && host.targets().front()->gpu_clock != nullptr;
  gpu_context_ = host.gpu_context();
  // 3: the waker (glyphs that land wake the render thread)
  std::weak_ptr<RenderShared> weak = shared_;
  host.render_waker = [weak] {
    if (auto s = weak.lock()) {
      {
        std::lock_guard lock(s->mu);
        ++s->poked;
        s->poke = true;
      }
      s->wake.notify_all();
    }
  };
  // Glyphs the rasteriser lands wake the render thread (it redraws the
  // windows that wait for them as a landed iteration).
  if (host.shared().ladder) host.shared().ladder->set_waker(host.render_waker);
  // 4
  std::vector<TargetId> ids;
  {
    std::lock_guard lock(shared_->mu);
    for (const auto& [id, window] : windows) {
      if (!host.find(id)) continue;
      shared_->slots[id] = std::make_shared<FrameSlot>();
      shared_->mirror.wake_flags[id] = WakeFlags{};
      shared_->mirror.extent_lists[id] = ExtentMirror{host.extent_summaries(id), host.extents_signature(id)};
      windows_[id] = window;
      host.set_target_callback(id, [w = window] { w->pre_present_notify(); });
      ids.push_back(id);
    }
  }
  // 6: the GPU context moves to the render thread with the host.
  {
    gpu::Device device = host.gpu_context().device;  // a handle: the device is shared
    device.release_from_thread();
  }
  try {
    render_thread_.emplace([host = std::move(host), shared = shared_, wake = std::move(wake), pool = recycle_pool_,
                            ids = std::move(ids), perf_report]() mutable {
      os::set_thread_name("dashboard-render");
      try {
        render_thread_main(std::move(host), shared, std::move(wake), std::move(pool), std::move(ids), perf_report);
      } catch (const std::exception& e) {
        // The render side's failure stays with the shared record until the
        // join; the frame side keeps publishing into slots nobody takes.
        std::fprintf(stderr, "[render] the render thread stopped: %s\n", e.what());
        std::lock_guard lock(shared->mu);
        shared->failure = e.what();
      }
      {
        std::lock_guard lock(shared->mu);
        shared->render_gone = true;
      }
      shared->removal_applied.notify_all();
    });
  } catch (const std::system_error&) {
    base::panic("spawn the render thread");
  }
}

ThreadedExecutor::~ThreadedExecutor() { shutdown(); }

// ---------------------------------------------------------------- operations

void ThreadedExecutor::add_window(TargetId id, ui_shell_gfx::WindowHandle window) {
  if (!gpu_context_) base::panic("a spawned executor carries the device");
  auto created = std::make_shared<ui_shell_gfx::CreatedSurface>(ui_shell_gfx::create_window_surface(*gpu_context_, window));
  windows_[id] = std::move(window);
  {
    std::lock_guard lock(shared_->mu);
    shared_->slots[id] = std::make_shared<FrameSlot>();
    shared_->mirror.wake_flags[id] = WakeFlags{};
  }
  push_window_op(*shared_, window_op::AddWindow{std::move(created), id});
}

void ThreadedExecutor::remove_window(TargetId id) {
  if (!windows_.erase(id)) return;  // never added, or removed already: nothing to queue
  last_sizes_.erase(id);
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(shared_->mu);
    shared_->slots.erase(id);
    ticket = ++shared_->removals_asked;
  }
  push_window_op(*shared_, window_op::RemoveWindow{id});
  if (!render_thread_) return;
  std::unique_lock lock(shared_->mu);
  const bool applied = shared_->removal_applied.wait_for(lock, kRemovalWait, [&] {
    return shared_->removals_applied >= ticket || shared_->failure || shared_->render_gone;
  });
  if (!applied)
    std::fprintf(stderr, "[render] window %llu: its removal was not confirmed within %lld ms\n",
                 static_cast<unsigned long long>(id), static_cast<long long>(kRemovalWait.count()));
}

void ThreadedExecutor::resize(TargetId id, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || !windows_.count(id)) return;
  auto it = last_sizes_.find(id);
  if (it != last_sizes_.end() && it->second == std::pair{width, height}) return;
  last_sizes_[id] = {width, height};
  push_window_op(*shared_, window_op::Resize{width, height, id});
}

void ThreadedExecutor::set_vsync(bool on) { push_window_op(*shared_, window_op::SetVsync{on}); }

void ThreadedExecutor::set_occluded(TargetId id, bool occluded) {
  if (!windows_.count(id)) return;
  {
    std::lock_guard lock(shared_->mu);
    auto it = shared_->mirror.wake_flags.find(id);
    if (it != shared_->mirror.wake_flags.end()) {
      if (occluded) {
        it->second.blocked = true;
        it->second.ui_occluded = true;
      } else if (it->second.ui_occluded) {
        it->second.blocked = false;
        it->second.ui_occluded = false;
      }
    }
  }
  push_window_op(*shared_, window_op::SetOccluded{occluded, id});
}

bool ThreadedExecutor::has_deadline(TargetId id) {
  std::lock_guard lock(shared_->mu);
  auto it = shared_->mirror.wake_flags.find(id);
  return it != shared_->mirror.wake_flags.end() && it->second.blocked;
}

void ThreadedExecutor::set_phase_duration(Duration d) { push_window_op(*shared_, window_op::SetPhaseDuration{d}); }
void ThreadedExecutor::set_render_phase_duration(std::optional<Duration> d) {
  push_window_op(*shared_, window_op::SetRenderPhase{d});
}

std::pair<std::uint32_t, std::uint32_t> ThreadedExecutor::target_size(TargetId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return {1, 1};
  auto [w, h] = it->second->inner_size();
  return {std::max(w, 1u), std::max(h, 1u)};
}

std::vector<ExtentSummary> ThreadedExecutor::extents(TargetId id) {
  std::lock_guard lock(shared_->mu);
  auto it = shared_->mirror.extent_lists.find(id);
  return it == shared_->mirror.extent_lists.end() ? std::vector<ExtentSummary>{} : it->second.list;
}

ExecutorInfo ThreadedExecutor::info() {
  ExecutorInfo i;
  i.sample_count = sample_count_;
  i.max_texture_2d = max_texture_2d_;
  i.ready = true;
  i.gpu_timing = gpu_timing_;
  return i;
}

void ThreadedExecutor::publish(TargetId id, FramePacket packet) {
  // 1
  std::shared_ptr<FrameSlot> slot;
  {
    std::lock_guard lock(shared_->mu);
    auto it = shared_->slots.find(id);
    if (it == shared_->slots.end()) return;
    slot = it->second;
  }
  // 2
  if (auto w = windows_.find(id); w != windows_.end()) {
    auto [width, height] = w->second->inner_size();
    resize(id, width, height);
  }
  // 3-4
  std::optional<FramePacket> displaced;
  {
    std::lock_guard lock(slot->mu);
    if (!slot->packet) {
      slot->packet = std::move(packet);
    } else {
      slot->superseded.fetch_add(1, std::memory_order_relaxed);
      if (auto* n = std::get_if<ViewerFrame>(&packet))
        if (const auto* o = std::get_if<ViewerFrame>(&*slot->packet)) n->merge_flags |= o->merge_flags;
      // The new frame answers the displaced frame's input too: it carries
      // the earlier of the two input instants, so input to present is
      // measured from the input the user made first.
      const std::optional<double> displaced_input = packet_stamps(*slot->packet).input_ms;
      std::optional<double>& input = packet_stamps(packet).input_ms;
      if (displaced_input && (!input || *displaced_input < *input)) input = displaced_input;
      displaced = std::exchange(slot->packet, std::move(packet));
    }
  }
  if (!displaced) {
    {
      std::lock_guard lock(shared_->mu);
      ++shared_->published;
    }
    shared_->wake.notify_all();
    return;
  }
  // The render thread already has a pending frame to take: no new wake.
  // The displaced packet's buffers the new one does not share go to the
  // pool (read outside the slot's lock: the new packet may be taken by now,
  // but its buffers are shared handles and stay alive with this reference).
  FramePacket successor_view;
  {
    std::lock_guard lock(slot->mu);
    if (slot->packet) successor_view = *slot->packet;
  }
  auto [kept, refused] = recycle_replaced(*recycle_pool_, std::move(*displaced), &successor_view);
  recycled_ += kept;
  dropped_ += refused;
}

void ThreadedExecutor::send(HostCommand command) {
  {
    std::lock_guard lock(shared_->mu);
    shared_->commands.push_back(std::move(command));
  }
  {
    std::lock_guard lock(shared_->mu);
    ++shared_->sent;
  }
  shared_->wake.notify_all();
}

NoticeBatch ThreadedExecutor::take_notices() {
  std::lock_guard lock(shared_->mu);
  shared_->notices_pending = false;
  return shared_->notices.take();
}

void ThreadedExecutor::shutdown() {
  if (!render_thread_) return;  // joined already
  std::thread t = std::move(*render_thread_);
  render_thread_.reset();
  push_window_op(*shared_, window_op::Shutdown{});
  if (t.joinable()) t.join();
  // The loop's end started the pacing trace's writer: wait (bounded) so the
  // file is whole before the process goes on to exit.
  pacing_trace::join_writers(std::chrono::seconds(2));
}

std::uint64_t ThreadedExecutor::superseded_frames() {
  std::lock_guard lock(shared_->mu);
  std::uint64_t sum = 0;
  for (const auto& [id, slot] : shared_->slots) sum += slot->superseded.load(std::memory_order_relaxed);
  return sum;
}

ThreadedArmFactory threaded_arm() {
  return [](RenderHost host, const WindowList& windows, WakeCallback wake, bool perf_report) {
    return std::make_unique<ThreadedExecutor>(std::move(host), windows, std::move(wake), perf_report);
  };
}

}  // namespace dashboard_gfx
