/*
 * Draws lane numbers from one atomic counter and spells them into lane names.
 */
#include "studio/job_submitters.hpp"

#include <atomic>

#include <fmt/format.h>

namespace studio {

namespace {
std::atomic<std::uint64_t> lane_counter{0};
}

// Relaxed order is enough: fetch_add alone makes each number distinct, and no other data is
// ordered by it.
std::uint64_t next_lane_number() { return lane_counter.fetch_add(1, std::memory_order_relaxed); }

std::string nav_lane(std::uint64_t n) { return fmt::format("studio-nav-{}", n); }
std::string canvas_lane(std::uint64_t n) { return nav_lane(n) + "-canvas"; }

}  // namespace studio
