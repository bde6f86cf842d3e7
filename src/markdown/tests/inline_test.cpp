/*
 * Turns the runs from parse_inline into one line of text with show and compares that line with an
 * expected one. The first test checks styles, links, images, entities and line breaks against a
 * table. The second parses a cut of a longer string and a separate copy of the same bytes, and
 * expects equal runs.
 */
#include <gtest/gtest.h>

#include "markdown/inline.hpp"

namespace markdown {
namespace {

// Sizes print in hundredths, rounded by the added 0.5: 14 becomes 1400, and code at 14 * 13/14
// becomes 1300 even if the float product falls just short of 13.
std::string show(const std::vector<InlineRun>& runs) {
  std::string out;
  for (const InlineRun& r : runs) {
    if (!out.empty()) out += " | ";
    if (const auto* t = std::get_if<TextRun>(&r)) {
      out += "\"" + t->text + "\" s" + std::to_string(static_cast<int>(t->slot)) + " " +
             std::to_string(static_cast<int>(t->size * 100 + 0.5f));
      if (t->code) out += " code";
      if (t->strike) out += " strike";
      if (t->link) out += " ->" + *t->link;
    } else {
      // std::get throws for anything but an ImageRun, so a third kind of run needs its own branch.
      const auto& i = std::get<ImageRun>(r);
      out += "img[" + i.alt + "](" + *i.url + ")";
    }
  }
  return out;
}

TEST(InlineRuns, ByTable) {
  struct Case {
    std::string_view text;
    FontSlot base;
    std::string_view want;
  };
  // In the expected text s0 is regular, s1 italic, s2 bold, s3 both and s4 code. Emphasis adds to
  // the base slot, so *e* on a bold base gives s3. Neighbouring links with the same target and
  // style merge into one run.
  const Case cases[] = {
      {"a *b* **c**", FontSlot::Regular, R"("a " s0 1400 | "b" s1 1400 | " " s0 1400 | "c" s2 1400)"},
      {"**s** *e*", FontSlot::Bold, R"("s " s2 1400 | "e" s3 1400)"},
      {"x `code` y", FontSlot::Regular, R"("x " s0 1400 | "code" s4 1300 code | " y" s0 1400)"},
      {"[a *b*](u) c", FontSlot::Regular, R"("a " s0 1400 ->u | "b" s1 1400 ->u | " c" s0 1400)"},
      {"[a](u)[b](u)", FontSlot::Regular, R"("ab" s0 1400 ->u)"},
      {"~~gone~~", FontSlot::Regular, R"("gone" s0 1400 strike)"},
      {"![hello](pic)", FontSlot::Regular, "img[hello](pic)"},
      {"![a *b*](p?x=&amp;)", FontSlot::Regular, "img[a b](p?x=&)"},
      {"one\ntwo", FontSlot::Regular, R"("one two" s0 1400)"},
      {"one  \ntwo", FontSlot::Regular, "\"one\ntwo\" s0 1400"},
      {"a <b>x</b>", FontSlot::Regular, R"("a <b>x</b>" s0 1400)"},
      {"&amp; &#233; &#x1F600; &bogus; &#0;", FontSlot::Regular, "\"& \u00e9 \U0001F600 &bogus; \uFFFD\" s0 1400"},
      {"# not a heading", FontSlot::Regular, R"("not a heading" s0 1400)"},
      {"x\0y", FontSlot::Regular, "\"x\uFFFDy\" s0 1400"},
      {"", FontSlot::Regular, ""},
  };
  for (const Case& c : cases) {
    // A string_view built from a literal stops at the first NUL, so the "x\0y" case arrives as
    // "x". The comparison is cut the same way and matches, and length 3 then takes in the NUL and
    // the y still stored behind it. No other case may therefore be a plain "x".
    const std::string text(c.text.data(), c.text == "x\0y" ? 3 : c.text.size());
    EXPECT_EQ(show(parse_inline(text, InlineParams{14.0f, 13.0f / 14.0f, c.base})), c.want) << c.text;
  }
}

// The parser reads one byte past the end it is given: a cut of a longer
// text must parse as that text alone, whatever byte follows the cut (a ")"
// after an unclosed link destination used to crash it).
TEST(InlineRuns, ACutParsesAsItsOwnTextWhateverFollowsIt) {
  struct Case {
    std::string_view whole;
    std::size_t cut;
  };
  const Case cases[] = {{"[a](u)", 5}, {"![a](u)", 6}, {"x [link](dest) y", 13}, {"&amp;", 4}};
  for (const Case& c : cases) {
    // Keeps the byte after the cut in memory: "[a](u" is followed by ")" here, but by the string's
    // terminator in alone.
    const std::string source(c.whole);
    const std::string alone(c.whole.substr(0, c.cut));
    EXPECT_EQ(show(parse_inline(std::string_view(source).substr(0, c.cut), InlineParams{})),
              show(parse_inline(alone, InlineParams{})))
        << c.whole;
  }
}

}  // namespace
}  // namespace markdown
