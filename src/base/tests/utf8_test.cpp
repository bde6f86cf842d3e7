#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"

namespace base::utf8 {
namespace {

// Every boundary the RFC draws: overlong forms, surrogates, the top of the
// range, truncation and stray continuation bytes.
TEST(Utf8, ValidityFollowsRfc3629) {
  struct Case {
    const char* text;
    std::size_t size;
    bool valid;
  } cases[] = {
      {"", 0, true},
      {"plain ascii", 11, true},
      {"\x7f", 1, true},
      {"\xc2\x80", 2, true},            // U+0080
      {"\xdf\xbf", 2, true},            // U+07FF
      {"\xe0\xa0\x80", 3, true},        // U+0800
      {"\xed\x9f\xbf", 3, true},        // U+D7FF
      {"\xee\x80\x80", 3, true},        // U+E000
      {"\xef\xbf\xbf", 3, true},        // U+FFFF
      {"\xf0\x90\x80\x80", 4, true},    // U+10000
      {"\xf4\x8f\xbf\xbf", 4, true},    // U+10FFFF
      {"a\0b", 3, true},                // NUL is a scalar value
      {"\xc0\x80", 2, false},           // overlong NUL
      {"\xc1\xbf", 2, false},           // overlong
      {"\xe0\x9f\xbf", 3, false},       // overlong
      {"\xf0\x8f\xbf\xbf", 4, false},   // overlong
      {"\xed\xa0\x80", 3, false},       // U+D800
      {"\xed\xbf\xbf", 3, false},       // U+DFFF
      {"\xf4\x90\x80\x80", 4, false},   // U+110000
      {"\xf5\x80\x80\x80", 4, false},
      {"\xff", 1, false},
      {"\x80", 1, false},               // stray continuation
      {"\xe2\x82", 2, false},           // truncated
      {"\xe2\x28\xa1", 3, false},       // bad continuation
      {"ok\xc3", 3, false},             // truncated at the end
  };
  for (const Case& c : cases) {
    const std::string_view text(c.text, c.size);
    EXPECT_EQ(is_valid(text), c.valid) << ::testing::PrintToString(std::string(text));
  }
}

TEST(Utf8, DecodingAdvancesOverEveryByteAndReplacesIllFormedOnes) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xe2\x82z";
  std::vector<char32_t> got;
  for (std::size_t at = 0; at < text.size();) got.push_back(decode(text, at));
  EXPECT_EQ(got, (std::vector<char32_t>{U'a', U'\u00e9', U'\u20ac', U'\U0001F600', kReplacement, kReplacement,
                                        kReplacement, U'z'}));
  const Scalar bad = scalar_at(text, 10);
  EXPECT_FALSE(bad.valid);
  EXPECT_EQ(bad.length, 1);
  EXPECT_EQ(bad.value, kReplacement);
  // U+FFFD written out is a valid scalar of its own.
  const Scalar real = scalar_at("\xef\xbf\xbd", 0);
  EXPECT_TRUE(real.valid);
  EXPECT_EQ(real.value, kReplacement);
}

TEST(Utf8, BackwardDecodingFindsTheSequenceEndingThere) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  std::vector<char32_t> got;
  for (std::size_t end = text.size(); end > 0;) {
    const Scalar s = scalar_before(text, end);
    ASSERT_TRUE(s.valid);
    got.push_back(s.value);
    end -= s.length;
  }
  EXPECT_EQ(got, (std::vector<char32_t>{U'\U0001F600', U'\u20ac', U'\u00e9', U'a'}));
  // A sequence cut short, or longer than four bytes of continuation, is one
  // ill-formed byte.
  for (std::string_view bad : {std::string_view("\xe2\x82"), std::string_view("\x80"),
                               std::string_view("\xe2\x82\xac\x80"), std::string_view("x\x80\x80\x80\x80")}) {
    const Scalar s = scalar_before(bad, bad.size());
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.length, 1);
  }
}

TEST(Utf8, EncodingRoundTripsScalarsAndReplacesTheRest) {
  for (char32_t c : {U'\0', U'A', char32_t{0x7f}, char32_t{0x80}, char32_t{0x7ff}, char32_t{0x800},
                     char32_t{0xd7ff}, char32_t{0xe000}, char32_t{0xffff}, char32_t{0x10000},
                     char32_t{0x10ffff}}) {
    std::string out;
    append(out, c);
    EXPECT_EQ(single_scalar(out), c) << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : {char32_t{0xd800}, char32_t{0xdfff}, char32_t{0x110000}, char32_t{0xffffffff}}) {
    std::string out;
    append(out, c);
    EXPECT_EQ(out, "\xef\xbf\xbd");
  }
}

TEST(Utf8, SingleScalarWantsExactlyOneWellFormedSequence) {
  EXPECT_EQ(single_scalar("x"), U'x');
  EXPECT_EQ(single_scalar("\xe2\x82\xac"), U'\u20ac');
  EXPECT_FALSE(single_scalar(""));
  EXPECT_FALSE(single_scalar("xy"));
  EXPECT_FALSE(single_scalar("\xe2\x82\xac!"));
  EXPECT_FALSE(single_scalar("\xc3\x28"));
  EXPECT_FALSE(single_scalar("\xed\xa0\x80"));
}

TEST(Utf8, PrefixSizeCountsCharactersByLeadBytes) {
  struct Case {
    std::string_view text;
    std::size_t count, size;
  } cases[] = {
      {"", 3, 0},
      {"abc", 0, 0},
      {"abc", 2, 2},
      {"abc", 9, 3},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!", 1, 2},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!", 3, 9},  // never inside the emoji
      {"\xe2\x82x", 1, 2},                              // a truncated sequence is one character
      {"\x80\x80" "a", 1, 2},                           // leading continuation bytes stay with the first
      {"a\xff\xfe", 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(prefix_size(c.text, c.count), c.size) << ::testing::PrintToString(std::string(c.text)) << " " << c.count;
}

}  // namespace
}  // namespace base::utf8
