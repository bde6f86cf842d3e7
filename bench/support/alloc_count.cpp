#include "alloc_count.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_allocations{0};
// Constant-initialised, so reading it from operator new needs no set-up of
// the thread's storage.
thread_local std::uint64_t t_allocations = 0;

void* counted(std::size_t n) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  return std::malloc(n ? n : 1);
}
}  // namespace

std::uint64_t bench_support::allocations() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t bench_support::thread_allocations() { return t_allocations; }

// Every form of the unaligned operators is replaced, so each allocation is
// counted and freed by its own pair: a form left to the runtime allocates
// through it (an AddressSanitizer build's runtime replaces them all), and its
// block would then reach the free below (a standard library's temporary
// buffer takes the nothrow form).
void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
