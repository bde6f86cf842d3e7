#pragma once
// The lanes the Studio's explorer submits its off-thread work on: the
// navigator's row rebuilds and the canvas's card layouts, on the Studio's
// worker pool (the explorer labels and submits the jobs itself).
//
// Lane names carry a number drawn once per Studio from one process-wide
// counter, so two Studios in one process never supersede each other's
// jobs. Never share a lane between two Studios.
#include <cstdint>
#include <string>

namespace studio {

// The next number of the process-wide lane counter (0, 1, 2, ...; atomic).
std::uint64_t next_lane_number();

// "studio-nav-{n}" and "studio-nav-{n}-canvas".
std::string nav_lane(std::uint64_t n);
std::string canvas_lane(std::uint64_t n);

}  // namespace studio
