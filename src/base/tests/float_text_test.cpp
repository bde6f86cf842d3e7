/*
 * Checks how the library turns floating-point values into text, with tables of values and the
 * exact strings wanted. The JSON, plain and debug layouts are each pinned at the points where they
 * switch between positional and exponent form. A last test rebuilds numbers from their shortest
 * digits and parses them back. Each check compares whole strings, so a changed sign, padding or
 * trailing ".0" fails.
 */
#include "base/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace {

TEST(FloatText, JsonLayoutDouble) {
  const struct { double v; const char* want; } cases[] = {
      {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {12.5, "12.5"}, {-12.5, "-12.5"},
      {1200000.0, "1200000.0"}, {0.001234, "0.001234"}, {0.1, "0.1"},
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {1.5e16, "1.5e+16"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"}, {1.5e-7, "1.5e-7"},
      {123456789012345680.0, "1.2345678901234568e+17"}, {5e-324, "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::json_float_text(c.v), c.want) << c.want;
  // JSON has no literal for NaN or infinity, so both become null.
  EXPECT_EQ(base::json_float_text(std::numeric_limits<double>::quiet_NaN()), "null");
}

// The float layout changes form at other magnitudes than the double one: 1e13f already takes an
// exponent while 1e15 as a double does not, and 0.000001f stays positional while the double gives
// 1e-6.
TEST(FloatText, JsonLayoutFloat) {
  const struct { float v; const char* want; } cases[] = {
      {1.0f, "1.0"}, {12.5f, "12.5"}, {1200000.0f, "1200000.0"}, {0.001234f, "0.001234"},
      {1e13f, "1e+13"}, {1e12f, "1000000000000.0"}, {0.00000015f, "1.5e-7"},
      {0.000001f, "0.000001"}, {0.1f, "0.1"}, {0.0f, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::json_float_text(c.v), c.want) << c.want;
  EXPECT_EQ(base::json_float_text(std::numeric_limits<float>::infinity()), "null");
}

TEST(FloatText, PlainAndDebugLayouts) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct { double v; const char* plain; const char* debug; } cases[] = {
      {1.0, "1", "1.0"},
      {0.1, "0.1", "0.1"},
      {-2.5, "-2.5", "-2.5"},
      {1e21, "1000000000000000000000", "1e21"},
      {1e16, "10000000000000000", "1e16"},
      {1e15, "1000000000000000", "1000000000000000.0"},
      {1e-7, "0.0000001", "1e-7"},
      {0.0001, "0.0001", "0.0001"},
      {0.0, "0", "0.0"},
      {-0.0, "-0", "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
      {inf, "inf", "inf"},
      {-inf, "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    // The plain layout stays positional at any size here, while debug moves to an exponent at
    // 1e16, without the plus sign JSON writes.
    EXPECT_EQ(base::plain_float_text(c.v), c.plain) << c.plain;
    EXPECT_EQ(base::debug_float_text(c.v), c.debug) << c.debug;
  }
  // The width matters: 0.1f is the shortest text of the float, not of the
  // double it widens to.
  EXPECT_EQ(base::plain_float_text(0.1f), "0.1");
  EXPECT_EQ(base::plain_float_text(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(FloatText, ShortestDigitsRoundTrip) {
  for (double v : {3.141592653589793, 2.0 / 3.0, 1e300, 6.02214076e23, 4.9e-324}) {
    auto d = base::shortest_digits(v);
    // The exponent belongs to the first digit, so the point goes right after it; a lone digit
    // gives a form like "5.e-324", which strtod accepts.
    const std::string text = d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
    const double back = std::strtod(text.c_str(), nullptr);  // stod refuses subnormals
    EXPECT_EQ(back, v);
  }
}

}  // namespace
