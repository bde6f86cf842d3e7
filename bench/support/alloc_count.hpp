// Counts every allocation through the global operator new, for benchmarks
// that report allocations per iteration. Link the `bench_alloc_count` object
// library: its operator new replaces the program's.
#pragma once

#include <cstdint>

namespace bench_support {

// Allocations made through operator new since the program started.
std::uint64_t allocations();
// Those made by the calling thread.
std::uint64_t thread_allocations();

}  // namespace bench_support
