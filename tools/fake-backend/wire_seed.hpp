#pragma once
// The mock wire's seed as the loopback wire world serves it: the program's
// default world and the tests that run a live wire slot against the same
// schedules read it from here.
#include <cstdint>
#include <map>
#include <vector>

#include "wire_world.hpp"

namespace fake_backend {

// The mock wire's seeded schedules as the wire service lists them: a signal
// as an "echo" call of its description, a subscription as a data-view
// request of its spec; an owner is the service's id of the seed's owner
// (`owners`: seed id to service id), an owner the table lacks stays as
// seeded.
std::vector<WireWorldSchedule> mock_wire_schedules(const std::map<std::uint32_t, std::int64_t>& owners);

}  // namespace fake_backend
