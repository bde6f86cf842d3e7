/*
 * Runs `AtlasAllocator` on the CPU alone: one test fills a small atlas until a request fails and
 * checks alignment, bounds and overlap, the other follows two blocks through reuse, growth and
 * merging. The expected coordinates depend on the order of the calls, so moving an allocation or a
 * free changes them.
 */
#include "render-core/atlas_allocator.hpp"

#include <gtest/gtest.h>

namespace render_core {
namespace {

// Blocks that merely share an edge do not overlap: the comparisons are strict.
bool overlap(const AtlasAllocation& a, const AtlasAllocation& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(AtlasAllocator, AlignsPacksWithoutOverlapAndRefusesWhenFull) {
  AtlasAllocator a(64);
  std::vector<AtlasAllocation> got;
  while (auto r = a.allocate(13, 10)) got.push_back(*r);
  ASSERT_FALSE(got.empty());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x % 4, 0u);
    EXPECT_EQ(got[i].y % 4, 0u);
    // Sizes round up to multiples of 4: 13 x 10 takes 16 x 12, so 64 / 16 = 4 per shelf.
    EXPECT_EQ(got[i].width, 16u);
    EXPECT_LE(got[i].x + got[i].width, 64u);
    EXPECT_LE(got[i].y + got[i].height, 64u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(got[i], got[j]));
  }
  EXPECT_EQ(got.size(), 20u);  // five 12-high shelves of four
  EXPECT_FALSE(a.allocate(65, 4));
}

TEST(AtlasAllocator, FreedSpaceIsReusedAndGrowthKeepsAllocations) {
  AtlasAllocator a(32);
  auto first = *a.allocate(16, 16);
  auto second = *a.allocate(16, 16);
  EXPECT_FALSE(a.allocate(32, 32));
  a.free(first.id);
  a.free(first.id);  // unknown now: ignored
  auto again = a.allocate(16, 16);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->x, first.x);
  EXPECT_EQ(again->y, first.y);
  a.grow(64);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.allocation_count(), 2u);
  auto wide = a.allocate(32, 16);  // fits beside the old ones on the widened shelf
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->y, second.y);
  EXPECT_EQ(wide->x, 32u);
  a.free(second.id);
  a.free(again->id);
  auto merged = a.allocate(32, 16);  // the two freed spans merge
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->x, 0u);
}

}  // namespace
}  // namespace render_core
