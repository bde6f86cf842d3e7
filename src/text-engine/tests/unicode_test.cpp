/*
 * Pins the Unicode helpers on short strings with hand-counted byte offsets: trimming, case
 * mapping, segmentation and the decoding of ill-formed UTF-8.
 */
#include "text-engine/unicode.hpp"

#include <gtest/gtest.h>

using namespace text_engine;

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("\u00a0\t x y \u2003\n"), "x y");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\u200bx"), "\u200bx");  // zero width space is not White_Space
  EXPECT_FALSE(has_non_white_space(" \u3000 "));
}

TEST(Unicode, CaseMappingIsFull) {
  // Folding ignores context: the last sigma becomes σ, not the word-final ς.
  EXPECT_EQ(fold_case("Straße ΣΑΣ"), "strasse σασ");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(fold_case("ABC"), fold_case("abc"));
}

TEST(Unicode, GraphemesKeepCombiningAndEmojiSequencesWhole) {
  // e + combining acute, a family emoji (ZWJ sequence), a flag, x.
  const std::string s = "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7x";
  auto b = grapheme_boundaries(s);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[1], 3u);
  // Three emoji of 4 bytes and two joiners of 3 bytes make 18; the flag after them is two 4-byte
  // characters.
  EXPECT_EQ(b[2], 3u + 18u);
  EXPECT_EQ(b[3], 3u + 18u + 8u);
  EXPECT_EQ(b[4], s.size());
  EXPECT_EQ(grapheme_boundaries(""), std::vector<std::size_t>{0});
}

TEST(Unicode, WordsAndLineBreaks) {
  auto w = word_segments("hi, there");
  ASSERT_EQ(w.size(), 4u);
  EXPECT_TRUE(w[0].is_word);
  EXPECT_FALSE(w[1].is_word);
  EXPECT_EQ(w[3].start, 4u);
  EXPECT_EQ(w[3].end, 9u);
  // Breaks fall after the space (3), after the hyphen (6) and at the end of the text (8).
  EXPECT_EQ(line_break_opportunities("ab cd-ef"), (std::vector<std::size_t>{3, 6, 8}));
}

TEST(Unicode, Utf8DecodingNeverStalls) {
  const std::string bad = "a\xff\xc3(b\xe2\x82";
  std::u32string cps;
  for (std::size_t at = 0; at < bad.size();) cps.push_back(decode_utf8(bad, at));
  // The lead byte 0xC3 does not swallow the "(" after it, and the cut-off sequence at the end
  // gives one U+FFFD for each of its two bytes.
  EXPECT_EQ(cps, (std::u32string{U'a', 0xFFFD, 0xFFFD, U'(', U'b', 0xFFFD, 0xFFFD}));
  std::string out;
  append_utf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\U0001F600");
}
