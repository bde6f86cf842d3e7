#include <gtest/gtest.h>

#include "auth/path_segment.hpp"

namespace {

using auth::rest::path_segment;
using auth::rest::SegmentError;

TEST(PathSegment, EncodesEverythingButTheUnreservedBytes) {
  struct Case {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"abc", "abc"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b", "a%2Fb"},
      {"../../asset/42", "..%2F..%2Fasset%2F42"},
      {"x?force=1", "x%3Fforce%3D1"},
      {"a b#c", "a%20b%23c"},
      {"100%", "100%25"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string_view("a\0b", 3), "a%00b"},
      {"...", "..."},
  };
  for (const auto& c : cases) {
    auto got = path_segment(c.in);
    ASSERT_TRUE(got.has_value()) << c.in;
    EXPECT_EQ(*got, c.out);
  }
}

TEST(PathSegment, RefusesSegmentsThatChangeThePath) {
  EXPECT_EQ(path_segment("").error(), SegmentError::Empty);
  EXPECT_EQ(path_segment(".").error(), SegmentError::DotSegment);
  EXPECT_EQ(path_segment("..").error(), SegmentError::DotSegment);
}

}  // namespace
