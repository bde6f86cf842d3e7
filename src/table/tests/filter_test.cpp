/*
 * Drives filter text through parsing, group compilation and matching, first on plain strings and
 * then on cells, whose display text is what gets matched. The grammar table prints parsed groups
 * in a small notation so that its expectations are plain strings, while the match table runs the
 * stages together. The later tests compile filters against a header tree and check lowercasing and
 * white space trimming of UTF-8 text.
 */
#include <gtest/gtest.h>

#include "base/white_space.hpp"
#include "table/filter.hpp"

namespace table {
namespace {

// Runs both stages, so a wrong match below can come from the parser as well as from the matcher.
std::vector<CompiledGroup> compiled(const char* text) { return filter::compile_groups(filter::parse(text)); }

// The angle brackets show what was trimmed and tell a literal ^ from an anchor: "! ^x" prints as
// [!<^x>;], while "!^ab$" prints as [!^<ab>$;].
std::string show(const std::vector<FilterGroup>& groups) {
  std::string s;
  for (const auto& g : groups) {
    s += "[";
    for (const auto& t : g) {
      s += t.negate ? "!" : "";
      s += t.anchor_start ? "^" : "";
      s += "<" + t.text + ">";
      s += t.anchor_end ? "$" : "";
      s += ";";
    }
    s += "]";
  }
  return s;
}

TEST(FilterParse, Grammar) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", ""},
      {"|", ""},
      {"&&", ""},
      {"!", ""},
      {"^$", ""},
      {"!^", ""},
      {"!^$", ""},
      {"^ $", ""},
      {"a|", "[<a>;]"},
      {"a&&b", "[<a>;<b>;]"},
      {"|b", "[<b>;]"},
      {"a|b&c", "[<a>;][<b>;<c>;]"},
      {"x $", "[<x>$;]"},
      {"^ x", "[^<x>;]"},
      {"! ^x", "[!<^x>;]"},
      {"!^ab$", "[!^<ab>$;]"},
      {"\xe2\x80\x83 cafe \xc2\xa0", "[<cafe>;]"},  // em space and no-break space trim
  };
  for (const auto& c : cases) EXPECT_EQ(show(filter::parse(c.text)), c.want) << c.text;
}

// Negation covers only its own term: !a&b needs a b and no a, so "bob" passes and "bab" fails.
TEST(FilterMatch, Table) {
  struct Case {
    const char* filter;
    const char* text;
    bool want;
  } cases[] = {
      {"", "anything", true},
      {"|", "anything", true},
      {"!a", "xyz", true},
      {"!a", "cat", false},
      {"!a&b", "bob", true},
      {"!a&b", "bab", false},
      {"^ab", "ABC", true},
      {"^ab", "abx", true},
      {"^ab", "cab", false},
      {"bc$", "ABC", true},
      {"^abc$", "Abc", true},
      {"^abc$", "abcd", false},
      {"abc", "ab", false},
      {"^abc$", "ab", false},
      {"\xc3\x89", "CAF\xc3\x89", true},       // É lowercases to é (not ASCII)
      {"\xc3\x89", "caf\xc3\xa9", true},
      {"K", "ok", true},
      {"K", "OK", true},
      {"k", "\xe2\x84\xaa", false},            // KELVIN SIGN stays apart on the ASCII path
      {"a|zz", "ZZ top", true},
      {"x&y|q", "xy", true},
      {"x&y|q", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(filter::matches(compiled(c.filter), c.text), c.want) << c.filter << " on " << c.text;
}

TEST(FilterMatch, CellsMatchTheirDisplayText) {
  EXPECT_TRUE(filter::matches_cell(compiled("1.5"), CellValue::floating(1.5)));
  // The display text of 1.5 goes on after those three characters, so the end anchor fails where
  // the plain text matched.
  EXPECT_FALSE(filter::matches_cell(compiled("1.5$"), CellValue::floating(1.5)));
  EXPECT_TRUE(filter::matches_cell(compiled("^-"), CellValue::integer(-5)));
  EXPECT_TRUE(filter::matches_cell(compiled("n/a"), CellValue::not_available()));
  EXPECT_TRUE(filter::matches_cell(compiled("^TRUE$"), CellValue::boolean(true)));
}

TEST(FilterCompile, ColumnsByLeafKeyInDisplayOrder) {
  HeaderTree h;
  h.add_child(0, "Tree", HeaderValue::label());
  NodeId g = h.add_child(0, "G", HeaderValue::label());
  h.add_child(g, "B", HeaderValue::pivot_cell(1, 2));
  h.add_child(0, "A", HeaderValue::column(0));
  FilterSet f;
  f.text = "x";
  f.columns["A"] = "a";
  f.columns[std::string("G") + kKeySeparator + "B"] = "b";
  f.columns["Tree"] = "t";    // the tree column takes no column filter
  f.columns["Gone"] = "g";    // no such leaf
  f.columns["G"] = "inner";   // not a leaf
  f.level = 2;
  // The order comes from the header, where B under G was added before A, and a nested leaf is
  // looked up by its whole path.
  CompiledFilter c = filter::compile(f, h);
  ASSERT_EQ(c.columns.size(), 2u);
  EXPECT_EQ(c.columns[0].column, HeaderValue::pivot_cell(1, 2));
  EXPECT_EQ(c.columns[1].column, HeaderValue::column(0));
  ASSERT_TRUE(c.global);
  EXPECT_EQ(c.level, 2);

  FilterSet empty_cols;
  empty_cols.columns["A"] = " & | ";
  EXPECT_TRUE(filter::compile(empty_cols, h).empty());
  EXPECT_TRUE(filter::is_empty(empty_cols));
  // is_empty gets no header, so text under a key counts even though B alone is not a leaf path in
  // h.
  empty_cols.columns["B"] = "x";
  EXPECT_FALSE(filter::is_empty(empty_cols));

  HeaderTree only_tree;
  only_tree.add_child(0, "T", HeaderValue::label());
  FilterSet ft;
  ft.columns["T"] = "x";
  EXPECT_TRUE(filter::compile(ft, only_tree).columns.empty());
}

TEST(FilterUnicode, LowercaseMayChangeLength) {
  EXPECT_EQ(filter::to_lower("\xc4\xb0"), "i\xcc\x87");  // İ -> i + combining dot
  EXPECT_EQ(filter::to_lower("ABC"), "abc");
  EXPECT_EQ(base::trim_white_space(" \t x y \n"), "x y");
  EXPECT_EQ(base::trim_white_space("\xff "), "\xff");  // invalid bytes are not white space
  EXPECT_EQ(base::trim_white_space(" x\xe2\x80 "), "x\xe2\x80");  // nor is a cut sequence
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x80 escape.
  EXPECT_EQ(base::trim_white_space("\xe3\x80\x80" "a" "\xc2\xa0\xe3\x80\x80"), "a");  // U+3000, U+00A0
}

}  // namespace
}  // namespace table
