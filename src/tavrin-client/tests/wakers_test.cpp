// The wakers' user events: the viewer's carries the payload it was made
// with, the executor's the payload of each call; without a proxy nothing is
// posted.
#include "tavrin-client/wakers.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace tavrin_client;

TEST(Wakers, KindsAndPayloads) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> posted;
  const EventPost record = [&](std::uint64_t kind, std::uint64_t payload) {
    posted.emplace_back(kind, payload);
    return true;
  };
  const ViewerWaker viewer{record, 0xABCDu};
  viewer();
  viewer();
  const ExecutorWaker executor{record};
  executor(41);
  executor(42);
  EXPECT_EQ(posted, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{6, 0xABCD}, {6, 0xABCD}, {7, 41}, {7, 42}}));
  // No proxy: nothing to wake, nothing posted and nothing thrown.
  ExecutorWaker{}(43);
  ViewerWaker{}();
  EXPECT_EQ(posted.size(), 4u);
}

}  // namespace
