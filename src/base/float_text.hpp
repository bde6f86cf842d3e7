#pragma once
// Float text: one shortest-digits core, several layouts.
//
// Every layout writes the shortest digit string that reads back to exactly
// the same value in the value's own width (float or double); they differ only
// in where the point goes and when an exponent is used:
//
//   json      "1.0", "12.5", "1e+13", "1.5e-7"; positional for decimal
//             exponents -5..15 (double) or -6..12 (float); zero "0.0",
//             negative zero "-0.0". Not-finite values have no JSON text:
//             callers write null (json_float_text returns "null").
//   plain     never an exponent, no ".0" on whole values: "1", "0.0000001",
//             "1000000000000000000000".
//   debug     like plain but whole values keep one decimal ("1.0"), and the
//             exponent form is used below 1e-4 or from 1e16 up ("1e16",
//             "1.5e-7").
//
// Not-finite texts are fixed for plain and debug: "NaN", "inf", "-inf".
#include <string>

namespace base {

// The shortest round-trip digits of a finite, non-zero value: `digits` without
// sign, point or leading zeros, and the decimal exponent of the first digit
// (value = d1.d2...dn x 10^exponent).
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
ShortestDigits shortest_digits(double v);
ShortestDigits shortest_digits(float v);

inline constexpr const char* kNanText = "NaN";
inline constexpr const char* kInfText = "inf";
inline constexpr const char* kNegInfText = "-inf";

std::string json_float_text(double v);
std::string json_float_text(float v);
std::string plain_float_text(double v);
std::string plain_float_text(float v);
std::string debug_float_text(double v);
std::string debug_float_text(float v);

}  // namespace base
