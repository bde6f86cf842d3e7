/*
 * Orders numbers given as text by reducing each to a sign, its significant digits and a power of
 * ten, then comparing those parts. decimal_key builds this form, and decimal_text_cmp compares two
 * of them by sign, then exponent, then digits. The exponent is itself a digit list of any length,
 * so the small Wide arithmetic adds the written exponent to the shift caused by the decimal point.
 * Nothing is shared between calls.
 */
#include "agentdata-model/decimal.hpp"

#include <algorithm>

namespace agentdata {
namespace {

// A signed whole number as little-endian digit values, for the exponent sum.
// Digit values outside 0..9 (from characters that are not digits) are carried
// like any other, so every text gives some number and nothing fails.
struct Wide {
  bool negative = false;
  std::vector<long long> le;  // least significant first
};

// Leading signs and zeros are skipped, so "-007" gives the single digit 7 and a negative sign.
// Text that is empty or all zeros gives an empty list, which stands for zero and is never
// negative.
Wide read_signed(std::string_view text) {
  Wide w;
  const bool minus_first = !text.empty() && text[0] == '-';
  std::size_t i = 0;
  while (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  for (std::size_t j = text.size(); j > i; --j) {
    w.le.push_back(static_cast<long long>(static_cast<unsigned char>(text[j - 1])) - '0');
  }
  w.negative = minus_first && !w.le.empty();
  return w;
}

Wide from_int(long long v) {
  Wide w;
  w.negative = v < 0;
  // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
  // not fit the signed type.
  unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  while (m != 0) {
    w.le.push_back(static_cast<long long>(m % 10));
    m /= 10;
  }
  return w;
}

// Rounds towards minus infinity, where the built-in division rounds towards zero: -1 gives -1 and
// -10 gives -1. That keeps the remainder v - 10 * q within 0..9 for negative v too.
long long floor_div10(long long v) { return v >= 0 ? v / 10 : -((-v + 9) / 10); }

// a + b with normalised digits 0..9, no leading zeros, sign of the result.
Wide add(const Wide& a, const Wide& b) {
  const std::size_t n = std::max(a.le.size(), b.le.size());
  std::vector<long long> r(n, 0);
  // Signs are applied digit by digit, so one pass serves for both addition and subtraction;
  // entries may be negative until normalise runs.
  for (std::size_t i = 0; i < n; ++i) {
    if (i < a.le.size()) r[i] += a.negative ? -a.le[i] : a.le[i];
    if (i < b.le.size()) r[i] += b.negative ? -b.le[i] : b.le[i];
  }
  auto normalise = [](std::vector<long long>& d) {
    long long carry = 0;
    for (auto& x : d) {
      long long v = x + carry;
      carry = floor_div10(v);
      x = v - carry * 10;
    }
    // Floor division drives any carry to 0 or -1; -1 means a negative total.
    while (carry != 0 && carry != -1) {
      long long c = floor_div10(carry);
      d.push_back(carry - c * 10);
      carry = c;
    }
    return carry;
  };
  Wide out;
  long long carry = normalise(r);
  // Example: 3 + (-5) gives the digit -2, which normalises to 8 with carry -1. Negated and
  // extended this is {-8, 1}, which normalises to {2, 0}; after trimming, the result is 2 with a
  // negative sign.
  if (carry < 0) {
    // Negative total: the digits hold value + 10^k; negating them and adding
    for (auto& x : r) x = -x;
    r.push_back(1);  // 10^k gives the magnitude.
    normalise(r);
    out.negative = true;
  }
  while (!r.empty() && r.back() == 0) r.pop_back();
  if (r.empty()) out.negative = false;
  out.le = std::move(r);
  return out;
}

std::strong_ordering exponent_cmp(const DecimalKey& a, const DecimalKey& b) {
  if (a.exponent_negative != b.exponent_negative) {
    return a.exponent_negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  auto magnitude = [](const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y) {
    // More digits means a larger magnitude only because exponents carry no leading zeros.
    if (x.size() != y.size()) return x.size() <=> y.size();
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  };
  auto m = magnitude(a.exponent, b.exponent);
  // Comparing 0 with an ordering reverses it: of two negative exponents, the one with the larger
  // magnitude is smaller.
  return a.exponent_negative ? 0 <=> m : m;
}

// The shorter text is padded with zeros on the right, as these are digits after a decimal point:
// "12" is below "123" but above "119".
std::strong_ordering digits_cmp(const std::string& a, const std::string& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : '0');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : '0');
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

}  // namespace

// Example: "-12.50" has its point at 2 and the digits 1250, trimmed to 125, so it is -0.125 x
// 10^2. In "0.05" the point is at 1 and two leading zeros go, so the exponent is 1 - 2 = -1 and
// the digits are 5.
DecimalKey decimal_key(std::string_view text) {
  DecimalKey key;
  std::size_t start = 0;
  while (start < text.size() && text[start] == '-') ++start;
  std::string_view rest = text.substr(start);
  std::string_view significand = rest;
  std::string_view exponent_text = "0";
  if (auto e = rest.find_first_of("eE"); e != std::string_view::npos) {
    significand = rest.substr(0, e);
    exponent_text = rest.substr(e + 1);
  }
  const std::size_t point = std::min(significand.find('.'), significand.size());
  std::string digits;
  digits.reserve(significand.size());
  for (char c : significand) {
    if (c != '.') digits.push_back(c);
  }
  std::size_t z = 0;
  while (z < digits.size() && digits[z] == '0') ++z;
  digits.erase(0, z);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  key.digits = std::move(digits);
  // Zero keeps an empty exponent, so "0", "0.00" and "0e9" all get the same key.
  if (!key.digits.empty()) {
    const long long shift = static_cast<long long>(point) - static_cast<long long>(z);
    Wide sum = add(read_signed(exponent_text), from_int(shift));
    key.exponent_negative = sum.negative;
    for (auto it = sum.le.rbegin(); it != sum.le.rend(); ++it) {
      key.exponent.push_back(static_cast<std::uint8_t>(*it));
    }
  }
  // A zero never counts as negative, so "-0" equals "0".
  key.negative = !text.empty() && text[0] == '-' && !key.digits.empty();
  return key;
}

std::strong_ordering decimal_text_cmp(std::string_view a, std::string_view b) {
  const DecimalKey ka = decimal_key(a);
  const DecimalKey kb = decimal_key(b);
  if (ka.negative != kb.negative) return ka.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  const bool za = ka.digits.empty();
  const bool zb = kb.digits.empty();
  // Signs are equal here and a zero is not negative, so the other number, if not zero, is positive
  // and larger.
  if (za) return zb ? std::strong_ordering::equal : std::strong_ordering::less;
  if (zb) return ka.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  // The first digit is not zero, so the exponent outweighs all digits: 100 is 0.1 x 10^3 and beats
  // 99, which is 0.99 x 10^2.
  auto order = exponent_cmp(ka, kb);
  if (order == 0) order = digits_cmp(ka.digits, kb.digits);
  return ka.negative ? 0 <=> order : order;
}

}  // namespace agentdata
