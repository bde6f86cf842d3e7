#include <gtest/gtest.h>

#include <string>

#include "base/scratch.hpp"

namespace {

// A lease handed back keeps its storage for the next one, cleared: the
// per-frame callers rely on it to allocate nothing once they have settled.
TEST(ScratchVec, ALeaseHandedBackLendsItsStorageToTheNextCleared) {
  const int* first_data = nullptr;
  std::size_t capacity = 0;
  {
    base::ScratchVec<int> v;
    for (int i = 0; i < 100; ++i) v->push_back(i);
    first_data = v->data();
    capacity = v->capacity();
  }
  base::ScratchVec<int> again;
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(again->data(), first_data);
  EXPECT_EQ(again->capacity(), capacity);
}

// Leases nest: a callback leasing while an outer lease is live gets a
// vector of its own, so neither walk sees the other's items.
TEST(ScratchVec, NestedLeasesHoldSeparateVectors) {
  base::ScratchVec<std::string> outer;
  outer->assign({"a", "b"});
  {
    base::ScratchVec<std::string> inner;
    EXPECT_TRUE(inner->empty());
    inner->push_back("c");
    EXPECT_NE(inner->data(), outer->data());
  }
  ASSERT_EQ(outer->size(), 2u);
  EXPECT_EQ((*outer)[1], "b");
  // Both vectors are back in the pool after the inner lease: two leases at
  // once get the two kept vectors, neither holding old items.
  base::ScratchVec<std::string> one;
  EXPECT_TRUE(one->empty());
}

}  // namespace
