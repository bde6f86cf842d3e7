/*
 * Writes floating-point numbers as text in three styles: JSON, plain and debug. Each style settles
 * non-finite values and zero first, then reduces the number to its shortest round-trip digits and
 * a decimal exponent, and lays these out positionally or in scientific form. The styles differ in
 * when they switch to an exponent, whether whole values keep a ".0", and how they write non-finite
 * values.
 */
#include "base/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace base {
namespace {

template <typename F>
ShortestDigits shortest(F v) {
  // std::to_chars in scientific form gives the shortest round-trip digits
  // (nearest to v where several qualify): "-d.ddde+XX".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  ShortestDigits out;
  if (!s.empty() && s.front() == '-') {
    out.negative = true;
    s.remove_prefix(1);
  }
  // For -12.5 the buffer holds "-1.25e+01": the sign is already taken off, the digits become "125"
  // and the exponent 1.
  auto e = s.find('e');
  for (char c : s.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  // std::from_chars accepts a minus but no leading plus, so a plus is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), out.exponent);
  // to_chars never pads, but strip trailing zeros defensively ("1.0e+00").
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

// Digits placed positionally: 12.5, 1200000, 0.001234. `keep_point` adds
// ".0" to whole values.
std::string positional(const ShortestDigits& d, bool keep_point) {
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  // The point belongs after e + 1 digits. Digits "12" with e = 6 need 6 - 2 + 1 = 5 zeros, giving
  // 1200000; "125" with e = 1 splits into 12.5; "1234" with e = -3 gets two zeros after "0.",
  // giving 0.001234.
  if (e >= n - 1) {
    out += d.digits;
    out.append(static_cast<std::size_t>(e - n + 1), '0');
    if (keep_point) out += ".0";
  } else if (e >= 0) {
    out += d.digits.substr(0, static_cast<std::size_t>(e + 1));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(e + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += d.digits;
  }
  return out;
}

std::string scientific(const ShortestDigits& d, bool plus_sign) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  if (d.exponent < 0) {
    out += '-';
  } else if (plus_sign) {
    out += '+';
  }
  out += std::to_string(std::abs(d.exponent));
  return out;
}

// lo and hi bound the decimal exponent, both included. With the double limits 1e15 is written out
// in full with ".0", while 1e16 becomes "1e+16".
template <typename F>
std::string json_text(F v, int lo, int hi) {
  if (!std::isfinite(v)) return "null";
  // Negative zero equals zero, so only the sign bit tells them apart.
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  auto d = shortest(v);
  if (d.exponent >= lo && d.exponent <= hi) return positional(d, true);
  return scientific(d, true);
}

template <typename F>
const char* non_finite(F v) {
  // NaN has to be tested first: it compares false with 0 and would otherwise be given the positive
  // infinity text.
  if (std::isnan(v)) return kNanText;
  return v < 0 ? kNegInfText : kInfText;
}

template <typename F>
std::string plain_text(F v) {
  if (!std::isfinite(v)) return non_finite(v);
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // No exponent form here, so the length grows with the magnitude: 1e300 takes 301 characters.
  return positional(shortest(v), false);
}

template <typename F>
std::string debug_text(F v) {
  if (!std::isfinite(v)) return non_finite(v);
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  auto d = shortest(v);
  const F mag = std::fabs(v);
  // The limits are converted to F so that a float 0.0001 equals the lower one and stays
  // positional; 1e16 is already scientific and reads "1e16", without a plus.
  if (mag < F(1e-4) || mag >= F(1e16)) return scientific(d, false);
  return positional(d, true);
}

}  // namespace

ShortestDigits shortest_digits(double v) { return shortest(v); }
ShortestDigits shortest_digits(float v) { return shortest(v); }

std::string json_float_text(double v) { return json_text(v, -5, 15); }
std::string json_float_text(float v) { return json_text(v, -6, 12); }
std::string plain_float_text(double v) { return plain_text(v); }
std::string plain_float_text(float v) { return plain_text(v); }
std::string debug_float_text(double v) { return debug_text(v); }
std::string debug_float_text(float v) { return debug_text(v); }

}  // namespace base
