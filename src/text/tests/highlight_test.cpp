/*
 * Checks which spans the JSON, YAML and SQL line highlighters produce and which state they hand to
 * the following line. A helper scans one line from a given state, and two others flatten the
 * resulting spans into kinds or into text with a kind number, so that expectations stay readable.
 * The multi-line tests pass the state of one scan into the next, which only works in line order.
 * The last tests hold the SQL keyword table and its lookup to exact matches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/highlight.hpp"

namespace text::highlight {
namespace {

using K = SpanKind;

struct Scan {
  std::vector<HighlightSpan> spans;
  std::uint32_t state = 0;
};

// State 0 means the line starts outside any multi-line construct. The highlighter appends to
// r.spans and returns the state for the line after this one.
Scan run(const LineHighlighter& lang, std::string_view line, std::uint32_t state = 0) {
  Scan r;
  r.state = lang.highlight_line(line, state, r.spans);
  return r;
}

std::vector<K> kinds(const Scan& r) {
  std::vector<K> out;
  for (auto& s : r.spans) out.push_back(s.kind);
  return out;
}

// Spans as "text:kind" pairs, which reads better in failures than offsets.
std::vector<std::string> pieces(std::string_view line, const Scan& r) {
  std::vector<std::string> out;
  for (auto& s : r.spans) {
    // Offsets count bytes and the end is exclusive, so `line` must be the very text that was
    // scanned. A colon of kind 5 therefore reads "::5".
    out.push_back(std::string(line.substr(s.start, s.end - s.start)) + ":" +
                  std::to_string(static_cast<int>(s.kind)));
  }
  return out;
}

TEST(JsonHighlight, ObjectLine) {
  EXPECT_EQ(kinds(run(json(), R"({"a": 1})")),
            (std::vector<K>{K::Punctuation, K::Key, K::Punctuation, K::Number, K::Punctuation}));
  // Blanks between the closing quote and the colon do not turn a key into a plain string.
  EXPECT_EQ(kinds(run(json(), R"({"a"   : 1})"))[1], K::Key);
  EXPECT_EQ(kinds(run(json(), R"(["a", "b"])")),
            (std::vector<K>{K::Punctuation, K::String, K::Punctuation, K::String, K::Punctuation}));
}

TEST(JsonHighlight, ErrorsAndNumbers) {
  auto r = run(json(), R"(  "abc)");
  ASSERT_EQ(r.spans.size(), 1u);
  // Two blanks, the quote and three letters: the error runs from byte 2 to the end of the line at
  // 6.
  EXPECT_EQ(r.spans[0], (HighlightSpan{2, 6, K::Error}));
  EXPECT_EQ(pieces("-1.5e-3", run(json(), "-1.5e-3")), (std::vector<std::string>{"-1.5e-3:2"}));
  EXPECT_EQ(pieces("truex", run(json(), "truex")), (std::vector<std::string>{"truex:7"}));
  // The number scan takes the whole run of digits and dots without checking that it is valid JSON.
  EXPECT_EQ(pieces("1.2.3", run(json(), "1.2.3")), (std::vector<std::string>{"1.2.3:2"}));
  EXPECT_EQ(pieces("- null", run(json(), "- null")), (std::vector<std::string>{"-:2", "null:3"}));
  // A non-ASCII character is one Error span over all of its bytes.
  EXPECT_EQ(run(json(), "\xC3\xA9").spans, (std::vector<HighlightSpan>{{0, 2, K::Error}}));
  // An escaped quote does not close a string.
  EXPECT_EQ(pieces(R"("a\"b")", run(json(), R"("a\"b")")), (std::vector<std::string>{R"("a\"b":1)"}));
}

TEST(YamlHighlight, ScalarsAndKeys) {
  EXPECT_EQ(pieces("key: value", run(yaml(), "key: value")), (std::vector<std::string>{"key:0", "::5"}));
  EXPECT_EQ(pieces("- 12", run(yaml(), "- 12")), (std::vector<std::string>{"-:5", "12:2"}));
  EXPECT_EQ(pieces("x: ~", run(yaml(), "x: ~")), (std::vector<std::string>{"x:0", "::5", "~:3"}));
  // A # opens a comment only after a blank or at the start; here it is part of a plain scalar,
  // which gets no span.
  EXPECT_EQ(run(yaml(), "a#b").spans.size(), 0u);
  EXPECT_EQ(pieces("a #b", run(yaml(), "a #b")), (std::vector<std::string>{"#b:4"}));
  EXPECT_EQ(pieces("---", run(yaml(), "---")), (std::vector<std::string>{"---:6"}));
  EXPECT_EQ(pieces("--- x", run(yaml(), "--- x")), (std::vector<std::string>{"---:6"}));
  EXPECT_EQ(pieces("\"k\" : 1", run(yaml(), "\"k\" : 1")),
            (std::vector<std::string>{"\"k\":0", "::5", "1:2"}));
  EXPECT_EQ(pieces("a: &x !t *y", run(yaml(), "a: &x !t *y")),
            (std::vector<std::string>{"a:0", "::5", "&x:6", "!t:6", "*y:6"}));
  // The doubled quote is an escape, so this string never closes and is an error as a whole.
  EXPECT_EQ(pieces("'it''s", run(yaml(), "'it''s")), (std::vector<std::string>{"'it''s:7"}));
  EXPECT_EQ(pieces("%YAML 1.2", run(yaml(), "%YAML 1.2")), (std::vector<std::string>{"%YAML 1.2:6"}));
  // An exponent without digits makes this a plain scalar and not a number, hence no span after the
  // colon.
  EXPECT_EQ(pieces("v: 1e", run(yaml(), "v: 1e")), (std::vector<std::string>{"v:0", "::5"}));
}

TEST(YamlHighlight, BlockScalarCarriesOverLines) {
  std::vector<std::string> lines = {"run: |", "  echo a", "", "  echo b", "next: 1"};
  std::uint32_t state = 0;
  std::vector<Scan> runs;
  for (auto& l : lines) {
    runs.push_back(run(yaml(), l, state));
    state = runs.back().state;
  }
  EXPECT_EQ(runs[0].state, kYamlBlockScalar + 0);
  // The indentation stays outside the span: "  echo a" is 8 bytes and the string covers 2 to 8.
  EXPECT_EQ(runs[1].spans, (std::vector<HighlightSpan>{{2, 8, K::String}}));
  EXPECT_EQ(runs[2].state, kYamlBlockScalar);  // blank lines keep the block
  EXPECT_EQ(runs[3].spans, (std::vector<HighlightSpan>{{2, 8, K::String}}));
  // A line back at column 0 ends the block and is scanned as ordinary YAML again.
  EXPECT_EQ(kinds(runs[4]), (std::vector<K>{K::Key, K::Punctuation, K::Number}));
  EXPECT_EQ(runs[4].state, 0u);
}

TEST(SqlHighlight, WordsNumbersComments) {
  EXPECT_EQ(kinds(run(sql(), "select 1 -- note")), (std::vector<K>{K::Key, K::Number, K::Comment}));
  // NULL, TRUE and FALSE are literals, not keywords, while NULLS is in the keyword table.
  EXPECT_EQ(kinds(run(sql(), "Null TRUE false nulls")),
            (std::vector<K>{K::Literal, K::Literal, K::Literal, K::Key}));
  EXPECT_TRUE(run(sql(), "abcdefghijklmnopq").spans.empty());  // 17 letters
  EXPECT_TRUE(run(sql(), "sélect").spans.empty());
  EXPECT_EQ(pieces("'it''s'", run(sql(), "'it''s'")), (std::vector<std::string>{"'it''s':1"}));
  EXPECT_EQ(pieces("$1 $ x::int", run(sql(), "$1 $ x::int")),
            (std::vector<std::string>{"$1:6", "$:5", "::int:6"}));
  // Operators are marked one character at a time, so <= gives two spans; a number may start with
  // its dot.
  EXPECT_EQ(pieces("a<=.5e3", run(sql(), "a<=.5e3")), (std::vector<std::string>{"<:5", "=:5", ".5e3:2"}));
  // Without exponent digits the number ends before the e, which is then an ordinary word.
  EXPECT_EQ(pieces("1e x", run(sql(), "1e x")), (std::vector<std::string>{"1:2"}));
  EXPECT_EQ(pieces("\"ab", run(sql(), "\"ab")), (std::vector<std::string>{"\"ab:7"}));
  EXPECT_TRUE(run(sql(), "\"se\"\"lect\" & {}").spans.empty());
  EXPECT_EQ(sql_tag_hash(""), 0x1C9DC5u);
}

TEST(SqlHighlight, BlockCommentNestsAcrossLines) {
  auto first = run(sql(), "/* a /* b */");
  // Two openers and one closer leave a depth of 1, which the state carries to the next line.
  EXPECT_EQ(first.state, sql_state(kSqlModeBlockComment, 1));
  auto second = run(sql(), "c */ select", first.state);
  EXPECT_EQ(pieces("c */ select", second), (std::vector<std::string>{"c */:4", "select:0"}));
  EXPECT_EQ(second.state, 0u);
  // An empty line answers the state it was given.
  EXPECT_EQ(run(sql(), "", first.state).state, first.state);
}

TEST(SqlHighlight, DollarQuotesAcrossLines) {
  auto first = run(sql(), "$fn$");
  EXPECT_EQ(first.spans, (std::vector<HighlightSpan>{{0, 4, K::String}}));
  // The state also has to tell tags apart: $fn$ closes this string below, while $g$ leaves the
  // state as it was.
  EXPECT_EQ(sql_state_mode(first.state), kSqlModeDollarString);
  auto second = run(sql(), "end $fn$;", first.state);
  EXPECT_EQ(pieces("end $fn$;", second), (std::vector<std::string>{"end $fn$:1", ";:5"}));
  EXPECT_EQ(second.state, 0u);
  // Another tag does not close it.
  auto other = run(sql(), "x $g$ y", first.state);
  EXPECT_EQ(other.state, first.state);
  EXPECT_EQ(pieces("$$a$$ b", run(sql(), "$$a$$ b")), (std::vector<std::string>{"$$a$$:1"}));
}

TEST(SqlHighlight, KeywordTable) {
  const auto& words = sql_keywords();
  EXPECT_EQ(words.size(), 88u);
  // The binary_search in KeywordLookupExact relies on this order.
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_TRUE(is_sql_keyword("limit"));
  EXPECT_FALSE(is_sql_keyword("null"));
}

// The lookup finds every word of the table in any ASCII case, and nothing
// that differs from one by a byte, a length or a trailing zero byte.
TEST(SqlHighlight, KeywordLookupExact) {
  for (std::string_view w : sql_keywords()) {
    std::string lower(w), mixed(w);
    for (std::size_t i = 0; i < lower.size(); ++i) {
      // This shift is right only for A to Z, so it expects table words made of capital letters
      // alone.
      lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
      // Lowers every second letter, so SELECT becomes SeLeCt.
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    EXPECT_TRUE(is_sql_keyword(w)) << w;
    EXPECT_TRUE(is_sql_keyword(lower)) << lower;
    EXPECT_TRUE(is_sql_keyword(mixed)) << mixed;
    EXPECT_EQ(kinds(run(sql(), lower)), (std::vector<K>{K::Key})) << lower;
    // A word one letter longer or shorter is a keyword only when the table
    // holds it too (AS and ASC).
    for (const std::string& near : {std::string(w) + "S", std::string(w.substr(0, w.size() - 1))}) {
      const bool listed = std::binary_search(sql_keywords().begin(), sql_keywords().end(), std::string_view(near));
      EXPECT_EQ(is_sql_keyword(near), listed) << near;
    }
    // The appended zero byte counts towards the length, so a lookup that stopped at a terminator
    // would wrongly accept it.
    EXPECT_FALSE(is_sql_keyword(std::string(w) + '\0')) << w;
  }
  // Covers the empty string, cut and joined words, underscores, digits, the literals, non-ASCII
  // bytes and words of 16 letters.
  for (std::string_view w : {"", "A", "SELEC", "ORDERBY", "LIMIT_", "_AS", "NULL", "TRUE", "ABCDEFGHIJKLMNOP",
                             "REFERENCESREFERE", "S\xc3\xa9LECT", "1AS"}) {
    EXPECT_FALSE(is_sql_keyword(w)) << w;
  }
}

}  // namespace
}  // namespace text::highlight
