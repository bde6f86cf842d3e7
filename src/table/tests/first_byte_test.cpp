// A number column's global filter decided by the display text's first byte
// gives the answers of matching the whole text: the first byte as the
// text's own, and the matcher's by-byte answers as its full ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "table/cell_value.hpp"
#include "table/filter.hpp"

namespace table::first_byte {
namespace {

TEST(FloatFirstByte, IsTheDisplayTextsFirstByte) {
  std::vector<double> xs = {0.0,     -0.0,    0.004,   -0.004,  0.005,   0.015,   0.995,   9.994,
                            9.995,   9.996,   99.995,  999.995, 1e15,    -1e15,   1e300,   -1e300,
                            1e-300,  -1e-300, 5e-324,  123.456, -7.5,    4.995,   49.995,  499.995,
                            0.125,   0.375,   2.675,   1.005,   1e19,    1.8e19,  9.99e22, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    // The exponent runs from -20 to 19; the remainder becomes a signed int before the subtraction.
    const double scale = std::pow(10.0, static_cast<double>(static_cast<int>(rng() % 40)) - 20.0);
    xs.push_back((rng() % 2 ? -1.0 : 1.0) * unit(rng) * scale);
    // A carry can change the first byte: 9.99 + 0.005 lies by 9.995, which shows as 9 or 10
    // depending on the rounding.
    xs.push_back(static_cast<double>(rng() % 100000) / 1000.0 + 0.005);  // near rounding ties
  }
  char buf[kNumberTextMax];
  for (double x : xs) {
    const std::string_view text = float_display_text(x, buf);
    // Stops here on an empty text, since reading text[0] of an empty view is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(float_display_first_byte(x), text[0]) << text;
  }
}

TEST(MatcherFirstByte, DecidesOnlyWhatTheFirstByteDecidesAndAgreesWithTheFullMatch) {
  struct Case {
    std::string filter;
    bool by_first;
  };
  // The matcher takes the short way only if each group is one plain term of ^ and a single byte.
  // One other group, as in ^5|x, rules it out, and so does ^5&^5, although one byte would settle
  // it.
  const std::vector<Case> cases = {
      {"^5|^6|^7|^8|^9", true}, {"^-", true},     {"^n|^I", true},  {"^5&^5", false}, {"^50", false},
      {"5", false},             {"!^5", false},   {"^5$", false},   {"^5|x", false},  {"^a|^B", true},
  };
  std::vector<std::string> texts = {"5.00", "6.10", "-5.00", "0.00", "NaN", "inf", "-inf", "50.5", "A", "b", "B"};
  char buf[kNumberTextMax];
  // emplace_back copies the view into a string before the next call writes to buf again.
  for (double x : {0.5, 55.25, 7.0, 999.99, -12.0, 3.14}) texts.emplace_back(float_display_text(x, buf));
  for (const Case& c : cases) {
    const auto groups = filter::compile_groups(filter::parse(c.filter));
    const filter::GroupMatcher match(groups);
    EXPECT_EQ(match.decided_by_first_byte(), c.by_first) << c.filter;
    if (!match.decided_by_first_byte()) continue;
    for (const std::string& t : texts) {
      EXPECT_EQ(match.answer_by_first_byte(t[0]), match(t)) << c.filter << " on " << t;
      // Ties the matcher to filter::matches, so the by-byte answer above is checked against both.
      EXPECT_EQ(match(t), filter::matches(groups, t)) << c.filter << " on " << t;
    }
  }
  // No filter groups: every text holds.
  const std::vector<CompiledGroup> none;
  // An empty list holds for each text, though an "or" over nothing would be false.
  const filter::GroupMatcher all(none);
  EXPECT_TRUE(all.decided_by_first_byte());
  EXPECT_TRUE(all.answer_by_first_byte('7'));
}

}  // namespace
}  // namespace table::first_byte
