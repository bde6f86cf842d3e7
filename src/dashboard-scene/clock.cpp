#include "dashboard-scene/clock.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace dashboard_scene {
namespace {

struct Grid {
  double origin = 0;
  double dt = 0;
};

struct ClockState {
  std::once_flag epoch_once;
  MonoInstant epoch;
  std::mutex grid_mu;                 // serialises set_fixed_clock only
  std::atomic<const Grid*> grid{nullptr};  // set once, never freed
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> built{0};  // the last step whose frame is made
  std::atomic<bool> read{false};
};

ClockState& state() {
  static auto* s = new ClockState();  // never destroyed: read by detached threads at exit
  return *s;
}

MonoInstant epoch() {
  auto& s = state();
  std::call_once(s.epoch_once, [&] { s.epoch = std::chrono::steady_clock::now(); });
  return s.epoch;
}

double wall_ms() {
  auto d = std::chrono::steady_clock::now() - epoch();
  return std::chrono::duration<double, std::milli>(d).count();
}

double grid_time(const Grid& g) {
  return static_cast<double>(state().count.load(std::memory_order_acquire)) * g.dt + g.origin;
}

MonoInstant add_ms(MonoInstant base, double ms) {
  // Process times never come near the platform's range; one that does is a
  // broken invariant, not an input to tolerate.
  double ns = ms * 1e6;
  if (!(ns < 9.0e18)) {
    std::fputs("[scene] a process time beyond the monotonic clock's range\n", stderr);
    std::abort();
  }
  auto delta = std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
  if (base.time_since_epoch().count() > MonoInstant::max().time_since_epoch().count() - delta.count()) {
    std::fputs("[scene] a process time beyond the monotonic clock's range\n", stderr);
    std::abort();
  }
  return base + std::chrono::duration_cast<MonoInstant::duration>(delta);
}

}  // namespace

double process_clock_ms() {
  auto& s = state();
  s.read.store(true, std::memory_order_relaxed);
  if (const Grid* g = s.grid.load(std::memory_order_acquire)) return grid_time(*g);
  return wall_ms();
}

double step_fixed_clock() {
  auto& s = state();
  s.read.store(true, std::memory_order_relaxed);
  if (const Grid* g = s.grid.load(std::memory_order_acquire)) {
    std::uint64_t n = s.count.fetch_add(1, std::memory_order_acq_rel) + 1;
    return static_cast<double>(n) * g->dt + g->origin;
  }
  return wall_ms();
}

std::optional<std::string_view> set_fixed_clock(double dt_ms) {
  if (!std::isfinite(dt_ms) || !(dt_ms > 0.0)) return "the fixed clock's dt must be finite and positive";
  auto& s = state();
  std::lock_guard lock(s.grid_mu);
  if (s.read.load(std::memory_order_relaxed))
    return "the process clock was already read on the wall arm -- a fixed grid set now would straddle two domains";
  if (s.grid.load(std::memory_order_acquire) != nullptr) return "the fixed clock was already set";
  s.grid.store(new Grid{wall_ms(), dt_ms}, std::memory_order_release);
  return std::nullopt;
}

namespace testing {
void restart_fixed_clock(double dt_ms) {
  auto& s = state();
  std::lock_guard lock(s.grid_mu);
  // The old grid stays allocated, and kept where the leak check finds it: a
  // reader may hold its pointer. The list itself is never destroyed, so it
  // still holds them when the check runs after the static destructors.
  static auto* const retired = new std::vector<const Grid*>;
  if (const Grid* old = s.grid.load(std::memory_order_acquire)) retired->push_back(old);
  s.grid.store(new Grid{wall_ms(), dt_ms}, std::memory_order_release);
  s.count.store(0, std::memory_order_release);
  s.built.store(0, std::memory_order_release);
}
}  // namespace testing

bool clock_is_fixed() { return state().grid.load(std::memory_order_acquire) != nullptr; }

std::optional<std::uint64_t> fixed_clock_frame() {
  if (!clock_is_fixed()) return std::nullopt;
  return state().count.load(std::memory_order_acquire);
}

void mark_fixed_step_built() {
  auto& s = state();
  if (!clock_is_fixed()) return;
  s.built.store(s.count.load(std::memory_order_acquire), std::memory_order_release);
}

bool fixed_step_pending() {
  auto& s = state();
  if (!clock_is_fixed()) return false;
  return s.built.load(std::memory_order_acquire) < s.count.load(std::memory_order_acquire);
}

MonoInstant instant_at_ms(double t_ms) {
  if (const Grid* g = state().grid.load(std::memory_order_acquire)) {
    double ahead = t_ms - grid_time(*g);
    if (!(ahead > 0.0)) ahead = 0.0;
    return add_ms(std::chrono::steady_clock::now(), ahead);
  }
  double t = t_ms > 0.0 ? t_ms : 0.0;  // NaN counts as 0
  return add_ms(epoch(), t);
}

}  // namespace dashboard_scene
