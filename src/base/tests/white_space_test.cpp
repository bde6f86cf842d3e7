#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/white_space.hpp"

namespace base {
namespace {

TEST(WhiteSpace, PropertyHoldsExactlyTheTwentyFiveCodePoints) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);
  for (char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A', U'\u2028',
                     U'\u3000'})
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  // Look-alikes that are not White_Space.
  for (char32_t c : {U'\u200B', U'\u180E', U'\uFEFF', U'\u001F', U'\u2060'})
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
}

TEST(WhiteSpace, TrimsWellFormedWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view text, start, end, both;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {" a b ", "a b ", " a b", "a b"},
      {"\u3000\u00a0x\u2028\t", "x\u2028\t", "\u3000\u00a0x", "x"},
      {"\u00e9 ", "\u00e9 ", "\u00e9", "\u00e9"},  // a two-byte letter stays whole
      {"\U0001F600", "\U0001F600", "\U0001F600", "\U0001F600"},
      {"\u2028a b\u2029", "a b\u2029", "\u2028a b", "a b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space_start(c.text), c.start) << testing::PrintToString(c.text);
    EXPECT_EQ(trim_white_space_end(c.text), c.end) << testing::PrintToString(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.both) << testing::PrintToString(c.text);
  }
}

// Malformed bytes are never white space, even when a lax decode would read
// them as a space or NEL, so they stop the trim and stay in the text.
TEST(WhiteSpace, IllFormedBytesAreNeverWhiteSpace) {
  struct Case {
    std::string_view text, both;
  } cases[] = {
      {"\xc0\xa0", "\xc0\xa0"},                  // overlong U+0020
      {" \xe0\x80\xa0 ", "\xe0\x80\xa0"},        // overlong U+0020, three bytes
      {"\x85 x \xa0", "\x85 x \xa0"},            // stray continuation bytes
      {"\xc2 ", "\xc2"},                         // truncated lead before a space
      {" \xe3\x80", "\xe3\x80"},                 // truncated U+3000
      {"\xed\xa0\x80 ", "\xed\xa0\x80"},         // surrogate
      {" \xff ", "\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.both) << testing::PrintToString(c.text);
    EXPECT_EQ(contains_white_space(std::string(c.both)), c.both.find(' ') != std::string_view::npos)
        << testing::PrintToString(c.both);
  }
}

TEST(WhiteSpace, ContainsFindsAnyWellFormedWhiteSpace) {
  EXPECT_FALSE(contains_white_space(""));
  EXPECT_FALSE(contains_white_space("abc\xc0\xa0"));
  EXPECT_TRUE(contains_white_space("a\u2009b"));
  EXPECT_TRUE(contains_white_space("\xff\t"));
}

TEST(WhiteSpace, TrimsServerTextOfEveryWhiteSpaceKind) {
  using base::trim_white_space;
  EXPECT_EQ(trim_white_space(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(trim_white_space("\xe3\x80\x80x\xc2\xa0\xe2\x80\xa9"), "x");     // U+3000, U+00A0, U+2029
  EXPECT_EQ(trim_white_space("\xe2\x80\x8bx\xe2\x80\x8b"), "\xe2\x80\x8bx\xe2\x80\x8b");  // U+200B is not
  EXPECT_EQ(trim_white_space("x\xe3\x80"), "x\xe3\x80");  // a cut sequence is not white space
  EXPECT_EQ(trim_white_space(" \xe1\x9a\x80 "), "");
}

}  // namespace
}  // namespace base
