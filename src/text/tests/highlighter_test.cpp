#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/highlighter.hpp"

namespace text {
namespace {

struct Lines : LineSource {
  std::vector<std::string> v;
  std::uint64_t line_count() const override { return v.size(); }
  std::string_view line(std::uint64_t i) const override { return v[i]; }
};

Lines repeat(std::string_view line, std::size_t n) {
  Lines l;
  l.v.assign(n, std::string(line));
  return l;
}

// Lines scanned by one refresh.
std::vector<std::uint64_t> scanned(Highlighter& h, const Lines& lines, bool limited = false,
                                   std::uint64_t budget = 0, bool* more = nullptr) {
  std::vector<LineSpans> results;
  const bool left = h.refresh_lines(lines, limited, budget, results);
  if (more) *more = left;
  std::vector<std::uint64_t> out;
  for (auto& r : results) out.push_back(r.first);
  return out;
}

TEST(Highlighter, OneLineEditInsideAStringScansThatLineOnly) {
  Lines lines = repeat(R"(  "key": "value",)", 10000);
  Highlighter h(highlight::json(), lines.v.size());
  EXPECT_EQ(scanned(h, lines).size(), 10000u);
  EXPECT_FALSE(h.dirty());
  lines.v[5] = R"(  "key": "valXue",)";
  h.lines_changed(5, 1, 1);
  EXPECT_EQ(h.dirty_end(), 6u);
  EXPECT_EQ(scanned(h, lines), (std::vector<std::uint64_t>{5}));
}

TEST(Highlighter, BlockCommentOpenerRecoloursWithinTheBudget) {
  Lines lines = repeat("SELECT a FROM t;", 5000);
  Highlighter h(highlight::sql(), lines.v.size());
  scanned(h, lines);
  lines.v[0] = "/* SELECT a FROM t;";
  h.lines_changed(0, 1, 1);
  const std::size_t expected[] = {2000, 2000, 1000};
  for (int pass = 0; pass < 3; ++pass) {
    bool more = false;
    auto got = scanned(h, lines, true, 2000, &more);
    ASSERT_EQ(got.size(), expected[pass]) << pass;
    EXPECT_EQ(got.front(), pass * 2000u);
    EXPECT_EQ(more, pass < 2) << pass;
  }
  EXPECT_FALSE(h.dirty());
  EXPECT_EQ(h.states()[4999], highlight::sql_state(highlight::kSqlModeBlockComment, 1));

  // Deleting the opener again stops where the stored state comes back: the
  // whole text was in the comment, so every line changes back.
  lines.v[0] = "SELECT a FROM t;";
  h.lines_changed(0, 1, 1);
  EXPECT_EQ(scanned(h, lines).size(), 5000u);
}

TEST(Highlighter, ClosingACommentStopsWhereStatesMatchAgain) {
  Lines lines;
  lines.v = {"/* open", "inside", "inside */ SELECT 1;", "SELECT 2;", "SELECT 3;"};
  Highlighter h(highlight::sql(), lines.v.size());
  scanned(h, lines);
  lines.v[1] = "inside */";  // the comment now closes one line earlier
  h.lines_changed(1, 1, 1);
  // Line 2 starts outside the comment now; line 3 starts as before.
  EXPECT_EQ(scanned(h, lines), (std::vector<std::uint64_t>{1, 2}));
}

TEST(Highlighter, MultiLinePasteBoundsAndShiftsTheDirtyRange) {
  Lines lines = repeat("SELECT 1;", 20);
  Highlighter h(highlight::sql(), lines.v.size());
  scanned(h, lines);
  // An edit at line 15 leaves a pending bound of 16; then line 7 becomes
  // three lines, moving that bound down by two.
  h.lines_changed(15, 1, 1);
  EXPECT_EQ(h.dirty_end(), 16u);
  lines.v[7] = "SELECT";
  lines.v.insert(lines.v.begin() + 8, {"1", ";"});
  h.lines_changed(7, 1, 3);
  EXPECT_EQ(h.first_dirty(), 7u);
  EXPECT_EQ(h.dirty_end(), 18u);
  EXPECT_EQ(h.states().size(), 22u);
  auto got = scanned(h, lines);
  // Every line below the bound is scanned regardless of its state.
  ASSERT_GE(got.size(), 11u);
  EXPECT_EQ(got.front(), 7u);
  EXPECT_EQ(got[10], 17u);

  // A paste without an older bound: at least the inserted lines.
  h.lines_changed(7, 1, 3);
  EXPECT_EQ(h.dirty_end(), 10u);
}

TEST(Highlighter, ResetAndLineCountMismatch) {
  Highlighter h(highlight::sql(), 0);
  EXPECT_EQ(h.states().size(), 1u);
  Lines one;
  one.v = {"SELECT 1"};
  std::vector<LineSpans> results;
  EXPECT_FALSE(h.refresh_lines(one, true, 2000, results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].second.empty());

  // The text changed behind the highlighter's back: a refresh starts over.
  Lines three = repeat("x", 3);
  h.lines_changed(0, 1, 1);
  EXPECT_EQ(scanned(h, three), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(h.states().size(), 3u);

  // Removing every line keeps one state.
  h.lines_changed(0, 3, 0);
  EXPECT_EQ(h.states().size(), 1u);
  EXPECT_TRUE(h.dirty());
}

TEST(Highlighter, CleanRefreshDoesNothing) {
  Lines lines = repeat("SELECT 1;", 3);
  Highlighter h(highlight::sql(), 3);
  scanned(h, lines);
  EXPECT_TRUE(scanned(h, lines).empty());
}

}  // namespace
}  // namespace text
