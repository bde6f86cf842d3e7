// The C library's thresholds once the shell has fixed them: a large mapped
// block freed no longer raises them, so a later block past the map threshold
// is still mapped on its own, and a thread's arena gives back its free top
// at the free that made it, with no trim called.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "ui-shell/heap_trim.hpp"

namespace ui_shell {
namespace {

std::size_t mapped_bytes() { return ::mallinfo2().hblkhd; }
std::size_t arena_bytes() { return ::mallinfo2().arena; }

// Writes every page, so the block is backed as the program's would be.
void* touched(std::size_t bytes) {
  void* p = std::malloc(bytes);
  if (p != nullptr) std::memset(p, 1, bytes);
  return p;
}

TEST(HeapThresholds, AFreedLargeBlockRaisesNeither) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's own allocator stands in for the C library's: it has no
  // such thresholds to fix and reports no arenas.
  GTEST_SKIP() << "the C library's allocator is not the one in use";
#endif
  ASSERT_TRUE(fix_heap_thresholds());
  // Left to itself the library would take this block's size as its new map
  // threshold and twice it as the trim threshold.
  std::free(touched(std::size_t{16} << 20));

  // A block past the fixed map threshold is still mapped on its own...
  const std::size_t mapped_before = mapped_bytes();
  void* block = touched(std::size_t{kMapThreshold} * 4);
  EXPECT_GE(mapped_bytes() - mapped_before, std::size_t{kMapThreshold} * 4);
  std::free(block);
  EXPECT_EQ(mapped_bytes(), mapped_before);

  // ...and a thread's arena grown by 8 MiB of small blocks gives its free top
  // back as they are freed (the periodic trim would not reach it).
  std::size_t grown = 0, left = 0;
  std::thread worker([&] {
    const std::size_t before = arena_bytes();
    std::vector<void*> blocks;
    blocks.reserve(2048);
    for (int i = 0; i < 2048; ++i) blocks.push_back(touched(4096));
    grown = arena_bytes() - before;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    const std::size_t after = arena_bytes();
    left = after > before ? after - before : 0;
  });
  worker.join();
  EXPECT_GE(grown, std::size_t{6} << 20);
  EXPECT_LE(left, std::size_t{kTrimThreshold} * 2);
}

}  // namespace
}  // namespace ui_shell
